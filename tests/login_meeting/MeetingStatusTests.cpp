// From the back-end sign-in to the meeting and back: the sign-in result, the SDK's
// join and its failures, the meeting entered (history, the protected password, the
// companion window), the meeting's end and the program's end during a meeting.
#include <windows.h>

#include <thread>

#include "stand_ins/meeting_sdk/StandInControl.h"
#include "tests/login_meeting/LoginMeetingFixture.h"
#include "tests/ui_harness/ActivationWatch.h"
#include "tests/ui_harness/FreedMemoryCheck.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowWatch.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

using namespace LoginMeetingTest;

namespace {
const char kNumber[] = "861234567";

// A message box owned by the window (other windows share the box's class).
HWND BoxOwnedBy(HWND owner)
{
    return UiTest::FindOwnedWindow(L"Velmora", nullptr, owner);
}

// The companion presses Alt when it shows its panel (so that it may take the foreground);
// here that key would land in the next window of this thread that takes input (a
// question, the login window). Switched off while this lives.
class NoCompanionAltKey {
public:
    NoCompanionAltKey()
    {
        environment.altKey = [] {};
        MeetingWarp::SetEnvironmentForTesting(&environment);
    }
    ~NoCompanionAltKey() { MeetingWarp::SetEnvironmentForTesting(nullptr); }

private:
    MeetingWarp::Environment environment;
};
}  // namespace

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

// A code request (asked for on the phone page) that fails while a join waits shows no
// box: the join goes on into the meeting, and the meeting's end gives the login window
// back usable, with no box left behind, shown or hidden. The steps run from whichever
// loop is running (a box's, should one show); a box is only noted, never answered.
TEST_F(MeetingStatus, ACodeRequestFailingWhileAJoinWaitsLeavesNoBoxBehindTheMeeting)
{
    SignIn();
    ASSERT_TRUE(login->IsJoinPending());
    boxes.reset();
    UiTest::WindowWatch seen(L"Velmora", nullptr, hwnd);
    UiTest::ScriptedStep enter([] { return true; }, [&] { FireLoginResult(0); }, 20000);
    UiTest::ScriptedStep leave([&] { return login->GetMeetingWarp() != nullptr && StandIn_InMeeting(); },
                               [] { StandIn_EndMeeting(1); }, 20000);
    bool loginEnabled = false;
    HWND staleBox = nullptr;
    UiTest::ScriptedStep back(
        [&] { return leave.Ran() && RecordingWarp::ended == 1 && LoginVisible(); },
        [&] {
            loginEnabled = ::IsWindowEnabled(hwnd) != FALSE;
            staleBox = BoxOwnedBy(hwnd);
            if (staleBox)
                ::PostMessageW(staleBox, WM_CLOSE, 0, 0);  // so that the test ends
        },
        25000);
    int code = 10099;
    std::string error = "发送过于频繁，请稍后再试";
    PhoneResultMap reply = {{"code", &code}, {"error", &error}};
    phone->sendPhoneCodeResultEvent.Fire(&reply);  // on the UI thread: handled at once
    ASSERT_TRUE(Pump([&] { return back.Ran() && !BoxOwnedBy(hwnd); }, 30000));
    seen.Stop();
    EXPECT_FALSE(seen.EverSeen()) << seen.Describe();
    EXPECT_EQ(staleBox, nullptr) << "a box outlived the page it was about";
    EXPECT_TRUE(loginEnabled) << "the login window came back disabled";
    EXPECT_TRUE(Pump([&] { return login->FormEnabled(); }));
    EXPECT_EQ(login->GetMeetingWarp(), nullptr);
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

// A download that finishes during the meeting asks "install now?" only once the meeting
// is over, its box answered and the login window back: never under the meeting window.
// The question stands over the login window; the login window's shadow is never the
// active window, and once the question is answered the login window is active (keys
// reach it). Activation is sampled every millisecond.
TEST_F(MeetingStatus, ADownloadFinishedInTheMeetingIsAskedAboutOnceTheLoginWindowIsBackAndLeavesItActive)
{
    NoCompanionAltKey noAltKey;
    EnterMeeting();
    const HWND shadow = login->GetShadow().GetShadowWindow();
    ASSERT_NE(shadow, nullptr);
    UiTest::ActivationWatch watch;
    std::string package = "C:\\updates\\updater_9.9.9.exe";
    {
        // The handler runs at once on this thread: a question would run its loop now.
        UiTest::SystemBoxSeen seen;
        auto asked = UiTest::AnswerSystemBox(IDCANCEL, &seen, 20000);
        version->downloadFinishedEvent.Fire(&package);
        EXPECT_FALSE(asked->Ran()) << "asked during the meeting: " << WideToUtf8(seen.text);
    }
    EXPECT_TRUE(login->IsInstallQuestionHeld());

    UiTest::SystemBoxSeen shown;
    struct {
        bool endBoxGone = false;
        bool loginShown = false;
        bool meetingGone = false;
    } atQuestion;
    auto answer = UiTest::AnswerSystemBox(IDCANCEL, &shown, 60000, [&] {
        atQuestion = {!BoxOwnedBy(hwnd) && boxes->texts.size() == 1, LoginVisible(),
                      RecordingWarp::ended == 1 && !StandIn_InMeeting()};
    });
    StandIn_EndMeeting(2);
    ASSERT_TRUE(Pump([&] { return answer->Ran() && !UiTest::FindSystemBox() && ::IsWindowEnabled(hwnd); }, 60000))
        << "the question was never asked after the meeting";
    EXPECT_EQ(shown.text, Utility::translate(L"%[download compeleted, is it install now?]"));
    EXPECT_EQ(shown.owner, hwnd);
    EXPECT_TRUE(atQuestion.endBoxGone) << "asked beside the meeting's end box";
    EXPECT_TRUE(atQuestion.loginShown);
    EXPECT_TRUE(atQuestion.meetingGone);
    EXPECT_EQ(boxes->texts, std::vector<std::wstring>{L"The meeting has ended"});
    EXPECT_FALSE(login->IsInstallQuestionHeld());
    EXPECT_TRUE(Pump([&] { return ::GetActiveWindow() == hwnd && ::GetForegroundWindow() == hwnd; }))
        << "active " << ::GetActiveWindow() << ", the login window " << hwnd << ", its shadow " << shadow;
    watch.Stop();
    EXPECT_FALSE(watch.EverActive(shadow)) << "the shadow " << shadow << " was active: " << watch.Describe();
    EXPECT_TRUE(login->FormEnabled());
}

// An update question and a join never overlap. The check's answer that comes during a
// meeting is asked only once the meeting is over and the login window is back; a join
// asked for while the question is open (a lesson card clicked beside it) waits until
// the question has been answered, then goes on.
TEST_F(MeetingStatus, AnUpdateQuestionIsNeverOpenUnderAJoinOrAMeeting)
{
    VersionInfo offer;
    offer.version = "9.9.9";
    offer.url = offer.downloadUrl = "http://127.0.0.1:9/updater.exe";
    offer.updatetype = 2;  // always asked
    version->getVersionInfo() = offer;
    NoCompanionAltKey noAltKey;
    const std::wstring question = Utility::translate(L"%[find new version, download it now]");

    // During the meeting: nothing asked (the handler runs at once on this thread).
    EnterMeeting();
    {
        UiTest::SystemBoxSeen seen;
        auto answer = UiTest::AnswerSystemBox(IDCANCEL, &seen, 20000);
        version->newVersionEvent.Fire(&offer);
        EXPECT_FALSE(answer->Ran()) << "asked during the meeting: " << WideToUtf8(seen.text);
    }

    // The user leaves: the question comes once the login window is back.
    UiTest::SystemBoxSeen shown;
    struct {
        bool meetingGone = false;
        bool loginShown = false;
    } atQuestion;
    auto answer = UiTest::AnswerSystemBox(IDCANCEL, &shown, 20000, [&] {
        atQuestion = {login->GetMeetingWarp() == nullptr && !StandIn_InMeeting(), LoginVisible()};
    });
    StandIn_EndMeeting(1);
    ASSERT_TRUE(Pump([&] { return answer->Ran() && !UiTest::FindSystemBox() && ::IsWindowEnabled(hwnd); }, 25000))
        << "the offer was never asked after the meeting";
    EXPECT_EQ(shown.text, question);
    EXPECT_TRUE(atQuestion.meetingGone);
    EXPECT_TRUE(atQuestion.loginShown);
    EXPECT_TRUE(boxes->texts.empty());
    EXPECT_FALSE(login->IsUpdateOfferHeld());

    // Offered again: a join asked for while the question is open waits.
    ASSERT_TRUE(Pump([&] { return login->FormEnabled(); }));
    const int loginsBefore = room->logins;
    struct {
        bool joinAsked = false;
        int signInsUnderTheQuestion = -1;
        bool pendingUnderTheQuestion = false;
    } underQuestion;
    UiTest::ScriptedStep joinBeside([] { return UiTest::FindSystemBox() != nullptr; },
                                    [&] {
                                        underQuestion.joinAsked = login->JoinAsAsked();
                                        underQuestion.signInsUnderTheQuestion = room->logins - loginsBefore;
                                        underQuestion.pendingUnderTheQuestion = login->IsJoinPending();
                                    },
                                    20000);
    UiTest::ScriptedStep cancel([&] { return joinBeside.Ran() && UiTest::FindSystemBox() != nullptr; },
                                [] { ::PostMessageW(UiTest::FindSystemBox(), WM_COMMAND, IDCANCEL, 0); }, 20000);
    version->newVersionEvent.Fire(&offer);  // the question runs now
    ASSERT_TRUE(joinBeside.Ran());
    ASSERT_TRUE(cancel.Ran());
    EXPECT_TRUE(underQuestion.joinAsked);
    EXPECT_EQ(underQuestion.signInsUnderTheQuestion, 0) << "the join went on under the open question";
    EXPECT_TRUE(underQuestion.pendingUnderTheQuestion);
    // Answered: the join goes on by itself.
    EXPECT_TRUE(Pump([&] { return room->logins == loginsBefore + 1; })) << "the waiting join never went on";
    EXPECT_EQ(room->lastLogin.channelNum, kNumber);
}

// A close asked for (WM_CLOSE, as the task bar sends it) while a join waits for the
// update question ends the question as its Cancel would, and the window goes: the
// waiting join never starts (neither the SDK's authentication nor the sign-in).
TEST_F(MeetingStatus, AJoinWaitingForTheUpdateQuestionDoesNotStartOnceACloseIsAsked)
{
    VersionInfo offer;
    offer.version = "9.9.9";
    offer.url = offer.downloadUrl = "http://127.0.0.1:9/updater.exe";
    offer.updatetype = 2;  // always asked
    version->getVersionInfo() = offer;
    version->downloads.clear();
    ASSERT_NE(OpenReady(), nullptr);
    StandIn_ClearCallLog();
    bool joinWaited = false;
    UiTest::ScriptedStep joinThenClose([] { return UiTest::FindSystemBox() != nullptr; },
                                       [&] {
                                           JoinAs(Utf8ToWide(kNumber), L"Ada");
                                           joinWaited = login->IsJoinPending() && room->logins == 0;
                                           ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
                                       },
                                       20000);
    // Only when the close leaves the question open (as it must not) is it answered here,
    // after a bound that only ends the hang, so that the test ends.
    DWORD closedAt = 0;
    bool leftOpen = false;
    UiTest::ScriptedStep endLeftOpen(
        [&] {
            if (joinThenClose.Ran() && !closedAt)
                closedAt = ::GetTickCount();
            return closedAt && ::GetTickCount() - closedAt > 60000 && UiTest::FindSystemBox();
        },
        [&] {
            leftOpen = true;
            ::PostMessageW(UiTest::FindSystemBox(), WM_COMMAND, IDCANCEL, 0);
        },
        120000);
    version->newVersionEvent.Fire(&offer);  // the question runs now
    ASSERT_TRUE(joinThenClose.Ran());
    EXPECT_TRUE(joinWaited);
    EXPECT_FALSE(leftOpen) << "the question stayed open after the close";
    // Once the window has gone, nothing of it can start a join any more.
    EXPECT_TRUE(Pump([&] { return !::IsWindow(hwnd); }, 60000)) << "the close was dropped";
    EXPECT_EQ(UiTest::FindSystemBox(), nullptr);
    EXPECT_EQ(room->logins, 0) << "the join went on after the close";
    EXPECT_TRUE(CallsOf("SDKAuth").empty()) << "the join went on after the close";
    EXPECT_TRUE(version->downloads.empty()) << "the question was not ended as its Cancel";
    MSG quit;
    ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // the window's end posts it
    hwnd = nullptr;
    login = nullptr;
}
