// The tile layout: columns that fit or are fixed, the spare width spread
// between them, hidden children keeping their cells, rows apart by
// "childvpadding", children placed inside their padding by the alignments,
// and the scroll range of the grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui_controls/LayoutTestSupport.h"
#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/controls/CTileLayoutUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// A window `width` x 300 whose root is a tile layout with `attributes`
// and `count` plain children named t0, t1, ...
CTileLayoutUI* BuildTiles(UiHost& host, int width, const std::wstring& attributes, int count,
                          const std::wstring& childAttributes = L"")
{
    // The tile layout must carry the name "tiles", because the lookup at the end finds it by that
    // name; `childAttributes` goes onto each child alike.
    std::wstring body = L"<TileLayout name=\"tiles\" " + attributes + L">";
    for (int i = 0; i < count; ++i)
        body += L"<Control name=\"t" + std::to_wstring(i) + L"\" " + childAttributes + L"/>";
    body += L"</TileLayout>";
    // `width` sizes the window in the markup, so callers create their host with the same width. A
    // failed build gives null, which callers must check before using the pointer.
    if (!BuildBody(host, body, width, 300))
        return nullptr;
    return host.FindAs<CTileLayoutUI>(L"tiles");
}

}  // namespace

TEST(TileLayout, ColumnsAndGapsFollowTheWidth)
{
    struct Case {
        const char* what;
        int width;
        const wchar_t* attributes;
        int columns;
        int gap;
        std::vector<const char*> bounds;  // of t0 .. t3
    };
    // The gap is the spare width divided by the columns less one: 250 - 3 * 80 = 10, over 2 gaps,
    // is 5, so the second column starts at 80 + 5 = 85. With a child padding of 2 the columns end
    // at 244 and the last 6 px stay empty.
    const std::vector<Case> cases = {
        {"250 px with 80 px items: 3 columns, the spare 10 px spread as a gap of 5", 250, L"itemsize=\"80,80\"", 3, 5,
         {"0,0,80,80", "85,0,165,80", "170,0,250,80", "0,80,80,160"}},
        {"a child padding is the gap as it stands", 250, L"itemsize=\"80,80\" childpadding=\"2\"", 3, 2,
         {"0,0,80,80", "82,0,162,80", "164,0,244,80", "0,80,80,160"}},
        {"narrower than one item: one column", 50, L"itemsize=\"80,40\"", 1, 0,
         {"0,0,80,40", "0,40,80,80", "0,80,80,120", "0,120,80,160"}},
        {"two fixed columns spread the whole width", 250, L"itemsize=\"80,80\" columns=\"2\"", 2, 90,
         {"0,0,80,80", "170,0,250,80", "0,80,80,160", "170,80,250,160"}},
        {"rows apart by childvpadding", 250, L"itemsize=\"80,50\" childvpadding=\"7\"", 3, 5,
         {"0,0,80,50", "85,0,165,50", "170,0,250,50", "0,57,80,107"}},
        {"the default item size is 80 x 80", 170, L"", 2, 10,
         {"0,0,80,80", "90,0,170,80", "0,80,80,160", "90,80,170,160"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiHost host(c.width, 300);
        // Four tiles are enough to reach a second row in each case, so the bounds check the row
        // step as well as the columns.
        CTileLayoutUI* tiles = BuildTiles(host, c.width, c.attributes, 4);
        ASSERT_NE(nullptr, tiles);
        EXPECT_EQ(c.columns, tiles->GetColumns());
        EXPECT_EQ(c.gap, tiles->GetColumnGap());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.bounds[i], BoundsOf(host, (L"t" + std::to_wstring(i)).c_str())) << "tile " << i;
    }
}

TEST(TileLayout, AnItemWidthBelowOneCountsAsOne)
{
    // Both widths count as 1 px, so a 100 px window gets 100 columns with no spare width, and t1
    // covers x from 1 to 2.
    for (const wchar_t* size : {L"0,30", L"-20,30"}) {
        SCOPED_TRACE(ToUtf8(size));
        UiHost host(100, 300);
        CTileLayoutUI* tiles = BuildTiles(host, 100, std::wstring(L"itemsize=\"") + size + L"\"", 3);
        ASSERT_NE(nullptr, tiles);
        EXPECT_EQ(100, tiles->GetColumns());
        EXPECT_EQ("1,0,2,30", BoundsOf(host, L"t1"));

        // The column count set here shows in the bounds and the gap once the layout has run again,
        // hence the settling before the checks.
        tiles->SetFixedColumns(3);
        host.Settle();
        EXPECT_EQ(3, tiles->GetColumns());
        EXPECT_EQ(48, tiles->GetColumnGap());  // (100 - 3) / 2
    }
}

TEST(TileLayout, AHiddenTileKeepsItsCellEmpty)
{
    UiHost host(250, 300);
    CTileLayoutUI* tiles = BuildTiles(host, 250, L"itemsize=\"80,80\"", 4);
    ASSERT_NE(nullptr, tiles);
    // Were the cells closed up, t2 would move to 85 and t3 would join the first row at 170.
    host.Find(L"t1")->SetVisible(false);
    host.Settle();
    EXPECT_EQ("0,0,80,80", BoundsOf(host, L"t0"));
    EXPECT_EQ("170,0,250,80", BoundsOf(host, L"t2"));
    EXPECT_EQ("0,80,80,160", BoundsOf(host, L"t3"));
}

TEST(TileLayout, ChildrenSitInsideTheirPaddingByTheAlignments)
{
    struct Case {
        const char* what;
        const wchar_t* layout;
        const wchar_t* child;
        const char* bounds;  // of t1, whose cell is 100,0,200,60
    };
    // Centred, traced: the padding leaves 105 to 197 across and 4 to 58 down, 92 x 54. A 40 x 20
    // child then starts at 105 + (92 - 40) / 2 = 131 and 4 + (54 - 20) / 2 = 21. Right and bottom
    // give 197 - 40 = 157 and 58 - 20 = 38.
    const std::vector<Case> cases = {
        {"padding all round", L"", L"padding=\"5,4,3,2\"", "105,4,197,58"},
        {"capped, left and top", L"", L"maxwidth=\"40\" maxheight=\"20\" padding=\"5,4,3,2\"", "105,4,145,24"},
        {"capped, centred", L"childalign=\"center\" childvalign=\"vcenter\"",
         L"maxwidth=\"40\" maxheight=\"20\" padding=\"5,4,3,2\"", "131,21,171,41"},
        {"capped, right and bottom", L"childalign=\"right\" childvalign=\"bottom\"",
         L"maxwidth=\"40\" maxheight=\"20\" padding=\"5,4,3,2\"", "157,38,197,58"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiHost host(300, 300);
        // Three 100 px tiles fill the 300 px exactly, so there is no gap and the cell of t1 starts
        // at x = 100.
        ASSERT_NE(nullptr, BuildTiles(host, 300, std::wstring(L"itemsize=\"100,60\" ") + c.layout, 3, c.child));
        EXPECT_EQ(c.bounds, BoundsOf(host, L"t1"));
    }
}

TEST(TileLayout, TheGridScrollsAndCountsTheCellsInUse)
{
    UiHost host(250, 100);
    ASSERT_TRUE(BuildBody(host, L"<TileLayout name=\"tiles\" itemsize=\"80,80\" vscrollbar=\"true\">"
                                L"<Control/><Control/><Control/><Control/><Control/>"
                                L"<Control/><Control name=\"last\"/></TileLayout>", 250, 100));
    auto* tiles = host.FindAs<CTileLayoutUI>(L"tiles");
    ASSERT_NE(nullptr, tiles);
    CScrollBarUI* bar = tiles->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(bar->IsVisible());
    // The count is read from the layout, since the visible scroll bar can take width from the
    // columns.
    const int columns = tiles->GetColumns();
    // At least two columns also put both tiles hidden below in the first row.
    ASSERT_GE(columns, 2);
    // Seven cells rounded up to whole rows: 3 columns give 6 / 3 + 1 = 3 rows and a range of 240 -
    // 100 = 140; 2 columns give 4 rows and 220.
    const int rows = (7 - 1) / columns + 1;
    EXPECT_EQ(rows, tiles->GetRows());
    EXPECT_EQ(rows * 80 - 100, bar->GetRange());

    // Hidden tiles before the last still hold cells: the range stays.
    tiles->GetChildAt(0)->SetVisible(false);
    tiles->GetChildAt(1)->SetVisible(false);
    host.Settle();
    EXPECT_EQ(rows, tiles->GetRows());
    EXPECT_EQ(rows * 80 - 100, bar->GetRange());

    // Scrolled to the end, the last row's bottom, rows * 80, moves up by the range and lands on
    // the window's lower edge at 100.
    tiles->SetScrollOffset(SIZE{0, bar->GetRange()});
    host.Settle();
    EXPECT_EQ(100, host.Find(L"last")->GetBounds().bottom);
}

TEST(TileLayout, AttributesAreReadAndNegativeValuesRefused)
{
    // The attributes are applied to a bare object, with no window or manager behind it.
    CTileLayoutUI tiles;
    tiles.ApplyAttribute(L"itemsize", L"64,32");
    EXPECT_EQ(64, tiles.GetItemSize().cx);
    EXPECT_EQ(32, tiles.GetItemSize().cy);
    tiles.ApplyAttribute(L"columns", L"4");
    // A refused value leaves the earlier 4 in place instead of clearing it.
    tiles.ApplyAttribute(L"columns", L"-2");
    EXPECT_EQ(4, tiles.GetFixedColumns());
    tiles.ApplyAttribute(L"childvpadding", L"-3");
    EXPECT_EQ(0, tiles.GetChildVPadding());
    EXPECT_EQ(&tiles, tiles.QueryInterfaceByName(L"TileLayout"));
    EXPECT_NE(nullptr, tiles.QueryInterfaceByName(L"IContainer"));
    EXPECT_STREQ(L"TileLayout", tiles.GetClassTag());
}
