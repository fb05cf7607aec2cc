// The real Tallowick.exe never keeps activation (nor takes the keyboard): a drag moves
// it without activating it, and when the system activates it (the active window above
// it in the Z order goes away) it passes the activation on. The window menu's Close (Alt+F4) leaves it running; "quit" still ends it.
// Helper windows of this process play the login window, the control bar, the shared
// window and a dialog of the meeting.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "CountdownFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowWatch.h"

namespace {

const RECT kShared = {300, 200, 1300, 800};
// The overlay's place on it: 20 in from its 4:3 box's right edge, one bar height down.
const POINT kOnShared = {300 + 900 - 170 - 20, 200 + 40};

bool TopLeftAt(HWND hwnd, POINT place)
{
    const RECT rc = WindowRect(hwnd);
    return rc.left == place.x && rc.top == place.y;
}

}  // namespace

TEST(TallowickActivation, ADragMovesItUnactivatedAndAnActivationIsPassedOn)
{
    using UiTest::WindowWatch;
    MeetingWindows meeting;
    HelperWindow shared(L"shared window", kShared);
    ::SetForegroundWindow(shared.Hwnd());
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == shared.Hwnd(); }, 60000));
    WindowWatch watch(L"VelmoraCountdown", L"倒计时");
    OverlayProcess overlay("scale=1.000000&minus=0&remind=0");
    ASSERT_TRUE(overlay.WaitForWindow(60000));
    const HWND hwnd = overlay.Window();
    ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));
    ASSERT_TRUE(SendToOverlay("start:600:" + std::to_string(HandleToLong(shared.Hwnd()))));
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd) && TopLeftAt(hwnd, kOnShared); }, 60000));

    // Dragged by its middle, 20 pixels at a time (each step waited for): it follows.
    // Under Wine an injected move also warps the X pointer, and an X event about the step
    // before that the overlay's process reads late sets the cursor back there (the overlay
    // follows it back; a user's next move would bring it on). While the overlay is not where
    // the step puts it, the step's move is made again, to the same place: an overlay that
    // stopped following stays where it is.
    POINT at = {kOnShared.x + 85, kOnShared.y + 30};
    UiTest::RealMouseAt(at);
    UiTest::RealMouseAt(at, MOUSEEVENTF_LEFTDOWN);
    for (int step = 1; step <= 5; ++step) {
        at.y += 20;
        UiTest::RealMouseAt(at);
        const POINT expected = {kOnShared.x, kOnShared.y + 20 * step};
        int moves = 1;
        auto moved = std::chrono::steady_clock::now();
        const bool followed = WaitFor([&] {
            if (TopLeftAt(hwnd, expected))
                return true;
            if (std::chrono::steady_clock::now() - moved >= std::chrono::seconds(1)) {
                UiTest::RealMouseAt(at);
                moved = std::chrono::steady_clock::now();
                ++moves;
            }
            return false;
        });
        ASSERT_TRUE(followed) << "step " << step << ": at " << WindowRect(hwnd).left << "," << WindowRect(hwnd).top
                              << " after " << moves << " moves to " << at.x << "," << at.y;
    }
    UiTest::RealMouseAt(at, MOUSEEVENTF_LEFTUP);

    watch.Stop();
    WindowWatch::Sample bad;
    EXPECT_FALSE(watch.FirstWhere([](const WindowWatch::Sample& s) { return s.foreground; }, &bad))
        << "the drag activated the overlay: " << WindowWatch::Describe(bad) << "\n" << watch.Describe();

    // A top-most dialog made after it (above it in the Z order) goes while active: the
    // overlay, next in the Z order, may be activated by the system, and passes it on to
    // a window of the meeting (here: of this process) without taking the keyboard.
    auto dialog = std::make_unique<HelperWindow>(L"dialog", RECT{600, 400, 900, 600});
    ::SetWindowPos(dialog->Hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(dialog->Hwnd());
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == dialog->Hwnd(); }, 60000));
    dialog.reset();
    EXPECT_TRUE(WaitFor(
        [&] {
            DWORD pid = 0;
            ::GetWindowThreadProcessId(::GetForegroundWindow(), &pid);
            return pid == ::GetCurrentProcessId();
        },
        60000))
        << "the foreground stayed with " << ::GetForegroundWindow() << " (the overlay is " << hwnd << ")";
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(::GetGUIThreadInfo(::GetWindowThreadProcessId(hwnd, nullptr), &info));
    EXPECT_EQ(info.hwndFocus, nullptr) << "the overlay has the keyboard";
    EXPECT_TRUE(overlay.Running());
}

// Alt+F4 and the window menu's Close come as SC_CLOSE: refused, the overlay runs on
// (it is started once per meeting). The meeting's end ("quit") still ends it.
TEST(TallowickActivation, TheWindowMenusCloseLeavesItRunningAndQuitStillEndsIt)
{
    MeetingWindows meeting;
    OverlayProcess overlay("scale=1.000000&minus=0&remind=0");
    ASSERT_TRUE(overlay.WaitForWindow(60000));
    const HWND hwnd = overlay.Window();
    ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));
    ASSERT_TRUE(SendToOverlay("start:600:" + Narrow(FirstDisplayName())));
    ASSERT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd) != FALSE; }, 60000));

    // Handled when the send returns (a close would have destroyed the window by then).
    DWORD_PTR result = 0;
    ASSERT_NE(::SendMessageTimeoutW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL, 60000, &result), 0);
    EXPECT_TRUE(::IsWindow(hwnd));
    EXPECT_TRUE(::IsWindowVisible(hwnd));
    EXPECT_TRUE(overlay.Running());

    ASSERT_TRUE(SendToOverlay("quit"));
    EXPECT_EQ(overlay.WaitForExit(60000), 0u);
}
