// The stand-in's own simulated meeting: its windows, the thread it calls back on,
// scenarios, the end of a meeting and the clean-up.
#include <process.h>

#include "tests/meeting_sdk/MeetingSdkTestEnv.h"
#include "utils/TextFunctions.h"

namespace meeting_sdk_tests {

using ::testing::ElementsAre;


TEST_F(MeetingSdkTest, MeetingWindowHoldsTheControlPanelInsideContentLeftPanel)
{
    EnterMeeting();
    HWND meeting = recorder->infoFirst;
    ASSERT_TRUE(IsWindowVisible(meeting));
    HWND panel = FindWindowExW(meeting, nullptr, nullptr, L"ContentLeftPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(FindWindowExW(panel, nullptr, L"ZPControlPanelClass", nullptr), nullptr);
    // The video view fills the panel above the control panel; the panel fills the window.
    EXPECT_EQ(GetParent(recorder->infoSecond), panel);
    RECT window = {}, content = {};
    GetClientRect(meeting, &window);
    GetClientRect(panel, &content);
    EXPECT_EQ(content.right, window.right);
    EXPECT_EQ(content.bottom, window.bottom);
    // Made on the thread that called InitSDK.
    EXPECT_EQ(GetWindowThreadProcessId(meeting, nullptr), GetCurrentThreadId());
    EXPECT_EQ(GetWindowThreadProcessId(StandIn_ControlBar(), nullptr), GetCurrentThreadId());
}

namespace {
unsigned __stdcall FireAuth(void*)
{
    StandIn_FireAuthResult(0);
    return 0;
}
}  // namespace

TEST_F(MeetingSdkTest, CallbacksFiredFromAnotherThreadArriveOnTheInitSdkThread)
{
    InitSdk();
    ASSERT_TRUE(app->SDKAuth(L"k", L"s"));  // registers the auth sink
    ASSERT_TRUE(Drain());
    recorder->Clear();
    HANDLE worker = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, FireAuth, nullptr, 0, nullptr));
    ASSERT_NE(worker, nullptr);
    WaitForSingleObject(worker, 5000);
    CloseHandle(worker);
    EXPECT_TRUE(recorder->events.empty());  // not delivered on the worker
    ASSERT_TRUE(PumpUntil([this] { return !recorder->events.empty(); }));
    EXPECT_THAT(recorder->events, ElementsAre("AuthResult:0"));
}

namespace {
struct StatusSink : ZOOMSDK::IMeetingServiceEvent {
    std::vector<int> statuses;
    void onMeetingStatusChanged(ZOOMSDK::MeetingStatus status, int) override { statuses.push_back(status); }
    void onMeetingStatisticsWarning(int) override {}
};
}  // namespace

TEST_F(MeetingSdkTest, EachRegistrationReplacesTheEventSink)
{
    EnterMeeting();
    ZOOMSDK::IMeetingService* service = nullptr;
    ASSERT_EQ(ZOOMSDK::CreateMeetingService(&service), ZOOMSDK::SDKERR_SUCCESS);
    StatusSink sink;
    service->SetEvent(&sink);
    recorder->Clear();
    StandIn_FireMeetingStatus(6, 3);
    ASSERT_TRUE(Drain());
    EXPECT_THAT(sink.statuses, ElementsAre(6));
    EXPECT_TRUE(recorder->events.empty());  // the wrapper's sink was replaced
    service->SetEvent(static_cast<ZOOMSDK::IMeetingServiceEvent*>(app.get()));
    StandIn_FireMeetingStatus(6, 8);
    ASSERT_TRUE(Drain());
    EXPECT_THAT(recorder->events, ElementsAre("JoinFailed:8"));
    EXPECT_THAT(sink.statuses, ElementsAre(6));
}

TEST_F(MeetingSdkTest, ScenarioEndsTheMeetingWithItsReasonAndDestroysTheWindows)
{
    for (int reason : {2, 4}) {
        SCOPED_TRACE(reason);
        StandIn_Reset();
        recorder->Clear();
        ASSERT_TRUE(StandIn_ApplyScenario(("join=ok;end=" + std::to_string(reason) + "@0").c_str()));
        EnterMeeting();
        HWND meeting = recorder->infoFirst;
        ASSERT_TRUE(PumpUntil([this] { return recorder->events.size() >= 3; }));
        EXPECT_THAT(recorder->events, ElementsAre("InMeeting:1", "MeetingInfo", "MeetingEnded:" + std::to_string(reason)));
        EXPECT_FALSE(IsWindow(meeting));
        EXPECT_EQ(FindWindowW(nullptr, L"会议控制栏"), nullptr);
        app->Uninitialize();
    }
}

// "EndOnEvent": the meeting runs on, its window ticking, until the test sets the named
// event of the process; it then ends with its reason and its windows go. The signal is
// taken: it ends that one meeting.
TEST_F(MeetingSdkTest, ScenarioEndsTheMeetingOnceTheTestSetsTheNamedEvent)
{
    ASSERT_TRUE(StandIn_ApplyScenario("EndOnEvent=1;EndReason=4"));
    EnterMeeting();
    HWND meeting = recorder->infoFirst;
    const std::wstring name = L"brisvane-stand-in-end-" + std::to_wstring(GetCurrentProcessId());
    HANDLE end = OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name.c_str());
    ASSERT_NE(end, nullptr) << "the stand-in made no event " << Utf8(name) << ": error " << GetLastError();
    // Its timer 1, which looks at the event, ticks on; the meeting stays.
    const int ticks = StandIn_MeetingWindowTimerTicks(1);
    EXPECT_TRUE(PumpUntil([&] { return StandIn_MeetingWindowTimerTicks(1) >= ticks + 3; }))
        << "the meeting window's timer 1 does not tick: " << StandIn_MeetingWindowTimerTicks(1);
    EXPECT_THAT(recorder->events, ElementsAre("InMeeting:1", "MeetingInfo"));
    EXPECT_TRUE(StandIn_InMeeting());
    ASSERT_TRUE(SetEvent(end));
    EXPECT_TRUE(PumpUntil([this] { return recorder->events.size() >= 3; }));
    EXPECT_THAT(recorder->events, ElementsAre("InMeeting:1", "MeetingInfo", "MeetingEnded:4"));
    EXPECT_FALSE(IsWindow(meeting));
    EXPECT_EQ(WaitForSingleObject(end, 0), WAIT_TIMEOUT) << "the signal was not taken";
    CloseHandle(end);
}

TEST_F(MeetingSdkTest, ScenarioStartsAShareAfterTheGivenTime)
{
    ASSERT_TRUE(StandIn_ApplyScenario("share=0@other"));
    EnterMeeting();
    ASSERT_TRUE(PumpUntil([this] { return recorder->events.size() >= 4; }));
    EXPECT_THAT(recorder->events, ElementsAre("InMeeting:1", "MeetingInfo",
                                              "SelfShareChanged:isself=0,isbegin=1,sharename=主讲人",
                                              "ShareContent:\\\\.\\DISPLAY1"));
    EXPECT_TRUE(IsWindowVisible(StandIn_ControlBar()));
}

// A pair that parses is applied, one that does not is left out whole: nothing of it is
// set, whatever part of it was right.
TEST(MeetingSdkScenario, GoodPairsAreAppliedAndABadPairIsLeftOutWhole)
{
    using Config = std::map<std::string, int>;
    const Config untouched = {{"JoinOutcome", 0}, {"EndReason", 2},  {"EndAfterMs", -1},
                              {"ShareAfterMs", -1}, {"ShareBySelf", 1}, {"Join", 0}, {"EndOnEvent", 0}};
    const struct {
        const char* text;
        bool good;
        Config changed;  // the keys of `untouched` (and others) that the text sets
    } cases[] = {
        {"join=8\nend=4@10\n# a comment\nshare=5@self;AddBGImage=0", true,
         {{"JoinOutcome", 8}, {"EndReason", 4}, {"EndAfterMs", 10000}, {"ShareAfterMs", 5000}, {"AddBGImage", 0}}},
        {"join=ok", true, {}},
        {"end=4", true, {{"EndReason", 4}, {"EndAfterMs", 3000}}},
        {"share=5@other", true, {{"ShareAfterMs", 5000}, {"ShareBySelf", 0}}},
        {"share=0", true, {{"ShareAfterMs", 0}}},
        {" KeepMeetingWindow = 1 ;; EndAfterMs=-1", true, {{"KeepMeetingWindow", 1}}},
        {"EndOnEvent=1", true, {{"EndOnEvent", 1}}},
        {"share=5@others", false, {}},
        {"EndOnEvent=2", false, {}},
        {"join=8;share=5@others;end=4@1", false, {{"JoinOutcome", 8}, {"EndReason", 4}, {"EndAfterMs", 1000}}},
        {"share=-1", false, {}},
        {"share=x@self", false, {}},
        {"end=4@x", false, {}},
        {"end=x@5", false, {}},
        {"end=2@9999999", false, {}},
        {"join=soon", false, {}},
        {"Join=99999999999", false, {}},
        {"Join=1x", false, {}},
        {"NoSuchKey=1", false, {}},
        {"missing-equals", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StandIn_Reset();
        EXPECT_EQ(StandIn_ApplyScenario(c.text), c.good);
        Config expected = untouched;
        for (const auto& set : c.changed)
            expected[set.first] = set.second;
        for (const auto& key : expected)
            EXPECT_EQ(StandIn_Get(key.first.c_str()), key.second) << key.first;
    }
    StandIn_Reset();
}

// The run's scenario comes from its environment: a pair the stand-in cannot follow is
// named on the standard error and in the fault file (which fails a test of the program),
// and left out.
TEST_F(MeetingSdkTest, ABadScenarioOfTheEnvironmentIsReportedAndLeftOut)
{
    const std::string folder = MakeFolder("bad_scenario");
    const std::wstring faultFile = Utf8ToWide(folder + "faults.txt");
    const std::wstring errorFile = Utf8ToWide(folder + "stderr.txt");
    const std::wstring missingFile = Utf8ToWide(folder + "no-such-scenario.txt");
    HANDLE error = CreateFileW(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(error, INVALID_HANDLE_VALUE);
    const HANDLE oldError = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, error);
    const struct {
        const wchar_t* name;
        std::wstring value;
    } variables[] = {{L"BRISVANE_SDK_SCENARIO", L"join=6;share=0@others"},
                     {L"BRISVANE_SDK_SCENARIO_FILE", missingFile},
                     {L"BRISVANE_SDK_FAULT_FILE", faultFile}};
    for (const auto& v : variables) {
        SetEnvironmentVariableW(v.name, v.value.c_str());
        _wputenv_s(v.name, v.value.c_str());
    }
    InitSdk();
    for (const auto& v : variables) {
        _wputenv_s(v.name, L"");
        SetEnvironmentVariableW(v.name, nullptr);
    }
    SetStdHandle(STD_ERROR_HANDLE, oldError);
    CloseHandle(error);

    const std::string faults = StandIn_FaultText();
    StandIn_ClearFaults();  // expected here: they fail any other test
    for (const std::string& where : {ReadText(WideToAnsi(errorFile)), ReadText(WideToAnsi(faultFile)), faults}) {
        EXPECT_NE(where.find("BRISVANE_SDK_SCENARIO: bad scenario pair \"share=0@others\""), std::string::npos)
            << where;
        EXPECT_NE(where.find("no-such-scenario.txt: cannot be opened"), std::string::npos) << where;
        EXPECT_EQ(where.find("join=6\""), std::string::npos) << where;
    }
    EXPECT_EQ(StandIn_Get("JoinOutcome"), 6);
    EXPECT_EQ(StandIn_Get("ShareAfterMs"), -1) << "no share from a bad pair";
    EXPECT_EQ(StandIn_Get("ShareBySelf"), 1);
}

TEST_F(MeetingSdkTest, ScenarioFromTheEnvironmentIsReadAtInitSdk)
{
    SetEnvironmentVariableW(L"BRISVANE_SDK_SCENARIO", L"join=6");
    _wputenv_s(L"BRISVANE_SDK_SCENARIO", L"join=6");
    InitSdk();
    _wputenv_s(L"BRISVANE_SDK_SCENARIO", L"");
    SetEnvironmentVariableW(L"BRISVANE_SDK_SCENARIO", nullptr);
    ASSERT_TRUE(app->StartJoin(SampleLogin()));
    ASSERT_TRUE(PumpUntil([this] { return !recorder->events.empty(); }));
    EXPECT_THAT(recorder->events, ElementsAre("JoinFailed:6"));
}

TEST_F(MeetingSdkTest, ScenarioFileIsReadAtInitSdk)
{
    const std::string file = MakeFolder("scenario") + "demo.txt";
    WriteBytes(file, "# a demo run\r\njoin=ok\r\nend=4@0\r\n");
    const std::wstring path = Utf8ToWide(file);
    SetEnvironmentVariableW(L"BRISVANE_SDK_SCENARIO_FILE", path.c_str());
    _wputenv_s(L"BRISVANE_SDK_SCENARIO_FILE", path.c_str());
    InitSdk();
    _wputenv_s(L"BRISVANE_SDK_SCENARIO_FILE", L"");
    SetEnvironmentVariableW(L"BRISVANE_SDK_SCENARIO_FILE", nullptr);
    ASSERT_TRUE(app->StartJoin(SampleLogin()));
    ASSERT_TRUE(PumpUntil([this] { return recorder->events.size() >= 3; }));
    EXPECT_THAT(recorder->events, ElementsAre("InMeeting:1", "MeetingInfo", "MeetingEnded:4"));
}

TEST_F(MeetingSdkTest, ClosingTheMeetingWindowLeavesTheMeeting)
{
    EnterMeeting();
    recorder->Clear();
    SendMessageW(StandIn_MeetingWindow(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([this] { return !recorder->events.empty(); }));
    EXPECT_THAT(recorder->events, ElementsAre("JoinFailed:null"));
    EXPECT_EQ(StandIn_MeetingWindow(), nullptr);
}

namespace {
// Stands for a window that took over the meeting window: it must see the window go.
WNDPROC g_previousProc = nullptr;
bool g_sawDestroy = false;
LRESULT CALLBACK Companion(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCDESTROY)
        g_sawDestroy = true;
    return CallWindowProcW(g_previousProc, hwnd, msg, wParam, lParam);
}
}  // namespace

TEST_F(MeetingSdkTest, CleanUpDestroysTheMeetingWindowAndSilencesTheSinks)
{
    EnterMeeting();
    HWND meeting = StandIn_MeetingWindow();
    g_sawDestroy = false;
    g_previousProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(meeting, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Companion)));
    recorder->Clear();
    app->Uninitialize();
    EXPECT_TRUE(g_sawDestroy);
    EXPECT_FALSE(IsWindow(meeting));
    // After the clean-up nothing calls back.
    StandIn_FireMeetingStatus(7, 2);
    PumpUntil([] { return false; }, 50);
    EXPECT_TRUE(recorder->events.empty());
}

TEST(MeetingSdkCleanUp, WithoutInitSdkIsHarmless)
{
    StandIn_Reset();
    EXPECT_EQ(ZOOMSDK::CleanUPSDK(), ZOOMSDK::SDKERR_SUCCESS);
    ZOOMSDK::IMeetingService* service = nullptr;
    EXPECT_NE(ZOOMSDK::CreateMeetingService(&service), ZOOMSDK::SDKERR_SUCCESS);
    EXPECT_EQ(service, nullptr);
    StandIn_Reset();
}

}  // namespace meeting_sdk_tests

namespace meeting_sdk_tests {

// A vendor SDK frees what it destroys: the stand-in keeps it, but every later call is
// a fault, answered with an error, and nothing is called back through it any more.
TEST_F(MeetingSdkTest, DestroyedAndCleanedUpObjectsAnswerErrorsAndEachCallIsAFault)
{
    EnterMeeting();
    ZOOMSDK::ISettingService* settings = nullptr;
    ASSERT_EQ(ZOOMSDK::CreateSettingService(&settings), ZOOMSDK::SDKERR_SUCCESS);
    ZOOMSDK::IVirtualBGSettingContext* backgrounds = settings->GetVirtualBGSettings();
    ASSERT_NE(backgrounds, nullptr);
    ZOOMSDK::IMeetingService* meeting = nullptr;
    ASSERT_EQ(ZOOMSDK::CreateMeetingService(&meeting), ZOOMSDK::SDKERR_SUCCESS);
    ZOOMSDK::IMeetingVideoController* video = meeting->GetMeetingVideoController();
    ASSERT_NE(video, nullptr);

    ASSERT_EQ(ZOOMSDK::DestroySettingService(settings), ZOOMSDK::SDKERR_SUCCESS);
    EXPECT_EQ(StandIn_FaultText(), "");
    EXPECT_EQ(backgrounds->GetBGImageList(), nullptr);
    EXPECT_EQ(settings->GetVirtualBGSettings(), nullptr);
    EXPECT_NE(ZOOMSDK::DestroySettingService(settings), ZOOMSDK::SDKERR_SUCCESS);
    EXPECT_EQ(video->MuteVideo(), ZOOMSDK::SDKERR_SUCCESS);  // the meeting service still lives
    app->Uninitialize();  // CleanUPSDK: everything dies
    EXPECT_NE(video->UnmuteVideo(), ZOOMSDK::SDKERR_SUCCESS);
    EXPECT_EQ(meeting->GetMeetingInfo(), nullptr);
    EXPECT_EQ(StandIn_FaultText(),
              "vb.9 on a destroyed virtual background context\n"
              "settings.9 on a destroyed setting service\n"
              "DestroySettingService of a destroyed setting service\n"
              "video.2 on a destroyed video controller\n"
              "meeting.9 on a destroyed meeting service\n");
    StandIn_ClearFaults();
}

TEST_F(MeetingSdkTest, AJoinWhileAMeetingRunsOrIsBeingJoinedIsRefused)
{
    InitSdk();
    ASSERT_TRUE(app->StartJoin(SampleLogin()));
    EXPECT_FALSE(app->StartJoin(SampleLogin()));  // being joined
    ASSERT_TRUE(PumpUntil([this] { return recorder->Has("InMeeting:1"); }));
    EXPECT_FALSE(app->StartJoin(SampleLogin()));  // running
    EXPECT_EQ(CallsOf({"meeting.2"}).size(), 3u);
    EXPECT_FALSE(app->LeaveMeeting());
    ASSERT_TRUE(PumpUntil([this] { return recorder->Has("JoinFailed:null"); }));
    EXPECT_TRUE(app->StartJoin(SampleLogin()));  // after the end
}

// The own video and audio: from the join's flags, then video operation 1 stops the
// video and operation 2 starts it, each change reported to the video sink.
TEST_F(MeetingSdkTest, TheOwnVideoAndAudioFollowTheJoinAndTheVideoOperations)
{
    InitSdk();
    LoginInfo login = SampleLogin();
    login.closeCamera = false;
    login.closeAudio = true;
    ASSERT_TRUE(app->StartJoin(login));
    ASSERT_TRUE(PumpUntil([this] { return recorder->Has("InMeeting:1"); }));
    EXPECT_TRUE(StandIn_SelfVideoOn());
    EXPECT_FALSE(StandIn_SelfAudioOn());
    recorder->Clear();
    EXPECT_TRUE(app->SwitchSelfVideo(true));
    EXPECT_FALSE(StandIn_SelfVideoOn());
    EXPECT_TRUE(app->SwitchSelfVideo(true));
    EXPECT_TRUE(app->SwitchSelfVideo(false));
    EXPECT_TRUE(StandIn_SelfVideoOn());
    ASSERT_TRUE(Drain());
    EXPECT_THAT(recorder->events, ElementsAre("SelfVideoChanged:0", "SelfVideoChanged:1"));
}

// Callbacks an API call causes may come inside that call: the join enters the meeting
// (and opens its window) before StartJoin returns.
TEST_F(MeetingSdkTest, WithSynchronousCallbacksTheJoinEntersTheMeetingInsideTheCall)
{
    StandIn_Set("SyncCallbacks", 1);
    InitSdk();
    ASSERT_TRUE(app->StartJoin(SampleLogin()));
    EXPECT_THAT(recorder->events, ElementsAre("InMeeting:1", "MeetingInfo"));
    EXPECT_EQ(StandIn_PendingCallbacks(), 0);
    EXPECT_TRUE(IsWindow(recorder->infoFirst));
}

namespace {
// Stands for the companion's end while the clean-up destroys the meeting window: it
// asks the wrapper what the companion asks at its end.
MeetingApp* g_ending = nullptr;
WNDPROC g_meetingProc = nullptr;
LRESULT CALLBACK EndingCompanion(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCDESTROY && g_ending) {
        g_ending->SaveCurrentBg("C:/bg/room1.jpg");
        g_ending->RemoveBgImg("C:/bg/room1.jpg");
        g_ending->SaveShowNoVideoUser();
        g_ending->GetSelfUserId();
    }
    return CallWindowProcW(g_meetingProc, hwnd, msg, wParam, lParam);
}
}  // namespace

TEST_F(MeetingSdkTest, CallsWhileTheCleanUpDestroysTheMeetingWindowReachNothing)
{
    EnterMeeting();
    ASSERT_TRUE(app->SetBGImg("Blur", true));  // the background context is fetched
    HWND meeting = StandIn_MeetingWindow();
    g_ending = app.get();
    g_meetingProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(meeting, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EndingCompanion)));
    StandIn_ClearCallLog();
    app->Uninitialize();
    g_ending = nullptr;
    EXPECT_FALSE(IsWindow(meeting));
    EXPECT_EQ(StandIn_FaultText(), "");
    EXPECT_THAT(Calls(), ElementsAre("DestroyAuthService(object)", "DestroySettingService(object)",
                                     "DestroyMeetingService(object)", "CleanUPSDK()"));
}

}  // namespace meeting_sdk_tests
