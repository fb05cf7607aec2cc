// The update's windows that arrive while the user is in another program, in the real
// Brisvane.exe against the fake back end: the offer at start, the offer after the user's
// own check, the check's failure, "this is the latest version", the end of a forced
// update's failed download (no box says it: the update window goes, and the login
// window, hidden while a forced update downloads, comes back) and "install now?" after a
// download. (A failed download of an offered update shows nothing new: the login window
// stood on the screen all along.) Each row brings the program to just before its
// arrival by the user's own clicks, with the arrival's source held in the fake back end
// (a reply or a download), sends the user to another program by one of four roads,
// lets the hold go and waits for what arrives. That window shows without taking the
// keyboard: what the user types in the other program stays there and answers nothing
// of the program (in a Windows program, the foreground window, it reaches it, also what
// was typed there before the arrival); a click on the arrived window (not on a button)
// gives it the keyboard.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fake_servers/backend/FakeBackend.h"
#include "tests/program/AnotherProgram.h"
#include "tests/program/ProgramHarness.h"
#include "tests/road/RoadDriver.h"
#include "utils/Utility.h"

namespace {

// Every wait for what a step expects; only a hang ends there.
constexpr int kBoundMs = Road::kScreenWaitMs;

enum class Arrival {
    OfferAtStart,          // the start-up check's late answer offers a version
    OfferAfterUsersCheck,  // the user's check ("Check for updates") answered late with an offer
    CheckFailed,           // the user's check answered late with a failure
    IsLatestVersion,       // the user's check answered late with no update
    DownloadFailed,        // a forced update's download fails: the login window is shown again
    InstallNow,            // the download the user accepted completes
};

struct ArrivalRow {
    Arrival arrival;
    RoadAway road;
};

const char* DescribeArrival(Arrival arrival)
{
    switch (arrival) {
    case Arrival::OfferAtStart: return "the update offer at start";
    case Arrival::OfferAfterUsersCheck: return "the update offer after the user's check";
    case Arrival::CheckFailed: return "the user's check failed";
    case Arrival::IsLatestVersion: return "the user's check finds the latest version";
    case Arrival::DownloadFailed: return "a forced update's download fails: the login window comes back";
    case Arrival::InstallNow: return "the download completes: install now?";
    }
    return "";
}

const char* NameOfArrival(Arrival arrival)
{
    switch (arrival) {
    case Arrival::OfferAtStart: return "OfferAtStart";
    case Arrival::OfferAfterUsersCheck: return "OfferAfterUsersCheck";
    case Arrival::CheckFailed: return "CheckFailed";
    case Arrival::IsLatestVersion: return "IsLatestVersion";
    case Arrival::DownloadFailed: return "DownloadFailed";
    case Arrival::InstallNow: return "InstallNow";
    }
    return "";
}

// What the row's parameter says, in the test's listing.
void PrintTo(const ArrivalRow& row, std::ostream* out)
{
    *out << DescribeArrival(row.arrival) << ", the user gone " << NameOf(row.road);
}

std::string RowName(const testing::TestParamInfo<ArrivalRow>& info)
{
    return std::string(NameOfArrival(info.param.arrival)) + "_" + RowNameOf(info.param.road);
}

std::vector<ArrivalRow> AllRows()
{
    std::vector<ArrivalRow> rows;
    for (const Arrival arrival : {Arrival::OfferAtStart, Arrival::OfferAfterUsersCheck, Arrival::CheckFailed,
                                  Arrival::IsLatestVersion, Arrival::DownloadFailed, Arrival::InstallNow}) {
        for (const RoadAway road : {RoadAway::ToAnXClient, RoadAway::ThroughAWineProgram, RoadAway::ToTheXRoot,
                                    RoadAway::ToAWineProgram})
            rows.push_back({arrival, road});
    }
    return rows;
}

// The update reply of a version that is none: no update, said by nobody (the start-up
// check's answer, handled without a word).
fake_backend::Scenario NoVersion()
{
    return fake_backend::Scenario::Json(
        {{"code", 0}, {"msg", "success"}, {"data", {{"app", {{"version", ""}, {"updatetype", 0}}}}}});
}

// The reply to the user's own check, held until the test lets it go (a blank now and
// then, so that the client waits): the fake's offer, a server error, or this very
// version (no update).
fake_backend::Scenario UsersCheckReply(Arrival arrival, const fake_backend::FakeBackend& backend)
{
    fake_backend::Scenario reply;  // the fake's own reply: an offer
    if (arrival == Arrival::CheckFailed) {
        reply = fake_backend::Scenario::Json({{"code", 500}, {"msg", "internal error"}}, 500);
    } else if (arrival == Arrival::IsLatestVersion) {
        nlohmann::json current = backend.UpdateReply();
        current["data"]["app"] = {{"version", Utility::kVersion}, {"updatetype", 0}};
        reply = fake_backend::Scenario::Json(current);
    }
    reply.holdRequests = {1};
    reply.holdTrickleMs = 500;
    return reply;
}

// Once the user is in the other program, the program has handled the change: no window
// of it is in front any more (the program the user left is told so; for a window that
// is none of Wine's, as it handles the display's word that its keyboard left). What
// arrives afterwards is handled after it. False, with what stood in front, when not.
bool WaitForTheProgramToSeeTheUserGo(const Program& program, const std::function<std::string()>& log)
{
    HWND front = nullptr;
    if (WaitFor([&] {
            front = GetForegroundWindow();
            DWORD pid = 0;
            return !front || !GetWindowThreadProcessId(front, &pid) || pid != program.Pid();
        }, kBoundMs))
        return true;
    ADD_FAILURE() << "a window of the program stayed in front after the user went: " << DescribeWindow(front)
                  << "\n"
                  << log();
    return false;
}

class UpdateArrivals : public testing::TestWithParam<ArrivalRow> {
protected:
    void SetUp() override
    {
        QuietCrashes();
        ASSERT_TRUE(fakes.Start());
    }

    Road::Fakes fakes;
};

TEST_P(UpdateArrivals, WhatArrivesWhileTheUserIsInAnotherProgramTakesTheKeyboardOnlyAtAClick)
{
    const Arrival arrival = GetParam().arrival;
    fake_backend::FakeBackend& backend = fakes.backend;
    const bool byDownload = arrival == Arrival::DownloadFailed || arrival == Arrival::InstallNow;
    const bool byUsersCheck = arrival == Arrival::OfferAfterUsersCheck || arrival == Arrival::CheckFailed ||
                              arrival == Arrival::IsLatestVersion;
    const std::string download = std::string("downloads/Brisvane_") + fake_backend::kOfferedVersion + "_setup.exe";
    if (arrival == Arrival::OfferAtStart) {
        fake_backend::Scenario late;  // the fake's offer, held
        late.holdRequests = {1};
        late.holdTrickleMs = 500;
        backend.SetScenario("appupdate", late);
    } else if (arrival == Arrival::InstallNow) {
        backend.ClearScenarios();  // the fake's offer, at once
    } else if (arrival == Arrival::DownloadFailed) {
        // A forced update: downloaded at once, the login window hidden meanwhile. The
        // start-up check's answer held until the login window is up.
        fake_backend::Scenario forced;
        nlohmann::json app = backend.UpdateReply()["data"]["app"];
        app["updatetype"] = 3;
        forced.dataPatch = {{"app", app}};
        forced.holdRequests = {1};
        forced.holdTrickleMs = 500;
        backend.SetScenario("appupdate", forced);
    } else {
        backend.SetScenario("appupdate", NoVersion());
    }
    if (byDownload) {
        fake_backend::Scenario held;
        held.holdAt = {4096};
        held.holdTrickleMs = 1000;
        if (arrival == Arrival::DownloadFailed)
            held.truncateAt = 8192;  // the connection closes there, short of the length announced
        backend.SetScenario(download, held);
    }

    TempFolder appData(L"update_arrival");
    Road::WriteSettings(appData, fakes);
    const std::unique_ptr<Program> program = Road::StartBrisvane(appData);
    const auto log = [&] { return "the program's log:\n" + ReadAll(FindLogFile(appData)); };
    const HWND login = program->WaitForLoginWindow(kBoundMs);
    ASSERT_NE(login, nullptr) << log();

    // Just before the arrival, the user in the program, the arrival's source held.
    if (arrival == Arrival::OfferAtStart) {
        ASSERT_TRUE(backend.WaitForReplyHeld("appupdate", 1, kBoundMs)) << "the start-up check was not sent\n"
                                                                         << log();
        ASSERT_TRUE(Road::WaitForPlainGear(*program, login)) << log();
        // The user clicks into the number's edit, to type there (the window the program
        // activated as it started has had no keyboard of the display yet).
        Road::LoginLayout layout;
        ASSERT_TRUE(WaitFor([&] {
            layout = Road::ReadLoginLayout(login);
            return layout.Found(2, 1);
        }, kBoundMs)) << "the login form is not on the screen: " << layout.editTops.size() << " edits, "
                      << layout.buttonTops.size() << " buttons\n" << log();
        POINT edit = layout.Edit(0);
        ClientToScreen(login, &edit);
        ASSERT_TRUE(XClick(edit));
    } else if (byUsersCheck) {
        std::string seen;
        ASSERT_TRUE(WaitFor([&] {
            seen = log();
            return seen.find("version is null") != std::string::npos || !program->Running();
        }, kBoundMs)) << "the start-up check's answer (no version) was never handled\n"
                      << seen;
        backend.SetScenario("appupdate", UsersCheckReply(arrival, backend));
        ASSERT_TRUE(Road::ClickCheckForUpdates(*program, login)) << Road::DescribeWindows(*program) << log();
        ASSERT_TRUE(backend.WaitForReplyHeld("appupdate", 1, kBoundMs)) << "the user's check was not sent\n"
                                                                         << log();
    } else {
        if (arrival == Arrival::InstallNow) {
            const HWND offer = Road::WaitForUpdateQuestion(*program, "find new version, download it now", log);
            ASSERT_NE(offer, nullptr);
            ASSERT_TRUE(Road::AnswerOnTheScreen(offer, IDOK))
                << "the click at OK did not answer the offer\n" << Road::DescribeWindows(*program) << log();
        } else {
            ASSERT_TRUE(backend.WaitForReplyHeld("appupdate", 1, kBoundMs)) << "the start-up check was not sent\n"
                                                                             << log();
            ASSERT_TRUE(Road::WaitForPlainGear(*program, login)) << log();
            backend.ReleaseReply("appupdate");
        }
        ASSERT_TRUE(backend.WaitForDownloadHeld(1, kBoundMs)) << "the download did not start\n" << log();
        HWND update = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            update = program->FindWindowOf(L"update");
            return update && IsWindowVisible(update);
        }, kBoundMs)) << "no update window showed the download\n" << Road::DescribeWindows(*program) << log();
        if (arrival == Arrival::DownloadFailed) {
            ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(login); }, kBoundMs))
                << "the login window stayed on the screen during a forced update's download\n"
                << Road::DescribeWindows(*program) << log();
        }
        ASSERT_TRUE(WaitForTheKeyboardIn(update, "the update window")) << log();
    }
    if (!byDownload) {
        // The login window has the keyboard, the settings panel (its child) too.
        ASSERT_TRUE(WaitForTheKeyboardIn(login, "the login window")) << Road::DescribeWindows(*program) << log();
    }

    // The user goes to the other program; then the hold is let go.
    AnotherProgram other(GetParam().road);
    ASSERT_TRUE(other.Go()) << log();
    ASSERT_TRUE(WaitForTheProgramToSeeTheUserGo(*program, log));
    if (byDownload)
        backend.ReleaseDownload();
    else
        backend.ReleaseReply("appupdate");

    // What arrives, and where the click that brings the user back lands on it: a
    // question's message, a box's message (the middle of the program's own box), the
    // login window's bottom left corner (where nothing of it answers a click).
    HWND arrived = nullptr;
    HWND clickOn = nullptr;
    POINT clickAt = {};
    switch (arrival) {
    case Arrival::OfferAtStart:
    case Arrival::OfferAfterUsersCheck:
        arrived = Road::WaitForUpdateQuestion(*program, "find new version, download it now", log);
        clickOn = arrived ? SystemBoxMessageControl(arrived) : nullptr;
        break;
    case Arrival::InstallNow:
        arrived = Road::WaitForUpdateQuestion(*program, "download compeleted, is it install now?", log);
        clickOn = arrived ? SystemBoxMessageControl(arrived) : nullptr;
        break;
    case Arrival::CheckFailed:
    case Arrival::IsLatestVersion:
        arrived = WaitForLoginBox(*program,
                                  ProgramTexts(arrival == Arrival::CheckFailed ? "check update failed" : "is last version"),
                                  kBoundMs);
        clickOn = arrived;
        break;
    case Arrival::DownloadFailed: {
        // The failure ends the update window (no box says it), whose end shows the login
        // window again.
        ASSERT_TRUE(WaitFor([&] {
            return (IsWindowVisible(login) && !program->FindWindowOf(L"update")) || !program->Running();
        }, kBoundMs)) << "the failed download's end never showed the login window again\n"
                      << Road::DescribeWindows(*program) << log();
        arrived = login;
        clickAt = Road::EmptyCornerOf(login);
        break;
    }
    }
    ASSERT_NE(arrived, nullptr) << Road::DescribeWindows(*program) << log();
    ASSERT_TRUE(ExpectTheKeysStayElsewhere(other, *program, arrived, log));
    if (arrival == Arrival::DownloadFailed) {
        const HWND box = program->FindWindowOf(L"#32770");
        const HWND ownBox = program->FindWindowOf(L"Velmora");
        EXPECT_FALSE(box && IsWindowVisible(box)) << "the failed download asked: " << Narrow(SystemBoxMessage(box));
        EXPECT_FALSE(ownBox && IsWindowVisible(ownBox)) << "the failed download said: " << Narrow(TextOf(ownBox));
    }
    ASSERT_TRUE(clickOn ? ExpectAClickGivesTheKeyboard(arrived, clickOn, log)
                        : ExpectAClickGivesTheKeyboard(arrived, clickAt, log));

    // The user answers as a user does: a question with Cancel (no download, or "install
    // later"), the program's own box with Return, which presses its default button OK as
    // in a box shown with the keyboard (the click on its message took the keyboard from
    // OK to the text).
    switch (arrival) {
    case Arrival::OfferAtStart:
    case Arrival::OfferAfterUsersCheck:
    case Arrival::InstallNow:
        ASSERT_TRUE(Road::AnswerOnTheScreen(arrived, IDCANCEL))
            << "the click at Cancel did not answer the question\n" << Road::DescribeWindows(*program) << log();
        break;
    case Arrival::CheckFailed:
    case Arrival::IsLatestVersion:
        ASSERT_TRUE(XKey("Return"));
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(arrived) || !IsWindowVisible(arrived); }, kBoundMs))
            << "Return did not answer the box\n" << Road::DescribeWindows(*program) << log();
        break;
    case Arrival::DownloadFailed:
        break;
    }
    EXPECT_EQ(program->CloseAndWait(), 0u) << log();
}

INSTANTIATE_TEST_SUITE_P(Update, UpdateArrivals, testing::ValuesIn(AllRows()), RowName);

}  // namespace
