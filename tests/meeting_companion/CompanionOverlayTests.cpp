// The companion's side of the countdown overlay: the overlay's start with its command
// line when the meeting is entered, the start message when a share begins, the close
// at every end of the companion, the share button's two roads, a driver that gives up
// within its bound when no overlay listens, and the real Tallowick.exe beside the test
// program driven end to end.
#include <windows.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "meeting/MeetingWarp.h"
#include "meeting/OverlayDriver.h"
#include "sdk/MeetingApp.h"
#include "stand_ins/meeting_sdk/StandInControl.h"
#include "tests/meeting_companion/CompanionFixture.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/ui_harness/WindowWatch.h"
#include "utils/Utility.h"

using namespace CompanionTest;

class CompanionOverlayTest : public CompanionFixture {};

TEST_F(CompanionOverlayTest, EnteringStartsTheOverlayWithItsCommandLine)
{
    room->getRoomSettings().isOpenMinusCountdown = 0;
    room->getRoomSettings().remindTime = 3;
    ASSERT_NE(Enter(""), nullptr);
    ASSERT_EQ(launches.size(), 1u);
    const OverlayLaunch& launch = launches[0];
    EXPECT_EQ(launch.meetingWindow, meeting);
    EXPECT_EQ(launch.appWindow, meeting);
    RECT client = {};
    ::GetClientRect(meeting, &client);
    EXPECT_NEAR(launch.scale, client.bottom / 873.0, 1e-4);
    const std::string expected = "hwnd=" + std::to_string(HandleToLong(meeting)) + "&apphwnd=" +
                                 std::to_string(HandleToLong(meeting)) + "&scale=";
    const std::string line = OverlayCommandLine(launch);
    EXPECT_EQ(line.compare(0, expected.size(), expected), 0) << line;
    EXPECT_NE(line.find("&minus=0&remind=3"), std::string::npos) << line;
    const std::wstring tail = L"\\Tallowick.exe";
    ASSERT_GT(launch.programPath.size(), tail.size());
    EXPECT_EQ(launch.programPath.substr(launch.programPath.size() - tail.size()), tail);
}

TEST_F(CompanionOverlayTest, ShareContentSendsTheStartMessage)
{
    struct Case {
        const char* name;
        int countdownOn;
        int type;
        HWND window;
        const wchar_t* screen;
        int remaining;  // set before the share; -1: none yet
        const char* message;  // null: nothing sent
    } cases[] = {
        {"window 1312", 1, 1, reinterpret_cast<HWND>(1312), nullptr, 600, "start:600:1312"},
        {"no countdown yet", 1, 1, reinterpret_cast<HWND>(1312), nullptr, -1, "start:900:1312"},
        {"screen", 1, 2, nullptr, L"\\\\.\\DISPLAY2", 600, "start:600:\\\\.\\DISPLAY2"},
        {"empty target", 1, 0, nullptr, nullptr, 600, "start:600:\\\\.\\DISPLAY7"},
        {"countdown off", 0, 1, reinterpret_cast<HWND>(1312), nullptr, 600, nullptr},
    };
    displayDevice = L"\\\\.\\DISPLAY7";
    ASSERT_NE(Enter(""), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        room->getRoomSettings().isOpenCountDown = c.countdownOn;
        warp->Countdown().SetRemaining(c.remaining);
        sent.clear();
        StandIn_FireShareContent(c.type, c.window, c.screen);
        // The event has reached the companion (the message goes from its handler).
        ASSERT_TRUE(Pump([] { return StandIn_PendingCallbacks() == 0; }, 60000)) << "the event was never delivered";
        if (c.message) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], c.message);
        } else {
            EXPECT_TRUE(sent.empty());
        }
    }
    // A failed start message is logged and the countdown still ticks.
    room->getRoomSettings().isOpenCountDown = 1;
    sendResult = false;
    warp->Countdown().SetRemaining(100);
    StandIn_FireShareContent(1, reinterpret_cast<HWND>(1312), nullptr);
    ASSERT_TRUE(Pump([&] { return warp->GetRemaining() < 100; }, 5000));
}

// Every end of the companion tells the overlay "quit" once any share has started it
// (another participant's share is never stopped by the share's own end): the overlay
// is the meeting's and ends with it. Nothing goes when no start went out or an own
// share's end already closed it and no overlay runs.
TEST_F(CompanionOverlayTest, EveryEndOfTheCompanionClosesAnOverlayAShareStarted)
{
    enum Share { None, OthersRunning, OwnEnded };
    enum End { Leave, HostEnds, FailedJoin, ProgramCloses, KeptWindowEnds };
    const struct Case {
        const char* name;
        Share share;
        End end;
        const char* message;  // sent at the end; null: nothing
    } cases[] = {
        {"leave during another's share", OthersRunning, Leave, "quit"},
        {"host's end during another's share", OthersRunning, HostEnds, "quit"},
        {"failed join after another's share started", OthersRunning, FailedJoin, "quit"},
        {"the program closes during another's share", OthersRunning, ProgramCloses, "quit"},
        {"leave without a share", None, Leave, nullptr},
        {"leave after an own share ended", OwnEnded, Leave, nullptr},
        // Last: the stand-in keeps its window from here on.
        {"a kept window's end during another's share", OthersRunning, KeptWindowEnds, "quit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.end == KeptWindowEnds)
            StandIn_Set("KeepMeetingWindow", 1);
        ASSERT_NE(Enter(""), nullptr);
        MeetingWarp* companion = warp;
        sent.clear();
        if (c.share != None) {
            StandIn_StartShare(c.share == OwnEnded);
            ASSERT_TRUE(Pump([&] { return !sent.empty(); }));
            EXPECT_EQ(sent[0].compare(0, 6, "start:"), 0) << sent[0];
        }
        if (c.share == OwnEnded) {
            StandIn_StopShare();
            ASSERT_TRUE(Pump([&] { return sent.size() == 2; }));
            EXPECT_EQ(sent[1], "close");
        }
        sent.clear();
        switch (c.end) {
        case Leave: ::PostMessageW(meeting, WM_CLOSE, 0, 0); break;
        case HostEnds:
        case KeptWindowEnds: StandIn_EndMeeting(2); break;
        case FailedJoin: StandIn_FireMeetingStatus(6, 3); break;
        case ProgramCloses: companion->EndCompanion(); break;  // as the login window ends it
        }
        ASSERT_TRUE(Pump([] { return !CompanionAlive(); }));
        warp = nullptr;
        if (c.message) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], c.message);
        } else {
            EXPECT_TRUE(sent.empty()) << sent[0];
        }
        // The stand-in's meeting, still running after a companion that ended first.
        if (StandIn_InMeeting())
            StandIn_EndMeeting(2);
        ASSERT_TRUE(Pump([] { return !StandIn_InMeeting() && StandIn_PendingCallbacks() == 0; }));
    }
}

TEST_F(CompanionOverlayTest, ShareButtonOpensTheChooserWhileTheOverlayShows)
{
    ASSERT_NE(Enter(""), nullptr);
    monitors = {L"\\\\.\\DISPLAY1", L"\\\\.\\DISPLAY2"};
    overlayVisible = true;
    ClearCalls();
    StandIn_FireStartShareClicked();
    ASSERT_TRUE(Pump([&] { return CallsOf("share.5(").size() == 1; }));
    EXPECT_FALSE(warp->IsShareClicked());
    EXPECT_TRUE(backend->RequestsTo("api/sysKorlavMeeting/getAgendaSelectorInfoForShare/*").empty());
}

TEST_F(CompanionOverlayTest, WithoutAnOverlayTheDriverFailsWithinItsBound)
{
    CountdownPipeTarget target;
    target.pipeName = L"\\\\.\\pipe\\brisvane-companion-absent-" + std::to_wstring(::GetCurrentProcessId());
    target.boundMs = 500;
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(SendCountdownMessage("start:600:1312", target), CountdownSendResult::NoPipe);
    EXPECT_LT(::GetTickCount64() - start, 3000u);  // the bound, with room for a loaded machine

    // The companion's own writer with the real driver and no overlay: false, soon.
    MeetingWarp::Environment env;
    env.launchOverlay = [this](const OverlayLaunch& launch) { launches.push_back(launch); };
    MeetingWarp::SetEnvironmentForTesting(&env);
    ASSERT_NE(Enter(""), nullptr);
    ASSERT_EQ(OverlayWindow(), nullptr) << "an overlay of another run listens: the case cannot be seen";
    const ULONGLONG begin = ::GetTickCount64();
    EXPECT_FALSE(warp->sendCountdown("close"));
    EXPECT_LT(::GetTickCount64() - begin, 3000u);
}

// "start:<seconds>:..." -> seconds; INT_MIN when it is no start.
static int StartSeconds(const std::string& message)
{
    if (message.compare(0, 6, "start:") != 0)
        return INT_MIN;
    return std::atoi(message.c_str() + 6);
}

// A share reported before the overlay listens (it is started on a thread as the meeting
// is entered, and may come late): its start is sent again on the countdown's tick once
// the overlay runs, so the overlay shows once it listens. One start is written,
// never a second (each brings the shared window to the front), and it carries the
// seconds that remain when it is written.
TEST_F(CompanionOverlayTest, AShareReportedBeforeTheOverlayListensShowsOnceTheOverlayRuns)
{
    ASSERT_EQ(OverlayWindow(), nullptr) << "an overlay of an earlier run is still there";
    LoginStandIn login;
    ASSERT_NE(login.Hwnd(), nullptr);
    struct Start {
        std::string message;
        bool written;
        ULONGLONG at;  // when the companion began to send it
    };
    std::vector<Start> starts;
    // The real pipe and overlay; its start is held back until the test lets it go.
    MeetingWarp::Environment env;
    env.launchOverlay = [this](const OverlayLaunch& launch) { launches.push_back(launch); };
    env.sendToOverlay = [&](const std::string& message) {
        const ULONGLONG at = ::GetTickCount64();
        const bool written = MeetingWarp::DefaultEnvironment().sendToOverlay(message);
        if (StartSeconds(message) != INT_MIN)
            starts.push_back({message, written, at});
        return written;
    };
    UseRealOverlay(env);
    room->getRoomSettings().isOpenCountDown = 1;
    ASSERT_NE(Enter(""), nullptr);
    ASSERT_EQ(launches.size(), 1u);

    StandIn_StartShare(true);
    ASSERT_TRUE(Pump([&] { return !starts.empty(); }));
    EXPECT_FALSE(starts[0].written) << "an overlay listened already: the case cannot be seen";
    const int firstSeconds = StartSeconds(starts[0].message);
    // Ticks without an overlay try nothing (the UI thread does not wait for a pipe).
    ASSERT_TRUE(Pump([&] { return warp->GetRemaining() <= firstSeconds - 2; }));
    EXPECT_EQ(starts.size(), 1u);

    StartOverlayLauncher(launches[0]);
    ASSERT_TRUE(Pump([] { return OverlayWindow() != nullptr; }, 20000)) << "Tallowick.exe did not start";
    const HWND overlay = OverlayWindow();
    // Waited for, not timed: on a loaded machine the overlay's pipe may listen seconds after
    // its window is there, and the next tick after that sends the start.
    EXPECT_TRUE(Pump([&] { return ::IsWindowVisible(overlay) != FALSE; }, 20000))
        << "the overlay was not shown once it ran";

    // Exactly one start written, the last one sent, with the seconds left then.
    ASSERT_TRUE(Pump([&] { return !starts.empty() && starts.back().written; }, 5000));
    const Start written = starts.back();
    const int writtenSeconds = StartSeconds(written.message);
    const int expected = firstSeconds - static_cast<int>((written.at - starts[0].at) / 1000);
    EXPECT_NEAR(writtenSeconds, expected, 1) << written.message;
    EXPECT_EQ(written.message.substr(written.message.find(':', 6)), starts[0].message.substr(starts[0].message.find(':', 6)));
    // Two more ticks: nothing sent again.
    ASSERT_TRUE(Pump([&] { return warp->GetRemaining() <= writtenSeconds - 2; }));
    int writtenCount = 0;
    for (const Start& start : starts)
        writtenCount += start.written ? 1 : 0;
    EXPECT_EQ(writtenCount, 1);
    EXPECT_TRUE(starts.back().written);

    EndMeeting();
}

// The real overlay beside the test program: started by the companion when the meeting
// is entered, told "start:<seconds>:<target>" when the own share begins, shown beside
// the meeting's control bar, and hidden again when the share stops.
TEST_F(CompanionOverlayTest, RealOverlayStartsShowsBesideTheControlBarAndHides)
{
    ASSERT_EQ(OverlayWindow(), nullptr) << "an overlay of an earlier run is still there";
    // The overlay watches the login window by its title and ends when it is gone.
    LoginStandIn login;
    ASSERT_NE(login.Hwnd(), nullptr);
    UseRealOverlay();
    // Every millisecond from before the overlay's start: where it shows and whether it
    // takes the foreground.
    UiTest::WindowWatch watch(L"VelmoraCountdown", nullptr);
    ASSERT_NE(Enter(""), nullptr);
    ASSERT_TRUE(Pump([] { return OverlayWindow() != nullptr; })) << "Tallowick.exe did not start";
    HWND overlay = OverlayWindow();

    StandIn_StartShare(true);
    HWND bar = StandIn_ControlBar();
    ASSERT_NE(bar, nullptr);
    RECT barRect = {}, overlayRect = {};
    ::GetWindowRect(bar, &barRect);
    // On the shared display: at the top right of its widest centred 4:3 box, 20 pixels
    // in from the box's right edge, one control-bar height down.
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    const int boxWidth = (screenHeight / 3) * 4;
    const int boxRight = screenWidth > boxWidth ? (screenWidth - boxWidth) / 2 + boxWidth : screenWidth;
    const POINT place = {boxRight - 20, barRect.bottom - barRect.top};  // its top right corner
    ASSERT_TRUE(Pump([&] {
        ::GetWindowRect(overlay, &overlayRect);
        return ::IsWindowVisible(overlay) && overlayRect.right == place.x && overlayRect.top == place.y;
    })) << "the start message did not arrive: " << RectText(overlayRect) << " bar " << RectText(barRect);
    EXPECT_TRUE(IsOverlayVisible());
    PumpFor(700);  // the overlay's first paint
    // Watched for three seconds at least from its window's creation on.
    PumpFor(static_cast<DWORD>(watch.LeftUntilAfterFirstSeen(3000)));
    watch.Stop();
    using Sample = UiTest::WindowWatch::Sample;
    Sample bad;
    EXPECT_FALSE(watch.FirstWhere(
        [&](const Sample& s) { return s.visible && (s.rect.right != place.x || s.rect.top != place.y); }, &bad))
        << "shown before it was placed: " << UiTest::WindowWatch::Describe(bad) << "\n" << watch.Describe();
    EXPECT_FALSE(watch.FirstWhere([](const Sample& s) { return s.foreground; }, &bad))
        << "the overlay took the foreground: " << UiTest::WindowWatch::Describe(bad) << "\n" << watch.Describe();
    RECT shot = barRect;
    shot.right = overlayRect.right + 20;
    shot.bottom = (std::max)(barRect.bottom, overlayRect.bottom) + 20;
    shot.left -= 20;
    SaveScreenPicture(L"overlay_below_control_bar", shot);
    RECT screen = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    SaveScreenPicture(L"meeting_sharing_with_overlay", screen);

    StandIn_StopShare();
    EXPECT_TRUE(Pump([&] { return !::IsWindowVisible(overlay); })) << "the close message did not arrive";

    EndMeeting();
}
