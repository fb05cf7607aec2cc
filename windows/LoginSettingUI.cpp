// LoginSettingUI: the login window's settings panel. A child window of the login
// window; the login window makes it once and frees it (or, while one of the panel's
// handlers waits on a box, cuts it loose so that it frees itself). UI thread only.
#include "windows/LoginSettingUI.h"

#include "kernel/CKernel.h"
#include "services/VersionService.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/core/HeldKeyGuard.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "windows/ContactUI.h"
#include "windows/LoginUI.h"

using namespace SkinUI;

namespace {
// A background download asked to stop is given this long to wind down.
constexpr DWORD kStopDownloadWaitMs = 100;
int g_instances = 0;  // UI thread only
}  // namespace

LoginSettingUI::LoginSettingUI(LoginUI* loginWindow) : login(loginWindow)
{
    // Drawn at the login window's scale, which is less than the screen's when the
    // screen cannot hold the login window at the screen's.
    if (login)
        scale = login->GetScale();
    SetShadow(false, true);
    ++g_instances;
}

LoginSettingUI::~LoginSettingUI()
{
    StopWatchingLoginWindow();
    --g_instances;
}

int LoginSettingUI::Instances()
{
    return g_instances;
}

LPCWSTR LoginSettingUI::GetWndClassName() const
{
    return L"login_setting";
}

CUiString LoginSettingUI::GetLayoutFileName()
{
    return CUiString(L"skin/login_setting_ui.xml");
}

void LoginSettingUI::InitWindow()
{
    // Its first tab stop is the mode option: a key pressed as the gear opens the panel
    // would switch the mode. The keyboard comes into the panel with nothing focused
    // (TakeKeyboard, when the login window shows it).
    OpenWithoutFocus();
    opt_meeting = dynamic_cast<COptionUI*>(m_manager.FindControlByName(L"opt_meeting"));
    opt_broad = dynamic_cast<COptionUI*>(m_manager.FindControlByName(L"opt_broad"));
    opt_openlogin = dynamic_cast<COptionUI*>(m_manager.FindControlByName(L"opt_openlogin"));
    opt_closelogin = dynamic_cast<COptionUI*>(m_manager.FindControlByName(L"opt_closelogin"));
    btn_concat = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"btn_concat"));
    btn_update = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"btn_update"));

    const bool broadcast = Utility::getValue<bool>("IsBroadcast", false);
    const bool openLogin = Utility::getValue<bool>("IsOpenLogin", false);
    if (opt_meeting)
        opt_meeting->Select(!broadcast, true);
    if (opt_broad)
        opt_broad->Select(broadcast, true);
    if (opt_openlogin)
        opt_openlogin->Select(openLogin, true);
    if (opt_closelogin)
        opt_closelogin->Select(!openLogin, true);

    if (login && !watching)
        watching = login->GetManager().AddWindowFilter(&focusWatch);
}

void LoginSettingUI::StopWatchingLoginWindow()
{
    if (watching && login)
        login->GetManager().RemoveWindowFilter(&focusWatch);
    watching = false;
}

// The login window gets the keyboard from a child window of its own (the panel put
// away, an edit's native window) or from elsewhere: a box it owned, the update window,
// another program. From elsewhere, while the panel shows, it is the panel's, which had
// it before. Handed over once the messages queued now have run: a box's loop still
// gives the focus to the login window itself after the box has gone.
LRESULT LoginSettingUI::LoginFocusWatch::FilterMessage(UINT message, WPARAM wParam, LPARAM, BOOL&)
{
    const HWND own = panel.GetWindowHandle();
    if (message != WM_SETFOCUS || !panel.login || !own || !::IsWindowVisible(own))
        return 0;
    const HWND top = panel.login->GetWindowHandle();
    const HWND previous = reinterpret_cast<HWND>(wParam);
    if (previous != top && !(previous && ::IsChild(top, previous)))
        ::PostMessageW(own, WM_KEYBOARD_BACK, 0, 0);
    return 0;
}

LRESULT LoginSettingUI::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYBOARD_BACK) {
        KeyboardBackFromLoginWindow();
        return 0;
    }
    return BaseWindow::ProcessMessage(message, wParam, lParam);
}

void LoginSettingUI::KeyboardBackFromLoginWindow()
{
    if (!login || !m_hWnd || !::IsWindowVisible(m_hWnd))
        return;
    // Still with the login window itself: not moved on meanwhile (a click, a box).
    if (::GetFocus() == login->GetWindowHandle())
        TakeKeyboard(false);
}

void LoginSettingUI::TakeKeyboard(bool fresh)
{
    if (!m_hWnd)
        return;
    if (fresh)
        m_manager.SetFocusControl(nullptr, false);
    ::SetFocus(m_hWnd);
}

bool LoginSettingUI::HoldsKeyboard() const
{
    const HWND focus = ::GetFocus();
    return m_hWnd && focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
}

LRESULT LoginSettingUI::HandleDefaultKey(WPARAM key)
{
    if (key == VK_ESCAPE && login) {
        login->CloseLoginSetting();
        return 1;
    }
    return BaseWindow::HandleDefaultKey(key);
}

void LoginSettingUI::SetPosition(int left, int top)
{
    x = left;
    y = top;
}

void LoginSettingUI::SetUpdateEnabled(bool enabled)
{
    if (btn_update)
        btn_update->SetEnabled(enabled);
}

void LoginSettingUI::SelectOpenLogin(bool open)
{
    if (opt_openlogin)
        opt_openlogin->Select(open, true);
    if (opt_closelogin)
        opt_closelogin->Select(!open, true);
}

void LoginSettingUI::Orphan()
{
    StopWatchingLoginWindow();
    login = nullptr;
    orphaned = true;
}

void LoginSettingUI::EnterBox()
{
    ++boxDepth;
}

// The login window (and with it this panel's native window) may have gone while the
// box ran: an orphaned panel touches nothing more, and the outermost handler hands
// its deletion to the UI thread's queue, to run once every handler has returned.
bool LoginSettingUI::LeaveBox()
{
    --boxDepth;
    if (!orphaned)
        return m_hWnd != nullptr;
    if (boxDepth == 0) {
        LOG_INFO(L"the login window went while a box of the settings panel ran");
        CKernel::instance()->Invoke([panel = this] { delete panel; }, true);
    }
    return false;
}

void LoginSettingUI::Notify(tagTNotifyUI& msg)
{
    CControlUI* sender = msg.pSender;
    if (msg.sType == L"selectchanged") {
        if (!sender || !login)
            return;
        if (sender == opt_meeting || sender == opt_broad)
            login->setBroadCastMode(opt_broad && opt_broad->IsSelected());
        else if (sender == opt_openlogin || sender == opt_closelogin)
            login->setOpenLogin(opt_openlogin && opt_openlogin->IsSelected());
    } else if (msg.sType == L"click") {
        if (!sender)
            return;
        if (sender == btn_concat)
            OpenContact();
        else if (sender == btn_update)
            CheckUpdate();
    } else if (msg.sType == L"windowinit") {
        ScaleControls();
        ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
}

void LoginSettingUI::OpenContact()
{
    LOG_INFO(L"");
    ContactUI contact;
    if (!contact.CreateNativeWindow(nullptr, L"", 0x96C80000, WS_EX_WINDOWEDGE))
        return;
    contact.InitWindow();
    contact.CenterOnOwner();
    EnterBox();
    contact.RunAsBox();
    if (LeaveBox() && !contact.LeftForAnotherProgram())
        KeyboardBackFromBox();
}

// The contact window and the "is downloading" box have no owner (a click on the login
// window must close the contact window), so their end gives the keyboard to no one in
// particular: it comes back here, to the control that opened them, while the panel
// shows. A click on the login window that closed the contact window has hidden the
// panel and put the keyboard where it clicked: that stays; with the keyboard nowhere,
// it goes to the login window. A box that went while another program was in front (it
// was closed from outside, the contact window's "copied" box say, after the contact
// window had gone) leaves that program in front, as a modal window's end does: taken
// behind its back, the keyboard would leave it too.
void LoginSettingUI::KeyboardBackFromBox()
{
    const HWND front = ::GetForegroundWindow();
    if (front && ::GetWindowThreadProcessId(front, nullptr) != ::GetCurrentThreadId()) {
        LOG_INFO(L"another program is in front as the box ends: the keyboard stays there");
        return;
    }
    if (::IsWindowVisible(m_hWnd)) {
        if (!HoldsKeyboard())
            TakeKeyboard(false);
        return;
    }
    const HWND top = ::GetAncestor(m_hWnd, GA_ROOT);
    const HWND focus = ::GetFocus();
    if (top && !(focus && (focus == top || ::IsChild(top, focus))))
        ::SetFocus(top);
}

// The manual update check: one at a time. A download the user asked to run in the
// background gives way to the check; a visible one is reported and left alone.
void LoginSettingUI::CheckUpdate()
{
    LOG_INFO(L"");
    const bool wasEnabled = btn_update && btn_update->IsEnabled();
    SetUpdateEnabled(false);
    IVersionService* version = GetVersionService(CKernel::instance());
    if (!version) {
        SetUpdateEnabled(true);
        return;
    }
    if (version->isDownloading()) {
        if (version->getVersionInfo().declined) {
            version->cancelDownload();
            ::Sleep(kStopDownloadWaitMs);
        } else {
            // Off while the box runs (it has no owner: the panel can still be used);
            // nothing was started, so the button is as it was once the box has gone.
            EnterBox();
            SkinUI::HeldKeyGuard heldKeys;  // the key that pressed the button does not end the box
            ::MessageBoxW(nullptr, Utility::translate(L"%[is downloading dont repeat]").c_str(),
                          Utility::translate(L"%[info]").c_str(), MB_ICONEXCLAMATION);
            if (LeaveBox()) {
                SetUpdateEnabled(wasEnabled);
                KeyboardBackFromBox();
            }
            return;
        }
    }
    if (login)
        login->NoteUserUpdateCheck();  // a question asked from now on is not one this check repeats
    version->checkUpdate(true);
}
