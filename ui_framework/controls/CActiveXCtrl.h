#pragma once
#include <memory>

#include "ui_framework/controls/ActiveXCom.h"

namespace SkinUI {

class CActiveXUI;
class CActiveXWnd;
struct ActiveXFrameLink;

// The OLE site of one hosted control: client site, windowless in-place site,
// control site, object-with-site and container, sharing one reference count.
// Made by CActiveXUI::CreateHostedControl; the owner holds one reference and
// clears the back pointer before it lets go, after which the methods that need
// the owner answer E_UNEXPECTED. The site owns the CActiveXWnd of a windowed
// control. UI thread only.
class CActiveXCtrl : public IOleClientSite,
                     public IOleInPlaceSiteWindowless,
                     public IOleControlSite,
                     public IObjectWithSite,
                     public IOleContainer {
    friend class CActiveXUI;
    friend class CActiveXWnd;

public:
    explicit CActiveXCtrl(CActiveXUI* owner);
    CActiveXCtrl(const CActiveXCtrl&) = delete;
    CActiveXCtrl& operator=(const CActiveXCtrl&) = delete;

    // IUnknown (one object, one count).
    STDMETHOD(QueryInterface)(REFIID iid, void** out) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    // IObjectWithSite
    STDMETHOD(SetSite)(IUnknown* site) override;
    STDMETHOD(GetSite)(REFIID iid, void** out) override;

    // IOleClientSite
    STDMETHOD(SaveObject)() override;
    STDMETHOD(GetMoniker)(DWORD assign, DWORD which, IMoniker** out) override;
    STDMETHOD(GetContainer)(IOleContainer** out) override;
    STDMETHOD(ShowObject)() override;
    STDMETHOD(OnShowWindow)(BOOL show) override;
    STDMETHOD(RequestNewObjectLayout)() override;

    // IOleInPlaceSiteWindowless
    STDMETHOD(CanWindowlessActivate)() override;
    STDMETHOD(GetCapture)() override;
    STDMETHOD(SetCapture)(BOOL capture) override;
    STDMETHOD(GetFocus)() override;
    STDMETHOD(SetFocus)(BOOL focus) override;
    STDMETHOD(GetDC)(LPCRECT rect, DWORD flags, HDC* out) override;
    STDMETHOD(ReleaseDC)(HDC hdc) override;
    STDMETHOD(InvalidateRect)(LPCRECT rect, BOOL erase) override;
    STDMETHOD(InvalidateRgn)(HRGN region, BOOL erase) override;
    STDMETHOD(ScrollRect)(INT dx, INT dy, LPCRECT scroll, LPCRECT clip) override;
    STDMETHOD(AdjustRect)(LPRECT rect) override;
    STDMETHOD(OnDefWindowMessage)(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // IOleInPlaceSiteEx
    STDMETHOD(OnInPlaceActivateEx)(BOOL* noRedraw, DWORD flags) override;
    STDMETHOD(OnInPlaceDeactivateEx)(BOOL noRedraw) override;
    STDMETHOD(RequestUIActivate)() override;

    // IOleInPlaceSite
    STDMETHOD(CanInPlaceActivate)() override;
    STDMETHOD(OnInPlaceActivate)() override;
    STDMETHOD(OnUIActivate)() override;
    STDMETHOD(GetWindowContext)(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT position,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) override;
    STDMETHOD(Scroll)(SIZE extent) override;
    STDMETHOD(OnUIDeactivate)(BOOL undoable) override;
    STDMETHOD(OnInPlaceDeactivate)() override;
    STDMETHOD(DiscardUndoState)() override;
    STDMETHOD(DeactivateAndUndo)() override;
    STDMETHOD(OnPosRectChange)(LPCRECT position) override;

    // IOleWindow
    STDMETHOD(GetWindow)(HWND* out) override;
    STDMETHOD(ContextSensitiveHelp)(BOOL enter) override;

    // IOleControlSite
    STDMETHOD(OnControlInfoChanged)() override;
    STDMETHOD(LockInPlaceActive)(BOOL lock) override;
    STDMETHOD(GetExtendedControl)(IDispatch** out) override;
    STDMETHOD(TransformCoords)(POINTL* himetric, POINTF* container, DWORD flags) override;
    STDMETHOD(TranslateAccelerator)(MSG* msg, DWORD modifiers) override;
    STDMETHOD(OnFocus)(BOOL gotFocus) override;
    STDMETHOD(ShowPropertyFrame)() override;

    // IOleContainer
    STDMETHOD(EnumObjects)(DWORD flags, IEnumUnknown** out) override;
    STDMETHOD(LockContainer)(BOOL lock) override;
    STDMETHOD(ParseDisplayName)(IBindCtx* context, LPOLESTR name, ULONG* eaten, IMoniker** out) override;

    bool IsWindowless() const { return m_windowless; }
    bool IsInPlaceActive() const { return m_inPlaceActive; }
    bool IsUIActive() const { return m_uiActive; }
    bool IsFocused() const { return m_focused; }
    bool HasCapture() const { return m_captured; }
    CActiveXWnd* GetControlWindow() const { return m_window.get(); }
    IViewObject* GetViewObject() const { return m_viewObject; }
    IOleInPlaceObjectWindowless* GetWindowlessObject() const;

protected:
    virtual ~CActiveXCtrl();

private:
    // Cuts the site from its owner: the control window goes, and so do the
    // references on the control, which a caller still holding the site must
    // not keep alive.
    void DetachFromOwner();
    HRESULT CreateControlWindow();
    // Destroys the control's window (once) and forgets the owner's host window.
    void DestroyControlWindow();
    // Draws the view object over the owner's rectangle into `hdc`.
    void DrawViewInto(HDC hdc, const RECT& bounds);

    LONG m_refs = 1;
    CActiveXUI* m_owner;                  // not counted; cleared by the owner
    std::unique_ptr<CActiveXWnd> m_window; // null while windowless
    // Shared with every frame handed out by GetWindowContext; its owner is
    // cleared with this site's.
    std::shared_ptr<ActiveXFrameLink> m_frameLink;
    // The frame info's table: one per site, made on the first GetWindowContext
    // (the container owns it, the control only uses it), destroyed with the site.
    HACCEL m_frameAccelerators = nullptr;
    IUnknown* m_objectSite = nullptr;     // IObjectWithSite::SetSite's, one reference
    IViewObject* m_viewObject = nullptr;  // one reference
    IOleInPlaceObject* m_inPlaceObject = nullptr;  // windowless or not; one reference
    bool m_locked = false;
    bool m_focused = false;
    bool m_captured = false;
    bool m_uiActive = false;
    bool m_inPlaceActive = false;
    bool m_windowless = true;
    bool m_inPlaceWindowless = false;  // m_inPlaceObject is an IOleInPlaceObjectWindowless
};

}  // namespace SkinUI
