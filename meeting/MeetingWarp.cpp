// MeetingWarp: the in-meeting companion's start, layout, message tables and end. It
// subclasses the SDK's meeting window, keeps the product's title on it, opens the web
// panel, the work panel and its small windows, and tells the login window when the
// meeting window goes or the meeting's end is reported. The object deletes itself then
// (OnFinalMessage). UI thread only.
#include "meeting/MeetingWarp.h"

#include <algorithm>
#include <vector>

#include "kernel/AppMessages.h"
#include "kernel/CKernel.h"
#include "meeting/CWkeWebkitUI.h"
#include "meeting/CompanionPage.h"
#include "meeting/CountdownRemindUI.h"
#include "meeting/CountdownSettingUI.h"
#include "meeting/MeetingDetailUI.h"
#include "meeting/MeetingDialogUI.h"
#include "meeting/MeetingHintUI.h"
#include "meeting/MeetingWelcomeUI.h"
#include "meeting/OverlayDriver.h"
#include "meeting/OverrunBoxUI.h"
#include "meeting/TallowickUI.h"
#include "meeting/WorkPanel.h"
#include "sdk/MeetingApp.h"
#include "services/RoomService.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "windows/LoginUI.h"

namespace {

HWND g_hMeetingWnd = nullptr;

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kPopupStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;

MeetingWarp::Environment g_environment;
bool g_environmentSet = false;

// Whether a window of this process is the foreground one: a key made with keybd_event
// goes to whatever has the keyboard, and while the user is in another program that is
// the other program (an Alt there opens its menu, which then takes the keys the user types).
bool OwnWindowInFront()
{
    DWORD pid = 0;
    const HWND front = ::GetForegroundWindow();
    return front && ::GetWindowThreadProcessId(front, &pid) && pid == ::GetCurrentProcessId();
}

// A key pressed and let go while Alt is held: Alt then opens no menu. Alt pressed and let
// go alone enters the menu mode of the window that has the keyboard (its system menu
// where it has no menu bar), as on Windows: the companion's banner or the meeting window
// was left with the mouse held by that menu, the user's next click only ended it (a
// click on Notepad brought Notepad nothing, a click in the video did not activate the
// meeting window), and letters typed meanwhile chose items of that menu. A key between
// cancels the activation wherever the keyboard is in the program, the meeting SDK's own
// windows too (they are not ours to make decline SC_KEYMENU). 0xE8 is assigned to no key:
// it types no character (no WM_CHAR or WM_SYSCHAR, so none of the framework's Alt
// shortcuts), is no Shift (Alt+Shift switches the keyboard layout) and, let go at once,
// leaves no key down.
constexpr BYTE kMenuCancelKey = 0xE8;

void DefaultAltKey()
{
    if (!OwnWindowInFront())
        return;
    ::keybd_event(VK_MENU, 0, 0, 0);
    ::keybd_event(kMenuCancelKey, 0, 0, 0);
    ::keybd_event(kMenuCancelKey, 0, KEYEVENTF_KEYUP, 0);
    ::Sleep(50);
    ::keybd_event(VK_MENU, 0, KEYEVENTF_KEYUP, 0);
}

}  // namespace

// --------------------------------------------------------------------------------------
// Environment and test aids
// --------------------------------------------------------------------------------------

MeetingWarp::Environment MeetingWarp::DefaultEnvironment()
{
    Environment e;
    e.gpu = [] { return Utility::getGPU(); };
    e.screens = [] { return Utility::getScreenPixel(); };
    e.monitors = [] { return Utility::getMonitorId(); };
    e.displayDevice = [] { return Utility::getDisplayDeviceName(); };
    e.sendToOverlay = [](const std::string& message) {
        // Each message is awaited until the overlay has taken it: the companion's last
        // one ("close") may be followed at once by the login window's end, which the
        // overlay's watchdog must not see before the message.
        CountdownPipeTarget target;
        target.awaitTaken = true;
        const CountdownSendResult result = SendCountdownMessage(message, target);
        // A pipe served by another program: the driver says so, once per share.
        if (result != CountdownSendResult::Written && result != CountdownSendResult::WrongServer)
            LOG_INFO("countdown message not sent: " << CountdownSendResultName(result));
        return result == CountdownSendResult::Written;
    };
    e.launchOverlay = [](const OverlayLaunch& launch) { StartOverlayLauncher(launch); };
    e.overlayVisible = [] { return ::IsOverlayVisible(); };
    e.overlayRunning = [] { return ::IsOverlayRunning(); };
    e.overlayListening = [] { return ::IsOverlayListening(); };
    e.altKey = &DefaultAltKey;
    return e;
}

void MeetingWarp::SetEnvironmentForTesting(const Environment* environment)
{
    g_environmentSet = environment != nullptr;
    g_environment = environment ? *environment : Environment();
}

// The environment in force: the test's members where set, the defaults otherwise.
static const MeetingWarp::Environment& Env()
{
    static MeetingWarp::Environment merged;
    merged = MeetingWarp::DefaultEnvironment();
    if (g_environmentSet) {
        const MeetingWarp::Environment& t = g_environment;
        if (t.gpu) merged.gpu = t.gpu;
        if (t.screens) merged.screens = t.screens;
        if (t.monitors) merged.monitors = t.monitors;
        if (t.displayDevice) merged.displayDevice = t.displayDevice;
        if (t.sendToOverlay) merged.sendToOverlay = t.sendToOverlay;
        if (t.launchOverlay) merged.launchOverlay = t.launchOverlay;
        if (t.overlayVisible) merged.overlayVisible = t.overlayVisible;
        if (t.overlayRunning) merged.overlayRunning = t.overlayRunning;
        if (t.overlayListening) merged.overlayListening = t.overlayListening;
        if (t.altKey) merged.altKey = t.altKey;
    }
    return merged;
}

const MeetingWarp::Environment& MeetingWarpEnvironment()
{
    return Env();
}

// --------------------------------------------------------------------------------------
// The companion's own window
// --------------------------------------------------------------------------------------

// A message-only window of the companion: its timers and the custom messages its small
// windows, the work panel and the agenda window send. Made with the companion and
// destroyed by its destructor.
class MeetingWarp::OwnWindow : public SkinUI::CWindowWnd {
public:
    explicit OwnWindow(MeetingWarp& owner) : m_owner(owner) {}
    LPCWSTR GetWndClassName() const override { return L"MeetingWarpOwnWindow"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return m_owner.OnOwnMessage(message, wParam, lParam);
    }
    LRESULT PassOn(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return CWindowWnd::ProcessMessage(message, wParam, lParam);
    }

private:
    MeetingWarp& m_owner;
};

HWND MeetingWarp::GetCompanionWindow() const
{
    return m_ownWindow ? m_ownWindow->GetWindowHandle() : nullptr;
}

// --------------------------------------------------------------------------------------
// Pure rules
// --------------------------------------------------------------------------------------

int MeetingWarp::CountAdapters(const std::string& gpuText)
{
    int count = 0;
    for (int i = 0; i < 2; ++i) {
        const std::string mark = "[" + std::to_string(i) + "]";
        if (gpuText.find(mark) == std::string::npos)
            break;
        ++count;
    }
    return count;
}

int MeetingWarp::ShareFpsLimit(const LoginResult& result, const std::vector<POINT>& screens)
{
    const bool hd = std::any_of(screens.begin(), screens.end(), [](const POINT& p) { return p.y > 1080; });
    return hd ? result.limitFPSWhenShareInHD : result.limitFPSWhenShare;
}

std::string MeetingWarp::RoomBackgroundFile(const std::string& bgUrl)
{
    return RoomService::BackgroundFileName(bgUrl);
}

// --------------------------------------------------------------------------------------
// Life
// --------------------------------------------------------------------------------------

MeetingWarp::MeetingWarp(HWND meetingWindow, LoginUI* login, bool loginOk, std::string webUrl)
    : m_ownWindow(new OwnWindow(*this)), m_pLoginUI(login), m_sWebUrl(std::move(webUrl)), m_bLoginOk(loginOk)
{
    LOG_INFO(L"MeetingWarp");
    if (!m_ownWindow->CreateNativeWindow(HWND_MESSAGE, L"", 0, 0, 0, 0, 0, 0))
        LOG_ERROR(L"no companion window, error " << ::GetLastError());
    if (meetingWindow)
        AttachToHwnd(meetingWindow);
}

MeetingCompanion* MeetingWarp::Create(HWND meetingWindow, LoginUI* login, bool loginOk,
                                      const std::string& meetingInfoUrl)
{
    if (!::IsWindow(meetingWindow)) {
        LOG_ERROR(L"no meeting window to accompany");
        return nullptr;
    }
    auto* warp = new MeetingWarp(meetingWindow, login, loginOk, meetingInfoUrl);
    if (!warp->GetWindowHandle() || !warp->GetCompanionWindow()) {
        LOG_ERROR(L"the meeting window cannot be taken over");
        delete warp;
        return nullptr;
    }
    return warp;
}

HWND MeetingWarp::MeetingWindow()
{
    return g_hMeetingWnd;
}

TallowickUI* MeetingWarp::GetCountdownWindow() const
{
    return m_pCountdownWnd.Get();
}

MeetingDetailUI* MeetingWarp::GetDetailWindow() const
{
    return m_pDetailWnd.Get();
}

MeetingHintUI* MeetingWarp::GetHintWindow() const
{
    return m_pHintWnd.Get();
}

void MeetingWarp::InitWindow()
{
    LOG_INFO(L"");
    if (m_bInited || !m_hWnd)
        return;
    const Environment& env = Env();
    MeetingApp* app = MeetingApp::GetInstance();
    IRoomService* room = GetRoomService(CKernel::instance());

    ::SetTimer(GetCompanionWindow(), kKeepTimeTimer, 5000, nullptr);
    m_countdown.StartKeepTimes();
    g_hMeetingWnd = m_hWnd;
    ::SetWindowTextW(m_hWnd, kAppTitle);

    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    m_nWebPanelWidth = static_cast<int>((client.right - client.left) * 0.25);
    // A window with no client height yet gives scale 1, never 0 (ScaleForClientHeight).
    const int clientHeight = client.bottom - client.top;
    SetScaleReference(clientHeight > 0 ? clientHeight : 873);

    // The launcher's thread gets a copy of what it needs, taken here.
    const RoomSettings settingsNow = room ? room->getRoomSettings() : RoomSettings();
    env.launchOverlay(OverlayLaunch::From(m_hWnd, settingsNow, GetScaleToReference()));

    m_hContentLeftPanel = ::FindWindowExW(m_hWnd, nullptr, nullptr, L"ContentLeftPanel");
    if (m_hContentLeftPanel)
        m_hControlPanel = ::FindWindowExW(m_hContentLeftPanel, nullptr, L"ZPControlPanelClass", nullptr);
    // Without a content panel it stays unattached (and is freed at the end).
    m_pWorkPanel = new WorkPanel(this);
    m_pWorkPanel->ShowNative(true, true);

    SubscribeEvents();

    const LoginResult result = room ? room->getLoginResult() : LoginResult();
    ApplyEncodingRules(result);
    addPreBackground();
    app->GetSelfUserId();
    app->SwitchSelfVideo(result.closeCamera);
    ApplyRoomBackground(result);

    SetSpeakerTime(CountdownState::MinutesToSeconds(settingsNow.countdown));
    ShowWebPanel(!m_sWebUrl.empty());
    OpenCompanionWindows();
    LayoutWebPanel();
    OpenWelcomeBanner();
    // After the banner, which is placed by the panel's unshifted rectangle.
    PlaceContentPanel();
    m_bInited = true;
    LOG_INFO(L"companion ready");
}

void MeetingWarp::ApplyEncodingRules(const LoginResult& result)
{
    const Environment& env = Env();
    MeetingApp* app = MeetingApp::GetInstance();
    if (CountAdapters(env.gpu()) == 2 && result.isOpenHardwareEncode != 0)
        app->SetHardwareEncode(result.isOpenHardwareEncode == 1);
    if (result.isAutoLimitFPSWhenShare)
        app->SetShareFpsLimit(ShareFpsLimit(result, env.screens()));
}

void MeetingWarp::ApplyRoomBackground(const LoginResult& result)
{
    if (result.bgMode == 1) {
        // Looked up under the same safe name the room service downloads it to.
        const std::string path = RoomBackgroundPath(Utility::getVirtualBgDirUtf8(), result.bgURL);
        const std::wstring widePath = Utf8ToWide(path);
        const DWORD attributes = ::GetFileAttributesW(widePath.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            m_sVbgPath = path;
        } else if (IRoomService* room = GetRoomService(CKernel::instance())) {
            room->downloadBackground(result.bgURL, "none");
        }
    } else if (result.bgMode == 2) {
        m_sVbgPath = "Blur";
    }
}

void MeetingWarp::OpenCompanionWindows()
{
    HWND workWindow = m_pWorkPanel ? m_pWorkPanel->GetWindowHandle() : nullptr;
    if (m_sWebUrl.empty()) {
        // Frees itself with its window; its setting dialog answers the companion's window.
        auto* tile = new TallowickUI(GetCompanionWindow(), m_countdown.SpeakerTime() / 60);
        if (tile->CreateNativeWindow(workWindow, L"", kChildStyle, WS_EX_WINDOWEDGE)) {
            m_pCountdownWnd = WindowRef<TallowickUI>(tile);
            m_countdown.SetTile(tile);
        } else {
            delete tile;
        }
        return;
    }
    auto* detail = new MeetingDetailUI(GetCompanionWindow());  // frees itself with its window
    if (detail->CreateNativeWindow(workWindow, L"", kChildStyle, WS_EX_WINDOWEDGE))
        m_pDetailWnd = WindowRef<MeetingDetailUI>(detail);
    else
        delete detail;

    const float scale = GetScaleToReference() * 1.35f;
    auto* web = new WebWindow(getUrlWithQuery(m_sWebUrl), scale);  // deletes itself with its window
    if (!web->CreateNativeWindow(m_hWnd, L"WebWindow", kChildStyle, WS_EX_WINDOWEDGE)) {
        delete web;
        return;
    }
    m_pWebWindow = web->Ref();
    LOG_INFO(L"web window made");
    if (CWkeWebkitUI* control = web->GetWebControl()) {
        control->JsCallEvent += MakeDelegate(this, &MeetingWarp::OnJsCall);
        control->LoadDoneEvent += MakeDelegate(this, &MeetingWarp::OnLoadDone);
    }
}

void MeetingWarp::OpenWelcomeBanner()
{
    IRoomService* room = GetRoomService(CKernel::instance());
    const std::string welcome = room ? room->getLoginResult().welcomeText : std::string();
    const std::string text = welcome.empty() ? Utility::translateKey(L"%[welcome to velmorameeting]") : welcome;
    HWND workWindow = m_pWorkPanel ? m_pWorkPanel->GetWindowHandle() : nullptr;
    RECT rect = {};
    if (workWindow)
        ::GetWindowRect(workWindow, &rect);
    else
        ::GetWindowRect(m_hWnd, &rect);
    if (m_bLoginOk) {
        if (WebWindow* web = m_pWebWindow.Get()) {
            RECT webRect = {};
            ::GetWindowRect(web->GetWindowHandle(), &webRect);
            rect.left += webRect.right - webRect.left;
        }
    }
    LOG_INFO(L"welcome banner");
    auto* banner = new MeetingWelcomeUI(rect, text);  // closes and frees itself
    if (banner->CreateNativeWindow(workWindow ? workWindow : m_hWnd, L"", kPopupStyle, WS_EX_WINDOWEDGE))
        m_pWelcomeWnd = WindowRef<MeetingWelcomeUI>(banner);
    else
        delete banner;
}

void MeetingWarp::LayoutWebPanel()
{
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    if (WebWindow* web = m_pWebWindow.Get()) {
        web->ResizeClientArea(m_nWebPanelWidth, client.bottom - client.top);
        web->CenterLoading();
    }
}

// The content panel takes its place again at once: the work panel moves it clear of a
// visible web panel, or back over a hidden one. The SDK places the panel only when its
// own layout changes, so until then the panel (with the detail tab at its left edge)
// would stand over the page.
void MeetingWarp::PlaceContentPanel()
{
    if (!m_pWorkPanel || !m_hContentLeftPanel || !::IsWindow(m_hContentLeftPanel))
        return;
    ::SetWindowPos(m_hContentLeftPanel, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MeetingWarp::ShowWebPanel(bool show)
{
    LOG_INFO("show " << show);
    MeetingApp* app = MeetingApp::GetInstance();
    const bool option = app->GetMeetingOption();
    if (WebWindow* web = m_pWebWindow.Get())
        web->ShowNative(show, show);
    if (m_bInited)
        PlaceContentPanel();
    Env().altKey();
    if (option) {
        if (OwnWindowInFront())
            ::keybd_event(VK_MENU, 0, KEYEVENTF_KEYUP, 0);
        app->ShowMeetingUiOption(true);
    }
}

// The meeting window's messages: the companion looks at three and passes every one on,
// the SDK's own timers and WM_APP messages included.
LRESULT MeetingWarp::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
        case WM_SETTEXT:
            LOG_INFO(L"WM_SETTEXT");
            lParam = reinterpret_cast<LPARAM>(kAppTitle);  // the meeting keeps the product's title
            break;
        case WM_SIZE:
        case WM_WINDOWPOSCHANGED:
            if (m_bInited)
                LayoutWebPanel();
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        LOG_ERROR("companion message " << message << " failed: " << e.what());
    }
    return CWindowWnd::ProcessMessage(message, wParam, lParam);
}

// The companion's own window: its timers (1 the countdown, 2 the keep times) and the
// custom messages, each consumed.
LRESULT MeetingWarp::OnOwnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        switch (message) {
        case WM_TIMER:
            if (wParam == kCountdownTimer)
                OnTallowickCall(1, lParam);
            else if (wParam == kKeepTimeTimer)
                SaveKeepTimes();
            return 0;
        case WM_SET_SPEAKER_TIME:
            SetSpeakerTime(static_cast<int>(wParam));
            return 0;
        case WM_SHOW_WEB_PANEL:
            ShowWebPanel(wParam != 0);
            return 0;
        case WM_BRING_TO_TOP:
            if (MeetingDetailUI* detail = m_pDetailWnd.Get())
                ::BringWindowToTop(detail->GetWindowHandle());
            return 0;
        case WM_TALLOWICK_CALL:
            return OnTallowickCall(wParam, lParam) ? 1 : 0;
        case WM_SHOW_SHARING_APP_SELECT:
            ShowSharingAppSelectWnd(nullptr);
            return 0;
        case WM_SET_LOCAL_STORAGE:
            setLocalStorage();
            return 0;
        case WM_RESET_COUNTDOWN_TIME:
            ResetCountdownTime(static_cast<int>(static_cast<LONG_PTR>(wParam)));
            return 0;
        case WM_END_COMPANION:
            EndCompanion();  // deletes this object
            return 0;
        default:
            break;
        }
    } catch (const std::exception& e) {
        LOG_ERROR("companion message " << message << " failed: " << e.what());
        return 0;
    }
    return m_ownWindow->PassOn(message, wParam, lParam);
}

bool MeetingWarp::OnMeetingOver(void*)
{
    LOG_INFO(L"");
    if (HWND own = GetCompanionWindow())
        ::PostMessageW(own, WM_END_COMPANION, 0, 0);
    return true;
}

void MeetingWarp::EndCompanion()
{
    LOG_INFO(L"");
    CloseAgendaWindow();
    const HWND meeting = m_hWnd;
    DetachFromHwnd();
    m_hWnd = nullptr;
    OnFinalMessage(meeting);
}

void MeetingWarp::OnFinalMessage(HWND hwnd)
{
    LOG_INFO(L"");
    HideOwnWindows();
    CloseOverlay();
    if (g_hMeetingWnd == hwnd)
        g_hMeetingWnd = nullptr;
    if (m_pLoginUI)
        m_pLoginUI->DoLeave();
    delete this;
}

// The end comes while the agenda window's modal loop runs (the loop dispatches it). The
// agenda goes with the companion whoever owns it: over a meeting window the SDK keeps,
// it would stay open over a hidden window, its choice would go to the companion's window
// that is gone, and the meeting window would stay disabled under it. Destroyed here, the
// loop ends as soon as this end returns to it.
void MeetingWarp::CloseAgendaWindow()
{
    if (!m_bAgendaOpen)
        return;
    const DWORD thread = ::GetCurrentThreadId();
    std::vector<HWND> agendas;
    for (HWND w = ::FindWindowExW(nullptr, nullptr, L"Agenda", nullptr); w;
         w = ::FindWindowExW(nullptr, w, L"Agenda", nullptr)) {
        if (::GetWindowThreadProcessId(w, nullptr) == thread)
            agendas.push_back(w);
    }
    for (HWND agenda : agendas) {
        LOG_INFO(L"closing the agenda window");
        ::DestroyWindow(agenda);
    }
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::EnableWindow(m_hWnd, TRUE);
}

void MeetingWarp::OnWorkPanelGone(WorkPanel* panel)
{
    if (m_pWorkPanel == panel)
        m_pWorkPanel = nullptr;
}

// The end takes the companion's windows off the screen before it returns: the login
// window tells the user about the end next, in the same handler (a box), and the posted
// closes of CloseChildWindows are handled only once that box's loop runs (under Wine
// the time-out box, the banner and the hint's shadow stood beside it for seconds; the
// banner of a meeting window the SDK keeps closed only by its own timer). Hidden only:
// one of them may be running the handler that ended the meeting, so their objects go
// with their closes as before. The windows inside the meeting window (web panel,
// detail tab, tile) go with it or hide with it.
void MeetingWarp::HideOwnWindows()
{
    SkinUI::CWindowWnd* const windows[] = {
        m_pHintWnd.Get(),
        m_pDialogWnd.Get(),
        m_pWelcomeWnd.Get(),
        m_countdown.RemindWindow(),
        m_countdown.OverrunBox(),
        m_pCountdownWnd ? m_pCountdownWnd->GetSettingWindow() : nullptr,
    };
    for (SkinUI::CWindowWnd* window : windows) {
        const HWND hwnd = window ? window->GetWindowHandle() : nullptr;
        if (hwnd && ::IsWindow(hwnd) && ::IsWindowVisible(hwnd))
            ::ShowWindow(hwnd, SW_HIDE);  // its shadow hides with it
    }
}

void MeetingWarp::CloseChildWindows()
{
    if (TallowickUI* tile = m_pCountdownWnd.Get()) {
        tile->CloseSettingWindow();
        m_pCountdownWnd.Close(1);
    }
    m_pDetailWnd.Close(1);
    if (WebWindow* web = m_pWebWindow.Get())
        web->RequestClose(1);
    m_pWebWindow.Reset();
    CloseDialog();
    m_pHintWnd.Close(1);
    m_pWelcomeWnd.Close(1);
    // The agenda window is owned by the meeting window and goes with it, or with the
    // end reported while the SDK keeps that window (CloseAgendaWindow); its modal loop's
    // caller sees this object's end (OnGetAgendaResult).
    m_countdown.CloseWindows();
}

MeetingWarp::~MeetingWarp()
{
    LOG_INFO(L"~MeetingWarp");
    if (m_hWnd)
        DetachFromHwnd();
    UnsubscribeEvents();
    if (m_bInited) {
        MeetingApp* app = MeetingApp::GetInstance();
        IRoomService* room = GetRoomService(CKernel::instance());
        const LoginResult result = room ? room->getLoginResult() : LoginResult();
        if (result.bgMode == 0 || !result.useVirtualBackground)
            app->SaveCurrentBg(m_sVbgPath);
        app->RemoveBgImg(m_sVbgPath);
        app->SaveShowNoVideoUser();
        CloseChildWindows();
    }
    // Still here: the content panel outlived the companion, or there never was one.
    delete m_pWorkPanel;
    m_pWorkPanel = nullptr;
    // Its timers and any message still queued for it go with it.
    if (HWND own = GetCompanionWindow())
        ::DestroyWindow(own);
    m_ownWindow.reset();
}
