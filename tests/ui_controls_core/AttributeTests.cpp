// Attribute texts of controls, containers and scroll bars: number lists that
// stop at the end of the text, colours, flags, attribute lists and the
// custom-attribute store.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui_controls_core/TestControls.h"
#include "tests/ui_harness/UiHarness.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// Copying into a std::wstring makes EXPECT_EQ compare the characters, not the pointers, and print
// both texts on failure.
std::wstring Str(const CUiString& s) { return s.GetData(); }

// Compares a RECT with four edges given in left, top, right, bottom order.
bool RectEq(const RECT& r, int l, int t, int rr, int b) { return r.left == l && r.top == t && r.right == rr && r.bottom == b; }

}  // namespace

// Numbers are read left to right until the text ends: missing ones come out as 0 and extra ones
// are ignored, so "1,2,3" gives 1, 2, 3, 0 and a sixth number has no effect.
TEST(ControlAttributes, NumberListsStopAtTheEndOfTheText)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        RECT expected;  // what the attribute stored, per case
    };
    // "bordersize" has a rule of its own: a single number applies to all four sides, so "2" gives
    // 2, 2, 2, 2. A separator after the number makes it a list, and "3," gives 3, 0, 0, 0.
    const Case cases[] = {
        {L"padding", L"1,2,3,4", {1, 2, 3, 4}},
        {L"padding", L"1,2,3", {1, 2, 3, 0}},
        {L"padding", L"7", {7, 0, 0, 0}},
        {L"padding", L"", {0, 0, 0, 0}},
        {L"padding", L"1,2,3,4,5,6", {1, 2, 3, 4}},
        {L"padding", L"1,", {1, 0, 0, 0}},
        {L"padding", L"5 6 7 8", {5, 6, 7, 8}},  // any one separator
        {L"inset", L"5,6", {5, 6, 0, 0}},
        {L"inset", L"", {0, 0, 0, 0}},
        {L"inset", L"1,2,3,4", {1, 2, 3, 4}},
        {L"bordersize", L"2", {2, 2, 2, 2}},
        {L"bordersize", L"0,1,1,1", {0, 1, 1, 1}},
        {L"bordersize", L"3,", {3, 0, 0, 0}},
    };
    for (const Case& tc : cases) {
        // A new container for each case keeps sides set by an earlier text from showing up in a
        // later one.
        CContainerUI c;
        c.ApplyAttribute(tc.name, tc.value);
        RECT got = {};
        // The names are plain wchar_t pointers, so they are compared by content to pick the getter
        // that belongs to the attribute.
        if (wcscmp(tc.name, L"padding") == 0)
            got = c.GetPadding();
        else if (wcscmp(tc.name, L"inset") == 0)
            got = c.GetInset();
        else
            got = c.GetBorderSides();
        // The message narrows the wide text character by character, which works as long as the
        // cases stay plain ASCII.
        EXPECT_TRUE(RectEq(got, tc.expected.left, tc.expected.top, tc.expected.right, tc.expected.bottom))
            << tc.name << "=\"" << std::string(tc.value, tc.value + wcslen(tc.value)) << "\" gave " << got.left << ","
            << got.top << "," << got.right << "," << got.bottom;
    }
}

TEST(ControlAttributes, PositionSizeAndFloat)
{
    CControlUI c;
    // "pos" holds edges, not a size: the width is 110 - 10 = 100 and the height 70 - 20 = 50.
    c.ApplyAttribute(L"pos", L"10,20,110,70");
    EXPECT_EQ(10, c.GetFixedOrigin().cx);
    EXPECT_EQ(20, c.GetFixedOrigin().cy);
    EXPECT_EQ(100, c.GetFixedWidth());
    EXPECT_EQ(50, c.GetFixedHeight());

    CControlUI shortPos;
    shortPos.ApplyAttribute(L"pos", L"5");  // origin (5, 0); the negative sizes are refused
    EXPECT_EQ(5, shortPos.GetFixedOrigin().cx);
    EXPECT_EQ(0, shortPos.GetFixedWidth());

    CControlUI f;
    // The word "true" turns floating on and leaves the anchors at 0. A number list, as in the next
    // control, turns it on as well and fills the anchors, with the missing fourth number as 0.
    f.ApplyAttribute(L"float", L"true");
    EXPECT_TRUE(f.IsFloat());
    EXPECT_EQ(0.0, f.GetFloatAnchors().right);
    CControlUI anchored;
    anchored.ApplyAttribute(L"float", L"0.5,0,0.5");
    EXPECT_TRUE(anchored.IsFloat());
    EXPECT_DOUBLE_EQ(0.5, anchored.GetFloatAnchors().left);
    EXPECT_DOUBLE_EQ(0.5, anchored.GetFloatAnchors().right);
    EXPECT_DOUBLE_EQ(0.0, anchored.GetFloatAnchors().bottom);

    CControlUI sizes;
    // Digits are read up to the first other character, so "30px" gives 30 and "abc" gives 0.
    sizes.ApplyAttribute(L"width", L"30px");
    sizes.ApplyAttribute(L"height", L"abc");
    sizes.ApplyAttribute(L"minwidth", L"12");
    sizes.ApplyAttribute(L"maxheight", L"40");
    // Unlike "bordersize", a single number here sets only cx and leaves cy at 0.
    sizes.ApplyAttribute(L"borderround", L"4");
    EXPECT_EQ(30, sizes.GetFixedWidth());
    EXPECT_EQ(0, sizes.GetFixedHeight());
    EXPECT_EQ(12, sizes.GetMinWidth());
    EXPECT_EQ(40, sizes.GetMaxHeight());
    EXPECT_EQ(4, sizes.GetBorderRound().cx);
    EXPECT_EQ(0, sizes.GetBorderRound().cy);
}

TEST(ControlAttributes, ColoursFlagsAndTexts)
{
    CControlUI c;
    // Background colours skip leading blanks and tabs, and the "#" is optional. "bkcolor" and
    // "bkcolor1" write the same setting, which is why the second call replaces the first.
    c.ApplyAttribute(L"bkcolor", L" #FF112233");
    EXPECT_EQ(0xFF112233u, c.GetBkColor());
    c.ApplyAttribute(L"bkcolor1", L"FF445566");
    EXPECT_EQ(0xFF445566u, c.GetBkColor());
    c.ApplyAttribute(L"bkcolor2", L"#80FFFFFF");
    c.ApplyAttribute(L"bkcolor3", L"\t#01020304");
    EXPECT_EQ(0x80FFFFFFu, c.GetBkColor2());
    EXPECT_EQ(0x01020304u, c.GetBkColor3());
    // The leading blank makes the text unreadable as a border colour, and the result is 0, not
    // 0xFF112233.
    c.ApplyAttribute(L"bordercolor", L" #FF112233");  // no blank skipping for borders
    EXPECT_EQ(0u, c.GetBorderColor());
    c.ApplyAttribute(L"bordercolor", L"#FF112233");
    EXPECT_EQ(0xFF112233u, c.GetBorderColor());
    c.ApplyAttribute(L"focusbordercolor", L"FF0000FF");
    EXPECT_EQ(0xFF0000FFu, c.GetFocusBorderColor());

    c.ApplyAttribute(L"visible", L"True");  // only the exact word "true" is true
    EXPECT_FALSE(c.IsVisible());
    c.ApplyAttribute(L"visible", L"true");
    c.ApplyAttribute(L"enabled", L"false");
    // For these flags a text other than "true" counts as false, "0" included.
    c.ApplyAttribute(L"mouse", L"0");
    c.ApplyAttribute(L"keyboard", L"true");
    c.ApplyAttribute(L"menu", L"true");
    EXPECT_TRUE(c.IsVisible());
    EXPECT_FALSE(c.IsEnabled());
    EXPECT_FALSE(c.IsMouseEnabled());
    EXPECT_TRUE(c.IsKeyboardEnabled());
    EXPECT_TRUE(c.IsMenuNotifyOn());

    c.ApplyAttribute(L"name", L"n");
    c.ApplyAttribute(L"text", L"hello");
    // The mark <n> stands for a line break and is stored as a carriage return and line feed.
    c.ApplyAttribute(L"tooltip", L"one<n>two");
    c.ApplyAttribute(L"userdata", L"u");
    c.ApplyAttribute(L"tag", L"42");
    // Only the first character of the text is kept as the shortcut.
    c.ApplyAttribute(L"shortcut", L"sx");
    EXPECT_EQ(L"n", Str(c.GetName()));
    EXPECT_EQ(L"hello", Str(c.GetText()));
    EXPECT_EQ(L"one\r\ntwo", Str(c.GetToolTip()));
    EXPECT_EQ(L"u", Str(c.GetUserData()));
    EXPECT_EQ(42u, c.GetTag());
    EXPECT_EQ(L's', c.GetShortcut());
}

TEST(ControlAttributes, UnknownNamesBecomeCustomAttributesAndTheFirstValueStays)
{
    CControlUI c;
    c.ApplyAttribute(L"flavour", L"lemon");
    // The second value for the same name is dropped, so code that wants to replace a custom
    // attribute cannot do it by applying it again.
    c.ApplyAttribute(L"flavour", L"lime");
    // An empty value is not stored: looking it up gives null, the same as for a name that was
    // never applied.
    c.ApplyAttribute(L"empty", L"");
    // The capital letter makes this an unknown name, so the text lands in the custom store and the
    // fixed width stays 0.
    c.ApplyAttribute(L"Width", L"20");  // names are case-sensitive
    ASSERT_NE(nullptr, c.GetCustomAttribute(L"flavour"));
    EXPECT_STREQ(L"lemon", c.GetCustomAttribute(L"flavour"));
    EXPECT_EQ(nullptr, c.GetCustomAttribute(L"empty"));
    EXPECT_STREQ(L"20", c.GetCustomAttribute(L"Width"));
    EXPECT_EQ(0, c.GetFixedWidth());
    c.RemoveAllCustomAttributes();
    EXPECT_EQ(nullptr, c.GetCustomAttribute(L"flavour"));
}

TEST(ControlAttributes, AttributeListsStopAtTheFirstMalformedPair)
{
    CControlUI twoSpaces;
    // Exactly one blank is consumed between pairs. The second one becomes part of the next name,
    // so " width" is unknown and goes to the custom store instead of setting the width.
    twoSpaces.ApplyAttributeList(L"name=\"a\" text=\"hello world\"  width=\"30\"");
    EXPECT_EQ(L"a", Str(twoSpaces.GetName()));
    EXPECT_EQ(L"hello world", Str(twoSpaces.GetText()));
    EXPECT_EQ(0, twoSpaces.GetFixedWidth());
    EXPECT_STREQ(L"30", twoSpaces.GetCustomAttribute(L" width"));

    struct Case {
        const wchar_t* list;
        int width;
        const wchar_t* text;
    };
    // Pairs before the malformed one stay applied: the width of 10 survives while the text remains
    // empty. An empty name is not malformed, which is why the list beginning with ="3" goes on to
    // set the width to 4.
    const Case cases[] = {
        {L"width=\"10\" text=\"t\"", 10, L"t"},
        {L"width=\"10\" text=t height=\"5\"", 10, L""},  // value without quotes
        {L"width=\"10\" text=\"t", 10, L""},             // no closing quote
        {L"width=\"10\",text=\"t\"", 10, L""},           // not a blank between pairs
        {L"width", 0, L""},
        {L"", 0, L""},
        {L"=\"3\" width=\"4\"", 4, L""},                 // an empty name is only a custom attribute
        {L"width=\"10\" ", 10, L""},                     // trailing blank ends the list
    };
    for (const Case& tc : cases) {
        CControlUI c;
        c.ApplyAttributeList(tc.list);
        // The list itself is printed on failure, because the loop adds no other trace of the case.
        EXPECT_EQ(tc.width, c.GetFixedWidth()) << std::string(tc.list, tc.list + wcslen(tc.list));
        EXPECT_EQ(std::wstring(tc.text), Str(c.GetText()));
    }
}

TEST(ContainerAttributes, AlignmentWordsPaddingAndScrollBars)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    host.Attach(root);
    root->ApplyAttribute(L"childalign", L"center");
    EXPECT_EQ(UINT(DT_CENTER), root->GetChildAlign());
    root->ApplyAttribute(L"childalign", L"middle");  // unknown word: unchanged
    EXPECT_EQ(UINT(DT_CENTER), root->GetChildAlign());
    root->ApplyAttribute(L"childvalign", L"vcenter");
    EXPECT_EQ(UINT(DT_VCENTER), root->GetChildVAlign());
    // The words are case-sensitive too, so "Bottom" is as unknown as "middle" above and the old
    // alignment stays.
    root->ApplyAttribute(L"childvalign", L"Bottom");
    EXPECT_EQ(UINT(DT_VCENTER), root->GetChildVAlign());
    // A negative padding ends as 0, not as -5.
    root->ApplyAttribute(L"childpadding", L"-5");
    EXPECT_EQ(0, root->GetChildPadding());
    root->ApplyAttribute(L"mousechild", L"false");
    EXPECT_FALSE(root->IsMouseChildEnabled());

    // The class defaults must be registered before the bar is created, since the new bar takes its
    // width of 12 and its scroll unit of 5 from them.
    host.Manager().SetClassDefaults(L"VScrollBar", L"width=\"12\" scrollunit=\"5\"");
    root->ApplyAttribute(L"vscrollbar", L"true");
    CScrollBarUI* vbar = root->GetVerticalScrollBar();
    ASSERT_NE(nullptr, vbar);
    EXPECT_EQ(root, vbar->GetOwner());
    // A container's bar begins with the range 0, while a bar made on its own begins with 100, as
    // the scroll bar test below shows.
    EXPECT_EQ(0, vbar->GetRange());
    EXPECT_EQ(12, vbar->GetFixedWidth());
    EXPECT_EQ(5, vbar->GetScrollUnit());
    // Giving a style is enough to get a horizontal bar; "hscrollbar" is not applied first. The
    // style text is an attribute list for the bar itself.
    root->ApplyAttribute(L"hscrollbarstyle", L"height=\"9\" linesize=\"3\"");
    CScrollBarUI* hbar = root->GetHorizontalScrollBar();
    ASSERT_NE(nullptr, hbar);
    EXPECT_TRUE(hbar->IsHorizontal());
    EXPECT_EQ(9, hbar->GetFixedHeight());
    EXPECT_EQ(3, hbar->GetLineSize());
    EXPECT_EQ(vbar, root->GetVerticalScrollBar());  // the vertical one stays
    // Switching one bar off leaves the other in place. The vbar pointer is not used from here on.
    root->ApplyAttribute(L"vscrollbar", L"false");
    EXPECT_EQ(nullptr, root->GetVerticalScrollBar());
    EXPECT_NE(nullptr, root->GetHorizontalScrollBar());
}

TEST(ScrollBarAttributes, EachAttributeReachesItsSetting)
{
    CScrollBarUI bar;
    EXPECT_EQ(100, bar.GetRange());
    EXPECT_EQ(16, bar.GetFixedWidth());
    // The list is applied from left to right, so the range of 50 and the unit of 10 are already
    // set when the value 14 arrives.
    bar.ApplyAttributeList(L"hor=\"true\" linesize=\"4\" range=\"50\" scrollunit=\"10\" value=\"14\" "
                           L"showbutton1=\"false\" button1color=\" #FF010203\" thumbcolor=\"FF040506\"");
    EXPECT_TRUE(bar.IsHorizontal());
    // Turning the bar horizontal moves its default thickness of 16 from the width to the height
    // and leaves the width at 0.
    EXPECT_EQ(16, bar.GetFixedHeight());
    EXPECT_EQ(0, bar.GetFixedWidth());
    EXPECT_EQ(4, bar.GetLineSize());
    EXPECT_EQ(50, bar.GetRange());
    EXPECT_EQ(10, bar.GetScrollPosition());  // 14 snaps down to the unit
    // With a scroll unit of 10 the line step is the unit, not the line size of 4. Once the unit is
    // back to 1 at the end of the test, the step is the line size again.
    EXPECT_EQ(10, bar.GetLineStep());
    EXPECT_FALSE(bar.IsShowButton1());
    EXPECT_TRUE(bar.IsShowButton2());
    // Button colours accept a leading blank, as backgrounds do and borders do not.
    EXPECT_EQ(0xFF010203u, bar.GetButton1Color());
    EXPECT_EQ(0xFF040506u, bar.GetThumbColor());
    // The image description is kept word for word, and the hot state has its own slot.
    bar.ApplyAttribute(L"thumbhotimage", L"color='FFFF0000'");
    EXPECT_STREQ(L"color='FFFF0000'", bar.GetThumbImage(CScrollBarUI::ImageHot));
    bar.ApplyAttribute(L"linesize", L"-3");  // refused
    EXPECT_EQ(4, bar.GetLineSize());
    // A negative range is not refused like the line size but becomes 0, and the position follows
    // from 10 to 0 to stay inside it.
    bar.ApplyAttribute(L"range", L"-3");
    EXPECT_EQ(0, bar.GetRange());
    EXPECT_EQ(0, bar.GetScrollPosition());
    bar.ApplyAttribute(L"scrollunit", L"1");
    EXPECT_EQ(4, bar.GetLineStep());
}
