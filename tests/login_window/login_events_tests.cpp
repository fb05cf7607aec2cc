// The login window's service and meeting events: whichever thread fires them, the
// window handles them on the UI thread with a payload that outlived the firing; once
// the window has gone, nothing reaches it. Its own messages go on to the framework.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sdk/MeetingApp.h"
#include "tests/login_window/LoginFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "utils/Utility.h"
#include "windows/CWndShadow.h"

using namespace LoginTest;

namespace {

// A login window that writes down each event it receives (name, what the payload
// said, the thread) and each message that reaches the framework's handling.
class ObservedLogin : public TestLogin {
public:
    struct Call {
        std::string event;
        std::string payload;
        DWORD thread;
    };
    static std::mutex lock;
    static std::vector<Call> calls;
    static std::vector<UINT> frameworkMessages;

    static void Note(const char* event, std::string payload)
    {
        std::lock_guard<std::mutex> hold(lock);
        calls.push_back({event, std::move(payload), ::GetCurrentThreadId()});
    }
    static size_t CallCount()
    {
        std::lock_guard<std::mutex> hold(lock);
        return calls.size();
    }

    // Each handler notes its event and what its payload said.
#define OBSERVE(handler, event, text)  \
    bool handler(void* d) override     \
    {                                  \
        Note(event, d ? text : "null"); \
        return true;                   \
    }
    OBSERVE(OnNewVersion, "newVersion", static_cast<VersionInfo*>(d)->version)
    OBSERVE(OnIsLatestVersion, "latestVersion", "set")
    OBSERVE(OnDownloadFinish, "downloadFinished", *static_cast<std::string*>(d))
    OBSERVE(OnSendPhoneCodeResult, "sendCode", Phone(d))
    OBSERVE(OnPhoneLoginResult, "phoneLogin", Phone(d))
    OBSERVE(OnSDKInited, "sdkInited", std::to_string(*static_cast<bool*>(d)))
    OBSERVE(OnSDKAuthed, "sdkAuthed", std::to_string(*static_cast<int*>(d)))
    OBSERVE(OnJoinSuccessed, "inMeeting", std::to_string(*static_cast<bool*>(d)))
    OBSERVE(OnJoinFailed, "joinFailed", std::to_string(*static_cast<int*>(d)))
    OBSERVE(OnMeetingEnded, "meetingEnded", std::to_string(*static_cast<int*>(d)))
    OBSERVE(OnInMeeting, "meetingInfo", Views(static_cast<HWND*>(d)))
#undef OBSERVE

    LRESULT HandleOtherMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override
    {
        frameworkMessages.push_back(message);
        return TestLogin::HandleOtherMessage(message, wParam, lParam, handled);
    }

private:
    static std::string Views(const HWND* views)
    {
        return std::to_string(reinterpret_cast<uintptr_t>(views[0])) + "," +
               std::to_string(reinterpret_cast<uintptr_t>(views[1]));
    }
    static std::string Phone(void* d)
    {
        const auto* result = static_cast<PhoneResult*>(d);
        return (result->hasCode ? std::to_string(result->code) : "-") + "/" + (result->hasError ? result->error : "-");
    }
};

std::mutex ObservedLogin::lock;
std::vector<ObservedLogin::Call> ObservedLogin::calls;
std::vector<UINT> ObservedLogin::frameworkMessages;

class LoginEvents : public LoginFixture {
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        std::lock_guard<std::mutex> hold(ObservedLogin::lock);
        ObservedLogin::calls.clear();
        ObservedLogin::frameworkMessages.clear();
    }
};

// One firing per event the window subscribes: the event, the chain and a firing whose
// payload lives only during the call, and what the window must read from it.
struct EventCase {
    const char* event;
    std::function<CDelegateChain&()> chain;
    std::function<void(CDelegateChain&)> fire;
    const char* expected;
};

std::vector<EventCase> EventCases(FakePhoneService* phone, FakeVersionService* version)
{
    MeetingApp* meeting = MeetingApp::GetInstance();
    return {
        {"newVersion", [=]() -> CDelegateChain& { return version->newVersionEvent; },
         [](CDelegateChain& c) {
             VersionInfo info;
             info.version = "1.23.4";
             c.Fire(&info);
         },
         "1.23.4"},
        {"latestVersion", [=]() -> CDelegateChain& { return version->latestVersionEvent; },
         [](CDelegateChain& c) { c.Fire(nullptr); }, "null"},
        {"downloadFinished", [=]() -> CDelegateChain& { return version->downloadFinishedEvent; },
         [](CDelegateChain& c) {
             std::string path = "C:\\data\\Packages\\updater_1.23.4.exe";
             c.Fire(&path);
         },
         "C:\\data\\Packages\\updater_1.23.4.exe"},
        {"sendCode", [=]() -> CDelegateChain& { return phone->sendPhoneCodeResultEvent; },
         [](CDelegateChain& c) {
             int code = 0;
             PhoneResultMap map{{"code", &code}};
             c.Fire(&map);
         },
         "0/-"},
        {"phoneLogin", [=]() -> CDelegateChain& { return phone->phoneLoginResultEvent; },
         [](CDelegateChain& c) {
             std::string error = "验证码错误";
             PhoneResultMap map{{"error", &error}};
             c.Fire(&map);
         },
         "-/验证码错误"},
        {"sdkInited", [=]() -> CDelegateChain& { return meeting->SdkInitedEvent; },
         [](CDelegateChain& c) {
             bool ok = true;
             c.Fire(&ok);
         },
         "1"},
        {"sdkAuthed", [=]() -> CDelegateChain& { return meeting->AuthResultEvent; },
         [](CDelegateChain& c) {
             int result = 7;
             c.Fire(&result);
         },
         "7"},
        {"inMeeting", [=]() -> CDelegateChain& { return meeting->InMeetingEvent; },
         [](CDelegateChain& c) {
             bool in = true;
             c.Fire(&in);
         },
         "1"},
        {"joinFailed", [=]() -> CDelegateChain& { return meeting->JoinFailedEvent; },
         [](CDelegateChain& c) {
             int code = 8;
             c.Fire(&code);
         },
         "8"},
        {"meetingEnded", [=]() -> CDelegateChain& { return meeting->MeetingEndedEvent; },
         [](CDelegateChain& c) {
             int reason = 4;
             c.Fire(&reason);
         },
         "4"},
        {"meetingInfo", [=]() -> CDelegateChain& { return meeting->MeetingInfoEvent; },
         [](CDelegateChain& c) {
             HWND views[2] = {reinterpret_cast<HWND>(0x1234), reinterpret_cast<HWND>(0x5678)};
             c.Fire(views);
         },
         "4660,22136"},
    };
}

// Fires on a worker that has ended (and its payload with it) before the test goes on.
void FireOnWorker(const EventCase& c)
{
    std::thread([&c] { c.fire(c.chain()); }).join();
}

}  // namespace

TEST_F(LoginEvents, StartUpSubscribesEveryEventOnceAndChecksForUpdatesOnce)
{
    const int checks = version->automaticChecks;
    ASSERT_NE(Open(new ObservedLogin), nullptr);
    EXPECT_EQ(version->automaticChecks, checks + 1);
    EXPECT_EQ(version->userChecks, 0);
    for (const EventCase& c : EventCases(phone, version)) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(c.chain().GetCount(), 1);
    }
}

TEST_F(LoginEvents, AnEventFromAWorkerReachesTheWindowOnlyOnTheUiThreadWithItsPayload)
{
    ASSERT_NE(Open(new ObservedLogin), nullptr);
    for (const EventCase& c : EventCases(phone, version)) {
        SCOPED_TRACE(c.event);
        const size_t before = ObservedLogin::CallCount();
        FireOnWorker(c);
        // The worker has touched nothing of the window.
        EXPECT_EQ(ObservedLogin::CallCount(), before);
        ASSERT_TRUE(Pump([&] { return ObservedLogin::CallCount() > before; }));
        std::lock_guard<std::mutex> hold(ObservedLogin::lock);
        ASSERT_EQ(ObservedLogin::calls.size(), before + 1);
        const ObservedLogin::Call& call = ObservedLogin::calls.back();
        EXPECT_EQ(call.event, c.event);
        EXPECT_EQ(call.payload, c.expected);
        EXPECT_EQ(call.thread, ::GetCurrentThreadId());
    }
}

TEST_F(LoginEvents, AnEventFiredOnTheUiThreadIsHandledAtOnce)
{
    ASSERT_NE(Open(new ObservedLogin), nullptr);
    for (const EventCase& c : EventCases(phone, version)) {
        SCOPED_TRACE(c.event);
        const size_t before = ObservedLogin::CallCount();
        c.fire(c.chain());
        std::lock_guard<std::mutex> hold(ObservedLogin::lock);
        ASSERT_EQ(ObservedLogin::calls.size(), before + 1);
        EXPECT_EQ(ObservedLogin::calls.back().event, c.event);
        EXPECT_EQ(ObservedLogin::calls.back().payload, c.expected);
    }
}

TEST_F(LoginEvents, EventsQueuedOrFiredAfterTheWindowWentTouchNothing)
{
    ASSERT_NE(Open(new ObservedLogin), nullptr);
    const std::vector<EventCase> cases = EventCases(phone, version);
    // Handed to the UI thread while the window still stands, run after it went.
    for (const EventCase& c : cases)
        FireOnWorker(c);
    const int destroyed = TestLogin::destroyed;
    Close();
    ASSERT_EQ(TestLogin::destroyed, destroyed + 1);
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(c.chain().GetCount(), 0);
        FireOnWorker(c);
        c.fire(c.chain());
    }
    RunPendingUiTasks();
    UiTest::PumpPending();
    EXPECT_EQ(ObservedLogin::CallCount(), 0u);
}

TEST_F(LoginEvents, TheWindowsOwnMessagesGoOnToTheFramework)
{
    ASSERT_NE(Open(new ObservedLogin), nullptr);
    login->setLoadStatus(false);
    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } messages[] = {
        {LoginUI::WM_SET_LOAD_STATUS, 0, 0},
        {LoginUI::WM_OPEN_PHONE_LOGIN_WINDOW, 0, 0},
        {LoginUI::WM_INIT_SDK, 0, 0},
        // No update window: nothing to close.
        {LoginUI::WM_CLOSE_UPDATE_WINDOW, 0, 0},
        {LoginUI::WM_APPLY_LOGIN_SETTING, 0, 0},
        // Not probing: the reply is ignored, also with an index out of range.
        {LoginUI::WM_SUPPORT_URL_PROBED, 0, 40},
        {LoginUI::WM_SUPPORT_URL_PROBED, 99, 40},
        // The send-code countdown's tick with no countdown running.
        {WM_TIMER, 1, 0},
    };
    for (const auto& m : messages) {
        SCOPED_TRACE(m.message);
        ObservedLogin::frameworkMessages.clear();
        ::SendMessageW(hwnd, m.message, m.wParam, m.lParam);
        ASSERT_TRUE(::IsWindow(hwnd));
        EXPECT_EQ(std::count(ObservedLogin::frameworkMessages.begin(), ObservedLogin::frameworkMessages.end(),
                             m.message),
                  1);
    }
    // The SDK start that WM_INIT_SDK asked for ends with the form usable again.
    EXPECT_TRUE(Pump([&] { return login->Find(L"btn_join")->IsEnabled(); }));
}

TEST_F(LoginEvents, TheShadowAndTheAdapterQueryComeAfterTheFirstPaint)
{
    // The description is also written to the crash record: a mark there shows whether
    // it was made yet.
    Utility::setCrash<std::string>("GPU", "not yet");
    login = new ObservedLogin;
    hwnd = login->CreateNativeWindow(nullptr, LoginUI::kTitle, 0x96C80000, WS_EX_WINDOWEDGE);
    ASSERT_NE(hwnd, nullptr);
    // Up to the first paint, nothing has asked the adapters, and the shadow has no extent.
    ASSERT_TRUE(UiTest::PumpUntil([&] { return login->GetManager().GetOffscreenBitmap() != nullptr; }));
    EXPECT_EQ(Utility::getCrash<std::string>("GPU", ""), "not yet");
    EXPECT_EQ(login->GetShadow().GetLook().size, 0);
    // Then the UI thread's next tasks do both.
    ASSERT_TRUE(Pump([&] {
        return Utility::getCrash<std::string>("GPU", "") != "not yet" && login->GetShadow().GetLook().size == 10;
    }));
    EXPECT_EQ(login->GetLoginInfo()->gpu, Utility::getCrash<std::string>("GPU", "?"));
}

TEST_F(LoginEvents, TheWindowAnswersWhileTheAdapterQueryRunsAndAJoinWaitsForItOnlyAMoment)
{
    // An adapter query that takes as long as the test wants (a helper that hangs takes
    // up to its time limit of 15 s): held until the test lets it go.
    struct Held {
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atomic<DWORD> thread{0};
        ~Held()
        {
            SetEvent(release);
            Utility::setAdapterQueryForTesting(nullptr);  // waits for the held query to end
            CloseHandle(release);
        }
    } held;
    Utility::setAdapterQueryForTesting([&held] {
        held.thread = GetCurrentThreadId();
        WaitForSingleObject(held.release, 15000);
        return std::string("[0] Held adapter ");
    });
    Utility::setCrash<std::string>("GPU", "not yet");

    // From another thread, once the query runs: a message sent to the window is answered
    // while the query is still held. When it is not, the query is let go, so that a
    // query that holds the window ends the test instead of hanging it.
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> queried{false}, answered{false}, watched{false};
    std::thread watcher([&] {
        for (int i = 0; i < 3000 && (held.thread == 0 || !window.load()); ++i)
            Sleep(5);
        queried = held.thread != 0;
        DWORD_PTR result = 0;
        answered = queried && SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) != 0;
        if (!answered)
            SetEvent(held.release);
        watched = true;
    });
    login = new ObservedLogin;
    hwnd = login->CreateNativeWindow(nullptr, LoginUI::kTitle, 0x96C80000, WS_EX_WINDOWEDGE);
    window = hwnd;
    const bool painted =
        hwnd && UiTest::PumpUntil([&] { return login->GetManager().GetOffscreenBitmap() != nullptr; });
    const bool ended = Pump([&] { return watched.load(); }, 30000);
    watcher.join();
    ASSERT_TRUE(painted);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(queried) << "the adapters were never asked";
    EXPECT_NE(held.thread.load(), GetCurrentThreadId()) << "the adapter query ran on the UI thread";
    ASSERT_TRUE(answered) << "the window did not answer while the adapter query ran";

    // Nothing of the description is written before the query answers. A join now waits
    // for the answer only a moment (the wait itself is measured, not the window's
    // answer) and carries "Unknow", with the rest of the description.
    EXPECT_EQ(Utility::getCrash<std::string>("GPU", ""), "not yet");
    EXPECT_TRUE(login->GetLoginInfo()->operatingSystem.empty());
    login->Type(L"edit_meetingnumber", L"123456789");
    login->setLoadStatus(false);
    login->Send(L"btn_join", L"click");
    ASSERT_EQ(login->joins, 1);
    EXPECT_LE(Utility::longestAdapterWaitMsForTesting(), 200.0);
    EXPECT_EQ(login->GetLoginInfo()->gpu, "Unknow");
    EXPECT_FALSE(login->GetLoginInfo()->operatingSystem.empty());
    EXPECT_EQ(Utility::getCrash<std::string>("GPU", ""), "not yet") << "an answer not known yet was recorded";

    // The answer, when it comes, goes to the crash store, and a later join carries it.
    SetEvent(held.release);
    EXPECT_TRUE(Pump([] { return Utility::getCrash<std::string>("GPU", "") == "[0] Held adapter "; }, 10000));
    login->Send(L"btn_join", L"click");
    ASSERT_EQ(login->joins, 2);
    EXPECT_EQ(login->GetLoginInfo()->gpu, "[0] Held adapter ");
    EXPECT_LE(Utility::longestAdapterWaitMsForTesting(), 200.0);
}
