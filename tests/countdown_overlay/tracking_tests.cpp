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
#include "tests/ui_harness/WindowWatch.h"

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

// Watched every millisecond from before the process starts until well after a start
// has shown it: the overlay is shown nowhere but at its place on the shared window and
// at its scaled size (it is placed by its width, so it is scaled before it is ever
// placed), stays shown once shown, and never takes the foreground, neither while it
// starts (its window is created and sized) nor when the watchdog shows and places it.
TEST(TallowickTracking, TheOverlayShowsOnlyAtItsPlaceAndNeverTakesTheForeground)
{
    using UiTest::WindowWatch;
    const SIZE size = {255, 90};  // 170 x 60 at scale 1.5
    const POINT place = {300 + 900 - size.cx - 20, 200 + 40};
    MeetingWindows meeting;
    HelperWindow shared(L"shared window", kShared);
    ::SetForegroundWindow(shared.Hwnd());
    ASSERT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == shared.Hwnd(); }));

    WindowWatch watch(L"VelmoraCountdown", L"倒计时");
    OverlayProcess overlay("scale=1.500000&minus=0&remind=0");
    ASSERT_TRUE(WaitFor([&] { return watch.EverSeen(); }, 15000)) << "Tallowick.exe made no window";
    // Its start-up: three seconds from its window's creation on, with nothing to show.
    WaitFor([] { return false; }, watch.LeftUntilAfterFirstSeen(3000));
    const HWND hwnd = overlay.FindOwn(L"VelmoraCountdown", L"倒计时");
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(ScaledAndHidden(hwnd, size.cx, size.cy)) << watch.Describe();

    ASSERT_TRUE(SendToOverlay("start:600:" + Decimal(shared.Hwnd())));
    // At a watchdog tick it stands at the shared window's top right (how soon is the
    // benchmark's to measure: a loaded machine may take seconds); the next ticks leave
    // it there.
    EXPECT_TRUE(WaitFor([&] { return ::IsWindowVisible(hwnd) && At(hwnd, place); })) << Where(hwnd);
    WaitFor([] { return false; }, 1200);
    watch.Stop();

    WindowWatch::Sample bad;
    EXPECT_FALSE(watch.FirstWhere(
        [&](const WindowWatch::Sample& s) {
            return s.visible && (s.rect.left != place.x || s.rect.top != place.y ||
                                 s.rect.right - s.rect.left != size.cx || s.rect.bottom - s.rect.top != size.cy);
        },
        &bad))
        << "shown away from its place or size: " << WindowWatch::Describe(bad) << "\n" << watch.Describe();
    EXPECT_FALSE(watch.FirstWhere([](const WindowWatch::Sample& s) { return s.foreground; }, &bad))
        << "the overlay took the foreground: " << WindowWatch::Describe(bad) << "\n" << watch.Describe();
    bool shown = false;
    EXPECT_FALSE(watch.FirstWhere(
        [&](const WindowWatch::Sample& s) {
            const bool hiddenAgain = shown && !s.visible;
            shown = shown || s.visible;
            return hiddenAgain;
        },
        &bad))
        << "hidden again after it was shown: " << WindowWatch::Describe(bad) << "\n" << watch.Describe();
    EXPECT_EQ(::GetForegroundWindow(), shared.Hwnd());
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
    EXPECT_EQ(overlay.WaitForExit(), 0u);
}
