#pragma once
#include <memory>

#include "ui_framework/controls/ActiveXCom.h"

namespace SkinUI {

class CActiveXUI;

// What a site shares with every frame it handed out: its owner, cleared by the
// site when the owner goes. A frame may outlive both (the control keeps a
// reference); through the link it learns that its host is gone.
struct ActiveXFrameLink {
    CActiveXUI* owner = nullptr;  // not owned
};

// The in-place frame handed to a hosted control by GetWindowContext. Made with
// one reference that the control takes over; deletes itself at zero. UI
// thread only.
class CActiveXFrameWnd final : public IOleInPlaceFrame {
public:
    explicit CActiveXFrameWnd(std::shared_ptr<ActiveXFrameLink> link);
    CActiveXFrameWnd(const CActiveXFrameWnd&) = delete;
    CActiveXFrameWnd& operator=(const CActiveXFrameWnd&) = delete;

    STDMETHOD(QueryInterface)(REFIID iid, void** out) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    // IOleWindow
    STDMETHOD(GetWindow)(HWND* out) override;
    STDMETHOD(ContextSensitiveHelp)(BOOL enter) override;
    // IOleInPlaceUIWindow
    STDMETHOD(GetBorder)(LPRECT border) override;
    STDMETHOD(RequestBorderSpace)(LPCBORDERWIDTHS widths) override;
    STDMETHOD(SetBorderSpace)(LPCBORDERWIDTHS widths) override;
    STDMETHOD(SetActiveObject)(IOleInPlaceActiveObject* object, LPCOLESTR name) override;
    // IOleInPlaceFrame
    STDMETHOD(InsertMenus)(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override;
    STDMETHOD(SetMenu)(HMENU shared, HOLEMENU ole, HWND activeObject) override;
    STDMETHOD(RemoveMenus)(HMENU shared) override;
    STDMETHOD(SetStatusText)(LPCOLESTR text) override;
    STDMETHOD(EnableModeless)(BOOL enable) override;
    STDMETHOD(TranslateAccelerator)(LPMSG msg, WORD id) override;

private:
    ~CActiveXFrameWnd();

    LONG m_refs = 1;
    std::shared_ptr<ActiveXFrameLink> m_link;         // never null
    IOleInPlaceActiveObject* m_activeObject = nullptr; // one reference
};

}  // namespace SkinUI
