// Container rows: expansion through the list (one expanded row unless
// "multiexpanding", one notification per change, rows that are not
// "expandable" only flip their own flag), Return and double click activation,
// and the column layout of the horizontal-box row.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui_lists/ListTestSupport.h"
#include "ui_framework/controls/CListContainerElementUI.h"
#include "ui_framework/controls/CListHBoxElementUI.h"

using namespace SkinUI;
using namespace UiTest;
using namespace ListTest;

namespace {

// Rows named c0, c1 and so on, each 20 high. `attributes` goes into every tag unchanged, so it
// must be complete attributes or empty.
std::wstring ContainerRows(int count, const std::wstring& attributes)
{
    std::wstring rows;
    for (int i = 0; i < count; ++i)
        rows += L"<ListContainerElement name=\"c" + std::to_wstring(i) + L"\" height=\"20\" " + attributes + L"/>";
    return rows;
}

// Gives null for a child of another type. The tests here use the result without a check, so it is
// meant for lists built by ContainerRows.
CListContainerElementUI* Row(CListUI* list, int index)
{
    return dynamic_cast<CListContainerElementUI*>(list->GetChildAt(index));
}

}  // namespace

// Expands rows in turn, from the row and from the list, and reads the recorder after each step.
// Both entry points have to end in the same state and send the same notifications.
TEST(ListContainerRow, OnlyOneRowStaysExpandedAndEachChangeIsReportedOnce)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, L"<List name=\"list\">" + ContainerRows(3, L"expandable=\"true\"") + L"</List>");
    ASSERT_NE(list, nullptr);
    // Called on the row, yet the list's expanded index must follow, so the row has to pass the
    // change on to its list.
    ASSERT_TRUE(Row(list, 0)->ExpandItem(true));
    EXPECT_EQ(list->GetExpandedIndex(), 0);
    EXPECT_EQ(host.Recorder().Types(), L"itemexpand");
    // Cleared between the steps so that each comparison of types sees the notifications of one
    // change.
    host.Recorder().Clear();

    ASSERT_TRUE(list->ExpandItemAt(2, true));  // from the list: the first collapses
    EXPECT_EQ(list->GetExpandedIndex(), 2);
    EXPECT_FALSE(Row(list, 0)->IsItemExpanded());
    EXPECT_TRUE(Row(list, 2)->IsItemExpanded());
    // The order matters as well as the number: the old row reports its collapse before the new one
    // reports that it is expanded.
    EXPECT_EQ(host.Recorder().Types(), L"itemcollapse itemexpand");
    host.Recorder().Clear();

    ASSERT_TRUE(Row(list, 1)->ExpandItem(true));  // from the row
    EXPECT_EQ(list->GetExpandedIndex(), 1);
    EXPECT_FALSE(Row(list, 2)->IsItemExpanded());
    EXPECT_EQ(host.Recorder().Types(), L"itemcollapse itemexpand");
    host.Recorder().Clear();

    // Collapsing the one expanded row leaves no successor, so the index goes back to -1 and no
    // "itemexpand" follows.
    ASSERT_TRUE(Row(list, 1)->ExpandItem(false));
    EXPECT_EQ(list->GetExpandedIndex(), -1);
    EXPECT_EQ(host.Recorder().Types(), L"itemcollapse");
}

// The same calls as in the single-row case, but here the second expansion must leave row 0 open.
TEST(ListContainerRow, MultiExpandingKeepsEveryExpandedRow)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, L"<List name=\"list\" multiexpanding=\"true\">" +
                                        ContainerRows(3, L"expandable=\"true\"") + L"</List>");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(Row(list, 0)->ExpandItem(true));
    ASSERT_TRUE(Row(list, 2)->ExpandItem(true));
    EXPECT_TRUE(Row(list, 0)->IsItemExpanded());
    EXPECT_TRUE(Row(list, 2)->IsItemExpanded());
    EXPECT_EQ(host.Recorder().Count(L"itemexpand"), 2);
}

// Without "expandable" the call still succeeds and changes the row, but the list neither records
// the row nor sends a notification. The return value alone therefore does not tell whether the
// list took part.
TEST(ListContainerRow, ARowThatIsNotExpandableOnlyFlipsItsOwnFlag)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, L"<List name=\"list\">" + ContainerRows(2, L"") + L"</List>");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(Row(list, 1)->ExpandItem(true));
    EXPECT_TRUE(Row(list, 1)->IsItemExpanded());
    EXPECT_EQ(list->GetExpandedIndex(), -1);
    EXPECT_EQ(host.Recorder().Count(L"itemexpand"), 0);
}

// One host goes through press, double click and Return in this order. The later steps build on the
// selection made by the first click.
TEST(ListContainerRow, DoubleClickAndReturnActivateAndAPressSelects)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, L"<List name=\"list\">" + ContainerRows(3, L"") + L"</List>");
    ASSERT_NE(list, nullptr);
    const RECT rc = Row(list, 1)->GetBounds();
    host.Click(rc.left + 5, rc.top + 5);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    // Searched as a part of the whole sequence, so other notifications around the pair do no harm,
    // but nothing may come between the click and the selection.
    const std::wstring types = host.Recorder().Types();
    EXPECT_NE(types.find(L"itemclick itemselect"), std::wstring::npos) << types;
    host.Recorder().Clear();
    host.DoubleClick(rc.left + 5, rc.top + 5);
    // A lower bound, since this step is about the double click activating the row and not about
    // how often it does so.
    EXPECT_GE(host.Recorder().Count(L"itemactivate"), 1);
    host.Recorder().Clear();
    // Return acts on the row selected by the clicks above. The recorder was cleared just before,
    // so the 1 belongs to the key alone.
    host.KeyDown(VK_RETURN);
    EXPECT_EQ(host.Recorder().Count(L"itemactivate"), 1);
}

// The n-th child is placed in the n-th column, less its own padding and less the column line at
// the right. The columns come from the header and not from the children's widths.
TEST(ListHBoxRow, ChildrenArePlacedOnePerColumn)
{
    UiHost host(300, 200);
    // A line size of 2, and columns of 100, 60 and the remaining width. There are four labels for
    // three columns; the fourth has no column to be compared with.
    CListUI* list = BuildList(host, L"<List name=\"list\" itemvlinesize=\"2\"><ListHeader height=\"20\">"
                                    L"<ListHeaderItem width=\"100\"/><ListHeaderItem width=\"60\"/><ListHeaderItem/>"
                                    L"</ListHeader><ListHBoxElement name=\"h\" height=\"24\">"
                                    L"<Label name=\"l0\"/><Label name=\"l1\" padding=\"3,2,3,2\"/><Label name=\"l2\"/>"
                                    L"<Label name=\"l3\"/></ListHBoxElement></List>");
    ASSERT_NE(list, nullptr);
    const TListItemLook* look = list->GetItemLook();
    const RECT row = host.Find(L"h")->GetBounds();
    const RECT l0 = host.Find(L"l0")->GetBounds();
    const RECT l1 = host.Find(L"l1")->GetBounds();
    const RECT l2 = host.Find(L"l2")->GetBounds();
    EXPECT_EQ(l0.left, look->columnBounds[0].left);
    EXPECT_EQ(l0.right, look->columnBounds[0].right - 2);  // less the column line
    EXPECT_EQ(l1.left, look->columnBounds[1].left + 3);
    // With the first column starting at 0, the second spans 100 to 160. Padding of 3 on both sides
    // and the line of 2 leave 103 to 155 for the label.
    EXPECT_EQ(l1.right, look->columnBounds[1].right - 3 - 2);
    // The top padding counts from the row, because the columns give the horizontal placement only.
    EXPECT_EQ(l1.top, row.top + 2);
    EXPECT_EQ(l2.right, look->columnBounds[2].right);  // the last column has no line
}
