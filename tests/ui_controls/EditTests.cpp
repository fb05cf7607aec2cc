// The edit control and its native pop-up: focus opens the pop-up over the
// text area, typing (WM_CHAR to the pop-up) flows back as the control's text
// with one "textchanged" per change, the limits and styles reach the pop-up,
// Return is announced, and the pop-up closes, hides or goes away with its
// control as it should. Pixels of the pop-up come from its own painting
// (WM_PRINTCLIENT into a bitmap of ours).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/controls/CEditWnd.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CDelegate.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// A 300x200 window: box "box" (inset 10) holding the edit "e" (30 px high)
// and the button "b"; the focus is nowhere.
CEditUI* EditStage(UiHost& host, const std::wstring& editAttributes, const std::wstring& extra = L"")
{
    // In the 300x200 window the inset leaves x 10 to 290, so the edit covers x 10 to 290 and y 10
    // to 40. Tests below use these numbers directly: 25 is the edit's vertical middle and 10 + 4
    // its left edge plus text padding. The attribute strings are pasted in as they are, so they
    // must already be valid markup.
    const std::wstring body = L"<VerticalLayout bkcolor=\"#FFFFFFFF\" inset=\"10,10,10,10\" childpadding=\"10\">"
                              L"<VerticalLayout name=\"box\" height=\"40\">"
                              L"<Edit name=\"e\" height=\"30\" " +
                              editAttributes +
                              L"/></VerticalLayout><Button name=\"b\" height=\"30\" text=\"OK\"/>" + extra +
                              L"</VerticalLayout>";
    if (!host.Build(WindowMarkup(body, 300, 200).c_str()))
        return nullptr;
    // Clearing the recorder comes last, so whatever the build, the layout and the focus change
    // announced stays out of the counts that tests compare exactly.
    host.Settle();
    host.Manager().SetFocusControl(nullptr);
    host.Recorder().Clear();
    return host.FindAs<CEditUI>(L"e");
}

// SendMessage returns after the pop-up has handled the character, so callers can check the text
// right away without pumping messages. A character outside the basic plane would go out as two
// WM_CHARs, one per UTF-16 unit.
void Type(HWND popup, const std::wstring& text)
{
    for (wchar_t ch : text)
        ::SendMessageW(popup, WM_CHAR, ch, 1);
}

std::wstring WindowText(HWND hwnd)
{
    // The extra element holds the terminator. It also keeps the buffer from being empty when the
    // window has no text, so data() still points at a valid empty string.
    std::vector<wchar_t> buffer(static_cast<size_t>(::GetWindowTextLengthW(hwnd)) + 1);
    ::GetWindowTextW(hwnd, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

// Returning a std::wstring makes the expectations compare contents rather than pointers, and the
// copy stays valid when the control's text changes later.
std::wstring Text(CControlUI* control) { return control->GetText().GetData(); }

}  // namespace

TEST(EditPopup, FocusOpensThePopupOverTheTextArea)
{
    UiHost host(300, 200);
    CEditUI* e = EditStage(host, L"text=\"abc\"");
    ASSERT_NE(nullptr, e);
    // Without the focus the edit has no native window at all; the handle is null, not that of a
    // hidden window.
    EXPECT_EQ(nullptr, e->GetNativeHwnd());
    host.Manager().SetFocusControl(e);
    HWND popup = e->GetNativeHwnd();
    ASSERT_NE(nullptr, popup);
    EXPECT_TRUE(::IsWindowVisible(popup));
    EXPECT_EQ(popup, ::GetFocus());
    EXPECT_EQ(host.Hwnd(), ::GetParent(popup));
    wchar_t cls[64] = {};
    ::GetClassNameW(popup, cls, 64);
    EXPECT_STREQ(L"EditWnd", cls);
    EXPECT_EQ(L"abc", WindowText(popup));
    // This rectangle is in the host's client coordinates, the same ones the layout uses, so it can
    // be checked against the inset and padding directly.
    RECT at = host.Manager().GetChildWindowRect(popup);
    const LONG fontHeight = host.Manager().GetFontEntry(-1)->tm.tmHeight;
    EXPECT_EQ(10 + 4, at.left);
    EXPECT_EQ(300 - 10 - 4, at.right);
    EXPECT_EQ(fontHeight, at.bottom - at.top);
    // The pop-up is one text line high, centred in the padded area. With a font height of 16, the
    // area is 30 - 6 = 24 high, (24 - 16) / 2 = 4 lies above the line, and the top is 10 + 3 + 4 =
    // 17.
    EXPECT_EQ(10 + 3 + (30 - 6 - fontHeight) / 2, at.top);

    // Nothing is pumped between the focus change and the checks, so the window has to be destroyed
    // within the call itself, and the edit has to forget its handle as well.
    host.Manager().SetFocusControl(host.Find(L"b"));
    EXPECT_EQ(nullptr, e->GetNativeHwnd());
    EXPECT_FALSE(::IsWindow(popup));
}

namespace {

bool SamePixels(const Pixels& a, const Pixels& b)
{
    // An empty picture equals nothing, not even another empty one, so two failed captures cannot
    // count as a match.
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.At(x, y) != b.At(x, y))
                return false;
    return true;
}

std::pair<int, int> Selection(HWND popup)
{
    // The positions are read through the pointers because the message's return value packs them
    // into 16 bits apiece. A caret without a selection comes back as two equal numbers.
    DWORD start = 0, end = 0;
    ::SendMessageW(popup, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

}  // namespace

TEST(EditTyping, CharactersTypedIntoThePopupBecomeTheTextWithOneChangeEach)
{
    // `changes` counts the characters the pop-up accepts, not those sent. With maxchar 11, fifteen
    // digits are typed, four are refused and eleven changes remain; of the seven characters in
    // "1a2-b3 " the three digits get through.
    struct Case {
        const wchar_t* attributes;
        const wchar_t* typed;
        const wchar_t* text;
        int changes;
    };
    const Case cases[] = {
        {L"", L"hello", L"hello", 5},
        {L"maxchar=\"11\"", L"123456789012345", L"12345678901", 11},
        {L"numberonly=\"true\"", L"1a2-b3 ", L"123", 3},
        {L"readonly=\"true\" text=\"fixed\"", L"abc", L"fixed", 0},
        {L"text=\"old\"", L"x", L"oldx", 1},                      // the caret starts at the end
        {L"text=\"old\" autoselall=\"true\"", L"x", L"x", 1},      // the whole text is selected
        {L"password=\"true\"", L"secret", L"secret", 6},          // masked, but the text is the real one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // A fresh host per case starts the recorder at zero and keeps one case's limits and styles
        // from leaking into the next.
        UiHost host(300, 200);
        CEditUI* e = EditStage(host, c.attributes);
        ASSERT_NE(nullptr, e);
        host.Manager().SetFocusControl(e);
        HWND popup = e->GetNativeHwnd();
        ASSERT_NE(nullptr, popup);
        Type(popup, c.typed);
        EXPECT_EQ(c.text, Text(e));
        // The control's text and the pop-up's window text are separate copies; both are read so
        // that a change reaching just one of them is noticed.
        EXPECT_EQ(c.text, WindowText(popup));
        EXPECT_EQ(c.changes, host.Recorder().Count(L"textchanged", e));
        // Counting once with the sender and once without shows that no other control announced a
        // text change on the edit's behalf.
        EXPECT_EQ(c.changes, host.Recorder().Count(L"textchanged"));

        // Return is announced and changes nothing.
        ::SendMessageW(popup, WM_KEYDOWN, VK_RETURN, 1);
        ::SendMessageW(popup, WM_CHAR, L'\r', 1);
        ::SendMessageW(popup, WM_KEYUP, VK_RETURN, 0xC0000001);
        // One press of Return arrives as three messages, key down, character and key up, yet it
        // must be announced once. The key-up's 0xC0000001 is a repeat count of 1 plus the two top
        // bits that mark a key being released.
        EXPECT_EQ(1, host.Recorder().Count(L"return", e));
        EXPECT_EQ(c.text, Text(e));
        EXPECT_EQ(c.changes, host.Recorder().Count(L"textchanged", e));
    }
}

TEST(EditTyping, SettersReachAnOpenPopup)
{
    UiHost host(300, 200);
    CEditUI* e = EditStage(host, L"text=\"abcdef\"");
    ASSERT_NE(nullptr, e);
    host.Manager().SetFocusControl(e);
    HWND popup = e->GetNativeHwnd();
    ASSERT_NE(nullptr, popup);

    // The arguments are a start and an end, not a start and a length: (1, 3) selects "bc", and the
    // pop-up reports the same pair.
    e->SetSelection(1, 3);
    EXPECT_EQ(std::make_pair(1, 3), Selection(popup));
    e->SetText(L"xyz");
    EXPECT_EQ(L"xyz", WindowText(popup));
    // "xyz" leaves room for one more character under a limit of 4, so of "123" just the "1" gets
    // in. The caret is set to 3 explicitly, so the result does not depend on where SetText left
    // it.
    e->SetMaxChar(4);
    ::SendMessageW(popup, EM_SETSEL, 3, 3);
    Type(popup, L"123");
    EXPECT_EQ(L"xyz1", Text(e));
    e->SetReadOnly(true);
    EXPECT_TRUE(::GetWindowLongPtrW(popup, GWL_STYLE) & ES_READONLY);
    // The text is already at the old limit of 4. Raising the limit first means that the refusal of
    // "2" can come from read-only mode alone.
    e->SetMaxChar(10);
    Type(popup, L"2");
    EXPECT_EQ(L"xyz1", Text(e));
    e->SetReadOnly(false);
    Type(popup, L"2");
    // The same character that was refused a moment ago is accepted, so both the lifted read-only
    // flag and the raised limit have reached the window that was open all along.
    EXPECT_EQ(L"xyz12", Text(e));
    // Number-only waits for the next opening.
    e->SetNumberOnly(true);
    Type(popup, L"a");
    EXPECT_EQ(L"xyz12a", Text(e));
    // Moving the focus away and back destroys the pop-up and creates a new one with the current
    // styles. The old handle is dead after this, so it has to be fetched again.
    host.Manager().SetFocusControl(host.Find(L"b"));
    host.Manager().SetFocusControl(e);
    popup = e->GetNativeHwnd();
    ASSERT_NE(nullptr, popup);
    EXPECT_TRUE(::GetWindowLongPtrW(popup, GWL_STYLE) & ES_NUMBER);
    Type(popup, L"b3");
    // The number style filters what is typed, not what is there: the "a" from before stays, the
    // "b" is refused and the "3" is appended.
    EXPECT_EQ(L"xyz12a3", Text(e));
}

TEST(EditTyping, TabbingIntoAnEditSelectsAllOfItsTextWhenAskedAndTabbingOutClosesThePopup)
{
    for (bool selectAll : {false, true}) {
        SCOPED_TRACE(selectAll);
        UiHost host(300, 200);
        CEditUI* e = EditStage(host, std::wstring(L"text=\"hello\" autoselall=\"") + (selectAll ? L"true" : L"false") +
                                         L"\"");
        ASSERT_NE(nullptr, e);
        // Tab needs a focused control to start from. The edit and the button are the two stops
        // here, so one Tab from the button wraps round to the edit.
        host.Manager().SetFocusControl(host.Find(L"b"));
        host.Key(VK_TAB);  // from the button round to the edit
        ASSERT_EQ(e, host.Manager().GetFocusControl());
        HWND popup = e->GetNativeHwnd();
        ASSERT_NE(nullptr, popup);
        // "hello" has five characters: selecting all gives 0 to 5, otherwise the caret stands at
        // the end as 5 to 5.
        EXPECT_EQ(selectAll ? std::make_pair(0, 5) : std::make_pair(5, 5), Selection(popup));

        // Tab typed in the pop-up, as the message loop sees it, moves on.
        MSG tab = {};
        // The message carries the pop-up's handle, not the host's, as it would when the pop-up has
        // the Win32 focus. Sending it to the window instead would go straight to the window
        // procedure and skip the step before dispatch that moves the focus.
        tab.hwnd = popup;
        tab.message = WM_KEYDOWN;
        tab.wParam = VK_TAB;
        tab.lParam = 1;
        CSkinManager::PreDispatchMessage(&tab);
        EXPECT_EQ(host.Find(L"b"), host.Manager().GetFocusControl());
        EXPECT_EQ(nullptr, e->GetNativeHwnd());
        EXPECT_FALSE(::IsWindow(popup));
    }
}

TEST(EditTyping, AClickOnAnUnfocusedEditPutsTheCaretWhereItLanded)
{
    UiHost host(300, 200);
    CEditUI* e = EditStage(host, L"text=\"abcdefghij\"");
    ASSERT_NE(nullptr, e);
    // Where the boundary between "e" and "f" lies in the pop-up's font.
    HDC dc = ::GetDC(host.Hwnd());
    // The measurement uses the font the edit has when no font is set, and the old font is selected
    // back before the device context is released.
    HGDIOBJ old = ::SelectObject(dc, host.Manager().GetFontHandle(-1));
    SIZE five = {};
    ::GetTextExtentPoint32W(dc, L"abcde", 5, &five);
    ::SelectObject(dc, old);
    ::ReleaseDC(host.Hwnd(), dc);

    // The pop-up's left edge is at 10 + 4, so this window position is x = five.cx inside the
    // pop-up. The button-up sent to the pop-up below uses that client coordinate.
    const int x = 10 + 4 + five.cx;
    host.LeftDown(x, 25);
    HWND popup = e->GetNativeHwnd();
    // The pop-up must already exist after the button goes down, since the release is then
    // delivered to it as well as to the host.
    ASSERT_NE(nullptr, popup);
    ::SendMessageW(popup, WM_LBUTTONUP, 0, MAKELPARAM(five.cx, 5));
    host.LeftUp(x, 25);
    EXPECT_EQ(std::make_pair(5, 5), Selection(popup));
}

TEST(EditPassword, AClosedPasswordEditPaintsOneMaskPerCharacter)
{
    UiHost host(300, 200);
    // "stars" is the reference for the masked picture, three literal asterisks without password
    // mode. "plain" shows the same text as the password edit, unmasked. Both have the edit's width
    // and height, which the pixel comparison needs.
    CEditUI* e = EditStage(host, L"password=\"true\"",
                           L"<Edit name=\"stars\" height=\"30\" text=\"***\"/><Edit name=\"plain\" height=\"30\"/>");
    ASSERT_NE(nullptr, e);
    // The emoji takes two UTF-16 units, so the length is 2 + 2 = 4, while the mask has to show
    // three asterisks, one per character rather than one per unit.
    e->SetText(L"ab\U0001F600");
    host.Find(L"plain")->SetText(L"ab\U0001F600");
    EXPECT_EQ(4, e->GetText().GetLength());  // two characters and one surrogate pair
    const Pixels px = host.Capture();
    // Copies a control's rectangle into a picture that starts at (0, 0), so controls at different
    // heights in the window can be compared pixel by pixel.
    auto cut = [&](CControlUI* c) {
        const RECT rc = c->GetBounds();
        Pixels out(rc.right - rc.left, rc.bottom - rc.top);
        for (int y = 0; y < out.Height(); ++y)
            for (int x = 0; x < out.Width(); ++x)
                out.Ref(x, y) = px.At(rc.left + x, rc.top + y);
        return out;
    };
    const Pixels masked = cut(e);
    EXPECT_TRUE(SamePixels(masked, cut(host.Find(L"stars"))));
    EXPECT_FALSE(SamePixels(masked, cut(host.Find(L"plain"))));
    // Two blank pictures would also be equal, so some dark pixels must be there to show that the
    // mask was painted.
    EXPECT_GT(masked.CountNear(RECT{0, 0, masked.Width(), masked.Height()}, 0x000000, 60), 5);
}

TEST(EditPassword, SwitchingTheMaskReachesAnOpenPopupAtOnce)
{
    UiHost host(300, 200);
    CEditUI* e = EditStage(host, L"");
    ASSERT_NE(nullptr, e);
    CControlUI* b = host.Find(L"b");
    CSkinManager& m = host.Manager();
    m.SetFocusControl(e);
    HWND popup = e->GetNativeHwnd();
    ASSERT_NE(nullptr, popup);
    Type(popup, L"WW");

    // Masked while open: what is typed next shows as the mask, as a pop-up
    // opened masked shows it.
    e->SetPasswordMode(true);
    // The message returns a wider integer; the cast brings it down to the one character that is
    // compared.
    EXPECT_EQ(L'*', static_cast<wchar_t>(::SendMessageW(popup, EM_GETPASSWORDCHAR, 0, 0)));
    Type(popup, L"W");
    EXPECT_EQ(L"WWW", Text(e));
    const Pixels switchedOn = PrintClient(popup);
    // Closing and reopening gives a pop-up that was created masked. Its picture is the reference
    // for the one that was switched while open; the text is the same "WWW" in both.
    m.SetFocusControl(b);
    m.SetFocusControl(e);
    popup = e->GetNativeHwnd();
    ASSERT_NE(nullptr, popup);
    EXPECT_TRUE(SamePixels(switchedOn, PrintClient(popup)));

    // And plain again while open.
    e->SetPasswordMode(false);
    // A password character of 0 is how a native edit control says that it shows its text unmasked.
    EXPECT_EQ(0, ::SendMessageW(popup, EM_GETPASSWORDCHAR, 0, 0));
    Type(popup, L"W");
    EXPECT_EQ(L"WWWW", Text(e));
    const Pixels switchedOff = PrintClient(popup);
    m.SetFocusControl(b);
    m.SetFocusControl(e);
    popup = e->GetNativeHwnd();
    ASSERT_NE(nullptr, popup);
    const Pixels plain = PrintClient(popup);
    EXPECT_TRUE(SamePixels(switchedOff, plain));

    // The two really differ: four W's are not four stars.
    e->SetPasswordMode(true);
    // The same window is printed again with no typing or reopening in between, so the switch
    // itself has to change how the characters already there are drawn.
    EXPECT_FALSE(SamePixels(plain, PrintClient(popup)));
}

TEST(EditPopup, HidingAnAncestorClosesThePopupAndKeepsTheText)
{
    UiHost host(300, 200);
    CEditUI* e = EditStage(host, L"");
    ASSERT_NE(nullptr, e);
    host.Manager().SetFocusControl(e);
    HWND popup = e->GetNativeHwnd();
    ASSERT_NE(nullptr, popup);
    Type(popup, L"kept");
    // The box is the edit's parent, so the edit's own visible setting is untouched; the pop-up
    // must close because an ancestor is hidden.
    host.Find(L"box")->SetVisible(false);
    EXPECT_EQ(nullptr, e->GetNativeHwnd());
    EXPECT_FALSE(::IsWindow(popup));
    EXPECT_EQ(nullptr, host.Manager().GetFocusControl());
    // The pop-up is already destroyed here, so this text can come only from the control, which
    // took it over while the characters were typed.
    EXPECT_EQ(L"kept", Text(e));
    host.Find(L"box")->SetVisible(true);
    host.Settle();
    // Hiding also took the focus away, so showing the box again does not bring the pop-up back. It
    // takes a new focus change, and the new pop-up is filled from the kept text.
    EXPECT_EQ(nullptr, e->GetNativeHwnd());
    host.Manager().SetFocusControl(e);
    ASSERT_NE(nullptr, e->GetNativeHwnd());
    EXPECT_EQ(L"kept", WindowText(e->GetNativeHwnd()));

    // Hiding the edit itself does the same.
    e->SetVisible(false);
    EXPECT_EQ(nullptr, e->GetNativeHwnd());
}

TEST(EditPopup, ScrollingTheEditOutOfItsContainersViewHidesThePopup)
{
    UiHost host(300, 200);
    // The list shows 100 px of 30 + 30 + 300 = 360 px of content, so it gets a scroll bar, and the
    // edit lies at y 30 to 60 before any scrolling.
    ASSERT_NE(nullptr, host.Build(WindowMarkup(L"<VerticalLayout><VerticalLayout name=\"list\" height=\"100\" "
                                               L"vscrollbar=\"true\"><Control height=\"30\"/>"
                                               L"<Edit name=\"e\" height=\"30\"/><Control height=\"300\"/>"
                                               L"</VerticalLayout><Control/></VerticalLayout>",
                                               300, 200)
                                      .c_str()));
    host.Settle();
    auto* list = static_cast<CContainerUI*>(host.Find(L"list"));
    auto* e = host.FindAs<CEditUI>(L"e");
    ASSERT_NE(nullptr, list->GetVerticalScrollBar());
    host.Manager().SetFocusControl(e);
    HWND popup = e->GetNativeHwnd();
    ASSERT_NE(nullptr, popup);
    const RECT start = host.Manager().GetChildWindowRect(popup);
    ASSERT_GT(start.bottom, start.top);

    // Partly out at the top: the pop-up keeps only the part inside.
    ASSERT_LT(start.top, 40);
    list->SetScrollOffset(SIZE{0, 40});
    RECT at = host.Manager().GetChildWindowRect(popup);
    EXPECT_TRUE(::IsWindowVisible(popup));
    EXPECT_EQ(0, at.top);
    EXPECT_EQ(start.bottom - 40, at.bottom);

    // Wholly out: hidden. Hiding the focused pop-up hands the Win32 focus to
    // its parent, so the pop-up then closes itself; the text stays.
    Type(popup, L"ab");
    // Scrolled by 80, the edit lies at -50 to -20, wholly above the list's view.
    list->SetScrollOffset(SIZE{0, 80});
    EXPECT_TRUE(::IsRectEmpty(&(at = e->GetPopupRect())));
    HWND now = e->GetNativeHwnd();
    // Both outcomes are accepted, a pop-up that has closed and one that still exists but is
    // hidden. The handle is fetched anew because the old one may be gone.
    EXPECT_TRUE(now == nullptr || !::IsWindowVisible(now));
    EXPECT_EQ(L"ab", Text(e));

    // Back in view, a click opens it again with the text.
    list->SetScrollOffset(SIZE{0, 0});
    host.Settle();
    const RECT bounds = e->GetBounds();
    // Two pixels in from the corner lies in the edit's text padding of 4 and 3, outside the area
    // the pop-up covers, so the click goes to the control.
    host.Click(bounds.left + 2, bounds.top + 2);
    ASSERT_NE(nullptr, e->GetNativeHwnd());
    EXPECT_TRUE(::IsWindowVisible(e->GetNativeHwnd()));
    EXPECT_EQ(L"ab", WindowText(e->GetNativeHwnd()));
}

namespace {

struct DestroyProbe {
    HWND popup = nullptr;
    // Starts as true so that a delegate that is never called fails the test instead of passing it
    // unnoticed.
    bool popupAliveAtDestroy = true;
    bool OnDestroy(void*)
    {
        popupAliveAtDestroy = ::IsWindow(popup) != FALSE;
        return true;
    }
};

}  // namespace

TEST(EditLifetime, DestroyingTheEditWithItsPopupOpenDestroysThePopupFirst)
{
    UiHost host(300, 200);
    CEditUI* e = EditStage(host, L"");
    ASSERT_NE(nullptr, e);
    host.Manager().SetFocusControl(e);
    DestroyProbe probe;
    probe.popup = e->GetNativeHwnd();
    ASSERT_NE(nullptr, probe.popup);
    Type(probe.popup, L"bye");
    e->DestroyDelegates.Add(MakeDelegate(&probe, &DestroyProbe::OnDestroy));

    auto* box = static_cast<CContainerUI*>(host.Find(L"box"));
    // Without deferred deletion RemoveChild destroys the edit before it returns. `e` dangles from
    // then on, so the checks after it use the probe's saved handle.
    box->SetDefersChildDeletion(false);
    ASSERT_TRUE(box->RemoveChild(e));
    EXPECT_FALSE(probe.popupAliveAtDestroy);
    EXPECT_FALSE(::IsWindow(probe.popup));
    EXPECT_FALSE(host.Manager().RemoveChildWindow(probe.popup));  // no longer listed
    host.Settle();
    // Tab and a character are sent after the removal because both go through the focus; a
    // reference left behind to the destroyed edit would be used here.
    host.Key(VK_TAB);
    host.Char(L'x');
    host.Settle();
}

TEST(EditPopup, ATranslucentNativeBackgroundShowsWhatLiesUnderTheEdit)
{
    struct Case {
        const wchar_t* color;
        uint32_t expected;
    };
    // Under the edit: the window's blue. The edit's own white is not part of it.
    const Case cases[] = {
        {L"#80FF0000", 0x80007F},  // half red over blue
        {L"#FF00FF00", 0x00FF00},  // opaque: the colour itself
        {L"#FFFFFFFF", 0xFFFFFF},  // the system's own colours (white)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        UiHost host(300, 200);
        ASSERT_NE(nullptr, host.Build(WindowMarkup(std::wstring(L"<VerticalLayout bkcolor=\"#FF0000FF\" "
                                                                L"inset=\"10,10,10,10\"><Edit name=\"e\" "
                                                                L"height=\"30\" nativebkcolor=\"") +
                                                       c.color + L"\"/><Control/></VerticalLayout>",
                                                   300, 200)
                                          .c_str()));
        host.Settle();
        auto* e = host.FindAs<CEditUI>(L"e");
        host.Manager().SetFocusControl(e);
        HWND popup = e->GetNativeHwnd();
        ASSERT_NE(nullptr, popup);
        const Pixels px = PrintClient(popup);
        ASSERT_FALSE(px.Empty());
        EXPECT_TRUE(px.IsNear(px.Width() / 2, px.Height() / 2, c.expected, 6)) << std::hex << px.At(px.Width() / 2, px.Height() / 2);
        // A second sample near the top right corner shows that the background fills the pop-up and
        // not just its middle.
        EXPECT_TRUE(px.IsNear(px.Width() - 2, 1, c.expected, 6)) << std::hex << px.At(px.Width() - 2, 1);
    }
}

TEST(EditAttributes, SkinsSetEveryAttributeAndThePopupTakesTheStyles)
{
    UiHost host(300, 200);
    // The blank before the colour's "#" is deliberate input: the value has to be read as if it
    // were not there.
    CEditUI* e = EditStage(host, L"readonly=\"true\" numberonly=\"true\" password=\"true\" autoselall=\"true\" "
                                 L"maxchar=\"11\" nativebkcolor=\" #FF102030\" align=\"center\"");
    ASSERT_NE(nullptr, e);
    EXPECT_STREQ(L"Edit", e->GetClassTag());
    EXPECT_EQ(e, e->QueryInterfaceByName(L"Edit"));
    EXPECT_NE(nullptr, e->QueryInterfaceByName(L"Label"));
    EXPECT_TRUE(e->IsReadOnly());
    EXPECT_TRUE(e->IsNumberOnly());
    // This style value holds the number flag alone. Read-only and password are set too, but they
    // show up in the created window's style, checked below.
    EXPECT_EQ(static_cast<DWORD>(ES_NUMBER), e->GetNativeWindowStyle());
    EXPECT_TRUE(e->IsPasswordMode());
    EXPECT_TRUE(e->IsAutoSelAll());
    EXPECT_EQ(11u, e->GetMaxChar());
    EXPECT_EQ(0xFF102030u, e->GetNativeBkColor());
    // The markup sets no background, so this is the edit's default, and it stays separate from the
    // native background colour above.
    EXPECT_EQ(0xFFFFFFFFu, e->GetBkColor());
    EXPECT_EQ(4, e->GetTextPadding().left);
    EXPECT_EQ(3, e->GetTextPadding().top);
    EXPECT_EQ(BehaviourTabStop | BehaviourSetCursor, e->GetBehaviourFlags());

    host.Manager().SetFocusControl(e);
    HWND popup = e->GetNativeHwnd();
    ASSERT_NE(nullptr, popup);
    const LONG_PTR style = ::GetWindowLongPtrW(popup, GWL_STYLE);
    for (LONG_PTR bit : {LONG_PTR(WS_CHILD), LONG_PTR(ES_AUTOHSCROLL), LONG_PTR(ES_CENTER), LONG_PTR(ES_PASSWORD),
                         LONG_PTR(ES_NUMBER), LONG_PTR(ES_READONLY)})
        EXPECT_EQ(bit, style & bit) << std::hex << bit;
    EXPECT_EQ(11, ::SendMessageW(popup, EM_GETLIMITTEXT, 0, 0));
    EXPECT_EQ(L'*', static_cast<wchar_t>(::SendMessageW(popup, EM_GETPASSWORDCHAR, 0, 0)));
    EXPECT_EQ(reinterpret_cast<WPARAM>(host.Manager().GetFontHandle(-1)),
              static_cast<WPARAM>(::SendMessageW(popup, WM_GETFONT, 0, 0)));

    // Disabled: no tab stop of its own, and a disabled edit's pop-up closes.
    e->SetEnabled(false);
    EXPECT_EQ(nullptr, e->GetNativeHwnd());
    EXPECT_EQ(0u, e->GetState());
    EXPECT_EQ(0u, e->GetBehaviourFlags() & BehaviourSetCursor);
    // The point lies inside the edit (x 10 to 290, y 10 to 40), so the click does hit it, and the
    // disabled state is what keeps the pop-up from opening.
    host.Click(100, 25);
    EXPECT_EQ(nullptr, e->GetNativeHwnd());
}

TEST(EditAttributes, AnEditMeasuresOneLineOfItsFontPlusEight)
{
    UiHost host(300, 200);
    CEditUI* e = EditStage(host, L"");
    ASSERT_NE(nullptr, e);
    // The stage gives the edit a fixed height of 30. Setting it to 0 removes that, so the height
    // is worked out from the font: with a font height of 16 it is 24.
    e->SetFixedHeight(0);
    const SIZE s = e->MeasureSize(SIZE{300, 200});
    EXPECT_EQ(0, s.cx);
    EXPECT_EQ(host.Manager().GetFontEntry(-1)->tm.tmHeight + 8, s.cy);
}

TEST(EditLayered, ALayeredHostGetsThePopupPrintedIntoItsBufferWithABlinkingCaret)
{
    UiHost host(300, 200);
    host.Manager().SetLayered(true);
    ASSERT_TRUE(host.Manager().IsLayered());
    CEditUI* e = EditStage(host, L"");
    ASSERT_NE(nullptr, e);
    host.Manager().SetFocusControl(e);
    HWND popup = e->GetNativeHwnd();
    ASSERT_NE(nullptr, popup);
    // From here on nothing pumps: only the ticks sent below blink the caret.
    Type(popup, L"WW");
    const RECT at = host.Manager().GetChildWindowRect(popup);
    POINT caret = {};
    ASSERT_TRUE(::GetCaretPos(&caret));
    // The caret position is relative to the pop-up's client area, so the pop-up's left edge is
    // added to get the one-pixel column in the host's picture.
    const RECT column = {at.left + caret.x, at.top, at.left + caret.x + 1, at.bottom};
    const int height = at.bottom - at.top;

    // The text typed into the pop-up is in the window's buffer, on the
    // pop-up's own white.
    host.Manager().MarkAllDirty();
    Pixels px = host.Capture();
    const int area = (at.right - at.left) * height;
    EXPECT_GT(px.CountNear(at, 0xFFFFFF), area / 2);
    EXPECT_GT(px.CountNear(at, 0x000000, 80), 10);
    // A caret is a solid line as high as the pop-up; a column with fewer dark pixels than that
    // means none is drawn yet, whatever the letters beside it contribute.
    EXPECT_LT(px.CountNear(column, 0x000000, 80), height);

    // A tick shows the caret: the pop-up paints, its area is marked, and the
    // next paint prints a black line at the caret; the next tick hides it.
    ::SendMessageW(popup, WM_TIMER, CEditWnd::CaretTimerId, 0);
    ::UpdateWindow(popup);
    px = host.Capture();
    EXPECT_EQ(height, px.CountNear(column, 0x000000, 80));
    ::SendMessageW(popup, WM_TIMER, CEditWnd::CaretTimerId, 0);
    ::UpdateWindow(popup);
    px = host.Capture();
    EXPECT_LT(px.CountNear(column, 0x000000, 80), height);

    // Typing redraws the owner, so the buffer follows the text.
    const int inked = px.CountNear(at, 0x000000, 80);
    Type(popup, L"WWW");
    px = host.Capture();
    EXPECT_GT(px.CountNear(at, 0x000000, 80), inked);
}

namespace {

// Removes (and so destroys) the edit from its box at its first "textchanged".
struct RemoveOnChange : INotifyUI {
    // Also serves as the "not yet fired" flag: Notify clears it after the removal, so a second
    // change does nothing and the test can tell that the handler ran.
    CContainerUI* box = nullptr;
    CControlUI* edit = nullptr;
    void Notify(tagTNotifyUI& msg) override
    {
        if (msg.sType == L"textchanged" && msg.pSender == edit && box) {
            box->RemoveChild(edit);
            box = nullptr;
        }
    }
};

}  // namespace

TEST(EditLifetime, AChangeHandlerMayDestroyTheEditWhoseTextChanged)
{
    UiHost host(300, 200);
    host.Manager().SetLayered(true);  // the layered host redraws the owner after the change
    CEditUI* e = EditStage(host, L"");
    ASSERT_NE(nullptr, e);
    RemoveOnChange remover;
    remover.box = static_cast<CContainerUI*>(host.Find(L"box"));
    // The removal has to destroy the edit inside the notification, not later. That is the hard
    // case: the code that sent it still has to return through calls that began in the edit and its
    // pop-up.
    remover.box->SetDefersChildDeletion(false);
    remover.edit = e;
    host.Manager().AddNotifyReceiver(&remover);
    host.Manager().SetFocusControl(e);
    HWND popup = e->GetNativeHwnd();
    ASSERT_NE(nullptr, popup);
    Type(popup, L"x");
    EXPECT_EQ(nullptr, remover.box);
    EXPECT_FALSE(::IsWindow(popup));
    EXPECT_EQ(nullptr, host.Find(L"e"));
    // The receiver lives on the stack and goes out of scope before the host does, so it must be
    // taken off the manager's list first.
    host.Manager().RemoveNotifyReceiver(&remover);
}

TEST(EditPopup, AfterAWindowResizeThePopupSitsOverTheEditAgainWithItsText)
{
    UiHost host(300, 200);
    CEditUI* e = EditStage(host, L"");
    ASSERT_NE(nullptr, e);
    host.Manager().SetFocusControl(e);
    ASSERT_NE(nullptr, e->GetNativeHwnd());
    Type(e->GetNativeHwnd(), L"abc");
    ::SetWindowPos(host.Hwnd(), nullptr, 0, 0, 400, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    host.Settle();
    // The handle is fetched again after the resize, so the test holds whether the pop-up was moved
    // or closed and reopened. Its right edge goes from 286 to 400 - 10 - 4 = 386.
    HWND popup = e->GetNativeHwnd();
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ(e, host.Manager().GetFocusControl());
    EXPECT_EQ(400 - 10 - 4, host.Manager().GetChildWindowRect(popup).right);
    EXPECT_EQ(L"abc", WindowText(popup));
}
