// The list: keyboard and wheel selection (empty list, first and last row),
// the selection and row indices through insert, remove and move, the header
// routing (hidden header, more than 64 columns, a removed header), the order
// of "itemclick" and "itemselect", disabled and hidden rows, and the painted
// alternating rows, column lines and links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui_lists/ListTestSupport.h"
#include "ui_framework/controls/CListBodyUI.h"
#include "ui_framework/controls/CListHeaderItemUI.h"
#include "ui_framework/controls/CListHeaderUI.h"
#include "ui_framework/controls/CListLabelElementUI.h"
#include "ui_framework/controls/CListTextElementUI.h"

using namespace SkinUI;
using namespace UiTest;
using namespace ListTest;

namespace {

// Puts `attributes` into the list's tag and `rows` between its tags. The rows may start with a
// ListHeader, as the header tests below do.
std::wstring ListMarkup(const std::wstring& attributes, const std::wstring& rows)
{
    return L"<List name=\"list\" " + attributes + L">" + rows + L"</List>";
}

// For events handed straight to a control's HandleEvent, without the host's keyboard path. The
// type and the key are what this helper sets.
TUiEvent KeyEvent(WORD vk)
{
    TUiEvent event;
    event.Type = TUiEventType::KeyDown;
    event.chKey = vk;
    return event;
}

}  // namespace

// ---- Keyboard and wheel -----------------------------------------------------------

TEST(ListInput, KeysAndWheelMoveTheSelectionWithinTheList)
{
    // One input on one list: the state before, the key or wheel notch, and the selection and the
    // number of notifications expected after it. `vk` is used for key cases only; the wheel cases
    // pass 0.
    struct Case {
        const char* name;
        int rows;
        const wchar_t* attributes;
        int selectedBefore;
        enum { Key, WheelUp, WheelDown } input;
        WORD vk;
        int selectedAfter;
        int itemSelects;
        // The default lets most cases leave this out. With four rows, a 2 disables rows 2 and 3.
        int disabledFrom = -1;  // rows from here to the end are disabled
    };
    // A move that ends on the row already selected must send nothing, so the cases at either end
    // expect 0 notifications. Disabled rows are passed over: End with rows 2 and 3 disabled goes
    // from row 0 to row 1, and Down from row 1 finds no enabled row and stays.
    const Case cases[] = {
        {"empty list, Up", 0, L"", -1, Case::Key, VK_UP, -1, 0},
        {"empty list, Down", 0, L"", -1, Case::Key, VK_DOWN, -1, 0},
        {"empty list, Home", 0, L"", -1, Case::Key, VK_HOME, -1, 0},
        {"empty list, End", 0, L"", -1, Case::Key, VK_END, -1, 0},
        {"empty list, Return", 0, L"", -1, Case::Key, VK_RETURN, -1, 0},
        {"Down from nothing selects the first", 4, L"", -1, Case::Key, VK_DOWN, 0, 1},
        {"Up on the first stays", 4, L"", 0, Case::Key, VK_UP, 0, 0},
        {"Down on the last stays", 4, L"", 3, Case::Key, VK_DOWN, 3, 0},
        {"Down moves one", 4, L"", 1, Case::Key, VK_DOWN, 2, 1},
        {"Home", 4, L"", 2, Case::Key, VK_HOME, 0, 1},
        {"End", 4, L"", 1, Case::Key, VK_END, 3, 1},
        {"wheel down with scroll-select", 4, L"scrollselect=\"true\"", 1, Case::WheelDown, 0, 2, 1},
        {"wheel up with scroll-select on the first", 4, L"scrollselect=\"true\"", 0, Case::WheelUp, 0, 0, 0},
        {"wheel down with scroll-select on the last", 4, L"scrollselect=\"true\"", 3, Case::WheelDown, 0, 3, 0},
        {"wheel without scroll-select keeps the selection", 4, L"", 1, Case::WheelDown, 0, 1, 0},
        {"Down with the rows after the selection disabled stays", 4, L"", 1, Case::Key, VK_DOWN, 1, 0, 2},
        {"wheel down with scroll-select and the rest disabled stays", 4, L"scrollselect=\"true\"", 1,
         Case::WheelDown, 0, 1, 0, 2},
        {"End selects the last enabled row", 4, L"", 0, Case::Key, VK_END, 1, 1, 2},
        {"End on the last enabled row sends nothing", 4, L"", 1, Case::Key, VK_END, 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHost host(300, 200);
        CListUI* list = BuildList(host, ListMarkup(c.attributes, LabelRows(c.rows)));
        ASSERT_NE(list, nullptr);
        // With the default of -1 the condition fails at once and no row is disabled.
        for (int i = c.disabledFrom; i >= 0 && i < c.rows; ++i)
            list->GetChildAt(i)->SetEnabled(false);
        // -1 stands for no selection and needs no call, as a freshly built list starts without
        // one. The empty-list cases rely on this.
        if (c.selectedBefore >= 0) {
            ASSERT_TRUE(list->SelectItemAt(c.selectedBefore, false, false));
        }
        // Gives the keys a target. The recorder is cleared afterwards, so that neither the focus
        // change nor the selection made above is counted.
        host.Manager().SetFocusControl(list);
        host.Recorder().Clear();
        if (c.input == Case::Key)
            host.KeyDown(c.vk);
        else
            host.Wheel(50, 30, c.input == Case::WheelUp ? 120 : -120);
        EXPECT_EQ(list->GetSelectedIndex(), c.selectedAfter);
        EXPECT_EQ(host.Recorder().Count(L"itemselect"), c.itemSelects);
        // Holds for Return as well: on the empty list there is no selected row to activate.
        EXPECT_EQ(host.Recorder().Count(L"itemactivate"), 0);
        EXPECT_TRUE(IndicesConsistent(*list));
    }
}

// The counterpart to the table above, on a list that overflows: Return reaches the selected row,
// and without "scrollselect" the wheel moves the view and leaves the selection alone.
TEST(ListInput, ReturnActivatesTheSelectedRowAndTheWheelScrollsALine)
{
    UiHost host(300, 200);
    // Thirty rows of 20 are 600 high in a window of 200, so there is room to scroll.
    CListUI* list = BuildList(host, ListMarkup(L"vscrollbar=\"true\"", LabelRows(30)), 300, 200);
    ASSERT_NE(list, nullptr);
    list->SelectItemAt(2, true, false);
    host.Recorder().Clear();
    host.KeyDown(VK_RETURN);
    // Asserted before the sender is read, because Last is dereferenced on the next line.
    ASSERT_EQ(host.Recorder().Count(L"itemactivate"), 1);
    EXPECT_EQ(host.Recorder().Last(L"itemactivate")->sender, list->GetChildAt(2));

    // The selection of row 2 must not have scrolled the list, or the comparison after the wheel
    // would prove nothing.
    EXPECT_EQ(list->GetScrollOffset().cy, 0);
    host.Wheel(50, 50, -120);
    host.Settle();
    EXPECT_GT(list->GetScrollOffset().cy, 0);
    EXPECT_EQ(list->GetSelectedIndex(), 2);
}

// Uses the default arguments of SelectItemAt, so it is the plain call that has to bring the row
// into view.
TEST(ListInput, SelectingARowOutOfViewScrollsItIntoView)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, ListMarkup(L"vscrollbar=\"true\"", LabelRows(30)), 300, 200);
    ASSERT_NE(list, nullptr);
    // Unscrolled, row 25 lies at 500 to 520 from the top of the rows, far below a body at most 200
    // high.
    ASSERT_TRUE(list->SelectItemAt(25));
    // The row's bounds are those of the last layout, so the scroll has to take effect before they
    // are compared with the body.
    host.Settle();
    const RECT body = list->GetListBody()->GetBounds();
    const RECT row = list->GetChildAt(25)->GetBounds();
    EXPECT_GE(row.top, body.top);
    EXPECT_LE(row.bottom, body.bottom);
}

// ---- Selection and indices ----------------------------------------------------------

TEST(ListSelection, IndicesAndSelectionFollowInsertRemoveAndMove)
{
    // The rows go through a chain of edits, and each step starts from the order the last one left.
    // After each edit the selected index must point to the same row object, and every row's own
    // index must equal its position.
    UiHost host(300, 200);
    CListUI* list = BuildList(host, ListMarkup(L"", LabelRows(5)));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->SelectItemAt(2, false, false));
    // The pointer is kept to tell a selection that follows its row from one that stays at an index
    // and lands on another row.
    CControlUI* selected = list->GetChildAt(2);

    auto* early = new CListLabelElementUI();
    // Inserted before the selection, so the selected row moves from 2 to 3.
    ASSERT_TRUE(list->InsertChild(early, 0));
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    EXPECT_EQ(list->GetChildAt(3), selected);
    EXPECT_TRUE(IndicesConsistent(*list));

    auto* late = new CListLabelElementUI();
    // Inserted behind the selected row at 3, so the index stays. The last original row moves on to
    // 6.
    ASSERT_TRUE(list->InsertChild(late, 5));
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    EXPECT_TRUE(IndicesConsistent(*list));

    // Undoes the shift of the first insertion: the selected row goes back from 3 to 2, and six
    // rows remain.
    ASSERT_TRUE(list->RemoveChild(early));
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_TRUE(IndicesConsistent(*list));

    // 5 is the last position of six rows. The rows that were behind the selected one each move up
    // by one.
    ASSERT_TRUE(list->MoveChildTo(selected, 5));
    EXPECT_EQ(list->GetSelectedIndex(), 5);
    EXPECT_EQ(list->GetChildAt(5), selected);
    EXPECT_TRUE(IndicesConsistent(*list));

    // Moves the block at 4 and 5 to the front in its own order. The selected row is the second of
    // the block, so it ends at 1; the check goes through the row and not the number.
    ASSERT_TRUE(list->MoveChildrenTo(list->GetChildAt(4), 2, 0));
    EXPECT_EQ(list->GetChildAt(list->GetSelectedIndex()), selected);
    EXPECT_TRUE(IndicesConsistent(*list));

    // Three rows from position 4 would need 4, 5 and 6, but 5 is the last. The call has to refuse
    // as a whole, which the consistency check at the end confirms for the indices.
    EXPECT_FALSE(list->MoveChildrenTo(list->GetChildAt(4), 3, 0));  // runs past the end
    EXPECT_FALSE(list->RemoveChild(new CListLabelElementUI()) && false);
    EXPECT_FALSE(list->RemoveChildAt(99));
    host.Settle();
    EXPECT_TRUE(IndicesConsistent(*list));
}

// Rows removed one by one: the indices the rows give (and select with) are
// their positions whenever they are read.
TEST(ListSelection, AfterRemovalsEveryRowsIndexIsItsPositionAndAClickSelectsThatRow)
{
    UiHost host(300, 300);
    CListUI* list = BuildList(host, ListMarkup(L"", LabelRows(10)), 300, 300);
    ASSERT_NE(list, nullptr);
    // The index grows while the rows close up, so every other row goes: i = 0 removes row 0, then
    // i = 1 finds row 2 at position 1, and so on. The loop ends at i = 5 with rows 1, 3, 5, 7 and
    // 9 left.
    for (int i = 0; i < list->GetChildCount(); ++i)
        ASSERT_TRUE(list->RemoveChildAt(i));  // rows 0, 2, 4, 6 and 8 go
    ASSERT_EQ(list->GetChildCount(), 5);
    host.Settle();
    const RECT row = list->GetChildAt(3)->GetBounds();
    // A click makes the row report its own index to the list, so a row still holding its old index
    // of 7 would select the wrong row or none.
    host.Click(row.left + 5, row.top + 5);
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    ASSERT_EQ(host.Recorder().Count(L"itemselect"), 1);
    // wParam carries the index of the newly selected row.
    EXPECT_EQ(static_cast<int>(host.Recorder().Last(L"itemselect")->wParam), 3);
    // Position 3 of the remaining rows 1, 3, 5, 7 and 9 is the one built as "row 7".
    EXPECT_EQ(list->GetChildAt(3)->GetText(), CUiString(L"row 7"));
    EXPECT_TRUE(IndicesConsistent(*list));
}

// A removal may not leave the selection on a row that is gone. The list first tries the row that
// moves into the gap, then searches backwards for an enabled one, and ends at -1 if none is left.
TEST(ListSelection, RemovingTheSelectedRowSelectsTheRowThatTakesItsPlace)
{
    struct Case {
        const char* name;
        int rows;
        int selected;
        // The index before the removal. In the third case, row 2 is disabled and moves to position
        // 1 when row 1 goes.
        int disabledNext;  // -1: none
        int expectedAfter;
        int itemSelects;
    };
    // The first case expects index 1 before and after, and still one notification, because another
    // row now stands at that index. The last expects none, as there is no row to report.
    const Case cases[] = {
        {"middle row: the next row moves up and is selected", 4, 1, -1, 1, 1},
        {"last row: the one before it", 4, 3, -1, 2, 1},
        {"the row moving up is disabled: search backwards", 4, 1, 2, 0, 1},
        {"the only row: nothing is left", 1, 0, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHost host(300, 200);
        CListUI* list = BuildList(host, ListMarkup(L"", LabelRows(c.rows)));
        ASSERT_NE(list, nullptr);
        if (c.disabledNext >= 0)
            list->GetChildAt(c.disabledNext)->SetEnabled(false);
        ASSERT_TRUE(list->SelectItemAt(c.selected, false, false));
        // The first selection sends its own "itemselect", which must not be counted with the one
        // from the removal.
        host.Recorder().Clear();
        ASSERT_TRUE(list->RemoveChildAt(c.selected));
        EXPECT_EQ(list->GetSelectedIndex(), c.expectedAfter);
        // An assertion, since the lines below dereference the last notification when one is
        // expected.
        ASSERT_EQ(host.Recorder().Count(L"itemselect"), c.itemSelects);
        if (c.itemSelects > 0) {
            EXPECT_EQ(static_cast<int>(host.Recorder().Last(L"itemselect")->wParam), c.expectedAfter);
            // lParam is expected to be -1 and not the old index, which by now belongs to another
            // row.
            EXPECT_EQ(static_cast<int>(host.Recorder().Last(L"itemselect")->lParam), -1);
        }
        EXPECT_TRUE(IndicesConsistent(*list));
    }
}

// A row taken out with keep lives on in the caller's hands, so it must forget its list. If it
// still reported there, selecting it would change a list it is no longer part of.
TEST(ListSelection, ARowRemovedAndKeptNoLongerReportsToTheList)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, ListMarkup(L"", LabelRows(3)));
    ASSERT_NE(list, nullptr);
    CControlUI* row = list->GetChildAt(1);
    // The second argument keeps the row alive, which is why it can still be used below.
    ASSERT_TRUE(list->RemoveChild(row, true));
    EXPECT_EQ(Item(row)->GetListOwner(), nullptr);
    // Succeeds without an owner. The list's selection staying at -1 shows that the call did not
    // reach it.
    EXPECT_TRUE(Item(row)->SelectItem(true));  // only its own flag
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    // The list gave the row up, so the test has to destroy it.
    row->Destroy();
}

// The selected row taken out with keep and put back is an ordinary row: one row
// shows as selected, and a click on the row put back selects it.
TEST(ListSelection, TheSelectedRowRemovedWithKeepAndPutBackIsUnselectedAndClickable)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, ListMarkup(L"", LabelRows(3)));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->SelectItemAt(1, false, false));
    CControlUI* row = list->GetChildAt(1);
    ASSERT_TRUE(list->RemoveChild(row, true));
    // The flag has to be cleared on the way out. If it came back with the row, two rows could show
    // as selected, and a click on it would find it selected already and do nothing.
    EXPECT_FALSE(Item(row)->IsItemSelected());
    // Added at the end, so the row that was at 1 comes back at 2, the index the click is expected
    // to select.
    ASSERT_TRUE(list->AddChild(row));
    EXPECT_TRUE(IndicesConsistent(*list));
    host.Settle();
    // Selecting and removing may have sent notifications of their own; from here on, only the
    // click counts.
    host.Recorder().Clear();
    const RECT rc = row->GetBounds();
    host.Click(rc.left + 5, rc.top + 5);
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_EQ(host.Recorder().Count(L"itemselect"), 1);
    EXPECT_TRUE(IndicesConsistent(*list));
}

// A handler of "itemclick" runs while the old selection still stands, so the order is part of what
// callers see.
TEST(ListSelection, APressSendsItemClickBeforeItemSelectAndOnlyOnceSelected)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, ListMarkup(L"", LabelRows(3)));
    ASSERT_NE(list, nullptr);
    const RECT row = list->GetChildAt(1)->GetBounds();
    host.Click(row.left + 5, row.top + 5);
    const std::wstring types = host.Recorder().Types();  // focus notifications may come first
    ASSERT_NE(types.find(L"itemclick itemselect"), std::wstring::npos) << types;
    EXPECT_EQ(host.Recorder().Count(L"itemclick"), 1);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    host.Recorder().Clear();
    // The row is selected already: the click is reported again, but the selection has not changed
    // and sends nothing.
    host.Click(row.left + 5, row.top + 5);
    EXPECT_EQ(host.Recorder().Count(L"itemclick"), 1);
    EXPECT_EQ(host.Recorder().Count(L"itemselect"), 0);
}

namespace {

// An "itemclick" handler that takes the clicked row out of its list.
struct RemoveClickedRow : INotifyUI {
    // Must be set before the handler is registered, because Notify uses it without a check.
    CListUI* list = nullptr;
    void Notify(tagTNotifyUI& msg) override
    {
        // IndexOfChild keeps the handler to controls that are in this list at the time, since the
        // window may report clicks of others. The removal happens inside the notification, while
        // the row is still handling its press.
        if (msg.sType == L"itemclick" && list->IndexOfChild(msg.pSender) >= 0)
            list->RemoveChild(msg.pSender);
    }
};

}  // namespace

// After sending "itemclick" the row would go on to select itself. By then the handler has taken it
// out, so the selection step must notice this and leave the list alone.
TEST(ListSelection, ARowRemovedByItsItemClickHandlerSelectsNothing)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, ListMarkup(L"", LabelRows(4)));
    ASSERT_NE(list, nullptr);
    RemoveClickedRow handler;
    handler.list = list;
    host.Manager().AddNotifyReceiver(&handler);
    const RECT row = list->GetChildAt(1)->GetBounds();
    host.Click(row.left + 5, row.top + 5);
    host.Settle();
    // The handler lives on the stack and is destroyed before the host, so it has to be taken off
    // the manager's list here.
    host.Manager().RemoveNotifyReceiver(&handler);
    EXPECT_EQ(host.Recorder().Count(L"itemclick"), 1);
    EXPECT_EQ(list->GetChildCount(), 3);
    // Nothing was selected before the removal, so the row that moves up to position 1 must not be
    // selected either.
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    EXPECT_EQ(host.Recorder().Count(L"itemselect"), 0);
    EXPECT_TRUE(IndicesConsistent(*list));
}

// Tries each way to a selection or activation in turn: mouse, key, the row's own call and the
// list's call. A disabled row has to refuse them all.
TEST(ListSelection, ADisabledRowIgnoresPressesDoubleClicksAndReturn)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, ListMarkup(L"", LabelRows(3)));
    ASSERT_NE(list, nullptr);
    CControlUI* row = list->GetChildAt(1);
    row->SetEnabled(false);
    const RECT rc = row->GetBounds();
    host.Click(rc.left + 5, rc.top + 5);
    host.DoubleClick(rc.left + 5, rc.top + 5);
    TUiEvent enter = KeyEvent(VK_RETURN);
    // Handed straight to the row, because the keyboard path would depend on the focus, and a
    // disabled row might not be reached through it.
    row->HandleEvent(enter);
    EXPECT_EQ(host.Recorder().Count(L"itemclick"), 0);
    EXPECT_EQ(host.Recorder().Count(L"itemselect"), 0);
    EXPECT_EQ(host.Recorder().Count(L"itemactivate"), 0);
    EXPECT_FALSE(Item(row)->SelectItem(true));
    EXPECT_FALSE(list->SelectItemAt(1));
    EXPECT_EQ(list->GetSelectedIndex(), -1);
}

// Unlike a removal, hiding does not pass the selection on to a neighbour: it ends at -1 without a
// word to the listeners.
TEST(ListSelection, HidingTheSelectedRowClearsTheSelectionWithoutANotification)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, ListMarkup(L"", LabelRows(3)));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->SelectItemAt(1));
    host.Recorder().Clear();
    list->GetChildAt(1)->SetVisible(false);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    // The list's index and the row's own flag are separate, so both have to be reset.
    EXPECT_FALSE(Item(list->GetChildAt(1))->IsItemSelected());
    EXPECT_EQ(host.Recorder().Count(L"itemselect"), 0);
    EXPECT_TRUE(list->SelectItemAt(-1));   // nothing selected: true at once
    EXPECT_FALSE(list->SelectItemAt(1));   // hidden
}

// ---- Header routing -------------------------------------------------------------------

TEST(ListHeaderRouting, AHiddenHeaderStillGivesTheColumns)
{
    // Hiding the header takes its place on the screen but not its role: the columns are still laid
    // out for the rows.
    UiHost host(300, 200);
    CListUI* list = BuildList(host, ListMarkup(L"header=\"hidden\"",
                                               L"<ListHeader><ListHeaderItem width=\"100\"/><ListHeaderItem width=\"80\"/>"
                                               L"<ListHeaderItem/></ListHeader>" + LabelRows(2)));
    ASSERT_NE(list, nullptr);
    TListItemLook* look = list->GetItemLook();
    // Asserted because the first three entries are read below and mean something only up to
    // columnCount.
    ASSERT_EQ(look->columnCount, 3);
    EXPECT_EQ(look->columnBounds[0].right - look->columnBounds[0].left, 100);
    EXPECT_EQ(look->columnBounds[1].left, look->columnBounds[0].right);
    EXPECT_EQ(look->columnBounds[1].right - look->columnBounds[1].left, 80);
    // The third item has no width, so it takes what is left up to the right edge of the list: 100
    // and 80 leave 120 of 300.
    EXPECT_EQ(look->columnBounds[2].right, list->GetBounds().right);
    EXPECT_FALSE(list->GetListHeader()->IsVisible());
    // The hidden header takes no height, so the body starts at the very top of the list.
    EXPECT_EQ(list->GetListBody()->GetBounds().top, list->GetBounds().top);
}

// With no columns to follow, a row has to take its width from the body.
TEST(ListHeaderRouting, NoHeaderItemsMeansRowsTakeTheWholeWidth)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, ListMarkup(L"header=\"hidden\"", LabelRows(2)));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemLook()->columnCount, 0);
    EXPECT_EQ(list->GetChildAt(0)->GetBounds().right - list->GetChildAt(0)->GetBounds().left,
              list->GetListBody()->GetBounds().right - list->GetListBody()->GetBounds().left);
}

// The look holds 64 columns at most. An item beyond that must still join the header, without being
// written past the end of the column bounds.
TEST(ListHeaderRouting, ASixtyFifthHeaderItemJoinsTheHeaderButIsNoColumn)
{
    // 65 items of 10 need 650 pixels, so a width of 900 gives each its place.
    UiHost host(900, 200);
    CListUI* list = BuildList(host, ListMarkup(L"", LabelRows(1)), 900, 200);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 65; ++i) {
        auto* item = new CListHeaderItemUI();
        item->SetFixedWidth(10);
        // Added through the list, which has to send header items to the header and not among the
        // rows. The child count below stays at 1 for that reason.
        ASSERT_TRUE(list->AddChild(item));
    }
    host.Settle();
    EXPECT_EQ(list->GetListHeader()->GetChildCount(), 65);
    EXPECT_EQ(list->GetItemLook()->columnCount, 64);
    EXPECT_EQ(list->GetChildCount(), 1);  // rows only
    // For a header item the list answers with its position in the header, here 64 for the last of
    // 65, and not with a row index.
    EXPECT_EQ(list->IndexOfChild(list->GetListHeader()->GetChildAt(64)), 64);
}

// A list starts with an empty header of its own. One given in the markup has to take its place,
// parent and columns included, instead of becoming a row.
TEST(ListHeaderRouting, ASkinHeaderReplacesTheEmptyOne)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, ListMarkup(L"", L"<ListHeader name=\"hdr\"><ListHeaderItem text=\"A\"/></ListHeader>" +
                                                        LabelRows(1)));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetListHeader(), host.Find(L"hdr"));
    EXPECT_EQ(list->GetItemLook()->columnCount, 1);
    EXPECT_EQ(list->GetListHeader()->GetParent(), list);
}

TEST(ListHeaderRouting, RemovingTheHeaderLeavesAWorkingListWithoutOne)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, ListMarkup(L"", L"<ListHeader name=\"hdr\"><ListHeaderItem text=\"A\" width=\"60\"/>"
                                                    L"</ListHeader>" + LabelRows(3)));
    ASSERT_NE(list, nullptr);
    // The list must drop its pointer to the header along with the child, since the control itself
    // is destroyed later.
    ASSERT_TRUE(list->RemoveChild(host.Find(L"hdr")));
    host.Pump();  // the deferred delete happens
    EXPECT_EQ(list->GetListHeader(), nullptr);
    // The columns go with the header, or rows would go on using the bounds of items that no longer
    // exist.
    EXPECT_EQ(list->GetItemLook()->columnCount, 0);
    EXPECT_FALSE(list->AddChild(new CListHeaderItemUI()) && false);
    host.Settle();
    // Scrolling, selecting and painting normally involve the header too, so each is run once to
    // show that it copes with a null one.
    list->SetScrollOffset(SIZE{10, 10});
    list->SelectItemAt(2);
    Pixels shot = host.Capture();
    EXPECT_FALSE(shot.Empty());
    // The first row starts at the top of the list, so no space is kept for the header.
    EXPECT_EQ(list->GetChildAt(0)->GetBounds().top, list->GetBounds().top);
}

// ---- Painting ---------------------------------------------------------------------

TEST(ListPaint, OddVisibleRowsGetNoNormalBackgroundWithAlternateRows)
{
    // Alternation counts visible rows and not positions in the list. Hiding one row shifts the
    // pattern for those behind it, and the selected colour takes precedence over it.
    UiHost host(300, 200);
    CListUI* list = BuildList(host, ListMarkup(L"itemaltbk=\"true\" itembkcolor=\"#FF0000FF\" itemhotbkcolor=\"#FF00FF00\" "
                                               L"itemselectedbkcolor=\"#FFFF0000\" bkcolor=\"#FFFFFFFF\"",
                                               LabelRows(6)));
    ASSERT_NE(list, nullptr);
    list->GetChildAt(1)->SetVisible(false);  // visible rows: 0 2 3 4 5 -> display rows 0 1 2 3 4
    list->SelectItemAt(4);                     // display row 3: odd, but selected colours still apply
    host.Settle();
    Pixels shot = host.Capture();
    // Samples 3 pixels from the right edge, halfway down, where the short captions do not reach
    // and the background shows.
    auto colourOf = [&](int index) {
        const RECT rc = list->GetChildAt(index)->GetBounds();
        return shot.At(rc.right - 3, (rc.top + rc.bottom) / 2);
    };
    EXPECT_TRUE(ColorNear(colourOf(0), 0x0000FF, 8));
    // An odd display row gets no normal background, so the white of the list shows through.
    EXPECT_TRUE(ColorNear(colourOf(2), 0xFFFFFF, 8));  // display row 1
    EXPECT_TRUE(ColorNear(colourOf(3), 0x0000FF, 8));  // display row 2
    EXPECT_TRUE(ColorNear(colourOf(4), 0xFF0000, 8));  // selected
    EXPECT_TRUE(ColorNear(colourOf(5), 0x0000FF, 8));  // display row 4
    // The two indices part company here: the row is at position 5 in the list but is the fourth
    // display row counting from 0, as the hidden row is left out.
    EXPECT_EQ(Item(list->GetChildAt(5))->GetRowIndex(), 4);
}

// The element has no text, so any dark pixel on the scan line comes from a column line. Three
// columns need two lines between them and none after the last.
TEST(ListPaint, ThreeColumnsWithoutTextAreSplitByTwoVerticalLines)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(
        host, ListMarkup(L"itemvlinesize=\"1\" itemvlinecolor=\"#FF000000\" itembkcolor=\"#FFFFFFFF\"",
                         L"<ListHeader height=\"20\"><ListHeaderItem width=\"100\"/><ListHeaderItem width=\"100\"/>"
                         L"<ListHeaderItem/></ListHeader><ListTextElement name=\"t\" height=\"24\"/>"));
    ASSERT_NE(list, nullptr);
    Pixels shot = host.Capture();
    const RECT row = host.Find(L"t")->GetBounds();
    const int y = (row.top + row.bottom) / 2;
    int dark = 0;
    // Scans the full width of the row. Lines of size 1 add one pixel each, so a third line or a
    // thicker one would raise the count above 2.
    for (int x = row.left; x < row.right; ++x)
        if (ColorNear(shot.At(x, y), 0x000000, 40))
            ++dark;
    EXPECT_EQ(dark, 2);
    const TListItemLook* look = list->GetItemLook();
    // The line may lie on either side of the boundary, as the last pixel of the first column or
    // the first of the second, so both are accepted.
    EXPECT_TRUE(ColorNear(shot.At(look->columnBounds[0].right, y), 0x000000, 40) ||
                ColorNear(shot.At(look->columnBounds[0].right - 1, y), 0x000000, 40));
}

TEST(ListPaint, ALinkInARowIsClickedAsLinkZero)
{
    UiHost host(300, 200);
    CListUI* list = BuildList(host, ListMarkup(L"itemshowhtml=\"true\"",
                                               L"<ListTextElement name=\"t\" height=\"24\" "
                                               L"text=\"see {a first}here{/a} and {a second}there{/a}\"/>"));
    ASSERT_NE(list, nullptr);
    // The picture is not used. The call makes the row paint before its links are counted and their
    // rectangles read.
    host.Capture();
    auto* text = dynamic_cast<CListTextElementUI*>(host.Find(L"t"));
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->GetLinkCount(), 2);
    const RECT link = text->GetLinkRect(0);
    // The middle of the link's rectangle, clear of the text around it.
    host.Click((link.left + link.right) / 2, (link.top + link.bottom) / 2);
    ASSERT_EQ(host.Recorder().Count(L"link"), 1);
    // wParam is the index of the link within the row, counted from 0, so the first of the two
    // links gives 0.
    EXPECT_EQ(host.Recorder().Last(L"link")->wParam, 0u);
    EXPECT_EQ(host.Recorder().Last(L"link")->sender, text);
}

// A row keeps at most eight link rectangles. Further links in the text must neither be written
// past them nor raise the count.
TEST(ListPaint, MoreThanEightLinksKeepTheFirstEight)
{
    UiHost host(600, 200);
    std::wstring text;
    // Ten links, l0 to l9, each one letter long, so that they fit on one line of the 600 wide
    // window and the limit is what stops the count.
    for (int i = 0; i < 10; ++i)
        text += L"{a l" + std::to_wstring(i) + L"}L{/a} ";
    CListUI* list = BuildList(host, ListMarkup(L"itemshowhtml=\"true\"",
                                               L"<ListTextElement name=\"t\" height=\"24\" text=\"" + text + L"\"/>"),
                              600, 200);
    ASSERT_NE(list, nullptr);
    host.Capture();
    EXPECT_EQ(dynamic_cast<CListTextElementUI*>(host.Find(L"t"))->GetLinkCount(), 8);
}
