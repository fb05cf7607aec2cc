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

constexpr DWORD kPanelStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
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

    // The drop-down hangs from the number edit's bottom-left corner. The page's
    // rectangle is in the window's (scaled) client coordinates already, so the
    // first placement takes it as it is too.
    RECT page = verMeeting ? verMeeting->GetBounds() : RECT{};
    const int x = page.left;
    const int y = page.top + aboveEdit + editHeight;
    if (!historyCombo) {
        historyCombo = new EditComboxUI(GetScale());
        if (!historyCombo->CreateNativeWindow(m_hWnd, L"login_combox", kPanelStyle, WS_EX_WINDOWEDGE)) {
            LOG_ERROR(L"history drop-down not created, error " << ::GetLastError());
            delete historyCombo;
            historyCombo = nullptr;
        } else {
            historyCombo->SetHistory(Utility::getValue<Utility::StringPairList>("history", {}));
            historyCombo->ShowNative(false, true);
            historyCombo->selectionEvent += MakeDelegate(this, &LoginUI::OnSelectedHistory);
        }
    }

    for (CControlUI* control : std::initializer_list<CControlUI*>{
             editMeetingNumber, editAdminPsw, editDisName, checkMeetingVbg, checkCloseAudio, checkCloseCamara, btnJoin})
        height += FixedHeightOf(control);
    if (verMeeting)
        verMeeting->SetFixedHeight(height);

    if (historyCombo) {
        historyCombo->SetPosition(x, y);
        ::SetWindowPos(historyCombo->GetWindowHandle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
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
            loginSettingWnd->ShowNative(false, true);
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
        loginSettingWnd->ShowNative(checkSetting->IsSelected(), true);
    else if (sender == editArrow && editArrow && historyCombo)
        historyCombo->ShowNative(editArrow->IsSelected(), true);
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
