// LoginUI's settings panel and history drop-down: broadcast mode and the page's
// spacing, the page options, the settings panel beside the gear and the drop-down
// under the number edit. Both windows are children of the login window, made once
// and freed with it. UI thread only.
#include <string>

#include "ui_framework/controls/CCheckBoxUI.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/controls/CHorizontalLayoutUI.h"
#include "ui_framework/controls/CVerticalLayoutUI.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "windows/EditComboxUI.h"
#include "windows/LoginSettingUI.h"
#include "windows/LoginUI.h"

using namespace SkinUI;

namespace {

// Made hidden: a panel made visible and hidden once made would report itself shown to
// anyone who looks (a test, an accessibility tool) for as long as its making takes (its
// layout and its options' handlers, tens of milliseconds, more on a loaded machine),
// though the user never opened it.
constexpr DWORD kPanelStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr int kSpacerRows = 7;
constexpr int kPageTopPadding = 54;

int FixedHeightOf(CControlUI* control)
{
    return control ? control->GetFixedHeight() : 0;
}

}  // namespace

void LoginUI::setBroadCastMode(bool broadcast)
{
    LOG_INFO(L"" << broadcast);
    if (editAdminPsw)
        editAdminPsw->SetVisible(broadcast);
    Utility::setValue<bool>("IsBroadcast", broadcast);

    // One spacer of each pair stands before each row of the page.
    int height = 0;
    for (int i = 0; i < kSpacerRows; ++i) {
        CControlUI* normal = m_manager.FindControlByName((L"space_1_" + std::to_wstring(i)).c_str());
        CControlUI* tight = m_manager.FindControlByName((L"space_2_" + std::to_wstring(i)).c_str());
        if (normal)
            normal->SetVisible(!broadcast);
        if (tight)
            tight->SetVisible(broadcast);
        height += FixedHeightOf(broadcast ? tight : normal);
    }
    CControlUI* first = m_manager.FindControlByName(broadcast ? L"space_2_0" : L"space_1_0");
    const int aboveEdit = FixedHeightOf(first);
    const int editHeight = FixedHeightOf(editMeetingNumber);

    // The arrow sits vertically centred on the number edit.
    if (editArrow) {
        RECT rc = editArrow->GetRelativeBounds();
        const int arrowHeight = rc.bottom - rc.top;
        rc.top = static_cast<int>(aboveEdit + editHeight * 0.5 - FixedHeightOf(editArrow) * 0.5);
        rc.bottom = rc.top + arrowHeight;
        editArrow->SetBounds(rc, true);
    }

    // The drop-down is made here once; it is filled and placed each time it is shown.
    if (!historyCombo) {
        historyCombo = new EditComboxUI(GetScale());
        if (!historyCombo->CreateNativeWindow(m_hWnd, L"login_combox", kPanelStyle, WS_EX_WINDOWEDGE)) {
            LOG_ERROR(L"history drop-down not created, error " << ::GetLastError());
            delete historyCombo;
            historyCombo = nullptr;
        } else {
            historyCombo->SetHistory(Utility::getValue<Utility::StringPairList>("history", {}));
            historyCombo->selectionEvent += MakeDelegate(this, &LoginUI::OnSelectedHistory);
        }
    }

    for (CControlUI* control : std::initializer_list<CControlUI*>{
             editMeetingNumber, editAdminPsw, editDisName, checkMeetingVbg, checkCloseAudio, checkCloseCamara, btnJoin})
        height += FixedHeightOf(control);
    if (verMeeting)
        verMeeting->SetFixedHeight(height);

    // The number edit moved with the spacing: an open drop-down follows it.
    if (historyCombo && ::IsWindowVisible(historyCombo->GetWindowHandle()))
        PlaceHistoryCombo();
}

// The drop-down hangs from the number edit's bottom-left corner as the edit is laid
// out on the screen, at the window's scale and wherever the page options put the
// page; a layout still due runs first.
void LoginUI::PlaceHistoryCombo()
{
    if (!historyCombo || !editMeetingNumber)
        return;
    if (!m_manager.IsInPaint())
        ::UpdateWindow(m_hWnd);
    historyCombo->HangBelow(editMeetingNumber->GetBounds());
}

void LoginUI::setOpenLogin(bool open)
{
    LOG_INFO(L"" << open);
    if (optbarLoginType)
        optbarLoginType->SetVisible(open);
    Utility::setValue<bool>("IsOpenLogin", open);
    // The option bar takes the place of the page's own top padding.
    if (verMeeting) {
        RECT padding = verMeeting->GetPadding();
        padding.top = open ? 0 : static_cast<int>(kPageTopPadding * GetScale());
        verMeeting->SetPadding(padding);
    }
    if (historyCombo && ::IsWindowVisible(historyCombo->GetWindowHandle()))
        PlaceHistoryCombo();
}

void LoginUI::OpenLoginSetting()
{
    LOG_INFO(L"");
    const bool broadcast = Utility::getValue<bool>("IsBroadcast", false);
    if (!loginSettingWnd) {
        loginSettingWnd = new LoginSettingUI(this);
        if (!loginSettingWnd->CreateNativeWindow(m_hWnd, L"login_setting", kPanelStyle, WS_EX_WINDOWEDGE)) {
            LOG_ERROR(L"settings panel not created, error " << ::GetLastError());
            delete loginSettingWnd;
            loginSettingWnd = nullptr;
        } else {
            // The panel's bottom-right corner meets the gear's top-left corner.
            const RECT gear = checkSetting ? checkSetting->GetBounds() : RECT{};
            RECT panel = {};
            ::GetWindowRect(loginSettingWnd->GetWindowHandle(), &panel);
            const float factor = GetScale();
            const int x = static_cast<int>(gear.left - (panel.right - panel.left) * factor);
            const int y = static_cast<int>(gear.top - (panel.bottom - panel.top) * factor);
            loginSettingWnd->SetPosition(x, y);
            // A key reply handled before the panel existed: its phone sign-in switch
            // is applied now rather than lost.
            if (isOpenPhoneLogin != 0)
                loginSettingWnd->SelectOpenLogin(isOpenPhoneLogin == 1);
        }
    }
    setBroadCastMode(broadcast);
}

void LoginUI::ShowPanelOf(CControlUI* sender)
{
    if (sender == checkSetting && checkSetting && loginSettingWnd)
        ShowLoginSetting(checkSetting->IsSelected());
    else if (sender == editArrow && editArrow && historyCombo)
        ShowHistoryCombo(editArrow->IsSelected());
}

// A click beside an open panel or drop-down closes it, as beside a pop-up: the press of
// the left button on this window itself, on a control or on a plain area (which drags
// the window, a press outside the client area for the system). The panel and the
// drop-down are child windows: a press in one of them is that window's and never comes
// here. A press on the gear or on the arrow leaves their window to their own click,
// which closes it (closed at the press, the click would open it again at once). Only a
// press counts, not a hit test made while the button is down: the window is hit-tested
// without any click on it, by the framework as the pointer leaves it for the panel and
// by the system's mouse tracking; a click that moved onto the panel's "Check for updates"
// was taken for a click beside the panel, which closed under it and let the click
// through to the join button beneath.
void LoginUI::ClosePanelsOnPress(UINT message, LPARAM lParam)
{
    CControlUI* pressed = nullptr;
    if (!IsLeftPress(message, lParam, pressed))
        return;
    if (checkSetting && pressed != checkSetting)
        checkSetting->Select(false, true);
    if (editArrow && pressed != editArrow)
        editArrow->Select(false, true);
}

// The panel is a child window: shown, the keyboard goes into it (no control of it
// focused, so a key pressed as it opens switches nothing and the first Tab reaches
// its first option), and the gear lets go of it, so that one focus shows. Its keys
// are its own (Return there never joins). Hidden while it holds the keyboard (the
// gear, Escape, a click on the login window), the keyboard goes back to the gear.
void LoginUI::ShowLoginSetting(bool show)
{
    if (!loginSettingWnd)
        return;
    if (show) {
        loginSettingWnd->ShowNative(true, true);
        m_manager.SetFocusControl(nullptr, false);
        loginSettingWnd->TakeKeyboard(true);
        return;
    }
    const bool held = loginSettingWnd->HoldsKeyboard();
    loginSettingWnd->ShowNative(false, true);
    if (held) {
        ::SetFocus(m_hWnd);
        m_manager.SetFocusControl(checkSetting, false);
    }
}

void LoginUI::CloseLoginSetting()
{
    if (checkSetting && checkSetting->IsSelected())
        checkSetting->Select(false, true);
    else
        ShowLoginSetting(false);
}

// Shown, the drop-down lists the history as it is now (a meeting joined since the
// last showing is its first row) and hangs from the number edit. The keyboard goes to
// the number edit (the press on the arrow took it away): the user picks a row with the
// mouse or types a number, and Return joins what the edit holds. The drop-down itself
// never takes the keyboard (its skin's "noactivate"), and it closes when the keyboard
// leaves the number edit (Notify, "killfocus").
void LoginUI::ShowHistoryCombo(bool show)
{
    if (!historyCombo)
        return;
    if (show) {
        historyCombo->SetHistory(Utility::getValue<Utility::StringPairList>("history", {}));
        PlaceHistoryCombo();
    }
    historyCombo->ShowNative(show, true);
    if (show && editMeetingNumber)
        m_manager.SetFocusControl(editMeetingNumber, true);
}

void LoginUI::CloseHistoryCombo()
{
    if (editArrow && editArrow->IsSelected())
        editArrow->Select(false, false);
    ShowHistoryCombo(false);
}

void LoginUI::ReleasePanels()
{
    if (historyCombo) {
        historyCombo->selectionEvent -= MakeDelegate(this, &LoginUI::OnSelectedHistory);
        // A child window: gone with this window already; the object is ours.
        if (::IsWindow(historyCombo->GetWindowHandle()))
            ::DestroyWindow(historyCombo->GetWindowHandle());
        delete historyCombo;
        historyCombo = nullptr;
    }
    if (loginSettingWnd) {
        if (::IsWindow(loginSettingWnd->GetWindowHandle()))
            ::DestroyWindow(loginSettingWnd->GetWindowHandle());
        // A handler of the panel waiting on a box returns into it later: it frees the
        // panel itself then.
        if (loginSettingWnd->IsWaitingOnBox())
            loginSettingWnd->Orphan();
        else
            delete loginSettingWnd;
        loginSettingWnd = nullptr;
    }
}
