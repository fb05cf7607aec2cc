#pragma once
#include <windows.h>

#include "ui_framework/core/CNotifyPump.h"
#include "ui_framework/core/CSkinBuilder.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CUiResId.h"
#include "ui_framework/core/CUiString.h"
#include "ui_framework/core/CWindowWnd.h"
#include "ui_framework/core/IMessageFilterUI.h"
#include "ui_framework/core/INotifyUI.h"

namespace SkinUI {

// Where a window's layout comes from.
enum class SkinSourceKind : int {
    Folder = 1,         // the skin folder (default)
    ZipFile = 2,        // a zip file in the skin folder
    XmlResource = 3,    // a resource of type "xml" whose numeric id is the layout name
    ZipResource = 4,    // a zip stored as a resource of type "ZIPRES"
};

// The standard skinned top-level window: draws its own frame, builds its
// control tree from the layout its class names when the window is created and
// turns the buttons "closebtn", "minbtn", "maxbtn" and "restorebtn" into system
// commands. Owned by whoever made it (or by itself, in OnFinalMessage). UI thread only.
class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
public:
    WindowImplBase();

    LPCWSTR GetSuperclassName() const override;
    UINT GetWndClassStyle() const override;
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hwnd) override;
    ~WindowImplBase() override;

    virtual void InitWindow();
    virtual void HandleClick(tagTNotifyUI& msg);
    virtual CUiString GetSkinDirectory() = 0;
    virtual CUiString GetLayoutFileName() = 0;
    // The window's own keys (Return, Escape); a non-zero answer means the key was
    // taken. Return never comes here while a button holds the keyboard.
    virtual LRESULT HandleDefaultKey(WPARAM key);
    // A button, option or check box holds the keyboard and takes Return itself.
    bool FocusTakesReturn();
    virtual SkinSourceKind GetSkinSourceKind();
    virtual CUiString GetSkinZipName();
    virtual CUiResId GetSkinResourceId();

    virtual LRESULT OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmDestroy(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmNcActivate(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmNcCalcSize(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmNcPaint(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmNcHitTest(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmGetMinMaxInfo(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmMouseWheel(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmMouseHover(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmSize(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmChar(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmSysCommand(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmCreate(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmKeyDown(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmKillFocus(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmSetFocus(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmLButtonDown(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmLButtonUp(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT OnWmMouseMove(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LRESULT HandleOtherMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    virtual LONG_PTR GetStyleWithoutCaption();

    // INotifyUI, IMessageFilterUI, IDialogBuilderCallback
    void Notify(tagTNotifyUI& msg) override;
    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    CControlUI* CreateCustomControl(LPCWSTR tag) override;

    CSkinManager& GetManager() { return m_manager; }

    SKINUI_DECLARE_NOTIFY_MAP()

protected:
    CSkinManager m_manager;

private:
    // Return or Escape while the window holds the press it took (0: none): its repeats
    // go no further either.
    UINT m_heldDefaultKey = 0;
};

}  // namespace SkinUI
