// The stand-in's simulated meeting and its start and end: InitSDK / CleanUPSDK, the
// meeting window (with the "ContentLeftPanel" child holding a "ZPControlPanelClass"
// child), the second view, the control bar "会议控制栏" shown while a share runs, the
// join / end / share timeline, and the test-control exports that fire callbacks.
// Windows are made and destroyed on the InitSDK thread, from tasks posted there.
#include <cstring>
#include <vector>

#include "stand_ins/meeting_sdk/StandInControl.h"
#include "stand_ins/meeting_sdk/StandInCore.h"

using namespace ZOOMSDK;

namespace standin {

namespace {

const wchar_t kMeetingClass[] = L"BrisvaneStandInMeeting";
const wchar_t kPanelClass[] = L"BrisvaneStandInPanel";
const wchar_t kControlPanelClass[] = L"ZPControlPanelClass";
const wchar_t kViewClass[] = L"BrisvaneStandInView";
const wchar_t kControlBarClass[] = L"BrisvaneStandInControlBar";
const wchar_t kMeetingTitle[] = L"视频会议";
const wchar_t kControlBarTitle[] = L"会议控制栏";
const unsigned int kSelfUserId = 16778240;
const unsigned int kPresenterUserId = 16779264;

HWND g_meetingWnd = nullptr;
HWND g_secondView = nullptr;
HWND g_controlBar = nullptr;
bool g_inMeeting = false;
bool g_sharing = false;
bool g_shareBySelf = false;
uint64_t g_number = 0;
std::wstring g_password;
std::wstring g_topic;
unsigned int g_generation = 0;  // tells timers of an earlier meeting apart

void fireStatus(int status, int result)
{
    if (sinks().meeting)
        sinks().meeting->onMeetingStatusChanged(static_cast<MeetingStatus>(status), result);
}

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

LRESULT CALLBACK MeetingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CLOSE) {
        // Closing the meeting window leaves the meeting, as the real one would.
        post([] { endMeeting(END_REASON_SELF_LEFT); });
        return 0;
    }
    if (msg == WM_SIZE && hwnd == g_meetingWnd) {
        // The content panel fills the client area again, as the SDK lays it out on
        // every size change (the companion's work panel then makes its room again).
        if (HWND panel = FindWindowExW(hwnd, nullptr, nullptr, L"ContentLeftPanel"))
            SetWindowPos(panel, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (msg == WM_DESTROY && hwnd == g_meetingWnd) {
        g_meetingWnd = nullptr;
        g_secondView = nullptr;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

const int kControlPanelHeight = 64;

// The content panel: the video view above the control panel, both across its width.
LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SIZE) {
        const int width = LOWORD(lParam), height = HIWORD(lParam);
        const int bar = height > kControlPanelHeight ? kControlPanelHeight : height;
        // Only the SDK's own children: the companion puts windows of its own in here.
        if (HWND view = FindWindowExW(hwnd, nullptr, kViewClass, nullptr))
            SetWindowPos(view, nullptr, 0, 0, width, height - bar, SWP_NOZORDER | SWP_NOACTIVATE);
        if (HWND controls = FindWindowExW(hwnd, nullptr, kControlPanelClass, nullptr))
            SetWindowPos(controls, nullptr, 0, height - bar, width, bar, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return ChildProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        wchar_t title[64] = {};
        GetWindowTextW(hwnd, title, 64);
        RECT rc;
        GetClientRect(hwnd, &rc);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(230, 230, 230));
        DrawTextW(dc, title, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_DESTROY && hwnd == g_controlBar)
        g_controlBar = nullptr;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void registerClass(const wchar_t* name, WNDPROC proc, COLORREF colour)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The brush belongs to the class for the life of the process.
    wc.hbrBackground = CreateSolidBrush(colour);
    wc.lpszClassName = name;
    if (!RegisterClassExW(&wc))
        DeleteObject(wc.hbrBackground);  // registered before
}

void createMeetingWindows()
{
    static bool registered = false;
    if (!registered) {
        registerClass(kMeetingClass, MeetingProc, RGB(30, 30, 34));
        registerClass(kPanelClass, PanelProc, RGB(52, 52, 58));
        registerClass(kControlPanelClass, ChildProc, RGB(70, 70, 78));
        registerClass(kViewClass, ChildProc, RGB(20, 20, 24));
        registerClass(kControlBarClass, ChildProc, RGB(36, 120, 60));
        registered = true;
    }
    HINSTANCE module = GetModuleHandleW(nullptr);
    const int width = 960, height = 600;
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    g_meetingWnd = CreateWindowExW(0, kMeetingClass, kMeetingTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y,
                                   width, height, nullptr, nullptr, module, nullptr);
    if (!g_meetingWnd)
        return;
    RECT client;
    GetClientRect(g_meetingWnd, &client);
    // The content panel spans the client area: the video view, the control panel below it.
    HWND panel = CreateWindowExW(0, kPanelClass, L"ContentLeftPanel", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                 client.right, client.bottom, g_meetingWnd, nullptr, module, nullptr);
    g_secondView = CreateWindowExW(0, kViewClass, L"video", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, client.right,
                                   client.bottom - kControlPanelHeight, panel, nullptr, module, nullptr);
    CreateWindowExW(0, kControlPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, client.bottom - kControlPanelHeight,
                    client.right, kControlPanelHeight, panel, nullptr, module, nullptr);
    g_controlBar = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kControlBarClass, kControlBarTitle, WS_POPUP,
                                   (GetSystemMetrics(SM_CXSCREEN) - 420) / 2, 0, 420, 44, nullptr, nullptr, module,
                                   nullptr);
    ShowWindow(g_meetingWnd, SW_SHOWNORMAL);
    UpdateWindow(g_meetingWnd);
}

void enterMeeting(unsigned int generation)
{
    if (generation != g_generation)
        return;  // cleaned up meanwhile
    const int outcome = config("JoinOutcome");
    if (outcome != 0) {
        fireStatus(MEETING_STATUS_FAILED, outcome);
        return;
    }
    createMeetingWindows();
    g_inMeeting = true;
    fireStatus(MEETING_STATUS_INMEETING, 0);
    const int shareAfter = config("ShareAfterMs");
    if (shareAfter >= 0) {
        const bool self = config("ShareBySelf") != 0;
        postDelayed(shareAfter, [generation, self] {
            if (generation == g_generation)
                startShare(self, L"\\\\.\\DISPLAY1");
        });
    }
    const int endAfter = config("EndAfterMs");
    if (endAfter >= 0) {
        const int reason = config("EndReason");
        postDelayed(endAfter, [generation, reason] {
            if (generation == g_generation)
                endMeeting(reason);
        });
    }
}

}  // namespace

void beginJoin(const std::wstring& userName, unsigned long long meetingNumber, const std::wstring& password)
{
    const unsigned int generation = ++g_generation;
    g_number = meetingNumber;
    g_password = password;
    g_topic = L"模拟会议 " + std::to_wstring(meetingNumber);
    setUser(kSelfUserId, userName, true);
    post([] { fireStatus(MEETING_STATUS_CONNECTING, 0); });
    post([generation] { enterMeeting(generation); });
}

void endMeeting(int reason)
{
    if (!g_inMeeting)
        return;
    ++g_generation;
    g_sharing = false;
    g_inMeeting = false;
    destroyMeetingWindows();
    fireStatus(MEETING_STATUS_ENDED, reason);
}

void destroyMeetingWindows()
{
    if (g_controlBar)
        DestroyWindow(g_controlBar);
    if (g_meetingWnd)
        DestroyWindow(g_meetingWnd);  // takes its children with it
    g_controlBar = nullptr;
    g_meetingWnd = nullptr;
    g_secondView = nullptr;
}

bool inMeeting()
{
    return g_inMeeting;
}

HWND meetingWindow()
{
    return g_meetingWnd;
}

HWND secondViewWindow()
{
    return g_secondView;
}

HWND controlBar()
{
    return g_controlBar;
}

uint64_t meetingNumber()
{
    return g_number;
}

const std::wstring& meetingPassword()
{
    return g_password;
}

const std::wstring& meetingTopic()
{
    return g_topic;
}

void startShare(bool self, const std::wstring& screenId)
{
    if (!g_inMeeting)
        return;
    g_sharing = true;
    g_shareBySelf = self;
    if (g_controlBar)
        ShowWindow(g_controlBar, SW_SHOWNOACTIVATE);
    unsigned int sharer = selfUserId();
    if (!self) {
        setUser(kPresenterUserId, L"主讲人", false);
        sharer = kPresenterUserId;
    }
    post([self, sharer] {
        if (sinks().share)
            sinks().share->OnShareStatus(self ? SHARE_SELF_BEGIN : SHARE_OTHER_BEGIN, sharer);
    });
    post([screenId] {
        if (!sinks().share)
            return;
        ShareInfo info;
        info.shareType = SHARE_TYPE_SCREEN;
        info.screenId = screenId.c_str();
        sinks().share->OnShareContent(info);
    });
}

void stopShare()
{
    if (!g_sharing)
        return;
    g_sharing = false;
    if (g_controlBar)
        ShowWindow(g_controlBar, SW_HIDE);
    const bool self = g_shareBySelf;
    const unsigned int sharer = self ? selfUserId() : kPresenterUserId;
    post([self, sharer] {
        if (sinks().share)
            sinks().share->OnShareStatus(self ? SHARE_SELF_END : SHARE_OTHER_END, sharer);
    });
}

}  // namespace standin

using namespace standin;

namespace ZOOMSDK {

extern "C" {

SDKError InitSDK(InitParam& param)
{
    applyScenarioFromEnvironment();
    logCall("InitSDK", {arg(param.webDomain), arg(param.supportUrl), arg(param.brandingName),
                        param.resourceModule == GetModuleHandleW(nullptr) ? "exe" : "other",
                        arg(param.smallIconId), arg(param.bigIconId), arg(param.language), arg(param.generateDump),
                        arg(param.enableLog), arg(param.logFileSizeMb)});
    if (initialised())
        return SDKERR_ALREADY_DONE;
    const int result = config("InitSDK");
    if (result != SDKERR_SUCCESS)
        return static_cast<SDKError>(result);
    if (!createHost())
        return SDKERR_FAILED;
    setInitialised(true);
    return SDKERR_SUCCESS;
}

SDKError CleanUPSDK()
{
    logCall("CleanUPSDK", {});
    ++g_generation;
    g_inMeeting = false;
    g_sharing = false;
    destroyMeetingWindows();  // a companion window over the meeting window goes with it
    destroyHost();
    sinks() = Sinks();
    setInitialised(false);
    return SDKERR_SUCCESS;
}

}  // extern "C"

}  // namespace ZOOMSDK

extern "C" {

void StandIn_Reset()
{
    ++g_generation;
    g_inMeeting = false;
    g_sharing = false;
    destroyMeetingWindows();
    destroyHost();
    setInitialised(false);
    resetConfig();
    resetObjects();
    clearLog();
    g_number = 0;
    g_password.clear();
    g_topic.clear();
}

void StandIn_Set(const char* key, int value)
{
    if (key)
        setConfig(key, value);
}

bool StandIn_ApplyScenario(const char* text)
{
    return text && applyScenario(text);
}

int StandIn_CallLog(char* buffer, int capacity)
{
    const std::string text = logText();
    if (buffer && capacity > 0) {
        const size_t n = text.size() < static_cast<size_t>(capacity - 1) ? text.size() : capacity - 1;
        memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return static_cast<int>(text.size());
}

void StandIn_ClearCallLog()
{
    clearLog();
}

int StandIn_PendingCallbacks()
{
    return pendingTasks();
}

void StandIn_FireAuthResult(int result)
{
    post([result] {
        if (sinks().auth)
            sinks().auth->OnAuthResult(static_cast<AuthResult>(result));
    });
}

void StandIn_FireMeetingStatus(int status, int result)
{
    post([status, result] { fireStatus(status, result); });
}

void StandIn_FireNetworkReady()
{
    post([] {
        if (sinks().network)
            sinks().network->OnNetworkReady();
    });
}

void StandIn_FireShareStatus(int status, unsigned int userId)
{
    post([status, userId] {
        if (sinks().share)
            sinks().share->OnShareStatus(static_cast<ShareStatus>(status), userId);
    });
}

void StandIn_FireShareContent(int type, HWND window, const wchar_t* screenId)
{
    const std::wstring screen = screenId ? screenId : L"";
    post([type, window, screen] {
        if (!sinks().share)
            return;
        ShareInfo info;
        info.shareType = type;
        info.window = type == SHARE_TYPE_APP ? window : nullptr;
        info.screenId = type == SHARE_TYPE_SCREEN ? screen.c_str() : nullptr;
        sinks().share->OnShareContent(info);
    });
}

namespace {
struct IdList : IList<unsigned int> {
    std::vector<unsigned int> ids;
    int GetCount() override { return static_cast<int>(ids.size()); }
    unsigned int GetItem(int index) override { return index >= 0 && index < GetCount() ? ids[index] : 0; }
};
}  // namespace

void StandIn_FireUserJoin(const unsigned int* userIds, int count)
{
    std::vector<unsigned int> ids;
    for (int i = 0; userIds && i < count; ++i)
        ids.push_back(userIds[i]);
    post([ids] {
        if (!sinks().participants)
            return;
        IdList list;
        list.ids = ids;
        sinks().participants->OnUserJoin(&list);
    });
}

void StandIn_FireUserNameChanged(unsigned int userId, const wchar_t* name)
{
    const std::wstring text = name ? name : L"";
    post([userId, text] {
        if (sinks().participants)
            sinks().participants->OnUserNameChanged(userId, text.c_str());
    });
}

void StandIn_FireUserVideoStatus(unsigned int userId, int status)
{
    post([userId, status] {
        if (sinks().video)
            sinks().video->OnUserVideoStatus(userId, static_cast<VideoStatus>(status));
    });
}

void StandIn_FireVirtualBgEvent(int which)
{
    post([which] {
        IVirtualBGSettingContextEvent* sink = sinks().virtualBg;
        if (!sink)
            return;
        if (which == 0)
            sink->OnVBImageEvent();
        else if (which == 1)
            sink->OnVBImageListChanged();
        else if (which == 2)
            sink->OnSelectedVBImageChanged();
    });
}

void StandIn_FireStartShareClicked()
{
    post([] {
        if (sinks().ui)
            sinks().ui->OnStartShareBtnClicked();
    });
}

void StandIn_FireRecordingStatus(int status)
{
    post([status] {
        if (sinks().recording)
            sinks().recording->onRecordingStatus(static_cast<RecordingStatus>(status));
    });
}

HWND StandIn_MeetingWindow()
{
    return g_meetingWnd;
}

HWND StandIn_SecondViewWindow()
{
    return g_secondView;
}

HWND StandIn_ControlBar()
{
    return g_controlBar;
}

bool StandIn_InMeeting()
{
    return g_inMeeting;
}

void StandIn_StartShare(bool self)
{
    post([self] { startShare(self, L"\\\\.\\DISPLAY1"); });
}

void StandIn_StopShare()
{
    post([] { stopShare(); });
}

void StandIn_EndMeeting(int reason)
{
    post([reason] { endMeeting(reason); });
}

}  // extern "C"
