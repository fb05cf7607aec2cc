// The login window's first picture on the screen, as a person watching the screen sees it
// from before the program starts: a host X client records every picture of the X screen
// that differs from the one before (ScreenRecording), and the first picture in which the
// window is painted around the loading spinner's place shows there the spinner or the
// window's background, never a black (unpainted) square; nor does any picture after it
// until the spinner is on the screen. Whether a start hands the X server a picture of the
// window before the spinner has painted itself depends on how its work falls in time (a
// loaded machine makes it likelier), so every start is a test of its own, several at
// each of the scales 1.0 and 1.5 (the screen's DPI as a user sets it). The web engine's
// start is held (the stand-in's hold), so that the screen stands still once the start-up
// has come there: the recording ends once it shows the spinner drawn (or, where the
// window's first picture did not reach the screen while the start was held, once the
// window is painted after the start is let go).
#include <windows.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/program/ProgramHarness.h"
#include "tests/road/RoadDriver.h"
#include "tests/road/ScreenRecording.h"
#include "tests/road/StartUpHold.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"

using namespace Road;

namespace {

// Every wait for what a step expects; only a hang ends there.
constexpr int kBoundMs = 60000;
// The starts at each scale.
constexpr int kStartsPerScale = 8;
// How long the held start waits for the spinner on the screen before it is let go. Wine
// maps a window on one connection to the X server and hands it the window's picture on
// another: the server may take the picture first, into a window not yet mapped, and drop
// it; the window then stands unpainted until its thread takes its messages again, after
// the held start. Let go, the start goes on and the recording with it: the pictures are
// checked the same way, only the spinner may be gone by the time the window is painted.
constexpr int kHeldMs = 15000;

struct Start {
    const char* scale;  // as the test's name says it
    DWORD dpi;          // the screen's (LogPixels): 144 gives 1.0 here, 216 gives 1.5
    int number;
};

// How a start is named in the test's listing.
void PrintTo(const Start& start, std::ostream* os)
{
    *os << "the screen's DPI " << start.dpi << ", start " << start.number;
}

std::vector<Start> Starts()
{
    std::vector<Start> starts;
    for (const Start& scale : {Start{"100", 144, 0}, Start{"150", 216, 0}}) {
        for (int n = 1; n <= kStartsPerScale; ++n)
            starts.push_back(Start{scale.scale, scale.dpi, n});
    }
    return starts;
}

// What one picture of the screen showed at the spinner's square and around it.
struct AtTheSpinner {
    uint32_t number = 0;
    double ms = 0;
    int area = 0;
    int black = 0;
    int white = 0;
    int aroundArea = 0;
    int aroundBlack = 0;

    // The window's picture around the square is on the screen (a window the program has
    // not painted yet shows black there, as the screen did before it).
    bool WindowPainted() const { return aroundArea > 0 && aroundBlack * 4 < aroundArea; }
    // Half of the square or more is black: nothing the program drew there (the spinner is
    // a ring of blue dots on white, the window's background there is light).
    bool BlackSquare() const { return area > 0 && black * 2 >= area; }
    // The spinner's picture is there.
    bool SpinnerDrawn() const { return area > 0 && white > area / 4 && black < area / 4; }
    std::string Describe() const
    {
        char text[256] = {};
        snprintf(text, sizeof(text),
                 "picture %u (%.1f ms into the recording): at the spinner %d black and %d white pixels of %d, "
                 "around it %d black of %d",
                 number, ms, black, white, area, aroundBlack, aroundArea);
        return text;
    }
};

std::wstring FramesFolder()
{
    const std::wstring folder = UiTest::ModuleFolder() + L"frames";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\";
}

}  // namespace

class FirstFrame : public ::testing::TestWithParam<Start> {};

TEST_P(FirstFrame, ShowsTheSpinnerOrTheBackgroundAtTheSpinnersPlaceNeverABlackSquare)
{
    const Start start = GetParam();
    Fakes fakes;
    ASSERT_TRUE(fakes.Start());
    TempFolder appData(L"first_frame");
    WriteSettings(appData, fakes);
    const auto log = [&] { return "\nthe program's log:\n" + ReadAll(FindLogFile(appData)); };
    EngineStartHold hold;
    ASSERT_TRUE(hold.Made());

    // The recording runs before the program starts.
    ScreenRecording recording;
    ASSERT_TRUE(recording.WaitRecording(kBoundMs))
        << "the screen's recorder wrote no first picture in " << kBoundMs << " ms: " << recording.What();
    HeldStart held = StartHeld(appData.Path(), start.dpi, hold, kBoundMs);
    ASSERT_TRUE(held.error.empty()) << held.error << log();
    Program& program = *held.program;
    const HWND login = held.login;
    const HWND spinner = held.spinner;
    RECT window = {}, square = {};
    GetWindowRect(login, &window);
    GetWindowRect(spinner, &square);
    // Around the square: as far again as half its size on each side, within the window.
    RECT around = square;
    InflateRect(&around, (square.right - square.left) / 2, (square.bottom - square.top) / 2);
    IntersectRect(&around, &around, &window);

    bool painted = false;
    bool released = false;  // the start-up let go before the spinner was seen
    AtTheSpinner firstPainted, black, afterBlack, last;
    bool blackSeen = false, blackEnded = false;
    UiTest::Pixels firstPaintedPicture, blackPicture;
    const auto look = [&](const ScreenRecording::Picture& picture) {
        AtTheSpinner seen;
        seen.number = picture.number;
        seen.ms = picture.ms;
        seen.area = (square.right - square.left) * (square.bottom - square.top);
        seen.black = recording.CountNear(square, 0x000000);
        seen.white = recording.CountNear(square, 0xFFFFFF);
        seen.aroundArea = (around.right - around.left) * (around.bottom - around.top) - seen.area;
        seen.aroundBlack = recording.CountNear(around, 0x000000) - seen.black;
        last = seen;
        if (!painted && seen.WindowPainted()) {
            painted = true;
            firstPainted = seen;
            firstPaintedPicture = recording.Screen(window);
        }
        if (painted && seen.WindowPainted() && seen.BlackSquare() && !blackSeen) {
            blackSeen = true;
            black = seen;
            blackPicture = recording.Screen(window);
        } else if (blackSeen && !blackEnded && !seen.BlackSquare()) {
            blackEnded = true;
            afterBlack = seen;
        }
        if (!seen.WindowPainted())
            return false;
        return released ? !seen.BlackSquare() : seen.SpinnerDrawn();
    };
    bool drawn = WaitFor([&] { return recording.ReadOn(look); }, kHeldMs);
    if (!drawn) {
        released = true;
        hold.Release();
        drawn = WaitFor([&] { return recording.ReadOn(look); }, kBoundMs);
    }
    const bool stopped = recording.Stop(kBoundMs);
    hold.Release();
    ASSERT_TRUE(drawn) << "the recorded screen never showed the window painted with the spinner (or, once the "
                       << "start-up was let go after " << kHeldMs << " ms, with no black square) at "
                       << RectText(square) << " within " << kBoundMs << " ms; the last picture: " << last.Describe()
                       << "; " << recording.What();
    EXPECT_TRUE(stopped) << "the screen's recorder did not stop: " << recording.What();
    // When the window's X window was mapped, for the messages below.
    std::string mapped = "the login window's X window was not seen mapped";
    const unsigned long long xid = XWindowOf(login);
    for (const ScreenRecording::Mapped& window : recording.MappedWindows()) {
        if (window.xid == xid) {
            char text[128] = {};
            snprintf(text, sizeof(text), "the login window's X window was mapped %.1f ms into the recording",
                     window.ms);
            mapped = text;
        }
    }
    if (blackSeen) {
        const std::wstring name = L"first_frame_" + Widen(start.scale) + L"_" + std::to_wstring(start.number);
        const std::wstring paintedFile = FramesFolder() + name + L"_painted.png";
        const std::wstring blackFile = FramesFolder() + name + L"_black.png";
        firstPaintedPicture.SavePng(paintedFile);
        blackPicture.SavePng(blackFile);
        ADD_FAILURE() << "the screen showed a black square at the spinner's place " << RectText(square)
                      << " of the login window " << RectText(window) << ": " << black.Describe() << "; "
                      << (blackEnded ? "it lasted until " + afterBlack.Describe()
                                     : std::string("it lasted until the spinner was drawn: ") + last.Describe())
                      << "; the first picture with the window painted around it: " << firstPainted.Describe()
                      << "; " << mapped << "; pictures of the window: " << Narrow(paintedFile) << ", "
                      << Narrow(blackFile) << "; " << recording.What();
    }
    std::printf("first painted %s; %s %s; %s; %s\n", firstPainted.Describe().c_str(),
                released ? "the start-up let go before the spinner was on the screen, the window painted in"
                         : "the spinner drawn in",
                last.Describe().c_str(), mapped.c_str(), recording.What().c_str());

    // Released, the start goes on: the form becomes usable, and the program ends cleanly.
    EXPECT_TRUE(WaitFor([&] { return ReadLoginLayout(login).Found(2, 1); }, kBoundMs))
        << "the login form never became usable after the release" << log();
    PostMessageW(login, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.WaitForExit(kBoundMs), 0u) << log();
}

INSTANTIATE_TEST_SUITE_P(Starts, FirstFrame, ::testing::ValuesIn(Starts()),
                         [](const ::testing::TestParamInfo<Start>& info) {
                             return std::string("Scale") + info.param.scale + "Start" +
                                    std::to_string(info.param.number);
                         });
