// The box layouts' separator band: dragging it resizes the layout within its
// minimum and maximum size, with a tracker band painted after the window
// (or a live relayout with "sepimm"), along either edge and in both
// directions.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui_controls/LayoutTestSupport.h"
#include "ui_framework/controls/CHorizontalLayoutUI.h"
#include "ui_framework/controls/CVerticalLayoutUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

const uint32_t kWhite = 0xFFFFFF;
const uint32_t kGreen = 0x00FF00;
// Black at alpha 0xAA over white.
const uint32_t kTracker = 0x555555;

// A 300 x 100 window: a white panel of 150 px with a 4 px band on its right
// edge ("extra" adds attributes to the panel), then a green rest.
CHorizontalLayoutUI* BuildRightBandPanel(UiHost& host, const std::wstring& extra)
{
    const std::wstring body = L"<HorizontalLayout><HorizontalLayout name=\"panel\" width=\"150\" sepwidth=\"4\" "
                              L"minwidth=\"100\" maxwidth=\"200\" bkcolor=\"#FFFFFFFF\" " +
                              extra +
                              L"><Control name=\"inner\"/></HorizontalLayout>"
                              L"<Control name=\"rest\" bkcolor=\"#FF00FF00\"/></HorizontalLayout>";
    if (!BuildBody(host, body, 300, 100))
        return nullptr;
    return host.FindAs<CHorizontalLayoutUI>(L"panel");
}

}  // namespace

TEST(LayoutSeparator, TrackedDragStaysWithinTheMinimumWidthAndAppliesOnRelease)
{
    UiHost host(300, 100);
    CHorizontalLayoutUI* panel = BuildRightBandPanel(host, L"");
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ("146,0,150,100", RectText(panel->GetSeparatorBand()));
    EXPECT_TRUE(panel->GetBehaviourFlags() & BehaviourSetCursor);

    // Pressed over the child that covers the band: the child passes it up.
    host.LeftDown(148, 50);
    ASSERT_TRUE(panel->IsSeparatorDragging());
    host.MouseMove(120, 50, MK_LBUTTON);
    EXPECT_EQ(122, panel->GetFixedWidth());
    Pixels px = host.Capture();
    ASSERT_FALSE(px.Empty());
    EXPECT_TRUE(px.IsNear(119, 50, kTracker, 12)) << std::hex << px.At(119, 50);
    EXPECT_TRUE(px.IsNear(121, 50, kTracker, 12)) << std::hex << px.At(121, 50);
    EXPECT_TRUE(px.IsNear(110, 50, kWhite));

    host.MouseMove(20, 50, MK_LBUTTON);  // would be 22 wide: held at the minimum
    EXPECT_EQ(100, panel->GetFixedWidth());
    host.MouseMove(10, 50, MK_LBUTTON);  // already at the minimum: ignored
    EXPECT_EQ(100, panel->GetFixedWidth());
    host.LeftUp(10, 50);
    EXPECT_FALSE(panel->IsSeparatorDragging());
    host.Settle();
    EXPECT_EQ("0,0,100,100", BoundsOf(host, L"panel"));
    EXPECT_EQ("100,0,300,100", BoundsOf(host, L"rest"));

    // The tracker is gone with the drag.
    px = host.Capture();
    EXPECT_TRUE(px.IsNear(98, 50, kWhite)) << std::hex << px.At(98, 50);
    EXPECT_TRUE(px.IsNear(100, 50, kGreen));
}

TEST(LayoutSeparator, ImmediateDragRelaysOutOnEveryMoveWithoutATracker)
{
    UiHost host(300, 100);
    CHorizontalLayoutUI* panel = BuildRightBandPanel(host, L"sepimm=\"true\"");
    ASSERT_NE(nullptr, panel);
    ASSERT_TRUE(panel->IsSeparatorImmediate());

    host.LeftDown(148, 50);
    host.MouseMove(170, 50, MK_LBUTTON);
    EXPECT_EQ("0,0,172,100", RectText(panel->GetBounds()));  // at once, before any layout pass
    Pixels px = host.Capture();
    EXPECT_EQ("172,0,300,100", BoundsOf(host, L"rest"));
    EXPECT_TRUE(px.IsNear(170, 50, kWhite)) << std::hex << px.At(170, 50);

    host.MouseMove(290, 50, MK_LBUTTON);  // held at the maximum
    host.Settle();
    EXPECT_EQ("0,0,200,100", BoundsOf(host, L"panel"));
    host.LeftUp(290, 50);
    host.Settle();
    EXPECT_EQ("200,0,300,100", BoundsOf(host, L"rest"));
}

TEST(LayoutSeparator, SwitchingToImmediateDuringATrackedDragWithdrawsTheTracker)
{
    UiHost host(300, 100);
    CHorizontalLayoutUI* panel = BuildRightBandPanel(host, L"");
    ASSERT_NE(nullptr, panel);
    host.LeftDown(148, 50);
    host.MouseMove(120, 50, MK_LBUTTON);
    ASSERT_TRUE(host.Capture().IsNear(120, 50, kTracker, 12));
    panel->ApplyAttribute(L"sepimm", L"true");
    const Pixels px = host.Capture();
    EXPECT_FALSE(px.IsNear(120, 50, kTracker, 12)) << std::hex << px.At(120, 50);
    host.LeftUp(120, 50);
}

TEST(LayoutSeparator, LeftEdgeBandWidensTheLayoutUpToItsMaximum)
{
    UiHost host(300, 100);
    ASSERT_TRUE(BuildBody(host, L"<HorizontalLayout><Control name=\"rest\"/>"
                                L"<HorizontalLayout name=\"panel\" width=\"100\" sepwidth=\"-4\" "
                                L"maxwidth=\"180\"/></HorizontalLayout>", 300, 100));
    auto* panel = host.FindAs<CHorizontalLayoutUI>(L"panel");
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ("200,0,204,100", RectText(panel->GetSeparatorBand()));

    host.LeftDown(202, 50);
    host.MouseMove(150, 50, MK_LBUTTON);
    EXPECT_EQ(152, panel->GetFixedWidth());
    host.MouseMove(50, 50, MK_LBUTTON);
    EXPECT_EQ(180, panel->GetFixedWidth());
    host.LeftUp(50, 50);
    host.Settle();
    EXPECT_EQ("120,0,300,100", BoundsOf(host, L"panel"));
    EXPECT_EQ("0,0,120,100", BoundsOf(host, L"rest"));
}

TEST(LayoutSeparator, VerticalBandFollowsOncePastItsThicknessBeyondTheEdge)
{
    UiHost host(100, 300);
    ASSERT_TRUE(BuildBody(host, L"<VerticalLayout><VerticalLayout name=\"panel\" height=\"100\" "
                                L"sepheight=\"6\" sepimm=\"true\"/><Control name=\"rest\"/>"
                                L"</VerticalLayout>", 100, 300));
    auto* panel = host.FindAs<CVerticalLayoutUI>(L"panel");
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ("0,94,100,100", RectText(panel->GetSeparatorBand()));

    host.LeftDown(50, 97);
    host.MouseMove(50, 103, MK_LBUTTON);  // not yet 6 px past the bottom edge
    EXPECT_EQ(100, panel->GetFixedHeight());
    host.MouseMove(50, 110, MK_LBUTTON);
    EXPECT_EQ(107, panel->GetFixedHeight());
    host.LeftUp(50, 110);
    host.Settle();
    EXPECT_EQ("0,107,100,300", BoundsOf(host, L"rest"));
}

TEST(LayoutSeparator, OnlyAnEnabledLayoutsBandStartsADragAndSetsTheCursor)
{
    UiHost host(300, 100);
    CHorizontalLayoutUI* panel = BuildRightBandPanel(host, L"");
    ASSERT_NE(nullptr, panel);

    host.LeftDown(140, 50);  // inside the panel, outside the band
    EXPECT_FALSE(panel->IsSeparatorDragging());
    host.LeftUp(140, 50);

    TUiEvent cursor;
    cursor.Type = TUiEventType::SetCursor;
    cursor.pSender = panel;
    cursor.ptMouse = POINT{148, 50};
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    panel->DispatchEvent(cursor);
    EXPECT_EQ(::LoadCursorW(nullptr, IDC_SIZEWE), ::GetCursor());

    panel->SetEnabled(false);
    EXPECT_EQ(0u, panel->GetBehaviourFlags() & BehaviourSetCursor);
    host.LeftDown(148, 50);
    EXPECT_FALSE(panel->IsSeparatorDragging());
    host.LeftUp(148, 50);
    host.Settle();
    EXPECT_EQ(150, panel->GetWidth());

    CHorizontalLayoutUI plain;
    EXPECT_EQ(0u, plain.GetBehaviourFlags());
}
