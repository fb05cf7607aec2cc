// The control base and the manager's control tree: geometry and floating
// anchors, visibility, searches and hit tests, names, focus and Tab order,
// shortcuts, timers, notifications and deferred deletes.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui_controls_core/TestControls.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/core/CDelegate.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// RECT is a plain Win32 struct with no operator==, so the four edges are compared one by one.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult RectIs(const RECT& actual, int l, int t, int r, int b)
{
    if (SameRect(actual, RECT{l, t, r, b}))
        return ::testing::AssertionSuccess();
    // Returning an AssertionResult instead of a bool lets a failed EXPECT_TRUE print both
    // rectangles, not just "false".
    return ::testing::AssertionFailure() << "rect is (" << actual.left << "," << actual.top << "," << actual.right
                                         << "," << actual.bottom << "), expected (" << l << "," << t << "," << r
                                         << "," << b << ")";
}

}  // namespace

TEST(ControlBase, MaxSizeNeverFallsBelowTheMinimum)
{
    CControlUI c;
    // The maximum goes in first, so the later, larger minimum has to push it up: max 100, then min
    // 200, reads back as 200. The height repeats this with 10 and 20.
    c.SetMaxWidth(100);
    c.SetMinWidth(200);
    EXPECT_EQ(200, c.GetMaxWidth());
    c.SetMaxHeight(10);
    c.SetMinHeight(20);
    EXPECT_EQ(20, c.GetMaxHeight());
    c.SetFixedWidth(-5);  // ignored
    EXPECT_EQ(0, c.GetFixedWidth());
}

TEST(ControlBase, FloatingControlTakesItsOriginAndSizeFromItsAnchors)
{
    UiHost host(300, 200);
    auto* root = new CContainerUI;
    auto* parent = new CContainerUI;
    parent->SetFloat(true);
    parent->SetFixedOrigin(SIZE{20, 30});
    parent->SetFixedWidth(200);
    parent->SetFixedHeight(100);
    auto* child = new CControlUI;
    child->SetFloat(true);
    parent->AddChild(child);
    root->AddChild(parent);
    host.Attach(root);
    host.Settle();
    ASSERT_TRUE(RectIs(parent->GetBounds(), 20, 30, 220, 130));

    // Each anchor is a fraction of the parent's size to which one edge is tied. With left and
    // right at 0.5 in a parent 200 wide, both edges are measured from x = 100; top and bottom at 0
    // are measured from the parent's top.
    child->SetFloatAnchors(0.5, 0, 0.5, 0);
    // A floating control's bounds are passed relative to its parent, while GetBounds answers in
    // window coordinates. The parent's origin (20,30) is added, so 10,10,60,40 becomes
    // 30,40,80,70.
    child->SetBounds(RECT{10, 10, 60, 40}, false);
    EXPECT_TRUE(RectIs(child->GetBounds(), 30, 40, 80, 70));
    // The fixed origin is the distance from the anchor, not from the parent's corner: 10 - 0.5 *
    // 200 = -90 across, and 10 - 0 = 10 down.
    EXPECT_EQ(-90, child->GetFixedOrigin().cx);
    EXPECT_EQ(10, child->GetFixedOrigin().cy);
    EXPECT_EQ(50, child->GetFixedWidth());
    EXPECT_EQ(30, child->GetFixedHeight());

    // When the parent grows the anchored edges follow: the child stays centred.
    parent->SetFixedWidth(300);
    host.Settle();
    // The anchor is now at 0.5 * 300 = 150, so the left edge is at 20 + 150 - 90 = 80 and the
    // right edge 50 further on. The vertical anchors are 0 and the parent's height is unchanged,
    // so top and bottom stay.
    EXPECT_TRUE(RectIs(child->GetBounds(), 80, 40, 130, 70));
}

TEST(ControlBase, StretchAnchorsKeepTheMarginsWhenTheParentResizes)
{
    UiHost host(300, 200);
    auto* root = new CContainerUI;
    auto* child = new CControlUI;
    // Left and top are tied to the parent's left and top edges, right and bottom to its right and
    // bottom edges, so a change of the parent's size changes the child's size too.
    child->ApplyAttribute(L"float", L"0,0,1,1");
    root->AddChild(child);
    host.Attach(root);
    host.Settle();
    child->SetBounds(RECT{10, 20, 290, 180}, false);  // margins 10, 20, 10, 20
    // No Settle follows, because setting the root's bounds places its children at once. The right
    // edge becomes 400 - 10 = 390 and the bottom edge 300 - 20 = 280.
    root->SetBounds(RECT{0, 0, 400, 300}, false);
    EXPECT_TRUE(RectIs(child->GetBounds(), 10, 20, 390, 280));
}

TEST(ControlBase, HidingTheFocusedControlClearsTheFocusAndRelaysTheParentOnce)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    auto* a = new TabStopControl;
    root->AddChild(Named(a, L"a"));
    host.Attach(root);
    host.Settle();
    a->TakeFocus();
    ASSERT_EQ(a, host.Manager().GetFocusControl());

    // Hiding has two effects that are checked before the next layout: the manager lets go of its
    // focus pointer, and the parent is marked so that it can close the gap.
    a->SetVisible(false);
    EXPECT_EQ(nullptr, host.Manager().GetFocusControl());
    EXPECT_FALSE(a->IsFocused());
    EXPECT_TRUE(root->IsLayoutDirty());
    host.Settle();

    // Hiding the parent first: the child's own flag changes, its effective
    // visibility does not, so the parent is not marked again.
    a->SetVisible(true);
    host.Settle();
    root->SetVisible(false);
    host.Settle();
    // The root has to start unmarked here, or the last check could not tell an old mark from a new
    // one.
    ASSERT_FALSE(root->IsLayoutDirty());
    a->SetVisible(false);
    EXPECT_FALSE(root->IsLayoutDirty());
}

TEST(ControlBase, OnlyVisibleEnabledControlsOfTheSameManagerTakeTheFocus)
{
    UiHost host;
    UiHost other;
    auto* root = new CVerticalLayoutUI;
    auto* hidden = new TabStopControl;
    auto* disabled = new TabStopControl;
    auto* fine = new TabStopControl;
    hidden->SetVisible(false);
    disabled->SetEnabled(false);
    root->AddChild(hidden);
    root->AddChild(disabled);
    root->AddChild(fine);
    host.Attach(root);
    auto* foreignRoot = new CVerticalLayoutUI;
    auto* foreign = new TabStopControl;
    // The foreign control is visible and enabled, so its belonging to another manager is the one
    // reason left to refuse it.
    foreignRoot->AddChild(foreign);
    other.Attach(foreignRoot);
    host.Settle();

    host.Manager().SetFocusControl(fine);
    ASSERT_EQ(fine, host.Manager().GetFocusControl());
    host.Recorder().Clear();
    for (CControlUI* refused : std::vector<CControlUI*>{hidden, disabled, foreign}) {
        // Each round starts with the focus back on "fine". A refused control does not leave the
        // focus where it was but clears it, so without this line the later rounds would have no
        // focus to lose, and the count of three below would not be reached.
        host.Manager().SetFocusControl(fine);
        host.Manager().SetFocusControl(refused);
        EXPECT_EQ(nullptr, host.Manager().GetFocusControl());
    }
    // The old focus control was told each time that it lost the focus.
    EXPECT_EQ(3, host.Recorder().Count(L"killfocus", fine));
}

TEST(ControlBase, AddingToAHiddenContainerMarksTheChildNotParentVisible)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    auto* box = new CVerticalLayoutUI;
    root->AddChild(box);
    host.Attach(root);
    host.Settle();
    box->SetVisible(false);
    host.Settle();
    auto* child = new CControlUI;
    box->AddChild(child);
    // IsVisible gives the effective visibility: the child was not hidden itself, but its container
    // is. Adding to a hidden container does not ask for a layout either.
    EXPECT_FALSE(child->IsVisible());
    EXPECT_FALSE(box->IsLayoutDirty());
    box->SetVisible(true);
    // Showing the container is enough. The child's own flag was on throughout, so nothing has to
    // be called on the child.
    EXPECT_TRUE(child->IsVisible());
}

// ---- Searches ------------------------------------------------------------------

namespace {

// Both callbacks below append to this list, and nothing empties it by itself. Clear it before each
// search, or the visits of the previous one are counted again. It holds plain pointers and owns
// nothing.
std::vector<CControlUI*> g_visited;

// A null answer means "not this one", so the search runs on to its end and the list shows each
// control that was offered, in order.
CControlUI* CALLBACK RecordVisit(CControlUI* control, LPVOID)
{
    g_visited.push_back(control);
    return nullptr;
}

// Answers with the control while it still needs a layout. Under FindUpdateTest such an answer
// means "skip this branch" and not "found", which is why the searches below still return null.
CControlUI* CALLBACK AnswerLayoutDirty(CControlUI* control, LPVOID)
{
    g_visited.push_back(control);
    return control->IsLayoutDirty() ? control : nullptr;
}

}  // namespace

TEST(ControlSearch, FlagsChooseWhichControlsAreOfferedAndInWhatOrder)
{
    auto* root = new CContainerUI;
    auto* a = new CControlUI;
    auto* b = new CContainerUI;
    auto* b1 = new CControlUI;
    auto* c = new CControlUI;
    b->AddChild(b1);
    root->AddChild(a);
    root->AddChild(b);
    root->AddChild(c);
    // One leaf is disabled and another hidden, so the visible and the enabled filter each drop a
    // different control: b1 for FindEnabled, c for FindVisible.
    b1->SetEnabled(false);
    c->SetVisible(false);

    struct Case {
        UINT flags;
        std::vector<CControlUI*> order;
    };
    // By default siblings come in list order and a container follows its children. FindSelfFirst
    // puts the container before them. FindTopFirst reverses the siblings but still leaves the
    // container last, hence c, b1, b, a, root. The filters drop controls without changing the
    // order of the rest.
    const Case cases[] = {
        {0, {a, b1, b, c, root}},
        {FindSelfFirst, {root, a, b, b1, c}},
        {FindTopFirst, {c, b1, b, a, root}},
        {FindTopFirst | FindSelfFirst, {root, c, b, b1, a}},
        {FindVisible, {a, b1, b, root}},
        {FindEnabled, {a, b, c, root}},
        {FindVisible | FindEnabled | FindSelfFirst, {root, a, b}},
    };
    for (const Case& tc : cases) {
        g_visited.clear();
        root->FindControlBy(RecordVisit, nullptr, tc.flags);
        EXPECT_EQ(tc.order, g_visited) << "flags " << std::hex << tc.flags;
    }
    // This tree was not attached to a window, so the test has to destroy it.
    root->Destroy();
}

TEST(ControlSearch, UpdateTestSkipsAControlAndItsSubtreeWhenTheCallbackAnswers)
{
    auto* root = new CContainerUI;
    auto* box = new CContainerUI;
    auto* inner = new CControlUI;
    box->AddChild(inner);
    root->AddChild(box);
    // Without a manager nothing is ever laid out: every control still needs a
    // layout, so the root answers and the whole tree is skipped.
    g_visited.clear();
    EXPECT_EQ(nullptr, root->FindControlBy(AnswerLayoutDirty, nullptr, FindUpdateTest | FindSelfFirst));
    EXPECT_EQ(std::vector<CControlUI*>{root}, g_visited);
    root->Destroy();

    UiHost host;
    auto* laidOut = new CContainerUI;
    auto* dirty = new CControlUI;
    laidOut->AddChild(dirty);
    host.Attach(laidOut);
    host.Settle();
    // The mark has to land on the parent for this step: the search then stops at laidOut, and the
    // child is not offered at all.
    dirty->SetFixedWidth(5);  // marks its parent, not itself
    g_visited.clear();
    EXPECT_EQ(nullptr, laidOut->FindControlBy(AnswerLayoutDirty, nullptr, FindUpdateTest | FindSelfFirst));
    EXPECT_EQ(std::vector<CControlUI*>{laidOut}, g_visited);
    host.Settle();
    g_visited.clear();
    laidOut->FindControlBy(AnswerLayoutDirty, nullptr, FindUpdateTest | FindSelfFirst);
    // With nothing left to lay out, each control is offered twice: first as the update test, which
    // answers null and lets the search in, then as an ordinary candidate. A callback used with
    // FindUpdateTest has to cope with both calls.
    EXPECT_EQ((std::vector<CControlUI*>{laidOut, laidOut, dirty, dirty}), g_visited);
}

TEST(ControlSearch, HitTestsRespectMouseFlagsInsetsAndOverlap)
{
    UiHost host(200, 200);
    auto* root = new CContainerUI;
    root->SetInset(RECT{10, 10, 10, 10});
    auto* under = new CControlUI;
    auto* over = new CControlUI;
    root->AddChild(Named(under, L"under"));
    root->AddChild(Named(over, L"over"));
    host.Attach(root);
    host.Settle();
    // A plain container gives each child its whole client area, here 200x200 less 10 on each side,
    // so the two children lie exactly on top of each other.
    ASSERT_TRUE(RectIs(over->GetBounds(), 10, 10, 190, 190));

    CSkinManager& m = host.Manager();
    // Overlapping children: the last in the list wins (top first).
    EXPECT_EQ(over, m.FindControlAt(POINT{50, 50}));
    // A point in the inset margin finds the container itself.
    EXPECT_EQ(root, m.FindControlAt(POINT{5, 5}));
    // A child that is not mouse-enabled is passed over.
    over->SetMouseEnabled(false);
    EXPECT_EQ(under, m.FindControlAt(POINT{50, 50}));
    // A container whose children take no mouse answers with itself.
    root->SetMouseChildEnabled(false);
    EXPECT_EQ(root, m.FindControlAt(POINT{50, 50}));
    root->SetMouseChildEnabled(true);
    // A non-float child that reaches outside the client area is found where
    // the point lies inside the client area, not in the margin.
    under->SetFloat(false);
    // The bounds of a non-floating control are taken as they are, so this child covers the inset
    // margin from 0 to 10 as well as part of the client area.
    under->SetBounds(RECT{0, 0, 100, 100}, false);
    over->SetVisible(false);
    EXPECT_EQ(under, m.FindControlAt(POINT{50, 50}));
    // The point (5,50) lies within the child's rectangle but left of the client area, which starts
    // at x = 10, so the container answers.
    EXPECT_EQ(root, m.FindControlAt(POINT{5, 50}));
}

TEST(ControlSearch, LookupsByNameClassAndPoint)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    auto* box = new CHorizontalLayoutUI;
    box->AddChild(Named(new CButtonUI, L"ok"));
    box->AddChild(Named(new CLabelUI, L"caption"));
    root->AddChild(Named(box, L"box"));
    root->AddChild(Named(new CButtonUI, L"cancel"));
    host.Attach(root);
    host.Settle();
    CSkinManager& m = host.Manager();
    EXPECT_NE(nullptr, m.FindControlByName(L"ok"));
    EXPECT_EQ(nullptr, m.FindControlByName(L"OK"));          // the name map is case-sensitive
    EXPECT_NE(nullptr, m.FindNamedControlBelow(box, L"OK"));  // the tree search is not
    EXPECT_EQ(nullptr, m.FindNamedControlBelow(box, L"cancel"));
    // A null start means the whole tree: "cancel" lies outside the box and is counted along with
    // "ok".
    EXPECT_EQ(2, m.CollectControlsOfClass(nullptr, L"Button")->GetSize());
    // "*" matches each class, and the root counts too: root, box, ok, caption and cancel make 5.
    EXPECT_EQ(5, m.CollectControlsOfClass(nullptr, L"*")->GetSize());
    EXPECT_EQ(1, m.CollectControlsOfClass(box, L"Label")->GetSize());
    // The name map and the container's own child search have to lead to the same object, so
    // pointers are compared here and not names.
    EXPECT_EQ(box->FindChildByName(L"caption"), m.FindControlByName(L"caption"));
}

// ---- Names -------------------------------------------------------------------------

TEST(ControlNames, RenamingMovesTheNameEntryAndDeletionLeavesNone)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    auto* c = new CControlUI;
    root->AddChild(Named(c, L"old"));
    root->AddChild(Named(new CControlUI, L"taken"));
    host.Attach(root);
    CSkinManager& m = host.Manager();
    ASSERT_EQ(c, m.FindControlByName(L"old"));

    c->SetName(L"new");
    EXPECT_EQ(nullptr, m.FindControlByName(L"old"));
    EXPECT_EQ(c, m.FindControlByName(L"new"));

    // A name another control holds: the control takes it, keeps no entry
    // under its old name, and the other control keeps the entry.
    CControlUI* other = m.FindControlByName(L"taken");
    c->SetName(L"taken");
    EXPECT_EQ(L"taken", std::wstring(c->GetName().GetData()));
    EXPECT_EQ(nullptr, m.FindControlByName(L"new"));
    EXPECT_EQ(other, m.FindControlByName(L"taken"));
    // Having lost its entry in the clash does not shut the control out of the map: the next free
    // name registers it again.
    c->SetName(L"again");
    ASSERT_EQ(c, m.FindControlByName(L"again"));

    root->RemoveChild(c);
    host.Pump();  // the deferred delete happens here
    EXPECT_EQ(nullptr, m.FindControlByName(L"old"));
    EXPECT_EQ(nullptr, m.FindControlByName(L"new"));
    EXPECT_EQ(nullptr, m.FindControlByName(L"again"));
    // The control bore this name for a while without holding its entry. Neither renaming it away
    // nor deleting it may take the entry from the other control.
    EXPECT_EQ(other, m.FindControlByName(L"taken"));
}

TEST(ControlNames, RenameControlRefusesTakenEmptyAndForeignNames)
{
    UiHost host;
    UiHost other;
    auto* root = new CVerticalLayoutUI;
    auto* a = new CControlUI;
    root->AddChild(Named(a, L"a"));
    root->AddChild(Named(new CControlUI, L"b"));
    host.Attach(root);
    auto* foreign = new CControlUI;
    other.Attach(Named(foreign, L"f"));
    CSkinManager& m = host.Manager();
    // Unlike SetName, which takes a name that is already held, RenameControl answers false and
    // changes nothing. A control's own current name does not count as taken.
    EXPECT_TRUE(m.RenameControl(a, L"a"));
    EXPECT_FALSE(m.RenameControl(a, L"b"));
    EXPECT_FALSE(m.RenameControl(a, L""));
    EXPECT_FALSE(m.RenameControl(nullptr, L"x"));
    EXPECT_FALSE(m.RenameControl(foreign, L"x"));
    // After the refusals the old entry has to be intact; the successful rename below then moves
    // it.
    EXPECT_EQ(a, m.FindControlByName(L"a"));
    EXPECT_TRUE(m.RenameControl(a, L"c"));
    EXPECT_EQ(a, m.FindControlByName(L"c"));
    EXPECT_EQ(nullptr, m.FindControlByName(L"a"));
}

TEST(ControlNames, NamesSetBeforeAttachmentAreRegisteredByAdoption)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    host.Attach(root);
    auto* box = new CVerticalLayoutUI;
    auto* inner = new CControlUI;
    box->AddChild(Named(inner, L"inner"));  // no manager yet: nothing registered
    EXPECT_EQ(nullptr, host.Find(L"inner"));
    // Adoption goes through the whole subtree: the box itself has no name, and the control inside
    // it gets registered.
    root->AddChild(box);
    EXPECT_EQ(inner, host.Find(L"inner"));
}

// ---- Child list ------------------------------------------------------------------

TEST(ContainerList, MoveChildToNeverLosesTheChild)
{
    CContainerUI box;
    CControlUI* c[4];
    for (auto*& p : c) {
        p = new CControlUI;
        box.AddChild(p);
    }
    // The target is a position the child can have after the move, so with 4 children it runs from
    // 0 to 3. The child count itself is refused here, though InsertChild accepts it.
    EXPECT_FALSE(box.MoveChildTo(c[1], 4));
    EXPECT_FALSE(box.MoveChildTo(c[1], -1));
    // A refused move has to leave the child in its place. If the index were checked after taking
    // the child out, the count would be 3 here.
    EXPECT_EQ(4, box.GetChildCount());
    EXPECT_EQ(1, box.IndexOfChild(c[1]));
    EXPECT_TRUE(box.MoveChildTo(c[0], 3));
    EXPECT_EQ((std::vector<CControlUI*>{c[1], c[2], c[3], c[0]}),
              (std::vector<CControlUI*>{box.GetChildAt(0), box.GetChildAt(1), box.GetChildAt(2), box.GetChildAt(3)}));
    EXPECT_TRUE(box.MoveChildTo(c[0], 0));
    EXPECT_EQ(c[0], box.GetChildAt(0));
    CControlUI stranger;
    EXPECT_FALSE(box.MoveChildTo(&stranger, 0));
}

TEST(ContainerList, MoveChildrenToMovesABlockOrNothing)
{
    CContainerUI box;
    CControlUI* c[5];
    for (auto*& p : c) {
        p = new CControlUI;
        box.AddChild(p);
    }
    // Reads the children's tags in list order. Each tag is the child's starting index, so a result
    // such as 0, 3, 4, 1, 2 shows directly who moved where.
    auto order = [&box] {
        std::vector<int> out;
        for (int i = 0; i < box.GetChildCount(); ++i)
            out.push_back(static_cast<int>(box.GetChildAt(i)->GetTag()));
        return out;
    };
    for (int i = 0; i < 5; ++i)
        c[i]->SetTag(i);
    // The arguments are the first child of the block, its length and the index that first child
    // has afterwards. Taking out 1 and 2 leaves 0 3 4, and putting them in at 3 gives 0 3 4 1 2.
    EXPECT_TRUE(box.MoveChildrenTo(c[1], 2, 3));  // [0 3 4 1 2]
    EXPECT_EQ((std::vector<int>{0, 3, 4, 1, 2}), order());
    EXPECT_TRUE(box.MoveChildrenTo(c[1], 2, 0));  // back to the front: [1 2 0 3 4]
    EXPECT_EQ((std::vector<int>{1, 2, 0, 3, 4}), order());
    EXPECT_FALSE(box.MoveChildrenTo(c[0], 4, 1));  // from 2: 2 + 4 > 5
    // One child is taken out, which leaves 4, so the highest target for a block of one is 4.
    EXPECT_FALSE(box.MoveChildrenTo(c[1], 1, 5));
    EXPECT_FALSE(box.MoveChildrenTo(nullptr, 1, 0));
    EXPECT_EQ((std::vector<int>{1, 2, 0, 3, 4}), order());
}

TEST(ContainerList, IndexEdgesAndSelectableChildren)
{
    CContainerUI box;
    EXPECT_EQ(-1, box.FindSelectableChild(0));
    for (int i = 0; i < 6; ++i)
        box.AddChild(new CControlUI);
    EXPECT_EQ(nullptr, box.GetChildAt(-1));
    EXPECT_EQ(nullptr, box.GetChildAt(6));
    // Inserting at the child count appends: 6 children, index 6, and then there are 7. Index 8 is
    // past that end and is refused below.
    EXPECT_TRUE(box.InsertChild(new CControlUI, 6));
    // This control lives on the stack, which works because a refused insert does not take the
    // control over.
    CControlUI stray;
    EXPECT_FALSE(box.InsertChild(&stray, 8));
    EXPECT_FALSE(box.InsertChild(&stray, -1));
    EXPECT_EQ(-1, box.FindSelectableChild(5, false));  // searches forward from 0 and finds none
    auto* item = new ListItemControl;
    box.AddChild(item);  // index 7
    // With false the search runs backward from 5 and finds only plain controls. It then turns to
    // the forward search and reaches the item at 7.
    EXPECT_EQ(7, box.FindSelectableChild(5, false));
    // A start past the last index is no error; the item at the end is still found.
    EXPECT_EQ(7, box.FindSelectableChild(100, true));
    item->SetEnabled(false);
    // A disabled item does not count as selectable, so the list is back to having none.
    EXPECT_EQ(-1, box.FindSelectableChild(0, true));
}

TEST(ContainerList, RemovedChildrenAreDeletedAfterTheCurrentMessageUnlessKeptAlive)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    bool deferredGone = false;
    bool directGone = false;
    bool keptGone = false;
    auto* deferred = new TracedControl(&deferredGone);
    auto* direct = new TracedControl(&directGone);
    auto* kept = new TracedControl(&keptGone);
    root->AddChild(deferred);
    root->AddChild(direct);
    root->AddChild(kept);
    host.Attach(root);

    EXPECT_TRUE(root->RemoveChild(deferred));
    EXPECT_FALSE(deferredGone);
    // Switches this container to deleting at once. The child removed before the switch still waits
    // for the flush, so both ways are seen side by side.
    root->SetDefersChildDeletion(false);
    EXPECT_TRUE(root->RemoveChild(direct));
    EXPECT_TRUE(directGone);
    // With true as second argument the child is unlinked but not deleted, and it now belongs to
    // the caller, who has to destroy it as the last line does.
    EXPECT_TRUE(root->RemoveChild(kept, true));
    host.Pump();
    EXPECT_TRUE(deferredGone);
    EXPECT_FALSE(keptGone);
    // Kept: out of the window's tree, holding no link to it.
    EXPECT_EQ(nullptr, kept->GetParent());
    EXPECT_EQ(nullptr, kept->GetManager());
    kept->Destroy();
}

TEST(ContainerList, TheFlushDeliversQueuedNotificationsBeforeItDeletes)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    bool gone = false;
    auto* doomed = new TracedControl(&gone);
    root->AddChild(doomed);
    host.Attach(root);
    host.Pump();
    host.Recorder().Clear();
    bool aliveWhenDelivered = false;
    // A local struct cannot reach the test's local variables, so it gets pointers to the two
    // flags. It looks at the traced flag before relying on the sender.
    struct Probe : INotifyUI {
        bool* gone;
        bool* alive;
        void Notify(tagTNotifyUI& msg) override
        {
            if (msg.sType == L"last")
                *alive = msg.pSender != nullptr && !*gone;
        }
    } probe;
    probe.gone = &gone;
    probe.alive = &aliveWhenDelivered;
    host.Manager().AddNotifyReceiver(&probe);
    // The last argument queues the notification instead of delivering it now. Queue and deletion
    // then wait for the same flush, and the order within that flush is what this test checks.
    host.Manager().SendNotification(doomed, L"last", 0, 0, true);
    root->RemoveChild(doomed);
    EXPECT_FALSE(gone);
    host.Pump();
    EXPECT_TRUE(aliveWhenDelivered);
    EXPECT_TRUE(gone);
    // The probe is declared after the host and so is destroyed before it. Without this line the
    // manager would still hold a pointer to it while the host is torn down.
    host.Manager().RemoveNotifyReceiver(&probe);
}

TEST(ContainerList, AttachingANewRootDeletesTheOldOneAtTheNextFlush)
{
    UiHost host;
    bool oldGone = false;
    auto* oldRoot = new TracedControl(&oldGone);
    host.Attach(oldRoot);
    host.Attach(new CVerticalLayoutUI);
    // Code still running inside the old tree can finish, because replacing the root queues the old
    // one for deletion instead of destroying it on the spot.
    EXPECT_FALSE(oldGone);
    host.PumpUntil([&] { return oldGone; });
    EXPECT_TRUE(oldGone);
}

// ---- Focus and keys ------------------------------------------------------------

TEST(ControlFocus, TabAndShiftTabWrapAroundTheTabStops)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    auto* first = new TabStopControl;
    auto* plain = new CControlUI;
    auto* box = new CHorizontalLayoutUI;
    auto* middle = new TabStopControl;
    auto* last = new TabStopControl;
    root->AddChild(first);
    root->AddChild(plain);
    box->AddChild(middle);
    root->AddChild(box);
    root->AddChild(last);
    host.Attach(root);
    host.Settle();  // the first layout moves the focus to the first tab stop
    CSkinManager& m = host.Manager();
    EXPECT_EQ(first, m.GetFocusControl());

    // Each step starts from where the one before ended. The order follows the tree, so "middle"
    // comes between first and last although it sits in a nested box, and the plain control is
    // passed over. The third step wraps forward, the fourth and the last wrap backward.
    const struct {
        unsigned modifiers;
        CControlUI* expected;
    } steps[] = {{ModNone, middle}, {ModNone, last}, {ModNone, first}, {ModShift, last},
                 {ModShift, middle}, {ModShift, first}, {ModShift, last}};
    for (const auto& step : steps) {
        host.KeyDown(VK_TAB, step.modifiers);
        EXPECT_EQ(step.expected, m.GetFocusControl());
    }
    // A disabled tab stop is skipped.
    middle->SetEnabled(false);
    // The steps above end on "last", so the focus is put back on "first"; moving forward from
    // there has to pass the disabled stop.
    m.SetFocusControl(first);
    m.MoveFocusToNextTabStop(true);
    EXPECT_EQ(last, m.GetFocusControl());
}

TEST(ControlFocus, FocusChangesSendKillfocusThenSetfocus)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    auto* a = new TabStopControl;
    auto* b = new TabStopControl;
    root->AddChild(Named(a, L"a"));
    root->AddChild(Named(b, L"b"));
    host.Attach(root);
    // The first layout gives the focus to a, the first tab stop. Without it there would be no
    // control to lose the focus, and no killfocus to record.
    host.Settle();
    host.Recorder().Clear();
    b->TakeFocus();
    EXPECT_EQ(L"killfocus setfocus", host.Recorder().Types());
    EXPECT_EQ(a, host.Recorder().items[0].sender);
    EXPECT_EQ(b, host.Recorder().items[1].sender);
    EXPECT_TRUE(b->IsFocused());
    EXPECT_FALSE(a->IsFocused());
    // Marking a control pending: it gets the focus once the layout ran.
    host.Manager().MarkFocusPending(a);
    host.Settle();
    EXPECT_EQ(a, host.Manager().GetFocusControl());
}

TEST(ControlFocus, AltShortcutOfALabelActsOnTheControlThatFollowsIt)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    auto* label = new CLabelUI;
    label->ApplyAttribute(L"shortcut", L"s");
    auto* edit = new TabStopControl;
    auto* own = new TabStopControl;
    // The shortcut is set as a capital and typed below as a small letter: case makes no
    // difference.
    own->SetShortcut(L'X');
    root->AddChild(label);
    root->AddChild(edit);
    root->AddChild(own);
    host.Attach(root);
    host.Settle();
    host.AltChar(L's');
    // The label cannot act on its own shortcut, so the control after it both takes the focus and
    // is triggered.
    EXPECT_EQ(edit, host.Manager().GetFocusControl());
    EXPECT_EQ(1, edit->triggered);
    host.AltChar(L'x');
    EXPECT_EQ(own, host.Manager().GetFocusControl());
    EXPECT_EQ(1, own->triggered);
    // A hidden control's shortcut does nothing.
    own->SetVisible(false);
    host.AltChar(L'x');
    EXPECT_EQ(1, own->triggered);
}

// ---- Timers --------------------------------------------------------------------

TEST(ControlTimers, TimersTakeWin32IdsInTurnAndReachTheirControl)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    auto* c = new CControlUI;
    root->AddChild(Named(c, L"c"));
    host.Attach(root);
    CSkinManager& m = host.Manager();
    const UINT longWait = 1000000;  // never fires by itself during the test
    ASSERT_TRUE(m.SetControlTimer(c, 7, longWait));
    EXPECT_FALSE(m.SetControlTimer(c, 7, longWait));  // already running
    host.Recorder().Clear();
    const WPARAM first = 0x10000;  // control timers count up from here, apart from window ids
    // Sending the message by hand stands in for a tick. The message carries the Win32 id, while
    // the notification carries the control's own id, 7.
    host.Send(WM_TIMER, first, 0);
    ASSERT_EQ(1, host.Recorder().Count(L"timer"));
    EXPECT_EQ(7u, host.Recorder().Last(L"timer")->wParam);

    // Killed and restarted: the same Win32 id again.
    EXPECT_TRUE(m.KillControlTimer(c, 7));
    EXPECT_FALSE(m.KillControlTimer(c, 7));
    // A WM_TIMER for a killed timer is dropped, so the count stays at 1.
    host.Send(WM_TIMER, first, 0);
    EXPECT_EQ(1, host.Recorder().Count(L"timer"));
    EXPECT_TRUE(m.SetControlTimer(c, 7, longWait));
    host.Send(WM_TIMER, first, 0);
    EXPECT_EQ(2, host.Recorder().Count(L"timer"));

    // Ids go on counting up: the 240th new timer takes first + 239, never a
    // small id that a window's own timer may hold.
    for (UINT own = 100; own < 100 + 239; ++own)
        m.SetControlTimer(c, own, longWait);
    host.Recorder().Clear();
    host.Send(WM_TIMER, 1, 0);
    EXPECT_EQ(0, host.Recorder().Count(L"timer"));
    host.Send(WM_TIMER, first + 239, 0);
    ASSERT_EQ(1, host.Recorder().Count(L"timer"));
    EXPECT_EQ(100u + 238u, host.Recorder().Last(L"timer")->wParam);

    // A deleted control's timers go with it.
    root->SetDefersChildDeletion(false);
    root->RemoveChild(c);
    host.Recorder().Clear();
    host.Send(WM_TIMER, first, 0);
    EXPECT_EQ(0, host.Recorder().Count(L"timer"));
}

TEST(ControlTimers, ARealTimerTicksIntoItsControl)
{
    UiHost host;
    auto* c = new CControlUI;
    host.Attach(c);
    ASSERT_TRUE(host.Manager().SetControlTimer(c, 3, 10));
    // Waiting for two ticks shows that the timer repeats and is not a single shot.
    EXPECT_TRUE(host.PumpUntil([&] { return host.Recorder().Count(L"timer") >= 2; }));
    host.Manager().KillControlTimers(c);
}

// ---- Notifications --------------------------------------------------------------

TEST(ControlNotifications, QueuedNotificationsOfOneSenderAndTypeAreCoalesced)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    auto* a = new CControlUI;
    auto* b = new CControlUI;
    root->AddChild(a);
    root->AddChild(b);
    host.Attach(root);
    host.Pump();
    CSkinManager& m = host.Manager();
    host.Recorder().Clear();
    m.SendNotification(a, L"scroll", 1, 10, true, false);
    // Sender and type match an entry still in the queue, so its values are replaced and its place
    // is kept: a's "scroll" arrives first, but with 2 and 20. The same type from b stays an entry
    // of its own.
    m.SendNotification(a, L"scroll", 2, 20, true, false);
    m.SendNotification(b, L"scroll", 3, 30, true, false);
    m.SendNotification(a, L"other", 4, 40, true, false);
    EXPECT_EQ(0u, host.Recorder().items.size());  // nothing before the flush
    host.Pump();
    ASSERT_EQ(L"scroll scroll other", host.Recorder().Types());
    EXPECT_EQ(a, host.Recorder().items[0].sender);
    EXPECT_EQ(2u, host.Recorder().items[0].wParam);
    EXPECT_EQ(20, host.Recorder().items[0].lParam);

    host.Recorder().Clear();
    // The last argument switches the merging off: both entries arrive, in the order sent and each
    // with its own value.
    m.SendNotification(a, L"scroll", 1, 0, true, true);
    m.SendNotification(a, L"scroll", 2, 0, true, true);
    host.Pump();
    ASSERT_EQ(L"scroll scroll", host.Recorder().Types());
    EXPECT_EQ(1u, host.Recorder().items[0].wParam);
    EXPECT_EQ(2u, host.Recorder().items[1].wParam);
}

TEST(ControlNotifications, ANotificationOfADeadSenderArrivesWithoutSender)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    // Immediate deletion is needed here so that the sender is gone before the queue is flushed.
    // With deferred deletion it would still be alive at delivery.
    root->SetDefersChildDeletion(false);
    auto* a = new CControlUI;
    root->AddChild(a);
    host.Attach(root);
    host.Pump();
    host.Recorder().Clear();
    host.Manager().SendNotification(a, L"gone", 5, 0, true);
    root->RemoveChild(a);
    host.Pump();
    ASSERT_EQ(1, host.Recorder().Count(L"gone"));
    // The notification is not dropped with its sender. Receivers of queued notifications have to
    // expect a null sender, while the parameters arrive unchanged.
    EXPECT_EQ(nullptr, host.Recorder().Last(L"gone")->sender);
    EXPECT_EQ(5u, host.Recorder().Last(L"gone")->wParam);
}

namespace {

// A sender's delegate that notes, for each notification it hears, how many
// of that type the window (the host's recorder) had heard by then.
class NotifyWatcher {
public:
    // Keeps a reference to the recorder, which therefore has to outlive the watcher; the test
    // declares the host first.
    explicit NotifyWatcher(const NotifyRecorder& window) : m_window(window) {}
    bool OnNotify(void* p)
    {
        const std::wstring type = static_cast<tagTNotifyUI*>(p)->sType.GetData();
        types.push_back(type);
        // The count is taken during the call itself. A value of 0 means that the window had not
        // yet heard this type when the delegate ran.
        windowHadHeard.push_back(m_window.Count(type.c_str()));
        return true;
    }
    // The two lists grow together: the same index in both belongs to one notification.
    std::vector<std::wstring> types;
    std::vector<int> windowHadHeard;

private:
    const NotifyRecorder& m_window;
};

}  // namespace

TEST(ControlNotifications, TheSendersDelegatesHearItBeforeTheWindow)
{
    UiHost host;
    auto* button = new CButtonUI;
    host.Attach(button);
    host.Settle();
    NotifyWatcher watcher(host.Recorder());
    button->NotifyDelegates.Add(MakeDelegate(&watcher, &NotifyWatcher::OnNotify));
    host.Recorder().Clear();
    button->Trigger();
    // An ASSERT and not an EXPECT, because the lines below read element 0 of both lists.
    ASSERT_EQ(1u, watcher.types.size());
    EXPECT_EQ(L"click", watcher.types[0]);
    EXPECT_EQ(0, watcher.windowHadHeard[0]) << "the window heard the click before the sender's delegates";
    // The delegate returned true, and the click still went on to the window, once.
    EXPECT_EQ(1, host.Recorder().Count(L"click"));
}
