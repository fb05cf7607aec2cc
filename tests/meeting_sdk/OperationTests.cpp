// In-meeting operations: one table of (operation, the calls the stand-in recorded, the
// result), run in a meeting and again with a wrapper that has no SDK object at all.
#include "tests/meeting_sdk/MeetingSdkTestEnv.h"
#include "utils/Utility.h"

namespace meeting_sdk_tests {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

namespace {

// Turns a bool into text, so that one result column can hold both strings and flags.
std::string B(bool value)
{
    return value ? "true" : "false";
}

// A row is run against two wrappers, which is why the operation takes the wrapper as an argument
// instead of capturing one. The calls must match completely and in order, not merely be contained
// in the log.
struct Operation {
    const char* name;
    std::function<std::string(MeetingApp&)> run;
    Strings calls;         // recorded in a meeting
    std::string result;    // in a meeting
    std::string without;   // with no SDK object
};

// The rows run one after another in the same meeting, so their order counts: LeaveMeeting ends the
// meeting and must stay last, and the getters above it need the meeting information.
std::vector<Operation> Operations()
{
    // Several rows return the same result with and without the SDK, such as "false" for
    // SetHardwareEncode; there only the recorded calls tell the two cases apart. SetShareFpsLimit
    // shows how one argument becomes two calls: 7 gives a switch of 1 and the value 7, while 0
    // gives 0 and 0.
    return {
        {"GetSelfUserId", [](MeetingApp& a) { return a.GetSelfUserId(); }, {"participants.3()", "user.2()"},
         "16778240", ""},
        {"GetMeetingPassword", [](MeetingApp& a) { return a.GetMeetingPassword(); }, {"meeting.9()"}, "pw-123", ""},
        {"GetMeetingTopic", [](MeetingApp& a) { return a.GetMeetingTopic(); }, {"meeting.9()"},
         "模拟会议 987654321", ""},
        {"GetMeetingNumber", [](MeetingApp& a) { return a.GetMeetingNumber(); }, {"meeting.9()"}, "987654321", ""},
        {"SetMeetingOption", [](MeetingApp& a) { return B(a.SetMeetingOption(true)); }, {"context7.0(1)"}, "true",
         "true"},
        {"GetMeetingOption", [](MeetingApp& a) { return B(a.GetMeetingOption()); }, {"context7.1()"}, "true",
         "false"},
        {"ShowMeetingUiOption", [](MeetingApp& a) { return B(a.ShowMeetingUiOption(false)); }, {"ui.14(0)"}, "true",
         "true"},
        {"SwitchSelfVideo camera off", [](MeetingApp& a) { return B(a.SwitchSelfVideo(true)); }, {"video.1()"},
         "true", "true"},
        {"SwitchSelfVideo camera on", [](MeetingApp& a) { return B(a.SwitchSelfVideo(false)); }, {"video.2()"},
         "true", "true"},
        {"SendChatToUser", [](MeetingApp& a) { return B(a.SendChatToUser("你好", 42)); },
         {"chat.0(sink)", "chat.3(\"你好\", 42, 4)"}, "true", "true"},
        {"SaveShowNoVideoUser", [](MeetingApp& a) { return B(a.SaveShowNoVideoUser()); }, {"context4.31()"}, "true",
         "true"},
        {"UiControllerCommandA", [](MeetingApp& a) { return B(a.UiControllerCommandA()); }, {"ui.3(1, 1)"}, "true",
         "true"},
        {"UiControllerCommandB", [](MeetingApp& a) { return B(a.UiControllerCommandB()); }, {"ui.4(1, 1)"}, "true",
         "true"},
        {"ShowSharingAppSelectWnd", [](MeetingApp& a) { return B(a.ShowSharingAppSelectWnd()); }, {"share.5()"},
         "true", "true"},
        {"SetHardwareEncode", [](MeetingApp& a) { return B(a.SetHardwareEncode(true)); },
         {"context11.7(1)", "context4.26(1, 0)", "context4.26(1, 1)", "context4.26(1, 2)"}, "false", "false"},
        {"SetShareFpsLimit 0", [](MeetingApp& a) { return B(a.SetShareFpsLimit(0)); },
         {"context11.14(0)", "context11.16(0)"}, "false", "false"},
        {"SetShareFpsLimit 7", [](MeetingApp& a) { return B(a.SetShareFpsLimit(7)); },
         {"context11.14(1)", "context11.16(7)"}, "false", "false"},
        {"EnableShareCompatibleMode on", [](MeetingApp& a) { return B(a.EnableShareCompatibleMode(true)); },
         {"share.24()", "share.31(1)", "share.27(1)"}, "false", "false"},
        {"EnableShareCompatibleMode off", [](MeetingApp& a) { return B(a.EnableShareCompatibleMode(false)); }, {},
         "false", "false"},
        {"IsShareCompatibleMode", [](MeetingApp& a) { return B(a.IsShareCompatibleMode()); }, {"share.25()"},
         "true", "false"},
        {"StartScreenShare", [](MeetingApp& a) { return B(a.StartScreenShare(L"\\\\.\\DISPLAY1")); },
         {"share.2(\"\\\\.\\DISPLAY1\")"}, "true", "false"},
        {"StartRawRecording", [](MeetingApp& a) { return B(a.StartRawRecording()); }, {"recording.15()"}, "true",
         "false"},
        {"StopRawRecording", [](MeetingApp& a) { return B(a.StopRawRecording()); }, {"recording.16()"}, "true",
         "false"},
        {"LeaveMeeting", [](MeetingApp& a) { return B(a.LeaveMeeting()); }, {"meeting.4(0)"}, "false", "false"},
    };
}

}  // namespace

TEST_F(MeetingSdkTest, InMeetingOperationsForwardToTheirSdkObject)
{
    EnterMeeting();
    StandIn_Set("GeneralOption", 1);
    StandIn_Set("CompatibleMode", 1);
    for (const Operation& op : Operations()) {
        // Calls() returns the whole log, so it is emptied for each row; otherwise the calls of the
        // join and of earlier rows would be compared too.
        StandIn_ClearCallLog();
        EXPECT_EQ(op.run(*app), op.result) << op.name;
        EXPECT_EQ(Calls(), op.calls) << op.name;
        // Delivers the callbacks this row caused before the next row clears the log, so that calls
        // made in answer to them are not counted against the next operation.
        ASSERT_TRUE(Drain());
    }
}

TEST_F(MeetingSdkTest, InMeetingOperationsWithoutTheirObjectDoNothing)
{
    EnterMeeting();  // the stand-in runs a meeting, but this wrapper never started the SDK
    MeetingAppEventWin other;
    // Stored as true beforehand, so that a SaveShowNoVideoUser which wrote false without asking
    // the SDK would show at the end.
    Utility::setValue<bool>("SHOW_NOVIDEO_USER", true);
    StandIn_ClearCallLog();
    for (const Operation& op : Operations())
        EXPECT_EQ(op.run(other), op.without) << op.name;
    // One check after the loop covers all rows, because the log is not cleared between them.
    EXPECT_THAT(Calls(), ElementsAre());
    // The default is false, so a setting that was removed fails the check as well.
    EXPECT_TRUE(Utility::getValue<bool>("SHOW_NOVIDEO_USER", false));  // nothing stored
}

TEST_F(MeetingSdkTest, SaveShowNoVideoUserStoresWhatTheVideoSettingsSay)
{
    EnterMeeting();
    for (int value : {1, 0}) {
        StandIn_Set("ShowNoVideoUser", value);
        EXPECT_TRUE(app->SaveShowNoVideoUser());
        // The default is the opposite of what is expected: for 1 it is false and true must come
        // back, for 0 it is true and false must come back. A setting that was never stored
        // therefore fails in both rounds.
        EXPECT_EQ(Utility::getValue<bool>("SHOW_NOVIDEO_USER", value == 0), value == 1);
    }
}

TEST_F(MeetingSdkTest, MeetingGettersAreEmptyBeforeTheMeetingIsEntered)
{
    InitSdk();
    // StartJoin returns before the meeting is entered. No messages are pumped between it and the
    // getters below, so they are asked while the join is still pending.
    ASSERT_TRUE(app->StartJoin(SampleLogin()));
    // The join is under way: no meeting information yet.
    EXPECT_EQ(app->GetMeetingNumber(), "");
    EXPECT_EQ(app->GetMeetingTopic(), "");
    EXPECT_EQ(app->GetMeetingPassword(), "");
    ASSERT_TRUE(PumpUntil([this] { return recorder->Has("InMeeting:1"); }));
    // The same getter now answers, which shows that the empty results above came from the timing
    // and not from the login.
    EXPECT_EQ(app->GetMeetingNumber(), "987654321");
}

TEST_F(MeetingSdkTest, LeavingTheStandInsMeetingEndsItWithTheSelfLeftReason)
{
    EnterMeeting();
    HWND meeting = StandIn_MeetingWindow();
    // EnterMeeting leaves its own events in the list; without clearing them the wait below would
    // be satisfied at once.
    recorder->Clear();
    // The result is false although the meeting does end, as in the table's last row; the end
    // itself is seen through the event.
    EXPECT_FALSE(app->LeaveMeeting());
    ASSERT_TRUE(PumpUntil([this] { return !recorder->events.empty(); }));
    // Reason 1 is not a normal end (2 or 4): the login window treats it as code 0.
    EXPECT_THAT(recorder->events, ElementsAre("JoinFailed:null"));
    EXPECT_FALSE(IsWindow(meeting));
    // The meeting information goes with the meeting, so the getter is empty again, as it was
    // before the join.
    EXPECT_EQ(app->GetMeetingNumber(), "");
}

}  // namespace meeting_sdk_tests
