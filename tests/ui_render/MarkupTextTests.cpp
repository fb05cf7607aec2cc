// Tagged text: fonts, colours, links, raw mode, ellipsis, wrapping, images and
// the link capacity. Glyph pixels depend on the font rasteriser, so the tests
// assert on geometry (ink boxes, measured sizes) and colours, and compare
// renderings of equivalent texts with each other.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/ui_harness/PngFixture.h"
#include "tests/ui_harness/RenderCanvas.h"
#include "tests/ui_harness/TempFolder.h"
#include "ui_framework/core/CPaintClip.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

using SkinUI::CPaintClip;
using SkinUI::CSkinManager;
using SkinUI::CSkinPainter;
using namespace UiTest;

namespace {

// Runs tagged strings through CSkinPainter::DrawMarkupText and checks the pixels, the returned
// link arrays or the measured rectangle. Draw and Measure wrap the same call, with Measure adding
// DT_CALCRECT, so a width from Measure can predict where Draw puts its ink. Metrics and PlainWidth
// ask GDI directly with the same font, which gives expected values that don't come from the markup
// code. The fixture's font entry has to exist before these helpers run, because they all refer to
// it through kFont.
const int kFont = 1;
// Colours are 0xAARRGGBB with alpha in the top byte, not the 0x00BBGGRR order of a GDI COLORREF.
const DWORD kWhite = 0xFFFFFFFF;
const DWORD kBlack = 0xFF000000;

// Compares size only, so two ink boxes that start at different positions still match.
bool SameWidthAndHeight(const RECT& a, const RECT& b)
{
    return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

class MarkupText : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running without its font. The link colour is
    // pure blue and the hover colour pure red, far from each other and from the black text, so
    // counting pixels near one colour doesn't pick up another.
    void SetUp() override
    {
        ASSERT_NE(manager.CreateFontEntry(kFont, L"Arial", 18, false, false, false), nullptr);
        manager.SetLinkColor(0xFF0000FF);
        manager.SetLinkHoverColor(0xFFFF0000);
    }

    // The count parameter works both ways: it enters as the capacity of the two arrays and leaves
    // as the number of links recorded, which is the return value. The rectangle is taken by value,
    // so the caller's copy stays as it was.
    int Draw(RenderCanvas& canvas, RECT rc, LPCWSTR text, UINT style, RECT* rects = nullptr,
             CUiString* texts = nullptr, int capacity = 0)
    {
        int count = capacity;
        CSkinPainter::DrawMarkupText(canvas.dc(), &manager, rc, text, kBlack, rects, texts, count, kFont, style);
        return count;
    }

    // DT_CALCRECT makes the painter write the measured size back into rc instead of drawing, so a
    // 4 by 4 canvas is enough to supply a DC. A style passed in replaces DT_SINGLELINE, so 0 means
    // several lines without word wrap. The default width of 9999 is meant to leave the text
    // uncapped.
    RECT Measure(LPCWSTR text, UINT style = DT_SINGLELINE, int width = 9999)
    {
        RenderCanvas scratch(4, 4);
        RECT rc = {0, 0, width, 1000};
        int none = 0;
        CSkinPainter::DrawMarkupText(scratch.dc(), &manager, rc, text, kBlack, nullptr, nullptr, none, kFont,
                                     style | DT_CALCRECT);
        return rc;
    }

    // The old font is selected again before the canvas goes away, so the manager's font isn't left
    // selected in a DC that is being destroyed.
    TEXTMETRICW Metrics()
    {
        RenderCanvas scratch(4, 4);
        HGDIOBJ old = SelectObject(scratch.dc(), manager.GetFontHandle(kFont));
        TEXTMETRICW tm;
        GetTextMetricsW(scratch.dc(), &tm);
        SelectObject(scratch.dc(), old);
        return tm;
    }

    // Measures each character as written in the base font. Tags would count as text, so callers
    // pass the bare words.
    int PlainWidth(LPCWSTR text)
    {
        RenderCanvas scratch(4, 4);
        HGDIOBJ old = SelectObject(scratch.dc(), manager.GetFontHandle(kFont));
        SIZE size;
        GetTextExtentPoint32W(scratch.dc(), text, static_cast<int>(wcslen(text)), &size);
        SelectObject(scratch.dc(), old);
        return size.cx;
    }

    // GoogleTest builds a new fixture for each test, so fonts and link colours added here don't
    // reach the next one. The skin folder and language texts are set through the class, not
    // through this object.
    CSkinManager manager;
};

}  // namespace

TEST_F(MarkupText, MeasuringGivesTheTextSize)
{
    const TEXTMETRICW tm = Metrics();
    RECT rc = Measure(L"Hello");
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.top, 0);
    EXPECT_EQ(rc.right, PlainWidth(L"Hello"));
    // A line is as high as the font height plus external leading, whatever the ink covers. The
    // link, wrapping and image tests build on the same sum.
    EXPECT_EQ(rc.bottom, tm.tmHeight + tm.tmExternalLeading);

    // A "y" tag sets the line height; the width is capped by the rectangle.
    EXPECT_EQ(Measure(L"<y 40>Hello").bottom, 40);
    EXPECT_LE(Measure(L"Hello wide world", DT_SINGLELINE, 30).right, 30);
}

TEST_F(MarkupText, BoldRunSitsOnTheSameBaselineAsTheRest)
{
    RenderCanvas canvas(400, 50, kWhite);
    Draw(canvas, RECT{0, 0, 400, 50}, L"<b>Held</b> hold", DT_SINGLELINE);
    // The bold font was found or made among the manager's fonts.
    EXPECT_NE(manager.FindFontHandle(L"Arial", 18, true, false, false), nullptr);

    // The text was drawn from x = 0, so the measured bold width is also the column where the plain
    // run begins. The canvas is cut there and each half gets its own ink box.
    const int boldWidth = Measure(L"<b>Held</b>").right;
    EXPECT_GT(boldWidth, PlainWidth(L"Held"));  // bold letters are wider
    RenderCanvas left(boldWidth, 50, kWhite), right(400 - boldWidth, 50, kWhite);
    BitBlt(left.dc(), 0, 0, boldWidth, 50, canvas.dc(), 0, 0, SRCCOPY);
    BitBlt(right.dc(), 0, 0, 400 - boldWidth, 50, canvas.dc(), boldWidth, 0, SRCCOPY);
    const RECT boldInk = left.InkBox(kWhite);
    const RECT plainInk = right.InkBox(kWhite);
    // Both halves must hold ink first, or the comparisons of top and bottom would say nothing.
    ASSERT_LT(boldInk.left, boldInk.right);
    ASSERT_LT(plainInk.left, plainInk.right);
    EXPECT_EQ(boldInk.bottom, plainInk.bottom);  // one baseline (no descenders in either word)
    EXPECT_NEAR(boldInk.top, plainInk.top, 1);
}

TEST_F(MarkupText, LinkRecordsItsRectangleTextAndColour)
{
    RenderCanvas canvas(400, 40, kWhite);
    RECT rects[4] = {};
    CUiString texts[4];
    const int count = Draw(canvas, RECT{0, 0, 400, 40}, L"Go <a http://x/>here</a> now", DT_SINGLELINE, rects,
                           texts, 4);
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(texts[0] == L"http://x/");
    const TEXTMETRICW tm = Metrics();
    // The link starts where the untagged text before it ends, blank included.
    EXPECT_NEAR(rects[0].left, PlainWidth(L"Go "), 1);
    // Links are drawn underlined, so the same word in a "u" tag gives the expected right edge
    // without using a link.
    EXPECT_NEAR(rects[0].right, Measure(L"Go <u>here</u>").right, 1);
    EXPECT_EQ(rects[0].top, 0);
    EXPECT_EQ(rects[0].bottom, tm.tmHeight + tm.tmExternalLeading);
    // The word is in the link colour, and only the word.
    EXPECT_GT(canvas.CountNear(rects[0], 0xFF0000FF, 40), 10);
    EXPECT_EQ(canvas.CountNear(RECT{0, 0, rects[0].left, 40}, 0xFF0000FF, 40), 0);
    // Starts one pixel further right, matching the slack allowed for the right edge above.
    EXPECT_EQ(canvas.CountNear(RECT{rects[0].right + 1, 0, 400, 40}, 0xFF0000FF, 40), 0);
    // Underlined: ink on the row below the baseline across the whole word.
    EXPECT_GT(canvas.CountNear(RECT{rects[0].left, tm.tmAscent, rects[0].right, tm.tmHeight}, 0xFF0000FF, 40),
              (rects[0].right - rects[0].left) / 2);
}

TEST_F(MarkupText, LinkUnderTheMouseTakesTheHoverColour)
{
    // A window of its own so that the manager can follow the mouse; a window
    // filter takes the mouse messages, which leaves only the position noted.
    struct TakeMouseMoves : SkinUI::IMessageFilterUI {
        LRESULT FilterMessage(UINT message, WPARAM, LPARAM, BOOL& handled) override
        {
            handled = message == WM_MOUSEMOVE;
            return 0;
        }
    } filter;
    HWND hwnd = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 40, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    {
        // The inner scope ends the manager's life before DestroyWindow, while the window it is
        // bound to still exists.
        CSkinManager windowManager;
        windowManager.BindWindow(hwnd);
        ASSERT_NE(windowManager.CreateFontEntry(kFont, L"Arial", 18, false, false, false), nullptr);
        windowManager.SetLinkColor(0xFF0000FF);
        windowManager.SetLinkHoverColor(0xFFFF0000);
        windowManager.AddWindowFilter(&filter);

        RECT rects[2] = {};
        CUiString texts[2];
        // Each call refills the shared rects and texts and starts again with a capacity of 2,
        // since the painter overwrites count.
        auto draw = [&](RenderCanvas& canvas) {
            int count = 2;
            RECT rc = {0, 0, 400, 40};
            CSkinPainter::DrawMarkupText(canvas.dc(), &windowManager, rc, L"<a one>first</a> <a two>second</a>",
                                         kBlack, rects, texts, count, kFont, DT_SINGLELINE);
            return count;
        };
        RenderCanvas before(400, 40, kWhite);
        ASSERT_EQ(draw(before), 2);
        // Copied because later draws write into rects again.
        const RECT second = rects[1];

        LRESULT result = 0;
        // The text is drawn from the origin, so canvas coordinates serve directly as the client
        // coordinates of the mouse message. The middle of the rectangle keeps clear of its edges.
        const POINT over = {(second.left + second.right) / 2, (second.top + second.bottom) / 2};
        windowManager.HandleWindowMessage(WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y), result);
        // The hover colour is chosen while drawing, from the last noted mouse position, so the
        // same text has to be drawn again to show it.
        RenderCanvas hovered(400, 40, kWhite);
        ASSERT_EQ(draw(hovered), 2);
        EXPECT_GT(hovered.CountNear(second, 0xFFFF0000, 40), 10);
        EXPECT_EQ(hovered.CountNear(second, 0xFF0000FF, 40), 0);
        EXPECT_EQ(hovered.CountNear(rects[0], 0xFFFF0000, 40), 0);  // the other link keeps its colour
        EXPECT_GT(hovered.CountNear(rects[0], 0xFF0000FF, 40), 10);

        // A point to the right of both links. The message is handed straight to the manager, so it
        // doesn't matter that x = 390 lies beyond the 200 pixel wide window.
        windowManager.HandleWindowMessage(WM_MOUSEMOVE, 0, MAKELPARAM(390, 5), result);
        RenderCanvas away(400, 40, kWhite);
        draw(away);
        EXPECT_TRUE(SameImage(away, before));
        // The manager was given the address of a local object, so the filter is taken out before
        // either of them goes away.
        windowManager.RemoveWindowFilter(&filter);
    }
    DestroyWindow(hwnd);
}

TEST_F(MarkupText, ColourTagWithOrWithoutHashGivesTheSameColour)
{
    RenderCanvas withHash(100, 30, kWhite), withoutHash(100, 30, kWhite);
    Draw(withHash, RECT{0, 0, 100, 30}, L"<c #FF00A000>Mm</c>", DT_SINGLELINE);
    // Differs from the first text in two ways, no hash and braces for angle brackets, so equal
    // images cover both spellings.
    Draw(withoutHash, RECT{0, 0, 100, 30}, L"{c FF00A000}Mm{/c}", DT_SINGLELINE);
    EXPECT_TRUE(SameImage(withHash, withoutHash));
    EXPECT_GT(withHash.CountNear(RECT{0, 0, 100, 30}, 0xFF00A000, 30), 10);
    // No pixel near the default text colour may remain, which shows that the tag replaced it for
    // the whole run.
    EXPECT_EQ(withHash.CountNear(RECT{0, 0, 100, 30}, kBlack, 30), 0);
}

TEST_F(MarkupText, EllipsisEndsSingleLineTextThatIsTooWide)
{
    const wchar_t* text = L"Hello wonderful world of tagged text";
    const TEXTMETRICW tm = Metrics();
    RenderCanvas canvas(200, 40, kWhite);
    // The canvas is 80 pixels wider than the rectangle, so text running past x = 120 would show up
    // in the ink box.
    Draw(canvas, RECT{0, 0, 120, 40}, text, DT_SINGLELINE | DT_END_ELLIPSIS);
    const RECT ink = canvas.InkBox(kWhite);
    EXPECT_LE(ink.right, 120);
    // The ellipsis has to come close to the right edge; cutting the text much too early would fail
    // here.
    EXPECT_GT(ink.right, 100);
    // The last few pixels of ink are three dots sitting on the baseline.
    RenderCanvas tail(12, 40, kWhite);
    // The strip is taken back from the last ink column, not from the rectangle's edge, because the
    // dots may end a few pixels before 120.
    BitBlt(tail.dc(), 0, 0, 12, 40, canvas.dc(), ink.right - 12, 0, SRCCOPY);
    const RECT dots = tail.InkBox(kWhite);
    EXPECT_LE(dots.bottom - dots.top, 4);
    // The line starts at y = 0, so tmAscent is also the row of the baseline.
    EXPECT_NEAR(dots.bottom, tm.tmAscent, 2);

    // Without the flag the text is only cut: no dots at the end.
    canvas.Fill(kWhite);
    Draw(canvas, RECT{0, 0, 120, 40}, text, DT_SINGLELINE);
    const RECT cut = canvas.InkBox(kWhite);
    EXPECT_LE(cut.right, 120);
    tail.Fill(kWhite);
    BitBlt(tail.dc(), 0, 0, 12, 40, canvas.dc(), cut.right - 12, 0, SRCCOPY);
    const RECT letters = tail.InkBox(kWhite);
    EXPECT_GT(letters.bottom - letters.top, 4);
}

TEST_F(MarkupText, RawModeDrawsTagsAsTheCharactersTheyAreWrittenWith)
{
    RenderCanvas raw(300, 30, kWhite), braces(300, 30, kWhite), plain(300, 30, kWhite);
    // Only the outer "r" pair disappears; both the angle and the brace tags between must print.
    Draw(raw, RECT{0, 0, 300, 30}, L"<r><b>x</b>{c 0}</r>", DT_SINGLELINE);
    Draw(braces, RECT{0, 0, 300, 30}, L"{r}<b>x</b>{c 0}{/r}", DT_SINGLELINE);
    HGDIOBJ old = SelectObject(plain.dc(), manager.GetFontHandle(kFont));
    // With an opaque background TextOutW would also fill the character cells, and the reference
    // should hold glyphs only.
    SetBkMode(plain.dc(), TRANSPARENT);
    // 13 is the length of the literal: 3 for the opening tag, 1 for the x, 4 for the closing tag
    // and 5 for the brace tag.
    TextOutW(plain.dc(), 0, 0, L"<b>x</b>{c 0}", 13);
    SelectObject(plain.dc(), old);
    EXPECT_TRUE(SameImage(raw, plain));
    EXPECT_TRUE(SameImage(braces, plain));

    // Outside raw mode a brace between angle brackets (and the reverse) prints itself.
    RenderCanvas escaped(300, 30, kWhite), literal(300, 30, kWhite);
    // Should print as a{b<c, with each escape giving one character.
    Draw(escaped, RECT{0, 0, 300, 30}, L"a<{>b{<}c", DT_SINGLELINE);
    old = SelectObject(literal.dc(), manager.GetFontHandle(kFont));
    SetBkMode(literal.dc(), TRANSPARENT);
    TextOutW(literal.dc(), 0, 0, L"a", 1);
    // Each piece is placed at the summed widths of the pieces before it, as text split into
    // separate runs would be. Only the size of the ink is then compared.
    TextOutW(literal.dc(), PlainWidth(L"a"), 0, L"{", 1);
    TextOutW(literal.dc(), PlainWidth(L"a") + PlainWidth(L"{"), 0, L"b", 1);
    TextOutW(literal.dc(), PlainWidth(L"a") + PlainWidth(L"{") + PlainWidth(L"b"), 0, L"<", 1);
    TextOutW(literal.dc(), PlainWidth(L"a") + PlainWidth(L"{") + PlainWidth(L"b") + PlainWidth(L"<"), 0, L"c", 1);
    SelectObject(literal.dc(), old);
    EXPECT_TRUE(SameWidthAndHeight(escaped.InkBox(kWhite), literal.InkBox(kWhite)));
}

TEST_F(MarkupText, XTagMovesTheFollowingText)
{
    RenderCanvas plain(200, 30, kWhite), moved(200, 30, kWhite);
    Draw(plain, RECT{0, 0, 200, 30}, L"H", DT_SINGLELINE);
    Draw(moved, RECT{0, 0, 200, 30}, L"<x 20>H", DT_SINGLELINE);
    EXPECT_EQ(moved.InkBox(kWhite).left, plain.InkBox(kWhite).left + 20);
    // The gap counts as part of the measured width, just as it shifts the drawn ink.
    EXPECT_EQ(Measure(L"<x 20>H").right, PlainWidth(L"H") + 20);
}

TEST_F(MarkupText, LinksBeyondCapacityAreDrawnButNotReturned)
{
    RenderCanvas canvas(400, 30, kWhite);
    RECT rects[1] = {};
    CUiString texts[1];
    const int count = Draw(canvas, RECT{0, 0, 400, 30}, L"<a one>first</a> <a two>second</a>", DT_SINGLELINE,
                           rects, texts, 1);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(texts[0] == L"one");
    // The search starts 4 pixels after the first link, so the blue found there belongs to the
    // second one.
    EXPECT_GT(canvas.CountNear(RECT{rects[0].right + 4, 0, 400, 30}, 0xFF0000FF, 40), 10);

    // No arrays: links are drawn, none counted.
    canvas.Fill(kWhite);
    // The capacity of 8 is given with null arrays, so the missing arrays, not a zero capacity,
    // must keep the count at 0.
    EXPECT_EQ(Draw(canvas, RECT{0, 0, 400, 30}, L"<a one>first</a>", DT_SINGLELINE, nullptr, nullptr, 8), 0);
    EXPECT_GT(canvas.CountNear(RECT{0, 0, 400, 30}, 0xFF0000FF, 40), 10);
}

TEST_F(MarkupText, LinkWrappedOverTwoLinesGetsARectanglePerLine)
{
    // Room for two words and 4 pixels to spare, so the third word has to wrap.
    const int width = PlainWidth(L"word word") + 4;
    RenderCanvas canvas(200, 80, kWhite);
    RECT rects[4] = {};
    CUiString texts[4];
    const int count =
        Draw(canvas, RECT{0, 0, width, 80}, L"<a t>word word word</a>", DT_WORDBREAK, rects, texts, 4);
    // One link that wraps uses up two entries, each with the same target text, so capacity counts
    // rectangles rather than tags.
    ASSERT_EQ(count, 2);
    EXPECT_TRUE(texts[0] == L"t");
    EXPECT_TRUE(texts[1] == L"t");
    // The rectangles of neighbouring lines touch without a gap.
    EXPECT_EQ(rects[1].top, rects[0].bottom);
    EXPECT_EQ(rects[1].left, 0);
}

TEST_F(MarkupText, TextStaysInsideItsRectangleAndTheClip)
{
    RenderCanvas canvas(300, 60, kWhite);
    // The rectangle is 50 by 30 inside a larger canvas, so ink that escapes on any side can be
    // seen.
    Draw(canvas, RECT{10, 10, 60, 40}, L"A long line that cannot fit <b>at all</b>", DT_SINGLELINE);
    RECT ink = canvas.InkBox(kWhite);
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.right, 60);
    EXPECT_LE(ink.bottom, 40);

    // Plain text under a clip region.
    canvas.Fill(kWhite);
    {
        CPaintClip clip;
        CPaintClip::ClipToRect(canvas.dc(), RECT{20, 5, 80, 25}, clip);
        RECT rc = {0, 0, 300, 60};
        CSkinPainter::DrawPlainText(canvas.dc(), &manager, rc, L"Clipped plain text runs on", kBlack, kFont,
                                    DT_SINGLELINE);
    }
    ink = canvas.InkBox(kWhite);
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.right, 80);
    EXPECT_LE(ink.bottom, 25);
    EXPECT_GT(ink.right, ink.left);

    // The clip of the DC is given back after tagged text.
    canvas.Fill(kWhite);
    // The 10 by 10 rectangle is far from the pixel at (200, 50) checked below. That pixel can turn
    // black only if drawing the text left no narrow clip behind.
    Draw(canvas, RECT{0, 0, 10, 10}, L"x", DT_SINGLELINE);
    CSkinPainter::FillColor(canvas.dc(), RECT{0, 0, 300, 60}, kBlack);
    EXPECT_TRUE(PixelIs(canvas, 200, 50, kBlack, 0));
}

TEST_F(MarkupText, WordBreakWrapsAtBlanksAndNewLineTagsBreakLines)
{
    const TEXTMETRICW tm = Metrics();
    const int lineHeight = tm.tmHeight + tm.tmExternalLeading;
    // Fits two words with 2 pixels to spare, so three words need exactly two lines.
    const int width = PlainWidth(L"aaaa bbbb") + 2;
    RECT rc = Measure(L"aaaa bbbb cccc", DT_WORDBREAK, width);
    EXPECT_EQ(rc.bottom, 2 * lineHeight);
    EXPECT_LE(rc.right, width);

    RenderCanvas canvas(200, 100, kWhite);
    Draw(canvas, RECT{0, 0, width, 100}, L"aaaa bbbb cccc", DT_WORDBREAK);
    RenderCanvas second(200, lineHeight, kWhite);
    BitBlt(second.dc(), 0, 0, 200, lineHeight, canvas.dc(), 0, lineHeight, SRCCOPY);
    RECT ink = second.InkBox(kWhite);
    EXPECT_LE(ink.left, 2);  // "cccc" starts the second line at the left edge
    // The ink is no wider than one word, so nothing from the first line was carried over with
    // "cccc".
    EXPECT_LT(ink.right, PlainWidth(L"cccc") + 2);

    EXPECT_EQ(Measure(L"one<n>two", 0, 400).bottom, 2 * lineHeight);
    EXPECT_EQ(Measure(L"one\ntwo", 0, 400).bottom, 2 * lineHeight);
    EXPECT_EQ(Measure(L"one<n>two", DT_SINGLELINE, 400).bottom, lineHeight);  // ignored on one line
    // The ignored tag leaves no blank in its place, so the width is that of the joined words.
    EXPECT_EQ(Measure(L"one<n>two", DT_SINGLELINE, 400).right, PlainWidth(L"onetwo"));
    // A paragraph starts a new line and adds its spacing.
    EXPECT_EQ(Measure(L"one<p 6>two</p>", 0, 400).bottom, lineHeight + lineHeight + 6);
}

TEST_F(MarkupText, AlignmentPlacesSingleAndMultipleLines)
{
    RenderCanvas canvas(300, 60, kWhite);
    Draw(canvas, RECT{0, 0, 300, 60}, L"Mid", DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    RECT ink = canvas.InkBox(kWhite);
    // The ink box leaves out the blank margins of the glyphs, so its middle may be a few pixels
    // off. The vertical check allows more because ink doesn't fill the line height evenly.
    EXPECT_NEAR((ink.left + ink.right) / 2, 150, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 30, 6);

    canvas.Fill(kWhite);
    Draw(canvas, RECT{0, 0, 300, 60}, L"Right", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
    ink = canvas.InkBox(kWhite);
    EXPECT_NEAR(ink.right, 300, 3);
    EXPECT_GT(ink.top, 30);

    // Each line of multi-line text is centred on its own.
    canvas.Fill(kWhite);
    Draw(canvas, RECT{0, 0, 300, 60}, L"ab\nabcdefgh", DT_CENTER);
    // Leaves out external leading so that the strip can't reach into the second line.
    const int lineHeight = Metrics().tmHeight;
    RenderCanvas first(300, lineHeight, kWhite);
    BitBlt(first.dc(), 0, 0, 300, lineHeight, canvas.dc(), 0, 0, SRCCOPY);
    ink = first.InkBox(kWhite);
    // If the two lines were centred as one block, "ab" would begin at the left edge of the longer
    // line and its middle would lie well left of 150.
    EXPECT_NEAR((ink.left + ink.right) / 2, 150, 3);

    // Too wide for its rectangle: starts at the left edge with the ellipsis.
    canvas.Fill(kWhite);
    // Centring a line wider than its rectangle would give a start left of 0 and hide the first
    // letters.
    Draw(canvas, RECT{0, 0, 60, 60}, L"Much too wide to centre", DT_SINGLELINE | DT_CENTER | DT_END_ELLIPSIS);
    ink = canvas.InkBox(kWhite);
    EXPECT_LE(ink.left, 2);
    EXPECT_LE(ink.right, 60);
}

TEST_F(MarkupText, ImagesSitOnTheLineAndFramesAreCut)
{
    TempFolder folder;
    folder.Write(L"dot.png", MakePng(10, 10, std::vector<DWORD>(100, 0xFFFF0000)));
    std::vector<DWORD> strip(200);
    // Pixels are stored row by row, 20 to a row: x = 12, y = 3 is index 72 and falls in the blue
    // half.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            strip[y * 20 + x] = x < 10 ? 0xFFFF0000 : 0xFF0000FF;
    folder.Write(L"strip.png", MakePng(20, 10, strip));
    // Has to come before the first image tag is drawn, because the tags name files relative to
    // this folder.
    CSkinManager::SetSkinFolder(folder.Path().c_str());

    const TEXTMETRICW tm = Metrics();
    const int lineHeight = tm.tmHeight + tm.tmExternalLeading;
    RenderCanvas canvas(200, 60, kWhite);
    Draw(canvas, RECT{0, 0, 200, 60}, L"A<i dot.png>B", DT_SINGLELINE);
    const int x = PlainWidth(L"A");
    // Bottom-aligned on the line, right after the "A".
    EXPECT_TRUE(RegionIs(canvas, RECT{x, lineHeight - 10, x + 10, lineHeight}, 0xFFFF0000, 0));
    // The image adds exactly its own 10 pixels, with no spacing on either side.
    EXPECT_EQ(Measure(L"A<i dot.png>B").right, PlainWidth(L"AB") + 10);

    // Frame 1 of 2 is the right half; the "v" tag moves the image to the top.
    canvas.Fill(kWhite);
    Draw(canvas, RECT{0, 0, 200, 60}, L"<v top><i strip.png 2 1></v>A", DT_SINGLELINE);
    EXPECT_TRUE(RegionIs(canvas, RECT{0, 0, 10, 10}, 0xFF0000FF, 0));
    EXPECT_EQ(canvas.CountNear(RECT{0, 0, 200, 60}, 0xFFFF0000, 10), 0);

    // The description form and an image that cannot be loaded (no room taken).
    EXPECT_EQ(Measure(L"<i file='dot.png'>").right, 10);
    // The letters close up as if the tag weren't there.
    EXPECT_EQ(Measure(L"A<i nothing.png>B").right, PlainWidth(L"AB"));
    // A tall image raises the line height.
    folder.Write(L"tall.png", MakePng(4, 60, std::vector<DWORD>(240, 0xFF00FF00)));
    // The line takes the larger of text height and image height, here the 60 rows of the image.
    EXPECT_EQ(Measure(L"A<i tall.png>").bottom, 60);
}

TEST_F(MarkupText, LanguageTokensAndFontTagsResolveThroughTheManager)
{
    CSkinManager::AddLanguageText(12, L"Held");
    RenderCanvas token(200, 30, kWhite), text(200, 30, kWhite);
    // The brace after the percent sign belongs to the token and must not be read as the start of a
    // tag.
    Draw(token, RECT{0, 0, 200, 30}, L"%{12}", DT_SINGLELINE);
    Draw(text, RECT{0, 0, 200, 30}, L"Held", DT_SINGLELINE);
    EXPECT_TRUE(SameImage(token, text));

    ASSERT_NE(manager.CreateFontEntry(7, L"Arial", 30, false, false, false), nullptr);
    EXPECT_GT(Measure(L"<f 7>Held</f>").bottom, Measure(L"Held").bottom);
    // Both sides use Arial 30, so the extra width comes from bold alone. No such bold entry was
    // created above, so measuring the tag has to supply it, as the next check confirms.
    EXPECT_GT(Measure(L"<f Arial 30 bold>Held</f>").right, Measure(L"<f 7>Held</f>").right);
    EXPECT_NE(manager.FindFontHandle(L"Arial", 30, true, false, false), nullptr);
    // After the closing tag the default font is back.
    EXPECT_EQ(Measure(L"<f 7>H</f>eld").right - Measure(L"<f 7>H</f>").right, PlainWidth(L"eld"));
}

TEST_F(MarkupText, MalformedAndHostileTextNeverEscapesItsLimits)
{
    std::wstring deep;
    // Opens 6000 tags and closes none, to test that nesting depth alone can't break the drawing.
    for (int i = 0; i < 2000; ++i)
        deep += L"<b><c #FF0000FF><a x>";
    deep += L"end";
    // Covers tags cut short, closing tags without an opening one, missing or negative numbers, an
    // unknown font and line breaks without text.
    const std::wstring cases[] = {
        L"<b", L"{c", L"<a", L"</", L"<", L"{", L"<>", L"{}", L"<<<>>>", L"</a></b></c></p></v></f></i></u>",
        L"<a never closed", L"<a x>unclosed link", L"<i>", L"<i  >", L"<p>", L"<p -50>x", L"<x -500>x",
        L"<y -20>x", L"<y 0>x", L"<f 99999>x", L"<f >x", L"<i x 0 -3>", L"<r>never closed", L"<c>x",
        L"\r\n\r\n", deep,
    };
    RECT rects[2] = {};
    CUiString texts[2];
    for (const std::wstring& text : cases) {
        RenderCanvas canvas(200, 60, kWhite);
        // The rectangle keeps a margin of 20 at the sides and 10 above and below, so overruns in
        // any direction leave visible ink.
        const int count = Draw(canvas, RECT{20, 10, 180, 50}, text.c_str(), DT_WORDBREAK | DT_END_ELLIPSIS,
                               rects, texts, 2);
        EXPECT_GE(count, 0);
        EXPECT_LE(count, 2);
        const RECT ink = canvas.InkBox(kWhite);
        // Some of these texts may draw nothing, and an empty ink box has no edges to check.
        if (ink.right > ink.left) {
            EXPECT_GE(ink.left, 20);
            EXPECT_LE(ink.right, 180);
            EXPECT_GE(ink.top, 10);
            EXPECT_LE(ink.bottom, 50);
        }
    }

    // Random mixes of tag characters.
    const wchar_t alphabet[] = L"<>{}/abcfinpsuvxyr #0129F\n ";
    // The fixed seed repeats the same strings on each run with the same C runtime, so a failing
    // round can be reproduced.
    srand(7);
    for (int round = 0; round < 300; ++round) {
        std::wstring text;
        const int length = rand() % 60;
        // The -1 leaves out the literal's terminating null, which would otherwise end some strings
        // early.
        for (int i = 0; i < length; ++i)
            text += alphabet[rand() % (sizeof(alphabet) / sizeof(alphabet[0]) - 1)];
        RenderCanvas canvas(120, 40, kWhite);
        // Odd rounds use a single line and even rounds wrap, so both layouts meet random text.
        const int count = Draw(canvas, RECT{0, 0, 120, 40}, text.c_str(), round % 2 ? DT_SINGLELINE : DT_WORDBREAK,
                               rects, texts, 2);
        ASSERT_LE(count, 2);
        ASSERT_GE(count, 0);
    }

    // Null text, no manager or an empty rectangle draw nothing and find no links.
    RenderCanvas canvas(50, 50, kWhite);
    // Set to 2 again before each call. A 0 left by the previous call would let the next check pass
    // even if the painter never touched count.
    int count = 2;
    RECT rc = {0, 0, 50, 50};
    CSkinPainter::DrawMarkupText(canvas.dc(), &manager, rc, nullptr, kBlack, rects, texts, count, kFont, 0);
    EXPECT_EQ(count, 0);
    count = 2;
    CSkinPainter::DrawMarkupText(canvas.dc(), nullptr, rc, L"<a x>x</a>", kBlack, rects, texts, count, kFont, 0);
    EXPECT_EQ(count, 0);
    count = 2;
    // Has height but no width, since left and right are both 10.
    RECT empty = {10, 10, 10, 40};
    CSkinPainter::DrawMarkupText(canvas.dc(), &manager, empty, L"<a x>x</a>", kBlack, rects, texts, count, kFont,
                                 0);
    EXPECT_EQ(count, 0);
    // The three calls share one canvas, so this single check shows that none of them drew
    // anything.
    EXPECT_TRUE(RegionIs(canvas, rc, kWhite, 0));
}
