// The layouts' test skin built from an archive, laid out and painted: every
// layout shows where it should, the tab layout switches to the child
// layout's page and the sidebar's separator resizes it. With the
// environment variable BRISVANE_UI_SHOTS naming a folder, the captures are
// written there as BMP files to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/ui_controls/LayoutSkin.h"
#include "tests/ui_controls/LayoutTestSupport.h"
#include "ui_framework/controls/CTabLayoutUI.h"
#include "ui_framework/controls/CTileLayoutUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

void KeepShot(const Pixels& px, const wchar_t* name)
{
    const wchar_t* folder = _wgetenv(L"BRISVANE_UI_SHOTS");
    if (folder && *folder)
        px.SaveBmp(std::wstring(folder) + L"\\" + name);
}

::testing::AssertionResult ColourAt(const Pixels& px, int x, int y, uint32_t rgb)
{
    if (px.IsNear(x, y, rgb, 12))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << std::hex << px.At(x, y)
                                         << ", expected " << rgb;
}

}  // namespace

TEST(LayoutSkin, EveryLayoutIsBuiltLaidOutAndPainted)
{
    UiHost host(480, 320);
    TestArchive archive;
    archive.AddText("layout_skin.xml", LayoutSkinMarkup());
    archive.AddText(ToUtf8(LayoutSkinPartFile()), LayoutSkinPartMarkup());
    host.UseArchive(archive);
    ASSERT_NE(nullptr, host.Build(L"layout_skin.xml"));
    host.Settle();

    EXPECT_EQ("0,40,120,296", BoundsOf(host, L"sidebar"));
    EXPECT_EQ("128,48,472,288", BoundsOf(host, L"tiles"));
    auto* tiles = host.FindAs<CTileLayoutUI>(L"tiles");
    ASSERT_NE(nullptr, tiles);
    EXPECT_EQ(4, tiles->GetColumns());
    EXPECT_EQ("128,48,208,98", BoundsOf(host, L"tile0"));
    EXPECT_EQ("314,112,374,146", BoundsOf(host, L"tile6"));  // padded in its cell
    EXPECT_EQ("440,300,456,316", BoundsOf(host, L"badge"));

    Pixels px = host.Capture();
    ASSERT_FALSE(px.Empty());
    KeepShot(px, L"layout_skin_tiles.bmp");
    EXPECT_TRUE(ColourAt(px, 20, 20, 0xFF8000));   // logo, centred in the header
    EXPECT_TRUE(ColourAt(px, 20, 4, 0x203060));    // header above it
    EXPECT_TRUE(ColourAt(px, 60, 60, 0xFFFFFF));   // first sidebar entry
    EXPECT_TRUE(ColourAt(px, 60, 200, 0xD8E4F0));  // sidebar
    EXPECT_TRUE(ColourAt(px, 150, 70, 0xE06060));  // first tile
    EXPECT_TRUE(ColourAt(px, 256, 129, 0xF0F0F0)); // the hidden tile's empty cell
    EXPECT_TRUE(ColourAt(px, 309, 129, 0xF0F0F0)); // padding round the seventh tile
    EXPECT_TRUE(ColourAt(px, 340, 130, 0xA060E0));
    EXPECT_TRUE(ColourAt(px, 50, 307, 0x3070D0));  // progress, centred in the footer
    EXPECT_TRUE(ColourAt(px, 448, 308, 0xE03030)); // floating badge

    // The second page: the child layout's content.
    auto* pages = host.FindAs<CTabLayoutUI>(L"pages");
    ASSERT_NE(nullptr, pages);
    ASSERT_TRUE(pages->SelectPage(1));
    host.Settle();
    EXPECT_EQ("128,48,472,288", BoundsOf(host, L"part_root"));
    EXPECT_EQ("138,88,274,128", BoundsOf(host, L"part_a"));
    px = host.Capture();
    KeepShot(px, L"layout_skin_part.bmp");
    EXPECT_TRUE(ColourAt(px, 150, 52, 0xFFFFFF));  // the tiles are gone
    EXPECT_TRUE(ColourAt(px, 200, 108, 0x3060C0));
    EXPECT_TRUE(ColourAt(px, 440, 108, 0xC03060));

    // Dragging the sidebar's separator: the tracker while dragging, the new
    // width after the release.
    host.LeftDown(118, 150);
    host.MouseMove(170, 150, MK_LBUTTON);
    px = host.Capture();
    KeepShot(px, L"layout_skin_drag.bmp");
    EXPECT_TRUE(px.IsNear(170, 150, 0x484C50, 16)) << std::hex << px.At(170, 150);  // tracker over the sidebar
    host.LeftUp(170, 150);
    host.Settle();
    EXPECT_EQ("0,40,172,296", BoundsOf(host, L"sidebar"));
    EXPECT_EQ("180,48,472,288", BoundsOf(host, L"part_root"));
    px = host.Capture();
    KeepShot(px, L"layout_skin_resized.bmp");
    EXPECT_TRUE(ColourAt(px, 150, 200, 0xD8E4F0));
}
