// Skin images: loading (premultiplied alpha, the mask colour, the archive,
// damaged and oversized data), nine-slice drawing, tiling, fades, holes and
// image descriptions, and a paint loop that must not leak GDI objects.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/ui_harness/RenderCanvas.h"
#include "tests/ui_harness/PngFixture.h"
#include "tests/ui_harness/ResourceCounts.h"
#include "tests/ui_harness/TempFolder.h"
#include "tests/ui_harness/TestArchive.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

using SkinUI::CSkinManager;
using SkinUI::CSkinPainter;
using SkinUI::TUiImage;
using SkinUI::TUiImageDraw;
using namespace UiTest;

namespace {

// A premultiplied 32-bit bitmap filled by `colourAt(x, y)` (ARGB, straight alpha).
struct TestBitmap {
    HBITMAP bitmap = nullptr;
    // Points into the pixel memory of `bitmap`, so it must not be freed on its own and is valid
    // only until the destructor deletes the bitmap.
    BYTE* bits = nullptr;
    int width = 0;
    int height = 0;

    TestBitmap(int w, int h, const std::function<DWORD(int, int)>& colourAt) : width(w), height(h)
    {
        bitmap = CSkinPainter::CreateArgbBitmap(nullptr, w, h, &bits);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                DWORD c = colourAt(x, y);
                unsigned a = c >> 24;
                // Rows are w * 4 bytes with no padding, since 32-bit pixels are already aligned.
                // Bytes go in as blue, green, red, alpha, with each colour scaled by alpha:
                // 0x800000FF has alpha 128 and stores blue 255 * 128 / 255 = 128.
                BYTE* p = bits + (static_cast<size_t>(y) * w + x) * 4;
                p[0] = static_cast<BYTE>((c & 0xFF) * a / 255);
                p[1] = static_cast<BYTE>(((c >> 8) & 0xFF) * a / 255);
                p[2] = static_cast<BYTE>(((c >> 16) & 0xFF) * a / 255);
                p[3] = static_cast<BYTE>(a);
            }
        }
        // GDI may queue calls, so the queue is flushed to keep direct writes to the bits in order
        // with GDI drawing that uses this bitmap.
        GdiFlush();
    }
    ~TestBitmap() { DeleteObject(bitmap); }
    RECT Whole() const { return RECT{0, 0, width, height}; }
};

// All six test colours are opaque, so premultiplying leaves them unchanged and the tests can
// compare them with a tolerance of 0.
const DWORD kTopLeft = 0xFFFF0000, kTopRight = 0xFF00FF00, kBottomLeft = 0xFF0000FF, kBottomRight = 0xFFFFFF00;
const DWORD kEdge = 0xFF000000, kMiddle = 0xFF808080;

// 100 x 40 with 4-pixel corners in four colours, black edges and a grey middle.
DWORD NineSliceColour(int x, int y)
{
    // The right and bottom bands start at 100 - 4 = 96 and 40 - 4 = 36, matching the {4, 4, 4, 4}
    // corners that the tests pass.
    const bool left = x < 4, right = x >= 96, top = y < 4, bottom = y >= 36;
    if (left && top)
        return kTopLeft;
    if (right && top)
        return kTopRight;
    if (left && bottom)
        return kBottomLeft;
    if (right && bottom)
        return kBottomRight;
    // The corners have already returned, so a match here is an edge strip between two corners.
    if (left || right || top || bottom)
        return kEdge;
    return kMiddle;
}

// An 8 x 8 tile: left half red, right half blue above, green below.
DWORD TileColour(int x, int y)
{
    return y >= 4 ? 0xFF00FF00 : (x < 4 ? 0xFFFF0000 : 0xFF0000FF);
}

// Lists the pixels row by row from the top, so pixel (x, y) lands at index y * w + x. Alpha stays
// straight here; premultiplying is left to the code that loads the image.
std::vector<DWORD> ImagePixels(int w, int h, const std::function<DWORD(int, int)>& colourAt)
{
    std::vector<DWORD> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(colourAt(x, y));
    return out;
}

// Returns the pixel as stored, with premultiplied alpha. The bytes B, G, R, A read as one
// little-endian DWORD give 0xAARRGGBB, so half-transparent red comes back as 0x80800000 and not
// 0x80FF0000.
DWORD PixelOf(const TUiImage* image, int x, int y)
{
    GdiFlush();
    DWORD v;
    memcpy(&v, image->bits + (static_cast<size_t>(y) * image->width + x) * 4, 4);
    return v;
}

}  // namespace

TEST(PainterImage, NineSliceKeepsCornersUnscaledAndStretchesTheRest)
{
    TestBitmap image(100, 40, NineSliceColour);
    const RECT corners = {4, 4, 4, 4};
    // The image is opaque, so blending it must give exactly the pixels that copying gives; both
    // ways share one set of checks.
    for (bool alphaPath : {false, true}) {
        SCOPED_TRACE(alphaPath ? "blended" : "opaque");
        RenderCanvas canvas(320, 60, 0xFFFFFFFF);
        // The target is 300 x 40. The corners keep their 4 pixels, so the middle grows from 92 to
        // 292 columns (14 to 306), while its 32 rows (14 to 46) keep their height.
        RECT dest = {10, 10, 310, 50};
        CSkinPainter::BlitImage(canvas.dc(), image.bitmap, dest, dest, image.Whole(), corners, alphaPath);
        // Each of the nine pieces has a single colour, so even the stretched ones allow an exact
        // comparison.
        EXPECT_TRUE(RegionIs(canvas, RECT{10, 10, 14, 14}, kTopLeft, 0));
        EXPECT_TRUE(RegionIs(canvas, RECT{306, 10, 310, 14}, kTopRight, 0));
        EXPECT_TRUE(RegionIs(canvas, RECT{10, 46, 14, 50}, kBottomLeft, 0));
        EXPECT_TRUE(RegionIs(canvas, RECT{306, 46, 310, 50}, kBottomRight, 0));
        EXPECT_TRUE(RegionIs(canvas, RECT{14, 10, 306, 14}, kEdge, 0));   // top edge stretched
        EXPECT_TRUE(RegionIs(canvas, RECT{10, 14, 14, 46}, kEdge, 0));    // left edge
        EXPECT_TRUE(RegionIs(canvas, RECT{14, 14, 306, 46}, kMiddle, 0)); // middle stretched
        // The strips above and to the right of the target must keep the white background, which
        // shows that no piece spills over those sides.
        EXPECT_TRUE(RegionIs(canvas, RECT{0, 0, 320, 10}, 0xFFFFFFFF, 0));
        EXPECT_TRUE(RegionIs(canvas, RECT{310, 0, 320, 60}, 0xFFFFFFFF, 0));
    }
}

TEST(PainterImage, TilingRepeatsTheMiddleAndCutsTheLastTile)
{
    TestBitmap tile(8, 8, TileColour);
    const RECT none = {0, 0, 0, 0};
    for (bool alphaPath : {false, true}) {
        SCOPED_TRACE(alphaPath ? "blended" : "opaque");
        RenderCanvas canvas(40, 40, 0xFFFFFFFF);
        // 30 columns hold three whole tiles (24) and 6 columns of a fourth: red at 24 to 27, blue
        // at 28 and 29.
        RECT dest = {0, 0, 30, 8};
        // After the fade of 255 and the hole flag, the last two arguments choose tiling across and
        // tiling down; here only across.
        CSkinPainter::BlitImage(canvas.dc(), tile.bitmap, dest, dest, tile.Whole(), none, alphaPath, 255, false,
                                true, false);
        for (int x = 0; x < 30; ++x)
            EXPECT_TRUE(PixelIs(canvas, x, 0, (x % 8) < 4 ? 0xFFFF0000 : 0xFF0000FF, 0)) << "x " << x;
        // Column 30 would be blue if the fourth tile were drawn at its full width.
        EXPECT_TRUE(PixelIs(canvas, 30, 0, 0xFFFFFFFF, 0));
        EXPECT_TRUE(PixelIs(canvas, 10, 6, 0xFF00FF00, 0));  // not stretched down

        canvas.Fill(0xFFFFFFFF);
        // Now the tile repeats down, again cut after 6 rows of the fourth copy, while across it is
        // stretched from 8 to 16 columns.
        dest = RECT{0, 0, 16, 30};
        CSkinPainter::BlitImage(canvas.dc(), tile.bitmap, dest, dest, tile.Whole(), none, alphaPath, 255, false,
                                false, true);
        for (int y = 0; y < 30; ++y)
            EXPECT_TRUE(PixelIs(canvas, 1, y, (y % 8) < 4 ? 0xFFFF0000 : 0xFF00FF00, 0)) << "y " << y;
        EXPECT_TRUE(PixelIs(canvas, 1, 30, 0xFFFFFFFF, 0));
        // At double width, column 14 shows source column 7, which is blue. A tile repeated across
        // would show column 14 % 8 = 6, also blue, so the red at column 1 and this pixel together
        // only confirm both halves are present.
        EXPECT_TRUE(PixelIs(canvas, 14, 1, 0xFF0000FF, 0));  // stretched across to 16

        canvas.Fill(0xFFFFFFFF);
        // 20 is two tiles and 4 pixels more, so the last copy is cut both across and down.
        dest = RECT{0, 0, 20, 20};
        CSkinPainter::BlitImage(canvas.dc(), tile.bitmap, dest, dest, tile.Whole(), none, alphaPath, 255, false,
                                true, true);
        // The assertion leaves the test at the first wrong pixel, so one misplaced tile does not
        // report hundreds of failures.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_TRUE(PixelIs(canvas, x, y, TileColour(x % 8, y % 8), 0)) << x << "," << y;
        EXPECT_TRUE(RegionIs(canvas, RECT{20, 0, 40, 40}, 0xFFFFFFFF, 0));
        EXPECT_TRUE(RegionIs(canvas, RECT{0, 20, 40, 40}, 0xFFFFFFFF, 0));
    }
}

TEST(PainterImage, FadeHoleAndPaintRectangleLimitWhatIsDrawn)
{
    TestBitmap image(100, 40, NineSliceColour);
    const RECT corners = {4, 4, 4, 4};
    RenderCanvas canvas(120, 60, 0xFF000000);
    RECT dest = {0, 0, 100, 40};
    // Fade 128: an opaque image drawn at half strength.
    TestBitmap red(10, 10, [](int, int) { return 0xFFFF0000; });
    // The image is passed as having no alpha, yet a fade below 255 still has to blend it. Red over
    // black gives 255 * 128 / 255 = 128, or 0x80; a plain copy would leave 0xFF. The larger `dest`
    // serves only as the paint rectangle.
    CSkinPainter::BlitImage(canvas.dc(), red.bitmap, RECT{0, 0, 10, 10}, dest, red.Whole(), RECT{0, 0, 0, 0},
                            false, 128);
    EXPECT_TRUE(RegionIs(canvas, RECT{0, 0, 10, 10}, 0xFF800000, 2));

    // Hole: the border is drawn, the middle keeps the background.
    canvas.Fill(0xFFFFFFFF);
    // The last argument turns the hole on. Columns 4 to 96 and rows 4 to 36 must then stay white
    // instead of turning grey.
    CSkinPainter::BlitImage(canvas.dc(), image.bitmap, dest, dest, image.Whole(), corners, false, 255, true);
    EXPECT_TRUE(RegionIs(canvas, RECT{4, 4, 96, 36}, 0xFFFFFFFF, 0));
    EXPECT_TRUE(RegionIs(canvas, RECT{0, 0, 4, 4}, kTopLeft, 0));
    EXPECT_TRUE(RegionIs(canvas, RECT{4, 0, 96, 4}, kEdge, 0));

    // Pieces that miss the paint rectangle are skipped.
    canvas.Fill(0xFFFFFFFF);
    // The right-hand pieces start at column 96, well outside this 20-pixel strip. The top edge and
    // the middle overlap the strip, so they are not pieces that can be skipped, and nothing is
    // checked about how far they reach.
    RECT leftPart = {0, 0, 20, 40};
    CSkinPainter::BlitImage(canvas.dc(), image.bitmap, dest, leftPart, image.Whole(), corners, false);
    EXPECT_TRUE(RegionIs(canvas, RECT{0, 0, 4, 4}, kTopLeft, 0));
    EXPECT_TRUE(RegionIs(canvas, RECT{96, 0, 100, 4}, 0xFFFFFFFF, 0));   // top-right corner
    EXPECT_TRUE(RegionIs(canvas, RECT{96, 4, 100, 36}, 0xFFFFFFFF, 0));  // right edge

    // Translucent pixels blend over what is there.
    canvas.Fill(0xFFFFFFFF);
    // Alpha 128 over white leaves 255 * 127 / 255 = 127 (0x7F) of red and green, while blue adds
    // up to 128 + 127 = 255. The tolerance of 3 allows for rounding.
    TestBitmap half(10, 10, [](int, int) { return 0x800000FF; });
    CSkinPainter::BlitImage(canvas.dc(), half.bitmap, RECT{0, 0, 10, 10}, dest, half.Whole(), RECT{0, 0, 0, 0},
                            true);
    EXPECT_TRUE(RegionIs(canvas, RECT{0, 0, 10, 10}, 0xFF7F7FFF, 3));
}

TEST(PainterImage, SoftwareBlendGivesTheSamePixelsAsAlphaBlend)
{
    // x * 16 + y runs from 0 to 255, so the 256 pixels hold every alpha value exactly once. Red
    // and green vary along with it, up to 15 * 15 = 225.
    TestBitmap image(16, 16, [](int x, int y) {
        return (static_cast<DWORD>(x * 16 + y) << 24) | (static_cast<DWORD>(x * 15) << 16) |
               (static_cast<DWORD>(y * 15) << 8) | 0x40;
    });
    // 255 leaves the alpha of the pixels alone; the lower values scale it further, so both ways
    // must also agree on the combined result.
    for (BYTE fade : {BYTE(255), BYTE(200), BYTE(60)}) {
        RenderCanvas system(40, 20, 0xFF336699);
        RenderCanvas software(40, 20, 0xFF336699);
        RECT dest = {2, 2, 34, 18};  // stretched 2x across
        // The switch is static and outlives the call, so it is set before each drawing and turned
        // off again after the software one. Left on, it would send later drawing through the
        // fallbacks too.
        CSkinPainter::ForceFallbacksForTesting(false);
        CSkinPainter::BlitImage(system.dc(), image.bitmap, dest, dest, image.Whole(), RECT{0, 0, 0, 0}, true, fade);
        CSkinPainter::ForceFallbacksForTesting(true);
        CSkinPainter::BlitImage(software.dc(), image.bitmap, dest, dest, image.Whole(), RECT{0, 0, 0, 0}, true,
                                fade);
        CSkinPainter::ForceFallbacksForTesting(false);
        // The two ways may round differently, hence a tolerance of 2 per comparison.
        EXPECT_TRUE(SameImage(software, system, 2)) << "fade " << int(fade);
    }
}

TEST(PainterImage, LoadingPremultipliesAlphaAndAppliesTheMask)
{
    TempFolder folder;
    // Pixels: half-transparent red, opaque magenta, opaque green, transparent white.
    std::vector<DWORD> pixels = {0x80FF0000, 0xFFFF00FF, 0xFF00FF00, 0x00FFFFFF};
    folder.Write(L"a.png", MakePng(2, 2, pixels));
    // The skin folder is static state, which is how LoadImageData can find a bare file name
    // without being given a manager.
    CSkinManager::SetSkinFolder(folder.Path().c_str());

    // A mask of 0 means no mask colour: the magenta pixel has to survive this load and disappears
    // only in the next one.
    TUiImage* image = CSkinPainter::LoadImageData(L"a.png", nullptr, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    EXPECT_TRUE(image->hasAlpha);
    EXPECT_EQ(PixelOf(image, 0, 0), 0x80800000u);  // red 255 at alpha 128 is stored as 128
    EXPECT_EQ(PixelOf(image, 1, 0), 0xFFFF00FFu);
    EXPECT_EQ(PixelOf(image, 0, 1), 0xFF00FF00u);
    // With alpha 0 the white is multiplied away, so the colour bytes are 0 as well.
    EXPECT_EQ(PixelOf(image, 1, 1), 0x00000000u);
    // An image from LoadImageData belongs to the caller, so every successful load in these tests
    // is paired with a release.
    CSkinPainter::ReleaseImageData(image, true);

    // The mask is written as opaque ARGB and equals the magenta pixel exactly. That pixel becomes
    // 0 in all four bytes, as premultiplied data needs for full transparency.
    image = CSkinPainter::LoadImageData(L"a.png", nullptr, 0xFFFF00FF);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(PixelOf(image, 1, 0), 0u);  // the mask colour became transparent
    EXPECT_EQ(PixelOf(image, 0, 1), 0xFF00FF00u);
    CSkinPainter::ReleaseImageData(image, true);

    // A fully opaque image has no alpha; the mask alone gives it some.
    folder.Write(L"opaque.png", MakePng(2, 1, {0xFF00FF00, 0xFFFF00FF}));
    image = CSkinPainter::LoadImageData(L"opaque.png", nullptr, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->hasAlpha);
    CSkinPainter::ReleaseImageData(image, true);
    // The same file gives a different `hasAlpha` once the mask has made a pixel transparent, so
    // the flag has to be worked out after masking.
    image = CSkinPainter::LoadImageData(L"opaque.png", nullptr, 0xFFFF00FF);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->hasAlpha);
    CSkinPainter::ReleaseImageData(image, true);

    // A full path works without the skin folder; a colour needs no bytes.
    CSkinManager::SetSkinFolder(L"");
    image = CSkinPainter::LoadImageData((folder.Path() + L"\\a.png").c_str(), nullptr, 0);
    ASSERT_NE(image, nullptr);
    CSkinPainter::ReleaseImageData(image, true);
    for (LPCWSTR colour : {L"#80FF0000", L"80FF0000"}) {
        // The type "*COLOR*" makes the name a colour instead of a file or resource. The result is
        // one pixel, premultiplied like any loaded image, and the leading # is optional.
        image = CSkinPainter::LoadImageData(colour, L"*COLOR*", 0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 1);
        EXPECT_EQ(PixelOf(image, 0, 0), 0x80800000u);
        EXPECT_TRUE(image->hasAlpha);
        CSkinPainter::ReleaseImageData(image, true);
    }
}

TEST(PainterImage, ImagesComeFromTypedResourcesByNameOrNumber)
{
    // MAKEINTRESOURCEW packs a number into a pointer value, so it must never be read as text. The
    // casts give both list items the same type, which the loop needs.
    for (LPCWSTR name : {static_cast<LPCWSTR>(L"DOT"), static_cast<LPCWSTR>(MAKEINTRESOURCEW(101))}) {
        TUiImage* image = CSkinPainter::LoadImageData(name, L"TGA", 0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 2);
        EXPECT_EQ(image->height, 1);
        EXPECT_EQ(PixelOf(image, 0, 0), 0xFFFF0000u);
        // Half-transparent green, already premultiplied: 255 at alpha 128 is stored as 128, or
        // 0x80.
        EXPECT_EQ(PixelOf(image, 1, 0), 0x80008000u);
        EXPECT_TRUE(image->hasAlpha);
        CSkinPainter::ReleaseImageData(image, true);
    }
    // Through the manager a number names a numbered resource; "res" and
    // "restype" ask for one in a description.
    CSkinManager manager;
    // Here the number is real text, unlike the packed pointer above. The image is fetched through
    // the manager and the test does not release it.
    EXPECT_NE(manager.GetOrLoadImage(L"101", L"TGA"), nullptr);
    RenderCanvas canvas(20, 10, 0xFFFFFFFF);
    RECT control = {0, 0, 20, 10};
    TUiImageDraw draw;
    // The source rectangle picks only the left, red pixel. If the translucent green one were
    // included, the control could not come out plain red.
    draw.description = L"res='DOT' restype='TGA' source='0,0,1,1'";
    EXPECT_TRUE(CSkinPainter::DrawImageString(canvas.dc(), &manager, control, control, draw));
    EXPECT_TRUE(RegionIs(canvas, control, 0xFFFF0000, 0));
}

namespace {
// A 24-bit BMP of 2 x 2 pixels: red, green on the top row; blue, white below.
// A negative height in the header means the rows are stored top-down.
std::vector<unsigned char> MakeBmp2x2(bool topDown)
{
    // A BMP row is padded to a multiple of 4 bytes: two pixels take 6 bytes and fill 8, so both
    // rows together take 16.
    const unsigned char top[] = {0, 0, 255, 0, 255, 0, 0, 0};         // B,G,R x2 + 2 pad bytes
    const unsigned char bottom[] = {255, 0, 0, 255, 255, 255, 0, 0};
    // The pixels start after 14 bytes of file header and 40 of info header. Fields left at 0
    // include the compression, which then means plain uncompressed pixels.
    std::vector<unsigned char> b(54, 0);
    auto put32 = [&](size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
    b[0] = 'B';
    b[1] = 'M';
    // By offset, these are the file size (54 + 16 = 70), the start of the pixels, the info header
    // size, the width and the height, followed by one plane and 24 bits per pixel.
    put32(2, 54 + 16);
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, topDown ? -2 : 2);
    b[26] = 1;
    b[28] = 24;
    // A bottom-up file stores the lowest row first, so the order of the rows has to change along
    // with the sign of the height.
    const unsigned char* first = topDown ? top : bottom;
    const unsigned char* second = topDown ? bottom : top;
    b.insert(b.end(), first, first + 8);
    b.insert(b.end(), second, second + 8);
    return b;
}
}  // namespace

TEST(PainterImage, BmpRowsComeOutTheSameWhetherStoredTopDownOrBottomUp)
{
    TempFolder folder;
    CSkinManager::SetSkinFolder(folder.Path().c_str());
    for (bool topDown : {false, true}) {
        folder.Write(L"rows.bmp", MakeBmp2x2(topDown));
        TUiImage* image = CSkinPainter::LoadImageData(L"rows.bmp", nullptr, 0);
        ASSERT_NE(image, nullptr) << (topDown ? "top-down" : "bottom-up");
        EXPECT_EQ(image->height, 2);
        // The expected pixels are the same in both rounds. The file has no alpha channel, so the
        // loader has to supply 0xFF.
        EXPECT_EQ(PixelOf(image, 0, 0), 0xFFFF0000u) << (topDown ? "top-down" : "bottom-up");
        EXPECT_EQ(PixelOf(image, 1, 0), 0xFF00FF00u);
        EXPECT_EQ(PixelOf(image, 0, 1), 0xFF0000FFu);
        EXPECT_EQ(PixelOf(image, 1, 1), 0xFFFFFFFFu);
        CSkinPainter::ReleaseImageData(image, true);
    }
    CSkinManager::SetSkinFolder(L"");
}

TEST(PainterImage, DamagedOrOversizedImagesFailCleanly)
{
    TempFolder folder;
    CSkinManager::SetSkinFolder(folder.Path().c_str());
    // The undamaged image is the source of the truncated and flipped ones and is loaded at the
    // end, so their failures can be put down to the damage alone.
    std::vector<unsigned char> good = MakePng(8, 8, std::vector<DWORD>(64, 0xFF102030));
    std::vector<unsigned char> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<unsigned char> garbage(300);
    // A fixed formula gives the same bytes on each run: 11, 48, 85 and so on, wrapping at 256.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<unsigned char>(i * 37 + 11);
    std::vector<unsigned char> flipped = good;
    // The signature and IHDR fill the first 33 bytes and stay intact, as do the last 12, the IEND
    // chunk. The damage starts inside the type of the chunk that follows IHDR and runs through its
    // data and checksum.
    for (size_t i = 40; i < flipped.size() - 12; ++i)
        flipped[i] ^= 0xA5;

    struct Case {
        const wchar_t* name;
        std::vector<unsigned char> bytes;
    };
    // The sizes are too large in different ways. 100000 x 100000 at 4 bytes a pixel exceeds 32
    // bits; 20000 x 4 needs only 320000 bytes but is very wide; 16000 x 16000 needs 1024000000
    // bytes, which still fits in 32 bits. The last case has no width at all.
    const Case cases[] = {
        {L"empty.png", {}},
        {L"garbage.png", garbage},
        {L"truncated.png", truncated},
        {L"flipped.png", flipped},
        {L"huge.png", MakePngHeaderOnly(100000, 100000)},
        {L"wide.png", MakePngHeaderOnly(20000, 4)},
        {L"big.png", MakePngHeaderOnly(16000, 16000)},
        {L"zero.png", MakePngHeaderOnly(0, 10)},
    };
    for (const Case& c : cases)
        folder.Write(c.name, c.bytes);

    // Counted after the files are written and before the first load, so a bitmap or DC left behind
    // by a failing load shows up as a difference.
    const int before = GdiObjectCount();
    for (const Case& c : cases) {
        TUiImage* image = CSkinPainter::LoadImageData(c.name, nullptr, 0);
        EXPECT_EQ(image, nullptr) << "accepted a damaged image";
        // The expected image is null, so this call also exercises a release with nothing to free.
        CSkinPainter::ReleaseImageData(image, true);
    }
    EXPECT_EQ(CSkinPainter::LoadImageData(L"missing.png", nullptr, 0), nullptr);
    // With a type given, the name refers to a resource; a missing one must fail both by name and
    // by number, just as a null name must.
    EXPECT_EQ(CSkinPainter::LoadImageData(L"missing", L"PNG", 0), nullptr);
    EXPECT_EQ(CSkinPainter::LoadImageData(MAKEINTRESOURCEW(77), L"PNG", 0), nullptr);
    EXPECT_EQ(CSkinPainter::LoadImageData(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GdiObjectCount(), before);

    folder.Write(L"good.png", good);
    // A valid file must still load after all the failures, so none of them may leave the loader
    // unusable.
    TUiImage* image = CSkinPainter::LoadImageData(L"good.png", nullptr, 0);
    ASSERT_NE(image, nullptr);
    CSkinPainter::ReleaseImageData(image, true);
}

TEST(PainterImage, ImagesComeFromTheSkinArchiveInMemoryOrOnDisk)
{
    std::vector<unsigned char> png = MakePng(3, 2, std::vector<DWORD>(6, 0xFF0000FF));
    TestArchive archive;
    archive.AddText("skin/main.xml", L"<W/>");
    archive.Add("res/btn.png", png);
    std::vector<unsigned char> zip = archive.Bytes();

    CSkinManager::UseSkinZipInMemory(zip.data(), static_cast<unsigned int>(zip.size()));
    // Both spellings must reach the entry "res/btn.png", so the lookup ignores case and treats a
    // backslash like a slash.
    for (LPCWSTR name : {L"res/btn.png", L"RES\\BTN.PNG"}) {
        TUiImage* image = CSkinPainter::LoadImageData(name, nullptr, 0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 3);
        // This is the last pixel of the last row, so a wrong width or row count would be likely to
        // show here.
        EXPECT_EQ(PixelOf(image, 2, 1), 0xFF0000FFu);
        CSkinPainter::ReleaseImageData(image, true);
    }
    EXPECT_EQ(CSkinPainter::LoadImageData(L"res/none.png", nullptr, 0), nullptr);
    EXPECT_EQ(CSkinPainter::LoadImageData(L"skin/main.xml", nullptr, 0), nullptr);  // not an image

    // A zip file that is not kept open is opened for each image and closed again.
    TempFolder folder;
    folder.Write(L"skin.zip", zip);
    // The archive is named relative to the skin folder, so the folder is set before the archive is
    // chosen.
    CSkinManager::SetSkinFolder(folder.Path().c_str());
    CSkinManager::UseSkinZipFile(L"skin.zip", false);
    TUiImage* image = CSkinPainter::LoadImageData(L"res\\btn.png", nullptr, 0);
    ASSERT_NE(image, nullptr);
    CSkinPainter::ReleaseImageData(image, true);
    // Closed again: the file can be deleted.
    EXPECT_TRUE(DeleteFileW((folder.Path() + L"\\skin.zip").c_str()));
    CSkinManager::UseSkinZipFile(L"", false);
}

TEST(PainterImage, DescriptionsDrawThroughTheManager)
{
    TempFolder folder;
    folder.Write(L"frame.png", MakePng(100, 40, ImagePixels(100, 40, NineSliceColour)));
    folder.Write(L"dot.png", MakePng(2, 2, std::vector<DWORD>(4, 0xFF00FF00)));
    CSkinManager::SetSkinFolder(folder.Path().c_str());
    CSkinManager manager;
    RenderCanvas canvas(320, 60, 0xFFFFFFFF);
    RECT control = {10, 10, 310, 50};

    // The draw object is both input and result: DrawImageString reads the description and leaves
    // the parsed rectangles and the loaded image in it for later calls.
    TUiImageDraw nine;
    nine.description = L"file='frame.png' corner='4,4,4,4'";
    EXPECT_TRUE(CSkinPainter::DrawImageString(canvas.dc(), &manager, control, control, nine));
    EXPECT_TRUE(RegionIs(canvas, RECT{10, 10, 14, 14}, kTopLeft, 0));
    EXPECT_TRUE(RegionIs(canvas, RECT{306, 46, 310, 50}, kBottomRight, 0));
    EXPECT_TRUE(RegionIs(canvas, RECT{14, 14, 306, 46}, kMiddle, 0));
    // The description names no source, so the whole 100 x 40 image is filled in.
    EXPECT_EQ(nine.source.right, 100);
    EXPECT_EQ(nine.source.bottom, 40);

    // A bare file name is stretched over the whole control.
    canvas.Fill(0xFFFFFFFF);
    TUiImageDraw bare;
    bare.description = L"dot.png";
    EXPECT_TRUE(CSkinPainter::DrawImageString(canvas.dc(), &manager, control, control, bare));
    EXPECT_TRUE(RegionIs(canvas, control, 0xFF00FF00, 0));
    EXPECT_TRUE(PixelIs(canvas, 9, 9, 0xFFFFFFFF, 0));

    // "color" gives a translucent fill; "dest" places the image inside the control.
    for (LPCWSTR text : {L"color='80FF0000'", L"color='#80FF0000'"}) {
        canvas.Fill(0xFFFFFFFF);
        TUiImageDraw colour;
        colour.description = text;
        EXPECT_TRUE(CSkinPainter::DrawImageString(canvas.dc(), &manager, control, control, colour));
        // Red at alpha 128 over white keeps red at 128 + 127 = 255 and lowers green and blue to
        // 127, or 0x7F.
        EXPECT_TRUE(RegionIs(canvas, control, 0xFFFF7F7F, 3));
    }
    canvas.Fill(0xFFFFFFFF);
    TUiImageDraw placed;
    // The rectangle counts from the corner of the control at (10, 10), so 5,5,15,25 becomes
    // 15,15,25,35 on the canvas.
    placed.description = L"file='dot.png' dest='5,5,15,25' fade='255'";
    EXPECT_TRUE(CSkinPainter::DrawImageString(canvas.dc(), &manager, control, control, placed));
    EXPECT_TRUE(RegionIs(canvas, RECT{15, 15, 25, 35}, 0xFF00FF00, 0));
    EXPECT_TRUE(PixelIs(canvas, 14, 20, 0xFFFFFFFF, 0));
    // Right edges are exclusive: column 24 is the last one drawn and column 25 is background
    // again.
    EXPECT_TRUE(PixelIs(canvas, 25, 20, 0xFFFFFFFF, 0));

    // A short number list reads missing numbers as 0; a destination cut to the control.
    canvas.Fill(0xFFFFFFFF);
    TUiImageDraw shortList;
    shortList.description = L"file='dot.png' dest='290,30'";
    EXPECT_TRUE(CSkinPainter::DrawImageString(canvas.dc(), &manager, control, control, shortList));
    // The parsed rectangle is kept as written, relative to the control, with the two missing
    // numbers as 0.
    EXPECT_EQ(shortList.dest.right, 0);
    EXPECT_EQ(shortList.dest.bottom, 0);

    // Empty, missing and damaged descriptions fail, and keep failing without
    // retrying the load; without a DC the image is only loaded.
    TUiImageDraw empty;
    EXPECT_FALSE(CSkinPainter::DrawImageString(canvas.dc(), &manager, control, control, empty));
    TUiImageDraw missing;
    missing.description = L"file='nothing.png'";
    EXPECT_FALSE(CSkinPainter::DrawImageString(canvas.dc(), &manager, control, control, missing));
    EXPECT_FALSE(CSkinPainter::DrawImageString(canvas.dc(), &manager, control, control, missing));
    TUiImageDraw broken;
    // The closing quote is missing. The file itself exists, so the failure comes from the
    // description.
    broken.description = L"file='dot.png";
    EXPECT_FALSE(CSkinPainter::DrawImageString(canvas.dc(), &manager, control, control, broken));
    TUiImageDraw loadOnly;
    loadOnly.description = L"file='dot.png' source='0,0,50,50'";
    EXPECT_TRUE(CSkinPainter::DrawImageString(nullptr, &manager, control, control, loadOnly));
    EXPECT_EQ(loadOnly.source.right, 2);  // cut to the image
    EXPECT_NE(loadOnly.image, nullptr);
    // A null manager is enough here because the previous call has already stored the image in
    // `loadOnly`.
    EXPECT_TRUE(CSkinPainter::DrawImageString(canvas.dc(), nullptr, control, control, loadOnly));
}

TEST(PainterImage, PaintLoopLeaksNoGdiObjects)
{
    TempFolder folder;
    folder.Write(L"frame.png", MakePng(100, 40, ImagePixels(100, 40, NineSliceColour)));
    CSkinManager::SetSkinFolder(folder.Path().c_str());
    CSkinManager manager;
    RenderCanvas canvas(320, 80, 0xFFFFFFFF);
    RECT control = {10, 10, 310, 50};
    TUiImageDraw nine;
    // Tiling and a fade below 255 are combined with the corners, so each round blends several
    // pieces and not just one plain copy.
    nine.description = L"file='frame.png' corner='4,4,4,4' xtiled='true' fade='200'";
    CUiString linkTexts[4];
    RECT linkRects[4] = {};

    auto paintOnce = [&] {
        CSkinPainter::DrawImageString(canvas.dc(), &manager, control, control, nine);
        // Translucent and opaque colours are both painted, since blending can need temporary GDI
        // objects that a plain fill does not.
        CSkinPainter::FillColor(canvas.dc(), control, 0x80FF0000);
        CSkinPainter::FillColor(canvas.dc(), control, 0xFF00FF00);
        CSkinPainter::FillGradient(canvas.dc(), control, 0xFF000000, 0xFFFFFFFF, true, 16);
        CSkinPainter::FillGradient(canvas.dc(), control, 0x80000000, 0x80FFFFFF, false, 16);
        CSkinPainter::DrawRectFrame(canvas.dc(), control, 2, 0xFF000000);
        CSkinPainter::DrawRoundRectFrame(canvas.dc(), control, 1, 6, 6, 0xFF000000);
        CSkinPainter::StrokeLine(canvas.dc(), control, 1, 0xFF000000);
        RECT text = {0, 50, 320, 80};
        CSkinPainter::DrawPlainText(canvas.dc(), &manager, text, L"plain text", 0xFF000000, -1, DT_SINGLELINE);
        // Set afresh in each round to the length of `linkRects` and `linkTexts`.
        int links = 4;
        CSkinPainter::DrawMarkupText(canvas.dc(), &manager, text,
                                     L"<b>bold</b> <i>it</i> <u>u</u> <a x>link</a> <f Arial 14>face</f>",
                                     0xFF000000, linkRects, linkTexts, links, -1, DT_SINGLELINE | DT_VCENTER);
        // The returned bitmap belongs to the caller; without the delete the test itself would leak
        // one in each round.
        HBITMAP shot = CSkinPainter::RenderToBitmap(&manager, RECT{0, 0, 20, 20}, nullptr, 0x80000000);
        DeleteObject(shot);
        // The fallbacks may create objects of their own, so they are counted as well. The switch
        // goes back off so that the next round starts the same way.
        CSkinPainter::ForceFallbacksForTesting(true);
        CSkinPainter::FillColor(canvas.dc(), control, 0x80FF0000);
        CSkinPainter::FillGradient(canvas.dc(), control, 0x80000000, 0x80FFFFFF, false, 16);
        CSkinPainter::ForceFallbacksForTesting(false);
    };
    paintOnce();  // loads the image and makes the tag fonts once
    // Taken after the first round, because objects that are cached on first use would otherwise
    // look like leaks.
    const int before = GdiObjectCount();
    // The counter itself sees one more object.
    HBRUSH probe = CreateSolidBrush(0);
    // If the counter did not react to a new object, the final comparison would pass whatever
    // leaked, so the test stops here in that case.
    ASSERT_EQ(GdiObjectCount(), before + 1);
    DeleteObject(probe);
    for (int i = 0; i < 200; ++i)
        paintOnce();
    // An exact match is needed: one object lost per round would leave the count 200 too high.
    EXPECT_EQ(GdiObjectCount(), before);
}

TEST(PainterImage, RenderToBitmapCopiesTheAreaAndBlendsTheOverlay)
{
    CSkinManager manager;
    HBITMAP shot = CSkinPainter::RenderToBitmap(&manager, RECT{0, 0, 8, 6}, nullptr, 0x80FF0000);
    ASSERT_NE(shot, nullptr);
    DIBSECTION dib;
    // GetObjectW fills a whole DIBSECTION only for a bitmap made as a DIB section. Checking the
    // size first makes sure that `bmBits` can be read below.
    ASSERT_EQ(GetObjectW(shot, sizeof(dib), &dib), static_cast<int>(sizeof(dib)));
    EXPECT_EQ(dib.dsBm.bmWidth, 8);
    EXPECT_EQ(dib.dsBm.bmHeight, 6);
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
    // No control tree: the area is black, half red over it.
    const DWORD* bits = static_cast<const DWORD*>(dib.dsBm.bmBits);
    // Red at alpha 128 over black gives 128, or 0x80. The overlay is uniform, so the first pixel
    // stands for the area whichever row is stored first.
    EXPECT_TRUE(ColorNear(bits[0], 0xFF800000, 2)) << std::hex << bits[0];
    DeleteObject(shot);
    // An area without width and a missing manager both give null, so there is nothing to delete.
    EXPECT_EQ(CSkinPainter::RenderToBitmap(&manager, RECT{0, 0, 0, 6}, nullptr, 0), nullptr);
    EXPECT_EQ(CSkinPainter::RenderToBitmap(nullptr, RECT{0, 0, 8, 6}, nullptr, 0), nullptr);
}
