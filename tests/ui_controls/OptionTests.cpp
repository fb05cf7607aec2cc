// Options and check boxes: toggling alone, radio behaviour in a group (one
// "selectchanged" per change, after the "click"), selection at build time,
// the group table's membership over the control's life, the check box's own
// class, and the selected look (state image, colours, no pushed image).
#include <gtest/gtest.h>

#include <string>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CCheckBoxUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CSkinBuilder.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

POINT Centre(const RECT& rc) { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

// Options in a white vertical layout, 30 px each; notifications cleared.
bool Stage(UiHost& host, const std::wstring& body)
{
    if (!host.Build(WindowMarkup(L"<VerticalLayout bkcolor=\"#FFFFFFFF\">" + body + L"</VerticalLayout>").c_str()))
        return false;
    host.Settle();
    host.Recorder().Clear();
    return true;
}

void ClickOn(UiHost& host, CControlUI* control)
{
    const POINT pt = Centre(control->GetBounds());
    host.Click(pt.x, pt.y);
}

// The notification types recorded, without the focus moves a click makes.
std::wstring Reported(UiHost& host)
{
    std::wstring out;
    for (const Notification& n : host.Recorder().items) {
        if (n.type == L"setfocus" || n.type == L"killfocus")
            continue;
        if (!out.empty())
            out += L' ';
        out += n.type;
    }
    return out;
}

int GroupSize(UiHost& host, const wchar_t* group)
{
    CUiPtrArray* members = host.Manager().GetOptionGroupMembers(group);
    return members ? members->GetSize() : 0;
}

}  // namespace

TEST(OptionGroups, SelectingOneDeselectsTheOthersWithOneSelectchangedAfterTheClick)
{
    UiHost host;
    ASSERT_TRUE(Stage(host, L"<Option name=\"a\" group=\"g\" height=\"30\" selected=\"true\"/>"
                            L"<Option name=\"b\" group=\"g\" height=\"30\"/>"
                            L"<Option name=\"c\" group=\"g\" height=\"30\"/>"
                            L"<Option name=\"x\" group=\"other\" height=\"30\" selected=\"true\"/>"));
    auto* a = host.FindAs<COptionUI>(L"a");
    auto* b = host.FindAs<COptionUI>(L"b");
    auto* c = host.FindAs<COptionUI>(L"c");
    auto* x = host.FindAs<COptionUI>(L"x");
    ASSERT_TRUE(a && b && c && x);
    EXPECT_EQ(3, GroupSize(host, L"g"));
    ASSERT_TRUE(a->IsSelected());

    ClickOn(host, b);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(c->IsSelected());
    EXPECT_TRUE(x->IsSelected());  // another group is left alone
    EXPECT_EQ(L"click selectchanged", Reported(host));
    EXPECT_EQ(1, host.Recorder().Count(L"selectchanged", b));
    EXPECT_EQ(0u, a->GetState() & COptionUI::StateSelected);
    EXPECT_NE(0u, b->GetState() & COptionUI::StateSelected);

    // Clicking the selected one again: a click, no change.
    host.Recorder().Clear();
    ClickOn(host, b);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(L"click", Reported(host));

    // Space on the focused option selects it the same way.
    host.Recorder().Clear();
    c->TakeFocus();
    host.Settle();
    host.Recorder().Clear();
    host.Key(VK_SPACE);
    EXPECT_TRUE(c->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_EQ(L"click selectchanged", Reported(host));

    // Only code can deselect a grouped option; that sends nothing.
    host.Recorder().Clear();
    c->Select(false);
    EXPECT_FALSE(c->IsSelected());
    EXPECT_EQ(L"", Reported(host));
}

TEST(OptionGroups, OfTwoOptionsSelectedAtBuildTimeTheLaterOneStays)
{
    UiHost host;
    ASSERT_TRUE(Stage(host, L"<Option name=\"a\" group=\"g\" selected=\"true\"/>"
                            L"<HorizontalLayout><Option name=\"b\" group=\"g\" selected=\"true\"/></HorizontalLayout>"
                            L"<Option name=\"c\" group=\"g\"/>"));
    EXPECT_FALSE(host.FindAs<COptionUI>(L"a")->IsSelected());
    EXPECT_TRUE(host.FindAs<COptionUI>(L"b")->IsSelected());
    EXPECT_FALSE(host.FindAs<COptionUI>(L"c")->IsSelected());
    EXPECT_EQ(3, GroupSize(host, L"g"));  // joined once each, at build and attach
}

TEST(OptionGroups, MembershipFollowsTheGroupNameAndEndsWithTheOption)
{
    UiHost host;
    ASSERT_TRUE(Stage(host, L"<Option name=\"a\" group=\"g\"/><Option name=\"b\" group=\"g\"/>"));
    auto* a = host.FindAs<COptionUI>(L"a");
    auto* b = host.FindAs<COptionUI>(L"b");
    ASSERT_TRUE(a && b);
    a->SetGroup(L"h");
    EXPECT_EQ(1, GroupSize(host, L"g"));
    EXPECT_EQ(1, GroupSize(host, L"h"));
    a->Select(true);
    b->Select(true);
    EXPECT_TRUE(a->IsSelected());  // different groups now
    a->SetGroup(nullptr);
    EXPECT_EQ(0, GroupSize(host, L"h"));
    EXPECT_EQ(nullptr, host.Manager().GetOptionGroupMembers(L"h"));  // an emptied group is freed

    // Removing an option from its container destroys it and ends its membership.
    auto* layout = static_cast<IContainerUI*>(host.Manager().GetRootControl()->QueryInterfaceByName(L"IContainer"));
    ASSERT_NE(nullptr, layout);
    ASSERT_TRUE(layout->RemoveChild(b, false));
    host.Pump();
    EXPECT_EQ(0, GroupSize(host, L"g"));

    // A tree built for the window but never attached to it, then thrown away,
    // leaves no member behind either (the builder detaches its controls).
    CSkinBuilder builder;
    CControlUI* loose = builder.Build(L"<Window><VerticalLayout><Option group=\"g\"/><Option group=\"g\"/>"
                                      L"</VerticalLayout></Window>",
                                      nullptr, nullptr, &host.Manager(), nullptr);
    ASSERT_NE(nullptr, loose);
    EXPECT_EQ(2, GroupSize(host, L"g"));
    loose->Destroy();
    EXPECT_EQ(0, GroupSize(host, L"g"));
}

TEST(OptionToggle, UngroupedOptionsAndCheckBoxesToggleOnEveryClick)
{
    UiHost host;
    ASSERT_TRUE(Stage(host, L"<Option name=\"o\" height=\"30\"/><CheckBox name=\"k\" height=\"30\"/>"));
    auto* o = host.FindAs<COptionUI>(L"o");
    auto* k = host.FindAs<CCheckBoxUI>(L"k");
    ASSERT_TRUE(o && k);
    for (int i = 1; i <= 3; ++i) {
        host.Recorder().Clear();
        ClickOn(host, o);
        EXPECT_EQ(i % 2 == 1, o->IsSelected());
        EXPECT_EQ(L"click selectchanged", Reported(host));
        host.Recorder().Clear();
        ClickOn(host, k);
        EXPECT_EQ(i % 2 == 1, k->GetCheck());
        EXPECT_EQ(L"click selectchanged", Reported(host));
        EXPECT_EQ(k, host.Recorder().Last(L"selectchanged")->sender);
    }
    // A press that ends outside changes nothing.
    host.Recorder().Clear();
    const POINT pt = Centre(k->GetBounds());
    host.LeftDown(pt.x, pt.y);
    host.MouseMove(pt.x, 250, MK_LBUTTON);
    host.LeftUp(pt.x, 250);
    EXPECT_TRUE(k->GetCheck());
    EXPECT_EQ(L"", Reported(host));
    // Code changes reach GetCheck; an unchanged value sends nothing.
    k->Select(false);
    EXPECT_FALSE(k->GetCheck());
    k->Select(false);
    k->Select(true, false);
    EXPECT_TRUE(k->GetCheck());
    EXPECT_EQ(L"selectchanged", Reported(host));
    // Disabled: no click, no toggle.
    k->SetEnabled(false);
    host.Recorder().Clear();
    ClickOn(host, k);
    EXPECT_TRUE(k->GetCheck());
    EXPECT_EQ(L"", Reported(host));
}

TEST(OptionToggle, AnUngroupedOptionSelectedInMarkupSaysSoAtBuildTime)
{
    UiHost host;
    ASSERT_TRUE(host.Build(WindowMarkup(L"<VerticalLayout><CheckBox name=\"k\" selected=\"true\"/>"
                                        L"</VerticalLayout>")
                               .c_str()));
    EXPECT_EQ(1, host.Recorder().Count(L"selectchanged"));
    EXPECT_TRUE(host.FindAs<CCheckBoxUI>(L"k")->GetCheck());
}

TEST(CheckBox, IsARealSubclassOfTheOptionWithItsOwnClassWord)
{
    UiHost host;
    ASSERT_TRUE(Stage(host, L"<CheckBox name=\"k\"/><Option name=\"o\"/>"));
    CControlUI* k = host.Find(L"k");
    CControlUI* o = host.Find(L"o");
    ASSERT_TRUE(k && o);
    auto* box = dynamic_cast<CCheckBoxUI*>(k);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(nullptr, dynamic_cast<CCheckBoxUI*>(o));
    EXPECT_STREQ(L"CheckBox", k->GetClassTag());
    EXPECT_STREQ(L"Option", o->GetClassTag());
    EXPECT_EQ(box, k->QueryInterfaceByName(L"CheckBox"));
    EXPECT_EQ(static_cast<COptionUI*>(box), k->QueryInterfaceByName(L"Option"));
    EXPECT_NE(nullptr, k->QueryInterfaceByName(L"Button"));
    EXPECT_NE(nullptr, k->QueryInterfaceByName(L"Label"));
    EXPECT_EQ(nullptr, o->QueryInterfaceByName(L"CheckBox"));
    CUiPtrArray* found = host.Manager().CollectControlsOfClass(host.Manager().GetRootControl(), L"CheckBox");
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(1, found->GetSize());
}

TEST(OptionAttributes, SelectedLookSettingsReachTheirFields)
{
    COptionUI option;
    option.ApplyAttribute(L"selectedimage", L"file='sel.png'");
    option.ApplyAttribute(L"selectedhotimage", L"file='selhot.png'");
    option.ApplyAttribute(L"foreimage", L"file='fore.png'");
    option.ApplyAttribute(L"selectedbkcolor", L"#FF112233");
    option.ApplyAttribute(L"selectedtextcolor", L" FF445566");
    option.ApplyAttribute(L"group", L"g");
    option.ApplyAttribute(L"text", L"hello");  // the button's and the label's names still work
    EXPECT_STREQ(L"file='sel.png'", option.GetSelectedImage());
    EXPECT_STREQ(L"file='selhot.png'", option.GetSelectedHotImage());
    EXPECT_STREQ(L"file='fore.png'", option.GetOptionForeImage());
    EXPECT_EQ(0xFF112233u, option.GetSelectedBkColor());
    EXPECT_EQ(0xFF445566u, option.GetSelectedTextColor());
    EXPECT_EQ(L"g", std::wstring(option.GetGroup().GetData()));
    EXPECT_EQ(L"hello", std::wstring(option.GetText().GetData()));
    option.ApplyAttribute(L"selected", L"true");  // no manager: selected, nothing sent
    EXPECT_TRUE(option.IsSelected());
    option.ApplyAttribute(L"selected", L"yes");
    EXPECT_FALSE(option.IsSelected());
}

TEST(OptionPainting, SelectedLookWinsOverHotAndPushedAndSurvivesDisabling)
{
    UiHost host;
    ASSERT_TRUE(Stage(host, L"<Option name=\"o\" height=\"40\" text=\"Opt\" textcolor=\"#FF000000\" "
                            L"normalimage=\"color='FF0000FF'\" pushedimage=\"color='FFFFFF00'\" "
                            L"selectedbkcolor=\"#FF00FF00\" selectedtextcolor=\"#FFFFFFFF\" "
                            L"hottextcolor=\"#FFFF0000\"/>"));
    auto* o = host.FindAs<COptionUI>(L"o");
    ASSERT_NE(nullptr, o);
    const RECT rc = o->GetBounds();
    const int area = (rc.right - rc.left) * (rc.bottom - rc.top);
    const POINT pt = Centre(rc);

    Pixels px = host.Capture();
    EXPECT_GT(px.CountNear(rc, 0x0000FF), area * 8 / 10);  // normal image

    // Held down: an option never shows its pushed image.
    host.LeftDown(pt.x, pt.y);
    px = host.Capture();
    EXPECT_EQ(0, px.CountNear(rc, 0xFFFF00));
    EXPECT_GT(px.CountNear(rc, 0x0000FF), area * 8 / 10);
    host.LeftUp(pt.x, pt.y);
    ASSERT_TRUE(o->IsSelected());

    // Selected and hot: the selected colour, white text (not the hot red).
    host.MouseMove(pt.x, pt.y);
    px = host.Capture();
    EXPECT_GT(px.CountNear(rc, 0x00FF00), area * 7 / 10);
    EXPECT_EQ(0, px.CountNear(rc, 0xFF0000, 40));
    EXPECT_GT(px.CountNear(rc, 0xFFFFFF, 40), 5);

    // Disabled while selected: still the selected look.
    o->SetEnabled(false);
    EXPECT_EQ(static_cast<UINT>(COptionUI::StateSelected), o->GetState());
    px = host.Capture();
    EXPECT_GT(px.CountNear(rc, 0x00FF00), area * 7 / 10);
    if (::testing::Test::HasFailure())
        px.SaveBmp(L"option_look.bmp");
}
