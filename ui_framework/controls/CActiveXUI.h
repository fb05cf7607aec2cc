#pragma once
#include "ui_framework/controls/ActiveXCom.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/IMessageFilterUI.h"

namespace SkinUI {

class CActiveXCtrl;

// Hosts one COM control (an OLE control made from a CLSID or ProgID, or from a
// given library file) in a skinned window: the container side of OLE
// in-place activation. A windowless control paints into the window's back
// buffer here and gets its input through the manager's message filter; a
// windowed one lives in a CActiveXWnd child window. UI thread only (the thread
// whose constructor initialised COM).
class CActiveXUI : public CControlUI, public IMessageFilterUI {
    friend class CActiveXCtrl;
    friend class CActiveXWnd;

public:
    CActiveXUI();
    ~CActiveXUI() override;

    // A windowless control's message filter and host window follow the
    // control: taken out of its window (kept) or moved to another, it leaves
    // the filter list of the window it leaves and joins that of the window it
    // is attached to, once.
    void AttachManager(CSkinManager* manager, CControlUI* parent, bool init = true) override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    UINT GetBehaviourFlags() const override;
    HWND GetNativeHwnd() override;
    void SetBounds(RECT rc, bool redraw = true) override;
    void MoveBy(int dx, int dy, bool redraw = true) override;
    void SetVisible(bool visible = true) override;
    void SetParentVisible(bool visible = true) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    bool PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl) override;

    // Closes and releases the hosted control and its site.
    virtual void DestroyHostedControl();
    // Creates the control of the set class and activates it in place.
    virtual bool CreateHostedControl();

    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

    // "clsid": "{...}" text or a ProgID.
    bool SetControlClassText(LPCWSTR text);
    bool SetControlClass(const CLSID& clsid);
    const CLSID& GetControlClass() const { return m_clsid; }
    // "modulename": a library that exports DllGetClassObject.
    void SetLibraryPath(LPCWSTR path);
    const CUiString& GetLibraryPath() const { return m_libraryPath; }
    // "delaycreate": create on the first layout rather than at once.
    void SetCreateLater(bool later);
    bool IsCreateLater() const { return m_createLater; }
    bool IsCreated() const { return m_created; }
    HRESULT QueryControl(REFIID iid, void** out);

protected:
    CLSID m_clsid = {};
    CUiString m_libraryPath;
    bool m_created = false;
    bool m_createLater = true;
    IOleObject* m_control = nullptr;  // one reference
    CActiveXCtrl* m_site = nullptr;   // one reference
    HWND m_hostWindow = nullptr;

private:
    // The control's rectangle as the control sees it: moved to the origin
    // when it lives in its own window.
    RECT ControlRect() const;
    bool IsWindowed() const;
    void MoveControlWindow();
    // Puts this control into the window-filter list of `manager` (leaving any
    // other manager's), never twice; null just leaves.
    void ListFilterWith(CSkinManager* manager);
    bool m_comInitialised = false;
    CSkinManager* m_filterManager = nullptr;  // whose window-filter list holds this control
};

}  // namespace SkinUI
