#pragma once
#include <windows.h>

#include "ui_framework/core/IMessageFilterUI.h"
#include "windows/BaseWindow.h"

namespace SkinUI {
class CButtonUI;
class COptionUI;
}  // namespace SkinUI
class LoginUI;

// The settings panel beside the login window's gear: the sign-in mode (meeting or
// broadcast director), whether the page options are offered, the contact window and
// the manual update check. A child window of the login window, made once by it
// (LoginUI::OpenLoginSetting) and freed by it; when the login window goes while a
// click handler of the panel waits on a box, the panel is only cut loose
// (Orphan) and frees itself once that handler has returned. No shadow. UI thread only.
class LoginSettingUI : public BaseWindow {
public:
    explicit LoginSettingUI(LoginUI* loginWindow);
    ~LoginSettingUI() override;

    LPCWSTR GetWndClassName() const override;
    CUiString GetLayoutFileName() override;
    void InitWindow() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Where the panel places itself at "windowinit" (login window's client coordinates).
    void SetPosition(int x, int y);
    // Only one update check or download at a time: the button is off meanwhile.
    void SetUpdateEnabled(bool enabled);
    // Offers the page options or not (the login window follows the selection).
    void SelectOpenLogin(bool open);

    // The keyboard goes into the panel; `fresh`: with no control of it focused (the
    // panel opens), else to the control that had it (back from the contact window).
    void TakeKeyboard(bool fresh);
    // The keyboard is in the panel.
    bool HoldsKeyboard() const;
    // Escape hands the keyboard back to the gear, which puts the panel away.
    LRESULT HandleDefaultKey(WPARAM key) override;

    // A click handler of the panel is waiting on a box (the contact window, a notice).
    bool IsWaitingOnBox() const { return boxDepth > 0; }
    // The login window is going: forget it; the handler waiting on its box frees the
    // panel when it returns.
    void Orphan();

    POINT GetPosition() const { return {x, y}; }
    // Panels alive in the process (none is left behind once its login window went).
    static int Instances();
    SkinUI::CButtonUI* GetUpdateButton() const { return btn_update; }

private:
    // Sees the login window's messages: the keyboard coming back to it from another
    // window (a box, the update window) while the panel shows is the panel's.
    class LoginFocusWatch : public SkinUI::IMessageFilterUI {
    public:
        explicit LoginFocusWatch(LoginSettingUI& panel) : panel(panel) {}
        LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

    private:
        LoginSettingUI& panel;
    };
    // Posted to the panel by the watch: the login window got the keyboard back.
    static constexpr UINT WM_KEYBOARD_BACK = WM_APP + 3400;

    void CheckUpdate();
    void OpenContact();
    // A box or window opened from here has gone: the keyboard comes back to the panel
    // (or the login window) unless it is somewhere in the program already.
    void KeyboardBackFromBox();
    // The login window has the keyboard back: the panel takes it while it shows.
    void KeyboardBackFromLoginWindow();
    void StopWatchingLoginWindow();
    // Around every box: true when the panel may still be used afterwards.
    void EnterBox();
    bool LeaveBox();

    LoginUI* login = nullptr;
    SkinUI::COptionUI* opt_meeting = nullptr;
    SkinUI::COptionUI* opt_broad = nullptr;
    SkinUI::COptionUI* opt_openlogin = nullptr;
    SkinUI::COptionUI* opt_closelogin = nullptr;
    SkinUI::CButtonUI* btn_concat = nullptr;
    SkinUI::CButtonUI* btn_update = nullptr;
    int x = 0;
    int y = 0;
    int boxDepth = 0;
    bool orphaned = false;
    LoginFocusWatch focusWatch{*this};
    bool watching = false;  // focusWatch is a window filter of the login window
};
