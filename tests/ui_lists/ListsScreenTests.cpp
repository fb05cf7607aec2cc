// One window with a list under a header, a combo box with its pop-up open, a
// rich edit and a tree, captured with the pop-up as a person sees it (saved next to the test
// as lists_window.bmp for looking at).
#include <gtest/gtest.h>

#include <string>

#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/controls/CComboUI.h"
#include "ui_framework/controls/CComboWnd.h"
#include "ui_framework/controls/CListHeaderUI.h"
#include "ui_framework/controls/CListTextElementUI.h"
#include "ui_framework/controls/CListUI.h"
#include "ui_framework/controls/CTreeViewUI.h"

using namespace SkinUI;
using namespace UiTest;

// The test builds one window from generated markup, fills the cells and sets the selections in
// code, then opens the combo box with a simulated click and captures the whole window tree into
// one bitmap. The checks sample that bitmap at points worked out from the controls' bounds, so the
// order matters: selections come first, then settling, then the pop-up, then the capture.
TEST(ListsWindow, AListWithHeaderAComboWithItsPopupARichEditAndATreeAsShown)
{
    UiHost host(560, 300, true);
    // The rows carry no text in the markup; their cells are filled further down, once the elements
    // exist.
    std::wstring rows;
    for (int i = 0; i < 6; ++i)
        rows += L"<ListTextElement name=\"row" + std::to_wstring(i) + L"\" height=\"22\"/>";
    std::wstring items;
    for (int i = 0; i < 4; ++i)
        items += L"<ListLabelElement text=\"choice " + std::to_wstring(i) + L"\" height=\"22\"/>";
    // Attribute lists nested inside an attribute, such as folderattr, write their quotes as
    // escaped entities so that they do not end the outer value.
    const std::wstring body =
        L"<HorizontalLayout bkcolor=\"#FFF4F4F4\" inset=\"10,10,10,10\" childpadding=\"10\">"
        L"<List name=\"list\" width=\"250\" bkcolor=\"#FFFFFFFF\" bordercolor=\"#FF808080\" bordersize=\"1\" "
        L"itemaltbk=\"true\" itembkcolor=\"#FFEAF2FF\" itemvlinesize=\"1\" itemvlinecolor=\"#FFB0B0B0\" "
        L"itemhlinesize=\"1\" itemhlinecolor=\"#FFD0D0D0\" itemtextpadding=\"4,0,4,0\">"
        L"<ListHeader height=\"24\" bkcolor=\"#FFD8D8D8\">"
        L"<ListHeaderItem text=\"Name\" width=\"90\" sepcolor=\"#FF808080\" sepwidth=\"1\"/>"
        L"<ListHeaderItem text=\"Room\" width=\"70\" sepcolor=\"#FF808080\" sepwidth=\"1\"/>"
        L"<ListHeaderItem text=\"State\"/></ListHeader>" +
        rows +
        L"</List>"
        L"<VerticalLayout width=\"120\"><Combo name=\"combo\" height=\"26\" bkcolor=\"#FFFFFFFF\" "
        L"bordercolor=\"#FF808080\" bordersize=\"1\" textpadding=\"4,0,4,0\">" +
        items +
        L"</Combo><Control/><RichEdit name=\"notes\" height=\"100\" bkcolor=\"#FFFFFFFF\" "
        L"bordercolor=\"#FF808080\" bordersize=\"1\" multiline=\"true\" "
        L"text=\"Notes: bring the slides for Maths\"/></VerticalLayout>"
        L"<TreeView name=\"tree\" bkcolor=\"#FFFFFFFF\" bordercolor=\"#FF808080\" bordersize=\"1\" "
        L"visiblecheckbtn=\"true\" itemselectedbkcolor=\"#FFC1E3FF\">"
        L"<TreeNode name=\"t0\" text=\"Meetings\" folderattr=\"bkcolor=&quot;#FF6090D0&quot;\" "
        L"checkboxattr=\"bkcolor=&quot;#FFB0B0B0&quot;\">"
        L"<TreeNode name=\"t1\" text=\"Today\" folderattr=\"bkcolor=&quot;#FF6090D0&quot;\">"
        L"<TreeNode name=\"t2\" text=\"Maths 9:00\"/></TreeNode>"
        L"<TreeNode name=\"t3\" text=\"Tomorrow\"/></TreeNode>"
        L"<TreeNode name=\"t4\" text=\"Recordings\"/></TreeView>"
        L"</HorizontalLayout>";
    ASSERT_NE(host.Build(WindowMarkup(body, 560, 300).c_str()), nullptr);
    host.Settle();
    auto* list = dynamic_cast<CListUI*>(host.Find(L"list"));
    ASSERT_NE(list, nullptr);
    const wchar_t* cells[6][3] = {{L"Ana", L"101", L"joined"},   {L"Ben", L"101", L"waiting"},
                                  {L"Chen", L"204", L"joined"},  {L"Dara", L"204", L"left"},
                                  {L"Eli", L"305", L"joined"},   {L"Fay", L"305", L"waiting"}};
    // The cast result is used unchecked, so the markup must give at least six rows of this element
    // type, and the three columns must match the three header items.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c)
            dynamic_cast<CListTextElementUI*>(list->GetChildAt(r))->SetColumnText(c, cells[r][c]);
    list->SelectItemAt(2);
    auto* tree = dynamic_cast<CTreeViewUI*>(host.Find(L"tree"));
    ASSERT_NE(tree, nullptr);
    // Tree rows count depth first: t0 is 0, t1 is 1, so index 2 is t2, two levels down.
    tree->SelectItemAt(2);
    auto* combo = dynamic_cast<CComboUI*>(host.Find(L"combo"));
    ASSERT_NE(combo, nullptr);
    combo->SelectItemAt(1, false, false);
    host.Settle();

    const RECT box = combo->GetBounds();
    host.Click((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    // The pop-up pointer can still be null just after the click, so it is tested before its window
    // handle is asked for.
    ASSERT_TRUE(PumpUntil([&] { return combo->GetPopup() && ::IsWindowVisible(combo->GetPopup()->GetWindowHandle()); }));
    HWND popup = combo->GetPopup()->GetWindowHandle();
    ::UpdateWindow(popup);
    host.Settle();
    PumpPending();

    POINT origin = {};
    const Pixels shot = CaptureWindowTree(host.Hwnd(), CaptureMethod::Print, &origin);
    // Saving comes before the pixel checks, so a failed one still leaves a picture to look at.
    shot.SaveBmp(ModuleFolder() + L"lists_window.bmp");
    ASSERT_FALSE(shot.Empty());

    // The pop-up's rectangle is in screen coordinates; subtracting origin turns it into bitmap
    // coordinates, which the checks treat as the same as those of GetBounds.
    RECT window;
    ::GetWindowRect(popup, &window);
    ::OffsetRect(&window, -origin.x, -origin.y);
    EXPECT_EQ(window.top, box.bottom);
    // The border is sampled on the pop-up's leftmost pixel column. The check after it goes 1 + 22
    // + 11 = 34 pixels down: past the border and the 22-pixel first row, to the middle of the
    // second.
    EXPECT_TRUE(PixelIs(shot, window.left, window.top + 10, 0xC6C7D2, 12)) << "the pop-up's border";
    // The selected choice (1) is the second row of the pop-up, in the selected colour.
    EXPECT_TRUE(PixelIs(shot, window.right - 12, window.top + 1 + 22 + 11, 0xC1E3FF, 12)) << "the selected choice";
    const RECT header = list->GetListHeader()->GetBounds();
    EXPECT_TRUE(PixelIs(shot, header.left + 45, header.top + 2, 0xD8D8D8, 12)) << "the list header";
    // The markup gives the list no selected colour, so the expected value is the list's own
    // default.
    const RECT selectedRow = list->GetChildAt(2)->GetBounds();
    EXPECT_TRUE(PixelIs(shot, selectedRow.left + 80, selectedRow.top + 3, 0xC1E3FF, 12)) << "the selected row";
    // The rich edit's text services drew its text inside its white box.
    RECT notes = host.Find(L"notes")->GetBounds();
    ::InflateRect(&notes, -2, -2);
    EXPECT_GT(notes.right - notes.left, 0);
    // A low count of near-black pixels shows that text was drawn without depending on exact glyph
    // shapes.
    EXPECT_GT(shot.CountNear(notes, 0x000000, 96), 20) << "the rich edit's text";
    // White must fill over half the shrunken box: at 120 by 100 it becomes 116 by 96, so more than
    // 5568 pixels.
    EXPECT_GT(shot.CountNear(notes, 0xFFFFFF, 8), (notes.right - notes.left) * (notes.bottom - notes.top) / 2);
}
