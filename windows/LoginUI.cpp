// LoginUI: the skinned login window and its sign-in form. Runs on the UI thread; the
// object deletes itself at its final message and ends the message loop.
#include "windows/LoginUI.h"

#include <nlohmann/json.hpp>

#include <cwctype>
#include <list>

#include "kernel/CKernel.h"
#include "sdk/MeetingApp.h"
#include "services/Client.h"
#include "services/PhoneService.h"
#include "services/RoomService.h"
#include "services/VersionService.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CCheckBoxUI.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/controls/CHorizontalLayoutUI.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/controls/CVerticalLayoutUI.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/EditComboxUI.h"
#include "windows/GifLoadingUI.h"
#include "windows/MeetingHistory.h"
#include "windows/MessageBoxUI.h"

using namespace SkinUI;

namespace {

constexpr wchar_t kLinkScheme[] = L"velmora://";
constexpr UINT kLoadingFrameMs = 60;
// Made hidden, as the login window's other child windows are: shown when it is started.
constexpr DWORD kChildStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr int kLogoClicksToSwitch = 5;

template <class T>
T* FindAs(CSkinManager& manager, const wchar_t* name)
{
    return dynamic_cast<T*>(manager.FindControlByName(name));
}

// At most `limit` UTF-16 units of `text`, never half a character: a surrogate pair
// that the limit would split is left out whole.
std::wstring CutToUnits(const std::wstring& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t length = limit;
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    return text.substr(0, length);
}

bool IsAllDigits(const std::wstring& text)
{
    if (text.empty())
        return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

}  // namespace

// The handlers that wait on the program's boxes are this object's, or those of windows
// it takes with it (the lesson window, the settings panel): its close waits for every box.
LoginUI::LoginUI()
{
    SetShadow(true, false);
    CloseWaitsForEveryBox();
}

LoginUI::~LoginUI()
{
    ReleasePanels();
    ReleasePhoneWindows();
    ReleaseUpdateWindows();
    Unsubscribe();
    // The companion ends first: nothing of it may run while the SDK's clean-up goes on.
    DetachFromMeeting();
    // The meeting SDK goes with the login window.
    MeetingApp::GetInstance()->Uninitialize();
    if (loadingWnd) {
        // A child window: destroyed with this window already; the object is ours.
        if (::IsWindow(loadingWnd->GetWindowHandle()))
            ::DestroyWindow(loadingWnd->GetWindowHandle());
        delete loadingWnd;
        loadingWnd = nullptr;
    }
}

LPCWSTR LoginUI::GetWndClassName() const
{
    return L"login";
}

CUiString LoginUI::GetLayoutFileName()
{
    return CUiString(L"skin/login_ui.xml");
}

void LoginUI::OnFinalMessage(HWND hwnd)
{
    BaseWindow::OnFinalMessage(hwnd);
    delete this;
    PostQuitMessage(0);
}

void LoginUI::OnCloseDropped()
{
    TakeBackCloseAsked();
}

std::wstring LoginUI::CommandLineText()
{
    const wchar_t* line = GetCommandLineW();
    return line ? std::wstring(line) : std::wstring();
}

// ---------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------

void LoginUI::InitWindow()
{
    LOG_INFO(L"");
    Subscribe();
    // No control has the keyboard at the start. The logo is no tab stop (its five clicks
    // are a mouse gesture), and the number edit, the first tab stop behind it, would lose
    // its prompt at once (a focused edit shows what is typed, nothing else). Return
    // joins from anywhere in the window; Tab or a click puts the caret in the number.
    OpenWithoutFocus();

    btnJoin = FindAs<CButtonUI>(m_manager, L"btn_join");
    btnClose = FindAs<CButtonUI>(m_manager, L"btn_close");
    btnMin = FindAs<CButtonUI>(m_manager, L"btn_min");
    btnLogin = FindAs<CButtonUI>(m_manager, L"btn_login");
    btnPhoneCode = FindAs<CButtonUI>(m_manager, L"btn_phonecode");
    btnLogo = FindAs<CButtonUI>(m_manager, L"btn_logo");
    btnLogoTest = FindAs<CButtonUI>(m_manager, L"btn_logotest");
    checkSetting = FindAs<CCheckBoxUI>(m_manager, L"check_setting");
    editMeetingNumber = FindAs<CEditUI>(m_manager, L"edit_meetingnumber");
    editDisName = FindAs<CEditUI>(m_manager, L"edit_disname");
    editAdminPsw = FindAs<CEditUI>(m_manager, L"edit_adminpsw");
    editMeetingPsw = FindAs<CEditUI>(m_manager, L"edit_meetingpsw");
    editPhoneNumber = FindAs<CEditUI>(m_manager, L"edit_phonenumber");
    editPhoneCode = FindAs<CEditUI>(m_manager, L"edit_phonecode");
    checkMeetingVbg = FindAs<CCheckBoxUI>(m_manager, L"check_meeting_vbg");
    checkCloseAudio = FindAs<CCheckBoxUI>(m_manager, L"check_close_audio");
    checkCloseCamara = FindAs<CCheckBoxUI>(m_manager, L"check_close_camara");
    editArrow = FindAs<CCheckBoxUI>(m_manager, L"edit_arrow");
    verMeeting = FindAs<CVerticalLayoutUI>(m_manager, L"ver_meeting");
    verPhone = FindAs<CVerticalLayoutUI>(m_manager, L"ver_phone");
    optbarLoginType = FindAs<CHorizontalLayoutUI>(m_manager, L"optbar_logintype");
    optMeeting = FindAs<COptionUI>(m_manager, L"opt_meeting");
    optPhone = FindAs<COptionUI>(m_manager, L"opt_phone");

    debugMode = Utility::getValue<int>("debug", 0) == 1;
    Utility::setValue<int>("test", debugMode ? 1 : 0);
    if (btnLogo)
        btnLogo->SetVisible(!debugMode);
    if (btnLogoTest)
        btnLogoTest->SetVisible(debugMode);

    // The machine description is collected once the window is on the screen (OnWindowInit).

    // The store answers the default for a history it cannot read as a list.
    const Utility::StringPairList history = Utility::getValue<Utility::StringPairList>("history", {});

    for (CControlUI* edit : std::initializer_list<CControlUI*>{editMeetingNumber, editAdminPsw, editDisName,
                                                               editPhoneNumber, editPhoneCode, editMeetingPsw})
        if (edit)
            editTexts[edit] = std::wstring();

    if (!history.empty() && !history.front().first.empty()) {
        inputMeetingNumber(Utf8ToWide(history.front().first), editMeetingNumber);
        colorfulEdit(editMeetingNumber);
    }
    const std::string adminPsw = Utility::getValue<std::string>("adminpsw", "");
    if (!adminPsw.empty() && editAdminPsw) {
        editTexts[editAdminPsw] = Utf8ToWide(adminPsw);
        editAdminPsw->SetText(editTexts[editAdminPsw].c_str());
        colorfulEdit(editAdminPsw);
    }
    const std::string name = Utility::getValue<std::string>("disname", "");
    if (!name.empty() && editDisName) {
        editTexts[editDisName] = Utf8ToWide(name);
        editDisName->SetText(editTexts[editDisName].c_str());
        colorfulEdit(editDisName);
    }
    const std::string phone = Utility::getValue<std::string>("PhoneNumber", "");
    if (!phone.empty()) {
        inputMeetingNumber(Utf8ToWide(phone), editPhoneNumber);
        colorfulEdit(editPhoneNumber);
    }

    if (checkMeetingVbg)
        checkMeetingVbg->Select(Utility::getValue<bool>("usemeetingvbg", true), true);
    if (checkCloseAudio)
        checkCloseAudio->Select(Utility::getValue<bool>("closeaudio", false), true);
    if (checkCloseCamara)
        checkCloseCamara->Select(Utility::getValue<bool>("closecamara", true), true);

    // Scaled before the window is shown, so that it is laid out and painted once, at its
    // final size (rather than painted, resized and painted again on "windowinit").
    ScaleBeforeShow();
}

void LoginUI::Subscribe()
{
    if (subscribed)
        return;
    IKernel* kernel = CKernel::instance();
    // Every handler runs on the UI thread: an event fired on a pool worker is copied and
    // handed over (kernel/UiDelegate.h), and none reaches the window once it has gone.
    IVersionService* version = GetVersionService(kernel);
    SubscribeUpdate();
    if (IRoomService* room = GetRoomService(kernel)) {
        room->loginResultEvent += MakeUiDelegate<LoginOutcome>(this, &LoginUI::OnLoginResult, lifetime);
        room->zoomKeyResultEvent += MakeUiDelegate<nlohmann::json>(this, &LoginUI::OnGetZoomKeyResult, lifetime);
    }
    SubscribePhone();
    // The back-end switch's notice is a message box owned by this window.
    HWND owner = m_hWnd;
    Client::SetNoticeHandler([owner](const std::string& title, const std::string& text, const std::string& button) {
        MessageBoxUI::Run(owner, Utility::translate(Utf8ToWide(title)), Utility::translate(Utf8ToWide(text)),
                          Utility::translate(Utf8ToWide(button)), MessageBoxNotice);
    });
    SubscribeMeeting();
    subscribed = true;
    // The automatic update check is asked for once the window has painted itself
    // (OnWindowInit): its request's start on a worker (the TLS library and the system's
    // certificates loaded) would otherwise hold up the window's first paint.
    (void)version;
}

// Every delegate this window added goes with it, so that a reply arriving later finds
// nothing of it.
void LoginUI::Unsubscribe()
{
    if (!subscribed)
        return;
    subscribed = false;
    UnsubscribeMeeting();
    Client::SetNoticeHandler(nullptr);
    IKernel* kernel = CKernel::instance();
    UnsubscribeUpdate();
    if (IRoomService* room = GetRoomService(kernel)) {
        room->loginResultEvent -= MakeDelegate(this, &LoginUI::OnLoginResult);
        room->zoomKeyResultEvent -= MakeDelegate(this, &LoginUI::OnGetZoomKeyResult);
    }
    UnsubscribePhone();
}

void LoginUI::OnWindowInit()
{
    LOG_INFO(L"windowinit");
    // The window was scaled before it was shown (InitWindow).
    // The shadow is drawn once the window itself is on the screen (a task for the UI
    // thread runs after the paint in progress).
    CKernel::instance()->Invoke([alive = lifetime.Watch(), this] {
        if (!alive.expired())
            ShowShadow(true);
    }, true);

    loadingWnd = new GifLoadingUI(GetScale(), m_hWnd, kLoadingFrameMs);
    loadingWnd->CreateNativeWindow(m_hWnd, L"loading", kChildStyle, WS_EX_WINDOWEDGE);

    PostToWindow(WM_APPLY_LOGIN_SETTING);

    if (verPhone)
        verPhone->SetVisible(false);
    if (optMeeting)
        optMeeting->Select(true, true);
    if (optPhone)
        optPhone->Select(false, true);
    ShowLoginMode(0);

    ApplyJoinLink();

    if (CControlUI* version = m_manager.FindControlByName(L"text_version")) {
        // The caption is a language placeholder until it is drawn: resolve it first.
        std::wstring text = Utility::translate(version->GetText().GetData());
        text += Utf8ToWide(kClientVersion);
        version->SetText(text.c_str());
    }

    RequestSdkKey();

    CKernel::instance()->Invoke([alive = lifetime.Watch()] {
        if (alive.expired())
            return;
        if (IVersionService* version = GetVersionService(CKernel::instance()))
            version->checkUpdate(false);
    }, true);

    // The machine description: the display adapters' query (hundreds of milliseconds
    // under some drivers) runs on a thread of its own, and the rest is written once it
    // has answered, so that nothing of it holds the window after its first paint.
    const HWND hwnd = m_hWnd;
    Utility::queryAdaptersInBackground([hwnd] { ::PostMessageW(hwnd, WM_ADAPTERS_QUERIED, 0, 0); });
}

void LoginUI::DescribeMachine()
{
    if (machineDescribed)
        return;
    machineDescribed = true;
    LOG_INFO(L"********************** SystemInfo Start **********************");
    loginInfo.operatingSystem = Utility::getOperatingSystem();
    loginInfo.gpu = Utility::getGPU();
    loginInfo.cpu = Utility::getCPU();
    loginInfo.physicalMemory = Utility::getPhysicalMemory();
    loginInfo.screenPixel = Utility::getScreenPixelToString();
    loginInfo.screenSize = Utility::getScreenSize();
    LOG_INFO(L"********************** SystemInfo End **********************");
}

void LoginUI::RequestSdkKey()
{
    setLoadStatus(true);
    phoneUri.clear();
    sdkDomain.clear();
    isOpenPhoneLogin = 0;
    if (IRoomService* room = GetRoomService(CKernel::instance()))
        room->getZoomKey();
}

// ---------------------------------------------------------------------------------
// Messages and notifications
// ---------------------------------------------------------------------------------

LRESULT LoginUI::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every message, handled here or not, goes on to the framework afterwards.
    ClosePanelsOnPress(message, lParam);
    HandlePhoneMessage(message, wParam, lParam);
    HandleUpdateMessage(message, wParam, lParam);
    switch (message) {
    case WM_SET_LOAD_STATUS:
        setLoadStatus(wParam != 0);
        break;
    case WM_INIT_SDK:
        DoInitSDK();
        break;
    case WM_APPLY_LOGIN_SETTING:
        OpenLoginSetting();
        break;
    case WM_SUPPORT_URL_PROBED:
        OnSupportUrlProbed(wParam, lParam);
        break;
    case WM_ADAPTERS_QUERIED:
        DescribeMachine();
        break;
    case WM_DESTROY:
        // A meeting that runs while the program closes ends here, while this window can
        // still be found by its title: the overlay, which watches it, learns the end
        // before it sees the window go (it would take that for a crash).
        DetachFromMeeting();
        break;
    default:
        break;
    }
    return WindowImplBase::ProcessMessage(message, wParam, lParam);
}

// Return does what the page's button does, and only when that button could be
// pressed: while the form waits (for the key reply, a sign-in, the SDK) it starts
// nothing, as a click on the disabled button would not. Either way the key is the
// window's and goes no further (a button holding the keyboard takes Return itself
// and never comes here).
LRESULT LoginUI::HandleDefaultKey(WPARAM key)
{
    if (key == VK_RETURN) {
        const bool meetingPage = optMeeting && optMeeting->IsSelected();
        CControlUI* button = meetingPage ? static_cast<CControlUI*>(btnJoin) : static_cast<CControlUI*>(btnLogin);
        if (button && button->IsVisible() && button->IsEnabled()) {
            if (meetingPage) {
                JoinAsAsked();
            } else {
                SetLoginInfo();
                DoPhoneLogin();
            }
        }
        return 1;
    }
    // Escape closes an open history drop-down; the keyboard stays in the number edit.
    if (key == VK_ESCAPE && historyCombo && historyCombo->IsOpen()) {
        CloseHistoryCombo();
        return 1;
    }
    return BaseWindow::HandleDefaultKey(key);
}

// A join the user asked for (the join button, Return, the lesson window). One runs
// at a time: the record is the running join's until it has reached the meeting or
// failed, so a second request is dropped before it touches the record. The road's
// own steps call Join directly.
bool LoginUI::JoinAsAsked(const std::function<void(LoginInfo&)>& fill)
{
    if (joinPending) {
        LOG_INFO(L"a join is on its way: this request is dropped");
        return false;
    }
    // Left open, the drop-down would stay through the meeting and come back stale.
    CloseHistoryCombo();
    if (fill)
        fill(loginInfo);
    else
        SetLoginInfo();
    Join();
    return true;
}

void LoginUI::Notify(tagTNotifyUI& msg)
{
    CControlUI* sender = msg.pSender;
    if (msg.sType == L"click") {
        if (sender && (sender == btnLogo || sender == btnLogoTest)) {
            OnLogoClicked();
            return;
        }
        logoClicks = 0;
        if (!sender)
            return;
        if (sender == btnClose) {
            RequestClose(1);
        } else if (sender == btnMin) {
            ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        } else if (sender == btnJoin) {
            JoinAsAsked();
        } else if (sender == btnLogin) {
            SetLoginInfo();
            DoPhoneLogin();
        } else if (sender == btnPhoneCode) {
            SetLoginInfo();
            DoSendPhoneCode();
        }
    } else if (msg.sType == L"selectchanged") {
        if (!sender)
            return;
        if (sender == checkMeetingVbg) {
            Utility::setValue<bool>("usemeetingvbg", checkMeetingVbg->IsSelected());
        } else if (sender == checkCloseAudio) {
            Utility::setValue<bool>("closeaudio", checkCloseAudio->IsSelected());
        } else if (sender == checkCloseCamara) {
            Utility::setValue<bool>("closecamara", checkCloseCamara->IsSelected());
        } else if (sender == checkSetting || sender == editArrow) {
            ShowPanelOf(sender);
        } else if (wcscmp(sender->GetClassTag(), L"Option") == 0) {
            ShowLoginMode(static_cast<int>(sender->GetTag()));
        }
    } else if (msg.sType == L"textchanged") {
        if (!sender)
            return;
        if (sender == editMeetingNumber || sender == editPhoneNumber) {
            inputMeetingNumber(sender->GetText().GetData(), sender);
        } else {
            editTexts[sender] = sender->GetText().GetData();
            if (sender == editAdminPsw)
                UpdateAdminMask();
        }
    } else if (msg.sType == L"windowinit") {
        OnWindowInit();
    } else if (msg.sType == L"setfocus") {
        if (sender && wcscmp(sender->GetClassTag(), L"Edit") == 0 && HasEntry(sender) && editTexts[sender].empty())
            sender->SetText(L"");
    } else if (msg.sType == L"killfocus") {
        if (sender && wcscmp(sender->GetClassTag(), L"Edit") == 0)
            colorfulEdit(sender);
        // The history belongs to the number edit: the keyboard gone elsewhere (Tab,
        // Shift+Tab, a click), it would lie over the next edit's text. A press on the
        // arrow is the arrow's: its click closes the list.
        if (sender && sender == editMeetingNumber && historyCombo &&
            ::IsWindowVisible(historyCombo->GetWindowHandle()) && m_manager.GetClickControl() != editArrow)
            CloseHistoryCombo();
    }
}

void LoginUI::OnLogoClicked()
{
    if (++logoClicks < kLogoClicksToSwitch)
        return;
    logoClicks = 0;
    debugMode = !debugMode;
    LOG_INFO(L"test server " << (debugMode ? L"on" : L"off"));
    if (btnLogo)
        btnLogo->SetVisible(!debugMode);
    if (btnLogoTest)
        btnLogoTest->SetVisible(debugMode);
    if (auto* client = dynamic_cast<Client*>(GetClientService(CKernel::instance())))
        client->OpenTestServer(debugMode, false);
}

// ---------------------------------------------------------------------------------
// The sign-in form
// ---------------------------------------------------------------------------------

bool LoginUI::HasEntry(CControlUI* control) const
{
    return control && editTexts.find(control) != editTexts.end();
}

std::wstring LoginUI::EnteredText(CControlUI* edit) const
{
    auto it = editTexts.find(edit);
    return it == editTexts.end() ? std::wstring() : it->second;
}

std::wstring LoginUI::PromptOf(CControlUI* control) const
{
    const wchar_t* key = nullptr;
    if (control == editMeetingNumber)
        key = L"%[please input meeting number]";
    else if (control == editAdminPsw)
        key = L"%[please input admin password]";
    else if (control == editDisName)
        key = L"%[please input your name and company]";
    else if (control == editPhoneNumber)
        key = L"%[please input phonenumber]";
    else if (control == editPhoneCode)
        key = L"%[please input code]";
    return key ? Utility::translate(key) : std::wstring();
}

// The admin password is masked whenever it holds an entry, also while it is typed
// into; its prompt stays readable.
void LoginUI::UpdateAdminMask()
{
    if (editAdminPsw)
        editAdminPsw->SetPasswordMode(!EnteredText(editAdminPsw).empty());
}

void LoginUI::colorfulEdit(CControlUI* control)
{
    if (!HasEntry(control))
        return;
    auto* label = dynamic_cast<CLabelUI*>(control);
    if (!editTexts[control].empty()) {
        if (label)
            label->SetTextColor(kEnteredColor);
    } else {
        if (control == editAdminPsw)
            editAdminPsw->SetPasswordMode(false);
        control->SetText(PromptOf(control).c_str());
        if (label)
            label->SetTextColor(kPromptColor);
    }
    if (control == editAdminPsw)
        UpdateAdminMask();
}

// Every text goes through the digit rule, whatever its first character: what the
// edit shows and what a join reads must never be two different numbers (a number
// replaced by a letter leaves no digits, so nothing is joined).
void LoginUI::inputMeetingNumber(std::wstring text, CControlUI* edit)
{
    if (!edit)
        return;
    const std::wstring grouped = takeNumberID(text, edit);
    if (grouped != text) {
        edit->SetText(grouped.c_str());
        if (auto* box = dynamic_cast<CEditUI*>(edit)) {
            const int length = static_cast<int>(grouped.size());
            box->SetSelection(length, length);
        }
    }
}

std::wstring LoginUI::takeNumberID(std::wstring text, CControlUI* edit)
{
    std::wstring digits = Utility::unformatNumber(text);
    const std::wstring stored = Utility::unformatNumber(EnteredText(edit));
    if (digits == stored)
        return text;
    if (digits.size() > kMaxNumberDigits)
        digits.resize(kMaxNumberDigits);
    const std::wstring grouped = digits.size() == kMaxNumberDigits
                                     ? Utility::formatNumber(digits, std::list<int>{3, 4, 4})
                                     : Utility::formatNumber(digits, std::list<int>{3, 3, 4});
    editTexts[edit] = grouped;
    return grouped;
}

bool LoginUI::OnSelectedHistory(void* data)
{
    LOG_INFO(L"");
    const auto* number = static_cast<const std::wstring*>(data);
    inputMeetingNumber(number ? *number : std::wstring(), editMeetingNumber);
    colorfulEdit(editMeetingNumber);
    // The drop-down hides itself after a choice: the arrow follows, so that one click
    // opens it again.
    if (editArrow)
        editArrow->Select(false, true);
    return false;
}

void LoginUI::SetLoginInfo()
{
    LOG_INFO(L"");
    // The adapters' query is waited for only a moment: a sign-in before its answer
    // carries "Unknow" (not known yet), and a later one asks again.
    if (machineDescribed && loginInfo.gpu == "Unknow")
        loginInfo.gpu = Utility::getGPU();
    DescribeMachine();
    const std::wstring number = Utility::unformatNumber(EnteredText(editMeetingNumber));
    const std::wstring name = EnteredText(editDisName);
    const std::wstring adminPassword = EnteredText(editAdminPsw);
    const std::wstring phone = Utility::unformatNumber(EnteredText(editPhoneNumber));
    const std::wstring code = EnteredText(editPhoneCode);

    const std::string channel = WideToUtf8(number);
    std::string meetingPassword = MeetingHistory::SavedPassword(channel);
    if (meetingPassword.empty())
        meetingPassword = WideToUtf8(EnteredText(editMeetingPsw));

    loginInfo.channelNum = channel;
    loginInfo.meetingPassword = meetingPassword;
    loginInfo.displayName = WideToUtf8(name);
    loginInfo.adminPassword = WideToUtf8(adminPassword);
    loginInfo.userType = editAdminPsw && editAdminPsw->IsVisible() ? 1 : 0;
    loginInfo.useMeetingVbg = checkMeetingVbg && checkMeetingVbg->IsSelected();
    loginInfo.closeAudio = checkCloseAudio && checkCloseAudio->IsSelected();
    loginInfo.closeCamera = checkCloseCamara && checkCloseCamara->IsSelected();
    loginInfo.mobile = WideToUtf8(phone);
    loginInfo.code = WideToUtf8(code);
    loginInfo.platform = 0;
    loginInfo.version = kClientVersion;
}

void LoginUI::UpdateDisplayName(const std::string& utf8Name)
{
    if (!editDisName)
        return;
    editTexts[editDisName] = Utf8ToWide(utf8Name);
    editDisName->SetText(editTexts[editDisName].c_str());
}

void LoginUI::VisibleLoginPage(bool show)
{
    LOG_INFO(L"" << show);
    // While the phone window stands in for this one, it is the one shown and hidden.
    if (phoneWindowShown)
        ShowPhoneWindow(show);
    else
        ShowNative(show, true);
}

void LoginUI::ShowLoginMode(int mode)
{
    if (verMeeting)
        verMeeting->SetVisible(mode == 0);
    if (verPhone)
        verPhone->SetVisible(mode == 1);
    if (mode == 1 && verPhone) {
        int height = 0;
        for (int i = 0; i < 4; ++i) {
            const std::wstring name = L"space_3_" + std::to_wstring(i);
            if (CControlUI* spacer = m_manager.FindControlByName(name.c_str()))
                height += spacer->GetFixedHeight();
        }
        for (CControlUI* control : std::initializer_list<CControlUI*>{
                 editPhoneNumber, editPhoneCode, btnLogin, m_manager.FindControlByName(L"lab_msg")})
            if (control)
                height += control->GetFixedHeight();
        verPhone->SetFixedHeight(height);
    }
    Utility::setValue<int>("LoginMode", mode);
}

// ---------------------------------------------------------------------------------
// Loading state
// ---------------------------------------------------------------------------------

void LoginUI::setLoadStatus(bool loading)
{
    LOG_INFO(L"" << loading);
    MirrorLoadStatusToPhoneWindow(loading);
    if (loadingWnd) {
        if (loading)
            loadingWnd->StartLoading();
        else
            loadingWnd->StopLoading();
    }
    // An edit disabled while it has the focus never hears "killfocus": it is given its
    // colour (or its prompt) here, or a name typed before Return would stay grey.
    if (loading) {
        for (CControlUI* edit : std::initializer_list<CControlUI*>{editMeetingNumber, editAdminPsw, editDisName})
            colorfulEdit(edit);
    }
    const bool enabled = !loading;
    for (CControlUI* control : std::initializer_list<CControlUI*>{btnLogin, btnJoin})
        if (control)
            control->SetEnabled(enabled);
    if (btnPhoneCode)
        btnPhoneCode->SetEnabled(enabled && sendCodeSeconds == 0);
    for (CControlUI* control : std::initializer_list<CControlUI*>{
             checkSetting, editMeetingNumber, editAdminPsw, editDisName, checkMeetingVbg, checkCloseAudio,
             checkCloseCamara, editArrow, optMeeting, optPhone})
        if (control)
            control->SetEnabled(enabled);
}

// ---------------------------------------------------------------------------------
// Join link
// ---------------------------------------------------------------------------------

LoginUI::JoinLink LoginUI::ParseJoinLink(const std::wstring& commandLine, size_t maxName, size_t maxPassword)
{
    JoinLink result;
    const size_t start = commandLine.find(kLinkScheme);
    if (start == std::wstring::npos)
        return result;
    result.found = true;
    // Percent-escapes are UTF-8 bytes; text typed as it is keeps its characters.
    const std::wstring link = Utf8ToWide(UrlDecode(WideToUtf8(commandLine.substr(start))));
    const size_t num = link.find(L"num=");
    const size_t name = link.find(L"name=");
    const size_t psw = link.find(L"psw=");
    if (num == std::wstring::npos || name == std::wstring::npos || psw == std::wstring::npos)
        return result;
    // num=<number><sep>name=<name><sep>psw=<password><one last character>
    if (name < num + 5 || psw < name + 6 || link.size() < psw + 5)
        return result;
    std::wstring number = link.substr(num + 4, name - num - 5);
    if (!IsAllDigits(number) || number.size() > kMaxNumberDigits)
        return result;
    result.number = number;
    result.name = CutToUnits(link.substr(name + 5, psw - name - 6), maxName);
    result.password = CutToUnits(link.substr(psw + 4, link.size() - psw - 5), maxPassword);
    result.complete = true;
    return result;
}

void LoginUI::ApplyJoinLink()
{
    const size_t maxName = editDisName ? editDisName->GetMaxChar() : 0;
    const size_t maxPassword = editMeetingPsw ? editMeetingPsw->GetMaxChar() : 0;
    const JoinLink link = ParseJoinLink(CommandLineText(), maxName, maxPassword);
    if (link.found)
        launchedByLink = true;
    if (!link.complete) {
        if (link.found)
            LOG_INFO(L"join link without a usable number, name and password: ignored");
        // The entry is regrouped, never the prompt the edit may be showing.
        if (editMeetingNumber)
            inputMeetingNumber(EnteredText(editMeetingNumber), editMeetingNumber);
        return;
    }
    LOG_INFO(L"join link for meeting " << link.number << L" as " << link.name);
    inputMeetingNumber(Utility::unformatNumber(link.number), editMeetingNumber);
    if (editMeetingNumber) {
        editTexts[editMeetingNumber] = link.number;
        colorfulEdit(editMeetingNumber);
    }
    if (editMeetingPsw)
        editTexts[editMeetingPsw] = link.password;
    if (editDisName) {
        editTexts[editDisName] = link.name;
        editDisName->SetText(link.name.c_str());
        colorfulEdit(editDisName);
    }
}
