// The combo box: the closed box and an empty combo, selection rules, the
// pop-up window (opened by a press, kept open by Up and Down, closed by a
// click on an item or by Escape, placed above the combo near the bottom of
// the work area), and the items going back to the combo on every way out:
// closing, destroying the combo, destroying its host window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/ui_harness/FreedMemoryCheck.h"
#include "tests/ui_harness/SkinWindow.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/controls/CComboBodyUI.h"
#include "ui_framework/controls/CComboUI.h"
#include "ui_framework/controls/CComboWnd.h"
#include "ui_framework/controls/CListLabelElementUI.h"
#include "ui_framework/controls/IListUI.h"
#include "ui_framework/core/CDelegate.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// A combo "combo" at (20,20)-(220,44) with `count` label items "i0", "i1" ...
// (20 pixels high) in a white window.
CComboUI* ComboStage(UiHost& host, int count, const std::wstring& attributes = L"")
{
    std::wstring items;
    for (int i = 0; i < count; ++i)
        items += L"<ListLabelElement name=\"i" + std::to_wstring(i) + L"\" text=\"item " + std::to_wstring(i) +
                 L"\" height=\"20\"/>";
    // The extra attributes go inside the opening Combo tag, after the fixed ones, so a test passes
    // them as plain name="value" text.
    const std::wstring body = L"<Container bkcolor=\"#FFFFFFFF\"><Combo name=\"combo\" float=\"true\" "
                              L"pos=\"20,20,220,44\" bkcolor=\"#FFE0E0E0\" " +
                              attributes + L">" + items + L"</Combo></Container>";
    if (!host.Build(WindowMarkup(body, 300, 200).c_str()))
        return nullptr;
    host.Settle();
    // Cleared after the first layout, so a test counts only the notifications that its own steps
    // cause.
    host.Recorder().Clear();
    // Null when the control is not found or is not a combo; the tests assert on the result before
    // they use it.
    return dynamic_cast<CComboUI*>(host.Find(L"combo"));
}

// Null while no pop-up exists, so the waits below can call it again and again before the window is
// there. Once the pop-up has closed it no longer gives the old handle, which is why tests that
// check the window afterwards save it first.
HWND PopupOf(CComboUI* combo) { return combo->GetPopup() ? combo->GetPopup()->GetWindowHandle() : nullptr; }

bool OpenByPress(UiHost& host, CComboUI* combo)
{
    // The point (100,30) lies inside the combo's box, 20-220 across and 20-44 down.
    host.Click(100, 30);
    // Waits for a visible window, not just for the pop-up object. Visible does not mean laid out:
    // tests that need the position of a row wait for its bounds as well.
    return PumpUntil([&] { return PopupOf(combo) && ::IsWindowVisible(PopupOf(combo)); });
}

// True when each item has the host's manager and the combo as its parent. Both are checked because
// an open pop-up changes the manager of the items while the combo still lists them. A combo
// without items passes.
bool ItemsAreHome(UiHost& host, CComboUI* combo)
{
    for (int i = 0; i < combo->GetChildCount(); ++i) {
        CControlUI* item = combo->GetChildAt(i);
        if (item->GetManager() != &host.Manager() || item->GetParent() != combo)
            return false;
    }
    return true;
}

// Records which manager each watched control had when it was destroyed.
struct DestroyWatch {
    std::vector<CSkinManager*> managers;
    bool OnDestroy(void* control)
    {
        // The manager is read during the notification, because the control cannot be asked once it
        // is deleted.
        managers.push_back(static_cast<CControlUI*>(control)->GetManager());
        return true;
    }
};

// Every row of the pop-up's body lies inside the body and has room (the
// pop-up's layout ran after the last change).
::testing::AssertionResult RowsShown(CComboWnd& popup)
{
    const RECT body = popup.GetBody()->GetBounds();
    for (int i = 0; i < popup.GetBody()->GetChildCount(); ++i) {
        CControlUI* row = popup.GetBody()->GetChildAt(i);
        const RECT rc = row->GetBounds();
        RECT inside;
        // A row lies wholly inside the body exactly when its intersection with the body equals the
        // row. A row from 40 to 60 in a body that ends at 50 is cut to 40-50 and fails. Rows not
        // yet laid out are empty and fail too, so this also serves as a wait condition.
        if (!row->IsVisible() || ::IsRectEmpty(&rc) || !::IntersectRect(&inside, &rc, &body) || !::EqualRect(&inside, &rc))
            return ::testing::AssertionFailure() << "row " << i << " at " << rc.left << "," << rc.top << "-" << rc.right
                                                 << "," << rc.bottom;
    }
    return ::testing::AssertionSuccess();
}

// The height is the same 20 pixels as in the markup of ComboStage, so the expected pop-up heights
// stay rows * 20 + 4. The new item belongs to no one until the caller adds it to a combo.
CListLabelElementUI* NewItem(const std::wstring& text)
{
    auto* item = new CListLabelElementUI();
    item->SetText(text.c_str());
    item->SetFixedHeight(20);
    return item;
}

// Runs `change` once, on the first notification `type` the combo sends.
struct ChangeOn : INotifyUI {
    CComboUI* combo = nullptr;
    const wchar_t* type = L"";
    std::function<void(WPARAM)> change;
    void Notify(tagTNotifyUI& msg) override
    {
        if (change && msg.pSender == combo && msg.sType == type) {
            // The function is moved out and the member cleared before the call. The change may
            // itself make the combo send the same notification, and it must not run a second time
            // from inside itself.
            auto run = std::move(change);
            change = nullptr;
            run(msg.wParam);
        }
    }
};

}  // namespace

TEST(Combo, AnEmptyComboHasNoTextSelectsNothingAndMeasuresOneLine)
{
    UiHost host(300, 200);
    CComboUI* combo = ComboStage(host, 0);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->GetText().IsEmpty());
    EXPECT_FALSE(combo->SelectItemAt(0));
    const int height = combo->GetFixedHeight();
    // With the fixed height at 0 the combo has to measure itself from the default font: one line
    // of text plus 8 pixels.
    combo->SetFixedHeight(0);
    EXPECT_EQ(combo->MeasureSize(SIZE{200, 100}).cy, host.Manager().GetDefaultFontEntry()->tm.tmHeight + 8);
    // The old height goes back before the press, so that the click still meets the box at its
    // place in the markup.
    combo->SetFixedHeight(height);
    host.Settle();
    ASSERT_TRUE(OpenByPress(host, combo));
    RECT popup;
    ::GetWindowRect(PopupOf(combo), &popup);
    // With no rows only the 4 extra pixels remain, the same 4 that are added to the rows in the
    // other height checks.
    EXPECT_EQ(popup.bottom - popup.top, 4);
    combo->SetPopupSize(SIZE{0, 3});  // a smaller drop box wins
    ::SendMessageW(PopupOf(combo), WM_CLOSE, 0, 0);
    // The old pop-up must be gone before the next press, or the wait for a visible pop-up could be
    // met by the old one. The new size is checked on the window opened after this.
    ASSERT_TRUE(PumpUntil([&] { return combo->GetPopup() == nullptr; }));
    host.Settle();
    host.Click(100, 30);
    ASSERT_TRUE(PumpUntil([&] { return PopupOf(combo) && ::IsWindowVisible(PopupOf(combo)); }));
    ::GetWindowRect(PopupOf(combo), &popup);
    EXPECT_EQ(popup.bottom - popup.top, 3);
}

TEST(Combo, SelectionClampsPastTheEndRefusesHiddenOrDisabledAndFollowsRemoval)
{
    UiHost host(300, 200);
    CComboUI* combo = ComboStage(host, 4);
    ASSERT_NE(combo, nullptr);
    // Index 99 with four items is clamped to 3, the last one.
    EXPECT_TRUE(combo->SelectItemAt(99));
    EXPECT_EQ(combo->GetSelectedIndex(), 3);
    EXPECT_EQ(combo->GetText(), L"item 3");
    host.Recorder().Clear();
    // Choosing the item that is already selected succeeds but sends nothing; the recorder was
    // cleared just before, so the count covers this call alone.
    EXPECT_TRUE(combo->SelectItemAt(3));
    EXPECT_EQ(host.Recorder().Count(L"itemselect"), 0);

    combo->GetChildAt(1)->SetEnabled(false);
    EXPECT_FALSE(combo->SelectItemAt(1));
    // The refused call does not keep the old selection: index 3 was selected before it, and now
    // nothing is.
    EXPECT_EQ(combo->GetSelectedIndex(), -1);

    ASSERT_TRUE(combo->SelectItemAt(2));
    // The items are 0, 1 (disabled), 2 and 3. Without item 2, item 3 moves up to index 2, so the
    // index stays and the text changes.
    ASSERT_TRUE(combo->RemoveChildAt(2));  // the next one moves up and is selected
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_EQ(combo->GetText(), L"item 3");
    // Now only item 0 and the disabled item 1 remain. Nothing follows the removed item, so the
    // search goes back, skips index 1 and ends at 0.
    ASSERT_TRUE(combo->RemoveChildAt(2));  // the last: backwards past the disabled one
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    // After both removals the index stored in each item must again match its place in the combo.
    for (int i = 0; i < combo->GetChildCount(); ++i)
        EXPECT_EQ(static_cast<IListItemUI*>(combo->GetChildAt(i)->QueryInterfaceByName(L"IListItem"))->GetItemIndex(),
                  i);
}

TEST(Combo, APressOpensThePopupWithTheItemsBelowTheCombo)
{
    UiHost host(300, 200);
    CComboUI* combo = ComboStage(host, 3);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(OpenByPress(host, combo));
    EXPECT_EQ(host.Recorder().Count(L"dropdown"), 1);
    EXPECT_TRUE(combo->GetState() & CComboUI::StatePushed);
    CComboWnd* popup = combo->GetPopup();
    ASSERT_NE(popup->GetBody(), nullptr);
    EXPECT_EQ(popup->GetBody()->GetChildCount(), 3);
    // While the pop-up is open the items are still reached through the combo, but they belong to
    // the manager of the pop-up window. ItemsAreHome checks that this is undone on closing.
    EXPECT_EQ(combo->GetChildAt(0)->GetManager(), &popup->GetManager());

    RECT window;
    ::GetWindowRect(popup->GetWindowHandle(), &window);
    // The lower left corner of the combo in client coordinates, converted because GetWindowRect
    // answers in screen coordinates.
    POINT comboBottomLeft = {20, 44};
    ::ClientToScreen(host.Hwnd(), &comboBottomLeft);
    EXPECT_EQ(window.left, comboBottomLeft.x);
    EXPECT_EQ(window.top, comboBottomLeft.y);
    // The markup sets no drop box size, so the pop-up takes the combo's width: 220 - 20 = 200.
    EXPECT_EQ(window.right - window.left, 200);
    // Three rows of 20 pixels and 4 extra pixels make 64.
    EXPECT_EQ(window.bottom - window.top, 3 * 20 + 4);
}

TEST(Combo, UpAndDownInThePopupMoveTheSelectionAndKeepItOpen)
{
    UiHost host(300, 200);
    CComboUI* combo = ComboStage(host, 3);
    ASSERT_NE(combo, nullptr);
    // Selected before opening, so the keys start from a known row and Escape has a selection to
    // return to.
    ASSERT_TRUE(combo->SelectItemAt(0, false, false));
    ASSERT_TRUE(OpenByPress(host, combo));
    HWND popup = PopupOf(combo);
    // From index 0, Down, Down and Up go through 1 and 2 back to 1. That is three changes and so
    // three notifications, although the end is only one row from the start.
    host.Recorder().Clear();
    ::SendMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    ::SendMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    ::SendMessageW(popup, WM_KEYDOWN, VK_UP, 0);
    host.Pump();
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_EQ(host.Recorder().Count(L"itemselect"), 3);
    EXPECT_TRUE(::IsWindow(popup));
    // Compared with the saved handle, so a pop-up that closed and opened again under another
    // window would fail here.
    EXPECT_EQ(combo->GetPopup() ? combo->GetPopup()->GetWindowHandle() : nullptr, popup);

    ::SendMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);  // back to the selection at opening, and closed
    ASSERT_TRUE(PumpUntil([&] { return combo->GetPopup() == nullptr; }));
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_TRUE(ItemsAreHome(host, combo));
}

TEST(Combo, AClickOnAnItemChoosesItClosesThePopupAndTheItemsComeHome)
{
    UiHost host(300, 200, true);  // on the screen, so that the pop-up paints
    CComboUI* combo = ComboStage(host, 3);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(OpenByPress(host, combo));
    HWND popup = PopupOf(combo);
    CComboWnd* window = combo->GetPopup();
    // The window can be visible before its rows have been laid out. Until the bounds are real
    // there is no point to click on.
    ASSERT_TRUE(PumpUntil([&] { return window->GetBody()->GetChildAt(2)->GetBounds().bottom > 0; }));
    const RECT item = window->GetBody()->GetChildAt(2)->GetBounds();
    // Mouse messages carry client coordinates of the window they are sent to, here the pop-up: 10
    // pixels into the row and halfway down it.
    const LPARAM at = MAKELPARAM(item.left + 10, (item.top + item.bottom) / 2);
    host.Recorder().Clear();
    ::SendMessageW(popup, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(popup, WM_LBUTTONUP, 0, at);
    // The choice closes the pop-up by way of the message queue, so its end is waited for. From
    // here on `window` must not be used; only the saved handle is checked.
    ASSERT_TRUE(PumpUntil([&] { return combo->GetPopup() == nullptr; }));
    EXPECT_FALSE(::IsWindow(popup));
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_EQ(combo->GetText(), L"item 2");
    EXPECT_EQ(host.Recorder().Count(L"itemselect"), 1);
    EXPECT_FALSE(combo->GetState() & CComboUI::StatePushed);
    EXPECT_TRUE(ItemsAreHome(host, combo));
    const RECT home = combo->GetChildAt(2)->GetBounds();
    EXPECT_TRUE(::IsRectEmpty(&home));  // the closed combo shows no items
}

TEST(Combo, NearTheBottomOfTheWorkAreaThePopupOpensAboveWithTheSameHeight)
{
    UiHost host(300, 200);
    CComboUI* combo = ComboStage(host, 3);
    ASSERT_NE(combo, nullptr);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // The combo's bottom ends 30 pixels above the work area's bottom.
    ::SetWindowPos(host.Hwnd(), nullptr, 100, monitor.rcWork.bottom - 30 - 44, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The pop-up needs 64 pixels and only 30 are left below the combo, so it has to open upwards.
    ASSERT_TRUE(OpenByPress(host, combo));
    RECT window;
    ::GetWindowRect(PopupOf(combo), &window);
    POINT comboTop = {20, 20};
    ::ClientToScreen(host.Hwnd(), &comboTop);
    // Opened above, the pop-up ends where the combo begins, and its height is the same as when it
    // opens below.
    EXPECT_EQ(window.bottom, comboTop.y);
    EXPECT_EQ(window.bottom - window.top, 3 * 20 + 4);
    EXPECT_EQ(window.left, comboTop.x);
}

TEST(Combo, DestroyingTheComboWhileOpenReturnsTheItemsAndClosesThePopupFirst)
{
    UiHost host(300, 200);
    CComboUI* combo = ComboStage(host, 3);
    ASSERT_NE(combo, nullptr);
    DestroyWatch watch;
    for (int i = 0; i < 3; ++i)
        combo->GetChildAt(i)->DestroyDelegates.Add(MakeDelegate(&watch, &DestroyWatch::OnDestroy));
    // The watches were attached before this, while the items still belonged to the host. Opening
    // moves the items to the pop-up's manager, so the managers seen at their destruction show
    // whether they came back first.
    ASSERT_TRUE(OpenByPress(host, combo));
    HWND popup = PopupOf(combo);
    auto* parent = static_cast<IContainerUI*>(combo->GetParent()->QueryInterfaceByName(L"IContainer"));
    // Removed without keep, the combo is deleted later from the message loop. The saved popup
    // handle and the watch are what the checks use after that.
    ASSERT_TRUE(parent->RemoveChild(combo));
    host.Pump();  // the deferred delete
    ASSERT_EQ(watch.managers.size(), 3u);
    // Had an item died while still in the pop-up, the pop-up's manager would be recorded here.
    for (CSkinManager* manager : watch.managers)
        EXPECT_EQ(manager, &host.Manager());
    EXPECT_FALSE(::IsWindow(popup));
    host.Settle();  // the host still paints and lays out
}

// A combo taken out with keep while its pop-up is open closes the pop-up: no rows are
// left on the screen without a window behind them, and the items leave with the
// combo. Put back, it opens again and a click on a row chooses it.
TEST(Combo, TakenOutWithKeepWhileOpenItClosesThePopupAndWorksWhenPutBack)
{
    // Declared before the host and so destroyed after it: the teardown of the host and its
    // controls runs under the check as well.
    FreedMemoryCheck check;
    UiHost host(300, 200, true);
    CComboUI* combo = ComboStage(host, 3);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(OpenByPress(host, combo));
    HWND popup = PopupOf(combo);
    // Kept as an address to ask about after the deletion, when the combo no longer gives it out.
    // It is not dereferenced after the removal.
    CComboWnd* popupObject = combo->GetPopup();
    auto* parent = static_cast<IContainerUI*>(combo->GetParent()->QueryInterfaceByName(L"IContainer"));
    ASSERT_NE(parent, nullptr);

    // With keep the combo stays alive and the test holds it until it is added back below.
    ASSERT_TRUE(parent->RemoveChild(combo, true));
    host.Pump();
    ASSERT_FALSE(::IsWindow(popup)) << "the pop-up stayed on the screen";
    EXPECT_EQ(combo->GetPopup(), nullptr);
    EXPECT_TRUE(FreedMemoryCheck::WasDeleted(popupObject));
    EXPECT_FALSE(combo->GetState() & CComboUI::StatePushed);
    for (int i = 0; i < combo->GetChildCount(); ++i) {
        // The combo is in no window now, so its items must have no manager either, neither the
        // host's nor the deleted pop-up's. Their parent is still the combo.
        EXPECT_EQ(combo->GetChildAt(i)->GetManager(), nullptr) << "item " << i;
        EXPECT_EQ(combo->GetChildAt(i)->GetParent(), combo) << "item " << i;
    }

    // From here the host owns the combo again; the rest shows that opening and choosing work as on
    // a combo that was never taken out.
    ASSERT_TRUE(parent->AddChild(combo));
    host.Settle();
    EXPECT_TRUE(ItemsAreHome(host, combo));
    ASSERT_TRUE(OpenByPress(host, combo));
    CComboWnd* window = combo->GetPopup();
    // A new pop-up window was made by the second press, so the handle saved before the removal is
    // replaced.
    popup = window->GetWindowHandle();
    ASSERT_TRUE(PumpUntil([&] { return window->GetBody()->GetChildAt(1)->GetBounds().bottom > 0; }));
    const RECT item = window->GetBody()->GetChildAt(1)->GetBounds();
    const LPARAM at = MAKELPARAM(item.left + 10, (item.top + item.bottom) / 2);
    host.Recorder().Clear();
    ::SendMessageW(popup, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(popup, WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(PumpUntil([&] { return combo->GetPopup() == nullptr; }));
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_EQ(host.Recorder().Count(L"itemselect"), 1);
    EXPECT_TRUE(ItemsAreHome(host, combo));
}

TEST(Combo, DestroyingTheHostWindowWhileOpenReturnsTheItemsFirst)
{
    UiHost host(300, 200);
    CComboUI* combo = ComboStage(host, 3);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(OpenByPress(host, combo));
    HWND popup = PopupOf(combo);
    ::DestroyWindow(host.Hwnd());
    EXPECT_FALSE(::IsWindow(popup));
    EXPECT_EQ(combo->GetPopup(), nullptr);
    EXPECT_TRUE(ItemsAreHome(host, combo));
    EXPECT_FALSE(combo->GetState() & CComboUI::StatePushed);
}

TEST(Combo, AttributesOfTheBoxAndOfTheItemLook)
{
    UiHost host(300, 200);
    CComboUI* combo = ComboStage(host, 1, L"dropboxsize=\"250,90\" itemtextcolor=\"#FF112233\" showtext=\"false\"");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetPopupSize().cx, 250);
    EXPECT_EQ(combo->GetPopupSize().cy, 90);
    EXPECT_EQ(combo->GetItemLook()->textColor, 0xFF112233u);
    // The markup sets only the text colour. This colour and the text style below are defaults,
    // which must survive the change of one attribute.
    EXPECT_EQ(combo->GetItemLook()->selectedBkColor, 0xFFC1E3FFu);
    EXPECT_EQ(combo->GetItemLook()->textStyle, static_cast<UINT>(DT_VCENTER | DT_SINGLELINE));
}

TEST(Combo, StepsPastTheLastEnabledItemKeepTheSelection)
{
    struct Case {
        const char* name;
        int selectedBefore;
        // The wheel cases leave `vk` at 0, as it is read only for keys.
        enum { Key, WheelDown } input;
        WORD vk;
        int selectedAfter;
        int itemSelects;
    };
    // Items 2 and 3 are disabled in every case, so index 1 is the last that can be selected. A
    // step from there must neither land on a disabled item nor drop the selection, nor report a
    // selection that did not change.
    const Case cases[] = {
        {"Down", 1, Case::Key, VK_DOWN, 1, 0},
        {"Page Down", 1, Case::Key, VK_NEXT, 1, 0},
        {"wheel down", 1, Case::WheelDown, 0, 1, 0},
        {"End from the first selects the last enabled", 0, Case::Key, VK_END, 1, 1},
        {"End on the last enabled sends nothing", 1, Case::Key, VK_END, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHost host(300, 200);
        CComboUI* combo = ComboStage(host, 4);
        ASSERT_NE(combo, nullptr);
        combo->GetChildAt(2)->SetEnabled(false);
        combo->GetChildAt(3)->SetEnabled(false);
        ASSERT_TRUE(combo->SelectItemAt(c.selectedBefore, false, false));
        // The pop-up stays closed in this test: the keys go to the combo through the focus of the
        // host window.
        host.Manager().SetFocusControl(combo);
        host.Recorder().Clear();
        if (c.input == Case::Key)
            host.KeyDown(c.vk);
        else
            host.Wheel(100, 30, -120);
        EXPECT_EQ(combo->GetSelectedIndex(), c.selectedAfter);
        EXPECT_EQ(host.Recorder().Count(L"itemselect"), c.itemSelects);
    }
}

// ---- Items changed while the pop-up is open (under the deleted-memory check) ----------

TEST(ComboPopup, TheItemSelectedByTheKeysAndRemovedByItsHandlerLeavesThePopupAtOnce)
{
    FreedMemoryCheck check;
    UiHost host(300, 200, true);
    CComboUI* combo = ComboStage(host, 4);
    ASSERT_NE(combo, nullptr);
    // The start at index 0 makes Down choose index 1, the item saved in `removed` below.
    ASSERT_TRUE(combo->SelectItemAt(0, false, false));
    ASSERT_TRUE(OpenByPress(host, combo));
    CComboWnd* window = combo->GetPopup();
    HWND popup = window->GetWindowHandle();
    // Saved only to ask later whether it was deleted; after the Down key it must not be
    // dereferenced.
    CControlUI* removed = combo->GetChildAt(1);
    ChangeOn handler;
    handler.combo = combo;
    handler.type = L"itemselect";
    // The notification carries the new index in wParam. The item is removed while the pop-up is
    // still inside its key handling, so that code goes on after its newly selected row has left.
    handler.change = [&](WPARAM index) { combo->RemoveChildAt(static_cast<int>(index)); };
    host.Manager().AddNotifyReceiver(&handler);
    ::SendMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    host.Pump();  // the removed item is deleted here
    // The manager holds a pointer to this local object, so it is taken out before the end of the
    // test.
    host.Manager().RemoveNotifyReceiver(&handler);
    ASSERT_TRUE(FreedMemoryCheck::WasDeleted(removed));
    ASSERT_EQ(combo->GetPopup(), window) << "navigating keeps the pop-up open";
    EXPECT_EQ(window->GetBody()->GetChildCount(), 3);

    // An item added while open joins the pop-up too.
    ASSERT_TRUE(combo->AddChild(NewItem(L"added")));
    ::UpdateWindow(popup);
    // Adding a row only asks for a new layout; the wait ends when all four rows have room inside
    // the body.
    ASSERT_TRUE(PumpUntil([&] { return RowsShown(*window); }));
    ASSERT_EQ(window->GetBody()->GetChildCount(), 4);
    EXPECT_EQ(window->GetBody()->GetChildAt(3)->GetText(), L"added");
    // The mouse passes over every row of the pop-up.
    for (int i = 0; i < window->GetBody()->GetChildCount(); ++i) {
        // The bounds are read anew for each row, since each message is aimed at the middle of a
        // row as it is now. A row that was deleted but is still known to the pop-up would be
        // touched by these moves.
        const RECT rc = window->GetBody()->GetChildAt(i)->GetBounds();
        ::SendMessageW(popup, WM_MOUSEMOVE, 0, MAKELPARAM(rc.left + 10, (rc.top + rc.bottom) / 2));
        host.Pump();
    }
    for (int i = 0; i < combo->GetChildCount(); ++i)
        EXPECT_EQ(static_cast<IListItemUI*>(combo->GetChildAt(i)->QueryInterfaceByName(L"IListItem"))->GetItemIndex(), i);
    ::SendMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(PumpUntil([&] { return combo->GetPopup() == nullptr; }));
    EXPECT_TRUE(ItemsAreHome(host, combo));
}

TEST(ComboPopup, ItemsRefilledByTheDropDownHandlerAreShownAtTheirHeight)
{
    FreedMemoryCheck check;
    UiHost host(300, 200, true);
    CComboUI* combo = ComboStage(host, 2);
    ASSERT_NE(combo, nullptr);
    // The addresses of the items in the markup, used after the refill only to ask whether they
    // were deleted.
    std::vector<CControlUI*> old = {combo->GetChildAt(0), combo->GetChildAt(1)};
    ChangeOn handler;
    handler.combo = combo;
    handler.type = L"dropdown";
    handler.change = [&](WPARAM) {
        // This runs during "dropdown", while the pop-up is being opened, so the rows it shows must
        // be those present after the handler returns.
        combo->RemoveAllChildren();
        for (int i = 0; i < 6; ++i)
            combo->AddChild(NewItem(L"new " + std::to_wstring(i)));
    };
    // Added before the press, because "dropdown" is sent in the course of opening.
    host.Manager().AddNotifyReceiver(&handler);
    ASSERT_TRUE(OpenByPress(host, combo));
    host.Manager().RemoveNotifyReceiver(&handler);
    CComboWnd* window = combo->GetPopup();
    HWND popup = window->GetWindowHandle();
    host.Pump();  // the old items are deleted here
    for (CControlUI* item : old)
        EXPECT_TRUE(FreedMemoryCheck::WasDeleted(item));
    ::UpdateWindow(popup);
    ASSERT_TRUE(PumpUntil([&] { return RowsShown(*window); }));
    ASSERT_EQ(window->GetBody()->GetChildCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(std::wstring(window->GetBody()->GetChildAt(i)->GetText().GetData()), L"new " + std::to_wstring(i));
    RECT rc;
    ::GetWindowRect(popup, &rc);
    // The six new rows need 6 * 20 + 4 = 124 pixels. A height taken from the two old items would
    // be 44.
    EXPECT_EQ(rc.bottom - rc.top, 6 * 20 + 4) << "measured after the fill";
    ::SendMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(PumpUntil([&] { return combo->GetPopup() == nullptr; }));
}

TEST(ComboPopup, AHostLayoutPassWhileThePopupIsOpenKeepsItsRows)
{
    UiHost host(300, 200, true);
    CComboUI* combo = ComboStage(host, 3);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(OpenByPress(host, combo));
    CComboWnd* window = combo->GetPopup();
    ::UpdateWindow(window->GetWindowHandle());
    ASSERT_TRUE(PumpUntil([&] { return RowsShown(*window); }));
    // The positions of the rows in the pop-up, as the pop-up's own layout left them.
    std::vector<RECT> before;
    for (int i = 0; i < 3; ++i)
        before.push_back(combo->GetChildAt(i)->GetBounds());
    // The combo still lists the rows as its children, so a layout pass of the host comes to the
    // combo while they are shown elsewhere. A closed combo gives its items empty bounds; an open
    // one must leave them alone.
    combo->GetParent()->MarkLayoutDirty();
    host.Settle();
    for (int i = 0; i < 3; ++i) {
        const RECT now = combo->GetChildAt(i)->GetBounds();
        EXPECT_TRUE(::EqualRect(&now, &before[i])) << "row " << i;
    }
    EXPECT_TRUE(RowsShown(*window));
}

TEST(ComboPopup, ThePopupIsPlacedAgainstTheWorkAreaItIsGiven)
{
    struct Case {
        const char* name;
        RECT workArea;
        RECT combo;
        bool above;
    };
    // A second monitor right of a 1920 x 1080 primary, taller than it.
    const RECT second = {1920, 0, 3840, 1400};
    // Each pop-up is 64 high. A combo ending at 524 needs 588 of 1040 and opens below; one ending
    // at 1024 needs 1088 and opens above, from 936. On the second monitor 1374 + 64 = 1438 passes
    // 1400, while 1124 + 64 = 1188 fits there, although it would not fit the primary's 1040.
    const Case cases[] = {
        {"room below on the primary", {0, 0, 1920, 1040}, {100, 500, 300, 524}, false},
        {"near the primary's bottom", {0, 0, 1920, 1040}, {100, 1000, 300, 1024}, true},
        {"near the second monitor's bottom", second, {2100, 1350, 2300, 1374}, true},
        {"low on the second monitor, below the primary's bottom, with room", second, {2100, 1100, 2300, 1124}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A drop box width of 0 means the combo's own width. Its height of 150 is a limit that the
        // 64 pixels of content do not reach.
        const RECT rc = CComboWnd::PlacePopup(c.combo, SIZE{0, 150}, 64, c.workArea);
        EXPECT_EQ(rc.left, c.combo.left);
        EXPECT_EQ(rc.right, c.combo.right);
        EXPECT_EQ(rc.bottom - rc.top, 64);
        EXPECT_EQ(rc.top, c.above ? c.combo.top - 64 : c.combo.bottom);
    }
    // A width other than 0 replaces the combo's 200 pixels.
    const RECT wide = CComboWnd::PlacePopup(RECT{2100, 1350, 2300, 1374}, SIZE{250, 150}, 64, second);
    EXPECT_EQ(wide.right - wide.left, 250) << "the drop box's width";
}

// ---- Escape, rows taken out and put back, handlers that end the host window ----------

// Escape goes back to the item that was selected when the pop-up opened, wherever
// items added or removed meanwhile have moved it, and to no selection once it left.
TEST(ComboPopup, EscapeGoesBackToTheItemSelectedAtOpeningNotToItsIndex)
{
    struct Case {
        const char* name;
        std::function<void(CComboUI*, HWND popup)> change;
        const wchar_t* selectedAfter;  // null: nothing selected
        int itemSelects;               // sent by Escape
    };
    // In the first case item 2 moves to index 3 and stays selected, so Escape has nothing to send.
    // In the second, Down selects item 3 and the removal leaves item 2 at index 1: going back to
    // the old index 2 would give item 3. In the third the remembered item no longer exists, so
    // nothing is selected.
    const Case cases[] = {
        {"an item inserted before it", [](CComboUI* combo, HWND) { combo->InsertChild(NewItem(L"new"), 0); },
         L"item 2", 0},
        {"moved off by Down, then an item before it removed",
         [](CComboUI* combo, HWND popup) {
             ::SendMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
             combo->RemoveChildAt(0);
         },
         L"item 2", 1},
        {"the combo refilled",
         [](CComboUI* combo, HWND) {
             combo->RemoveAllChildren();
             for (int i = 0; i < 4; ++i)
                 combo->AddChild(NewItem(L"new " + std::to_wstring(i)));
         },
         nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHost host(300, 200);
        CComboUI* combo = ComboStage(host, 4);
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(combo->SelectItemAt(2, false, false));
        ASSERT_TRUE(OpenByPress(host, combo));
        HWND popup = PopupOf(combo);
        // The handle is passed along because a case may send keys, which have to go to the pop-up.
        c.change(combo, popup);
        host.Pump();
        // Cleared after the change, so that the count holds only what Escape sends, not what Down
        // or a removal sent.
        host.Recorder().Clear();
        ::SendMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
        ASSERT_TRUE(PumpUntil([&] { return combo->GetPopup() == nullptr; }));
        if (c.selectedAfter) {
            ASSERT_GE(combo->GetSelectedIndex(), 0);
            EXPECT_EQ(std::wstring(combo->GetText().GetData()), c.selectedAfter);
        } else {
            EXPECT_EQ(combo->GetSelectedIndex(), -1);
        }
        EXPECT_EQ(host.Recorder().Count(L"itemselect"), c.itemSelects);
        EXPECT_TRUE(ItemsAreHome(host, combo));
    }
}

// A selected item taken out with keep and added back is an ordinary item again: not
// flagged selected beside the new selection, and a click on it chooses it.
TEST(Combo, ASelectedItemTakenOutAndAddedBackIsUnselectedAndClickable)
{
    UiHost host(300, 200, true);
    CComboUI* combo = ComboStage(host, 3);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->SelectItemAt(1, false, false));
    CControlUI* kept = combo->GetChildAt(1);
    ASSERT_TRUE(combo->RemoveChild(kept, true));
    // AddChild puts the item at the end, so the order is now item 0, item 2, item 1.
    ASSERT_TRUE(combo->AddChild(kept));
    host.Settle();
    int flagged = 0;
    for (int i = 0; i < combo->GetChildCount(); ++i) {
        auto* item = static_cast<IListItemUI*>(combo->GetChildAt(i)->QueryInterfaceByName(L"IListItem"));
        flagged += item->IsItemSelected() ? 1 : 0;
        // The item's own flag and the combo's index are two records of the same selection and must
        // agree for every row.
        EXPECT_EQ(item->IsItemSelected(), i == combo->GetSelectedIndex()) << "item " << i;
    }
    // One flagged item if there is a selection and none otherwise; a flag left on the returned
    // item would make it two.
    EXPECT_EQ(flagged, combo->GetSelectedIndex() >= 0 ? 1 : 0);

    ASSERT_TRUE(OpenByPress(host, combo));
    CComboWnd* window = combo->GetPopup();
    HWND popup = window->GetWindowHandle();
    // The item is followed by its pointer, not by its old index, because it has moved.
    ASSERT_TRUE(PumpUntil([&] { return kept->GetBounds().bottom > 0; }));
    const RECT rc = kept->GetBounds();
    const LPARAM at = MAKELPARAM(rc.left + 10, (rc.top + rc.bottom) / 2);
    host.Recorder().Clear();
    ::SendMessageW(popup, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(popup, WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(PumpUntil([&] { return combo->GetPopup() == nullptr; }));
    // Index 2 with the text "item 1" is right here: the item kept its text and went to the last
    // place.
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_EQ(std::wstring(combo->GetText().GetData()), L"item 1");
    EXPECT_EQ(host.Recorder().Count(L"itemselect"), 1);
}

// The host window's "itemselect" handler closes the window (and so the pop-up, the
// combo and its items) while the pop-up's choice is under way, by a key and by a
// click: nothing is touched after it was deleted, and everything is deleted.
TEST(ComboPopup, AnItemSelectHandlerThatDestroysTheHostWindowLeavesNothingTouchedOrAlive)
{
    // The same combo as in ComboStage, written out because this test needs a window that deletes
    // itself together with its controls, which it then checks for deletion.
    const std::wstring layout = WindowMarkup(
        L"<Container bkcolor=\"#FFFFFFFF\"><Combo name=\"combo\" float=\"true\" pos=\"20,20,220,44\" "
        L"bkcolor=\"#FFE0E0E0\"><ListLabelElement name=\"i0\" text=\"item 0\" height=\"20\"/>"
        L"<ListLabelElement name=\"i1\" text=\"item 1\" height=\"20\"/>"
        L"<ListLabelElement name=\"i2\" text=\"item 2\" height=\"20\"/></Combo></Container>",
        300, 200);
    for (bool byClick : {false, true}) {
        SCOPED_TRACE(byClick ? "click" : "key");
        // A fresh check for each round, made before the window so that all it allocates and frees
        // is covered.
        FreedMemoryCheck check;
        bool gone = false;
        auto* window = new SelfDeletingSkinWindow(layout, &gone);
        ASSERT_NE(window->Create(300, 200), nullptr);
        HWND host = window->GetWindowHandle();
        ASSERT_TRUE(PumpUntil([&] { return window->Painted(); }));
        auto* combo = dynamic_cast<CComboUI*>(window->Manager().FindControlByName(L"combo"));
        ASSERT_NE(combo, nullptr);
        // This address, like `combo` and `popupObject`, is used after the end of the window only
        // to ask whether it was deleted.
        CControlUI* item = combo->GetChildAt(1);
        ASSERT_TRUE(combo->SelectItemAt(0, false, false));
        int itemSelects = 0;
        // The handler ends the host window from inside the notification, so the pop-up's code that
        // sent it returns into objects whose window is already gone.
        window->onNotify = [&](tagTNotifyUI& msg) {
            if (msg.sType == L"itemselect") {
                ++itemSelects;
                ::DestroyWindow(host);
            }
        };
        ::SetForegroundWindow(host);
        PostClickOn(host, combo);
        ASSERT_TRUE(PumpUntil([&] { return PopupOf(combo) && ::IsWindowVisible(PopupOf(combo)); }));
        CComboWnd* popupObject = combo->GetPopup();
        HWND popup = popupObject->GetWindowHandle();
        if (byClick) {
            ::UpdateWindow(popup);
            ASSERT_TRUE(PumpUntil([&] { return item->GetBounds().bottom > 0; }));
            const RECT rc = item->GetBounds();
            const LPARAM at = MAKELPARAM(rc.left + 10, (rc.top + rc.bottom) / 2);
            ::SendMessageW(popup, WM_MOUSEMOVE, 0, at);
            ::SendMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, at);
            // The handler may already have run on the button press and taken the pop-up with it,
            // so the release is sent only if the window still exists.
            if (::IsWindow(popup))
                ::SendMessageW(popup, WM_LBUTTONUP, 0, at);
        } else {
            ::SendMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
        }
        // Deletions put off until the message loop happen here, so the checks for freed objects
        // come after it.
        PumpPending();
        // Exactly one: taking the items and the combo apart must not send a further selection.
        EXPECT_EQ(itemSelects, 1);
        EXPECT_TRUE(gone);
        EXPECT_FALSE(::IsWindow(host));
        EXPECT_FALSE(::IsWindow(popup));
        EXPECT_TRUE(FreedMemoryCheck::WasDeleted(combo));
        EXPECT_TRUE(FreedMemoryCheck::WasDeleted(item));
        EXPECT_TRUE(FreedMemoryCheck::WasDeleted(popupObject));
    }
}
