// The meeting detail tab, the page's hint, the welcome banner and the text wrapping, in
// real windows; and a run of meetings whose small windows all free themselves.
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/AppMessages.h"
#include "meeting/CountdownState.h"
#include "meeting/MeetingDetailUI.h"
#include "meeting/MeetingHintUI.h"
#include "meeting/MeetingWelcomeUI.h"
#include "meeting/OverrunBoxUI.h"
#include "meeting/TallowickUI.h"
#include "tests/companion/CompanionFixture.h"
#include "tests/ui_harness/FakeTaskbar.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

using namespace CompanionTest;

namespace {

// Used for the detail tab, which is placed inside the owner and measured relative to it.
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kPopupStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;

using MeetingWindows = CompanionWindows;

// Returns null when creation or painting fails. The hint is deleted by hand only if its window was
// never created; after that it belongs to its window and goes when that closes.
MeetingHintUI* OpenHint(const std::string& title, const std::string& content, int seconds)
{
    auto* hint = new MeetingHintUI();
    if (!hint->CreateNativeWindow(nullptr, L"hint", kPopupStyle, WS_EX_WINDOWEDGE)) {
        delete hint;
        return nullptr;
    }
    // Content comes before position because the number of wrapped lines decides the height, and
    // the bottom edge has to meet the task bar or the end of the screen. With 0 seconds no closing
    // timer is set.
    hint->SetContent(title, content, seconds);
    hint->SetPosition("RB");
    hint->ShowNative(true, false);
    return WaitPainted(hint) ? hint : nullptr;
}

TEST_F(MeetingWindows, DetailTabTogglesTheWebPanel)
{
    OwnerWindow owner;
    auto* detail = new MeetingDetailUI(owner.Hwnd());
    ASSERT_TRUE(detail->CreateNativeWindow(owner.Hwnd(), L"", kChildStyle, WS_EX_WINDOWEDGE));
    ASSERT_TRUE(WaitPainted(detail));
    const RECT rc = WindowRect(detail->GetWindowHandle());
    const RECT parent = WindowRect(owner.Hwnd());
    EXPECT_EQ(rc.left - parent.left, 0);
    EXPECT_EQ(rc.top - parent.top, 50);
    EXPECT_EQ(rc.right - rc.left, 40);
    EXPECT_EQ(rc.bottom - rc.top, 90);
    // English texts: the English column, centred in the tab
    ASSERT_NE(detail->GetTextColumn(), nullptr);
    EXPECT_EQ(detail->GetTextColumn()->GetName(), L"hor_text_en");
    EXPECT_TRUE(detail->GetTextColumn()->IsVisible());
    EXPECT_EQ(detail->GetTextColumn()->GetPadding().top, 6);
    EXPECT_TRUE(detail->IsExpanded());
    UiTest::PumpUntil([&] { return false; }, 200);
    SavePicture(L"meeting_detail_expanded", owner.Hwnd());

    // The tab starts expanded, so the first click collapses it: it sends 0 and the arrow turns to
    // ">". The second sends 1 and turns it back to "<". The third shows that the cycle repeats
    // after a full round.
    const struct {
        WPARAM sent;
        const wchar_t* arrow;
    } clicks[] = {{0, L">"}, {1, L"<"}, {0, L">"}};
    for (const auto& c : clicks) {
        owner.Clear();
        UiTest::PostClickOn(detail->GetWindowHandle(), detail->GetArrowButton());
        // Only the owner's message is waited for. The arrow and IsExpanded are read right after
        // it, so the tab must have switched both by the time the message is seen.
        ASSERT_TRUE(UiTest::PumpUntil([&] { return !owner.Received().empty(); }, 10000));
        EXPECT_EQ(owner.Received(), (std::vector<std::pair<UINT, WPARAM>>{{WM_SHOW_WEB_PANEL, c.sent}}));
        EXPECT_EQ(std::wstring(detail->GetArrowButton()->GetText().GetData()), c.arrow);
        EXPECT_EQ(detail->IsExpanded(), c.sent == 1);
    }
    UiTest::PumpUntil([&] { return false; }, 200);
    SavePicture(L"meeting_detail_collapsed", owner.Hwnd());
}

TEST(HintPlacement, KeepsClearOfTheTaskBar)
{
    // Without a bar the hint fills the bottom right corner: 1920 - 405 = 1515 and 1080 - 187 =
    // 893. A bar below moves it up to 1032 - 187 = 845, one on the right moves it left to 1872 -
    // 405 = 1467. Bars on the left or at the top don't reach that corner and change nothing.
    const struct {
        const char* where;
        bool bar;
        RECT rc;
        POINT at;
    } cases[] = {
        {"bottom", true, {0, 1032, 1920, 1080}, {1515, 845}},
        {"left", true, {0, 0, 48, 1080}, {1515, 893}},
        {"right", true, {1872, 0, 1920, 1080}, {1467, 893}},
        {"top", true, {0, 0, 1920, 48}, {1515, 893}},
        {"none", false, {}, {1515, 893}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // A null rectangle stands for a screen without a task bar. The function works on plain
        // numbers, so this test needs no window.
        const POINT at = MeetingHintUI::PlaceOnScreen(405, 187, 1920, 1080, c.bar ? &c.rc : nullptr);
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
    }
}

TEST_F(MeetingWindows, HintStandsAboveTheTrayWindowOrInTheCorner)
{
    const std::string content = "The next speaker joins in five minutes; please prepare your slides and check your sound.";
    for (bool withBar : {true, false}) {
        SCOPED_TRACE(withBar ? "task bar" : "no task bar");
        // Declared outside the if so that the fake bar lasts for the whole round. It is destroyed
        // at the end of that round, before the second one looks for a bar and must find none.
        std::unique_ptr<UiTest::FakeTaskbar> bar;
        if (withBar)
            bar = std::make_unique<UiTest::FakeTaskbar>(RECT{0, 1032, 1920, 1080});
        MeetingHintUI* hint = OpenHint("Notice", content, 0);
        ASSERT_NE(hint, nullptr);
        const RECT rc = WindowRect(hint->GetWindowHandle());
        EXPECT_EQ(rc.right - rc.left, 405);
        EXPECT_EQ(rc.right, 1920);
        EXPECT_EQ(rc.bottom, withBar ? 1032 : 1080);
        // one label per line, each no wider than the content box, the text kept whole
        ASSERT_GE(hint->GetLines().size(), 2u);
        // Each line except the last carries a line feed added by the wrapping. Taking it off and
        // joining the rest must give back the content exactly, including the spaces at the line
        // ends.
        std::wstring joined;
        for (SkinUI::CLabelUI* line : hint->GetLines()) {
            std::wstring text = line->GetText().GetData();
            if (!text.empty() && text.back() == L'\n')
                text.pop_back();
            joined += text;
        }
        EXPECT_EQ(joined, Utf8ToWide(content));
        // no timer with 0 seconds: it stays until its button
        EXPECT_FALSE(hint->HasCloseTimer());
        RECT client = {};
        ::GetClientRect(hint->GetWindowHandle(), &client);
        // laid out again at its new height
        ASSERT_TRUE(UiTest::PumpUntil([&] { return hint->GetCloseButton()->GetBounds().bottom > 150; }, 10000));
        // Read after the wait, because until the second layout has run the button still has its
        // old bounds and the distance to the bottom edge would be wrong.
        const RECT button = hint->GetCloseButton()->GetBounds();
        if (withBar)
            SavePicture(L"meeting_hint", hint->GetWindowHandle(), true);
        EXPECT_EQ(client.bottom - button.bottom, 20) << "button " << button.left << "," << button.top << " " << button.right
                                                << "," << button.bottom << " client " << client.right << "x"
                                                << client.bottom << " lines " << hint->GetLines().size();
        // Taken before the click, since the hint frees itself on closing and the pointer can't be
        // used afterwards.
        WindowRef<MeetingHintUI> ref(hint);
        UiTest::PostClickOn(hint->GetWindowHandle(), hint->GetCloseButton());
        ASSERT_TRUE(UiTest::PumpUntil([&] { return !ref; }, 10000));
    }
}

TEST_F(MeetingWindows, HintWithSecondsClosesOnItsTimer)
{
    // 120 seconds is far longer than the test runs, so the real timer doesn't interfere. The timer
    // messages are sent by hand, first with a foreign id and then with the hint's own.
    MeetingHintUI* hint = OpenHint("Notice", "Short", 120);
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->HasCloseTimer());
    WindowRef<MeetingHintUI> ref(hint);
    ::SendMessageW(hint->GetWindowHandle(), WM_TIMER, 99, 0);
    // Lets any close that the foreign timer might have posted take effect before the hint is
    // checked.
    UiTest::PumpPending();
    EXPECT_TRUE(ref);
    ::SendMessageW(hint->GetWindowHandle(), WM_TIMER, MeetingHintUI::kCloseTimer, 0);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return !ref; }, 10000));
}

TEST(WelcomePlacement, CentredAcrossAndBelowTheTop)
{
    // Across: 100 + (1000 - 390) / 2 = 405. Down: 160 below the rectangle's top edge, 100 + 160 =
    // 260.
    const POINT at = MeetingWelcomeUI::PlaceOver(RECT{100, 100, 1100, 700}, 390);
    EXPECT_EQ(at.x, 405);
    EXPECT_EQ(at.y, 260);
}

TEST_F(MeetingWindows, WelcomeBannerFitsItsTextAndCloses)
{
    // Under the screen's own scale (0.75 under Wine at 96 DPI), not the 1.0 of a pinned test.
    BaseWindow::SetScreenScaleForTesting(0.75f);
    // A failing ASSERT returns from the test at once, so the scale is put back in a destructor.
    // Otherwise every later test in the run would be laid out at 0.75.
    struct Unpin {
        ~Unpin() { BaseWindow::SetScreenScaleForTesting(0.0f); }
    } unpin;
    // Left, top, width and height here; the banner below gets the same area as left, top, right
    // and bottom. The two must agree for the position checks to mean anything.
    OwnerWindow owner(100, 100, 1000, 600);
    auto* welcome = new MeetingWelcomeUI(RECT{100, 100, 1100, 700}, Utility::translateKey(L"%[welcome to velmorameeting]"));
    ASSERT_TRUE(welcome->CreateNativeWindow(owner.Hwnd(), L"", kPopupStyle, WS_EX_WINDOWEDGE));
    WindowRef<MeetingWelcomeUI> ref(welcome);
    ASSERT_TRUE(WaitPainted(welcome));
    const RECT rc = WindowRect(welcome->GetWindowHandle());
    const int width = rc.right - rc.left;
    // The width isn't a fixed number: it follows from the text and the font, so the checks below
    // work from the measured value.
    EXPECT_EQ(welcome->GetWordLabel()->GetFixedWidth(), width);
    EXPECT_GT(width, 2 * 78);
    // The whole text fits in the font it is drawn with, whatever the window's scale (the
    // scaled font and padding must not be scaled a second time).
    {
        SkinUI::CLabelUI* label = welcome->GetWordLabel();
        const std::wstring text = label->GetText().GetData();
        HDC dc = ::GetDC(welcome->GetWindowHandle());
        // A fresh DC holds the system font, and measuring with that would give a width unrelated
        // to the banner. The label's own font is selected for the measurement and the old one put
        // back before the DC is released.
        HGDIOBJ old = ::SelectObject(dc, welcome->GetManager().GetFontHandle(label->GetFont()));
        SIZE size = {};
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(welcome->GetWindowHandle(), dc);
        // The padding is taken from the label as it stands, already scaled, and both sides are
        // added to the text width without another factor.
        const RECT padding = label->GetTextPadding();
        EXPECT_GE(width, size.cx + padding.left + padding.right) << "scale " << welcome->GetScale();
    }
    // The same centring as in the placement test, with the real width in place of 390.
    EXPECT_EQ(rc.left, 100 + (1000 - width) / 2);
    EXPECT_EQ(rc.top, 260);
    EXPECT_EQ(std::wstring(welcome->GetWordLabel()->GetText().GetData()), L"Welcome to Velmora Meeting");
    UiTest::PumpUntil([&] { return false; }, 200);
    SavePicture(L"meeting_welcome", owner.Hwnd());
    ::SendMessageW(welcome->GetWindowHandle(), WM_TIMER, MeetingWelcomeUI::kCloseTimer, 0);
    // The timer message was sent by hand, so the test doesn't wait for the banner's real display
    // time.
    ASSERT_TRUE(UiTest::PumpUntil([&] { return !ref; }, 10000));
}

TEST(TextWrapping, AlwaysMakesProgress)
{
    // A memory DC is enough to measure text, so the wrapping is tested without a window.
    HDC dc = ::CreateCompatibleDC(nullptr);
    // A stock font belongs to the system, so it isn't deleted at the end.
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    const std::string text = "Wrap me, 会议详情 please";
    const std::wstring wide = Utf8ToWide(text);
    // From widths where not even one character fits up to one that holds the whole text. The
    // narrow ones matter most: a wrapper that insists on the width would find nothing to put on a
    // line and loop for ever.
    for (int width : {0, 1, 5, 40, 120, 10000}) {
        SCOPED_TRACE(width);
        int height = 0;
        const std::vector<std::wstring> lines = MeetingHintUI::WrapTextToWidth(dc, font, text, width, &height);
        ASSERT_FALSE(lines.empty());
        EXPECT_GT(height, 0);
        std::wstring joined;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::wstring line = lines[i];
            // The wrapping ends every line but the last with a line feed. It isn't part of the
            // text, so it comes off before measuring and joining.
            if (i + 1 < lines.size()) {
                ASSERT_EQ(line.back(), L'\n');
                line.pop_back();
            }
            ASSERT_FALSE(line.empty()) << "every line holds at least one character";
            SIZE size = {};
            ::SelectObject(dc, font);
            ::GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
            // A single character may be wider than the limit, as at width 1, because a line has to
            // take at least one. From two characters on the limit is binding.
            if (line.size() > 1)
                EXPECT_LE(size.cx, width);
            joined += line;
        }
        EXPECT_EQ(joined, wide);
        // At 0 and 1 every character lands on its own line, so there are as many lines as
        // characters.
        if (width <= 1)
            EXPECT_EQ(lines.size(), wide.size());
        if (width == 10000)
            EXPECT_EQ(lines.size(), 1u);
    }
    int height = 0;
    // Empty text gives no lines at all, not one empty line, so callers must be ready for an empty
    // list.
    EXPECT_TRUE(MeetingHintUI::WrapTextToWidth(dc, font, "", 100, &height).empty());
    ::DeleteDC(dc);
}

TEST(TextWrapping, BreaksEnglishAtSpacesAndChineseAnywhere)
{
    HDC dc = ::CreateCompatibleDC(nullptr);
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    // Unicode's CJK blocks start at 0x2E80. Characters from there on may be split anywhere, while
    // everything below except the space counts as part of a word, punctuation such as ";"
    // included.
    const auto wordChar = [](wchar_t c) { return c != L' ' && c < 0x2E80; };
    // Spaces only, a mix of both scripts, and a word too long for the narrow widths, which has to
    // be cut because its line offers no space.
    const char* const texts[] = {
        "The next speaker starts in five minutes; please prepare your slides and check your microphone.",
        "Mixed 会议详情下一位讲者将在五分钟后开始 and words",
        "Averyveryveryveryverylongwordwithoutanyspace ends here",
    };
    for (const char* text : texts) {
        for (int width : {60, 90, 140, 230}) {
            SCOPED_TRACE(testing::Message() << text << " in " << width);
            int height = 0;
            const std::vector<std::wstring> lines = MeetingHintUI::WrapTextToWidth(dc, font, text, width, &height);
            ASSERT_FALSE(lines.empty());
            EXPECT_GT(height, 0);
            std::wstring joined;
            for (size_t i = 0; i < lines.size(); ++i) {
                std::wstring line = lines[i];
                if (i + 1 < lines.size()) {
                    ASSERT_EQ(line.back(), L'\n');
                    line.pop_back();
                    // A break is looked at from both sides: the last character of this line and
                    // the first of the next. A break after a space passes because the space stays
                    // at the end of its line. Two word characters mean a cut word, accepted only
                    // when the line holds no space, as at the start of "Averyvery...".
                    const std::wstring& next = lines[i + 1];
                    // Not inside a word unless the line had no space to break at.
                    if (wordChar(line.back()) && wordChar(next.front()))
                        EXPECT_EQ(line.find(L' '), std::wstring::npos) << "broken inside a word: " << i;
                }
                SIZE size = {};
                ::SelectObject(dc, font);
                ::GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
                // As in the test above, a lone character may exceed the width, longer lines may
                // not.
                if (line.size() > 1)
                    EXPECT_LE(size.cx, width);
                joined += line;
            }
            // Shows that breaking at a space doesn't swallow it: the joined lines equal the input,
            // character for character.
            EXPECT_EQ(joined, Utf8ToWide(text));
        }
    }
    ::DeleteDC(dc);
}

}  // namespace
