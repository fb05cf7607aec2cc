// The detail tab's place on the meeting window: the content panel stands clear of the
// web panel as soon as the page is shown, so the tab at the panel's left edge never
// covers the page; hidden by the tab, the panel (and the tab) go back to the left edge.
#include <windows.h>

#include <gtest/gtest.h>

#include "meeting/MeetingDetailUI.h"
#include "meeting/MeetingWarp.h"
#include "tests/meeting_companion/CompanionFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CButtonUI.h"

using namespace CompanionTest;

namespace {

// A window's rectangle in the client coordinates of `parent`.
RECT RectIn(HWND hwnd, HWND parent)
{
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

bool Overlap(const RECT& a, const RECT& b)
{
    RECT both = {};
    return ::IntersectRect(&both, &a, &b) != FALSE;
}

}  // namespace

class CompanionDetailTabTest : public CompanionFixture {};

TEST_F(CompanionDetailTabTest, TheTabStandsBesideTheShownPageAndAtTheLeftEdgeWhenThePageIsHidden)
{
    ASSERT_NE(Enter(PageUrl()), nullptr);
    ASSERT_NE(warp->GetWebWindow(), nullptr);
    ASSERT_NE(warp->GetDetailWindow(), nullptr);
    HWND web = warp->GetWebWindow()->GetWindowHandle();
    MeetingDetailUI* detail = warp->GetDetailWindow();
    HWND tab = detail->GetWindowHandle();
    HWND panel = warp->GetContentLeftPanel();
    ASSERT_TRUE(Pump([&] { return RectIn(web, meeting).right > 0 && ::IsWindowVisible(web); }));
    // The tab places itself when its skin is up.
    ASSERT_TRUE(Pump([&] { return detail->GetArrowButton() && RectIn(tab, panel).top > 0; }));

    // Shown: the panel starts where the page ends; the tab, 50 pixels down its left
    // edge, covers none of the page.
    const RECT webRect = RectIn(web, meeting);
    EXPECT_EQ(RectIn(panel, meeting).left, webRect.right);
    EXPECT_FALSE(Overlap(RectIn(tab, meeting), webRect));
    const RECT inPanel = RectIn(tab, panel);
    EXPECT_EQ(inPanel.left, 0);
    EXPECT_EQ(inPanel.top, 50);
    // Where the SDK put the panel: at the window's left edge, as wide as it now reaches.
    const RECT sdkRect = {0, RectIn(panel, meeting).top, RectIn(panel, meeting).right, RectIn(panel, meeting).bottom};

    // Hidden by the tab: the panel is back where the SDK put it, the tab at the
    // window's left edge, where a click brings the page back.
    UiTest::PostClickOn(tab, detail->GetArrowButton());
    ASSERT_TRUE(Pump([&] { return !::IsWindowVisible(web); }));
    ASSERT_TRUE(Pump([&] { return RectIn(panel, meeting).left == sdkRect.left; }));
    EXPECT_EQ(RectIn(panel, meeting).right, sdkRect.right);
    EXPECT_EQ(RectIn(tab, meeting).left, sdkRect.left);

    UiTest::PostClickOn(tab, detail->GetArrowButton());
    ASSERT_TRUE(Pump([&] { return ::IsWindowVisible(web); }));
    ASSERT_TRUE(Pump([&] { return RectIn(panel, meeting).left == RectIn(web, meeting).right; }));
    EXPECT_FALSE(Overlap(RectIn(tab, meeting), RectIn(web, meeting)));

    RECT outer = {};
    ::GetWindowRect(meeting, &outer);
    PumpFor(300);
    SaveScreenPicture(L"meeting_detail_tab", outer);
}
