// The button: clicks from press, move and release (a click only on a release
// inside after a press inside), Space and Return, the disabled state, the
// state images (the five-slice image too) and text colours checked on the
// painted pixels, the hot-image fade stepped tick by tick, and its
// attributes as skins write them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/core/CContainerUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

const uint32_t kWhite = 0xFFFFFF;
const uint32_t kRed = 0xFF0000;
const uint32_t kGreen = 0x00FF00;
const uint32_t kBlue = 0x0000FF;
const uint32_t kYellow = 0xFFFF00;
const uint32_t kGrey = 0x808080;
const uint32_t kMagenta = 0xFF00FF;
const uint32_t kBlack = 0x000000;

// A white 200x100 stage with the button "b" at (20,20)-(120,60) and a plain
// control "other" at (140,20)-(190,60).
CButtonUI* ButtonStage(UiHost& host, const std::wstring& buttonAttributes)
{
    const std::wstring body = L"<Container bkcolor=\"#FFFFFFFF\">"
                              L"<Button name=\"b\" float=\"true\" pos=\"20,20,120,60\" " +
                              buttonAttributes +
                              L"/><Control name=\"other\" float=\"true\" pos=\"140,20,190,60\"/></Container>";
    if (!host.Build(WindowMarkup(body, 200, 100).c_str()))
        return nullptr;
    host.Settle();
    host.Manager().SetFocusControl(nullptr);  // the first layout focuses the first tab stop
    host.Recorder().Clear();
    return host.FindAs<CButtonUI>(L"b");
}

// True while the control's timer `ownId` runs (a running timer refuses a
// second start; a stopped one is started and stopped again).
bool TimerRunning(CSkinManager& manager, CControlUI* control, UINT ownId)
{
    if (!manager.SetControlTimer(control, ownId, 1000000))
        return true;
    manager.KillControlTimer(control, ownId);
    return false;
}

const RECT kButtonArea = {20, 20, 120, 60};

}  // namespace

// ---- Input -----------------------------------------------------------------------

TEST(ButtonInput, AClickIsSentOnlyOnAReleaseInsideAfterAPressInside)
{
    enum Action { Down, Move, Up, DoubleDown, RightDown };
    struct Step {
        Action action;
        int x;
        int y;
        bool pushedAfter;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int clicks;
    };
    const int inX = 70, outX = 165, y = 40;  // inside the button, over "other"
    const Case cases[] = {
        {"press and release inside", {{Down, inX, y, true}, {Up, inX, y, false}}, 1},
        {"press inside, move out, release outside",
         {{Down, inX, y, true}, {Move, outX, y, false}, {Up, outX, y, false}},
         0},
        {"press inside, move out and back in, release inside",
         {{Down, inX, y, true}, {Move, outX, y, false}, {Move, inX + 10, y, true}, {Up, inX + 10, y, false}},
         1},
        {"press inside, release outside without a move", {{Down, inX, y, true}, {Up, outX, y, false}}, 0},
        {"press elsewhere, move in, release inside",
         {{Down, outX, y, false}, {Move, inX, y, false}, {Up, inX, y, false}},
         0},
        {"double click", {{Down, inX, y, true}, {Up, inX, y, false}, {DoubleDown, inX, y, true}, {Up, inX, y, false}},
         2},
        {"right button", {{RightDown, inX, y, false}, {Up, inX, y, false}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHost host(200, 100);
        CButtonUI* b = ButtonStage(host, L"");
        ASSERT_NE(nullptr, b);
        for (const Step& s : c.steps) {
            switch (s.action) {
            case Down: host.LeftDown(s.x, s.y); break;
            case Move: host.MouseMove(s.x, s.y, MK_LBUTTON); break;
            case Up: host.LeftUp(s.x, s.y); break;
            case DoubleDown: host.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(s.x, s.y)); break;
            case RightDown: host.RightDown(s.x, s.y); break;
            }
            EXPECT_EQ(s.pushedAfter, (b->GetState() & CButtonUI::StatePushed) != 0) << "after step at " << s.x;
        }
        EXPECT_EQ(c.clicks, host.Recorder().Count(L"click", b));
        EXPECT_EQ(0u, b->GetState() & (CButtonUI::StatePushed | CButtonUI::StateCaptured));
        if (c.clicks > 0) {
            EXPECT_EQ(0u, host.Recorder().Last(L"click")->wParam);
            EXPECT_EQ(0, host.Recorder().Last(L"click")->lParam);
        }
    }
}

// A held key acts once. Space pushes the button and clicks on its release, Return
// clicks on its press; the repeats of a held key (the previous-state bit 30 set)
// click nothing, nor does a key that went down before the button had the keyboard
// (its first key-down here is a repeat) or a Space whose release comes after the
// keyboard moved on.
TEST(ButtonInput, SpaceAndReturnClickAFocusedButtonOncePerPress)
{
    const LPARAM kDown = 0x00390001;
    const LPARAM kRepeat = kDown | 0x40000000;
    const LPARAM kUp = kDown | 0xC0000000;
    enum Step { Down, Repeat, Up, FocusAway };
    const struct {
        const char* name;
        WORD key;
        std::vector<Step> steps;
        std::vector<int> clicksAfter;  // one count per step
        std::vector<bool> pushedAfter;
    } cases[] = {
        {"Space held", VK_SPACE, {Down, Repeat, Repeat, Up}, {0, 0, 0, 1}, {true, true, true, false}},
        {"Return held", VK_RETURN, {Down, Repeat, Repeat, Up}, {1, 1, 1, 1}, {false, false, false, false}},
        {"Space already down", VK_SPACE, {Repeat, Repeat, Up}, {0, 0, 0}, {false, false, false}},
        {"Return already down", VK_RETURN, {Repeat, Up}, {0, 0}, {false, false}},
        {"Space, then the keyboard moves on", VK_SPACE, {Down, FocusAway, Up}, {0, 0, 0}, {true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UiHost host(200, 100);
        CButtonUI* b = ButtonStage(host, L"");
        ASSERT_NE(nullptr, b);
        host.Manager().SetFocusControl(b);
        ASSERT_TRUE(b->IsFocused());
        for (size_t i = 0; i < c.steps.size(); ++i) {
            switch (c.steps[i]) {
            case Down: host.Dispatch(WM_KEYDOWN, c.key, kDown); break;
            case Repeat: host.Dispatch(WM_KEYDOWN, c.key, kRepeat); break;
            case Up: host.Dispatch(WM_KEYUP, c.key, kUp); break;
            case FocusAway: host.Manager().SetFocusControl(nullptr); break;
            }
            EXPECT_EQ(c.clicksAfter[i], host.Recorder().Count(L"click", b)) << "after step " << i;
            EXPECT_EQ(c.pushedAfter[i], (b->GetState() & CButtonUI::StatePushed) != 0) << "after step " << i;
        }
    }
}

TEST(ButtonInput, OtherKeysAndAButtonOffTheKeyboardClickNothing)
{
    UiHost host(200, 100);
    CButtonUI* b = ButtonStage(host, L"");
    ASSERT_NE(nullptr, b);
    host.Manager().SetFocusControl(b);
    ASSERT_TRUE(b->IsFocused());

    host.Key(VK_SPACE);
    host.Key(VK_RETURN);
    EXPECT_EQ(2, host.Recorder().Count(L"click", b));
    host.Key('A');
    host.Key(VK_ESCAPE);
    EXPECT_EQ(2, host.Recorder().Count(L"click", b));

    // Keys do nothing to a button that is not keyboard-enabled.
    b->SetKeyboardEnabled(false);
    host.Key(VK_SPACE);
    host.Key(VK_RETURN);
    EXPECT_EQ(2, host.Recorder().Count(L"click", b));
    EXPECT_EQ(0u, b->GetBehaviourFlags() & BehaviourTabStop);
    b->SetKeyboardEnabled(true);
    EXPECT_EQ(BehaviourTabStop | BehaviourSetCursor, b->GetBehaviourFlags());
}

TEST(ButtonInput, ADisabledButtonNeverClicksAndForgetsItsStates)
{
    UiHost host(200, 100);
    CButtonUI* b = ButtonStage(host, L"");
    ASSERT_NE(nullptr, b);
    host.Manager().SetFocusControl(b);
    host.MouseMove(70, 40);
    host.LeftDown(70, 40);
    ASSERT_EQ(CButtonUI::StateHot | CButtonUI::StatePushed | CButtonUI::StateCaptured,
              b->GetState() & ~CButtonUI::StateFocused);

    b->SetEnabled(false);
    EXPECT_EQ(0u, b->GetState());
    host.LeftUp(70, 40);
    host.Click(70, 40);
    host.Key(VK_SPACE);
    host.Key(VK_RETURN);
    EXPECT_FALSE(b->Trigger());
    EXPECT_EQ(0, host.Recorder().Count(L"click"));
    EXPECT_EQ(0u, b->GetBehaviourFlags() & BehaviourSetCursor);

    b->SetEnabled(true);
    host.Click(70, 40);
    EXPECT_EQ(1, host.Recorder().Count(L"click", b));
    EXPECT_TRUE(b->Trigger());
    EXPECT_EQ(2, host.Recorder().Count(L"click", b));
}

TEST(ButtonInput, HotFollowsTheMouseAndAContextMenuIsReportedWhenAskedFor)
{
    UiHost host(200, 100);
    CButtonUI* b = ButtonStage(host, L"menu=\"true\"");
    ASSERT_NE(nullptr, b);
    host.MouseMove(70, 40);
    EXPECT_TRUE(b->GetState() & CButtonUI::StateHot);
    host.MouseMove(165, 40);
    EXPECT_FALSE(b->GetState() & CButtonUI::StateHot);

    // The manager reports a context menu to the control last clicked.
    host.RightDown(70, 40);
    POINT screen = {70, 40};
    ::ClientToScreen(host.Hwnd(), &screen);
    host.Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(host.Hwnd()), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(1, host.Recorder().Count(L"menu", b));
}

// ---- Painting ---------------------------------------------------------------------

TEST(ButtonPainting, EachStatePaintsItsImageAndTheNormalOneStandsInForAMissingImage)
{
    UiHost host(200, 100);
    CButtonUI* b = ButtonStage(host, L"normalimage=\"color='FFFF0000'\" hotimage=\"color='FF00FF00'\" "
                                     L"pushedimage=\"color='FF0000FF'\" focusedimage=\"color='FFFFFF00'\" "
                                     L"disabledimage=\"color='FF808080'\"");
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kRed));
    host.MouseMove(70, 40);
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kGreen));
    host.LeftDown(70, 40);
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kBlue));
    host.MouseMove(165, 40, MK_LBUTTON);  // captured, but out: no longer pushed, still hot
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kGreen));
    host.LeftUp(165, 40);
    host.MouseMove(165, 40);
    host.Manager().SetFocusControl(b);
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kYellow));
    host.MouseMove(70, 40);  // hot comes before focused
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kGreen));
    b->SetEnabled(false);
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kGrey));

    // Without their own images, every state shows the normal one.
    for (LPCWSTR name : {L"hotimage", L"pushedimage", L"focusedimage", L"disabledimage"})
        b->ApplyAttribute(name, L"");
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kRed));  // disabled
    b->SetEnabled(true);
    host.LeftDown(70, 40);
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kRed));  // pushed
    host.LeftUp(70, 40);
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kRed));  // hot and focused
}

TEST(ButtonPainting, ForegroundImagesAndTheHotBackgroundReplaceEachOtherByState)
{
    UiHost host(200, 100);
    // Foreground images cover the left half only, so the state image shows
    // on the right.
    CButtonUI* b = ButtonStage(host, L"normalimage=\"color='FFFF0000'\" "
                                     L"foreimage=\"color='FF0000FF' dest='0,0,50,40'\" "
                                     L"hotforeimage=\"color='FFFFFF00' dest='0,0,50,40'\"");
    ASSERT_NE(nullptr, b);
    Pixels px = host.Capture();
    EXPECT_TRUE(PixelIs(px, 30, 40, kBlue));
    EXPECT_TRUE(PixelIs(px, 100, 40, kRed));
    host.MouseMove(70, 40);
    px = host.Capture();
    EXPECT_TRUE(PixelIs(px, 30, 40, kYellow));  // the hot foreground replaces the foreground
    EXPECT_TRUE(PixelIs(px, 100, 40, kRed));

    b->SetHotForeImage(L"");
    b->SetHotBkColor(0xFF00FF00);
    px = host.Capture();
    EXPECT_TRUE(PixelIs(px, 30, 40, kGreen));  // the hot colour fills the button instead
    EXPECT_TRUE(PixelIs(px, 100, 40, kGreen));
    host.MouseMove(165, 40);
    EXPECT_TRUE(PixelIs(host.Capture(), 30, 40, kBlue));
}

TEST(ButtonPainting, TheTextTakesThePushedHotOrFocusedColourOverItsOwn)
{
    UiHost host(200, 100);
    CButtonUI* b = ButtonStage(host, L"text=\"WWWW\" textcolor=\"#FF000000\" hottextcolor=\"#FFFF0000\" "
                                     L"pushedtextcolor=\"#FF0000FF\" focusedtextcolor=\"#FF00FF00\"");
    ASSERT_NE(nullptr, b);
    auto count = [&](uint32_t rgb) { return host.Capture().CountNear(kButtonArea, rgb, 40); };
    const int inked = count(kBlack);
    EXPECT_GT(inked, 20);
    EXPECT_EQ(0, count(kRed));
    host.MouseMove(70, 40);
    EXPECT_GT(count(kRed), inked / 2);
    EXPECT_EQ(0, count(kBlack));
    host.LeftDown(70, 40);
    EXPECT_GT(count(kBlue), inked / 2);
    EXPECT_EQ(0, count(kRed));
    host.LeftUp(165, 40);
    host.MouseMove(165, 40);
    host.Manager().SetFocusControl(b);
    EXPECT_GT(count(kGreen), inked / 2);
    EXPECT_EQ(0, count(kBlack));
    host.Manager().SetFocusControl(nullptr);
    EXPECT_GT(count(kBlack), inked / 2);
    EXPECT_EQ(0, count(kGreen));
}

TEST(ButtonPainting, TheFiveStatusImageIsCutIntoNormalPushedHotFocusedAndDisabledSlices)
{
    for (int width : {100, 101}) {
        SCOPED_TRACE(width);
        // Slices of 20 px; a 101st column (magenta) belongs to no slice.
        const uint32_t slices[] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFF00, 0xFF808080};
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = x >= 100 ? 0xFFFF00FF : slices[x / 20];
        TestArchive archive;
        archive.Add("five.bmp", MakeBmp(width, 10, pixels));
        UiHost host(200, 100);
        host.UseArchive(archive);
        ASSERT_NE(nullptr, host.Build(WindowMarkup(L"<Container bkcolor=\"#FFFFFFFF\"><Button name=\"b\" "
                                                   L"float=\"true\" pos=\"20,20,0,0\" "
                                                   L"fivestatusimage=\"file='five.bmp'\"/></Container>",
                                                   200, 100)
                                          .c_str()));
        host.Settle();
        host.Manager().SetFocusControl(nullptr);
        CButtonUI* b = host.FindAs<CButtonUI>(L"b");
        // A floating button without a size takes one slice's.
        EXPECT_EQ(20, b->GetFixedWidth());
        EXPECT_EQ(10, b->GetFixedHeight());
        ASSERT_EQ(20, b->GetWidth());
        const RECT area = b->GetBounds();
        auto whole = [&](uint32_t rgb) {
            const Pixels px = host.Capture();
            return px.CountNear(area, rgb, 8) == 200 && px.CountNear(RECT{0, 0, 200, 100}, kMagenta) == 0;
        };
        EXPECT_TRUE(whole(kRed));
        host.MouseMove(30, 25);
        EXPECT_TRUE(whole(kGreen));
        host.LeftDown(30, 25);
        EXPECT_TRUE(whole(kBlue));
        host.LeftUp(100, 90);
        host.MouseMove(100, 90);
        host.Manager().SetFocusControl(b);
        EXPECT_TRUE(whole(kYellow));
        b->SetEnabled(false);
        EXPECT_TRUE(whole(kGrey));
    }
}

TEST(ButtonPainting, OnlyAFloatingButtonWithoutASizeTakesTheSizeOfOneSlice)
{
    TestArchive archive;
    archive.Add("five.bmp", MakeBmp(100, 10, {}, 0xFFFF0000));
    UiHost host(200, 100);
    host.UseArchive(archive);
    ASSERT_NE(nullptr, host.Build(WindowMarkup(L"<HorizontalLayout><Button name=\"a\" "
                                               L"fivestatusimage=\"file='five.bmp'\"/>"
                                               L"<Button name=\"b\" float=\"true\" pos=\"0,0,50,30\" "
                                               L"fivestatusimage=\"file='five.bmp'\"/></HorizontalLayout>",
                                               200, 100)
                                      .c_str()));
    EXPECT_EQ(0, host.Find(L"a")->GetFixedWidth());
    EXPECT_EQ(0, host.Find(L"a")->GetFixedHeight());
    EXPECT_EQ(50, host.Find(L"b")->GetFixedWidth());
    EXPECT_EQ(30, host.Find(L"b")->GetFixedHeight());

    // A button made in code before it has a window is cut when it joins one.
    auto* made = new CButtonUI;
    made->ApplyAttribute(L"float", L"true");
    made->ApplyAttribute(L"fivestatusimage", L"file='five.bmp'");
    EXPECT_EQ(0, made->GetFixedWidth());
    auto* root = new CContainerUI;
    root->AddChild(made);
    host.Attach(root);
    EXPECT_EQ(20, made->GetFixedWidth());
    EXPECT_EQ(10, made->GetFixedHeight());
}

// ---- Fade -----------------------------------------------------------------------------

TEST(ButtonFade, TheNormalImageFadesOutTowardsTheHotOneAndBackStepByStep)
{
    UiHost host(200, 100);
    CButtonUI* b = ButtonStage(host, L"normalimage=\"color='FFFF0000'\" hotimage=\"color='FF0000FF'\" "
                                     L"fadedelta=\"50\"");
    ASSERT_NE(nullptr, b);
    CSkinManager& m = host.Manager();
    EXPECT_EQ(50, b->GetFadeDelta());
    EXPECT_EQ(255, b->GetFadeAlpha());
    EXPECT_FALSE(TimerRunning(m, b, CButtonUI::FadeTimerId));

    // Nothing below pumps messages, so only the ticks sent here move it.
    host.MouseMove(70, 40);
    ASSERT_TRUE(b->GetState() & CButtonUI::StateHot);
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kRed));
    // Hot: the red normal image at the fade alpha over white, the blue hot
    // image over it at the rest; the red channel shows the alpha.
    for (int expected : {205, 155, 105, 55, 5, 0}) {
        ASSERT_TRUE(TimerRunning(m, b, CButtonUI::FadeTimerId)) << expected;
        ASSERT_TRUE(host.StepTimer(b, CButtonUI::FadeTimerId));
        EXPECT_EQ(expected, b->GetFadeAlpha());
        const uint32_t px = host.Capture().At(70, 40);
        EXPECT_NEAR(expected, static_cast<int>((px >> 16) & 0xFF), 3) << std::hex << px;
    }
    EXPECT_FALSE(TimerRunning(m, b, CButtonUI::FadeTimerId));  // stopped itself at 0
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kBlue));
    EXPECT_FALSE(host.StepTimer(b, CButtonUI::FadeTimerId));
    EXPECT_EQ(0, b->GetFadeAlpha());

    host.MouseMove(165, 40);
    ASSERT_FALSE(b->GetState() & CButtonUI::StateHot);
    // Not hot: the blue hot image under the red normal one at the fade alpha;
    // the blue channel shows what the normal image leaves.
    for (int expected : {50, 100, 150, 200, 250, 255}) {
        ASSERT_TRUE(TimerRunning(m, b, CButtonUI::FadeTimerId)) << expected;
        ASSERT_TRUE(host.StepTimer(b, CButtonUI::FadeTimerId));
        EXPECT_EQ(expected, b->GetFadeAlpha());
        const uint32_t px = host.Capture().At(70, 40);
        EXPECT_NEAR(255 - expected, static_cast<int>(px & 0xFF), 3) << std::hex << px;
    }
    EXPECT_FALSE(TimerRunning(m, b, CButtonUI::FadeTimerId));
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kRed));
}

TEST(ButtonFade, WithoutAFadeStepNoTimerRunsAndTheImagesSwitchAtOnce)
{
    UiHost host(200, 100);
    CButtonUI* b = ButtonStage(host, L"normalimage=\"color='FFFF0000'\" hotimage=\"color='FF0000FF'\" "
                                     L"fadedelta=\"0\"");
    ASSERT_NE(nullptr, b);
    host.MouseMove(70, 40);
    EXPECT_FALSE(TimerRunning(host.Manager(), b, CButtonUI::FadeTimerId));
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kBlue));
    host.MouseMove(165, 40);
    EXPECT_FALSE(TimerRunning(host.Manager(), b, CButtonUI::FadeTimerId));
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kRed));
}

TEST(ButtonFade, ARealTimerCarriesTheFadeToTheHotImage)
{
    UiHost host(200, 100);
    CButtonUI* b = ButtonStage(host, L"normalimage=\"color='FFFF0000'\" hotimage=\"color='FF0000FF'\" "
                                     L"fadedelta=\"100\"");
    ASSERT_NE(nullptr, b);
    host.MouseMove(70, 40);
    EXPECT_TRUE(host.PumpUntil([&] { return b->GetFadeAlpha() == 0; }));
    EXPECT_FALSE(TimerRunning(host.Manager(), b, CButtonUI::FadeTimerId));
}

// The window forgets the fade timer of a button taken out with keep half way
// through a fade. Put back, the fade runs on by the window's real timer, to the
// normal image: the pointer is over no button taken out, so it is hot no more.
TEST(ButtonFade, AFadeCutShortByTakingTheButtonOutRunsOnOnceItIsPutBack)
{
    UiHost host(200, 100);
    CButtonUI* b = ButtonStage(host, L"normalimage=\"color='FFFF0000'\" hotimage=\"color='FF0000FF'\" "
                                     L"fadedelta=\"50\"");
    ASSERT_NE(nullptr, b);
    host.MouseMove(70, 40);
    ASSERT_TRUE(host.StepTimer(b, CButtonUI::FadeTimerId));
    ASSERT_TRUE(host.StepTimer(b, CButtonUI::FadeTimerId));
    ASSERT_EQ(155, b->GetFadeAlpha());

    auto* stage = static_cast<CContainerUI*>(b->GetParent());
    ASSERT_TRUE(stage->RemoveChild(b, true));
    EXPECT_FALSE(b->GetState() & CButtonUI::StateHot);
    ASSERT_TRUE(stage->AddChild(b));
    EXPECT_TRUE(host.PumpUntil([&] { return b->GetFadeAlpha() == 255; })) << "stuck at " << int(b->GetFadeAlpha());
    EXPECT_FALSE(TimerRunning(host.Manager(), b, CButtonUI::FadeTimerId));
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kRed));
}

// ---- Attributes and measuring -------------------------------------------------------

TEST(ButtonAttributes, SkinsSetEveryAttributeAndAMisspeltDisabledImageIsIgnored)
{
    UiHost host(200, 100);
    CButtonUI* b = ButtonStage(host, L"normalimage=\"color='FFFF0000'\" disableimage=\"color='FF808080'\" "
                                     L"fadedelta=\"300\" hotbkcolor=\" #FF010203\" hottextcolor=\"FF040506\" "
                                     L"pushedtextcolor=\"#FF070809\" focusedtextcolor=\"#FF0A0B0C\"");
    ASSERT_NE(nullptr, b);
    EXPECT_STREQ(L"Button", b->GetClassTag());
    EXPECT_EQ(b, b->QueryInterfaceByName(L"Button"));
    EXPECT_NE(nullptr, b->QueryInterfaceByName(L"Label"));
    EXPECT_EQ(44, b->GetFadeDelta());  // 300 & 0xFF
    EXPECT_EQ(0xFF010203u, b->GetHotBkColor());
    EXPECT_EQ(0xFF040506u, b->GetHotTextColor());
    EXPECT_EQ(0xFF070809u, b->GetPushedTextColor());
    EXPECT_EQ(0xFF0A0B0Cu, b->GetFocusedTextColor());
    EXPECT_EQ(static_cast<UINT>(DT_CENTER | DT_VCENTER | DT_SINGLELINE), b->GetTextStyle());

    // "disableimage" is no attribute of the button: disabled, it shows the
    // normal image.
    EXPECT_STREQ(L"", b->GetDisabledImage());
    b->SetEnabled(false);
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kRed));
    b->ApplyAttribute(L"disabledimage", L"color='FF808080'");
    EXPECT_TRUE(PixelIs(host.Capture(), 70, 40, kGrey));
}

TEST(ButtonAttributes, AButtonWithoutAFixedHeightMeasuresOneLineOfItsFontPlusEight)
{
    UiHost host(400, 100);
    ASSERT_NE(nullptr, host.Build(WindowMarkup(L"<Font id=\"3\" name=\"Arial\" size=\"30\"/>"
                                               L"<HorizontalLayout><Button name=\"a\" text=\"a long text\"/>"
                                               L"<Button name=\"b\" font=\"3\" width=\"70\" textpadding=\"5,5,5,5\"/>"
                                               L"<Button name=\"c\" height=\"33\" width=\"20\"/></HorizontalLayout>",
                                               400, 100)
                                      .c_str()));
    CSkinManager& m = host.Manager();
    const LONG normal = m.GetFontEntry(-1)->tm.tmHeight;
    const LONG big = m.GetFontEntry(3)->tm.tmHeight;
    ASSERT_GT(big, normal);
    const SIZE free = {400, 100};
    SIZE s = host.Find(L"a")->MeasureSize(free);
    EXPECT_EQ(0, s.cx);  // never its text's width
    EXPECT_EQ(normal + 8, s.cy);
    s = host.Find(L"b")->MeasureSize(free);
    EXPECT_EQ(70, s.cx);
    EXPECT_EQ(big + 8, s.cy);  // no padding
    s = host.Find(L"c")->MeasureSize(free);
    EXPECT_EQ(20, s.cx);
    EXPECT_EQ(33, s.cy);
}
