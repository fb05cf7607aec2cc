// A small skin of labels (plain and with effects), a text with links, a
// group of options and check boxes, an edit and buttons, built from markup, laid out and painted
// the way a window does it. The picture is written to "controls_skin.bmp"
// beside the test program for people to look at.
#include <gtest/gtest.h>

#include <string>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CCheckBoxUI.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/controls/CTextUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// The CheckBox default is a list of attributes inside one attribute, so its own quotes are written
// &quot; and the image strings inside it use single quotes. Its images fill x 3 to 19 and y 5 to
// 21 of each check box, while the left text padding of 26 keeps the caption clear of that square.
// The pixel checks at the end of the test rely on these numbers and on the selected colour 2060C0.
const wchar_t kSkin[] =
    L"<Font id=\"0\" name=\"Arial\" size=\"14\" default=\"true\"/>"
    L"<Font id=\"1\" name=\"Arial\" size=\"30\" bold=\"true\"/>"
    L"<Font id=\"2\" name=\"\u5FAE\u8F6F\u96C5\u9ED1\" size=\"18\"/>"
    L"<Default name=\"CheckBox\" value=\"height=&quot;26&quot; textpadding=&quot;26,0,0,0&quot; align=&quot;left&quot; "
    L"normalimage=&quot;color='FFFFFFFF' dest='3,5,19,21'&quot; hotimage=&quot;color='FFE0E8FF' dest='3,5,19,21'&quot; "
    L"selectedimage=&quot;color='FF2060C0' dest='3,5,19,21'&quot; bordersize=&quot;0&quot;\"/>"
    L"<VerticalLayout bkcolor=\"#FFF7F7F2\" inset=\"16,12,16,12\" childpadding=\"6\">"
    L"  <Label name=\"title\" text=\"Brisvane controls\" font=\"1\" height=\"48\" enabledeffect=\"true\" "
    L"         textcolor=\"#FF2A6FDB\" textcolor1=\"#FF0B2A5B\" enabledshadow=\"true\" shadowoffset=\"2,45\" "
    L"         textshadowcolora=\"#60000000\"/>"
    L"  <HorizontalLayout height=\"44\" childpadding=\"8\">"
    L"    <Label name=\"stroke\" text=\"Outline\" font=\"1\" enabledeffect=\"true\" textcolor=\"#FFFFFFFF\" "
    L"           enabledstroke=\"true\" strokecolor=\"#FF1F7A3A\" align=\"center\"/>"
    L"    <Label name=\"glow\" text=\"Glow\" font=\"1\" enabledeffect=\"true\" textcolor=\"#FFE0492F\" "
    L"           enabledluminous=\"true\" luminousfuzzy=\"3\" align=\"center\"/>"
    L"    <Label name=\"plain\" text=\"Plain, right\" align=\"right\" textcolor=\"#FF333333\" bkcolor=\"#FFEDEDE6\" "
    L"           textpadding=\"6,0,6,0\"/>"
    L"  </HorizontalLayout>"
    L"  <Label name=\"chinese\" text=\"\u4E2D\u6587\u6807\u7B7E\uFF1A\u7FE0\u5CAD\u661F\u6865\" font=\"2\" "
    L"         textcolor=\"#FF444444\"/>"
    L"  <Label name=\"wrapped\" multiline=\"true\" textcolor=\"#FF555555\" textpadding=\"0,2,0,2\" "
    L"         text=\"A multi-line label wraps its words in the width the layout gives it and asks for the height "
    L"the wrapped text needs, so nothing below it overlaps.\"/>"
    L"  <Text name=\"links\" showhtml=\"true\" height=\"24\" "
    L"        text=\"Version 1.0 - {a release}release notes{/a} - {a help}help{/a}\"/>"
    L"  <HorizontalLayout height=\"30\" childpadding=\"6\">"
    L"    <Option name=\"day\" text=\"Day\" group=\"when\" width=\"90\" selected=\"true\" bkcolor=\"#FFE4E4DC\" "
    L"            selectedbkcolor=\"#FF2060C0\" selectedtextcolor=\"#FFFFFFFF\" hotbkcolor=\"#FFD0D0C8\"/>"
    L"    <Option name=\"week\" text=\"Week\" group=\"when\" width=\"90\" bkcolor=\"#FFE4E4DC\" "
    L"            selectedbkcolor=\"#FF2060C0\" selectedtextcolor=\"#FFFFFFFF\" hotbkcolor=\"#FFD0D0C8\"/>"
    L"    <Option name=\"month\" text=\"Month\" group=\"when\" width=\"90\" bkcolor=\"#FFE4E4DC\" "
    L"            selectedbkcolor=\"#FF2060C0\" selectedtextcolor=\"#FFFFFFFF\" hotbkcolor=\"#FFD0D0C8\"/>"
    L"  </HorizontalLayout>"
    L"  <CheckBox name=\"audio\" text=\"Mute my microphone\" selected=\"true\"/>"
    L"  <CheckBox name=\"video\" text=\"Turn off my camera\"/>"
    L"  <HorizontalLayout height=\"30\" childpadding=\"8\">"
    L"    <Edit name=\"number\" text=\"123 4567\" width=\"180\" bkcolor=\"#FFFFFFFF\" bordersize=\"1\" "
    L"          bordercolor=\"#FFB0B0B0\" textpadding=\"6,0,6,0\"/>"
    L"    <Button name=\"join\" text=\"Join\" width=\"90\" bkcolor=\"#FF2060C0\" textcolor=\"#FFFFFFFF\"/>"
    L"    <Button name=\"off\" text=\"Disabled\" width=\"90\" enabled=\"false\" bkcolor=\"#FFE4E4DC\" "
    L"            textcolor=\"#FF999999\"/>"
    L"  </HorizontalLayout>"
    L"  <Control/>"
    L"</VerticalLayout>";

// Integer division rounds an odd sum towards zero: a 90x30 rectangle at the origin gives (45,15).
// For a rectangle with a positive size in the window, the point lies inside it, so it can be
// clicked.
POINT Centre(const RECT& rc) { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

}  // namespace

// The stages build on each other: the clicks change which option and check box are selected, and
// the pixel checks at the end expect the state those clicks left, not the one in the markup.
TEST(ControlsSkin, BuildsLaysOutAndPaintsEveryControlOfTheSkin)
{
    UiHost host(520, 420);
    ASSERT_NE(nullptr, host.Build(WindowMarkup(kSkin, 520, 420).c_str()));
    host.Settle();

    // These are the names given to controls in kSkin. A control added there gets its size checked
    // only if its name is added here too.
    const wchar_t* names[] = {L"title", L"stroke", L"glow", L"plain", L"chinese", L"wrapped",
                              L"links", L"day",    L"week", L"month", L"audio",   L"video",
                              L"number", L"join",  L"off"};
    for (const wchar_t* name : names) {
        CControlUI* c = host.Find(name);
        // The assertion ends the test on a missing name, before the pointer is used.
        ASSERT_NE(nullptr, c) << name;
        const RECT rc = c->GetBounds();
        EXPECT_GT(rc.right - rc.left, 0) << name;
        EXPECT_GT(rc.bottom - rc.top, 0) << name;
        // 420 is the window height. A row that grows too tall pushes the later ones down, and they
        // fail here.
        EXPECT_LE(rc.bottom, 420) << name;
    }
    // The wrapped label asked for more than one line and got it.
    EXPECT_GT(host.Find(L"wrapped")->GetHeight(), 2 * host.Manager().GetFontEntry(-1)->tm.tmHeight);
    // One link for each {a ...} span in the markup text.
    EXPECT_EQ(2, host.FindAs<CTextUI>(L"links")->GetLinkCount());
    // Day has to start selected, or its being off after the click on week would prove nothing.
    EXPECT_TRUE(host.FindAs<COptionUI>(L"day")->IsSelected());
    EXPECT_TRUE(host.FindAs<CCheckBoxUI>(L"audio")->GetCheck());

    // Use it a little: pick "week", tick "video", follow the help link.
    host.Recorder().Clear();
    POINT pt = Centre(host.Find(L"week")->GetBounds());
    host.Click(pt.x, pt.y);
    pt = Centre(host.Find(L"video")->GetBounds());
    host.Click(pt.x, pt.y);
    // Link indexes start at 0, so 1 is the help link; the notification carries the same index in
    // wParam.
    pt = Centre(host.FindAs<CTextUI>(L"links")->GetLinkRect(1));
    host.Click(pt.x, pt.y);
    // Day was not clicked itself: it goes off because it shares the group "when" with week.
    EXPECT_FALSE(host.FindAs<COptionUI>(L"day")->IsSelected());
    EXPECT_TRUE(host.FindAs<COptionUI>(L"week")->IsSelected());
    EXPECT_TRUE(host.FindAs<CCheckBoxUI>(L"video")->GetCheck());
    ASSERT_NE(nullptr, host.Recorder().Last(L"link"));
    EXPECT_EQ(1u, host.Recorder().Last(L"link")->wParam);
    // The enabled button clicks, the disabled one does not; a click on the
    // edit opens its pop-up, and what is typed there becomes its text.
    pt = Centre(host.Find(L"join")->GetBounds());
    host.Click(pt.x, pt.y);
    pt = Centre(host.Find(L"off")->GetBounds());
    host.Click(pt.x, pt.y);
    EXPECT_EQ(1, host.Recorder().Count(L"click", host.Find(L"join")));
    EXPECT_EQ(0, host.Recorder().Count(L"click", host.Find(L"off")));
    CEditUI* edit = host.FindAs<CEditUI>(L"number");
    pt = Centre(edit->GetBounds());
    host.Click(pt.x, pt.y);
    // The handle is tested first, so visibility is asked only of a window that exists. The
    // messages below go straight to that handle, so the test stops if it never appears.
    ASSERT_TRUE(host.PumpUntil([&] { return edit->GetNativeHwnd() && ::IsWindowVisible(edit->GetNativeHwnd()); }));
    ::SendMessageW(edit->GetNativeHwnd(), WM_KEYDOWN, VK_END, 0);
    ::SendMessageW(edit->GetNativeHwnd(), WM_CHAR, L'8', 0);
    host.Pump();
    // End puts the caret behind the last digit, so the typed 8 is appended: "123 4567" becomes
    // "123 45678". The wstring makes this a comparison of characters, not of pointers.
    EXPECT_EQ(std::wstring(L"123 45678"), edit->GetText().GetData());
    host.Manager().SetFocusControl(nullptr);
    host.Pump();

    // (5,5) lies in the layout's inset, 16 wide and 12 high, so no named control is under the
    // pointer and none is painted with its hot look.
    host.MouseMove(5, 5);
    const Pixels px = host.Capture();
    ASSERT_FALSE(px.Empty());
    // The selected option is filled with its colour, the others are not.
    EXPECT_GT(px.CountNear(host.Find(L"week")->GetBounds(), 0x2060C0, 12), 90 * 30 / 2);
    EXPECT_EQ(0, px.CountNear(host.Find(L"day")->GetBounds(), 0x2060C0, 12));
    // The ticked check boxes show their filled box.
    for (const wchar_t* box : {L"audio", L"video"}) {
        const RECT rc = host.Find(box)->GetBounds();
        // The dest rectangle of the check box images, moved to the control's corner; change both
        // together.
        const RECT square = {rc.left + 3, rc.top + 5, rc.left + 19, rc.top + 21};
        // All 256 pixels must match, as no text reaches the square. Audio is ticked by the markup,
        // video by the click above.
        EXPECT_EQ(16 * 16, px.CountNear(square, 0x2060C0, 12)) << box;
    }
    // Failed EXPECT checks do not end the test, so the picture is still written for them; a failed
    // ASSERT above leaves none.
    px.SaveBmp(L"controls_skin.bmp");
}
