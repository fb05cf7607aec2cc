#pragma once
#include <windows.h>

#include "ui_framework/core/CDelegateChain.h"
#include "ui_framework/core/CUiString.h"
#include "ui_framework/core/CUiStringMap.h"
#include "ui_framework/core/TUiEvent.h"
#include "ui_framework/core/UiResourceTypes.h"

namespace SkinUI {

class CSkinManager;
class CControlUI;

// Search callback of CControlUI::FindControlBy: a non-null answer ends the search.
typedef CControlUI*(CALLBACK* FINDCONTROLPROC)(CControlUI* control, LPVOID data);

// Search flags of CControlUI::FindControlBy.
enum : UINT {
    FindVisible = 0x1,          // skip invisible controls and their subtrees
    FindEnabled = 0x2,          // skip disabled controls
    FindHitTest = 0x4,          // data is a POINT; skip controls that do not contain it
    FindUpdateTest = 0x8,       // a non-null answer skips the control and its subtree
    FindTopFirst = 0x10,        // containers visit their children from last to first
    FindSelfFirst = 0x80000000, // offer the control before its cover and children
};

// Behaviour flags of CControlUI::GetBehaviourFlags.
enum : UINT {
    BehaviourTabStop = 0x1,     // takes part in Tab navigation
    BehaviourSetCursor = 0x2,   // sets its own cursor (gets SetCursor events)
};

// Fractions of the parent's width and height at which a floating control's
// edges are anchored.
struct TFloatAnchors {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// Base of every visual element of the skinned UI: a retained-mode object
// placed by its parent's layout (SetBounds), painted in layers by the window's
// CSkinManager (Paint), fed input events (DispatchEvent) and reporting user
// actions as notifications through its manager. Configured from skin markup
// with ApplyAttribute / ApplyAttributeList. UI thread only.
class CControlUI {
public:
    CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // The way containers and the manager delete controls.
    virtual void Destroy();
    virtual ~CControlUI();

    virtual CUiString GetName() const;
    virtual void SetName(LPCWSTR name);
    virtual LPCWSTR GetClassTag() const;
    virtual LPVOID QueryInterfaceByName(LPCWSTR name);
    virtual UINT GetBehaviourFlags() const;
    virtual HWND GetNativeHwnd();
    virtual bool Trigger();

    virtual CSkinManager* GetManager() const;
    virtual void AttachManager(CSkinManager* manager, CControlUI* parent, bool init = true);
    virtual CControlUI* GetParent() const;
    virtual CControlUI* GetCover() const;
    virtual void SetCover(CControlUI* cover);

    virtual CUiString GetText() const;
    virtual void SetText(LPCWSTR text);

    // Geometry (window client coordinates).
    virtual const RECT& GetBounds() const;
    virtual RECT GetRelativeBounds() const;
    virtual RECT GetClientBounds() const;
    virtual void SetBounds(RECT rc, bool redraw = true);
    virtual void MoveBy(int dx, int dy, bool redraw = true);
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual int GetX() const;
    virtual int GetY() const;
    virtual RECT GetPadding() const;
    virtual void SetPadding(RECT padding);
    virtual SIZE GetFixedOrigin() const;
    virtual void SetFixedOrigin(SIZE origin);
    virtual TFloatAnchors GetFloatAnchors() const;
    virtual void SetFloatAnchors(double left, double top, double right, double bottom);
    virtual int GetFixedWidth() const;
    virtual void SetFixedWidth(int cx);
    virtual int GetFixedHeight() const;
    virtual void SetFixedHeight(int cy);
    virtual int GetMinWidth() const;
    virtual void SetMinWidth(int cx);
    virtual int GetMaxWidth() const;
    virtual void SetMaxWidth(int cx);
    virtual int GetMinHeight() const;
    virtual void SetMinHeight(int cy);
    virtual int GetMaxHeight() const;
    virtual void SetMaxHeight(int cy);

    virtual CUiString GetToolTip() const;
    virtual void SetToolTip(LPCWSTR text);
    virtual void SetToolTipMaxWidth(int width);
    virtual int GetToolTipMaxWidth() const;
    virtual WCHAR GetShortcut() const;
    virtual void SetShortcut(WCHAR ch);
    virtual bool IsMenuNotifyOn() const;
    virtual void SetMenuNotifyOn(bool on);
    virtual const CUiString& GetUserData();
    virtual void SetUserData(LPCWSTR text);
    virtual UINT_PTR GetTag() const;
    virtual void SetTag(UINT_PTR tag);

    // State.
    virtual bool IsVisible() const;
    virtual void SetVisible(bool visible = true);
    virtual void SetParentVisible(bool visible = true);
    virtual bool IsEnabled() const;
    virtual void SetEnabled(bool enabled = true);
    virtual bool IsMouseEnabled() const;
    virtual void SetMouseEnabled(bool enabled = true);
    virtual bool IsKeyboardEnabled() const;
    virtual void SetKeyboardEnabled(bool enabled = true);
    virtual bool IsFocused() const;
    virtual void TakeFocus();
    virtual bool IsFloat() const;
    virtual void SetFloat(bool isFloat = true);

    virtual CControlUI* FindControlBy(FINDCONTROLPROC proc, LPVOID data, UINT flags);

    virtual void Init();
    virtual void DoInit();

    virtual void DispatchEvent(TUiEvent& event);
    virtual void HandleEvent(TUiEvent& event);

    // Attributes (CControlUIAttributes.cpp).
    virtual CUiString GetAttributeText(LPCWSTR name);
    virtual void ApplyAttribute(LPCWSTR name, LPCWSTR value);
    virtual CUiString GetAttributeListText();
    virtual void ApplyAttributeList(LPCWSTR list);

    virtual SIZE MeasureSize(SIZE available);

    // Painting (CControlUIPaint.cpp). Paint and PaintSelf return false to stop
    // the whole paint pass.
    virtual bool Paint(HDC hdc, const RECT& area, CControlUI* stopControl);
    virtual bool PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl);
    virtual void PaintBackgroundColor(HDC hdc);
    virtual void PaintBackgroundImage(HDC hdc);
    virtual void PaintStateImage(HDC hdc);
    virtual void PaintTextLayer(HDC hdc);
    virtual void PaintBorder(HDC hdc);
    virtual bool FinishPaint(HDC hdc, const RECT& area);

    // ---- Non-virtual -------------------------------------------------------
    void Redraw();
    void MarkLayoutDirty();
    void MarkParentLayoutDirty();
    bool IsLayoutDirty() const { return m_needsLayout; }
    CUiString GetVirtualWnd() const;
    void SetVirtualWnd(LPCWSTR name);

    void AddCustomAttribute(LPCWSTR name, LPCWSTR value);
    LPCWSTR GetCustomAttribute(LPCWSTR name) const;
    void RemoveAllCustomAttributes();

    DWORD GetBkColor() const { return m_bkColor; }
    DWORD GetBkColor2() const { return m_bkColor2; }
    DWORD GetBkColor3() const { return m_bkColor3; }
    DWORD GetBorderColor() const { return m_borderColor; }
    DWORD GetFocusBorderColor() const { return m_focusBorderColor; }
    bool IsColorHsl() const { return m_colorHsl; }
    RECT GetBorderSides() const { return m_borderSizes; }
    SIZE GetBorderRound() const { return m_borderRound; }
    int GetBorderStyle() const { return m_borderStyle; }
    void SetBkColor(DWORD argb);
    void SetBkColor2(DWORD argb);
    void SetBkColor3(DWORD argb);
    void SetBorderColor(DWORD argb);
    void SetFocusBorderColor(DWORD argb);
    void SetColorHsl(bool on);
    void SetBorderSize(int width);
    void SetBorderSides(int left, int top, int right, int bottom);
    void SetBorderRound(int cx, int cy);
    void SetBorderStyle(int penStyle);
    void SetBkImage(LPCWSTR description);
    LPCWSTR GetBkImage() const { return m_bkImage.description; }
    const RECT& GetPaintRect() const { return m_paintRect; }

    bool DrawSkinImage(HDC hdc, TUiImageDraw& draw);
    DWORD AdjustColorByHsl(DWORD argb) const;

    // Event sources (CDelegateChain): argument per chain in the comments.
    CDelegateChain InitDelegates;       // this control
    CDelegateChain DestroyDelegates;    // this control
    CDelegateChain SizeDelegates;       // this control
    CDelegateChain EventDelegates;      // the TUiEvent; false stops the event
    CDelegateChain NotifyDelegates;     // the tagTNotifyUI
    CDelegateChain PaintDelegates;      // this control; false skips its painting
    CDelegateChain PostPaintDelegates;  // this control

protected:
    // The image-setter rule of the controls' state and fore images: nothing
    // when the description is unchanged and its image loaded; else the parsed
    // record is reset, the text stored and the control redrawn.
    void ReplaceImage(TUiImageDraw& draw, LPCWSTR description);
    // A control whose mouse input is off hands its mouse events to its parent
    // (or to the base handling without one). True when the event was passed on.
    bool PassOnMouseEventWhenMouseOff(TUiEvent& event);

    // Marks `area` dirty after clipping it through the visible ancestors;
    // false when an invisible ancestor or an empty intersection ends it.
    bool InvalidateThroughAncestors(RECT area);

    CSkinManager* m_manager = nullptr;  // not owned
    CControlUI* m_parent = nullptr;     // not owned
    CControlUI* m_cover = nullptr;      // owned
    CUiString m_virtualWnd;
    CUiString m_name;
    bool m_needsLayout = true;
    bool m_menuNotify = false;
    RECT m_itemRect = {};
    RECT m_padding = {};
    SIZE m_fixedOrigin = {};
    SIZE m_fixedSize = {};
    SIZE m_minSize = {};
    SIZE m_maxSize = {9999, 9999};
    bool m_visible = true;
    bool m_parentVisible = true;
    bool m_enabled = true;
    bool m_mouseEnabled = true;
    bool m_keyboardEnabled = true;
    bool m_focused = false;
    bool m_float = false;
    TFloatAnchors m_anchors;
    bool m_inSizeCallback = false;
    CUiString m_text;
    CUiString m_toolTip;
    WCHAR m_shortcut = 0;
    CUiString m_userData;
    UINT_PTR m_tag = 0;
    DWORD m_bkColor = 0;
    DWORD m_bkColor2 = 0;
    DWORD m_bkColor3 = 0;
    TUiImageDraw m_bkImage;
    TUiImageDraw m_foreImage;
    DWORD m_borderColor = 0;
    DWORD m_focusBorderColor = 0;
    bool m_colorHsl = false;
    int m_borderStyle = 0;
    int m_toolTipMaxWidth = 300;
    SIZE m_borderRound = {};
    RECT m_paintRect = {};
    RECT m_borderSizes = {};
    CUiStringMap m_customAttributes{83};

private:
    // True when the control hangs below its manager's root (or is the root).
    bool IsInManagerTree() const;

    bool m_renaming = false;  // SetName is asking the manager to move the name
};

}  // namespace SkinUI
