// Runs of Brisvane.exe against the fake back end (which offers an update at every start)
// and the stand-in sdk.dll: the update's questions stand in front of the window the user
// sees, proven on the screen by a click through the X server at the question's button
// (a covered question never hears it; the settings panel's gear and update button are
// clicked there too, as a user does), and a close of a window that owns a running
// question ends the question and the program; a key held since before a question opened
// does not answer it.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_servers/backend/FakeBackend.h"
#include "tests/program/ProgramHarness.h"
#include "tests/road/RoadDriver.h"
#include "tests/ui_harness/RowName.h"
#include "utils/Utility.h"

namespace {

using Road::AnswerOnTheScreen;
using Road::ClickCheckForUpdates;
using Road::GearOnScreen;
using Road::kLoginTitle;
using Road::kMeetingClass;
using Road::kPhoneWindowClass;
using Road::UnopenedPanelWatch;
using Road::WaitForPanel;
using Road::WaitForPlainGear;
using Road::WaitForUpdateButton;
using Road::WindowState;

// Every wait for what a step expects; only a hang ends there.
constexpr int kBoundMs = 60000;
const char kPackage[] = "Brisvane_1.23.12001_setup.exe";  // the fake's offered download

class QuestionRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuietCrashes();
        ASSERT_TRUE(backend.Start());
    }

    // The program started without a link; `signedIn` leaves in its settings what the
    // phone sign-in by code stores (the token, protected, and the user's names), so that
    // it signs in by that token and opens the lesson window.
    std::unique_ptr<Program> Start(bool signedIn)
    {
        appData = std::make_unique<TempFolder>(L"question_run");
        const std::wstring data = DataDir(*appData);
        CreateDirectoryW(data.c_str(), nullptr);
        nlohmann::json config = {{"version", Utility::kVersion},
                                 {"debug", 1},
                                 {"BackendTestHost", backend.HostSetting()},
                                 {"WebHost", backend.HostSetting()},
                                 {"UpdateTestHost", backend.HostSetting()}};
        if (signedIn) {
            const nlohmann::json user = backend.PhoneLoginReply()["data"];
            config["token"] = "dpapi:" + Utility::protectForUser(fake_backend::kIssuedToken);
            config["realname"] = user.value("realname", std::string());
            config["hospitalname"] = user.value("hospitalname", std::string());
        }
        EXPECT_TRUE(WriteAll(data + L"\\cfg.json", config.dump()));
        return std::make_unique<Program>(appData->Path(), std::vector<std::wstring>{L"BRISVANE_SDK_SCENARIO=join=ok"});
    }
    std::string Log() { return appData ? ReadAll(FindLogFile(*appData)) : std::string(); }

    // The lesson window, shown.
    HWND WaitForLessons(const Program& program)
    {
        HWND lessons = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            lessons = program.FindWindowOf(kPhoneWindowClass);
            return (lessons && IsWindowVisible(lessons)) || !program.Running();
        }, kBoundMs)) << "no lesson window\n" << Log();
        return lessons && IsWindowVisible(lessons) ? lessons : nullptr;
    }

    // The update's question of the language key (Road::WaitForUpdateQuestion).
    HWND WaitForQuestion(const Program& program, const std::string& key)
    {
        return Road::WaitForUpdateQuestion(program, key, [this] { return Log(); });
    }

    fake_backend::FakeBackend backend;
    std::unique_ptr<TempFolder> appData;
};

// A start signed in by the remembered token while an update is on offer: the question
// stands over the lesson window (owned by it) and takes a click there; a card's join then
// enters the meeting. The download it started ends in the meeting: nothing is asked
// while the meeting shows; once the user leaves it, "install now?" stands over the lesson
// window and takes a click there.
TEST_F(QuestionRun, ATokenStartAsksOverTheLessonWindowAndADownloadEndingInTheMeetingAsksOnceItIsBack)
{
    fake_backend::Scenario held;
    held.holdAt = {4096};
    held.holdTrickleMs = 1000;
    backend.SetScenario(std::string("downloads/") + kPackage, held);
    auto program = Start(true);
    const HWND lessons = WaitForLessons(*program);
    ASSERT_NE(lessons, nullptr);

    const HWND offer = WaitForQuestion(*program, "find new version, download it now");
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(GetWindow(offer, GW_OWNER), lessons) << "the question is not the lesson window's";
    ASSERT_TRUE(AnswerOnTheScreen(offer, IDOK)) << "the question is covered: the click went elsewhere\n"
                                                << Road::DescribeWindows(*program);
    ASSERT_TRUE(backend.WaitForDownloadHeld(1, kBoundMs)) << "the download did not start\n" << Log();

    // The user puts the update window aside (its minimise button), and the first card's
    // join enters its meeting.
    const HWND update = program->FindWindowOf(L"update");
    ASSERT_NE(update, nullptr) << "no update window";
    PostMessageW(update, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitFor([&] { return IsIconic(update) != FALSE; }, kBoundMs));
    Road::LessonCards cards;
    ASSERT_TRUE(WaitFor([&] {
        cards = Road::ReadLessonCards(lessons);
        return cards.Found(1) && IsWindowEnabled(lessons);
    }, kBoundMs)) << "no lesson cards on the lesson window";
    // The first card (the morning's first period, three lessons long) has its join
    // button here on the 1120-wide design.
    ClickAt(lessons, POINT{static_cast<LONG>(831 * cards.scale), static_cast<LONG>(528 * cards.scale)});
    const HWND meeting = Road::WaitForMeeting(*program, kBoundMs);
    ASSERT_NE(meeting, nullptr) << Log();

    // The download ends in the meeting: its window goes, and nothing is asked.
    backend.ReleaseDownload();
    ASSERT_TRUE(WaitFor([&] {
        return !program->FindWindowOf(L"update") || program->FindWindowOf(L"#32770") || !program->Running();
    }, kBoundMs)) << "the download did not end\n" << Log();
    const HWND early = program->FindWindowOf(L"#32770");
    EXPECT_EQ(early, nullptr) << "asked while the meeting shows: " << (early ? Narrow(SystemBoxMessage(early)) : "");
    EXPECT_TRUE(IsWindowVisible(meeting));

    // The user leaves the meeting: the question over the lesson window, once it is back.
    PostMessageW(meeting, WM_CLOSE, 0, 0);
    const HWND install = WaitForQuestion(*program, "download compeleted, is it install now?");
    ASSERT_NE(install, nullptr);
    EXPECT_FALSE(IsWindow(meeting) && IsWindowVisible(meeting)) << "asked while the meeting shows";
    EXPECT_TRUE(IsWindowVisible(lessons));
    EXPECT_EQ(GetWindow(install, GW_OWNER), lessons) << "the question is not the lesson window's";
    ASSERT_TRUE(AnswerOnTheScreen(install, IDCANCEL)) << "the question is covered: the click went elsewhere\n"
                                                      << Road::DescribeWindows(*program);
    EXPECT_TRUE(WaitFor([&] {
        const HWND box = program->FindWindowOf(L"#32770");
        return IsWindowEnabled(lessons) && (!box || !IsWindowVisible(box));
    }, kBoundMs)) << "the lesson window is not usable again\n" << Road::DescribeWindows(*program);

    // Closing the lesson window of a signed-in user ends the program.
    PostMessageW(lessons, WM_CLOSE, 0, 0);
    EXPECT_EQ(program->WaitForExit(kBoundMs), 0u) << Log();
}

// A close (WM_CLOSE, as the task bar sends it) of the window the user sees while it owns
// the update's question: the question ends as its Cancel would, and the program ends
// with no box left behind.
TEST_F(QuestionRun, ACloseOfTheWindowThatOwnsTheQuestionEndsTheQuestionAndTheProgram)
{
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "the lesson window" : "the login window");
        auto program = Start(signedIn);
        const HWND user = signedIn ? WaitForLessons(*program) : program->WaitForLoginWindow(kBoundMs);
        ASSERT_NE(user, nullptr) << Log();
        const HWND question = WaitForQuestion(*program, "find new version, download it now");
        ASSERT_NE(question, nullptr);
        PostMessageW(user, WM_CLOSE, 0, 0);
        EXPECT_EQ(program->WaitForExit(kBoundMs), 0u) << "the program still runs with its question open\n"
                                                      << Road::DescribeWindows(*program) << Log();
        EXPECT_FALSE(program->Running());
        EXPECT_TRUE(backend.RequestsTo(std::string("downloads/") + kPackage).empty()) << "the close downloaded";
        program.reset();
        backend.ClearRequests();
    }
}

// The program's top-level windows of a class, shown or not.
size_t WindowsOf(const Program& program, const wchar_t* className)
{
    struct Count {
        DWORD pid;
        const wchar_t* className;
        size_t found;
    } count{program.Pid(), className, 0};
    EnumWindows(
        [](HWND hwnd, LPARAM data) {
            auto* c = reinterpret_cast<Count*>(data);
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            wchar_t name[64] = {};
            GetClassNameW(hwnd, name, 64);
            if (pid == c->pid && std::wstring(name) == c->className)
                ++c->found;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.found;
}

// A press held on `at` through the X server until the window that takes it holds the
// mouse (the framework captures it for the pressed control), then released; true once
// the release has been handled too (the capture let go).
::testing::AssertionResult HeldClick(HWND taker, POINT at)
{
    GUITHREADINFO info = {};
    const auto capture = [&] {
        info = GUITHREADINFO{};
        info.cbSize = sizeof(info);
        return GetGUIThreadInfo(GetWindowThreadProcessId(taker, nullptr), &info) ? info.hwndCapture : nullptr;
    };
    if (!XPress(at))
        return ::testing::AssertionFailure() << "the press through the X server failed";
    if (!WaitFor([&] { return capture() == taker; }, kBoundMs)) {
        XRelease();
        return ::testing::AssertionFailure() << "the press at " << at.x << "," << at.y << " never reached "
                                             << WindowState(taker) << ": the mouse is held by " << capture();
    }
    if (!XRelease())
        return ::testing::AssertionFailure() << "the release through the X server failed";
    if (!WaitFor([&] { return capture() != taker; }, kBoundMs))
        return ::testing::AssertionFailure() << "the release was never handled: " << WindowState(taker)
                                             << " still holds the mouse";
    return ::testing::AssertionSuccess();
}

// The user's "Check for updates" while the start-up check's reply is late (held by the
// fake back end, a blank now and then so that the client waits): one question per
// version. The start-up check's answer for a version that the user's check asked about
// meanwhile, or that is downloading or downloaded, is dropped; and the user's answer
// when the start-up question came first. A check asked for later asks again. The check
// is the settings panel's, clicked through the X server; the panel stays hidden until
// its gear is clicked. One row per answer, each a program run of its own.
struct LateAnswer {
    const char* row;  // the row's name
    const char* name;
    bool autoupdate;        // the system box; its Cancel downloads in the background
    int answer;             // to the first question
    bool downloadEnds;      // the download let go before the late answer comes
    bool lateWhileAsking;   // the late answer comes while the first question is open
    bool usersReplyLate;    // the user's check is answered late, after the start-up one
    const char* laterAsks;  // what a check asked for at the end asks (null: no check)
    size_t downloads;
};

// (No ';' in what it prints: CTest's test name takes it, and a CMake list would split it.)
void PrintTo(const LateAnswer& row, std::ostream* out)
{
    *out << row.name;
}

class AStartUpCheckAnsweredLate : public QuestionRun, public testing::WithParamInterface<LateAnswer> {};

TEST_P(AStartUpCheckAnsweredLate, AsksNothingTheUsersCheckAskedMeanwhile)
{
    const std::string download = std::string("downloads/") + kPackage;
    const LateAnswer& row = GetParam();
    backend.ClearScenarios();
    backend.ClearRequests();
    fake_backend::Scenario late;
    late.holdRequests = row.usersReplyLate ? std::vector<int>{1, 2} : std::vector<int>{1};
    late.holdTrickleMs = 500;
    if (row.autoupdate) {
        nlohmann::json app = backend.UpdateReply()["data"]["app"];
        app["autoupdate"] = 1;
        late.dataPatch = {{"app", app}};
    }
    backend.SetScenario("appupdate", late);
    fake_backend::Scenario held;
    held.holdAt = {4096};
    held.holdTrickleMs = 1000;
    backend.SetScenario(download, held);
    const size_t repliesHeld = backend.ReplyHoldsReached("appupdate");
    const size_t downloadsHeld = backend.DownloadHoldsReached();

    auto program = Start(false);
    UnopenedPanelWatch unopened(*program);
    const HWND login = program->WaitForLoginWindow(kBoundMs);
    ASSERT_NE(login, nullptr) << Log();
    ASSERT_TRUE(backend.WaitForReplyHeld("appupdate", repliesHeld + 1, kBoundMs))
        << "the start-up check was not sent\n" << Log();
    ASSERT_TRUE(ClickCheckForUpdates(*program, login, &unopened)) << Road::DescribeWindows(*program) << Log();
    ASSERT_TRUE(backend.WaitForRequests("appupdate", 2, kBoundMs)) << "the user's check was not sent\n" << Log();
    if (row.usersReplyLate) {
        ASSERT_TRUE(backend.WaitForReplyHeld("appupdate", repliesHeld + 2, kBoundMs));
        backend.ReleaseReply("appupdate");  // the start-up check's
    }

    const HWND question = WaitForQuestion(*program, "find new version, download it now");
    ASSERT_NE(question, nullptr);
    if (row.lateWhileAsking) {
        backend.ReleaseReply("appupdate");
        ASSERT_TRUE(WaitFor([&] {
            const std::string log = Log();
            return log.find("is dropped") != std::string::npos ||
                   log.find("waits until the user's window is back and free") != std::string::npos;
        }, kBoundMs)) << "the late answer did not reach the program\n" << Log();
    }
    ASSERT_TRUE(AnswerOnTheScreen(question, row.answer)) << Road::DescribeWindows(*program);
    if (row.downloads > 0) {
        ASSERT_TRUE(backend.WaitForDownloadHeld(downloadsHeld + 1, kBoundMs))
            << "the download did not start\n" << Log();
    }
    if (row.downloadEnds) {
        backend.ReleaseDownload();
        const HWND install = WaitForQuestion(*program, "download compeleted, is it install now?");
        ASSERT_NE(install, nullptr);
        ASSERT_TRUE(AnswerOnTheScreen(install, IDCANCEL)) << Road::DescribeWindows(*program);
    }
    if (!row.lateWhileAsking)
        backend.ReleaseReply("appupdate");  // the late one

    // The late answer handled: dropped, or (the fault) asked again.
    HWND again = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        again = program->FindWindowOf(L"#32770");
        return Log().find("is dropped") != std::string::npos || (again && IsWindowVisible(again)) ||
               !program->Running();
    }, kBoundMs)) << "the late answer was not handled\n" << Log();
    ASSERT_TRUE(program->Running()) << Log();
    again = program->FindWindowOf(L"#32770");
    EXPECT_FALSE(again && IsWindowVisible(again)) << "asked again: " << Narrow(SystemBoxMessage(again)) << "\n"
                                                  << Log();
    EXPECT_EQ(WindowsOf(*program, L"update"), row.downloads > 0 && !row.downloadEnds ? 1u : 0u)
        << Road::DescribeWindows(*program);
    EXPECT_EQ(backend.RequestsTo(download).size(), row.downloads);

    if (row.laterAsks) {
        ASSERT_TRUE(ClickCheckForUpdates(*program, login)) << Road::DescribeWindows(*program) << Log();
        const HWND later = WaitForQuestion(*program, row.laterAsks);
        ASSERT_NE(later, nullptr);
        ASSERT_TRUE(AnswerOnTheScreen(later, IDCANCEL)) << Road::DescribeWindows(*program);
        EXPECT_EQ(backend.RequestsTo(download).size(), row.downloads);
    }

    PostMessageW(login, WM_CLOSE, 0, 0);
    EXPECT_EQ(program->WaitForExit(kBoundMs), 0u) << Road::DescribeWindows(*program) << Log();
    unopened.Stop();
    program.reset();
    backend.ReleaseHolds();
}

INSTANTIATE_TEST_SUITE_P(
    QuestionRun, AStartUpCheckAnsweredLate,
    testing::Values(
        LateAnswer{"OkTheDownloadRuns", "OK: the download runs", false, IDOK, false, false, false, nullptr, 1},
        LateAnswer{"OkTheDownloadHasEnded", "OK: the download has ended", false, IDOK, true, false, false,
                   "find new package, install it now", 1},
        LateAnswer{"Cancel", "Cancel", false, IDCANCEL, false, false, false, "find new version, download it now", 0},
        LateAnswer{"TheLateAnswerComesWhileTheQuestionIsOpenOk",
                   "the late answer comes while the question is open, OK", false, IDOK, false, true, false, nullptr,
                   1},
        LateAnswer{"CancelOfAnAutoupdateDownloadsInTheBackground",
                   "Cancel of an autoupdate: the download runs in the background", true, IDCANCEL, false, false, false,
                   nullptr, 1},
        LateAnswer{"TheStartUpQuestionFirstOkTheUsersAnswerComesLate",
                   "the start-up question first, OK, the user's answer comes late", false, IDOK, false, false, true,
                   nullptr, 1}),
    UiTest::RowName());

// A person's clicks on the settings panel, each held a moment, through the X server:
// the gear's opens the panel and the next one closes it. A press held on "Check for
// updates" while the login window is hit-tested (as the framework does itself as the
// pointer leaves the login window for the panel, and the system's mouse tracking does)
// leaves the panel open, and its release sends the check: no click goes through the
// panel to the join button under it.
TEST_F(QuestionRun, HeldClicksOnTheGearAndOnCheckForUpdatesAreThePanelsOwn)
{
    fake_backend::Scenario late;  // the start-up check's reply held: no question meanwhile
    late.holdRequests = {1};
    late.holdTrickleMs = 500;
    backend.SetScenario("appupdate", late);
    auto program = Start(false);
    const HWND login = program->WaitForLoginWindow(kBoundMs);
    ASSERT_NE(login, nullptr) << Log();
    ASSERT_TRUE(backend.WaitForReplyHeld("appupdate", 1, kBoundMs)) << "the start-up check was not sent\n" << Log();
    ASSERT_TRUE(WaitForPlainGear(*program, login)) << Road::DescribeWindows(*program) << Log();

    const POINT gear = GearOnScreen(login);
    HWND panel = nullptr;
    for (const bool opens : {true, false, true}) {
        SCOPED_TRACE(opens ? "the gear opens the panel" : "the gear closes the panel");
        ASSERT_TRUE(HeldClick(login, gear)) << Road::DescribeWindows(*program);
        ASSERT_TRUE(WaitForPanel(*program, login, gear, opens, &panel)) << Road::DescribeWindows(*program) << Log();
    }

    POINT button = {};
    ASSERT_TRUE(WaitForUpdateButton(*program, panel, &button)) << Road::DescribeWindows(*program) << Log();
    ASSERT_TRUE(XPress(button));
    ASSERT_TRUE(WaitFor([&] {
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        return GetGUIThreadInfo(GetWindowThreadProcessId(panel, nullptr), &info) && info.hwndCapture == panel;
    }, kBoundMs)) << "the press on the update button never reached the panel\n" << Road::DescribeWindows(*program);
    DWORD_PTR hit = 0;
    EXPECT_TRUE(SendMessageTimeoutW(login, WM_NCHITTEST, 0, MAKELPARAM(button.x, button.y), SMTO_ABORTIFHUNG, kBoundMs,
                                    &hit));
    EXPECT_TRUE(IsWindowVisible(panel)) << "the login window's hit test with the button down closed the panel\n"
                                        << Road::DescribeWindows(*program);
    ASSERT_TRUE(XRelease());
    ASSERT_TRUE(backend.WaitForRequests("appupdate", 2, kBoundMs)) << "the click on the update button sent no check\n"
                                                                   << Log();
    const HWND question = WaitForQuestion(*program, "find new version, download it now");
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(AnswerOnTheScreen(question, IDCANCEL)) << Road::DescribeWindows(*program);

    // The start-up check's late answer: dropped, as the table above shows; then the end.
    backend.ReleaseReply("appupdate");
    ASSERT_TRUE(WaitFor([&] { return Log().find("is dropped") != std::string::npos || !program->Running(); },
                        kBoundMs)) << "the late answer was not handled\n" << Log();
    PostMessageW(login, WM_CLOSE, 0, 0);
    EXPECT_EQ(program->WaitForExit(kBoundMs), 0u) << Road::DescribeWindows(*program) << Log();
    program.reset();
    backend.ReleaseHolds();
}

// A key held since before an update question opened answers it by none of its repeats,
// nor by its release: the offer at start-up and, once OK has downloaded the package,
// "install now?" both wait; a new press of the key answers each with OK (the package is
// downloaded; then tried, refused for its missing signature, and the box says so). One
// row per key, each a program run of its own.
struct HeldKey {
    const char* row;  // the row's name
    WORD key;
};

void PrintTo(const HeldKey& key, std::ostream* out)
{
    *out << key.row;
}

class AKeyHeldFromBeforeAnUpdateQuestion : public QuestionRun, public testing::WithParamInterface<HeldKey> {};

TEST_P(AKeyHeldFromBeforeAnUpdateQuestion, DoesNotAnswerIt)
{
    const std::string download = std::string("downloads/") + kPackage;
    const WORD key = GetParam().key;
    auto program = Start(false);
    const HWND login = program->WaitForLoginWindow(kBoundMs);
    ASSERT_NE(login, nullptr) << Log();

    const HWND offer = WaitForQuestion(*program, "find new version, download it now");
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(HoldKeyOverBox(offer, key, 25));
    EXPECT_TRUE(backend.RequestsTo(download).empty()) << "the held key started the download";
    PressKeyInBox(offer, key);
    ASSERT_TRUE(WaitFor([&] { return !backend.RequestsTo(download).empty() || !program->Running(); }, kBoundMs))
        << "the new press did not answer OK\n" << Log();

    const HWND install = WaitForQuestion(*program, "download compeleted, is it install now?");
    ASSERT_NE(install, nullptr);
    EXPECT_TRUE(HoldKeyOverBox(install, key, 25));
    PressKeyInBox(install, key);
    const HWND refused = WaitForLoginBox(*program, ProgramTexts("update package refused"), kBoundMs);
    ASSERT_NE(refused, nullptr) << "the new press did not answer \"install now\"\n" << Log();
    PostMessageW(refused, WM_CLOSE, 0, 0);  // its one button's answer
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(refused) || !IsWindowVisible(refused); }, kBoundMs))
        << "the box was not answered\n" << Road::DescribeWindows(*program);

    PostMessageW(login, WM_CLOSE, 0, 0);
    EXPECT_EQ(program->WaitForExit(kBoundMs), 0u) << Log();
    program.reset();
}

INSTANTIATE_TEST_SUITE_P(QuestionRun, AKeyHeldFromBeforeAnUpdateQuestion,
                         testing::Values(HeldKey{"Return", VK_RETURN}, HeldKey{"Space", VK_SPACE}), UiTest::RowName());

}  // namespace
