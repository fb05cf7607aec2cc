// While the user is in another program, the countdown overlay brings nothing of the
// program forward, with the real Brisvane.exe and Tallowick.exe, the stand-in meeting SDK
// and the fake back end, and real input through the X server of the test's screen. Two
// calls of the overlay's own would: the hand-on of an activation that the system gives it
// all the same (Wine activates it, the top-most window next in the Z order, as the active
// window above it goes: here a notice of another Windows program, which the user clicks
// and which its program then closes) and, at the start of the user's share of an
// application, the activation of that application (the share's start held by the test
// until the user is away). Each test is one start of the program, in a meeting, and one
// other program the user types in (a plain X client, or Notepad of the same prefix); the
// calls are taken in turn, each said on its own: the keys typed there stay there (in
// Notepad the keyboard comes back by itself after the notice, as Windows gives it; a plain
// X client is clicked again), no window of the program comes in front, and the program's
// log says nothing of the user coming back. The user's click on the meeting window then
// brings the user back, with the keyboard.
#include <windows.h>

#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/program/AnotherProgram.h"
#include "tests/road/OverlayProgramTest.h"
#include "tests/road/RoadDriver.h"
#include "tests/ui_harness/ActivationWatch.h"
#include "tests/ui_harness/OtherProgramWindow.h"

// What a row's parameter says, in the test's listing (found by its type's namespace).
static void PrintTo(RoadAway road, std::ostream* out)
{
    *out << "the user gone " << NameOf(road);
}

namespace {

using namespace Road;

constexpr int kBoundMs = 60000;
const wchar_t kLink[] = L"velmora://num=861234567&name=Ada&psw=pw-7Q/";
// Where the other programs' windows of the calls stand: right of the meeting window
// (centred on the 1920 x 1080 screen, 960 wide) and below the overlay (at the top of the
// screen's right part), away from the plain X client and Notepad (at the left).
constexpr RECT kNoticePlace = {1500, 880, 1800, 1000};
constexpr RECT kSharedAppPlace = {1460, 300, 1900, 700};

enum class Call {
    HandOn,      // the hand-on of an activation that Wine gives the overlay
    ShareStart,  // the activation of the shared application at the share's start
};

const char* NameOf(Call call)
{
    switch (call) {
    case Call::HandOn: return "the overlay's hand-on of the activation Wine gives it as a notice above it goes";
    case Call::ShareStart: return "the overlay's activation of the shared application at the share's start";
    }
    return "";
}

std::string RowName(const testing::TestParamInfo<RoadAway>& info)
{
    return RowNameOf(info.param);
}

class OverlayAway : public OverlayProgramTest, public testing::WithParamInterface<RoadAway> {
protected:
    OverlayAway() : OverlayProgramTest(L"overlay_away") {}
    void TearDown() override
    {
        // No share is left running as the program ends (the overlay would take the end
        // for a crash and warn).
        if (program && program->Running() && OverlayShown()) {
            StopShare(*program);
            WaitFor([] { return !OverlayShown(); }, kBoundMs);
        }
        if (program && program->Running())
            program->CloseAndWait();
        OverlayProgramTest::TearDown();
    }

    std::string Logs() const
    {
        return "\n" + (program ? DescribeWindows(*program) : std::string()) + "the program's log:\n" + Log();
    }

    // The user goes to the other program; the program has seen it (its log's last word
    // on the user is that the user went).
    bool GoAway(AnotherProgram& other)
    {
        if (!other.Go())
            return false;
        if (!WaitFor([&] { return LastSaysTheUserAway(Log()); }, kBoundMs)) {
            ADD_FAILURE() << "the program's log never said that the user went to " << other.Describe() << Logs();
            return false;
        }
        return true;
    }

    // The share as the call needs it: the user's own share of the screen running (the
    // overlay shows), or none.
    bool Sharing(bool shared)
    {
        if (OverlayShown() == shared)
            return true;
        const ::testing::AssertionResult done = shared ? StartOwnShare(*program) : StopShare(*program);
        if (!done) {
            ADD_FAILURE() << "the share could not be " << (shared ? "started: " : "stopped: ") << done.message();
            return false;
        }
        if (!WaitFor([shared] { return OverlayShown() == shared; }, kBoundMs)) {
            ADD_FAILURE() << "the overlay " << (shared ? "did not show the share" : "still shows after the share")
                          << Logs();
            return false;
        }
        return true;
    }

    // The overlay's hand-on: a top-most notice of another Windows program shows (without
    // activation), the user clicks it (it takes the foreground and the keyboard), and its
    // program closes it; Wine activates the overlay, next below it, and the overlay passes
    // that on. Then the user types in the other program: in Notepad at once (the keyboard
    // came back to it, as Windows gives it back to the window next in the Z order), in a
    // plain X client once clicked again.
    void HandOn(AnotherProgram& other, HWND overlay)
    {
        auto notice = std::make_unique<UiTest::OtherProgramWindow>(kNoticePlace);
        const HWND shown = notice->Hwnd();
        ASSERT_NE(shown, nullptr) << "the notice could not be made";
        ASSERT_TRUE(SetWindowPos(shown, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
        ASSERT_TRUE(WaitFor([&] { return XViewable(shown); }, kBoundMs)) << "the notice never showed";
        ASSERT_TRUE(XClick(POINT{(kNoticePlace.left + kNoticePlace.right) / 2,
                                 (kNoticePlace.top + kNoticePlace.bottom) / 2}));
        ASSERT_TRUE(WaitForTheKeyboardIn(shown, "the notice the user clicked")) << Logs();
        notice.reset();
        // Activated as the notice went, the overlay has passed the activation on once the
        // foreground is another window.
        HWND front = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            front = GetForegroundWindow();
            return front && front != overlay && IsWindow(front);
        }, kBoundMs)) << "the overlay kept the activation that the notice's end gave it: in front "
                      << DescribeWindow(front) << Logs();
        if (GetParam() == RoadAway::ToAWineProgram) {
            std::string at;
            ASSERT_TRUE(WaitFor([&] { return other.HasTheKeyboard(&at); }, kBoundMs))
                << "the keyboard never came back to " << other.Describe() << " after the notice: it is at " << at
                << " (in front after the overlay: " << DescribeWindow(front) << ")" << Logs();
        } else {
            ASSERT_TRUE(other.Go()) << "(in front after the overlay: " << DescribeWindow(front) << ")" << Logs();
        }
        ASSERT_TRUE(ExpectTheKeysStayElsewhere(other, *program, overlay, [this] { return Logs(); }));
    }

    // The share's start: the user's share of another program's window (open before the
    // user went), its start reported by the meeting now; the overlay has taken it up once
    // it shows.
    void ShareStart(AnotherProgram& other, HWND sharedApp)
    {
        ASSERT_TRUE(StartAppShare(*program, sharedApp));
        ASSERT_TRUE(WaitFor(OverlayShown, kBoundMs)) << "the overlay did not show the share" << Logs();
        ASSERT_TRUE(ExpectTheKeysStayElsewhere(other, *program, OverlayWindow(), [this] { return Logs(); }));
        EXPECT_NE(GetForegroundWindow(), sharedApp) << "the shared application took the foreground";
    }
};

TEST_P(OverlayAway, NothingOfTheProgramComesForwardUntilTheUserClicksIt)
{
    const RoadAway road = GetParam();
    program = StartBrisvane(*appData, "", kLink);
    const HWND meeting = WaitForMeeting(*program, kBoundMs);
    ASSERT_NE(meeting, nullptr) << "no meeting" << Logs();
    // Its video view, under the companion's web panel's right: where the user clicks to
    // come back.
    const HWND video =
        FindWindowExW(FindWindowExW(meeting, nullptr, nullptr, L"ContentLeftPanel"), nullptr, nullptr, L"video");
    ASSERT_NE(video, nullptr) << "no video view in the meeting window" << Logs();
    // The user's hand passes over the meeting window to its video view and clicks there
    // (Wine matches the program's clock to the display's at the first pointer event it
    // takes: see XPassOver).
    ASSERT_TRUE(XPassOver(meeting));
    ASSERT_TRUE(ExpectAClickGivesTheKeyboard(meeting, video, [this] { return Logs(); }));
    ASSERT_TRUE(WaitFor([] { return OverlayWindow() && OverlayListens(); }, kBoundMs)) << "no overlay listens" << Logs();
    const DWORD meetingThread = GetWindowThreadProcessId(meeting, nullptr);

    for (const Call call : {Call::ShareStart, Call::HandOn}) {
        SCOPED_TRACE(std::string("the call: ") + NameOf(call));
        const bool failedBefore = HasFailure();
        // The other program is open, and for the share's start the application the user
        // shares; the user is in the program with its share as the call needs it.
        AnotherProgram other(road);
        ASSERT_TRUE(other.Open());
        std::unique_ptr<UiTest::OtherProgramWindow> sharedApp;
        if (call == Call::ShareStart) {
            sharedApp = std::make_unique<UiTest::OtherProgramWindow>(kSharedAppPlace);
            ASSERT_NE(sharedApp->Hwnd(), nullptr) << "the shared application's window could not be made";
        }
        ASSERT_TRUE(Sharing(call == Call::HandOn));
        ASSERT_TRUE(GoAway(other));
        const size_t backBefore = CountOf(Log(), kUserBack);
        {
            UiTest::ActivationWatch watch(meetingThread);
            if (call == Call::HandOn)
                HandOn(other, OverlayWindow());
            else
                ShareStart(other, sharedApp->Hwnd());
            watch.Stop();
            for (const UiTest::ActivationWatch::Sample& sample : watch.Changes()) {
                DWORD pid = 0;
                if (sample.foreground && GetWindowThreadProcessId(sample.foreground, &pid) && pid == program->Pid()) {
                    ADD_FAILURE() << "a window of the program came in front while the user was in " << other.Describe()
                                  << ": " << DescribeWindow(sample.foreground) << " at " << sample.ms
                                  << " ms\nwhat was in front meanwhile: " << watch.Describe() << Logs();
                    break;
                }
            }
        }
        EXPECT_EQ(CountOf(Log(), kUserBack), backBefore)
            << "the program's log says that the user came back while the user was in " << other.Describe() << Logs();

        // The user comes back by a click on the meeting window: it holds the keyboard, and
        // the program's log says so. (Also after a failure above: the next call says its own
        // result.)
        ASSERT_TRUE(ExpectAClickGivesTheKeyboard(meeting, video, [this] { return Logs(); }));
        if (HasFailure() == failedBefore) {
            EXPECT_TRUE(WaitFor([&] { return CountOf(Log(), kUserBack) > backBefore; }, kBoundMs))
                << "the program's log never said that the user came back after the click" << Logs();
        }
        if (call == Call::ShareStart) {
            ASSERT_TRUE(Sharing(false));  // before the shared application goes
        }
    }
    ASSERT_TRUE(Sharing(false));
    EXPECT_EQ(program->CloseAndWait(), 0u) << Logs();
}

INSTANTIATE_TEST_SUITE_P(OverlayAway, OverlayAway,
                         testing::Values(RoadAway::ToAnXClient, RoadAway::ToAWineProgram), RowName);

}  // namespace
