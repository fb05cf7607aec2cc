// Texts with links: the links the painter reports (at most eight), the hand
// cursor, the hot link, "link" notifications on release over a link, and
// what happens when tags are not shown, the text is emptied or disabled.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CTextUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// Integer midpoint. For a non-empty rectangle it stays inside even at one pixel wide (left 10,
// right 11 gives 10), so a click there hits the link.
POINT Centre(const RECT& rc) { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

// Ten links "L0" .. "L9" in one wide line, each a different target.
std::wstring TenLinks()
{
    std::wstring text;
    // Each pass adds, for i = 3, "{a t3}L3{/a} ". The target "t3" differs from the shown "L3", so
    // a test can tell the two apart, and the trailing blank leaves a gap between neighbouring
    // rectangles.
    for (int i = 0; i < 10; ++i)
        text += L"{a t" + std::to_wstring(i) + L"}L" + std::to_wstring(i) + L"{/a} ";
    return text;
}

// A 600x100 window holding one text control "t" (and a label "other" below).
CTextUI* Stage(UiHost& host, const std::wstring& attributes)
{
    // The attributes go into the markup unescaped, so callers must pass complete name="value"
    // pairs. A failed build gives null, which the tests catch with ASSERT_NE before they use the
    // control.
    if (!host.Build(WindowMarkup(L"<VerticalLayout bkcolor=\"#FFFFFFFF\"><Text name=\"t\" height=\"40\" " + attributes +
                                     L"/><Label name=\"other\" text=\"other\"/></VerticalLayout>",
                                 600, 100)
                        .c_str()))
        return nullptr;
    // Links are known only once the text has been painted, so the window has to settle before a
    // test reads counts or rectangles.
    host.Settle();
    return host.FindAs<CTextUI>(L"t");
}

// Counts by notification name, whoever sent it, since the recorder was last cleared. Tests that
// click repeatedly must clear it or allow for the earlier clicks.
int LinkCount(UiHost& host) { return host.Recorder().Count(L"link"); }

}  // namespace

TEST(TextLinks, TenLinksReportTheFirstEightAndOnlyThoseAreClickable)
{
    UiHost host(600, 100);
    CTextUI* text = Stage(host, L"showhtml=\"true\" text=\"" + TenLinks() + L"\"");
    ASSERT_NE(nullptr, text);
    ASSERT_EQ(8, text->GetLinkCount());
    // Compared for equality, so any further behaviour flag on a text with links would fail here
    // too.
    EXPECT_EQ(static_cast<UINT>(BehaviourSetCursor), text->GetBehaviourFlags());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(L"t" + std::to_wstring(i), std::wstring(text->GetLinkTarget(i).GetData()));
        const RECT rc = text->GetLinkRect(i);
        ASSERT_FALSE(::IsRectEmpty(&rc)) << i;
        if (i > 0)
            EXPECT_GT(rc.left, text->GetLinkRect(i - 1).right) << i;  // in order, one line
        // Clearing on every pass ties the single notification expected below to this click alone.
        host.Recorder().Clear();
        const POINT pt = Centre(rc);
        host.Click(pt.x, pt.y);
        // Has to be an ASSERT: the lines below dereference Last(), which needs a recorded "link".
        ASSERT_EQ(1, LinkCount(host)) << i;
        EXPECT_EQ(static_cast<WPARAM>(i), host.Recorder().Last(L"link")->wParam);
        EXPECT_EQ(text, host.Recorder().Last(L"link")->sender);
    }
    // The ninth and tenth links are drawn after the eighth: clicking there,
    // or on the blank between links, sends nothing.
    host.Recorder().Clear();
    const RECT eighth = text->GetLinkRect(7);
    const int y = Centre(eighth).y;
    // Twenty clicks, at 2, 5, ... 59 pixels right of the eighth link. The small step makes them
    // land on the blank as well as on the letters of the links that are drawn but not reported.
    for (int x = eighth.right + 2; x < eighth.right + 60; x += 3)
        host.Click(x, y);
    EXPECT_EQ(0, LinkCount(host));
}

TEST(TextLinks, ALinkIsReportedOnReleaseNotOnPress)
{
    UiHost host(600, 100);
    CTextUI* text = Stage(host, L"showhtml=\"true\" text=\"see {a first}one{/a} and {a second}two{/a}\"");
    ASSERT_NE(nullptr, text);
    ASSERT_EQ(2, text->GetLinkCount());
    const POINT second = Centre(text->GetLinkRect(1));
    // Press and release are sent separately here, because Click would hide which of the two sends
    // the notification.
    host.LeftDown(second.x, second.y);
    EXPECT_EQ(0, LinkCount(host));
    host.LeftUp(second.x, second.y);
    ASSERT_EQ(1, LinkCount(host));
    EXPECT_EQ(1u, host.Recorder().Last(L"link")->wParam);
    // Pressed on the first link and released on the second: the second counts.
    const POINT first = Centre(text->GetLinkRect(0));
    host.Recorder().Clear();
    host.LeftDown(first.x, first.y);
    // MK_LBUTTON marks the button as still held, so this is a drag from one link to the other and
    // not a plain hover.
    host.MouseMove(second.x, second.y, MK_LBUTTON);
    host.LeftUp(second.x, second.y);
    ASSERT_EQ(1, LinkCount(host));
    EXPECT_EQ(1u, host.Recorder().Last(L"link")->wParam);
    // Released on plain text: nothing.
    host.Recorder().Clear();
    // Three pixels from the left edge is just past the default side padding of 2, so the click
    // falls on "see".
    host.Click(text->GetX() + 3, second.y);
    EXPECT_EQ(0, LinkCount(host));
}

TEST(TextLinks, TheLinkUnderTheMouseIsHotUntilTheMouseLeavesIt)
{
    UiHost host(600, 100);
    CTextUI* text = Stage(host, L"showhtml=\"true\" text=\"see {a first}one{/a} and {a second}two{/a}\"");
    ASSERT_NE(nullptr, text);
    ASSERT_EQ(2, text->GetLinkCount());
    // -1 stands for no hot link; 0 would be the first link.
    EXPECT_EQ(-1, text->GetHotLink());
    const POINT second = Centre(text->GetLinkRect(1));
    host.MouseMove(second.x, second.y);
    EXPECT_EQ(1, text->GetHotLink());
    host.MouseMove(text->GetX() + 3, second.y);
    EXPECT_EQ(-1, text->GetHotLink());
    host.MouseMove(second.x, second.y);
    EXPECT_EQ(1, text->GetHotLink());
    // Moving to the label leaves the control altogether, a different path from moving onto plain
    // text inside it as above.
    const POINT elsewhere = Centre(host.Find(L"other")->GetBounds());
    host.MouseMove(elsewhere.x, elsewhere.y);
    EXPECT_EQ(-1, text->GetHotLink());
}

TEST(TextLinks, WithoutTagsThereAreNoLinksEvenJustAfterSwitchingThemOff)
{
    UiHost host(600, 100);
    const std::wstring body = L"text=\"see {a first}one{/a} and {a second}two{/a}\"";
    {
        // The inner block ends the life of this pointer before Stage builds new markup in the same
        // host, so it can't be used by mistake afterwards.
        CTextUI* plain = Stage(host, body);
        ASSERT_NE(nullptr, plain);
        EXPECT_EQ(0, plain->GetLinkCount());
        EXPECT_EQ(0u, plain->GetBehaviourFlags());
    }
    CTextUI* text = Stage(host, L"showhtml=\"true\" " + body);
    ASSERT_NE(nullptr, text);
    ASSERT_EQ(2, text->GetLinkCount());
    // Kept now, while the link is reported, since the clicks below aim at the place where it used
    // to be.
    const POINT first = Centre(text->GetLinkRect(0));

    // Switched off at run time: the old rectangles must not be hit, neither
    // before the next paint nor after it.
    text->SetShowHtml(false);
    host.Click(first.x, first.y);
    EXPECT_EQ(0, LinkCount(host));
    host.Settle();
    EXPECT_EQ(0, text->GetLinkCount());
    EXPECT_EQ(0u, text->GetBehaviourFlags());
    host.Click(first.x, first.y);
    EXPECT_EQ(0, LinkCount(host));

    // Back on: the links return with the next paint.
    text->SetShowHtml(true);
    host.Settle();
    EXPECT_EQ(2, text->GetLinkCount());
    // The old point works again because the same text is laid out in the same place. The recorder
    // was never cleared, so the 1 below is the total for the whole test.
    host.Click(first.x, first.y);
    EXPECT_EQ(1, LinkCount(host));
}

TEST(TextLinks, EmptyingTheTextClearsTheLinksAtTheNextPaint)
{
    UiHost host(600, 100);
    CTextUI* text = Stage(host, L"showhtml=\"true\" text=\"{a x}link{/a}\"");
    ASSERT_NE(nullptr, text);
    ASSERT_EQ(1, text->GetLinkCount());
    const POINT pt = Centre(text->GetLinkRect(0));
    text->SetText(L"");
    host.Settle();
    EXPECT_EQ(0, text->GetLinkCount());
    host.Click(pt.x, pt.y);
    EXPECT_EQ(0, LinkCount(host));
}

TEST(TextLinks, ADisabledTextDrawsInTheDisabledColourAndOffersNoLinks)
{
    UiHost host(600, 100);
    CTextUI* text = Stage(host, L"showhtml=\"true\" text=\"see {a x}link{/a} here\" textcolor=\"#FF000000\" "
                                L"disabledtextcolor=\"#FFFF0000\"");
    ASSERT_NE(nullptr, text);
    ASSERT_EQ(1, text->GetLinkCount());
    const POINT pt = Centre(text->GetLinkRect(0));
    text->SetEnabled(false);
    host.MouseMove(pt.x, pt.y);
    EXPECT_EQ(-1, text->GetHotLink());
    host.Click(pt.x, pt.y);
    EXPECT_EQ(0, LinkCount(host));
    const Pixels px = host.Capture();
    EXPECT_EQ(0u, text->GetBehaviourFlags());
    RECT rc = text->GetBounds();
    rc.right = rc.left + 30;  // "see", before the link
    // Colours are given without alpha, and the last argument lets smoothed pixels count as near.
    // Finding red but nothing near black shows that the disabled colour replaced the normal one.
    EXPECT_GT(px.CountNear(rc, 0xFF0000, 40), 5);
    EXPECT_EQ(0, px.CountNear(rc, 0x000000, 40));
    if (::testing::Test::HasFailure())
        px.SaveBmp(L"text_disabled.bmp");
}

TEST(TextLinks, TextsStartWordWrappedAtTheTopLeftWithSidePadding)
{
    CTextUI text;
    // DT_LEFT and DT_TOP are both 0, so equality with DT_WORDBREAK alone also proves left and top
    // alignment.
    EXPECT_EQ(static_cast<UINT>(DT_WORDBREAK), text.GetTextStyle());
    const RECT padding = text.GetTextPadding();
    EXPECT_EQ(2, padding.left);
    EXPECT_EQ(0, padding.top);
    EXPECT_EQ(2, padding.right);
    EXPECT_EQ(0, padding.bottom);
    EXPECT_STREQ(L"Text", text.GetClassTag());
    EXPECT_EQ(&text, text.QueryInterfaceByName(L"Text"));
    // The cast yields the address of the CLabelUI base, which need not equal that of the whole
    // object.
    EXPECT_EQ(static_cast<CLabelUI*>(&text), text.QueryInterfaceByName(L"Label"));
    EXPECT_EQ(nullptr, text.QueryInterfaceByName(L"Button"));
}

TEST(TextLinks, TheHandCursorShowsOverLinksOnly)
{
    UiHost host(600, 100);
    CTextUI* text = Stage(host, L"showhtml=\"true\" text=\"see {a x}link{/a} here\"");
    ASSERT_NE(nullptr, text);
    ASSERT_EQ(1, text->GetLinkCount());
    HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND);
    // Resets the cursor to the arrow first, so a hand left by an earlier call can't pass for a new
    // one, then hands the event straight to the control without moving the real mouse.
    auto cursorAt = [&](POINT pt) {
        ::SetCursor(arrow);
        TUiEvent event;
        event.Type = TUiEventType::SetCursor;
        event.pSender = text;
        event.ptMouse = pt;
        text->HandleEvent(event);
        return ::GetCursor();
    };
    // Handles can be compared because LoadCursorW returns the shared system cursor for a
    // predefined id.
    EXPECT_EQ(hand, cursorAt(Centre(text->GetLinkRect(0))));
    EXPECT_NE(hand, cursorAt(POINT{text->GetX() + 3, Centre(text->GetLinkRect(0)).y}));
    // No settling follows, so the check covers the time before the next paint.
    text->SetShowHtml(false);
    EXPECT_NE(hand, cursorAt(Centre(text->GetLinkRect(0))));
}

TEST(TextLinks, TheHotLinkIsDrawnInTheWindowsHoverColour)
{
    UiHost host(600, 100);
    // Set before the text is built, so the first paint already uses them. Both values are opaque
    // ARGB: blue for links, red for the hot one.
    host.Manager().SetLinkColor(0xFF0000FF);
    host.Manager().SetLinkHoverColor(0xFFFF0000);
    CTextUI* text = Stage(host, L"showhtml=\"true\" text=\"see {a first}one{/a} and {a second}two{/a}\"");
    ASSERT_NE(nullptr, text);
    ASSERT_EQ(2, text->GetLinkCount());
    const RECT first = text->GetLinkRect(0);
    const RECT second = text->GetLinkRect(1);
    Pixels px = host.Capture();
    // The baseline: without a mouse over it the link is blue with no red, so red found later must
    // come from hovering.
    EXPECT_GT(px.CountNear(second, 0x0000FF, 40), 5);
    EXPECT_EQ(0, px.CountNear(second, 0xFF0000, 40));

    const POINT pt = Centre(second);
    host.MouseMove(pt.x, pt.y);
    // Replaces the first picture, so a failure saves the hovered state.
    px = host.Capture();
    EXPECT_GT(px.CountNear(second, 0xFF0000, 40), 5);
    EXPECT_EQ(0, px.CountNear(second, 0x0000FF, 40));
    EXPECT_EQ(0, px.CountNear(first, 0xFF0000, 40));  // only the hot one
    if (::testing::Test::HasFailure())
        px.SaveBmp(L"text_hot_link.bmp");
}
