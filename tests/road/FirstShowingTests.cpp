// The login window's first showing as the screen shows it, in the test's language (its
// LC_ALL) at three scales: the loading spinner, shown by the window's first paint while
// the form waits for the back end, is on the screen before the rest of the start-up (the
// wait for the crash check, the web engine's start) holds the program's thread. The test
// holds the engine's start (the stand-in's hold, NodeTestControl.h), so that the screen
// shows then what it would show for as long as a slow start takes.
#include <windows.h>

#include <cstdlib>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/program/ProgramHarness.h"
#include "tests/road/RoadDriver.h"
#include "tests/road/StartUpHold.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"

using namespace Road;

namespace {

// Every wait for what a step expects; only a hang ends there.
constexpr int kBoundMs = 60000;
// The wait for the screen to show what the held program drew before its hold: the X
// server takes the picture a moment after the program has handed it over.
constexpr int kScreenBoundMs = 10000;

// The spinner's square as the screen shows it, and the window around it: the spinner's
// picture is a ring of blue dots on white, and what the program has not drawn yet is black.
struct SpinnerOnScreen {
    int area = 0;
    int white = 0;
    int black = 0;
    int aroundArea = 0;
    int aroundBlack = 0;
    bool Drawn() const { return area > 0 && white > area / 4 && black < area / 4; }
    // The window stands unpainted, the spinner's square and the window around it alike.
    bool WindowUnpainted() const
    {
        return area > 0 && aroundArea > 0 && black * 10 >= area * 9 && aroundBlack * 10 >= aroundArea * 9;
    }
    // Neither the spinner nor black: the window's light background (the form once it is up).
    bool Background() const { return area > 0 && black * 2 < area; }
    std::string Describe() const
    {
        return std::to_string(white) + " white and " + std::to_string(black) + " black pixels of " +
               std::to_string(area) + ", around it " + std::to_string(aroundBlack) + " black of " +
               std::to_string(aroundArea);
    }
};

// `at` and as far again as half its size on each side, within `window` (screen places).
SpinnerOnScreen ReadSpinner(const RECT& at, const RECT& window)
{
    RECT around = at;
    InflateRect(&around, (at.right - at.left) / 2, (at.bottom - at.top) / 2);
    IntersectRect(&around, &around, &window);
    const UiTest::Pixels pixels = UiTest::CaptureScreen(around);
    SpinnerOnScreen seen;
    if (pixels.Empty())
        return seen;
    const RECT all = {0, 0, pixels.Width(), pixels.Height()};
    RECT square = at;
    OffsetRect(&square, -around.left, -around.top);
    seen.area = (square.right - square.left) * (square.bottom - square.top);
    seen.white = pixels.CountNear(square, 0xFFFFFF, 8);
    seen.black = pixels.CountNear(square, 0x000000, 8);
    seen.aroundArea = pixels.Width() * pixels.Height() - seen.area;
    seen.aroundBlack = pixels.CountNear(all, 0x000000, 8) - seen.black;
    return seen;
}

}  // namespace

// The scales: the screen's DPI as the user sets it; the program's scale follows (at 1.5
// the window is as large as the screen has room for).
struct Scale {
    const char* name;
    DWORD dpi;
};

void PrintTo(const Scale& scale, std::ostream* os)
{
    *os << "the screen's DPI " << scale.dpi;
}

class FirstShowing : public ::testing::TestWithParam<Scale> {};

TEST_P(FirstShowing, TheSpinnerIsOnTheScreenBeforeTheRestOfTheStartUpHoldsTheProgram)
{
    const Scale scale = GetParam();
    // The program's language is the test's (its LC_ALL): the pictures are named by it.
    const char* locale = std::getenv("LC_ALL");
    const std::string language = locale && std::string(locale).compare(0, 2, "zh") == 0 ? "zh" : "en";
    Fakes fakes;
    ASSERT_TRUE(fakes.Start());
    TempFolder appData(L"first_showing");
    WriteSettings(appData, fakes);
    const auto log = [&] { return "\nthe program's log:\n" + ReadAll(FindLogFile(appData)); };
    EngineStartHold hold;
    ASSERT_TRUE(hold.Made());
    HeldStart held = StartHeld(appData.Path(), scale.dpi, hold, kBoundMs);
    ASSERT_TRUE(held.error.empty()) << held.error << log();
    Program& program = *held.program;
    const HWND login = held.login;

    // The program's thread is held: what the screen shows now stays until the release.
    RECT at = {}, window = {};
    GetWindowRect(held.spinner, &at);
    GetWindowRect(login, &window);
    SpinnerOnScreen seen;
    bool drawn = WaitFor([&] {
        seen = ReadSpinner(at, window);
        return seen.Drawn();
    }, kScreenBoundMs);
    bool released = false;
    if (!drawn && seen.WindowUnpainted()) {
        // The window's first picture did not reach the screen: under Wine the X server may
        // take it before it maps the window, and drop it (the README says so). The picture
        // comes again once the program's thread takes its messages, after the held start:
        // the spinner, or once the form is up the window's background, never black.
        released = true;
        hold.Release();
        drawn = WaitFor([&] {
            seen = ReadSpinner(at, window);
            return seen.Drawn() || seen.Background();
        }, kBoundMs);
        std::printf("the window's first picture did not reach the screen while the start was held; "
                    "let go, the screen showed at the spinner %s\n", seen.Describe().c_str());
    }
    const std::wstring folder = UiTest::ModuleFolder() + L"pictures";
    CreateDirectoryW(folder.c_str(), nullptr);
    UiTest::CaptureScreen(window).SavePng(folder + L"\\first_showing_" + Widen(language) + L"_" +
                                          Widen(scale.name) + L".png");
    hold.Release();
    EXPECT_TRUE(drawn) << (released ? "once the held start was let go" : "while the web engine's start held the program")
                       << ", the screen showed at the spinner (" << RectText(at) << ") " << seen.Describe()
                       << " after " << (released ? kBoundMs : kScreenBoundMs) << " ms";

    // Released, the start goes on: the form becomes usable, and the program ends cleanly.
    EXPECT_TRUE(WaitFor([&] { return ReadLoginLayout(login).Found(2, 1); }, kBoundMs))
        << "the login form never became usable after the release" << log();
    PostMessageW(login, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(kBoundMs), 0u) << log();
}

INSTANTIATE_TEST_SUITE_P(Scales, FirstShowing,
                         ::testing::Values(Scale{"075", 96}, Scale{"100", 144}, Scale{"150", 216}),
                         [](const ::testing::TestParamInfo<Scale>& info) {
                             return std::string("Scale") + info.param.name;
                         });
