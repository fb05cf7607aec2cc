// The combo box: the closed box and an empty combo, selection rules, the
// pop-up window (opened by a press, kept open by Up and Down, closed by a
// click on an item or by Escape, placed above the combo near the bottom of
// the work area), and the items going back to the combo on every way out:
// closing, destroying the combo, destroying its host window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/controls/CComboBodyUI.h"
#include "ui_framework/controls/CComboUI.h"
#include "ui_framework/controls/CComboWnd.h"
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
    const std::wstring body = L"<Container bkcolor=\"#FFFFFFFF\"><Combo name=\"combo\" float=\"true\" "
                              L"pos=\"20,20,220,44\" bkcolor=\"#FFE0E0E0\" " +
                              attributes + L">" + items + L"</Combo></Container>";
    if (!host.Build(WindowMarkup(body, 300, 200).c_str()))
        return nullptr;
    host.Settle();
    host.Recorder().Clear();
    return dynamic_cast<CComboUI*>(host.Find(L"combo"));
}

HWND PopupOf(CComboUI* combo) { return combo->GetPopup() ? combo->GetPopup()->GetWindowHandle() : nullptr; }

bool OpenByPress(UiHost& host, CComboUI* combo)
{
    host.Click(100, 30);
    return PumpUntil([&] { return PopupOf(combo) && ::IsWindowVisible(PopupOf(combo)); });
}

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
        managers.push_back(static_cast<CControlUI*>(control)->GetManager());
        return true;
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
    combo->SetFixedHeight(0);
    EXPECT_EQ(combo->MeasureSize(SIZE{200, 100}).cy, host.Manager().GetDefaultFontEntry()->tm.tmHeight + 8);
    combo->SetFixedHeight(height);
    host.Settle();
    ASSERT_TRUE(OpenByPress(host, combo));
    RECT popup;
    ::GetWindowRect(PopupOf(combo), &popup);
    EXPECT_EQ(popup.bottom - popup.top, 4);
    combo->SetPopupSize(SIZE{0, 3});  // a smaller drop box wins
    ::SendMessageW(PopupOf(combo), WM_CLOSE, 0, 0);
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
    EXPECT_TRUE(combo->SelectItemAt(99));
    EXPECT_EQ(combo->GetSelectedIndex(), 3);
    EXPECT_EQ(combo->GetText(), L"item 3");
    host.Recorder().Clear();
    EXPECT_TRUE(combo->SelectItemAt(3));
    EXPECT_EQ(host.Recorder().Count(L"itemselect"), 0);

    combo->GetChildAt(1)->SetEnabled(false);
    EXPECT_FALSE(combo->SelectItemAt(1));
    EXPECT_EQ(combo->GetSelectedIndex(), -1);

    ASSERT_TRUE(combo->SelectItemAt(2));
    ASSERT_TRUE(combo->RemoveChildAt(2));  // the next one moves up and is selected
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_EQ(combo->GetText(), L"item 3");
    ASSERT_TRUE(combo->RemoveChildAt(2));  // the last: backwards past the disabled one
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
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
    EXPECT_EQ(combo->GetChildAt(0)->GetManager(), &popup->GetManager());

    RECT window;
    ::GetWindowRect(popup->GetWindowHandle(), &window);
    POINT comboBottomLeft = {20, 44};
    ::ClientToScreen(host.Hwnd(), &comboBottomLeft);
    EXPECT_EQ(window.left, comboBottomLeft.x);
    EXPECT_EQ(window.top, comboBottomLeft.y);
    EXPECT_EQ(window.right - window.left, 200);
    EXPECT_EQ(window.bottom - window.top, 3 * 20 + 4);
}

TEST(Combo, UpAndDownInThePopupMoveTheSelectionAndKeepItOpen)
{
    UiHost host(300, 200);
    CComboUI* combo = ComboStage(host, 3);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->SelectItemAt(0, false, false));
    ASSERT_TRUE(OpenByPress(host, combo));
    HWND popup = PopupOf(combo);
    host.Recorder().Clear();
    ::SendMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    ::SendMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    ::SendMessageW(popup, WM_KEYDOWN, VK_UP, 0);
    host.Pump();
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_EQ(host.Recorder().Count(L"itemselect"), 3);
    EXPECT_TRUE(::IsWindow(popup));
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
    ASSERT_TRUE(PumpUntil([&] { return window->GetBody()->GetChildAt(2)->GetBounds().bottom > 0; }));
    const RECT item = window->GetBody()->GetChildAt(2)->GetBounds();
    const LPARAM at = MAKELPARAM(item.left + 10, (item.top + item.bottom) / 2);
    host.Recorder().Clear();
    ::SendMessageW(popup, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(popup, WM_LBUTTONUP, 0, at);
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
    ASSERT_TRUE(OpenByPress(host, combo));
    RECT window;
    ::GetWindowRect(PopupOf(combo), &window);
    POINT comboTop = {20, 20};
    ::ClientToScreen(host.Hwnd(), &comboTop);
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
    ASSERT_TRUE(OpenByPress(host, combo));
    HWND popup = PopupOf(combo);
    auto* parent = static_cast<IContainerUI*>(combo->GetParent()->QueryInterfaceByName(L"IContainer"));
    ASSERT_TRUE(parent->RemoveChild(combo));
    host.Pump();  // the deferred delete
    ASSERT_EQ(watch.managers.size(), 3u);
    for (CSkinManager* manager : watch.managers)
        EXPECT_EQ(manager, &host.Manager());
    EXPECT_FALSE(::IsWindow(popup));
    host.Settle();  // the host still paints and lays out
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
    EXPECT_EQ(combo->GetItemLook()->selectedBkColor, 0xFFC1E3FFu);
    EXPECT_EQ(combo->GetItemLook()->textStyle, static_cast<UINT>(DT_VCENTER | DT_SINGLELINE));
}

TEST(Combo, StepsPastTheLastEnabledItemKeepTheSelection)
{
    struct Case {
        const char* name;
        int selectedBefore;
        enum { Key, WheelDown } input;
        WORD vk;
        int selectedAfter;
        int itemSelects;
    };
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
