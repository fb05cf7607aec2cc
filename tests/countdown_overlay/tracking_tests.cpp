// The real Tallowick.exe following a shared window: it stays a top-level, top-most
// window of its own (placed in screen coordinates, never made a child of what it
// follows), leaves the foreground to the shared window, and forgets a start that a
// "close" cancels. Helper windows of this process play the login window, the control
// bar and the shared window.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "CountdownFixture.h"
#include "meeting/OverlayDriver.h"

namespace {

// A 1000 x 600 shared window: its centred 4:3 box is 800 wide, 100 in from its left.
const RECT kShared = {300, 200, 1300, 800};
// The overlay's place on it: 20 in from the box's right edge, one bar height down.
const POINT kOnShared = {300 + 900 - 170 - 20, 200 + 40};
// Its place on the 1920 x 1080 display (box 240..1680).
const POINT kOnDisplay = {1490, 40};

std::string Decimal(HWND hwnd) { return std::to_string(HandleToLong(hwnd)); }

bool At(HWND hwnd, POINT place)
{
    const RECT rc = WindowRect(hwnd);
    return rc.left == place.x && rc.top == place.y;
}

std::string Where(HWND hwnd)
{
    const RECT rc = WindowRect(hwnd);
    std::ostringstream text;
    const bool topLevel = ::GetAncestor(hwnd, GA_PARENT) == ::GetDesktopWindow();
    text << rc.left << "," << rc.top << (topLevel ? " top-level" : " child");
    return text.str();
}

// Top-level and top-most: the desktop is its parent, and it is nobody's child.
bool TopLevel(HWND hwnd)
{
    return ::GetAncestor(hwnd, GA_PARENT) == ::GetDesktopWindow() &&
           !(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) &&
           (::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// The overlay started on `shared` and shown on it, with the user keeping the shared
// window in front (as a presenter clicks it).
bool ShownOnSharedWindow(const OverlayProcess& overlay, HWND shared, POINT place)
{
    if (!SendToOverlay("start:600:" + Decimal(shared)))
        return false;
    return WaitFor([&] {
        if (::GetForegroundWindow() != shared)
            ::SetForegroundWindow(shared);
        return ::IsWindowVisible(overlay.Window()) && At(overlay.Window(), place);
    });
}

}  // namespace

TEST(TallowickTracking, StaysATopLevelWindowThatOutlivesTheSharedWindow)
{
    MeetingWindows meeting;
    OverlayProcess overlay("scale=1.000000&minus=0&remind=0");
    ASSERT_TRUE(overlay.WaitForWindow());
    const HWND hwnd = overlay.Window();
    ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));
    auto shared = std::make_unique<HelperWindow>(L"shared window", kShared);

    ASSERT_TRUE(ShownOnSharedWindow(overlay, shared->Hwnd(), kOnShared)) << Where(hwnd);
    EXPECT_TRUE(TopLevel(hwnd)) << Where(hwnd);
    EXPECT_TRUE(IsOverlayVisible());  // the share button opens the chooser meanwhile

    // The shared window moves: the overlay follows it on the next tick.
    ::SetWindowPos(shared->Hwnd(), nullptr, kShared.left - 100, kShared.top - 50, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(WaitFor([&] { return At(hwnd, POINT{kOnShared.x - 100, kOnShared.y - 50}); })) << Where(hwnd);

    // The shared window closes: the overlay goes on for the rest of the meeting.
    shared.reset();
    EXPECT_FALSE(WaitFor([&] { return !overlay.Running() || !::IsWindow(hwnd); }, 1500));
    ASSERT_TRUE(SendToOverlay("close"));
    EXPECT_TRUE(WaitFor([&] { return !::IsWindowVisible(hwnd); }));
    ASSERT_TRUE(SendToOverlay("start:300:" + Narrow(FirstDisplayName())));
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd) && At(hwnd, kOnDisplay); })) << Where(hwnd);
    EXPECT_TRUE(TopLevel(hwnd));
    EXPECT_TRUE(IsOverlayVisible());
}

// A share switched from a window to the screen: a new start without a close between.
TEST(TallowickTracking, ADisplayStartAfterAWindowStartPlacesItOnTheDisplay)
{
    MeetingWindows meeting;
    OverlayProcess overlay("scale=1.000000&minus=0&remind=0");
    ASSERT_TRUE(overlay.WaitForWindow());
    const HWND hwnd = overlay.Window();
    ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));
    HelperWindow shared(L"shared window", kShared);
    ASSERT_TRUE(ShownOnSharedWindow(overlay, shared.Hwnd(), kOnShared)) << Where(hwnd);

    ASSERT_TRUE(SendToOverlay("start:600:" + Narrow(FirstDisplayName())));
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd) && TopLevel(hwnd) && At(hwnd, kOnDisplay); }))
        << Where(hwnd);
    // It stays there while the old shared window keeps the foreground.
    EXPECT_FALSE(WaitFor([&] { return !At(hwnd, kOnDisplay) || !::IsWindowVisible(hwnd); }, 1200)) << Where(hwnd);
    EXPECT_TRUE(IsOverlayVisible());
}

TEST(TallowickTracking, TheSharedWindowKeepsTheForegroundAsTheOverlayStartsAndShows)
{
    MeetingWindows meeting;
    HelperWindow shared(L"shared window", kShared);
    ::SetForegroundWindow(shared.Hwnd());
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == shared.Hwnd(); }));

    OverlayProcess overlay("scale=1.000000&minus=0&remind=0");
    ASSERT_TRUE(overlay.WaitForWindow());
    const HWND hwnd = overlay.Window();
    ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));
    EXPECT_EQ(::GetForegroundWindow(), shared.Hwnd()) << "taken at start-up";

    ASSERT_TRUE(SendToOverlay("start:600:" + Decimal(shared.Hwnd())));
    HWND lost = nullptr;
    auto keeps = [&] {
        const HWND now = ::GetForegroundWindow();
        if (now != shared.Hwnd() && !lost)
            lost = now;
        return lost == nullptr;
    };
    // Within two watchdog ticks (1000 ms; the limit leaves a loaded machine one tick of
    // slack) it stands at the shared window's top right ...
    EXPECT_TRUE(WaitFor([&] { return keeps() && ::IsWindowVisible(hwnd) && At(hwnd, kOnShared); }, 1500))
        << Where(hwnd);
    // ... and over the next ticks the shared window keeps the foreground.
    WaitFor([&] { return !keeps(); }, 1200);
    EXPECT_EQ(lost, nullptr) << "the foreground went to " << (lost == hwnd ? "the overlay" : "another window");
    EXPECT_TRUE(At(hwnd, kOnShared)) << Where(hwnd);
}

TEST(TallowickTracking, ACloseRightAfterAStartCancelsItAndTheOverlayEndsQuietly)
{
    MeetingWindows meeting;
    OverlayProcess overlay("scale=1.000000&minus=0&remind=0");
    ASSERT_TRUE(overlay.WaitForWindow());
    const HWND hwnd = overlay.Window();
    ASSERT_TRUE(ScaledAndHidden(hwnd, 170, 60));

    ASSERT_TRUE(SendToOverlay("start:300:0"));
    ASSERT_TRUE(SendToOverlay("close"));
    // Over the next ticks it stays hidden (the bar is visible all along).
    EXPECT_FALSE(WaitFor([&] { return ::IsWindowVisible(hwnd) != FALSE; }, 1200));

    // The login window goes: the overlay ends without its warning box.
    meeting.login.Destroy();
    HWND box = nullptr;
    WaitFor([&] { return !overlay.Running() || (box = overlay.FindOwn(nullptr, L"警告")) != nullptr; }, 10000);
    EXPECT_EQ(box, nullptr) << "the warning box came";
    EXPECT_EQ(overlay.WaitForExit(10000), 0u);
}
