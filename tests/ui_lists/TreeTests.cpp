// The tree view: nested nodes from a layout land depth first and indented per
// level; folder buttons and double clicks collapse and expand sub-trees;
// check boxes check whole sub-trees; inserting, appending and removing a node
// always moves its whole sub-tree; a node removed and kept no longer reaches
// the tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui_lists/ListTestSupport.h"
#include "ui_framework/controls/CHorizontalLayoutUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/CListHeaderUI.h"
#include "ui_framework/controls/CTreeNodeUI.h"
#include "ui_framework/controls/CCheckBoxUI.h"
#include "ui_framework/controls/CTreeViewUI.h"

using namespace SkinUI;
using namespace UiTest;
using namespace ListTest;

namespace {

// a ( a1 ( a11 ) a2 ) b ( b1 )
const wchar_t kTreeRows[] =
    L"<TreeNode name=\"a\" text=\"A\"><TreeNode name=\"a1\" text=\"A1\"><TreeNode name=\"a11\" text=\"A11\"/>"
    L"</TreeNode><TreeNode name=\"a2\" text=\"A2\"/></TreeNode>"
    L"<TreeNode name=\"b\" text=\"B\"><TreeNode name=\"b1\" text=\"B1\"/></TreeNode>";

// Each test starts here with a tree built from kTreeRows or its own rows. The attributes are
// pasted as they stand into the TreeView tag. Layout is settled before returning, so bounds can be
// read at once, and the recorder is cleared last, so notifications counted by a test come from its
// own actions. The result is null when the build fails or the control is not a tree view, hence
// the assertion that follows each call.
CTreeViewUI* TreeStage(UiHost& host, const std::wstring& attributes = L"", const std::wstring& rows = kTreeRows)
{
    const std::wstring markup = L"<VerticalLayout bkcolor=\"#FFFFFFFF\"><TreeView name=\"tree\" " + attributes + L">" +
                                rows + L"</TreeView></VerticalLayout>";
    if (!host.Build(WindowMarkup(markup, 300, 260).c_str()))
        return nullptr;
    host.Settle();
    host.Recorder().Clear();
    return dynamic_cast<CTreeViewUI*>(host.Find(L"tree"));
}

// The lookup goes through the window by name each time, so it gives null once a node has left the
// window. Tests that use a node after its removal must fetch the pointer beforehand.
CTreeNodeUI* Node(UiHost& host, const wchar_t* name) { return dynamic_cast<CTreeNodeUI*>(host.Find(name)); }

// The rows' names in order, blank-separated.
std::wstring RowNames(CTreeViewUI& tree)
{
    std::wstring names;
    // Nested nodes are also direct children of the tree, so one flat walk meets each level,
    // including rows hidden by a collapsed parent.
    for (int i = 0; i < tree.GetChildCount(); ++i) {
        if (!names.empty())
            names += L' ';
        names += tree.GetChildAt(i)->GetName().GetData();
    }
    return names;
}

// The names of the visible rows.
std::wstring VisibleRows(CTreeViewUI& tree)
{
    std::wstring names;
    for (int i = 0; i < tree.GetChildCount(); ++i) {
        // Collapsing only hides rows and leaves them in the tree, so this filter is what tells a
        // collapsed tree from an expanded one.
        if (!tree.GetChildAt(i)->IsVisible())
            continue;
        if (!names.empty())
            names += L' ';
        names += tree.GetChildAt(i)->GetName().GetData();
    }
    return names;
}

// The click goes to the control's current bounds, so layout must be settled before the call.
// Settling again afterwards lets the next click use the positions that this one caused.
void ClickCentre(UiHost& host, CControlUI* control)
{
    const RECT rc = control->GetBounds();
    host.Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    host.Settle();
}

// Nothing here frees the node; the caller hands it over by adding it to a tree or to another node.
CTreeNodeUI* NewNode(const wchar_t* name)
{
    auto* node = new CTreeNodeUI();
    node->SetName(name);
    return node;
}

}  // namespace

TEST(TreeView, NestedNodesLandDepthFirstAndIndentedPerLevel)
{
    UiHost host(300, 260);
    CTreeViewUI* tree = TreeStage(host);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(RowNames(*tree), L"a a1 a11 a2 b b1");
    EXPECT_TRUE(IndicesConsistent(*tree));
    EXPECT_FALSE(tree->GetListHeader()->IsVisible());
    const int x0 = Node(host, L"a")->GetItemButton()->GetBounds().left;
    const int x1 = Node(host, L"a1")->GetItemButton()->GetBounds().left;
    const int x2 = Node(host, L"a11")->GetItemButton()->GetBounds().left;
    // Between the first two levels only the direction is checked; the exact step of kIndent is
    // checked one level deeper, between a1 and a11.
    EXPECT_GT(x1, x0);
    EXPECT_EQ(x2 - x1, CTreeNodeUI::kIndent);
    EXPECT_EQ(Node(host, L"b1")->GetItemButton()->GetBounds().left, x1);
    EXPECT_EQ(Node(host, L"a11")->GetParentNode(), Node(host, L"a1"));
    EXPECT_EQ(Node(host, L"a")->GetChildNodeCount(), 2);
    // The search follows the last child at each level, not the greatest depth: a's last child is
    // a2, which has no children, so the answer is a2 although a11 lies deeper.
    EXPECT_EQ(Node(host, L"a")->GetDeepestLastNode(), Node(host, L"a2"));
    EXPECT_EQ(Node(host, L"a")->GetNodeText(), L"A");
}

TEST(TreeView, AFolderButtonCollapsesAndExpandsItsSubTree)
{
    UiHost host(300, 260);
    CTreeViewUI* tree = TreeStage(host);
    ASSERT_NE(tree, nullptr);
    ClickCentre(host, Node(host, L"a1")->GetFolderButton());  // collapse a1 first
    EXPECT_EQ(VisibleRows(*tree), L"a a1 a2 b b1");
    ClickCentre(host, Node(host, L"a")->GetFolderButton());
    EXPECT_EQ(VisibleRows(*tree), L"a b b1");
    // A selected folder button means collapsed, so the state reads the opposite way from what one
    // might expect.
    EXPECT_TRUE(Node(host, L"a")->GetFolderButton()->IsSelected());
    ClickCentre(host, Node(host, L"a")->GetFolderButton());
    EXPECT_EQ(VisibleRows(*tree), L"a a1 a2 b b1");  // a11 stays under its collapsed parent
    ClickCentre(host, Node(host, L"a1")->GetFolderButton());
    EXPECT_EQ(VisibleRows(*tree), L"a a1 a11 a2 b b1");
}

TEST(TreeView, ADoubleClickTogglesTheFolderAndSendsItemDbClick)
{
    UiHost host(300, 260);
    CTreeViewUI* tree = TreeStage(host);
    ASSERT_NE(tree, nullptr);
    CTreeNodeUI* b = Node(host, L"b");
    // The rectangle is reused for the second double click. That works because collapsing b hides
    // only the row below it and leaves b where it was.
    const RECT rc = b->GetItemButton()->GetBounds();
    host.DoubleClick(rc.left + 10, (rc.top + rc.bottom) / 2);
    host.Settle();
    // The recorder was cleared in TreeStage, so exactly one notification must come from this
    // double click.
    EXPECT_EQ(host.Recorder().Count(L"itemdbclick"), 1);
    EXPECT_EQ(VisibleRows(*tree), L"a a1 a11 a2 b");
    EXPECT_TRUE(b->GetFolderButton()->IsSelected());
    host.DoubleClick(rc.left + 10, (rc.top + rc.bottom) / 2);
    host.Settle();
    EXPECT_EQ(VisibleRows(*tree), L"a a1 a11 a2 b b1");
}

TEST(TreeView, CheckingANodeChecksItsWholeSubTreeAndClearingClearsIt)
{
    UiHost host(300, 260);
    // The check boxes have to be switched on here, because the test clicks them at their place on
    // screen.
    CTreeViewUI* tree = TreeStage(host, L"visiblecheckbtn=\"true\"");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(Node(host, L"a")->GetCheckBox()->IsVisible());
    ClickCentre(host, Node(host, L"a")->GetCheckBox());
    for (const wchar_t* name : {L"a", L"a1", L"a11", L"a2"})
        EXPECT_TRUE(Node(host, name)->GetCheckBox()->IsSelected()) << name;
    EXPECT_FALSE(Node(host, L"b")->GetCheckBox()->IsSelected());
    ClickCentre(host, Node(host, L"a1")->GetCheckBox());  // clears a1 and a11 only
    EXPECT_FALSE(Node(host, L"a11")->GetCheckBox()->IsSelected());
    EXPECT_TRUE(Node(host, L"a2")->GetCheckBox()->IsSelected());
    // One click on a clears the whole sub-tree, which shows that a had stayed checked when a1 was
    // cleared: a click on an unchecked box would have checked everything again.
    ClickCentre(host, Node(host, L"a")->GetCheckBox());
    for (const wchar_t* name : {L"a", L"a1", L"a11", L"a2"})
        EXPECT_FALSE(Node(host, name)->GetCheckBox()->IsSelected()) << name;
}

TEST(TreeView, InsertNodeAtTheRowCountGivesMinusOne)
{
    UiHost host(300, 260);
    CTreeViewUI* tree = TreeStage(host);
    ASSERT_NE(tree, nullptr);
    CTreeNodeUI* node = NewNode(L"n");
    // Valid positions run from 0 to the row count less one, so 6 is refused for a tree of six
    // rows. A refused node still belongs to the caller, which is why the same one can be inserted
    // below.
    EXPECT_EQ(tree->InsertNodeAt(node, tree->GetChildCount()), -1);
    EXPECT_EQ(tree->InsertNodeAt(nullptr, 0), -1);
    // The return value is the row just after what was inserted, not the row of the node itself: 0
    // + 1 = 1.
    EXPECT_EQ(tree->InsertNodeAt(node, 0), 1);
    EXPECT_EQ(RowNames(*tree), L"n a a1 a11 a2 b b1");
}

TEST(TreeView, InsertingANodeWithChildrenInsertsItsWholeSubTree)
{
    UiHost host(300, 260);
    CTreeViewUI* tree = TreeStage(host);
    ASSERT_NE(tree, nullptr);
    CTreeNodeUI* p = NewNode(L"p");
    CTreeNodeUI* p1 = NewNode(L"p1");
    CTreeNodeUI* p11 = NewNode(L"p11");
    CTreeNodeUI* p2 = NewNode(L"p2");
    // The sub-tree is put together before it belongs to any tree, so indents and parent links have
    // to work without an owner.
    ASSERT_TRUE(p->AddChild(p1));
    ASSERT_TRUE(p1->AddChild(p11));
    ASSERT_TRUE(p->AddChild(p2));
    EXPECT_EQ(p11->GetIndentLine()->GetFixedWidth() - p1->GetIndentLine()->GetFixedWidth(), CTreeNodeUI::kIndent);
    // Row 4 is b, so p lands between a2 and b. Four nodes go in, and the result is the next free
    // position, 4 + 4 = 8.
    EXPECT_EQ(tree->InsertNodeAt(p, 4), 8);
    EXPECT_EQ(RowNames(*tree), L"a a1 a11 a2 p p1 p11 p2 b b1");
    EXPECT_TRUE(IndicesConsistent(*tree));
    // The owner must reach each descendant, not just the node passed in.
    for (CTreeNodeUI* node : {p, p1, p11, p2})
        EXPECT_EQ(node->GetOwnerTree(), tree);
    host.Settle();
    // Collapsing p shows that the folder button of a node inserted later is connected to the tree
    // as well.
    ClickCentre(host, p->GetFolderButton());
    EXPECT_EQ(VisibleRows(*tree), L"a a1 a11 a2 p b b1");
}

TEST(TreeView, AppendingUnderANodeWhoseSubTreeEndsTheTreeAppendsAtTheEnd)
{
    UiHost host(300, 260);
    CTreeViewUI* tree = TreeStage(host);
    ASSERT_NE(tree, nullptr);
    CTreeNodeUI* b2 = NewNode(L"b2");
    // The place after b's sub-tree is row 6, equal to the row count, which InsertNodeAt refuses.
    // Appending has to cope with that case itself.
    ASSERT_TRUE(Node(host, L"b")->AppendChildNode(b2));
    EXPECT_EQ(RowNames(*tree), L"a a1 a11 a2 b b1 b2");
    CTreeNodeUI* a3 = NewNode(L"a3");
    ASSERT_TRUE(Node(host, L"a")->AppendChildNode(a3));  // after a's whole sub-tree
    EXPECT_EQ(RowNames(*tree), L"a a1 a11 a2 a3 b b1 b2");
    CTreeNodeUI* a12 = NewNode(L"a12");
    ASSERT_TRUE(Node(host, L"a1")->InsertChild(a12, 5));  // no entry there: appended after a11
    EXPECT_EQ(RowNames(*tree), L"a a1 a11 a12 a2 a3 b b1 b2");
    CTreeNodeUI* a10 = NewNode(L"a10");
    // The index counts a1's own children, not tree rows, so 0 puts a10 directly before a11, at row
    // 2 of the tree.
    ASSERT_TRUE(Node(host, L"a1")->InsertChild(a10, 0));
    EXPECT_EQ(RowNames(*tree), L"a a1 a10 a11 a12 a2 a3 b b1 b2");
    EXPECT_TRUE(IndicesConsistent(*tree));
    EXPECT_EQ(a10->GetParentNode(), Node(host, L"a1"));
    host.Settle();
    EXPECT_EQ(a10->GetItemButton()->GetBounds().left, Node(host, L"a11")->GetItemButton()->GetBounds().left);
}

TEST(TreeView, RemovingANodeRemovesItsWholeSubTree)
{
    UiHost host(300, 260);
    CTreeViewUI* tree = TreeStage(host);
    ASSERT_NE(tree, nullptr);
    CTreeNodeUI* a = Node(host, L"a");
    // Selecting a row inside the sub-tree about to go makes the removal cover the selected row
    // too.
    ASSERT_TRUE(tree->SelectItemAt(2));  // a11
    ASSERT_TRUE(tree->RemoveChild(Node(host, L"a1")));
    EXPECT_EQ(RowNames(*tree), L"a a2 b b1");
    // Two structures have to agree after a removal: the tree's flat rows and the parent's own list
    // of child nodes.
    EXPECT_EQ(a->GetChildNodeCount(), 1);
    EXPECT_EQ(a->GetChildNodeAt(0), Node(host, L"a2"));
    EXPECT_TRUE(IndicesConsistent(*tree));
    host.Pump();
    EXPECT_EQ(host.Find(L"a11"), nullptr);  // deleted with its parent
    // Removal by row index takes the sub-tree as well: row 0 is a, so a2 goes with it. The pointer
    // a must not be used after this.
    ASSERT_TRUE(tree->RemoveChildAt(0));
    EXPECT_EQ(RowNames(*tree), L"b b1");
    host.Settle();
}

TEST(TreeView, ANodeRemovedAndKeptNoLongerReachesTheTree)
{
    UiHost host(300, 260);
    CTreeViewUI* tree = TreeStage(host);
    ASSERT_NE(tree, nullptr);
    // These pointers are taken before the removal, since the window can no longer find the nodes
    // by name afterwards.
    CTreeNodeUI* a = Node(host, L"a");
    CTreeNodeUI* a1 = Node(host, L"a1");
    CTreeNodeUI* a11 = Node(host, L"a11");
    CTreeNodeUI* a2 = Node(host, L"a2");
    // The second argument keeps the nodes alive, so until they are added again the test holds them
    // and the tree does not.
    ASSERT_TRUE(tree->RemoveChild(a, true));
    EXPECT_EQ(RowNames(*tree), L"b b1");
    EXPECT_EQ(Node(host, L"a11"), nullptr) << "the window forgot the kept sub-tree's names";
    for (CTreeNodeUI* node : {a, a1, a11, a2}) {
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetOwnerTree(), nullptr);
        EXPECT_EQ(node->GetListOwner(), nullptr);
        // Handlers left on the node or its buttons would let a later click on the kept node call
        // back into the tree, so they must be gone throughout the sub-tree.
        EXPECT_FALSE(node->NotifyDelegates.HasDelegates());
        EXPECT_FALSE(node->GetFolderButton()->NotifyDelegates.HasDelegates());
        EXPECT_FALSE(node->GetCheckBox()->NotifyDelegates.HasDelegates());
    }
    EXPECT_EQ(a->GetChildNodeCount(), 2);  // the kept sub-tree stays whole
    EXPECT_EQ(a1->GetParentNode(), a);
    a->GetFolderButton()->Select(true, true);  // would collapse a's rows through the tree
    EXPECT_TRUE(a1->IsVisible());
    // Selecting still succeeds on a node without an owner, but it changes only the node: the
    // tree's selected index stays at -1.
    EXPECT_TRUE(Item(a)->SelectItem(true));
    EXPECT_EQ(tree->GetSelectedIndex(), -1);
    // The selection is undone so that the node does not return to the tree already selected.
    Item(a)->SelectItem(false);

    // AddChild puts the sub-tree after the last row, so a now follows b1 instead of regaining its
    // old place at the top.
    ASSERT_TRUE(tree->AddChild(a));  // and it can come back whole
    EXPECT_EQ(RowNames(*tree), L"b b1 a a1 a11 a2");
    EXPECT_EQ(a1->GetOwnerTree(), tree);
    EXPECT_TRUE(IndicesConsistent(*tree));
}

TEST(TreeView, ControlsInsideATreeNodeGoIntoItsRow)
{
    UiHost host(300, 260);
    CTreeViewUI* tree = TreeStage(host, L"",
                                  L"<TreeNode name=\"n\" text=\"N\"><Label name=\"extra\" text=\"x\" width=\"20\"/>"
                                  L"<TreeNode name=\"n1\" text=\"N1\"/></TreeNode>");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(RowNames(*tree), L"n n1");
    // Child elements of a node are sorted by type: a nested TreeNode becomes a row of the tree,
    // while the label goes into the row layout of its parent node and adds no row.
    EXPECT_EQ(host.Find(L"extra")->GetParent(), Node(host, L"n")->GetRowLayout());
}

TEST(TreeView, HoverColoursFollowSelectionWithTheHotColourStandingInForAMissingSelectedHotColour)
{
    UiHost host(300, 260);
    CTreeViewUI* tree = TreeStage(host, L"itemtextcolor=\"#FF101010\" itemhottextcolor=\"#FF2020F0\" "
                                        L"selitemtextcolor=\"#FFF02020\"");
    ASSERT_NE(tree, nullptr);
    CTreeNodeUI* b = Node(host, L"b");
    const RECT rc = b->GetBounds();
    // The events are handed straight to the node instead of going through the window, so the
    // result does not depend on the real mouse. The enter point lies inside the row and the leave
    // point outside the window area.
    TUiEvent enter;
    enter.Type = TUiEventType::MouseEnter;
    enter.ptMouse = POINT{rc.left + 30, (rc.top + rc.bottom) / 2};
    TUiEvent leave = enter;
    leave.Type = TUiEventType::MouseLeave;
    leave.ptMouse = POINT{-5, -5};

    b->HandleEvent(enter);
    EXPECT_EQ(b->GetItemButton()->GetTextColor(), 0xFF2020F0u);
    b->HandleEvent(leave);
    EXPECT_EQ(b->GetItemButton()->GetTextColor(), 0xFF101010u);
    // The colour must change as part of the selection itself, as no layout pass or mouse event
    // comes between this call and the check.
    ASSERT_TRUE(tree->SelectItemAt(tree->IndexOfChild(b)));
    EXPECT_EQ(b->GetItemButton()->GetTextColor(), 0xFFF02020u);
    b->HandleEvent(enter);  // no selected hot colour: the hot colour
    EXPECT_EQ(b->GetItemButton()->GetTextColor(), 0xFF2020F0u);
    b->HandleEvent(leave);
    // Leaving a selected row must bring back the selected colour, not the normal one that the
    // unselected row returned to above.
    EXPECT_EQ(b->GetItemButton()->GetTextColor(), 0xFFF02020u);
}
