// Meeting status and the wrapper's events: which SDK callback fires which event, with
// which payload, through the stand-in's callbacks on the InitSDK thread.
#include <stdexcept>

#include "tests/meeting_sdk/MeetingSdkTestEnv.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/Utility.h"

namespace meeting_sdk_tests {

using ::testing::ElementsAre;

// ElementsAre fixes both the number and the order of the events, so an extra one, or MeetingInfo
// ahead of InMeeting:1, fails the test.
TEST_F(MeetingSdkTest, InMeetingFiresInMeetingThenTheMeetingWindowOfTheStandIn)
{
    EnterMeeting();
    // Asserted first: with no window, the comparison below would be null against null and would
    // pass for a payload that was not filled in.
    ASSERT_NE(StandIn_MeetingWindow(), nullptr);
    EXPECT_THAT(recorder->events, ElementsAre("InMeeting:1", "MeetingInfo"));
    EXPECT_EQ(recorder->infoFirst, StandIn_MeetingWindow());
    EXPECT_EQ(recorder->infoSecond, StandIn_SecondViewWindow());
    EXPECT_TRUE(IsWindow(recorder->infoFirst));
    // GetParent also returns null for a handle that is not a window, so the IsWindow check above
    // is needed for this one to mean anything.
    EXPECT_EQ(GetParent(recorder->infoFirst), nullptr);  // top-level
}

// Each row fires one raw status and result pair, because the status alone does not decide the
// event: status 7 gives MeetingEnded for results 2 and 4, but JoinFailed:null for 0, 1 and 3.
TEST_F(MeetingSdkTest, StatusTableMapsEachStatusToItsEvent)
{
    InitSdk();
    ASSERT_TRUE(app->StartJoin(SampleLogin()));  // makes the meeting service
    // The join's own events have to be through before the table starts, or a late one would be
    // counted against the first row.
    ASSERT_TRUE(PumpUntil([this] { return recorder->Has("InMeeting:1"); }));
    ASSERT_TRUE(Drain());
    struct Case {
        int status, result;
        // An empty list states that the pair must fire nothing at all.
        std::vector<std::string> events;
    } cases[] = {
        {6, 3, {"JoinFailed:3"}},   {6, 6, {"JoinFailed:6"}},     {6, 8, {"JoinFailed:8"}},
        {7, 2, {"MeetingEnded:2"}}, {7, 4, {"MeetingEnded:4"}},   {7, 0, {"JoinFailed:null"}},
        {7, 1, {"JoinFailed:null"}}, {7, 3, {"JoinFailed:null"}}, {1, 0, {}},
        {2, 0, {}},                 {5, 0, {}},                   {0, 0, {}},
    };
    // The drain stands between firing and comparing because events arrive through the message
    // queue. Without it a row that expects nothing would pass unproved, and its stray event would
    // turn up in a later row.
    for (const Case& c : cases) {
        recorder->Clear();
        StandIn_FireMeetingStatus(c.status, c.result);
        ASSERT_TRUE(Drain());
        EXPECT_EQ(recorder->events, c.events) << "status " << c.status << " result " << c.result;
    }
}

TEST_F(MeetingSdkTest, StartUpJoinAndFailureAreLogged)
{
    // The log is opened before InitSdk so that the start-up entry is in the file as well.
    const std::string logPath = Utility::initLog();
    ASSERT_FALSE(logPath.empty());
    StandIn_Set("JoinOutcome", 8);
    InitSdk();
    ASSERT_TRUE(app->StartJoin(SampleLogin()));
    // StartJoin returns before the outcome is known, so reading the log straight after it could
    // miss the failure entry.
    ASSERT_TRUE(PumpUntil([this] { return !recorder->events.empty(); }));
    const std::string text = ReadText(logPath);
    for (const char* entry : {"SDKInit Completed!", "JoinMeeting Completed!", "InMeetingFailed:8"})
        EXPECT_NE(text.find(entry), std::string::npos) << entry;
    EXPECT_EQ(text.find("pw-123"), std::string::npos);  // the meeting password stays out
}

TEST_F(MeetingSdkTest, InMeetingWithoutUiControllerFiresOnlyInMeeting)
{
    // Set before the meeting is entered, since the controller is fetched on the way in. Compared
    // with the first test, MeetingInfo is the event that falls away.
    StandIn_Set("UIController", 0);
    EnterMeeting();
    EXPECT_THAT(recorder->events, ElementsAre("InMeeting:1"));
    EXPECT_TRUE(CallsOf({"ui."}).empty());
}

// Each code gets a whole cycle of its own, from InitSdk to Uninitialize, so no state of one failed
// join can help or hinder the next.
TEST_F(MeetingSdkTest, JoinFailureCodesOfTheStandInArriveAsJoinFailed)
{
    for (int code : {3, 6, 8}) {
        SCOPED_TRACE(code);
        StandIn_Reset();
        recorder->Clear();
        StandIn_Set("JoinOutcome", code);
        InitSdk();
        ASSERT_TRUE(app->StartJoin(SampleLogin()));
        ASSERT_TRUE(PumpUntil([this] { return !recorder->events.empty(); }));
        EXPECT_THAT(recorder->events, ElementsAre("JoinFailed:" + std::to_string(code)));
        EXPECT_EQ(StandIn_MeetingWindow(), nullptr);
        // Without this the next round's InitSdk would find the wrapper already initialised and
        // make no real start.
        app->Uninitialize();
    }
}

// Status 0 and 1 mean the own share, 2 and 3 someone else's; 0 and 2 begin it, 1 and 3 end it. The
// isself flag follows the status and not the user id: user 42 is used in every row, and status 0
// still gives isself=1.
TEST_F(MeetingSdkTest, ShareStatusTableGivesSelfAndBeginFlagsWithTheSharersName)
{
    EnterMeeting();
    // The share callback carries only an id. The user must be known before the first status is
    // fired, because the name in the event is looked up from that id.
    StandIn_SetUser(42, L"李老师", false);
    struct Case {
        int status;
        std::string event;
    } cases[] = {
        {0, "SelfShareChanged:isself=1,isbegin=1,sharename=李老师"},
        {1, "SelfShareChanged:isself=1,isbegin=0,sharename=李老师"},
        {2, "SelfShareChanged:isself=0,isbegin=1,sharename=李老师"},
        {3, "SelfShareChanged:isself=0,isbegin=0,sharename=李老师"},
        {4, ""},
        {5, ""},
    };
    for (const Case& c : cases) {
        recorder->Clear();
        StandIn_FireShareStatus(c.status, 42);
        ASSERT_TRUE(Drain());
        // The empty case needs its own branch: ElementsAre with an empty string would ask for one
        // event with no text, not for no event.
        if (c.event.empty()) {
            EXPECT_TRUE(recorder->events.empty()) << c.status;
        } else {
            EXPECT_THAT(recorder->events, ElementsAre(c.event));
            EXPECT_EQ(recorder->lastShare.size(), 3u);  // exactly the three keys
        }
    }
    // An unknown sharer is dropped silently.
    recorder->Clear();
    // Status 0 gave an event in the table above, so the unknown id 777 is the one thing that can
    // hold it back here.
    StandIn_FireShareStatus(0, 777);
    ASSERT_TRUE(Drain());
    EXPECT_TRUE(recorder->events.empty());
}

// The type decides which argument is used, not which one is filled in: type 3 gets both a window
// and a screen and still gives an empty text. The event itself fires for every row.
TEST_F(MeetingSdkTest, ShareContentTypesGiveTheSharedTargetText)
{
    EnterMeeting();
    HWND window = StandIn_MeetingWindow();
    struct Case {
        int type;
        HWND window;
        const wchar_t* screen;
        // For type 1 this is the window handle cut to 32 bits and written as a signed decimal:
        // handle 0xA0B2C gives "658220".
        std::string text;
    } cases[] = {
        {1, window, nullptr, std::to_string(static_cast<long>(HandleToLong(window)))},
        {2, nullptr, L"\\\\.\\DISPLAY2", "\\\\.\\DISPLAY2"},
        {3, window, L"\\\\.\\DISPLAY2", ""},
        {0, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        recorder->Clear();
        StandIn_FireShareContent(c.type, c.window, c.screen);
        ASSERT_TRUE(Drain());
        EXPECT_THAT(recorder->events, ElementsAre("ShareContent:" + c.text)) << c.type;
    }
}

TEST_F(MeetingSdkTest, AShareOfTheStandInShowsTheControlBarAndReportsStatusAndScreen)
{
    EnterMeeting();
    HWND bar = StandIn_ControlBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(FindWindowW(nullptr, L"会议控制栏"), bar);
    EXPECT_FALSE(IsWindowVisible(bar));
    StandIn_StartShare(true);
    // The recorder has not been cleared since EnterMeeting, so the count of four is the two events
    // of entering plus the two of the share.
    ASSERT_TRUE(PumpUntil([this] { return recorder->events.size() >= 4; }));
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_THAT(recorder->events, ElementsAre("InMeeting:1", "MeetingInfo",
                                              "SelfShareChanged:isself=1,isbegin=1,sharename=王小明",
                                              "ShareContent:\\\\.\\DISPLAY1"));
    recorder->Clear();
    StandIn_StopShare();
    ASSERT_TRUE(PumpUntil([this] { return !recorder->events.empty(); }));
    EXPECT_FALSE(IsWindowVisible(bar));
    EXPECT_THAT(recorder->events, ElementsAre("SelfShareChanged:isself=1,isbegin=0,sharename=王小明"));
}

TEST_F(MeetingSdkTest, OnlyTheOwnNameAndVideoChangesAreReported)
{
    EnterMeeting();
    const std::string self = app->GetSelfUserId();
    // std::stoul throws on an empty text, so an empty id has to stop the test here.
    ASSERT_FALSE(self.empty());
    const unsigned int selfId = static_cast<unsigned int>(std::stoul(self));
    StandIn_FireUserNameChanged(selfId + 1, L"别人");
    StandIn_FireUserVideoStatus(selfId + 1, 0);
    ASSERT_TRUE(Drain());
    recorder->Clear();
    StandIn_FireUserNameChanged(selfId, L"新名字");
    // The event's flag is the reverse of the SDK's status: status 0 reports SelfVideoChanged:1 and
    // status 1 reports SelfVideoChanged:0.
    StandIn_FireUserVideoStatus(selfId, 0);
    StandIn_FireUserVideoStatus(selfId, 1);
    ASSERT_TRUE(Drain());
    EXPECT_THAT(recorder->events,
                ElementsAre("SelfNameChanged:新名字", "SelfVideoChanged:1", "SelfVideoChanged:0"));
}

TEST_F(MeetingSdkTest, BackgroundNoticesAndTheShareButtonFireTheirEvents)
{
    EnterMeeting();
    ASSERT_TRUE(app->AddBgImg(""));  // fetches the background context, which registers its sink
    recorder->Clear();
    // Notice 0 gives VirtualBg:null and notice 2 gives SelectedVBImageChanged:3. All are fired
    // before a single drain, so the check below covers their order too.
    StandIn_FireVirtualBgEvent(0);
    StandIn_FireVirtualBgEvent(1);  // the second notice does nothing
    StandIn_FireVirtualBgEvent(2);
    StandIn_FireStartShareClicked();
    unsigned int joined[] = {11, 12};
    StandIn_FireUserJoin(joined, 2);  // no event: only remembered for raw recording
    ASSERT_TRUE(Drain());
    EXPECT_THAT(recorder->events,
                ElementsAre("VirtualBg:null", "SelectedVBImageChanged:3", "StartShareClicked:null"));
}

}  // namespace meeting_sdk_tests

namespace meeting_sdk_tests {

namespace {
struct Thrower {
    int calls = 0;
    bool Throw(void*)
    {
        // Counted before the throw, as nothing after it runs; the test reads this to know that the
        // subscriber was really reached.
        ++calls;
        throw std::runtime_error("subscriber failed");
    }
};
}  // namespace

TEST_F(MeetingSdkTest, ASubscriberExceptionStaysOutOfTheSdk)
{
    InitSdk();
    ASSERT_TRUE(app->SDKAuth(L"k", L"s"));
    // The result of this SDKAuth call is drained before the thrower subscribes, so its count
    // covers just the two results fired by hand.
    ASSERT_TRUE(Drain());
    Thrower thrower;
    app->AuthResultEvent += MakeDelegate(&thrower, &Thrower::Throw);
    recorder->Clear();
    StandIn_FireAuthResult(1);
    // The second result shows that a subscriber that threw stays subscribed and that the event
    // still reaches the recorder.
    StandIn_FireAuthResult(2);
    ASSERT_NO_THROW(ASSERT_TRUE(Drain()));
    EXPECT_EQ(thrower.calls, 2);
    EXPECT_THAT(recorder->events, ElementsAre("AuthResult:1", "AuthResult:2"));
    // The delegate holds the address of a local, and app lives on after this test body, so it must
    // be taken out before thrower goes away. A second MakeDelegate of the same object and method
    // compares equal to the first.
    app->AuthResultEvent -= MakeDelegate(&thrower, &Thrower::Throw);
}

}  // namespace meeting_sdk_tests
