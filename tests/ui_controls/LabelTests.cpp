// Labels: the size they ask of their layout, their attributes and accessors,
// and the text they paint, plain and through the GDI+ effects (checked
// loosely on pixels: Wine's GDI+ anti-aliases differently from Windows).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/GdiplusSession.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// Written as 0xRRGGBB without an alpha byte, the form in which the helpers below take colours
// apart.
const uint32_t kWhite = 0xFFFFFF;

// Builds `body` into a white vertical layout of `host`, with the window
// resources (fonts) `resources`, and lays it out.
bool BuildStage(UiHost& host, const std::wstring& resources, const std::wstring& body, int width = 400,
                int height = 300, bool settle = true)
{
    // The resources go in front of the layout. The size given here is the one in the markup, so
    // tests that create a host of a particular size pass the same numbers.
    if (!host.Build(WindowMarkup(resources + L"<VerticalLayout bkcolor=\"#FFFFFFFF\">" + body + L"</VerticalLayout>",
                                 width, height)
                        .c_str()))
        return false;
    // With `settle` false the caller can still change the manager's settings before the first
    // layout and paint.
    if (settle)
        host.Settle();
    return true;
}

// Width of `text` in the manager's font `id`, measured with GDI directly.
int TextWidth(UiHost& host, int id, const wchar_t* text)
{
    // Measuring here, outside the label's code, gives the tests an independent number to compare
    // with. The old font goes back into the device context before it is released.
    HDC dc = ::GetDC(host.Hwnd());
    HGDIOBJ old = ::SelectObject(dc, host.Manager().GetFontHandle(id));
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(host.Hwnd(), dc);
    return size.cx;
}

int FontHeight(UiHost& host, int id) { return host.Manager().GetFontEntry(id)->tm.tmHeight; }

// Shift 16 picks red, 8 green and 0 blue: for 0x80007F they give 128, 0 and 127.
int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// Pixels in `rc` that differ from `background` by more than `threshold` in
// some channel.
int CountInk(const Pixels& px, const RECT& rc, uint32_t background, int threshold = 40)
{
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) {
            const uint32_t p = px.At(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(Channel(p, shift) - Channel(background, shift)) > threshold) {
                    ++n;
                    // Leaves the channel loop, so a pixel that differs in several channels counts
                    // once. At a threshold of 40 against white, 0xFFD0FF counts, because its green
                    // is 255 - 208 = 47 away.
                    break;
                }
        }
    return n;
}

// Pixels in `rc` whose channel `shift` clearly leads the other two: a rough
// "this is reddish / greenish / bluish" test that survives anti-aliasing.
int CountDominant(const Pixels& px, const RECT& rc, int shift, int margin = 60)
{
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) {
            const uint32_t p = px.At(x, y);
            const int c = Channel(p, shift);
            // The channel has to lead both others by at least `margin`. With 60, the pale red
            // 0xFFC0C0 still counts (lead 63) and 0xFFD0D0 does not (lead 47). White, grey and
            // black have no leading channel, so they count for none.
            bool leads = true;
            for (int other : {0, 8, 16})
                if (other != shift && c - Channel(p, other) < margin)
                    leads = false;
            if (leads)
                ++n;
        }
    return n;
}

// Captures and keeps the picture when a test of it failed.
void SaveOnFailure(const Pixels& px, const wchar_t* name)
{
    // Looks at the failures recorded so far in the running test, so the call belongs after the
    // expectations.
    if (::testing::Test::HasFailure())
        px.SaveBmp(name);
}

}  // namespace

// ---- Size --------------------------------------------------------------------

TEST(LabelSize, MeasuresFixedSizesOneLineOfFontHeightPlusEightAndTheTextWidthPlusPadding)
{
    UiHost host;
    ASSERT_TRUE(BuildStage(host, L"<Font id=\"3\" name=\"Arial\" size=\"20\"/>",
                                 L"<Label name=\"fixed\" text=\"Hello\" width=\"70\" height=\"33\"/>"
                                 L"<Label name=\"free\" text=\"Hello\"/>"
                                 L"<Label name=\"padded\" text=\"Hello\" font=\"3\" textpadding=\"3,4,5,6\"/>"
                                 L"<Label name=\"wide\" text=\"Hello\" width=\"120\" textpadding=\"3,4,5,6\"/>"
                                 L"<Label name=\"tall\" text=\"Hello\" height=\"40\" textpadding=\"3,4,5,6\"/>"
                                 L"<Label name=\"empty\" textpadding=\"3,4,5,6\"/>"
                                 L"<Label name=\"markup\" text=\"&lt;b&gt;Hello&lt;/b&gt;\" showhtml=\"true\"/>"));
    const int h = FontHeight(host, -1);
    const int h3 = FontHeight(host, 3);
    // The widths come from the font each label uses, so the expected sizes hold whatever fonts the
    // machine has.
    const int w = TextWidth(host, -1, L"Hello");
    const int w3 = TextWidth(host, 3, L"Hello");
    ASSERT_GT(h, 0);
    ASSERT_GT(w, 0);

    // The padding 3,4,5,6 adds 3 + 5 = 8 to the width and 4 + 6 = 10 to the height. A fixed size
    // is taken as it is, without padding: "wide" is 120, not 128. Without text the width is the
    // padding alone, but the height still allows for one line.
    struct Case {
        const wchar_t* name;
        SIZE expected;
    } cases[] = {
        {L"fixed", {70, 33}},
        {L"free", {w, h + 8}},
        {L"padded", {w3 + 8, h3 + 8 + 10}},
        {L"wide", {120, h + 8 + 10}},
        {L"tall", {w + 8, 40}},
        {L"empty", {8, h + 8 + 10}},
    };
    for (const Case& c : cases) {
        CLabelUI* label = host.FindAs<CLabelUI>(c.name);
        ASSERT_NE(nullptr, label) << c.name;
        const SIZE size = label->MeasureSize(SIZE{400, 300});
        EXPECT_EQ(c.expected.cx, size.cx) << c.name;
        EXPECT_EQ(c.expected.cy, size.cy) << c.name;
    }
    // Tags are measured as what they draw: wider than nothing, one line high.
    const SIZE markup = host.FindAs<CLabelUI>(L"markup")->MeasureSize(SIZE{400, 300});
    // The markup's entities become <b> tags in the text. If the tags were measured as plain
    // characters or skipped wrongly the height or width would show it; the width may exceed the
    // plain one because bold letters can be wider.
    EXPECT_GE(markup.cx, w);
    EXPECT_EQ(h + 8, markup.cy);
}

TEST(LabelSize, AMultiLineLabelWrapsInTheAvailableWidthAndRemeasuresWhenItChanges)
{
    UiHost host;
    ASSERT_TRUE(BuildStage(host, L"", L"<Label name=\"m\" multiline=\"true\" textpadding=\"2,3,2,5\" "
                                 L"text=\"one two three four five six seven eight nine ten\"/>"));
    CLabelUI* label = host.FindAs<CLabelUI>(L"m");
    ASSERT_NE(nullptr, label);
    const int line = FontHeight(host, -1);
    const SIZE wide = label->MeasureSize(SIZE{1000, 300});
    // A multi-line label takes the whole width on offer, not just the width of its text.
    EXPECT_EQ(1000, wide.cx);
    // The padding gives 3 + 5 = 8, and nothing comes on top of it; a single-line label with this
    // padding would measure the line plus 16.
    EXPECT_EQ(line + 8, wide.cy);
    const SIZE narrow = label->MeasureSize(SIZE{60, 300});
    EXPECT_EQ(60, narrow.cx);
    EXPECT_GE(narrow.cy, 3 * line + 8);  // several lines now
    // The height without the 8 has to be a whole number of lines: with a line height of 16, three
    // lines give 56, and 56 - 8 = 48 divides evenly.
    EXPECT_EQ(0, (narrow.cy - 8) % line);
}

TEST(LabelSize, TheCachedSizeFollowsTextFontPaddingAndFixedSizeChanges)
{
    UiHost host;
    ASSERT_TRUE(BuildStage(host, L"<Font id=\"3\" name=\"Arial\" size=\"30\"/>", L"<Label name=\"l\" text=\"ab\"/>"));
    CLabelUI* label = host.FindAs<CLabelUI>(L"l");
    ASSERT_NE(nullptr, label);
    // The available size is the same in every call, so a stale cached size can be replaced only
    // because a setter dropped it, not because the question changed.
    const SIZE avail = {400, 300};
    EXPECT_EQ(TextWidth(host, -1, L"ab"), label->MeasureSize(avail).cx);
    label->SetText(L"abcdef");
    EXPECT_EQ(TextWidth(host, -1, L"abcdef"), label->MeasureSize(avail).cx);
    label->SetFont(3);
    EXPECT_EQ(TextWidth(host, 3, L"abcdef"), label->MeasureSize(avail).cx);
    // The second call asks for the height after the width was already measured, so it has to agree
    // with the new font too.
    EXPECT_EQ(FontHeight(host, 3) + 8, label->MeasureSize(avail).cy);
    label->SetTextPadding(RECT{10, 0, 10, 0});
    EXPECT_EQ(TextWidth(host, 3, L"abcdef") + 20, label->MeasureSize(avail).cx);
    label->SetFixedWidth(50);
    // The fixed width wins over both the text width and the 20 px of padding set before.
    EXPECT_EQ(50, label->MeasureSize(avail).cx);
}

// ---- Attributes ----------------------------------------------------------------

TEST(LabelAttributes, AlignmentWordsAreFoundInsideTheValue)
{
    // The whole style is compared, not single flags, so a word that sets its own flag but disturbs
    // another one fails too. DT_LEFT and DT_TOP are 0, which is why "left" and "top" show up as
    // the lack of a flag.
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        UINT expected;  // with the default DT_VCENTER | DT_SINGLELINE
    } cases[] = {
        {L"align", L"center", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {L"align", L"right", DT_RIGHT | DT_VCENTER | DT_SINGLELINE},
        {L"align", L"vcenter", DT_CENTER | DT_VCENTER | DT_SINGLELINE},  // "vcenter" holds "center"
        {L"align", L"center,right", DT_RIGHT | DT_VCENTER | DT_SINGLELINE},
        {L"align", L"left", DT_VCENTER | DT_SINGLELINE},
        {L"valign", L"top", DT_SINGLELINE},
        {L"valign", L"bottom", DT_BOTTOM | DT_SINGLELINE},
        {L"valign", L"vcenter", DT_VCENTER | DT_SINGLELINE},
        {L"endellipsis", L"true", DT_END_ELLIPSIS | DT_VCENTER | DT_SINGLELINE},
        {L"endellipsis", L"True", DT_VCENTER | DT_SINGLELINE},
        {L"multiline", L"true", DT_VCENTER | DT_WORDBREAK},
    };
    for (const Case& c : cases) {
        // A bare label is enough here: the attributes just change its style bits, and each case
        // starts from the default style.
        CLabelUI label;
        label.ApplyAttribute(c.name, c.value);
        EXPECT_EQ(c.expected, label.GetTextStyle()) << c.name << "=" << c.value;
    }
    CLabelUI label;
    // True and then false does not lead back to the default: the first call swaps DT_SINGLELINE
    // for DT_WORDBREAK, the second adds DT_SINGLELINE without taking the other away.
    label.ApplyAttribute(L"multiline", L"true");
    label.ApplyAttribute(L"multiline", L"false");  // single line again, the word break stays
    EXPECT_EQ(static_cast<UINT>(DT_VCENTER | DT_WORDBREAK | DT_SINGLELINE), label.GetTextStyle());
}

TEST(LabelAttributes, EffectSettingsReachTheirFields)
{
    CLabelUI label;
    // The defaults are checked first, so that the values read after the loop are known to come
    // from the attributes.
    EXPECT_FLOAT_EQ(3.0f, label.GetLuminousFuzzy());
    EXPECT_EQ(0xFFFFFFFFu, label.GetTextColor1());
    EXPECT_EQ(0xFF000000u, label.GetTextShadowColorA());
    EXPECT_EQ(0xFFFFFFFFu, label.GetTextShadowColorB());
    // The colours are spelled in different ways on purpose: with a leading blank, without the "#"
    // and in the plain form. All of them have to give the full 32-bit value, alpha included.
    const wchar_t* attributes[][2] = {
        {L"enabledeffect", L"true"}, {L"enabledluminous", L"true"}, {L"enabledstroke", L"true"},
        {L"enabledshadow", L"true"}, {L"luminousfuzzy", L"0"},      {L"gradientangle", L"7"},
        {L"gradientlength", L"12"},  {L"textcolor1", L" #FF00FF00"}, {L"textshadowcolora", L"FF112233"},
        {L"textshadowcolorb", L"#80445566"}, {L"strokecolor", L"#FF778899"}, {L"textcolor", L"#FF102030"},
        {L"disabledtextcolor", L"#FF405060"}, {L"font", L"4"},
    };
    for (auto& a : attributes)
        label.ApplyAttribute(a[0], a[1]);
    EXPECT_TRUE(label.IsEffectEnabled());
    EXPECT_TRUE(label.IsLuminousEnabled());
    EXPECT_TRUE(label.IsStrokeEnabled());
    EXPECT_TRUE(label.IsShadowEnabled());
    EXPECT_FLOAT_EQ(3.0f, label.GetLuminousFuzzy());  // "0" is ignored
    // A usable value is still taken after the ignored "0", so that one was skipped without
    // blocking the setting.
    label.ApplyAttribute(L"luminousfuzzy", L"1.5");
    EXPECT_FLOAT_EQ(1.5f, label.GetLuminousFuzzy());
    EXPECT_EQ(7, label.GetGradientAngle());
    EXPECT_EQ(12, label.GetGradientLength());
    EXPECT_EQ(0xFF00FF00u, label.GetTextColor1());
    EXPECT_EQ(0xFF112233u, label.GetTextShadowColorA());
    EXPECT_EQ(0x80445566u, label.GetTextShadowColorB());
    EXPECT_EQ(0xFF778899u, label.GetStrokeColor());
    EXPECT_EQ(0xFF102030u, label.GetTextColor());
    EXPECT_EQ(0xFF405060u, label.GetDisabledTextColor());
    EXPECT_EQ(4, label.GetFont());
    // The flag was true before this line, so the other spelling is not merely ignored: it turns
    // the effect off.
    label.ApplyAttribute(L"enabledeffect", L"TRUE");  // only "true" is true
    EXPECT_FALSE(label.IsEffectEnabled());
}

TEST(LabelAttributes, ShadowOffsetTakesOffsetAndAngleFromTheOrigin)
{
    // The offset is not split by sine and cosine; the angle only picks signs. From 0 to 90 both
    // parts are negative, above 90 dy turns positive, and between 0 and -90 dx is positive with dy
    // negative. At exactly -90 and -180 one part is 0. The cases -89 and 91 sit right beside the
    // borders.
    struct Case {
        const wchar_t* value;
        float dx;
        float dy;
    } cases[] = {
        {L"2,45", -2, -2},    {L"2,0", -2, -2},   {L"2,90", -2, -2},  {L"2,135", -2, 2},
        {L"2,180", -2, 2},    {L"2,-45", 2, -2},  {L"2,-90", 2, 0},   {L"2,-135", 2, 2},
        {L"2,-180", 0, 2},    {L"3,-89", 3, -3},  {L"3,91", -3, 3},
    };
    for (const Case& c : cases) {
        CLabelUI label;
        label.ApplyAttribute(L"shadowoffset", c.value);
        EXPECT_FLOAT_EQ(c.dx, label.GetShadowOffset().dx) << c.value;
        EXPECT_FLOAT_EQ(c.dy, label.GetShadowOffset().dy) << c.value;
    }
    // Angles outside -180..180 change nothing.
    CLabelUI label;
    // A valid offset goes in first, so the two refused values have something to overwrite. If just
    // the angle were refused, the offset of 5 would still show.
    label.ApplyAttribute(L"shadowoffset", L"2,45");
    label.ApplyAttribute(L"shadowoffset", L"5,200");
    label.ApplyAttribute(L"shadowoffset", L"5,-181");
    EXPECT_FLOAT_EQ(-2, label.GetShadowOffset().dx);
    EXPECT_FLOAT_EQ(-2, label.GetShadowOffset().dy);

    // A label placed away from the window's corner gets the same offsets.
    UiHost host;
    ASSERT_TRUE(BuildStage(host, L"", L"<Control height=\"60\"/><HorizontalLayout height=\"40\"><Control width=\"50\"/>"
                                 L"<Label name=\"l\" text=\"x\"/></HorizontalLayout>"));
    CLabelUI* placed = host.FindAs<CLabelUI>(L"l");
    ASSERT_NE(nullptr, placed);
    ASSERT_EQ(50, placed->GetX());
    ASSERT_EQ(60, placed->GetY());
    // The label sits at (50, 60), and neither number may enter the result: the offset is a
    // distance from the text, not a point in the window.
    placed->SetShadowOffset(2, 45);
    EXPECT_FLOAT_EQ(-2, placed->GetShadowOffset().dx);
    EXPECT_FLOAT_EQ(-2, placed->GetShadowOffset().dy);
}

// ---- Painting ------------------------------------------------------------------

TEST(LabelPainting, AnUnsetTextColourBecomesTheWindowsAndStaysStored)
{
    UiHost host;
    // The layout and first paint are put off so that the window's colours can be set before the
    // label picks them up. Label "b" has the colour 0 written out, which has to count as unset
    // just as in "a".
    ASSERT_TRUE(BuildStage(host, L"", L"<Label name=\"a\" text=\"Hello\" height=\"30\"/>"
                                 L"<Label name=\"b\" text=\"Hello\" height=\"30\" textcolor=\"0\"/>",
                           400, 300, false));
    host.Manager().SetBaseTextColor(0xFF0000C0);
    host.Manager().SetDisabledTextColor(0xFF808080);
    CLabelUI* a = host.FindAs<CLabelUI>(L"a");
    CLabelUI* b = host.FindAs<CLabelUI>(L"b");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0u, a->GetTextColor());
    const Pixels px = host.Capture();
    // The capture painted the labels, and that is when the window's colours were written into
    // them; before it the getter still returned 0.
    EXPECT_EQ(0xFF0000C0u, a->GetTextColor());
    EXPECT_EQ(0xFF0000C0u, b->GetTextColor());
    EXPECT_EQ(0xFF808080u, a->GetDisabledTextColor());
    EXPECT_GT(CountDominant(px, a->GetBounds(), 0, 60), 5);  // blue text
    // Stored for good: a new window colour does not reach the label.
    host.Manager().SetBaseTextColor(0xFFC00000);
    host.Capture();
    EXPECT_EQ(0xFF0000C0u, a->GetTextColor());
    SaveOnFailure(px, L"label_default_colour.bmp");
}

TEST(LabelPainting, EffectsDrawTheGradientFromTheTextsTopToItsBottom)
{
    UiHost host(400, 200);
    ASSERT_TRUE(BuildStage(host, L"<Font id=\"1\" name=\"Arial\" size=\"48\" bold=\"true\"/>",
                                 L"<Control height=\"37\"/>"
                                 L"<Label name=\"g\" text=\"HHHH\" font=\"1\" height=\"60\" align=\"center\" "
                                 L"enabledeffect=\"true\" textcolor=\"#FFFF0000\" textcolor1=\"#FF0000FF\"/>"
                                 L"<Label name=\"s\" text=\"HHHH\" font=\"1\" height=\"60\" align=\"center\" "
                                 L"enabledeffect=\"true\" textcolor=\"#FFFF0000\" textcolor1=\"#FFFFFFFF\"/>",
                           400, 200));
    CLabelUI* g = host.FindAs<CLabelUI>(L"g");
    CLabelUI* s = host.FindAs<CLabelUI>(L"s");
    ASSERT_NE(nullptr, g);
    ASSERT_NE(nullptr, s);
    const Pixels px = host.Capture();
    const RECT rg = g->GetBounds();
    // The label lies at y 37 to 97, so the middle is 67. The upper part ends at 61 and the lower
    // one begins at 73, which leaves out the 12 px where the two colours blend.
    const int mid = (rg.top + rg.bottom) / 2;
    const RECT gTop = {rg.left, rg.top, rg.right, mid - 6};
    const RECT gBottom = {rg.left, mid + 6, rg.right, rg.bottom};
    // Red above, blue below (the label sits 37 px down: the gradient is the
    // label's own, not the window's).
    EXPECT_GT(CountDominant(px, gTop, 16), 30);
    EXPECT_GT(CountDominant(px, gBottom, 0), 30);
    // Comparing the two colours within each half also catches a gradient that runs the wrong way
    // up or is spread evenly over both.
    EXPECT_GT(CountDominant(px, gTop, 16), CountDominant(px, gTop, 0));
    EXPECT_GT(CountDominant(px, gBottom, 0), CountDominant(px, gBottom, 16));
    // "textcolor1" #FFFFFFFF: solid red throughout, no blue.
    const RECT rs = s->GetBounds();
    EXPECT_GT(CountDominant(px, rs, 16), 100);
    EXPECT_EQ(0, CountDominant(px, rs, 0));
    SaveOnFailure(px, L"label_gradient.bmp");
}

TEST(LabelPainting, ShadowOutlineAndGlowEachAddTheirOwnPixels)
{
    UiHost host(400, 400);
    // The labels share everything but the effect under test. The string ends in a blank so that
    // further attributes can be appended directly.
    const std::wstring common = L"text=\"Wave\" font=\"1\" height=\"70\" align=\"center\" enabledeffect=\"true\" "
                                L"textcolor=\"#FFFFFFFF\" textpadding=\"10,5,10,5\" ";
    ASSERT_TRUE(BuildStage(host, L"<Font id=\"1\" name=\"Arial\" size=\"40\" bold=\"true\"/>",
                                 L"<Label name=\"plain\" " + common + L"/>"
                                 L"<Label name=\"shadow\" " + common + L"enabledshadow=\"true\" shadowoffset=\"3,45\" "
                                 L"textshadowcolora=\"#FF000000\"/>"
                                 L"<Label name=\"stroke\" " + common + L"enabledstroke=\"true\" "
                                 L"strokecolor=\"#FF00C000\"/>"
                                 L"<Label name=\"glow\" " + common + L"textcolor=\"#FFFF0000\" enabledluminous=\"true\" "
                                 L"luminousfuzzy=\"4\"/>"
                                 L"<Label name=\"noglow\" " + common + L"textcolor=\"#FFFF0000\"/>",
                           400, 400));
    const Pixels px = host.Capture();
    const RECT plain = host.Find(L"plain")->GetBounds();
    const RECT shadow = host.Find(L"shadow")->GetBounds();
    const RECT stroke = host.Find(L"stroke")->GetBounds();
    const RECT glow = host.Find(L"glow")->GetBounds();
    const RECT noGlow = host.Find(L"noglow")->GetBounds();
    // White text on white: the plain label shows (almost) nothing.
    EXPECT_LT(CountInk(px, plain, kWhite), 10);
    // The shadow is dark and offset, so it shows beside the white text.
    EXPECT_GT(px.CountNear(shadow, 0x000000, 60), 100);
    // The outline is green round the letters.
    EXPECT_GT(CountDominant(px, stroke, 8, 60), 100);
    EXPECT_EQ(0, CountDominant(px, plain, 8, 60));
    // The glow spreads a faint red round the text: more tinted pixels.
    EXPECT_GT(CountInk(px, glow, kWhite, 10), CountInk(px, noGlow, kWhite, 10) + 50);
    SaveOnFailure(px, L"label_effects.bmp");
}

TEST(LabelPainting, EffectsIgnoreTheDisabledStateAndFollowRunTimeChanges)
{
    UiHost host(300, 120);
    ASSERT_TRUE(BuildStage(host, L"<Font id=\"1\" name=\"Arial\" size=\"40\" bold=\"true\"/>",
                                 L"<Label name=\"l\" text=\"Red\" font=\"1\" height=\"60\" enabledeffect=\"true\" "
                                 L"textcolor=\"#FFFF0000\" disabledtextcolor=\"#FF0000FF\" enabled=\"false\"/>",
                           300, 120));
    CLabelUI* label = host.FindAs<CLabelUI>(L"l");
    ASSERT_NE(nullptr, label);
    Pixels px = host.Capture();
    // The rectangle is reused for all later pictures; changing the colour, the text or the effect
    // does not alter the label's fixed height of 60.
    const RECT rc = label->GetBounds();
    EXPECT_GT(CountDominant(px, rc, 16), 50);  // red, not the disabled blue
    EXPECT_EQ(0, CountDominant(px, rc, 0));
    const int redWidth = CountInk(px, rc, kWhite);

    // The rendered effects are kept between paints, but never past a change.
    label->SetTextColor(0xFF00A000);
    px = host.Capture();
    EXPECT_EQ(0, CountDominant(px, rc, 16));
    EXPECT_GT(CountDominant(px, rc, 8), 50);
    label->SetText(L"Red Red Red");
    px = host.Capture();
    // Three words instead of one have to leave more than twice the ink. CountInk ignores which
    // colour it is, so the change from red to green does not matter.
    EXPECT_GT(CountInk(px, rc, kWhite), redWidth * 2);
    label->SetEffectEnabled(false);  // plain drawing again: the disabled colour
    px = host.Capture();
    // The label has been disabled since it was built; the blue appears now because plain drawing,
    // unlike the effects, looks at that state.
    EXPECT_GT(CountDominant(px, rc, 0), 10);
    SaveOnFailure(px, L"label_effect_changes.bmp");
}

TEST(LabelPainting, ChineseFaceNamesReachTheEffectsFont)
{
    // "微软雅黑" is mapped to a Chinese font in the test prefix. Drawn through
    // the effects it must use the same face as the plain GDI drawing: the
    // same text takes (nearly) the same width of ink both ways.
    UiHost host(400, 200);
    // Escapes keep the face name and the text independent of the encoding in which the compiler
    // reads the source.
    const std::wstring face = L"\u5FAE\u8F6F\u96C5\u9ED1";
    const std::wstring text = L"\u4E2D\u6587\u6D4B\u8BD5\u6587\u5B57";
    ASSERT_TRUE(BuildStage(host, L"<Font id=\"1\" name=\"" + face + L"\" size=\"32\"/>",
                                 L"<Label name=\"gdi\" text=\"" + text + L"\" font=\"1\" height=\"60\" "
                                 L"textcolor=\"#FF000000\"/>"
                                 L"<Label name=\"gdiplus\" text=\"" + text + L"\" font=\"1\" height=\"60\" "
                                 L"textcolor=\"#FF000000\" enabledeffect=\"true\"/>",
                           400, 200));
    const Pixels px = host.Capture();
    // Returns the distance from the first inked column to the last, counting both, so gaps between
    // the characters do not matter. Ink in columns 20 to 210 gives 191; no ink at all gives 0. The
    // threshold of 80 leaves out faint anti-aliased edges.
    auto inkSpan = [&](const RECT& rc) {
        int first = -1, last = -1;
        for (int x = rc.left; x < rc.right; ++x) {
            const RECT column = {x, rc.top, x + 1, rc.bottom};
            if (CountInk(px, column, kWhite, 80) > 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return first < 0 ? 0 : last - first + 1;
    };
    const int gdi = inkSpan(host.Find(L"gdi")->GetBounds());
    const int gdiplus = inkSpan(host.Find(L"gdiplus")->GetBounds());
    // If neither label drew anything, both spans would be 0 and agree, so a real width is required
    // first.
    ASSERT_GT(gdi, 100);
    // A tenth of the plain width is allowed for differences between the two renderers: a span of
    // 190 may be off by 19.
    EXPECT_NEAR(gdi, gdiplus, gdi / 10);
    SaveOnFailure(px, L"label_chinese_face.bmp");
}

TEST(LabelPainting, GdiplusStartsOnceForTheWholeProcess)
{
    std::wstring many;
    // Forty labels of 6 px take 240 px, so they all fit into the window's 300 px and get painted.
    for (int i = 0; i < 40; ++i)
        many += L"<Label text=\"L" + std::to_wstring(i) + L"\" height=\"6\" enabledeffect=\"true\" "
                L"enabledshadow=\"true\"/>";
    // The first round's host and labels are gone when the second begins. The start count must
    // still be 1, so losing the last holder must not lead to another start.
    for (int round = 0; round < 2; ++round) {
        UiHost host(300, 300);
        ASSERT_TRUE(BuildStage(host, L"", many, 300, 300));
        host.Capture();
        EXPECT_EQ(1, GdiplusSession::StartupCount());
        // A lower bound, since the count belongs to the process and not to this window.
        EXPECT_GE(GdiplusSession::HolderCount(), 40);
    }
    // Labels that never draw effects hold nothing.
    EXPECT_EQ(0, GdiplusSession::HolderCount());
}

TEST(LabelPainting, EffectsKeepToTheClipAndLookAlikeInEveryBitmap)
{
    // The right label is wider than its 100 px column: its container clips it.
    UiHost host(400, 120);
    ASSERT_TRUE(BuildStage(host, L"<Font id=\"1\" name=\"Arial\" size=\"36\" bold=\"true\"/>",
                           L"<HorizontalLayout height=\"60\">"
                           L"  <Label name=\"whole\" text=\"MMMM\" font=\"1\" width=\"200\" enabledeffect=\"true\" "
                           L"         textcolor=\"#FF0000FF\" enabledshadow=\"true\" shadowoffset=\"2,45\"/>"
                           L"  <HorizontalLayout width=\"100\">"
                           L"    <Label name=\"cut\" text=\"MMMM\" font=\"1\" width=\"200\" enabledeffect=\"true\" "
                           L"           textcolor=\"#FF0000FF\"/>"
                           L"  </HorizontalLayout>"
                           L"</HorizontalLayout>",
                           400, 120));
    CControlUI* cut = host.Find(L"cut");
    ASSERT_NE(nullptr, cut);
    // The label keeps its full 200 px although its column has 100; if the layout shrank it,
    // nothing would be left to clip.
    ASSERT_EQ(200, cut->GetWidth());
    const Pixels window = host.Capture();
    // "whole" takes x 0 to 200, so "cut" starts at 200. Its visible part is 200 to 300, and the
    // 100 px after that would hold the rest of its text if the clip were ignored.
    const RECT inside = {cut->GetX(), 0, cut->GetX() + 100, 60};
    const RECT beyond = {cut->GetX() + 100, 0, 400, 120};
    EXPECT_GT(CountDominant(window, inside, 0), 50);
    // The low threshold makes even a faint anti-aliased edge outside the clip count.
    EXPECT_EQ(0, CountInk(window, beyond, kWhite, 10));

    // Painted into a top-down bitmap of its own (the window's buffer is
    // bottom-up), the picture is the same.
    const Pixels direct = host.PaintDirect(kWhite);
    ASSERT_EQ(window.Width(), direct.Width());
    // Pixels may differ by 2 per comparison, which absorbs rounding, but not one may be further
    // off. A picture drawn upside down or shifted by a row would differ along the letters' edges.
    int differing = 0;
    for (int y = 0; y < window.Height(); ++y)
        for (int x = 0; x < window.Width(); ++x)
            if (!window.IsNear(x, y, direct.At(x, y), 2))
                ++differing;
    EXPECT_EQ(0, differing);
    SaveOnFailure(window, L"label_effect_clip.bmp");
    SaveOnFailure(direct, L"label_effect_clip_direct.bmp");
}

// A label too large for an image of its effects to be worth the memory draws
// them straight into the paint buffer at each paint, keeping nothing.
TEST(LabelPainting, AHugeEffectLabelDrawsItsStrokeAtEachPaintAndKeepsNoImage)
{
    UiHost host(300, 100);
    // At four bytes a pixel, an image of 4000 x 4000 would take 64 million bytes. The text is
    // aligned to the top left with 10 px of padding, so that it falls into the small part the
    // 300x100 window shows.
    ASSERT_TRUE(BuildStage(host, L"<Font id=\"1\" name=\"Arial\" size=\"40\" bold=\"true\"/>",
                           L"<Label name=\"huge\" text=\"Huge\" font=\"1\" float=\"true\" pos=\"0,0,4000,4000\" "
                           L"align=\"left\" valign=\"top\" textpadding=\"10,10,0,0\" enabledeffect=\"true\" "
                           L"enabledstroke=\"true\" strokecolor=\"#FF00C000\" textcolor=\"#FFFFFFFF\"/>",
                           300, 100));
    auto* huge = host.FindAs<CLabelUI>(L"huge");
    ASSERT_NE(nullptr, huge);
    ASSERT_EQ(4000, huge->GetWidth());
    ASSERT_EQ(4000, huge->GetHeight());
    // The second round shows that the outline is drawn again although the first paint kept
    // nothing.
    for (int paint = 0; paint < 2; ++paint) {
        SCOPED_TRACE(paint);
        const Pixels px = host.Capture();
        EXPECT_GT(CountDominant(px, RECT{0, 0, 200, 80}, 8, 60), 100) << "the green outline";
        EXPECT_EQ(0u, huge->CachedEffectBytes());
        SaveOnFailure(px, L"label_huge.bmp");
    }
    // A smaller label that fits the cache keeps its image, as before.
    huge->SetFixedWidth(300);
    huge->SetFixedHeight(100);
    host.Settle();
    ASSERT_EQ(300, huge->GetWidth()) << "laid out again";
    // The image is made during painting, so a capture has to come before its size can be checked.
    host.Capture();
    EXPECT_GT(huge->CachedEffectBytes(), 0u);
}
