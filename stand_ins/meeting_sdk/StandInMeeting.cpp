// The stand-in's simulated meeting and its start and end: InitSDK / CleanUPSDK, the
// meeting window (with the "ContentLeftPanel" child holding a "ZPControlPanelClass"
// child), the second view, the control bar "会议控制栏" shown while a share runs, the
// join / end / share timeline, and the test-control exports that fire callbacks.
// Windows are made and destroyed on the InitSDK thread, from tasks posted there.
#include <cstring>
#include <string>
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

// The meeting window's own timers (a vendor's window keeps several), their period, and
// the mark of the WM_APP messages it posts itself (WM_APP + 3000 .. 3006, in turn).
const UINT_PTR kOwnTimers[] = {1, 2, 42};
const UINT kOwnTimerMs = 100;
const UINT kFirstOwnMessage = WM_APP + 3000;
const UINT kOwnMessageCount = 7;
const LPARAM kOwnMessageMark = 0x5D4B;

// What a window of the stand-in keeps in its GWLP_USERDATA, as a vendor's window keeps
// its object there. A window that finds something else there records a fault once.
struct WindowData {
    const char* name;
    int ticks[3] = {0, 0, 0};
    int posted = 0;
    int received = 0;
    int closes = 0;  // WM_CLOSE messages that reached it
    LONG_PTR lastBad = 0;
};
WindowData g_meetingData{"meeting window"};
WindowData g_panelData{"content panel"};

HWND g_meetingWnd = nullptr;
HWND g_panelWnd = nullptr;
HWND g_secondView = nullptr;
HWND g_controlBar = nullptr;
bool g_joining = false;
bool g_inMeeting = false;
bool g_sharing = false;
bool g_shareBySelf = false;
bool g_videoOn = false;
bool g_audioOn = false;
uint64_t g_number = 0;
std::wstring g_password;
std::wstring g_topic;
unsigned int g_generation = 0;  // tells timers of an earlier meeting apart
// The test's signal that ends the meeting ("EndOnEvent"): made once, kept for the
// process.
HANDLE g_endEvent = nullptr;

void fireStatus(int status, int result)
{
    if (sinks().meeting)
        sinks().meeting->onMeetingStatusChanged(static_cast<MeetingStatus>(status), result);
}

// The window's own data, or null (and a fault, once per foreign value) when the
// program has put something else into its GWLP_USERDATA.
WindowData* ownData(HWND hwnd, WindowData* expected)
{
    const LONG_PTR found = GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    if (found == reinterpret_cast<LONG_PTR>(expected))
        return expected;
    if (found != expected->lastBad) {
        expected->lastBad = found;
        fault(std::string("the ") + expected->name + "'s GWLP_USERDATA was overwritten");
    }
    return nullptr;
}

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// "EndOnEvent": the event the test sets to end the meeting, made at the first meeting
// that asks for it. False (and a fault) when it cannot be made.
bool makeEndEvent()
{
    if (g_endEvent)
        return true;
    const std::wstring name = L"brisvane-stand-in-end-" + std::to_wstring(GetCurrentProcessId());
    g_endEvent = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    if (!g_endEvent)
        fault("EndOnEvent: the event " + toUtf8(name) + " cannot be made (error " + std::to_string(GetLastError()) +
              ")");
    return g_endEvent != nullptr;
}

// At a tick of the meeting window's timer 1: the test's signal, taken, ends the meeting
// (from the host, as a close of the window does).
void lookAtEndEvent()
{
    if (!g_inMeeting || config("EndOnEvent") == 0 || !g_endEvent || WaitForSingleObject(g_endEvent, 0) != WAIT_OBJECT_0)
        return;
    const unsigned int generation = g_generation;
    const int reason = config("EndReason");
    post([generation, reason] {
        if (generation == g_generation)
            endMeeting(reason);
    });
}

LRESULT CALLBACK MeetingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd != g_meetingWnd)
        return DefWindowProcW(hwnd, msg, wParam, lParam);  // still being made, or gone
    WindowData* data = ownData(hwnd, &g_meetingData);
    if (msg == WM_TIMER) {
        for (int i = 0; i < 3; ++i) {
            if (wParam != kOwnTimers[i])
                continue;
            if (kOwnTimers[i] == 1)
                lookAtEndEvent();
            if (data) {
                ++data->ticks[i];
                if (kOwnTimers[i] == 42) {
                    PostMessageW(hwnd, kFirstOwnMessage + data->posted % kOwnMessageCount, 0, kOwnMessageMark);
                    ++data->posted;
                }
            }
            return 0;
        }
    }
    if (msg >= kFirstOwnMessage && msg < kFirstOwnMessage + kOwnMessageCount && lParam == kOwnMessageMark) {
        if (data)
            ++data->received;
        return 0;
    }
    if (msg == WM_CLOSE) {
        if (data)
            ++data->closes;
        // Closing the meeting window leaves the meeting, as the real one would.
        post([] { endMeeting(END_REASON_SELF_LEFT); });
        return 0;
    }
    if (msg == WM_SIZE && g_panelWnd) {
        // The content panel fills the client area again, as the SDK lays it out on
        // every size change (the companion's work panel then makes its room again).
        SetWindowPos(g_panelWnd, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (msg == WM_DESTROY) {
        for (UINT_PTR id : kOwnTimers)
            KillTimer(hwnd, id);
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

const int kControlPanelHeight = 64;

// The content panel: the video view above the control panel, both across its width.
LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == g_panelWnd && ownData(hwnd, &g_panelData) && msg == WM_SIZE) {
        const int width = LOWORD(lParam), height = HIWORD(lParam);
        const int bar = height > kControlPanelHeight ? kControlPanelHeight : height;
        // Only the SDK's own children: the companion puts windows of its own in here.
        if (HWND view = FindWindowExW(hwnd, nullptr, kViewClass, nullptr))
            SetWindowPos(view, nullptr, 0, 0, width, height - bar, SWP_NOZORDER | SWP_NOACTIVATE);
        if (HWND controls = FindWindowExW(hwnd, nullptr, kControlPanelClass, nullptr))
            SetWindowPos(controls, nullptr, 0, height - bar, width, bar, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (msg == WM_NCDESTROY && hwnd == g_panelWnd)
        g_panelWnd = nullptr;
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
    HWND meeting = CreateWindowExW(0, kMeetingClass, kMeetingTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y,
                                   width, height, nullptr, nullptr, module, nullptr);
    if (!meeting)
        return;
    g_meetingData = WindowData{"meeting window"};
    SetWindowLongPtrW(meeting, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&g_meetingData));
    g_meetingWnd = meeting;
    for (UINT_PTR id : kOwnTimers)
        SetTimer(meeting, id, kOwnTimerMs, nullptr);
    RECT client;
    GetClientRect(meeting, &client);
    // The content panel spans the client area: the video view, the control panel below
    // it. A scenario leaves it out ("NoContentPanel"): the view is then the window's own.
    HWND viewParent = meeting;
    if (config("NoContentPanel") == 0) {
        HWND panel = CreateWindowExW(0, kPanelClass, L"ContentLeftPanel", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                     0, 0, client.right, client.bottom, meeting, nullptr, module, nullptr);
        if (panel) {
            g_panelData = WindowData{"content panel"};
            SetWindowLongPtrW(panel, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&g_panelData));
            g_panelWnd = panel;
            viewParent = panel;
        }
    }
    g_secondView = CreateWindowExW(0, kViewClass, L"video", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                   client.right, client.bottom - kControlPanelHeight, viewParent, nullptr, module,
                                   nullptr);
    CreateWindowExW(0, kControlPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0,
                    client.bottom - kControlPanelHeight, client.right, kControlPanelHeight, viewParent, nullptr,
                    module, nullptr);
    g_controlBar = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kControlBarClass, kControlBarTitle, WS_POPUP,
                                   (GetSystemMetrics(SM_CXSCREEN) - 420) / 2, 0, 420, 44, nullptr, nullptr, module,
                                   nullptr);
}

void enterMeeting(unsigned int generation)
{
    if (generation != g_generation)
        return;  // cleaned up meanwhile
    g_joining = false;
    const int outcome = config("JoinOutcome");
    if (outcome != 0) {
        fireStatus(MEETING_STATUS_FAILED, outcome);
        return;
    }
    // A meeting window kept from the meeting before ("KeepMeetingWindow") serves again.
    if (!g_meetingWnd)
        createMeetingWindows();
    if (g_meetingWnd) {
        ShowWindow(g_meetingWnd, SW_SHOWNORMAL);
        UpdateWindow(g_meetingWnd);
    }
    if (config("EndOnEvent") != 0)
        makeEndEvent();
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

void beginJoin(const std::wstring& userName, unsigned long long meetingNumber, const std::wstring& password,
               bool videoOff, bool audioOff)
{
    const unsigned int generation = ++g_generation;
    g_joining = true;
    g_number = meetingNumber;
    g_password = password;
    g_topic = L"模拟会议 " + std::to_wstring(meetingNumber);
    g_videoOn = !videoOff;
    g_audioOn = !audioOff;
    setUser(kSelfUserId, userName, true);
    postCaused([] { fireStatus(MEETING_STATUS_CONNECTING, 0); });
    postCaused([generation] { enterMeeting(generation); });
}

// The end of a meeting: its windows go (or are hidden and kept, "KeepMeetingWindow"),
// then the status is reported.
void endMeeting(int reason)
{
    if (!g_inMeeting)
        return;
    ++g_generation;
    g_sharing = false;
    g_inMeeting = false;
    if (config("KeepMeetingWindow") != 0) {
        if (g_controlBar)
            ShowWindow(g_controlBar, SW_HIDE);
        if (g_meetingWnd)
            ShowWindow(g_meetingWnd, SW_HIDE);
    } else {
        destroyMeetingWindows();
    }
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
    g_panelWnd = nullptr;
    g_secondView = nullptr;
}

bool inMeeting()
{
    return g_inMeeting;
}

bool meetingBusy()
{
    return g_inMeeting || g_joining;
}

bool selfVideoOn()
{
    return g_videoOn;
}

void setSelfVideo(bool on)
{
    if (g_videoOn == on)
        return;
    g_videoOn = on;
    const unsigned int self = selfUserId();
    postCaused([self, on] {
        if (sinks().video)
            sinks().video->OnUserVideoStatus(self, on ? VIDEO_ON : VIDEO_OFF);
    });
}

bool selfAudioOn()
{
    return g_audioOn;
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

void startShare(bool self, const std::wstring& screenId, HWND window)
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
    post([screenId, window] {
        if (!sinks().share)
            return;
        ShareInfo info;
        if (window) {
            info.shareType = SHARE_TYPE_APP;
            info.window = window;
        } else {
            info.shareType = SHARE_TYPE_SCREEN;
            info.screenId = screenId.c_str();
        }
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

// Back to no meeting at all: every window goes, pending callbacks and timers too.
void dropMeeting()
{
    ++g_generation;
    g_joining = false;
    g_inMeeting = false;
    g_sharing = false;
    destroyMeetingWindows();
}

}  // namespace standin

using namespace standin;

namespace ZOOMSDK {

extern "C" {

SDKError InitSDK(InitParam& param)
{
    applyScenarioFromEnvironment();
    if (cleaningUp())
        fault("InitSDK during CleanUPSDK");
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
    if (cleaningUp()) {
        fault("CleanUPSDK called again while it runs");
        return SDKERR_FAILED;
    }
    // Every object dies first; the windows go then, and whatever the program does while
    // they go (a companion window's end) finds the SDK already cleaned up.
    setCleaningUp(true);
    setInitialised(false);
    killAll();
    dropMeeting();
    destroyHost();
    sinks() = Sinks();
    // A vendor SDK stops its threads and connections here, which takes its time.
    if (const int ms = config("CleanUpMs"))
        Sleep(static_cast<DWORD>(ms));
    setCleaningUp(false);
    return SDKERR_SUCCESS;
}

}  // extern "C"

}  // namespace ZOOMSDK

extern "C" {

void StandIn_Reset()
{
    resetObjects();  // first: a program window that goes with the meeting's finds them dead
    dropMeeting();
    destroyHost();
    setInitialised(false);
    resetConfig();
    resetObjects();
    clearLog();
}

int StandIn_Faults(char* buffer, int capacity)
{
    const std::string text = faultText();
    if (buffer && capacity > 0) {
        const size_t n = text.size() < static_cast<size_t>(capacity - 1) ? text.size() : capacity - 1;
        memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return static_cast<int>(text.size());
}

void StandIn_ClearFaults()
{
    clearFaults();
}

bool StandIn_SelfVideoOn()
{
    return selfVideoOn();
}

bool StandIn_SelfAudioOn()
{
    return selfAudioOn();
}

int StandIn_MeetingWindowTimerTicks(UINT_PTR timerId)
{
    for (int i = 0; i < 3; ++i)
        if (kOwnTimers[i] == timerId)
            return g_meetingData.ticks[i];
    return -1;
}

void StandIn_MeetingWindowMessages(int* posted, int* received)
{
    if (posted)
        *posted = g_meetingData.posted;
    if (received)
        *received = g_meetingData.received;
}

int StandIn_MeetingWindowCloses()
{
    return g_meetingData.closes;
}

LONG_PTR StandIn_WindowData(HWND window)
{
    if (window && window == g_meetingWnd)
        return reinterpret_cast<LONG_PTR>(&g_meetingData);
    if (window && window == g_panelWnd)
        return reinterpret_cast<LONG_PTR>(&g_panelData);
    return 0;
}

HWND StandIn_ContentPanel()
{
    return g_panelWnd;
}

void StandIn_Set(const char* key, int value)
{
    if (key)
        setConfig(key, value);
}

int StandIn_Get(const char* key)
{
    return key ? config(key) : 0;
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
        IVirtualBGSettingContextEvent* sink = sinks().virtualBg.sink;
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

void StandIn_StartAppShare(HWND window)
{
    post([window] { startShare(true, std::wstring(), window); });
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
