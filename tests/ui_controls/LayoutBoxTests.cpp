// The horizontal and vertical box layouts: how the space is shared among
// fixed and adjustable children, minimum sizes, alignment across the main
// axis, floating children and scrolling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui_controls/LayoutTestSupport.h"
#include "ui_framework/controls/CHorizontalLayoutUI.h"
#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/controls/CVerticalLayoutUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// One child the markup names and the rectangle it must end up with. The coordinates are the
// window's, not the parent's, so a child of an inset or shifted layout includes that offset.
struct Placement {
    const wchar_t* name;
    // Compared as text with what BoundsOf returns, so the format has to match exactly: commas and
    // no spaces.
    const char* bounds;  // "left,top,right,bottom"
};

// One row of the table. The width and height size both the window and the layout in it, so a
// rectangle that reaches them touches the far edge.
struct BoxCase {
    const char* what;
    int width;
    int height;
    const wchar_t* body;
    // Only the children listed here are checked. The row with a hidden child leaves that child out
    // and proves its absence through its neighbours' positions.
    std::vector<Placement> expected;
};

}  // namespace

TEST(BoxLayout, SharesTheSpaceAsTheTableSays)
{
    // Fixed sizes, outer padding and the gaps between visible children come off the length first,
    // and the adjustable children divide the rest in whole pixels. With 250 px, one child of 50
    // and two gaps of 10, 180 is left, so 90 each. The last adjustable child gets what remains
    // instead of an equal share: 301 / 3 gives 100, 100 and 101. A minimum raises a share at the
    // last child's expense: 90 becomes 120 and leaves 60.
    const std::vector<BoxCase> cases = {
        {"three adjustable children of 301 px: the last takes the remainder", 301, 40,
         L"<HorizontalLayout><Control name=\"a\"/><Control name=\"b\"/><Control name=\"c\"/></HorizontalLayout>",
         {{L"a", "0,0,100,40"}, {L"b", "100,0,200,40"}, {L"c", "200,0,301,40"}}},
        {"width 50 and two adjustable in 250 with child padding 10: 90 each", 250, 40,
         L"<HorizontalLayout childpadding=\"10\"><Control name=\"a\" width=\"50\"/><Control name=\"b\"/>"
         L"<Control name=\"c\"/></HorizontalLayout>",
         {{L"a", "0,0,50,40"}, {L"b", "60,0,150,40"}, {L"c", "160,0,250,40"}}},
        {"minwidth 120 is kept and the last adjustable child takes what is left", 250, 40,
         L"<HorizontalLayout childpadding=\"10\"><Control name=\"a\" width=\"50\"/>"
         L"<Control name=\"b\" minwidth=\"120\"/><Control name=\"c\"/></HorizontalLayout>",
         {{L"a", "0,0,50,40"}, {L"b", "60,0,180,40"}, {L"c", "190,0,250,40"}}},
        {"fixed children wider than the layout leave 0, then the minimum, to the others", 250, 40,
         L"<HorizontalLayout><Control name=\"a\" width=\"300\"/><Control name=\"b\" minwidth=\"7\"/>"
         L"<Control name=\"c\"/></HorizontalLayout>",
         {{L"a", "0,0,300,40"}, {L"b", "300,0,307,40"}, {L"c", "307,0,307,40"}}},
        {"outer padding counts in the fixed total and moves the child", 200, 40,
         L"<HorizontalLayout><Control name=\"a\" width=\"40\" padding=\"5,3,5,2\"/><Control name=\"b\"/>"
         L"</HorizontalLayout>",
         {{L"a", "5,3,45,38"}, {L"b", "50,0,200,40"}}},
        {"the inset shrinks the area", 200, 40,
         L"<HorizontalLayout inset=\"10,5,10,5\"><Control name=\"a\"/><Control name=\"b\"/></HorizontalLayout>",
         {{L"a", "10,5,100,35"}, {L"b", "100,5,190,35"}}},
        {"hidden children take no space", 300, 40,
         L"<HorizontalLayout childpadding=\"10\"><Control name=\"a\"/><Control name=\"b\" visible=\"false\"/>"
         L"<Control name=\"c\"/></HorizontalLayout>",
         {{L"a", "0,0,145,40"}, {L"c", "155,0,300,40"}}},
        {"maxwidth caps an adjustable child; the last one takes the rest", 300, 40,
         L"<HorizontalLayout><Control name=\"a\" maxwidth=\"50\"/><Control name=\"b\"/></HorizontalLayout>",
         {{L"a", "0,0,50,40"}, {L"b", "50,0,300,40"}}},
        {"a fixed height in a horizontal layout starts at the top", 100, 40,
         L"<HorizontalLayout><Control name=\"a\" height=\"12\"/></HorizontalLayout>",
         {{L"a", "0,0,100,12"}}},
        {"the vertical layout: height 50 and two adjustable in 200 with child padding 10", 80, 200,
         L"<VerticalLayout childpadding=\"10\"><Control name=\"a\" height=\"50\"/><Control name=\"b\"/>"
         L"<Control name=\"c\"/></VerticalLayout>",
         {{L"a", "0,0,80,50"}, {L"b", "0,60,80,125"}, {L"c", "0,135,80,200"}}},
        {"the vertical layout: three adjustable children of 301 px", 50, 301,
         L"<VerticalLayout><Control name=\"a\"/><Control name=\"b\"/><Control name=\"c\"/></VerticalLayout>",
         {{L"a", "0,0,50,100"}, {L"b", "0,100,50,200"}, {L"c", "0,200,50,301"}}},
        {"the vertical layout: minheight is kept", 50, 200,
         L"<VerticalLayout><Control name=\"a\" minheight=\"150\"/><Control name=\"b\"/></VerticalLayout>",
         {{L"a", "0,0,50,150"}, {L"b", "0,150,50,200"}}},
    };
    for (const BoxCase& c : cases) {
        // The children are called a, b and c in row after row, so a failure could not be placed
        // without the row's description.
        SCOPED_TRACE(c.what);
        // A new host for each row keeps the reused names from finding controls of an earlier row.
        UiHost host(c.width, c.height);
        // A failed build ends the whole test, so the rows after it are not run; a wrong rectangle
        // below is reported and the loop goes on.
        ASSERT_TRUE(BuildBody(host, c.body, c.width, c.height));
        for (const Placement& p : c.expected)
            EXPECT_EQ(p.bounds, BoundsOf(host, p.name)) << "child " << ToUtf8(p.name);
    }
}

TEST(BoxLayout, AlignsChildrenAcrossTheMainAxis)
{
    UiHost host(200, 200);
    // The four rows have fixed heights of 51, 50, 40 and 40, so they start at 0, 51, 101 and 141.
    // The expected tops and bottoms below build on these starts.
    ASSERT_TRUE(BuildBody(host, L"<VerticalLayout>"
                                L"<HorizontalLayout height=\"51\" childvalign=\"vcenter\">"
                                L"<Control name=\"centred\" width=\"30\" height=\"20\"/></HorizontalLayout>"
                                L"<HorizontalLayout height=\"50\" childvalign=\"bottom\">"
                                L"<Control name=\"low\" width=\"30\" height=\"20\" padding=\"0,0,0,4\"/>"
                                L"</HorizontalLayout>"
                                L"<VerticalLayout height=\"40\" childalign=\"center\">"
                                L"<Control name=\"middle\" width=\"41\" height=\"10\"/></VerticalLayout>"
                                L"<VerticalLayout height=\"40\" childalign=\"right\">"
                                L"<Control name=\"right\" width=\"40\" height=\"10\"/></VerticalLayout>"
                                L"</VerticalLayout>", 200, 200));
    // A 20 px child in a 51 px row starting at 0: top = 25 - 10.
    EXPECT_EQ("0,15,30,35", BoundsOf(host, L"centred"));
    EXPECT_EQ("0,77,30,97", BoundsOf(host, L"low"));  // bottom at 51 + 50 - 4
    // Both halves are rounded down before subtracting: 200 / 2 - 41 / 2 = 100 - 20 = 80. Halving
    // the difference, 159 / 2, would give 79, so the odd width pins the rounding.
    EXPECT_EQ("80,101,121,111", BoundsOf(host, L"middle"));
    EXPECT_EQ("160,141,200,151", BoundsOf(host, L"right"));
}

TEST(BoxLayout, FloatingChildrenTakeNoSpaceAndSitAtTheirPosition)
{
    UiHost host(300, 100);
    // The 20 px control on top moves the row away from the window's origin; without it, a position
    // relative to the row and one relative to the window would look the same.
    ASSERT_TRUE(BuildBody(host, L"<VerticalLayout><Control height=\"20\"/>"
                                L"<HorizontalLayout name=\"row\">"
                                L"<Control name=\"a\"/>"
                                L"<Control name=\"floating\" float=\"true\" pos=\"10,10,60,40\"/>"
                                L"<Control name=\"b\"/></HorizontalLayout></VerticalLayout>", 300, 100));
    EXPECT_EQ("0,20,300,100", BoundsOf(host, L"row"));
    // The two other children split 300 px as 150 each. Had the floating child between them
    // counted, the shares would be 100.
    EXPECT_EQ("0,20,150,100", BoundsOf(host, L"a"));
    EXPECT_EQ("150,20,300,100", BoundsOf(host, L"b"));
    // Relative to the row.
    EXPECT_EQ("10,30,60,60", BoundsOf(host, L"floating"));
}

TEST(BoxLayout, ContentLongerThanTheLayoutScrolls)
{
    UiHost host(100, 100);
    ASSERT_TRUE(BuildBody(host, L"<VerticalLayout name=\"list\" vscrollbar=\"true\">"
                                L"<Control name=\"first\" height=\"60\"/><Control height=\"60\"/>"
                                L"<Control name=\"last\" height=\"60\"/></VerticalLayout>", 100, 100));
    auto* list = host.FindAs<CVerticalLayoutUI>(L"list");
    ASSERT_NE(nullptr, list);
    CScrollBarUI* bar = list->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(bar->IsVisible());
    // Three children of 60 make 180 px of content in a 100 px view, which leaves 80 to scroll.
    EXPECT_EQ(80, bar->GetRange());
    // The bar takes its width from the children, so the expected right edge is worked out from the
    // bar itself and not written as a number.
    const int barWidth = bar->GetFixedWidth();
    // Bounds are not clipped to the view: the last child lies wholly below the 100 px window.
    EXPECT_EQ("0,120,"+ std::to_string(100 - barWidth) + ",180", BoundsOf(host, L"last"));

    // An offset of 30 is within the range of 80 and moves the first child from 0..60 to -30..30.
    list->SetScrollOffset(SIZE{0, 30});
    host.Settle();
    EXPECT_EQ("0,-30," + std::to_string(100 - barWidth) + ",30", BoundsOf(host, L"first"));
}

TEST(BoxLayout, ALabelWithoutAHeightIsOneLineHighInAColumnAndFillsARow)
{
    UiHost host(200, 200);
    ASSERT_TRUE(BuildBody(host, L"<VerticalLayout><Label name=\"line\" text=\"Line\" textpadding=\"0,2,0,3\"/>"
                                L"<HorizontalLayout height=\"50\"><Label name=\"cell\" text=\"Cell\" width=\"60\"/>"
                                L"</HorizontalLayout><Control name=\"rest\"/></VerticalLayout>", 200, 200));
    TUiFont* font = host.Manager().GetDefaultFontEntry();
    ASSERT_NE(nullptr, font);
    // The 5 is the label's top and bottom text padding, 2 + 3. With a font height of 16 the line
    // would be 29 px, the cell would span 29 to 79 and the rest 79 to 200.
    const int line = font->tm.tmHeight + 8 + 5;
    ASSERT_GT(font->tm.tmHeight, 0);
    EXPECT_EQ("0,0,200," + std::to_string(line), BoundsOf(host, L"line"));
    // No height is given here either, yet the label takes the row's full 50 px: the one-line
    // height applies only along a column.
    EXPECT_EQ("0," + std::to_string(line) + ",60," + std::to_string(line + 50), BoundsOf(host, L"cell"));
    EXPECT_EQ("0," + std::to_string(line + 50) + ",200,200", BoundsOf(host, L"rest"));
}
