// The rich edit over the system's windowless text services: text set and read
// back (Chinese included), typing, Return against Ctrl+Return as the want
// flags say, the prompt shown only while the text is empty, the caret and the
// selection, Tab, wheel scrolling, the attributes that shape the services,
// and a control whose services cannot be made, which stays an empty
// container. Tests that need the services say why they skip when the system
// has none.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui_harness/FreedMemoryCheck.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CRichEditUI.h"
#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/controls/CTxtWinHost.h"
#include "ui_framework/core/IRichEditUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// The 10 pixel inset leaves 10 to 290 of the 300 pixel width, and the fixed height of 100 from top
// 10 ends at 110. Pixel counts and expected bounds both use this rectangle, so it has to change
// together with the markup in RichStage.
const RECT kEditRect = {10, 10, 290, 110};

// A 300x200 window: the rich edit "r" (280x100 at 10,10) above the button
// "b"; the focus is nowhere.
CRichEditUI* RichStage(UiHost& host, const std::wstring& attributes)
{
    // The attributes go into the RichEdit element as they are, so each caller passes well-formed
    // name="value" pairs or an empty string.
    const std::wstring body = L"<VerticalLayout bkcolor=\"#FFFFFFFF\" inset=\"10,10,10,10\" childpadding=\"10\">"
                              L"<RichEdit name=\"r\" height=\"100\" " +
                              attributes + L"/><Button name=\"b\" height=\"30\" text=\"OK\"/></VerticalLayout>";
    if (!host.Build(WindowMarkup(body, 300, 200).c_str()))
        return nullptr;
    host.Settle();
    host.Manager().SetFocusControl(nullptr);
    // Cleared after the layout and the focus change, so that nothing recorded while building
    // counts in a test. The edit is looked up last and is null if the markup did not produce one.
    host.Recorder().Clear();
    return host.FindAs<CRichEditUI>(L"r");
}

// A null edit fails the test and a missing text host skips it. Both work by returning from the
// enclosing function, so the macro has to stand in the test body itself and not in a helper. Its
// argument is evaluated more than once.
#define REQUIRE_TEXT_SERVICES(edit)                                                                    \
    ASSERT_NE(nullptr, edit);                                                                          \
    if (!(edit)->GetTextHost())                                                                        \
        GTEST_SKIP() << "the system offers no windowless text services: " << std::wstring(CTxtWinHost::LastFailure()).c_str()

std::wstring Text(const CRichEditUI* edit) { return edit->GetText().GetData(); }

// The window takes the system's keyboard focus first, then the manager is told which of its
// controls has it. A null edit is allowed: the window then has the keyboard while none of its
// controls does.
void Focus(UiHost& host, CRichEditUI* edit)
{
    ::SetFocus(host.Hwnd());
    host.Manager().SetFocusControl(edit);
}

// Sends one character message for each UTF-16 unit and no key down or key up. Tests that depend on
// the key itself, such as Return or Tab, send it separately.
void Type(UiHost& host, const std::wstring& text)
{
    for (wchar_t ch : text)
        host.Char(ch);
}

}  // namespace

TEST(RichEditText, TextRoundTripsThroughTheTextServicesChineseIncluded)
{
    UiHost host(300, 200);
    CRichEditUI* edit = RichStage(host, L"text=\"初始文字\"");
    REQUIRE_TEXT_SERVICES(edit);
    // The skin's text reached the services when they were made.
    EXPECT_EQ(L"初始文字", Text(edit));

    // The empty string in the middle checks that earlier text is really cleared. The line break is
    // a lone \r and must come back unwidened. The last text is 17 units long, because the emoji
    // takes two of them.
    const wchar_t* const texts[] = {L"hello", L"你好，世界", L"混合 mixed 文本 123", L"", L"第一行\r第二行",
                                    L"\U0001F600 surrogate pair"};
    for (const wchar_t* text : texts) {
        edit->SetText(text);
        EXPECT_EQ(std::wstring(text), Text(edit)) << "set " << std::wstring(text).size() << " characters";
    }
    // What is read back is the services' text, not the last text set.
    edit->SetText(L"abc");
    // A collapsed selection at 3, the end of "abc", makes the message insert instead of replace.
    // It goes straight to the services, past SetText, so a copy kept by the control would miss it.
    edit->SetSelection(3, 3);
    LRESULT result = 0;
    edit->SendToTextServices(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"中"), &result);
    EXPECT_EQ(L"abc中", Text(edit));
}

TEST(RichEditText, TypingInsertsAtTheCaretWithATextChangedEach)
{
    UiHost host(300, 200);
    CRichEditUI* edit = RichStage(host, L"");
    REQUIRE_TEXT_SERVICES(edit);
    Focus(host, edit);
    EXPECT_TRUE(edit->IsFocused());
    Type(host, L"ab中");
    EXPECT_EQ(L"ab中", Text(edit));
    // Three characters give three notifications. RichStage emptied the recorder and the edit
    // started without text, so nothing else is in the count.
    EXPECT_EQ(3, host.Recorder().Count(L"textchanged", edit));
    // The caret goes from 3 back to 2, which puts the next character between "b" and the Chinese
    // one.
    host.Key(VK_LEFT);
    Type(host, L"x");
    EXPECT_EQ(L"abx中", Text(edit));

    // Without the focus the keys are not the edit's.
    host.Manager().SetFocusControl(nullptr);
    Type(host, L"zz");
    EXPECT_EQ(L"abx中", Text(edit));
}

TEST(RichEditKeys, ReturnAndCtrlReturnFollowTheWantFlags)
{
    struct Case {
        const wchar_t* attributes;
        bool ctrl;
        bool announced;     // "return" sent
        bool lineInserted;  // the text services got the key
    };
    // A want flag set to false keeps its key from the services and turns it into a "return"
    // notification. The flags are not symmetrical: wantreturn="false" takes Ctrl+Return as well,
    // as the second row shows, while wantctrlreturn="false" leaves plain Return to the services,
    // as the fourth row shows.
    const Case cases[] = {
        {L"wantreturn=\"false\"", false, true, false},
        {L"wantreturn=\"false\"", true, true, false},
        {L"wantctrlreturn=\"false\"", true, true, false},
        {L"wantctrlreturn=\"false\"", false, false, true},
        {L"", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.attributes) + (c.ctrl ? L" with Ctrl" : L" plain"));
        UiHost host(300, 200);
        CRichEditUI* edit = RichStage(host, c.attributes);
        REQUIRE_TEXT_SERVICES(edit);
        edit->SetText(L"ab");
        Focus(host, edit);
        // With the caret between the two letters an inserted break gives "a\rb", and a refused one
        // leaves "ab". The first and last characters are therefore the same in both outcomes, and
        // only the search for \r tells them apart.
        edit->SetSelection(1, 1);
        host.Recorder().Clear();
        const unsigned mods = c.ctrl ? ModCtrl : ModNone;
        host.KeyDown(VK_RETURN, mods);
        // The keyboard produces \n for Ctrl+Return and \r for plain Return. The character is sent
        // even when the key down was announced as "return", so the test also catches a break that
        // slips in through the character message.
        host.Char(c.ctrl ? L'\n' : L'\r');
        host.KeyUp(VK_RETURN, mods);
        EXPECT_EQ(c.announced ? 1 : 0, host.Recorder().Count(L"return", edit));
        const std::wstring text = Text(edit);
        EXPECT_EQ(c.lineInserted, text.find(L'\r') != std::wstring::npos) << "text has " << text.size() << " characters";
        EXPECT_EQ(L'a', text.front());
        EXPECT_EQ(L'b', text.back());
        // The key stays with the edit either way.
        EXPECT_EQ(edit, host.Manager().GetFocusControl());
    }
}

TEST(RichEditPaint, ThePromptShowsInGreyOnlyWhileTheTextIsEmpty)
{
    UiHost host(300, 200);
    CRichEditUI* edit = RichStage(host, L"prompttext=\"请输入内容 prompt\" textcolor=\"#FFFF0000\"");
    REQUIRE_TEXT_SERVICES(edit);
    // Both counters capture the window anew at each call, so they follow the current state. The
    // grey is matched within a tolerance of 6, because the prompt must keep its own colour
    // although textcolor is red. Red gets 60, so that softened glyph edges count too.
    auto greyPixels = [&] { return host.Capture().CountNear(kEditRect, 0xB7B7B7, 6); };
    auto redPixels = [&] { return host.Capture().CountNear(kEditRect, 0xFF0000, 60); };
    EXPECT_GT(greyPixels(), 20);
    EXPECT_EQ(0, redPixels());

    Focus(host, edit);
    Type(host, L"W");
    EXPECT_EQ(0, greyPixels());
    EXPECT_GT(redPixels(), 5);

    // The edit still has the focus here, so the prompt's return shows that it depends on the text
    // being empty and not on the focus being elsewhere.
    edit->SetText(L"");
    EXPECT_GT(greyPixels(), 20);
}

TEST(RichEditCaret, TheCaretAndTheSelectionFollowKeysClicksAndSetters)
{
    UiHost host(300, 200, true);
    CRichEditUI* edit = RichStage(host, L"");
    REQUIRE_TEXT_SERVICES(edit);
    edit->SetText(L"hello 世界");
    edit->SetSelection(0, 5);
    CHARRANGE range = edit->GetSelection();
    EXPECT_EQ(0, range.cpMin);
    EXPECT_EQ(5, range.cpMax);
    // Only the collapse is checked, not the end at which the caret is left.
    edit->SelectNone();
    range = edit->GetSelection();
    EXPECT_EQ(range.cpMin, range.cpMax) << "nothing is selected after SelectNone";

    // A click in the text focuses the window and the edit and shows the caret.
    host.Click(30, 20);
    EXPECT_EQ(edit, host.Manager().GetFocusControl());
    EXPECT_TRUE(edit->IsFocused());
    EXPECT_TRUE(edit->GetTextHost()->IsCaretShown());
    EXPECT_GT(edit->GetTextHost()->GetCaretHeight(), 0);

    host.Key(VK_HOME);
    range = edit->GetSelection();
    EXPECT_EQ(0, range.cpMin);
    EXPECT_EQ(0, range.cpMax);
    // GetCaretPos answers in client coordinates, the same ones kEditRect uses, so the two can be
    // compared without conversion.
    POINT home = {};
    ::GetCaretPos(&home);
    host.Key(VK_END);
    range = edit->GetSelection();
    // Five letters, a space and two Chinese characters of one UTF-16 unit each make 8.
    EXPECT_EQ(8, range.cpMin);
    EXPECT_EQ(8, range.cpMax);
    POINT end = {};
    ::GetCaretPos(&end);
    EXPECT_GT(end.x, home.x + 20) << "the caret moved to the end of the line";
    EXPECT_GE(home.x, kEditRect.left);
    EXPECT_LE(end.x, kEditRect.right);

    // Shift+Home extends the selection from the caret at 8 back to 0. The range is still reported
    // with the smaller position first, although the selection was made backwards.
    host.Key(VK_HOME, ModShift);
    range = edit->GetSelection();
    EXPECT_EQ(0, range.cpMin);
    EXPECT_EQ(8, range.cpMax);
    // Typing replaces the selection.
    Type(host, L"新");
    EXPECT_EQ(L"新", Text(edit));
}

TEST(RichEditKeys, TabStaysInTheEditOnlyWhenItWantsTab)
{
    for (bool wantTab : {true, false}) {
        SCOPED_TRACE(wantTab ? "wanttab" : "no wanttab");
        UiHost host(300, 200);
        // The true case passes no attribute at all, so it also checks that wanting Tab is the
        // default.
        CRichEditUI* edit = RichStage(host, wantTab ? L"" : L"wanttab=\"false\"");
        REQUIRE_TEXT_SERVICES(edit);
        // A base class can lie at another address than the object itself, so the expected pointer
        // is converted to the interface before the comparison.
        EXPECT_EQ(static_cast<IRichEditUI*>(edit), edit->QueryInterfaceByName(L"RichEdit"));
        EXPECT_NE(nullptr, edit->QueryInterfaceByName(L"Container"));
        Focus(host, edit);
        host.Key(VK_TAB);
        // The tab character follows the key as it would from a keyboard. When the edit does not
        // want Tab, the key has already moved the focus to the button, and this character must not
        // end up in the text.
        host.Char(L'\t');
        if (wantTab) {
            EXPECT_EQ(edit, host.Manager().GetFocusControl());
            EXPECT_EQ(L"\t", Text(edit));
        } else {
            EXPECT_EQ(host.Find(L"b"), host.Manager().GetFocusControl());
            EXPECT_EQ(L"", Text(edit));
        }
    }
}

TEST(RichEditScroll, PlainWheelScrollsByLinesAndCtrlWheelGoesToTheServices)
{
    UiHost host(300, 200);
    CRichEditUI* edit = RichStage(host, L"vscrollbar=\"true\" autovscroll=\"true\"");
    REQUIRE_TEXT_SERVICES(edit);
    std::wstring lines;
    for (int i = 0; i < 40; ++i)
        lines += L"line " + std::to_wstring(i) + L"\r";
    edit->SetText(lines.c_str());
    host.Settle();
    CScrollBarUI* bar = edit->GetVerticalScrollBar();
    ASSERT_NE(nullptr, bar);
    // The services keep the caret in view: after the text it stands at the end.
    EXPECT_EQ(bar->GetRange(), bar->GetScrollPosition());
    // The caret goes to the start before the scroll. Left at the end, it could draw the view back
    // down, since the services keep it visible.
    edit->SetSelection(0, 0);
    edit->ScrollToTop();
    host.Settle();
    ASSERT_TRUE(bar->IsVisible()) << "40 lines do not fit 100 pixels";
    EXPECT_GT(bar->GetRange(), 0);
    EXPECT_EQ(0, bar->GetScrollPosition());
    EXPECT_EQ(kEditRect.right, bar->GetBounds().right);

    // A negative delta turns the wheel towards the user, which scrolls down. Only the direction is
    // checked below, not the distance.
    host.Wheel(100, 50, -WHEEL_DELTA);
    host.Settle();
    const int afterWheel = bar->GetScrollPosition();
    EXPECT_GT(afterWheel, 0);

    edit->ScrollToBottom();
    host.Settle();
    EXPECT_EQ(bar->GetRange(), bar->GetScrollPosition());
    edit->ScrollToTop();
    host.Settle();
    EXPECT_EQ(0, bar->GetScrollPosition());

    // Ctrl+wheel is the services' (zoom), not a line scroll.
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    // The high bit marks a key as down. MK_CONTROL in the message reaches only code that reads the
    // message, so the thread's key state is set as well for code that asks GetKeyState.
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages, so the client
    // point has to be converted.
    POINT screen = {100, 50};
    ::ClientToScreen(host.Hwnd(), &screen);
    host.Send(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(screen.x, screen.y));
    // Ctrl is released before the checks, because the key state belongs to the thread and would
    // carry over into the tests that follow.
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    // The services zoomed out by a step; a line scroll would have left the zoom alone.
    int numerator = 0;
    // Both numbers start at 0, so the check below also fails if the message is not answered and
    // they stay equal.
    int denominator = 0;
    LRESULT result = 0;
    edit->SendToTextServices(EM_GETZOOM, reinterpret_cast<WPARAM>(&numerator), reinterpret_cast<LPARAM>(&denominator),
                             &result);
    EXPECT_NE(numerator, denominator) << numerator << "/" << denominator;
}

TEST(RichEditAttributes, AttributesShapeTheStyleGivenToTheServices)
{
    // All bits in "set" must be present and all bits in "clear" absent. Bits named in neither are
    // left unchecked, so a row does not depend on the other defaults.
    struct Case {
        const wchar_t* attributes;
        DWORD set;
        DWORD clear;
    };
    // The value "no" leaves multiline on, so it is not read as false. ES_LEFT is zero and cannot
    // be tested as a bit: the last row sets right first and then expects left to have removed it.
    const Case cases[] = {
        {L"multiline=\"true\"", ES_MULTILINE, 0},
        {L"multiline=\"no\"", ES_MULTILINE, 0},
        {L"multiline=\"false\"", 0, ES_MULTILINE},
        {L"vscrollbar=\"true\"", WS_VSCROLL | ES_DISABLENOSCROLL, 0},
        {L"hscrollbar=\"true\" autohscroll=\"true\"", WS_HSCROLL | ES_DISABLENOSCROLL | ES_AUTOHSCROLL, 0},
        {L"readonly=\"true\" password=\"true\"", ES_READONLY | ES_PASSWORD, 0},
        {L"align=\"center\"", ES_CENTER, ES_RIGHT},
        {L"align=\"right\"", ES_RIGHT, ES_CENTER},
        {L"align=\"right\" align=\"left\"", 0, ES_RIGHT | ES_CENTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        UiHost host(300, 200);
        CRichEditUI* edit = RichStage(host, c.attributes);
        // Only the edit is required here, not the services, because the style is kept by the
        // control and can be read without a text host.
        ASSERT_NE(nullptr, edit);
        EXPECT_EQ(c.set, edit->GetEditStyle() & c.set);
        EXPECT_EQ(0u, edit->GetEditStyle() & c.clear);
    }

    UiHost host(300, 200);
    CRichEditUI* edit = RichStage(host, L"align=\"right\" textpadding=\"4,5,6,7\" font=\"-1\" wantctrlreturn=\"yes\" "
                                        L"transparent=\"false\" rich=\"false\"");
    REQUIRE_TEXT_SERVICES(edit);
    EXPECT_EQ(PFA_RIGHT, edit->GetTextHost()->GetParaFormat().wAlignment);
    // The value "yes" does not switch this flag on.
    EXPECT_FALSE(edit->WantsCtrlReturn());
    EXPECT_FALSE(edit->IsTransparent());
    EXPECT_FALSE(edit->IsRich());
    EXPECT_EQ(0u, edit->GetTextHost()->GetFlags() & (CTxtWinHost::FlagTransparent | CTxtWinHost::FlagRich));
    const RECT client = edit->GetTextHost()->GetClientRect();
    // The padding is given as left, top, right, bottom. From an edit at 10,10 to 290,110 it leaves
    // a client rectangle of 14,15 to 284,103.
    EXPECT_EQ(kEditRect.left + 4, client.left);
    EXPECT_EQ(kEditRect.top + 5, client.top);
    EXPECT_EQ(kEditRect.right - 6, client.right);
    EXPECT_EQ(kEditRect.bottom - 7, client.bottom);
    // Moving keeps the padding.
    edit->MoveBy(3, 2, false);
    // The client rectangle shifts as a whole: left goes from 14 to 17 and bottom from 103 to 105.
    // Padding that was lost or applied twice would show up here.
    const RECT moved = edit->GetTextHost()->GetClientRect();
    EXPECT_EQ(client.left + 3, moved.left);
    EXPECT_EQ(client.bottom + 2, moved.bottom);
}

TEST(RichEditWithoutServices, AMissingLibraryLeavesAnEmptyContainerThatLogsWhyOnce)
{
    // The name is static, so it holds for every control made from here on, in any window, until it
    // is set again.
    CTxtWinHost::SetLibraryName(L"no-such-text-services.dll");
    {
        UiHost host(300, 200);
        CRichEditUI* edit = RichStage(host, L"text=\"kept\" prompttext=\"prompt\" vscrollbar=\"true\"");
        ASSERT_NE(nullptr, edit);
        EXPECT_EQ(nullptr, edit->GetTextHost());
        EXPECT_NE(nullptr, std::wcsstr(CTxtWinHost::LastFailure(), L"no-such-text-services.dll"));
        EXPECT_EQ(1, CTxtWinHost::LoggedFailureCount());

        LRESULT result = 0;
        // S_FALSE says that no services took the message, yet it is a success code: SUCCEEDED
        // would accept it, so a caller that cares has to compare with S_OK.
        EXPECT_EQ(S_FALSE, edit->SendToTextServices(WM_CHAR, L'x', 0, &result));
        edit->SetText(L"text");
        // Without services there is nowhere to keep a text, so neither the "kept" of the markup
        // nor the one just set is reported.
        EXPECT_EQ(L"", Text(edit));
        EXPECT_EQ(0, edit->SetSelection(0, -1));
        // The scrolling and the input from here on have no result of their own to check. They must
        // simply return without services, leave the text empty and announce no change.
        edit->ScrollLineDown();
        edit->ScrollToBottom();
        edit->SetScrollOffset(SIZE{0, 10});
        Focus(host, edit);
        Type(host, L"abc");
        host.Key(VK_RETURN);
        host.Click(30, 20);
        host.Wheel(100, 50, -WHEEL_DELTA);
        EXPECT_EQ(L"", Text(edit));
        EXPECT_EQ(0, host.Recorder().Count(L"textchanged"));
        // Still a container: it paints its background and holds children.
        edit->SetBkColor(0xFF00FF00);
        // The edit covers 280 by 100, or 28000 pixels. Asking for more than 16000 leaves room for
        // a scroll bar or other parts drawn over the background.
        EXPECT_GT(host.Capture().CountNear(kEditRect, 0x00FF00), 200 * 80);
        auto* child = new CButtonUI;
        EXPECT_TRUE(edit->AddChild(child));
        host.Settle();
        EXPECT_EQ(edit->GetBounds().left, child->GetBounds().left);

        // A second control does not log again.
        UiHost second(300, 200);
        ASSERT_NE(nullptr, RichStage(second, L""));
        EXPECT_EQ(1, CTxtWinHost::LoggedFailureCount());
    }
    // Null brings the default library back. The edit made next shows that the earlier failure is
    // not remembered against later controls.
    CTxtWinHost::SetLibraryName(nullptr);
    UiHost host(300, 200);
    CRichEditUI* edit = RichStage(host, L"text=\"back\"");
    REQUIRE_TEXT_SERVICES(edit);
    EXPECT_EQ(L"back", Text(edit));
}

TEST(RichEditHost, TheHostAnswersItsOwnInterfacesAndTheServicesIdentifier)
{
    UiHost host(300, 200);
    CRichEditUI* edit = RichStage(host, L"");
    REQUIRE_TEXT_SERVICES(edit);
    CTxtWinHost* textHost = edit->GetTextHost();
    // AddRef returns the count after adding, so 2 means the control's reference plus this one. The
    // services therefore hold none on the host.
    const ULONG refs = textHost->AddRef();
    textHost->Release();
    EXPECT_EQ(2u, refs) << "the control's reference is the only one: its release ends the host";
    void* out = reinterpret_cast<void*>(1);
    ASSERT_EQ(S_OK, textHost->QueryInterface(SkinUI::IID_ITextHost, &out));
    EXPECT_EQ(static_cast<ITextHost*>(textHost), out);
    textHost->Release();
    // The pointer still holds the host from the query before, so finding null afterwards proves
    // that a refused query clears it, as COM requires.
    EXPECT_EQ(E_NOINTERFACE, textHost->QueryInterface(SkinUI::IID_ITextServices, &out));
    EXPECT_EQ(nullptr, out);
    // The services answer the identifier defined here.
    ITextServices* services = nullptr;
    // COM compares identifiers by value, so the services answer the framework's own definition
    // only if its bytes match theirs. The successful query adds a reference, which is released
    // next.
    ASSERT_EQ(S_OK, textHost->GetTextServices()->QueryInterface(SkinUI::IID_ITextServices, reinterpret_cast<void**>(&services)));
    services->Release();

    DWORD bits = 0;
    textHost->TxGetPropertyBits(0xFFFFFFFF, &bits);
    EXPECT_EQ(DWORD(TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_HIDESELECTION | TXTBIT_WORDWRAP), bits);
    // The variable still holds the four bits of the previous call. Getting exactly one back shows
    // that the host assigns the masked value instead of adding to what was there.
    textHost->TxGetPropertyBits(TXTBIT_MULTILINE, &bits);
    EXPECT_EQ(DWORD(TXTBIT_MULTILINE), bits);
}

TEST(RichEditLayered, ALayeredWindowGetsASelfDrawnCaretThatBlinksOnItsTimer)
{
    UiHost host(300, 200);
    // Set before the markup is built, so the edit finds the window already layered when it joins
    // it.
    host.Manager().SetLayered(true);
    ASSERT_TRUE(host.Manager().IsLayered());
    CRichEditUI* edit = RichStage(host, L"");
    REQUIRE_TEXT_SERVICES(edit);
    UINT_PTR win32Id = 0;
    // The caret timer is running before the edit has ever had the focus.
    EXPECT_TRUE(host.Manager().FindControlTimer(edit, CRichEditUI::CaretTimerId, win32Id));
    Focus(host, edit);
    // The caret checks need the real keyboard focus, so the test stops here if the system did not
    // give it to the window.
    ASSERT_EQ(host.Hwnd(), ::GetFocus());
    Type(host, L"WW");
    ASSERT_TRUE(edit->GetTextHost()->IsCaretShown());
    POINT caret = {};
    ASSERT_TRUE(::GetCaretPos(&caret));
    const int height = edit->GetTextHost()->GetCaretHeight();
    ASSERT_GT(height, 4);
    // One pixel wide and as tall as the caret. With the caret on, every pixel of it must be dark.
    // With it off, fewer than half may be, which tolerates ink from the letter just before it.
    const RECT column = {caret.x, caret.y, caret.x + 1, caret.y + height};
    // Only what the blink marks dirty is painted again (no full repaint here).
    auto inked = [&] { return host.Capture().CountNear(column, 0x000000, 80); };

    // Typing may leave the blink in either phase, so one step brings it to "on" if needed and the
    // checks start from a known state.
    if (!edit->IsCaretOn()) {
        ASSERT_TRUE(host.StepTimer(edit, CRichEditUI::CaretTimerId));
    }
    ASSERT_TRUE(edit->IsCaretOn());
    EXPECT_EQ(height, inked());
    ASSERT_TRUE(host.StepTimer(edit, CRichEditUI::CaretTimerId));
    EXPECT_FALSE(edit->IsCaretOn());
    EXPECT_LT(inked(), height / 2);

    // Without the focus the caret neither blinks nor shows.
    host.Manager().SetFocusControl(host.Find(L"b"));
    // The timer still runs, since the step succeeds. The caret was off before it, so with the
    // focus this step would have turned it on.
    ASSERT_TRUE(host.StepTimer(edit, CRichEditUI::CaretTimerId));
    EXPECT_FALSE(edit->IsCaretOn());
}

TEST(RichEditLifetime, ARemovedEditLeavesNoFilterOrTimerBehind)
{
    UiHost host(300, 200);
    host.Manager().SetLayered(true);
    CRichEditUI* edit = RichStage(host, L"text=\"abc\" vscrollbar=\"true\"");
    REQUIRE_TEXT_SERVICES(edit);
    Focus(host, edit);
    host.Click(30, 20);
    auto* parent = dynamic_cast<CContainerUI*>(edit->GetParent());
    ASSERT_NE(nullptr, parent);
    ASSERT_TRUE(parent->RemoveChild(edit));
    // Lets a deletion that waits for the message queue take place before the messages below are
    // sent. The edit pointer must not be used after this.
    host.Pump();
    host.Settle();
    EXPECT_EQ(nullptr, host.Find(L"r"));
    // Every kind of message the edit used to take now finds it gone.
    Type(host, L"xy");
    host.Key(VK_RETURN);
    host.Click(30, 20);
    host.DoubleClick(30, 20);
    host.Wheel(100, 50, -WHEEL_DELTA);
    host.Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(host.Hwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    host.Send(WM_IME_COMPOSITION, 0, 0);
    host.Settle();
    EXPECT_EQ(0, host.Recorder().Count(L"return"));
}

// An initialised edit moved to a second window and deleted there: the first
// window's messages no longer reach it, and the second window's do while it lives.
TEST(RichEditLifetime, AnEditMovedToAnotherWindowTakesItsFilterAlong)
{
    // Declared first and so destroyed last, which keeps the check in place while both windows are
    // torn down.
    FreedMemoryCheck check;
    UiHost first(300, 200);
    CRichEditUI* edit = RichStage(first, L"text=\"abc\"");
    REQUIRE_TEXT_SERVICES(edit);
    UiHost second(300, 200);
    ASSERT_NE(nullptr, second.Build(WindowMarkup(L"<VerticalLayout name=\"box\" bkcolor=\"#FFFFFFFF\" "
                                                 L"inset=\"10,10,10,10\"/>", 300, 200).c_str()));
    auto* from = dynamic_cast<CContainerUI*>(edit->GetParent());
    auto* to = second.FindAs<CContainerUI>(L"box");
    ASSERT_TRUE(from && to);
    // With keep set the edit is taken out but not deleted. Until the second window's box accepts
    // it, the test alone holds it.
    ASSERT_TRUE(from->RemoveChild(edit, true));
    ASSERT_TRUE(to->AddChild(edit));
    second.Settle();
    first.Settle();
    Focus(second, edit);
    second.Char(L'x');
    EXPECT_EQ(L"xabc", Text(edit)) << "the second window's keys reach the edit";
    // The first window gets the keyboard without a focused control, so its "y" could reach the
    // edit only through a filter left behind.
    Focus(first, nullptr);
    first.Char(L'y');
    EXPECT_EQ(L"xabc", Text(edit)) << "the first window's do not";

    // Without keep the edit is deleted, which the pump carries through. From then on only its
    // address may be used.
    ASSERT_TRUE(to->RemoveChild(edit));
    second.Pump();
    ASSERT_TRUE(FreedMemoryCheck::WasDeleted(edit));
    // Every kind of message the edit used to take from the first window.
    first.MouseMove(30, 20);
    first.Click(30, 20);
    first.Char(L'z');
    first.Wheel(100, 50, -WHEEL_DELTA);
    first.Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(first.Hwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    first.Settle();
    EXPECT_EQ(0, first.Recorder().Count(L"return"));
}

// An edit taken out with keep leaves no filter or caret timer with its window and keeps
// no pointer to it: put back, it takes keys again; taken out again, it outlives the window.
TEST(RichEditLifetime, AnEditKeptOutOfItsWindowComesBackWorkingAndOutlivesTheWindow)
{
    FreedMemoryCheck check;
    // Held by pointer so that the window can be destroyed in the middle of the test while the edit
    // lives on.
    auto host = std::make_unique<UiHost>(300, 200);
    host->Manager().SetLayered(true);
    CRichEditUI* edit = RichStage(*host, L"text=\"abc\"");
    REQUIRE_TEXT_SERVICES(edit);
    auto* parent = dynamic_cast<CContainerUI*>(edit->GetParent());
    ASSERT_NE(nullptr, parent);
    UINT_PTR timer = 0;
    ASSERT_TRUE(host->Manager().FindControlTimer(edit, CRichEditUI::CaretTimerId, timer));

    ASSERT_TRUE(parent->RemoveChild(edit, true));
    EXPECT_FALSE(host->Manager().FindControlTimer(edit, CRichEditUI::CaretTimerId, timer));
    EXPECT_EQ(nullptr, edit->GetManager());
    host->Settle();

    // Joining the window again has to start the caret timer anew, although the edit already has
    // its services. The text stayed with the edit meanwhile, as "xabc" shows.
    ASSERT_TRUE(parent->AddChild(edit));
    host->Settle();
    EXPECT_TRUE(host->Manager().FindControlTimer(edit, CRichEditUI::CaretTimerId, timer));
    Focus(*host, edit);
    host->Char(L'x');
    EXPECT_EQ(L"xabc", Text(edit)) << "the window's keys reach the edit again";

    ASSERT_TRUE(parent->RemoveChild(edit, true));
    // The window goes first and the edit is destroyed after it. This order would expose a manager
    // pointer still held by the edit, or a window deleting an edit it no longer owns.
    host.reset();
    edit->Destroy();
    EXPECT_TRUE(FreedMemoryCheck::WasDeleted(edit));
}

namespace {

// Records the WM_NOTIFY messages that reach the window.
struct NotifyMessages : IMessageFilterUI {
    std::vector<NMHDR> seen;
    LRESULT FilterMessage(UINT message, WPARAM, LPARAM lParam, BOOL&) override
    {
        // Only the header is copied, and at once, because the structure belongs to the sender and
        // the pointer is good only during the message.
        if (message == WM_NOTIFY && lParam)
            seen.push_back(*reinterpret_cast<const NMHDR*>(lParam));
        return 0;
    }
};

}  // namespace

TEST(RichEditNotifications, ChangesAreAnnouncedAndSelectionChangesReachTheWindowAsNotifyMessages)
{
    UiHost host(300, 200);
    CRichEditUI* edit = RichStage(host, L"");
    REQUIRE_TEXT_SERVICES(edit);
    ::SetWindowLongPtrW(host.Hwnd(), GWLP_ID, 77);
    NotifyMessages recorder;
    host.Manager().AddWindowFilter(&recorder);

    edit->SetText(L"changed");
    EXPECT_GE(host.Recorder().Count(L"textchanged", edit), 1);
    EXPECT_TRUE(recorder.seen.empty()) << "selection changes are not asked for yet";

    LRESULT result = 0;
    // The message sets the whole event mask, so ENM_CHANGE has to be named again beside the
    // selection bit or it would be off.
    edit->SendToTextServices(EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE, &result);
    edit->SetSelection(0, 3);
    ASSERT_FALSE(recorder.seen.empty());
    const NMHDR& last = recorder.seen.back();
    EXPECT_EQ(host.Hwnd(), last.hwndFrom);
    // The edit has no window of its own, so the notification carries the handle and the
    // identifier, 77, of the window that hosts it.
    EXPECT_EQ(77u, last.idFrom);
    EXPECT_EQ(static_cast<UINT>(EN_SELCHANGE), last.code);
    // The recorder is declared after the host and is destroyed before it, so the manager must let
    // go of the filter first.
    host.Manager().RemoveWindowFilter(&recorder);
}
