// From the back-end sign-in to the meeting and back: the sign-in result, the SDK's
// join and its failures, the meeting entered (history, the protected password, the
// companion window), the meeting's end and the program's end during a meeting.
#include <windows.h>

#include <thread>

#include "stand_ins/meeting_sdk/StandInControl.h"
#include "tests/login_meeting/LoginMeetingFixture.h"
#include "tests/ui_harness/FreedMemoryCheck.h"
#include "tests/ui_harness/ModalScript.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

using namespace LoginMeetingTest;

namespace {
const char kNumber[] = "861234567";
}

class MeetingStatus : public LoginMeetingFixture {
protected:
    // Ready, the form filled and joined: the back end has been asked to sign in.
    void SignIn(const std::wstring& password = L"pw-7Q")
    {
        ASSERT_NE(OpenReady(), nullptr);
        login->Type(L"edit_meetingpsw", password);
        JoinAs(Utf8ToWide(kNumber), L"Ada");
        ASSERT_TRUE(Pump([&] { return room->logins == 1; }));
    }
    void EnterMeeting()
    {
        SignIn();
        FireLoginResult(0);
        ASSERT_TRUE(Pump([&] { return login->GetMeetingWarp() != nullptr; }));
    }
    bool Refused()
    {
        return Pump([&] { return !boxes->texts.empty() && login->FormEnabled() && LoginVisible(); });
    }
};

TEST_F(MeetingStatus, RefusalsOfTheSignInOrTheJoinShowTheirBoxAndResetTheRoom)
{
    const struct {
        const char* what;
        int signInCode;
        std::string message;
        const char* standInKey;
        int standInValue;
        std::wstring box;
    } cases[] = {
        {"back end 10009", 10009, "会议不存在或已结束", nullptr, 0, L"会议不存在或已结束"},
        {"join refused", 0, "", "Join", 1, L"Joining the meeting failed, please retry"},
        {"failure 3", 0, "", "JoinOutcome", 3, L"Error code: 3"},
        {"failure 6", 0, "", "JoinOutcome", 6, L"The meeting is closed"},
        {"failure 8 after a refused sign-in", 1, "no", "JoinOutcome", 8, L"The meeting does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SignIn();
        if (c.standInKey)
            StandIn_Set(c.standInKey, c.standInValue);
        FireLoginResult(c.signInCode, c.message);
        ASSERT_TRUE(Refused());
        EXPECT_EQ(boxes->texts, std::vector<std::wstring>{c.box});
        EXPECT_EQ(login->IsLoginOk(), c.signInCode == 0);
        EXPECT_FALSE(login->IsJoinPending());
        EXPECT_EQ(login->GetMeetingWarp(), nullptr);
        // The room's records are reset (the login result's address with them).
        EXPECT_EQ(room->result.meetingInfoURL, "");
        EXPECT_EQ(room->result.channelNum, "");
        EXPECT_EQ(CallsOf("meeting.2(").size(), c.signInCode == 10009 ? 0u : 1u);
        Close();
        StandIn_Reset();
        boxes->texts.clear();
        room->result.meetingInfoURL = "http://127.0.0.1/web/meeting-panel/index.html";
        room->result.channelNum = "kept until reset";
        room->logins = 0;
    }
}

TEST_F(MeetingStatus, EnteringTheMeetingHidesTheLoginRemembersItAndTakesOverTheMeetingWindow)
{
    Utility::setValue<Utility::StringPairList>(
        "history", {{"555000111", "other"}, {kNumber, "old topic"}, {"777000222", "third"}, {kNumber, "old topic"}});
    EnterMeeting();
    EXPECT_FALSE(LoginVisible());
    EXPECT_FALSE(login->IsJoinPending());
    EXPECT_TRUE(login->IsLoginOk());
    EXPECT_TRUE(boxes->texts.empty());

    // The companion holds the stand-in's meeting window, shown with the product's title.
    const HWND meeting = StandIn_MeetingWindow();
    ASSERT_NE(meeting, nullptr);
    ASSERT_NE(RecordingWarp::last, nullptr);
    EXPECT_EQ(RecordingWarp::made, 1);
    EXPECT_EQ(RecordingWarp::last->GetWindowHandle(), meeting);
    EXPECT_TRUE(RecordingWarp::last->IsInited());
    EXPECT_TRUE(RecordingWarp::last->IsLoginOk());
    EXPECT_EQ(RecordingWarp::last->GetWebUrl(), "http://127.0.0.1/web/meeting-panel/index.html");
    EXPECT_NE(RecordingWarp::last->GetControlPanel(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(meeting));
    wchar_t title[64] = {};
    ::GetWindowTextW(meeting, title, 64);
    EXPECT_STREQ(title, MeetingWarp::kAppTitle);

    // History: this meeting first under its topic, the old entries of its number gone.
    const auto history = Utility::getValue<Utility::StringPairList>("history", {});
    const std::string topic = MeetingApp::GetInstance()->GetMeetingTopic();
    ASSERT_FALSE(topic.empty());
    const Utility::StringPairList expected = {{kNumber, topic}, {"555000111", "other"}, {"777000222", "third"}};
    EXPECT_EQ(history, expected);

    // The password is stored protected for this user, never in the clear.
    const auto passwords = Utility::getValue<Utility::StringMap>("history2", {});
    ASSERT_EQ(passwords.count(kNumber), 1u);
    const std::string stored = passwords.at(kNumber);
    EXPECT_EQ(stored.compare(0, 6, "dpapi:"), 0) << stored;
    EXPECT_EQ(stored.find("pw-7Q"), std::string::npos);
    std::string plain;
    ASSERT_TRUE(Utility::unprotectForUser(stored.substr(6), &plain));
    EXPECT_EQ(plain, "pw-7Q");
    // ... and it is what the form uses for this number next time.
    login->Type(L"edit_meetingpsw", L"");
    login->SetLoginInfo();
    EXPECT_EQ(login->GetLoginInfo()->meetingPassword, "pw-7Q");
}

TEST_F(MeetingStatus, TheEndOfTheMeetingBringsTheLoginWindowBackAfterItsBox)
{
    const struct {
        int reason;
        std::vector<std::wstring> boxes;
    } cases[] = {
        {2, {L"The meeting has ended"}},
        {4, {L"Nobody attended the meeting"}},
        {1, {}},  // left by the user: no box
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EnterMeeting();
        StandIn_EndMeeting(c.reason);
        ASSERT_TRUE(Pump([&] { return LoginVisible() && login->FormEnabled() && !StandIn_InMeeting() &&
                                      boxes->texts.size() == c.boxes.size() && RecordingWarp::ended == 1; }));
        EXPECT_EQ(boxes->texts, c.boxes);
        EXPECT_EQ(login->GetMeetingWarp(), nullptr);
        EXPECT_EQ(RecordingWarp::endedKnowingLogin, 1);  // it told the login window
        EXPECT_EQ(room->result.meetingInfoURL, "");
        EXPECT_FALSE(login->IsJoinPending());
        Close();
        StandIn_Reset();
        boxes->texts.clear();
        RecordingWarp::made = RecordingWarp::ended = RecordingWarp::endedKnowingLogin = 0;
        room->result.meetingInfoURL = "http://127.0.0.1/web/meeting-panel/index.html";
        room->logins = 0;
    }
}

// The host ends the meeting while the agenda selector runs modally over a meeting window
// the SDK keeps: by the time the "meeting has ended" box shows, the companion has ended
// (the agenda window destroyed, its own window with its timers gone, the kept window
// enabled again), and nothing closes the kept window (it serves the next meeting).
TEST_F(MeetingStatus, TheHostsEndInAKeptWindowEndsTheCompanionBeforeTheBoxShows)
{
    UiTest::FreedMemoryCheck check;
    StandIn_Set("KeepMeetingWindow", 1);
    EnterMeeting();
    const HWND kept = StandIn_MeetingWindow();
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(RecordingWarp::last, nullptr);
    const HWND companionWindow = RecordingWarp::last->GetCompanionWindow();
    ASSERT_TRUE(::IsWindow(companionWindow));
    const int closesBefore = StandIn_MeetingWindowCloses();
    room->agenda.selectorEnabled = true;
    HWND agenda = nullptr;
    UiTest::ScriptedStep endMeeting(
        [&] {
            agenda = ::FindWindowW(L"Agenda", nullptr);
            return agenda && ::IsWindowVisible(agenda);
        },
        [&] { StandIn_EndMeeting(2); }, 10000);
    struct {
        bool seen = false;
        bool agendaWindow = true;
        bool companion = true;
        bool companionWindow = true;
        bool keptEnabled = false;
        int closes = -1;
    } atBox;
    boxes->onBox = [&](HWND) {
        atBox.seen = true;
        atBox.agendaWindow = agenda && ::IsWindow(agenda);
        atBox.companion = RecordingWarp::last != nullptr;
        atBox.companionWindow = ::IsWindow(companionWindow) != FALSE;
        atBox.keptEnabled = ::IsWindowEnabled(kept) != FALSE;
        atBox.closes = StandIn_MeetingWindowCloses() - closesBefore;
    };
    std::thread([] { room->agendaResultEvent.Fire(nullptr); }).join();
    ASSERT_TRUE(Pump([&] { return atBox.seen && LoginVisible() && login->FormEnabled() && RecordingWarp::ended == 1; },
                     20000));
    ASSERT_TRUE(endMeeting.Ran());
    EXPECT_EQ(boxes->texts, std::vector<std::wstring>{L"The meeting has ended"});
    EXPECT_FALSE(atBox.agendaWindow) << "the agenda window was still there under the box";
    EXPECT_FALSE(atBox.companion) << "the companion was still there under the box";
    EXPECT_FALSE(atBox.companionWindow) << "the companion's timers' window was still there under the box";
    EXPECT_TRUE(atBox.keptEnabled) << "the kept meeting window was disabled under the box";
    EXPECT_EQ(atBox.closes, 0);
    EXPECT_EQ(RecordingWarp::endedKnowingLogin, 1);
    EXPECT_EQ(login->GetMeetingWarp(), nullptr);
    // A close would have been posted after the box, ahead of the companion's end.
    EXPECT_EQ(StandIn_MeetingWindowCloses() - closesBefore, 0) << "the kept meeting window was sent WM_CLOSE";
    EXPECT_EQ(::FindWindowW(L"Agenda", nullptr), nullptr);
    EXPECT_TRUE(::IsWindow(kept));
    EXPECT_EQ(check.UncheckedBlocks(), 0u);
}

TEST_F(MeetingStatus, ADownloadedUpdateIsInstalledInsteadOfTheEndOrFailureHandling)
{
    EnterMeeting();
    login->updateReady = true;
    int reason = 2;
    MeetingApp::GetInstance()->MeetingEndedEvent.Fire(&reason);
    int code = 8;
    MeetingApp::GetInstance()->JoinFailedEvent.Fire(&code);
    EXPECT_EQ(login->updatesStarted, 2);
    EXPECT_TRUE(boxes->texts.empty());
    EXPECT_FALSE(LoginVisible());
    EXPECT_NE(login->GetMeetingWarp(), nullptr);
    EXPECT_EQ(room->result.meetingInfoURL, "http://127.0.0.1/web/meeting-panel/index.html");
}

// The companion ends before the SDK is torn down: its last calls (the participant's own
// background put back, the video setting stored) reach live objects, and nothing is
// called once the SDK's objects are destroyed.
TEST_F(MeetingStatus, ClosingTheProgramInAMeetingLetsTheSdkCleanUpWithoutCallingTheLoginWindow)
{
    room->result.bgMode = 2;  // the room's blur, taken back at the end
    EnterMeeting();
    ASSERT_NE(StandIn_MeetingWindow(), nullptr);
    StandIn_ClearCallLog();
    Close();  // the login window goes; its end tears the SDK down
    EXPECT_EQ(StandIn_MeetingWindow(), nullptr);
    EXPECT_EQ(RecordingWarp::ended, 1);
    EXPECT_EQ(RecordingWarp::endedKnowingLogin, 0);
    EXPECT_EQ(CallsOf("CleanUPSDK").size(), 1u);
    EXPECT_EQ(StandIn_FaultText(), "") << "a call reached a destroyed SDK object";
    // Its end came first: its last calls precede the services' destruction.
    const auto calls = CallsOf("");
    const auto at = [&](const std::string& prefix) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].compare(0, prefix.size(), prefix) == 0)
                return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(at("context4.31("), 0);
    EXPECT_LT(at("context4.31("), at("DestroySettingService("));
    EXPECT_EQ(CallsOf("CreateSettingService(").size(), 0u);  // nothing made during the clean-up
}

TEST_F(MeetingStatus, TheUserClosingTheMeetingWindowBringsTheLoginWindowBack)
{
    EnterMeeting();
    ::PostMessageW(StandIn_MeetingWindow(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(Pump([&] { return LoginVisible() && login->FormEnabled() && RecordingWarp::ended == 1; }));
    EXPECT_EQ(login->GetMeetingWarp(), nullptr);
    EXPECT_TRUE(boxes->texts.empty());
}
