// The real Tallowick.exe never takes activation (nor with it the keyboard): not when it
// is dragged (it still moves), not when the active window before it in the Z order goes
// away. The window menu's Close (Alt+F4) leaves it running; "quit" still ends it.
// Helper windows of this process play the login window, the control bar, the shared
// window and a dialog of the meeting.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CountdownFixture.h"
#include "tests/ui_harness/WindowWatch.h"

namespace {

const RECT kShared = {300, 200, 1300, 800};
// The overlay's place on it: 20 in from its 4:3 box's right edge, one bar height down.
const POINT kOnShared = {300 + 900 - 170 - 20, 200 + 40};

void MouseAt(POINT at, DWORD buttons)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(at.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(at.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    ::SendInput(1, &input, sizeof(INPUT));
}

bool TopLeftAt(HWND hwnd, POINT place)
{
    const RECT rc = WindowRect(hwnd);
    return rc.left == place.x && rc.top == place.y;
}

}  // namespace

TEST(TallowickActivation, ADragMovesItAndNeitherItNorTheActiveWindowsEndActivatesIt)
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
    POINT at = {kOnShared.x + 85, kOnShared.y + 30};
    MouseAt(at, 0);
    MouseAt(at, MOUSEEVENTF_LEFTDOWN);
    for (int step = 1; step <= 5; ++step) {
        at.y += 20;
        MouseAt(at, 0);
        const POINT expected = {kOnShared.x, kOnShared.y + 20 * step};
        ASSERT_TRUE(WaitFor([&] { return TopLeftAt(hwnd, expected); }, 60000))
            << "step " << step << ": at " << WindowRect(hwnd).left << "," << WindowRect(hwnd).top;
    }
    MouseAt(at, MOUSEEVENTF_LEFTUP);

    // The active window in front of the others goes (a dialog closing): the top-most
    // overlay, next in the Z order, is not the one activated.
    auto dialog = std::make_unique<HelperWindow>(L"dialog", RECT{600, 400, 900, 600});
    ::SetForegroundWindow(dialog->Hwnd());
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == dialog->Hwnd(); }, 60000));
    dialog.reset();
    EXPECT_NE(::GetForegroundWindow(), hwnd);
    watch.Stop();
    WindowWatch::Sample bad;
    EXPECT_FALSE(watch.FirstWhere([](const WindowWatch::Sample& s) { return s.foreground; }, &bad))
        << "the overlay took the foreground: " << WindowWatch::Describe(bad) << "\n" << watch.Describe();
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
