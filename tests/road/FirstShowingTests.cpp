// The login window's first showing as the screen shows it, in the test's language (its
// LC_ALL) at three scales: the loading spinner, shown by the window's first paint while
// the form waits for the back end, is on the screen before the rest of the start-up (the
// wait for the crash check, the web engine's start) holds the program's thread. The test
// holds the engine's start (the stand-in's hold, NodeTestControl.h), so that the screen
// shows then what it would show for as long as a slow start takes.
#include <windows.h>

#include <cstdlib>
#include <memory>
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

// The spinner's square as the screen shows it: its picture is a ring of blue dots on
// white, and a square the program has not drawn yet is black.
struct SpinnerOnScreen {
    int area = 0;
    int white = 0;
    int black = 0;
    bool Drawn() const { return area > 0 && white > area / 4 && black < area / 4; }
    std::string Describe() const
    {
        return std::to_string(white) + " white and " + std::to_string(black) + " black pixels of " +
               std::to_string(area);
    }
};

SpinnerOnScreen ReadSpinner(const RECT& onScreen)
{
    const UiTest::Pixels pixels = UiTest::CaptureScreen(onScreen);
    SpinnerOnScreen seen;
    if (pixels.Empty())
        return seen;
    const RECT all = {0, 0, pixels.Width(), pixels.Height()};
    seen.area = pixels.Width() * pixels.Height();
    seen.white = pixels.CountNear(all, 0xFFFFFF, 8);
    seen.black = pixels.CountNear(all, 0x000000, 8);
    return seen;
}

}  // namespace

TEST(FirstShowing, TheSpinnerIsOnTheScreenBeforeTheRestOfTheStartUpHoldsTheProgram)
{
    // The program's language is the test's (its LC_ALL): the pictures are named by it.
    const char* locale = std::getenv("LC_ALL");
    const std::string language = locale && std::string(locale).compare(0, 2, "zh") == 0 ? "zh" : "en";
    Fakes fakes;
    ASSERT_TRUE(fakes.Start());
    // The screen's DPI as the user sets it; the program's scale follows (at 1.5 the
    // window is as large as the screen has room for).
    const struct {
        const char* scale;
        DWORD dpi;
    } rows[] = {
        {"075", 96},
        {"100", 144},
        {"150", 216},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scale);
        TempFolder appData(L"first_showing");
        WriteSettings(appData, fakes);
        const auto log = [&] { return "\nthe program's log:\n" + ReadAll(FindLogFile(appData)); };
        EngineStartHold hold;
        ASSERT_TRUE(hold.Made());
        std::unique_ptr<Program> started;
        {
            ScreenDpi dpi(row.dpi);
            ASSERT_TRUE(dpi.Set());
            started = std::make_unique<Program>(appData.Path(), std::vector<std::wstring>{hold.Variable()});
            ASSERT_TRUE(started->Started());
            ASSERT_TRUE(hold.WaitHeld(kBoundMs)) << "the program's start never reached the web engine's" << log();
        }
        Program& program = *started;

        // The program's thread is held: what the screen shows now stays until the release.
        const HWND login = program.FindWindowOf(nullptr, kLoginTitle);
        ASSERT_TRUE(login && IsWindowVisible(login)) << "no login window shown before the engine's start\n"
                                                     << DescribeWindows(program);
        const HWND spinner = program.FindAnyWindowOf(L"loading");
        ASSERT_TRUE(spinner && IsWindowVisible(spinner))
            << "no spinner shown by the login window's first paint\n" << DescribeWindows(program);
        RECT at = {};
        GetWindowRect(spinner, &at);
        SpinnerOnScreen seen;
        const bool drawn = WaitFor([&] {
            seen = ReadSpinner(at);
            return seen.Drawn();
        }, kScreenBoundMs);
        RECT window = {};
        GetWindowRect(login, &window);
        const std::wstring folder = UiTest::ModuleFolder() + L"pictures";
        CreateDirectoryW(folder.c_str(), nullptr);
        UiTest::CaptureScreen(window).SavePng(folder + L"\\first_showing_" + Widen(language) + L"_" +
                                              Widen(row.scale) + L".png");
        hold.Release();
        EXPECT_TRUE(drawn) << "while the web engine's start held the program, the screen showed at the spinner ("
                           << RectText(at) << ") " << seen.Describe() << " after " << kScreenBoundMs << " ms";

        // Released, the start goes on: the form becomes usable, and the program ends cleanly.
        EXPECT_TRUE(WaitFor([&] { return ReadLoginLayout(login).Found(2, 1); }, kBoundMs))
            << "the login form never became usable after the release" << log();
        PostMessageW(login, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.WaitForExit(kBoundMs), 0u) << log();
    }
}
