// The list header: a press on a column's separator drags its width (never
// down to the minimum), a press elsewhere sends "headerclick" at once, and a
// column with "dragable" off neither drags nor clicks on its separator.
#include <gtest/gtest.h>

#include "tests/ui_lists/ListTestSupport.h"
#include "ui_framework/controls/CListHeaderItemUI.h"
#include "ui_framework/controls/CListHeaderUI.h"

using namespace SkinUI;
using namespace UiTest;
using namespace ListTest;

namespace {

// A list whose header has columns "c0" (100 wide, attributes `first`), "c1"
// (80 wide) and "c2" (the rest), over one text row.
CListUI* HeaderStage(UiHost& host, const std::wstring& first = L"")
{
    // `first` is pasted into the c0 tag as it stands, so it has to consist of complete
    // name="value" pairs. The space after the text attribute keeps the two apart, and an empty
    // `first` leaves a plain column.
    return BuildList(host, L"<List name=\"list\"><ListHeader name=\"hdr\" height=\"24\">"
                           L"<ListHeaderItem name=\"c0\" width=\"100\" text=\"one\" " +
                               first +
                               L"/><ListHeaderItem name=\"c1\" width=\"80\" text=\"two\"/>"
                               L"<ListHeaderItem name=\"c2\" text=\"three\"/></ListHeader>"
                               L"<ListTextElement name=\"t\" height=\"20\"/></List>");
}

}  // namespace

// Follows one drag from the press to the new layout. The item, the shared column bounds and the
// row below must agree afterwards, because the rows place their cells by the column bounds and not
// by the header items.
TEST(ListHeaderItem, APressOnTheSeparatorDragsTheColumnAndTheRowsFollow)
{
    UiHost host(400, 200);
    CListUI* list = HeaderStage(host);
    ASSERT_NE(list, nullptr);
    CControlUI* c0 = host.Find(L"c0");
    const RECT rc = c0->GetBounds();
    // Halfway down the item, so that only the x position decides whether a press hits the
    // separator.
    const int y = (rc.top + rc.bottom) / 2;
    host.LeftDown(rc.right - 2, y);  // inside the 4 separator pixels
    // The notification is sent on the press, so a count of 0 at this point already shows that the
    // press was taken as the start of a drag. The check after the release covers the rest of the
    // gesture.
    EXPECT_EQ(host.Recorder().Count(L"headerclick"), 0);
    // The pointer keeps its distance of 2 pixels from the edge, so the width changes by exactly
    // the travel of the mouse: 100 + 30 = 130.
    host.MouseMove(rc.right - 2 + 30, y, MK_LBUTTON);
    host.LeftUp(rc.right - 2 + 30, y);
    // The bounds read below come from a layout pass, so the layout has to settle before they are
    // compared.
    host.Settle();
    EXPECT_EQ(c0->GetBounds().right - c0->GetBounds().left, 130);
    EXPECT_EQ(list->GetItemLook()->columnBounds[0].right - list->GetItemLook()->columnBounds[0].left, 130);
    const RECT row = host.Find(L"t")->GetBounds();
    // The row is measured against the whole header and not against c0: widening one column must
    // not leave the row with another width than the header.
    EXPECT_EQ(row.right - row.left, list->GetListHeader()->GetBounds().right - list->GetListHeader()->GetBounds().left);
    // The second column has to start where the first one now ends, so the drag moves its left edge
    // by the same 30 pixels.
    EXPECT_EQ(list->GetItemLook()->columnBounds[1].left, c0->GetBounds().right);
    EXPECT_EQ(host.Recorder().Count(L"headerclick"), 0);
}

// The moves come faster than the layout passes here, as they can for a user.
TEST(ListHeaderItem, DraggingNeverGoesDownToTheMinimumWidth)
{
    // No layout is forced between the moves, so the bounds of c0 cannot be relied on as the
    // current width during the drag. Each position is written as an offset from the press point,
    // which makes the expected width 100 minus that offset.
    UiHost host(400, 200);
    CListUI* list = HeaderStage(host);
    ASSERT_NE(list, nullptr);
    CControlUI* c0 = host.Find(L"c0");
    const RECT rc = c0->GetBounds();
    const int y = (rc.top + rc.bottom) / 2;
    host.LeftDown(rc.right - 2, y);
    // 100 - 80 = 20 is the last width accepted. The two moves after it ask for 16 and 5, and a
    // refused move must leave the 20 standing instead of clamping to the minimum.
    host.MouseMove(rc.right - 2 - 80, y, MK_LBUTTON);  // 20 wide: accepted
    host.MouseMove(rc.right - 2 - 84, y, MK_LBUTTON);  // 16 wide: refused (not above the minimum)
    host.MouseMove(rc.right - 2 - 95, y, MK_LBUTTON);  // 5 wide: refused
    host.LeftUp(rc.right - 2 - 95, y);
    host.Settle();
    // The fixed width is what the drag stored and the bounds are what the layout made of it.
    // Checking both tells a wrong drag from a wrong layout.
    EXPECT_EQ(c0->GetFixedWidth(), 20);
    EXPECT_EQ(c0->GetBounds().right - c0->GetBounds().left, 20);
}

// The click is reported on the press and not on the release, so the counts are read between the
// two calls as well as after them.
TEST(ListHeaderItem, APressElsewhereSendsHeaderClickOnThePress)
{
    UiHost host(400, 200);
    CListUI* list = HeaderStage(host);
    ASSERT_NE(list, nullptr);
    auto* c1 = dynamic_cast<CListHeaderItemUI*>(host.Find(L"c1"));
    ASSERT_NE(c1, nullptr);
    const RECT rc = c1->GetBounds();
    // 10 pixels from the left edge of an 80 wide column is well away from the separator at its
    // right edge.
    host.LeftDown(rc.left + 10, rc.top + 5);
    // An assertion and not an expectation, because the next line dereferences the last recorded
    // notification.
    ASSERT_EQ(host.Recorder().Count(L"headerclick"), 1);
    EXPECT_EQ(host.Recorder().Last(L"headerclick")->sender, c1);
    EXPECT_TRUE(c1->GetState() & CListHeaderItemUI::StatePushed);
    host.LeftUp(rc.left + 10, rc.top + 5);
    // Still 1: the release ends the pushed state but must not report a second click.
    EXPECT_EQ(host.Recorder().Count(L"headerclick"), 1);
    EXPECT_FALSE(c1->GetState() & CListHeaderItemUI::StatePushed);
    EXPECT_EQ(c1->GetFixedWidth(), 80);
}

// The press lands on the same separator pixels as in the drag test, but with the attribute off it
// may neither start a drag nor fall through to an ordinary header click.
TEST(ListHeaderItem, WithDragableOffTheSeparatorDoesNothing)
{
    UiHost host(400, 200);
    CListUI* list = HeaderStage(host, L"dragable=\"false\"");
    ASSERT_NE(list, nullptr);
    CControlUI* c0 = host.Find(L"c0");
    const RECT rc = c0->GetBounds();
    const int y = (rc.top + rc.bottom) / 2;
    host.LeftDown(rc.right - 2, y);
    // The pointer travels 42 pixels from the press point, so a drag that did start would show as a
    // width of 142 instead of 100.
    host.MouseMove(rc.right + 40, y, MK_LBUTTON);
    host.LeftUp(rc.right + 40, y);
    host.Settle();
    EXPECT_EQ(host.Recorder().Count(L"headerclick"), 0);
    EXPECT_EQ(c0->GetBounds().right - c0->GetBounds().left, 100);
}

// The sign of "sepwidth" picks the edge and its size the width. A positive value is painted in the
// separator colour, while a negative one gives a rectangle without any paint.
TEST(ListHeaderItem, ANegativeSeparatorSitsAtTheLeftEdgeAndIsNotPainted)
{
    struct Case {
        const wchar_t* width;
        RECT separator;  // relative to the item
        int darkPixels;  // in the separator
    };
    // For a column 100 wide and 24 high, "4" gives x 96 to 100 and 24 * 4 = 96 dark pixels. "-6"
    // gives x 0 to 6 and no dark pixel.
    const Case cases[] = {{L"4", {96, 0, 100, 24}, 24 * 4}, {L"-6", {0, 0, 6, 24}, 0}};
    for (const Case& c : cases) {
        UiHost host(400, 200);
        // The separator attributes travel through `first`, so they apply to c0 and leave the other
        // two columns as they are.
        CListUI* list = HeaderStage(host, std::wstring(L"sepcolor=\"#FF000000\" sepwidth=\"") + c.width + L"\"");
        ASSERT_NE(list, nullptr);
        auto* c0 = dynamic_cast<CListHeaderItemUI*>(host.Find(L"c0"));
        const RECT rc = c0->GetBounds();
        // The table holds positions relative to the item, while GetSeparatorRect answers in window
        // coordinates, so the expected rectangle is moved by the item's origin first.
        RECT sep = c.separator;
        ::OffsetRect(&sep, rc.left, rc.top);
        const RECT actual = c0->GetSeparatorRect();
        EXPECT_TRUE(::EqualRect(&sep, &actual));
        Pixels shot = host.Capture();
        EXPECT_EQ(shot.CountNear(sep, 0x000000, 40), c.darkPixels);
    }
}

// A list without a ListHeader in its markup still owns a header, which can be asked for its size.
TEST(ListHeader, AnEmptyHeaderMeasuresOneDefaultLineHigh)
{
    UiHost host(400, 200);
    CListUI* list = BuildList(host, L"<List name=\"list\"/>");
    ASSERT_NE(list, nullptr);
    // Measured directly, apart from what the layout does with it. With no items there is no width
    // to add up, and the height falls back to the default font's line plus 8: a text height of 16
    // would give 24.
    const SIZE size = list->GetListHeader()->MeasureSize(SIZE{400, 200});
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, host.Manager().GetDefaultFontEntry()->tm.tmHeight + 8);
}
