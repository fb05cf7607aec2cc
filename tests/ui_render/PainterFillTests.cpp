// Fills, gradients, frames, clip regions and HSL shifts of the render engine,
// drawn into memory DCs. Blending runs once through msimg32 and once through
// the software stand-ins, which must give the same pixels.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/ui_harness/RenderCanvas.h"
#include "ui_framework/core/CPaintClip.h"
#include "ui_framework/core/CSkinPainter.h"

using SkinUI::CPaintClip;
using SkinUI::CSkinPainter;
using namespace UiTest;

namespace {

class PainterBlend : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { CSkinPainter::ForceFallbacksForTesting(GetParam()); }
    void TearDown() override { CSkinPainter::ForceFallbacksForTesting(false); }
};

std::string BlendName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "SoftwareFallback" : "Msimg32";
}

struct FillCase {
    DWORD background;
    DWORD fill;
    DWORD expected;
};

}  // namespace

TEST_P(PainterBlend, FillColorHonoursItsAlpha)
{
    const FillCase cases[] = {
        {0xFFFFFFFF, 0x00FFFFFF, 0xFFFFFFFF},  // alpha 0: nothing
        {0xFFFFFFFF, 0x00000000, 0xFFFFFFFF},
        {0xFFFFFFFF, 0xFF000000, 0xFF000000},  // opaque black
        {0xFF000000, 0xFF3366CC, 0xFF3366CC},
        {0xFFFFFFFF, 0x80FF0000, 0xFFFF7F7F},  // half red over white
        {0xFF000000, 0x80FF0000, 0xFF800000},  // half red over black
        {0xFF0000FF, 0x4000FF00, 0xFF0040BF},
    };
    for (const FillCase& c : cases) {
        RenderCanvas canvas(40, 30, c.background);
        RECT rc = {5, 5, 35, 25};
        CSkinPainter::FillColor(canvas.dc(), rc, c.fill);
        SCOPED_TRACE(testing::Message() << std::hex << "fill " << c.fill << " over " << c.background);
        EXPECT_TRUE(RegionIs(canvas, rc, c.expected, 3));
        EXPECT_TRUE(PixelIs(canvas, 4, 4, c.background, 0));
        EXPECT_TRUE(PixelIs(canvas, 35, 25, c.background, 0));
    }
}

TEST_P(PainterBlend, GradientRunsFromTheFirstColourToTheSecond)
{
    for (bool vertical : {true, false}) {
        RenderCanvas canvas(64, 64, 0xFFFFFFFF);
        RECT rc = {0, 0, 64, 64};
        CSkinPainter::FillGradient(canvas.dc(), rc, 0xFFFF0000, 0xFF0000FF, vertical, 64);
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        // The first and last rows (or columns) are close to the end colours,
        // the middle is the mix; the band fallback is quantised to 64 bands.
        RECT first = vertical ? RECT{0, 0, 64, 1} : RECT{0, 0, 1, 64};
        RECT last = vertical ? RECT{0, 63, 64, 64} : RECT{63, 0, 64, 64};
        RECT middle = vertical ? RECT{0, 32, 64, 33} : RECT{32, 0, 33, 64};
        EXPECT_TRUE(RegionIs(canvas, first, 0xFFFF0000, 10));
        EXPECT_TRUE(RegionIs(canvas, last, 0xFF0000FF, 10));
        EXPECT_TRUE(RegionIs(canvas, middle, 0xFF800080, 10));
    }
}

TEST_P(PainterBlend, GradientBandsFollowTheStepCount)
{
    // Without GradientFill a gradient of 4 steps is drawn as 4 flat bands;
    // with it the colour changes smoothly. Either way the ends are right.
    RenderCanvas canvas(20, 40, 0xFFFFFFFF);
    RECT rc = {0, 0, 20, 40};
    CSkinPainter::FillGradient(canvas.dc(), rc, 0xFF000000, 0xFFFFFFFF, true, 4);
    EXPECT_LT(canvas.At(10, 0) & 0xFF, 0x50u);
    EXPECT_GT(canvas.At(10, 39) & 0xFF, 0xB0u);
    if (GetParam()) {
        EXPECT_EQ(canvas.At(10, 0), canvas.At(10, 9));
        EXPECT_NE(canvas.At(10, 9), canvas.At(10, 10));
    }
}

TEST_P(PainterBlend, TransparentGradientDrawsNothingAndTranslucentOneBlends)
{
    RenderCanvas canvas(30, 30, 0xFFFFFFFF);
    RECT rc = {0, 0, 30, 30};
    CSkinPainter::FillGradient(canvas.dc(), rc, 0x00FF0000, 0x000000FF, true, 16);
    EXPECT_TRUE(RegionIs(canvas, rc, 0xFFFFFFFF, 0));

    // Alpha is the mean of the two ends: 0x40 and 0xC0 give 0x80.
    CSkinPainter::FillGradient(canvas.dc(), rc, 0x40FF0000, 0xC0FF0000, true, 16);
    EXPECT_TRUE(RegionIs(canvas, rc, 0xFFFF7F7F, 4));
}

INSTANTIATE_TEST_SUITE_P(Painter, PainterBlend, ::testing::Values(false, true), BlendName);

TEST(Painter, FramesAndLinesDrawInsideTheirRectangles)
{
    RenderCanvas canvas(80, 60, 0xFFFFFFFF);
    RECT frame = {10, 10, 50, 40};
    CSkinPainter::DrawRectFrame(canvas.dc(), frame, 2, 0xFFFF0000);
    EXPECT_TRUE(RegionIs(canvas, RECT{10, 10, 50, 12}, 0xFFFF0000, 0));  // top, 2 px
    EXPECT_TRUE(RegionIs(canvas, RECT{10, 12, 12, 38}, 0xFFFF0000, 0));  // left
    EXPECT_TRUE(RegionIs(canvas, RECT{48, 12, 50, 38}, 0xFFFF0000, 0));  // right, inside
    EXPECT_TRUE(RegionIs(canvas, RECT{10, 38, 50, 40}, 0xFFFF0000, 0));  // bottom, inside
    EXPECT_TRUE(RegionIs(canvas, RECT{12, 12, 48, 38}, 0xFFFFFFFF, 0));  // hollow
    EXPECT_TRUE(RegionIs(canvas, RECT{0, 0, 80, 10}, 0xFFFFFFFF, 0));    // nothing outside
    EXPECT_TRUE(RegionIs(canvas, RECT{50, 0, 80, 60}, 0xFFFFFFFF, 0));

    canvas.Fill(0xFFFFFFFF);
    CSkinPainter::DrawRoundRectFrame(canvas.dc(), frame, 1, 16, 16, 0xFF0000FF);
    EXPECT_TRUE(PixelIs(canvas, 30, 10, 0xFF0000FF, 0));  // middle of the top edge
    EXPECT_TRUE(PixelIs(canvas, 10, 25, 0xFF0000FF, 0));  // middle of the left edge
    EXPECT_TRUE(PixelIs(canvas, 10, 10, 0xFFFFFFFF, 0));  // the corner is rounded off
    EXPECT_TRUE(PixelIs(canvas, 30, 25, 0xFFFFFFFF, 0));

    canvas.Fill(0xFFFFFFFF);
    CSkinPainter::StrokeLine(canvas.dc(), RECT{5, 20, 60, 20}, 1, 0xFF00FF00);
    EXPECT_TRUE(RegionIs(canvas, RECT{5, 20, 60, 21}, 0xFF00FF00, 0));
    EXPECT_TRUE(RegionIs(canvas, RECT{5, 21, 60, 23}, 0xFFFFFFFF, 0));
    EXPECT_TRUE(PixelIs(canvas, 60, 20, 0xFFFFFFFF, 0));  // LineTo stops before its end point

    canvas.Fill(0xFFFFFFFF);
    CSkinPainter::StrokeLine(canvas.dc(), RECT{30, 5, 30, 50}, 3, 0xFF000000);
    EXPECT_TRUE(RegionIs(canvas, RECT{29, 8, 32, 47}, 0xFF000000, 0));
    EXPECT_TRUE(PixelIs(canvas, 26, 20, 0xFFFFFFFF, 0));
}

TEST(Painter, ClipRegionsLimitDrawingAndComeBackWhenTheClipEnds)
{
    RenderCanvas canvas(60, 60, 0xFFFFFFFF);
    RECT all = {0, 0, 60, 60};
    {
        CPaintClip clip;
        CPaintClip::ClipToRect(canvas.dc(), RECT{10, 10, 40, 40}, clip);
        CSkinPainter::FillColor(canvas.dc(), all, 0xFF000000);
        EXPECT_TRUE(RegionIs(canvas, RECT{10, 10, 40, 40}, 0xFF000000, 0));
        EXPECT_TRUE(PixelIs(canvas, 9, 20, 0xFFFFFFFF, 0));
        EXPECT_TRUE(PixelIs(canvas, 40, 20, 0xFFFFFFFF, 0));
        {
            // A nested clip narrows further; its inner region never widens the outer one.
            CPaintClip inner;
            CPaintClip::ClipToRect(canvas.dc(), RECT{30, 30, 55, 55}, inner);
            canvas.Fill(0xFFFFFFFF);
            CSkinPainter::FillColor(canvas.dc(), all, 0xFFFF0000);
            EXPECT_TRUE(RegionIs(canvas, RECT{30, 30, 40, 40}, 0xFFFF0000, 0));
            EXPECT_TRUE(PixelIs(canvas, 45, 45, 0xFFFFFFFF, 0));
            // Floating children paint with the outer region, then the inner one returns.
            CPaintClip::SelectOuterRegion(canvas.dc(), inner);
            CSkinPainter::FillColor(canvas.dc(), all, 0xFF00FF00);
            EXPECT_TRUE(PixelIs(canvas, 15, 15, 0xFF00FF00, 0));
            EXPECT_TRUE(PixelIs(canvas, 45, 45, 0xFFFFFFFF, 0));
            CPaintClip::SelectInnerRegion(canvas.dc(), inner);
            canvas.Fill(0xFFFFFFFF);
            CSkinPainter::FillColor(canvas.dc(), all, 0xFF0000FF);
            EXPECT_TRUE(PixelIs(canvas, 35, 35, 0xFF0000FF, 0));
            EXPECT_TRUE(PixelIs(canvas, 15, 15, 0xFFFFFFFF, 0));
            EXPECT_TRUE(PixelIs(canvas, 45, 45, 0xFFFFFFFF, 0));
        }
        canvas.Fill(0xFFFFFFFF);
        CSkinPainter::FillColor(canvas.dc(), all, 0xFF000000);
        EXPECT_TRUE(PixelIs(canvas, 15, 15, 0xFF000000, 0));
        EXPECT_TRUE(PixelIs(canvas, 45, 45, 0xFFFFFFFF, 0));
    }
    canvas.Fill(0xFFFFFFFF);
    CSkinPainter::FillColor(canvas.dc(), all, 0xFF000000);
    EXPECT_TRUE(RegionIs(canvas, all, 0xFF000000, 0));

    canvas.Fill(0xFFFFFFFF);
    {
        CPaintClip round;
        CPaintClip::ClipToRoundRect(canvas.dc(), all, RECT{10, 10, 49, 49}, 20, 20, round);
        CSkinPainter::FillColor(canvas.dc(), all, 0xFF000000);
        EXPECT_TRUE(PixelIs(canvas, 30, 30, 0xFF000000, 0));
        EXPECT_TRUE(PixelIs(canvas, 30, 10, 0xFF000000, 0));
        EXPECT_TRUE(PixelIs(canvas, 10, 10, 0xFFFFFFFF, 0));  // rounded corner left out
        EXPECT_TRUE(PixelIs(canvas, 5, 30, 0xFFFFFFFF, 0));
    }
}

TEST(Painter, NeutralHslLeavesColoursUnchangedAndShiftsRoundTrip)
{
    const DWORD colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFF00, 0xFF00FFFF, 0xFFFF00FF,
                             0xFF123456, 0xFFFFFFFF, 0xFF000000, 0x00808080, 0xFFC08040};
    for (DWORD c : colours) {
        EXPECT_EQ(CSkinPainter::AdjustColorHsl(c, 180, 100, 100), c);
        // Converting to HSL and back gives the colour again (alpha kept).
        float h, s, l;
        CSkinPainter::RgbToHsl(c, &h, &s, &l);
        DWORD back = c & 0xFF000000;
        CSkinPainter::HslToRgb(&back, h, s, l);
        EXPECT_TRUE(ColorNear(back, c, 1)) << std::hex << c << " -> " << back;
        EXPECT_EQ(back & 0xFF000000, c & 0xFF000000);
    }
    float h, s, l;
    CSkinPainter::RgbToHsl(0xFFFF0000, &h, &s, &l);
    EXPECT_NEAR(h, 0.0f, 0.5f);
    CSkinPainter::RgbToHsl(0xFF00FF00, &h, &s, &l);
    EXPECT_NEAR(h, 120.0f, 0.5f);
    CSkinPainter::RgbToHsl(0xFF0000FF, &h, &s, &l);
    EXPECT_NEAR(h, 240.0f, 0.5f);
    EXPECT_NEAR(s, 1.0f, 0.01f);
    EXPECT_NEAR(l, 0.5f, 0.01f);

    // Hue +120 turns red into green; saturation 0 makes grey; lightness 0 black.
    EXPECT_TRUE(ColorNear(CSkinPainter::AdjustColorHsl(0xFFFF0000, 300, 100, 100), 0xFF00FF00, 1));
    EXPECT_TRUE(ColorNear(CSkinPainter::AdjustColorHsl(0xFFFF0000, 180, 0, 100), 0xFF808080, 1));
    EXPECT_TRUE(ColorNear(CSkinPainter::AdjustColorHsl(0xFFFF0000, 180, 100, 0), 0xFF000000, 0));
    EXPECT_EQ(CSkinPainter::AdjustColorHsl(0x7FFF0000, 300, 100, 100) & 0xFF000000, 0x7F000000u);
}
