// Scrolling a list: both scroll-bar attributes reach the body whatever their
// order, the shipped history drop-down brings its last row into view with
// the wheel and with its bar, and a scroll in both directions moves the
// header's captions sideways only.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/ui_harness/TestArchive.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/ui_lists/ListTestSupport.h"
#include "ui_framework/controls/CListBodyUI.h"
#include "ui_framework/controls/CListHeaderUI.h"
#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/core/CSkinBuilder.h"

using namespace SkinUI;
using namespace UiTest;
using namespace ListTest;

namespace {

// A shipped layout, copied beside the test at build time.
std::string ShippedLayout(const wchar_t* name)
{
    // Read as binary so that the bytes arrive unchanged. A file that cannot be opened gives an
    // empty string and not an error here, so it shows up later, when the layout is built.
    std::ifstream in((ModuleFolder() + L"skin\\" + name).c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::wstring Widen(const std::string& utf8)
{
    // UTF-16 needs at most as many units as UTF-8 needs bytes, so the byte count is a large enough
    // buffer: a three-byte character becomes one unit and a four-byte one becomes two.
    std::wstring text(utf8.size(), L'\0');
    // The call returns the units written, and the resize cuts off the unused tail. For empty input
    // it returns 0 and the text stays empty.
    text.resize(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &text[0],
                                      static_cast<int>(text.size())));
    return text;
}

// Looks at the vertical direction only. The caller has to settle the layout first, or the bounds
// are those from before the scroll.
bool RowWhollyInside(CListUI& list, int index)
{
    const RECT body = list.GetListBody()->GetBounds();
    const RECT row = list.GetChildAt(index)->GetBounds();
    // Touching an edge counts as inside: a row whose bottom equals the body's bottom is in full
    // view.
    return row.top >= body.top && row.bottom <= body.bottom;
}

}  // namespace

// The bars belong to the body, while the attributes are given to the list. Setting one of them
// must not drop the bar that the other has already created.
TEST(ListScrollBars, BothAttributesGiveTheBodyBothBarsInEitherOrder)
{
    // The third entry has styles alone, so a style must be enough to create a bar. The quotes
    // inside a style are written as entities, because the style is itself an attribute value.
    const wchar_t* orders[] = {
        L"vscrollbar=\"true\" hscrollbar=\"true\"",
        L"hscrollbar=\"true\" vscrollbar=\"true\"",
        L"vscrollbarstyle=\"width=&quot;9&quot;\" hscrollbarstyle=\"height=&quot;7&quot;\"",
        L"hscrollbarstyle=\"height=&quot;7&quot;\" vscrollbar=\"true\"",
    };
    for (const wchar_t* attributes : orders) {
        // The trace message needs narrow characters. Copying them one by one works because these
        // attribute strings are plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(attributes, attributes + std::wcslen(attributes)));
        UiHost host(300, 200);
        CListUI* list = BuildList(host, L"<List name=\"list\" " + std::wstring(attributes) + L">" + LabelRows(3) + L"</List>");
        ASSERT_NE(list, nullptr);
        EXPECT_NE(list->GetListBody()->GetVerticalScrollBar(), nullptr);
        EXPECT_NE(list->GetListBody()->GetHorizontalScrollBar(), nullptr);
        // The list has to hand out the body's own bar and not a second one that would scroll
        // nothing.
        EXPECT_EQ(list->GetVerticalScrollBar(), list->GetListBody()->GetVerticalScrollBar());
    }
    // A second stage mixes a style for one bar with a plain switch for the other, then turns one
    // off at run time.
    UiHost host(300, 200);
    CListUI* list = BuildList(host, L"<List name=\"list\" vscrollbarstyle=\"width=&quot;9&quot;\" "
                                    L"hscrollbar=\"true\">" + LabelRows(3) + L"</List>");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetVerticalScrollBar(), nullptr);
    EXPECT_EQ(list->GetVerticalScrollBar()->GetFixedWidth(), 9) << "the style reached the body's bar";
    list->ApplyAttribute(L"hscrollbar", L"false");  // one bar off keeps the other
    EXPECT_EQ(list->GetHorizontalScrollBar(), nullptr);
    EXPECT_NE(list->GetVerticalScrollBar(), nullptr);
}

// The history drop-down as shipped (its layout and its row layout), holding
// twelve numbers as the login window fills it: the wheel, and then the bar's
// thumb dragged down, bring the last row into view.
TEST(ListScrollBars, TheHistoryDropDownReachesItsLastRowByWheelAndByBar)
{
    // The archive is set up once and serves both hosts of the loop. Its entry names must match the
    // paths given to Build.
    TestArchive archive;
    archive.AddText("skin/edit_combox_ui.xml", Widen(ShippedLayout(L"edit_combox_ui.xml")));
    archive.AddText("skin/edit_combox_item_ui.xml", Widen(ShippedLayout(L"edit_combox_item_ui.xml")));
    // Each way gets a window of its own, so the bar starts from an unscrolled list and not from
    // where the wheel left it.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "wheel" : "bar");
        UiHost host(545, 314);
        host.UseArchive(archive);
        ASSERT_NE(host.Build(L"skin/edit_combox_ui.xml"), nullptr);
        auto* list = host.FindAs<CListUI>(L"combox");
        ASSERT_NE(list, nullptr);
        CSkinBuilder rows;
        for (int i = 0; i < 12; ++i) {
            // The first row loads the item layout by name; the other eleven are built from the
            // markup the builder already holds. The same builder must therefore serve the whole
            // loop.
            CControlUI* row = i == 0 ? rows.Build(L"skin/edit_combox_item_ui.xml", nullptr, nullptr, &host.Manager())
                                     : rows.BuildLoaded(nullptr, &host.Manager(), nullptr);
            ASSERT_NE(row, nullptr);
            row->SetPadding(RECT{0, 25, 0, 0});  // as the window places its rows
            ASSERT_TRUE(list->AddChild(row));
        }
        host.Settle();
        CScrollBarUI* bar = list->GetVerticalScrollBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->IsVisible()) << "twelve rows do not fit";
        // The last row has to start out of view. Otherwise the wheel loop would end before its
        // first turn and the test would show nothing.
        EXPECT_FALSE(RowWhollyInside(*list, 11));

        const RECT body = list->GetListBody()->GetBounds();
        if (way == 0) {
            // Turns until the row is in view, with a limit of 100 notches so that a wheel without
            // effect fails the check below instead of looping for ever. The layout settles after
            // each notch because the loop condition reads bounds.
            for (int notch = 0; notch < 100 && !RowWhollyInside(*list, 11); ++notch) {
                host.Wheel((body.left + body.right) / 2, (body.top + body.bottom) / 2, -120);
                host.Settle();
            }
        } else {
            // Read after the layout has settled, since the drag must start on the thumb where it
            // now lies.
            const RECT thumb = bar->GetThumbRect();
            ASSERT_GT(thumb.bottom, thumb.top);
            const int x = (thumb.left + thumb.right) / 2;
            host.LeftDown(x, (thumb.top + thumb.bottom) / 2);
            // 50 pixels below the body, further than the thumb can go, so the drag ends at the
            // bar's limit whatever the exact thumb size.
            host.MouseMove(x, body.bottom + 50, MK_LBUTTON);
            ASSERT_TRUE(host.StepTimer(bar, CScrollBarUI::RepeatTimerId));  // the drag applies on the bar's timer
            host.LeftUp(x, body.bottom + 50);
            host.Settle();
        }
        EXPECT_TRUE(RowWhollyInside(*list, 11));
        if (way == 1) {
            // Checked for the drag only: the wheel loop stops as soon as the row is in view, which
            // may be before the end of the range.
            EXPECT_EQ(bar->GetScrollPosition(), bar->GetRange());
        }
    }
}

// The header must follow the horizontal offset, so that captions stay above their columns, and
// ignore the vertical one, so that it stays at the top of the list.
TEST(ListScrollBars, ScrollingBothWaysMovesTheHeaderCaptionsSidewaysOnly)
{
    UiHost host(300, 200);
    std::wstring rows;
    for (int i = 0; i < 20; ++i)
        rows += L"<ListTextElement height=\"24\"/>";
    CListUI* list = BuildList(host,
                              L"<List name=\"list\" vscrollbar=\"true\" hscrollbar=\"true\"><ListHeader height=\"24\">"
                              L"<ListHeaderItem text=\"a\" width=\"200\"/><ListHeaderItem text=\"b\" width=\"200\"/>"
                              L"</ListHeader>" + rows + L"</List>");
    ASSERT_NE(list, nullptr);
    // The offset of 40 by 60 set below must lie within the range, or it could be cut back and the
    // exact comparisons would fail for another reason. Two columns of 200 and twenty rows of 24
    // overflow the window in both directions.
    ASSERT_GT(list->GetScrollExtent().cx, 40);
    ASSERT_GT(list->GetScrollExtent().cy, 60);
    const RECT header = list->GetListHeader()->GetBounds();
    // Taken before the scroll, as the reference for the sideways movement.
    const int left0 = list->GetListHeader()->GetChildAt(0)->GetBounds().left;
    list->SetScrollOffset(SIZE{40, 60});
    EXPECT_EQ(list->GetScrollOffset().cx, 40);
    EXPECT_EQ(list->GetScrollOffset().cy, 60);
    for (int i = 0; i < 2; ++i) {
        const RECT item = list->GetListHeader()->GetChildAt(i)->GetBounds();
        EXPECT_EQ(item.top, header.top) << "caption " << i;
        EXPECT_EQ(item.bottom, header.bottom) << "caption " << i;
        // The columns' vertical position is checked too, since the bounds are kept apart from the
        // header items and could move on their own.
        EXPECT_EQ(list->GetItemLook()->columnBounds[i].top, header.top) << "column " << i;
    }
    // Scrolling right by 40 moves the caption left by 40. There is no settling in between, so the
    // offset has to reach the header within the call.
    EXPECT_EQ(list->GetListHeader()->GetChildAt(0)->GetBounds().left, left0 - 40);
}
