// The overlay window in-process: skin, scaling, the display of the counter and the
// alert states, checked on the control tree and on the window's own pixels.
#include <gtest/gtest.h>

#include "CountdownFixture.h"
#include "countdown_overlay/CountdownMessages.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/CRichEditUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CSkinManager.h"

using namespace UiTest;

namespace {

constexpr uint32_t Rgb(DWORD argb) { return argb & 0xFFFFFF; }

// A point on the frame's left edge, halfway down.
POINT FramePoint(HWND hwnd)
{
    RECT rc = {};
    ::GetClientRect(hwnd, &rc);
    return POINT{1, rc.bottom / 2};
}

}  // namespace

TEST(CountdownWindow, SkinBuildsTheFramedDigitsScaledAndHidden)
{
    LocalOverlay overlay(1.0f, false, 0);
    ASSERT_TRUE(overlay.Hwnd());
    EXPECT_FALSE(::IsWindowVisible(overlay.Hwnd()));
    RECT rc = {};
    ::GetWindowRect(overlay.Hwnd(), &rc);
    EXPECT_EQ(rc.right - rc.left, 170);
    EXPECT_EQ(rc.bottom - rc.top, 60);
    EXPECT_EQ(overlay.DigitTexts(), L"0000");
    EXPECT_EQ(overlay.BorderColor(), CountdownUI::kNormalBorder);
    EXPECT_TRUE(::GetWindowLongPtrW(overlay.Hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(::GetWindowLongPtrW(overlay.Hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    wchar_t title[32] = {};
    ::GetWindowTextW(overlay.Hwnd(), title, 32);
    EXPECT_STREQ(title, L"倒计时");
    // At scale 1.0 every font is made again under its own id, size unchanged.
    auto* digit = static_cast<SkinUI::CLabelUI*>(overlay.Find(L"label_min1"));
    EXPECT_EQ(digit->GetFont(), 280);
    EXPECT_EQ(overlay.Ui().GetManager().GetFontEntry(280)->size, 28);
    EXPECT_EQ(overlay.Ui().GetManager().GetFontEntry(280)->faceName, L"思源");
}

TEST(CountdownWindow, ScaleOneAndAHalfGrowsTheWindowAndEveryFont)
{
    LocalOverlay overlay(1.5f, false, 0);
    ASSERT_TRUE(overlay.Hwnd());
    RECT rc = {};
    ::GetWindowRect(overlay.Hwnd(), &rc);
    EXPECT_EQ(rc.right - rc.left, 255);
    EXPECT_EQ(rc.bottom - rc.top, 90);
    SkinUI::CSkinManager& manager = overlay.Ui().GetManager();
    for (const wchar_t* name : {L"label_min1", L"label_min2", L"label_sec1", L"label_sec2"}) {
        auto* label = static_cast<SkinUI::CLabelUI*>(overlay.Find(name));
        EXPECT_EQ(label->GetFont(), 420) << name;
        EXPECT_EQ(label->GetFixedWidth(), 45) << name;
    }
    EXPECT_EQ(manager.GetFontEntry(420)->size, 42);
    // The colon is the unnamed label of the box.
    auto* box = static_cast<SkinUI::CContainerUI*>(overlay.Find(L"box"));
    auto* colon = static_cast<SkinUI::CLabelUI*>(box->GetChildAt(2));
    EXPECT_EQ(colon->GetText(), L":");
    EXPECT_EQ(colon->GetFont(), 480);
    EXPECT_EQ(manager.GetFontEntry(480)->size, 48);
    EXPECT_EQ(box->GetBorderSides().left, 4);  // 3 * 1.5, truncated
    EXPECT_EQ(box->GetInset().left, 15);
}

// The overlay's scaler on a skin with a rich edit: its own text padding and font are
// scaled as a label's, and its padding in the layout flow as every control's.
TEST(CountdownWindow, ScaleOneAndAHalfGrowsARichEditsFontAndPaddings)
{
    class RichEditSkin : public CountdownUI {
    public:
        RichEditSkin() : CountdownUI(nullptr, 1.5f, false, 0) { SetPipeName(L""); }
        CUiString GetSkinDirectory() override { return CUiString(L"testskin\\"); }
        SkinUI::SkinSourceKind GetSkinSourceKind() override { return SkinUI::SkinSourceKind::Folder; }
        CUiString GetLayoutFileName() override
        {
            return CUiString(
                L"<Window size=\"170,60\"><Font id=\"160\" name=\"思源\" size=\"16\" default=\"true\"/>"
                L"<Font id=\"201\" name=\"思源\" size=\"20\" bold=\"true\"/>"
                L"<HorizontalLayout name=\"box\"><RichEdit name=\"note\" font=\"201\" padding=\"4,2,6,8\" "
                L"textpadding=\"2,3,4,5\" width=\"100\" height=\"30\"/></HorizontalLayout></Window>");
        }
    };
    LocalOverlay overlay(std::unique_ptr<CountdownUI>(new RichEditSkin));
    ASSERT_TRUE(overlay.Hwnd());
    auto* note = dynamic_cast<SkinUI::CRichEditUI*>(overlay.Find(L"note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetFont(), 301);  // size 20 * 1.5, bold kept
    const SkinUI::TUiFont* font = overlay.Ui().GetManager().GetFontEntry(301);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->size, 30);
    EXPECT_TRUE(font->bold);
    const RECT text = note->GetTextPadding();
    EXPECT_EQ(text.left, 3);
    EXPECT_EQ(text.top, 4);
    EXPECT_EQ(text.right, 6);
    EXPECT_EQ(text.bottom, 7);
    const RECT padding = note->GetPadding();
    EXPECT_EQ(padding.left, 6);
    EXPECT_EQ(padding.top, 3);
    EXPECT_EQ(padding.right, 9);
    EXPECT_EQ(padding.bottom, 12);
    EXPECT_EQ(note->GetFixedWidth(), 150);
    EXPECT_EQ(note->GetFixedHeight(), 45);
}

// The framework's own flush (a posted message of its own number) still reaches the
// framework in the overlay's window: a queued notification is delivered.
TEST(CountdownWindow, TheFrameworksQueuedNotificationsAreDelivered)
{
    LocalOverlay overlay(1.0f, false, 0);
    ASSERT_TRUE(overlay.Hwnd());
    struct Receiver : SkinUI::INotifyUI {
        int seen = 0;
        void Notify(SkinUI::tagTNotifyUI& msg) override
        {
            if (msg.sType == L"countdown-test")
                ++seen;
        }
    } receiver;
    SkinUI::CSkinManager& manager = overlay.Ui().GetManager();
    manager.AddNotifyReceiver(&receiver);
    SkinUI::tagTNotifyUI msg;
    msg.sType = L"countdown-test";
    msg.pSender = overlay.Find(L"box");
    manager.DeliverNotification(msg, true);
    EXPECT_EQ(receiver.seen, 0);  // queued until the flush
    EXPECT_TRUE(PumpUntil([&] { return receiver.seen == 1; }, 3000));
    manager.RemoveNotifyReceiver(&receiver);
}

TEST(CountdownWindow, EscapeDoesNotCloseTheOverlay)
{
    LocalOverlay overlay(1.0f, false, 0);
    ASSERT_TRUE(overlay.Hwnd());
    ::SendMessageW(overlay.Hwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    PumpPending();
    EXPECT_TRUE(::IsWindow(overlay.Hwnd()));
}

TEST(CountdownWindow, ShowRemainingTurnsTheCounterIntoDigitsAndAlertStates)
{
    struct Case {
        int seconds;
        bool minus;
        int remind;
        const wchar_t* digits;
        DWORD border;
        bool blinking;
    } cases[] = {
        {600, true, 120, L"1000", CountdownUI::kNormalBorder, false},
        {119, true, 120, L"0159", CountdownUI::kRemindBorder, false},
        {7200, true, 120, L"9959", CountdownUI::kNormalBorder, false},
        {-75, true, 120, L"0115", CountdownUI::kOvertimeBorder, true},
        {-75, false, 120, L"0000", CountdownUI::kRemindBorder, false},
        {-6000, true, 120, L"10000", CountdownUI::kOvertimeBorder, true},  // minutes beyond 99 below zero
        {0, true, 0, L"0000", CountdownUI::kNormalBorder, false},          // threshold 0: normal down to zero
        {-1, true, 0, L"0001", CountdownUI::kOvertimeBorder, true},        // ... and overtime at -1
        {-1, false, 0, L"0000", CountdownUI::kNormalBorder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " minus " << c.minus << " remind " << c.remind);
        LocalOverlay overlay(1.0f, c.minus, c.remind);
        ASSERT_TRUE(overlay.Hwnd());
        overlay.Ui().SetRemainingSeconds(c.seconds);
        EXPECT_EQ(overlay.DigitTexts(), c.digits);
        EXPECT_EQ(overlay.BorderColor(), c.border);
        EXPECT_EQ(overlay.Ui().State().blinking, c.blinking);
        EXPECT_EQ(overlay.Ui().State().remainingSeconds, c.seconds);  // only the shown value is clamped
        PumpPending();
        const Pixels px = overlay.Print();
        const POINT frame = FramePoint(overlay.Hwnd());
        EXPECT_TRUE(PixelIs(px, frame.x, frame.y, Rgb(c.border)));
    }
}

TEST(CountdownWindow, DigitsOnPixelsFollowTheCounter)
{
    DigitReader reader(1.0f);
    LocalOverlay overlay(1.0f, true, 120);
    ASSERT_TRUE(overlay.Hwnd());
    for (int seconds : {600, 119, 3599, 5999, -75, 0}) {
        overlay.Ui().SetRemainingSeconds(seconds);
        PumpPending();
        const int shown = seconds < 0 ? -seconds : seconds;
        EXPECT_EQ(reader.Seconds(overlay.Print()), shown) << seconds;
    }
}

TEST(CountdownWindow, CountTickShowsOneSecondLessAndBlinksInOvertime)
{
    LocalOverlay overlay(1.0f, true, 120);
    ASSERT_TRUE(overlay.Hwnd());
    overlay.UseManualClock();
    HWND hwnd = overlay.Hwnd();
    overlay.Ui().SetRemainingSeconds(120);
    EXPECT_EQ(overlay.BorderColor(), CountdownUI::kNormalBorder);
    overlay.AdvanceClock(1000);
    ::SendMessageW(hwnd, WM_TIMER, kCountTimerId, 0);
    EXPECT_EQ(overlay.DigitTexts(), L"0159");
    EXPECT_EQ(overlay.BorderColor(), CountdownUI::kRemindBorder);  // the reminder from 119 on

    overlay.Ui().SetRemainingSeconds(0);
    overlay.AdvanceClock(1000);
    ::SendMessageW(hwnd, WM_TIMER, kCountTimerId, 0);
    EXPECT_EQ(overlay.DigitTexts(), L"0001");
    EXPECT_TRUE(overlay.Ui().State().blinking);
    EXPECT_EQ(overlay.BorderColor(), CountdownUI::kOvertimeBorder);
    // The blink alternates red and orange; count ticks do not disturb it.
    const int phase = overlay.Ui().State().blinkPhase;
    ::SendMessageW(hwnd, WM_TIMER, kBlinkTimerId, 0);
    const DWORD first = overlay.BorderColor();
    EXPECT_EQ(first, phase == 0 ? CountdownUI::kOvertimeBorder : CountdownUI::kRemindBorder);
    overlay.AdvanceClock(1000);
    ::SendMessageW(hwnd, WM_TIMER, kCountTimerId, 0);
    EXPECT_EQ(overlay.BorderColor(), first);
    ::SendMessageW(hwnd, WM_TIMER, kBlinkTimerId, 0);
    EXPECT_NE(overlay.BorderColor(), first);
    PumpPending();
    const POINT frame = FramePoint(hwnd);
    EXPECT_TRUE(PixelIs(overlay.Print(), frame.x, frame.y, Rgb(overlay.BorderColor())));

    // A larger counter from the pipe stops the blink.
    overlay.Ui().HandlePipeMessage("start:600:0");
    EXPECT_FALSE(overlay.Ui().State().blinking);
    EXPECT_EQ(overlay.BorderColor(), CountdownUI::kNormalBorder);
}

// The count timer's messages come late, twice at one moment, or not for a while (a
// loaded machine): the digits are the clock's seconds since the counter was last set,
// by a start or by a bare number.
TEST(CountdownWindow, TheDigitsCountByTheClockFromTheLastSetCounter)
{
    LocalOverlay overlay(1.0f, true, 60);
    ASSERT_TRUE(overlay.Hwnd());
    overlay.UseManualClock();
    overlay.Ui().HandlePipeMessage("start:120:0");
    EXPECT_EQ(overlay.DigitTexts(), L"0200");
    const struct {
        const char* number;   // a bare number taken first; null: none
        ULONGLONG advanceMs;  // then the clock moves, then one tick
        const wchar_t* digits;
    } steps[] = {
        {nullptr, 1000, L"0159"},
        {nullptr, 1700, L"0158"},   // 2.7 s: a late tick
        {nullptr, 0, L"0158"},      // two ticks at one moment
        {nullptr, 3250, L"0154"},   // 5.95 s: ticks lost, this one a little early for 6 s
        {nullptr, 64000, L"0050"},  // 69.95 s, in the reminder's range
        {"-30", 0, L"0030"},        // a bare number counts from when it came
        {nullptr, 2500, L"0032"},
        {"start:90:0", 0, L"0130"},
        {nullptr, 45020, L"0045"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.number ? s.number : "") << " +" << s.advanceMs);
        if (s.number)
            overlay.Ui().HandlePipeMessage(s.number);
        overlay.AdvanceClock(s.advanceMs);
        overlay.CountTick();
        EXPECT_EQ(overlay.DigitTexts(), s.digits);
    }
}

TEST(CountdownWindow, PipeMessagesChangeTheCounterAndTargetAsTheProtocolSays)
{
    LocalOverlay overlay(1.0f, true, 120);
    ASSERT_TRUE(overlay.Hwnd());
    overlay.UseManualClock();
    CountdownUI& ui = overlay.Ui();
    ui.HandlePipeMessage("start:600:1234");
    EXPECT_EQ(ui.State().remainingSeconds, 600);
    EXPECT_EQ(reinterpret_cast<intptr_t>(ui.State().targetWindow), 1234);
    EXPECT_EQ(ui.State().startPending, 1);
    EXPECT_EQ(overlay.DigitTexts(), L"1000");

    ui.HandlePipeMessage("start:300");  // counter unchanged, no target
    EXPECT_EQ(ui.State().remainingSeconds, 600);
    EXPECT_EQ(ui.State().targetWindow, nullptr);

    ui.HandlePipeMessage("start:600:\\\\.\\DISPLAY1");
    EXPECT_EQ(ui.State().targetDisplayName, L"\\\\.\\DISPLAY1");

    ui.HandlePipeMessage("-30");  // shown at the next tick only
    EXPECT_EQ(ui.State().remainingSeconds, -30);
    EXPECT_EQ(overlay.DigitTexts(), L"1000");
    overlay.AdvanceClock(1000);
    ::SendMessageW(overlay.Hwnd(), WM_TIMER, kCountTimerId, 0);
    EXPECT_EQ(overlay.DigitTexts(), L"0031");

    ui.HandlePipeMessage("Close");  // a bare number: 0, nothing stopped
    EXPECT_EQ(ui.State().remainingSeconds, 0);

    ui.HandlePipeMessage("close");
    EXPECT_EQ(ui.State().remainingSeconds, 0);
    EXPECT_EQ(overlay.DigitTexts(), L"0000");
    EXPECT_EQ(overlay.BorderColor(), CountdownUI::kRemindBorder);  // 0 is below the threshold
    EXPECT_FALSE(ui.State().tracking);
    EXPECT_TRUE(ui.State().targetDisplayName.empty());
    EXPECT_FALSE(::IsWindowVisible(overlay.Hwnd()));
}
