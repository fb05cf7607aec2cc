// The drop shadow: its bitmap as a pure function of the window's outline, the
// setters' limits, and the shadow window following its window.
#include <windows.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui_harness/ActivationWatch.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "windows/CWndShadow.h"
#include "windows/MessageBoxUI.h"

using namespace WindowsBaseTest;

namespace {

// A rendered shadow, read top row first.
struct Rendered {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> bits;  // bottom-up, as the bitmap holds them
    uint32_t At(int x, int y) const { return bits[static_cast<size_t>(height - 1 - y) * width + x]; }
    int Alpha(int x, int y) const { return static_cast<int>(At(x, y) >> 24); }
};

// The window base's shadow: size 10, sharpness 20, no offset, grey 204.
CWndShadow::Look BaseLook(int size = 10)
{
    CWndShadow::Look look;
    look.size = size;
    look.sharpness = 20;
    look.darkness = 150;
    look.xOffset = 0;
    look.yOffset = 0;
    look.color = RGB(204, 204, 204);
    return look;
}

Rendered Render(int w, int h, const CWndShadow::Look& look, std::vector<CWndShadow::Span> outline = {})
{
    if (outline.empty())
        outline.assign(static_cast<size_t>(h), CWndShadow::Span{0, w});
    Rendered r;
    r.width = w + 2 * look.size;
    r.height = h + 2 * look.size;
    r.bits.assign(static_cast<size_t>(r.width) * r.height, 0u);
    CWndShadow::RenderShadow(r.bits.data(), outline, w, h, look);
    return r;
}

// The kernel's alpha at distance d with the base look (no solid centre).
int FadeAt(double d)
{
    return static_cast<int>((1.0 - d / 21.0) * 150);
}

}  // namespace

TEST(ShadowBitmap, PremultipliedColourPutsAlphaOnTop)
{
    EXPECT_EQ(CWndShadow::PremultiplyColor(RGB(204, 204, 204), 150), 0x96787878u);
    EXPECT_EQ(CWndShadow::PremultiplyColor(RGB(255, 0, 10), 255), 0xFFFF000Au);
    EXPECT_EQ(CWndShadow::PremultiplyColor(RGB(255, 255, 255), 0), 0u);
}

TEST(ShadowBitmap, TheWindowBaseShadowIsTwentyPixelsLargerWithATransparentHole)
{
    const int w = 100;
    const int h = 80;
    Rendered r = Render(w, h, BaseLook());
    ASSERT_EQ(r.width, 120);
    ASSERT_EQ(r.height, 100);
    // The window's own area (10..109, 10..89) is transparent, edges included.
    for (int y = 10; y < 90; ++y) {
        for (int x = 10; x < 110; ++x)
            ASSERT_EQ(r.At(x, y), 0u) << x << "," << y;
    }
    // The soft edge reaches the bitmap's border on all four sides, centred.
    const int edge = FadeAt(20.0);
    EXPECT_EQ(r.At(0, 50), CWndShadow::PremultiplyColor(RGB(204, 204, 204), static_cast<BYTE>(edge)));
    EXPECT_EQ(r.Alpha(119, 50), edge);
    EXPECT_EQ(r.Alpha(60, 0), edge);
    EXPECT_EQ(r.Alpha(60, 99), edge);
    // Darker next to the window, fading outwards.
    EXPECT_EQ(r.Alpha(9, 50), FadeAt(11.0));
    EXPECT_EQ(r.Alpha(110, 50), FadeAt(11.0));
    EXPECT_GT(r.Alpha(9, 50), r.Alpha(5, 50));
    EXPECT_GT(r.Alpha(5, 50), r.Alpha(0, 50));
    // The corners are round: nothing beyond the kernel's reach.
    EXPECT_EQ(r.At(0, 0), 0u);
    EXPECT_EQ(r.At(119, 99), 0u);
    EXPECT_GT(r.Alpha(8, 8), 0);
}

TEST(ShadowBitmap, ASizeZeroShadowIsTransparentWhereverTheWindowCoversIt)
{
    Rendered r = Render(100, 80, BaseLook(0));
    ASSERT_EQ(r.width, 100);
    ASSERT_EQ(r.height, 80);
    for (uint32_t pixel : r.bits)
        ASSERT_EQ(pixel, 0u);
}

TEST(ShadowBitmap, AWindowRegionShapesTheShadowAndTheHole)
{
    // A window whose top-left 10 x 10 corner is cut away.
    const int w = 60;
    const int h = 60;
    std::vector<CWndShadow::Span> outline(h, CWndShadow::Span{0, w});
    for (int y = 0; y < 10; ++y)
        outline[static_cast<size_t>(y)] = CWndShadow::Span{10, w};
    Rendered r = Render(w, h, BaseLook(), outline);
    // The cut corner is outside the window: the shadow shows there.
    EXPECT_GT(r.Alpha(12, 12), 0);
    // The rest of the window's area is transparent.
    EXPECT_EQ(r.At(25, 25), 0u);
    EXPECT_EQ(r.At(15, 35), 0u);
}

TEST(ShadowBitmap, AnOffsetShadowHasASolidBodyBesideTheWindow)
{
    CWndShadow::Look look = BaseLook(10);
    look.sharpness = 5;
    look.xOffset = 20;
    look.yOffset = 20;
    Rendered r = Render(100, 80, look);
    const uint32_t solid = CWndShadow::PremultiplyColor(RGB(204, 204, 204), 150);
    // The shadow is drawn 20 pixels lower and to the right: its lower right part
    // lies beyond the window and is solid; the window's own place is clear.
    EXPECT_EQ(r.At(105, 60), solid);
    EXPECT_EQ(r.At(20, 20), 0u);
}

TEST(ShadowSetters, OutOfRangeOffsetsAndSharpnessAreRefusedAndChangeNothing)
{
    CWndShadow shadow;
    ASSERT_TRUE(shadow.SetShadowOffset(-20, 20));
    ASSERT_TRUE(shadow.SetShadowSharpness(20));
    EXPECT_FALSE(shadow.SetShadowOffset(21, 0));
    EXPECT_FALSE(shadow.SetShadowOffset(-21, 0));
    EXPECT_FALSE(shadow.SetShadowOffset(0, 21));
    EXPECT_FALSE(shadow.SetShadowOffset(0, -21));
    EXPECT_EQ(shadow.GetLook().xOffset, -20);
    EXPECT_EQ(shadow.GetLook().yOffset, 20);
    EXPECT_FALSE(shadow.SetShadowSharpness(21));
    EXPECT_EQ(shadow.GetLook().sharpness, 20u);
    EXPECT_TRUE(shadow.SetShadowSize(-5));
    EXPECT_EQ(shadow.GetLook().size, -5);
    EXPECT_TRUE(shadow.SetShadowColor(0xFFCCCCCC));
    EXPECT_EQ(shadow.GetLook().color, 0x00CCCCCCu);
}

class ShadowWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CWndShadow::IsSupported());
        ASSERT_TRUE(m_window.Open(300, 200, 200, 100));
        m_hwnd = m_window.GetWindowHandle();
        m_shadow = m_window.GetShadow().GetShadowWindow();
        ASSERT_NE(m_shadow, nullptr);
        ASSERT_TRUE(UiTest::PumpUntil([&] { return ShadowRect().right - ShadowRect().left == 220; }));
    }
    void TearDown() override
    {
        if (::IsWindow(m_hwnd))
            ::DestroyWindow(m_hwnd);
    }
    RECT ShadowRect() const { return WindowRect(m_shadow); }
    // The shadow's rectangle is the window's, 10 pixels larger on every side.
    bool AroundWindow() const
    {
        RECT w = WindowRect(m_hwnd);
        RECT s = ShadowRect();
        return s.left == w.left - 10 && s.top == w.top - 10 && s.right == w.right + 10 && s.bottom == w.bottom + 10;
    }

    ProbeWindow m_window{L"<Window size=\"200,100\"><VerticalLayout bkcolor=\"#FFFFFFFF\"/></Window>", 1.0f, true};
    HWND m_hwnd = nullptr;
    HWND m_shadow = nullptr;
};

TEST_F(ShadowWindow, IsALayeredClickThroughPopupOwnedByItsWindowAndRenderedAroundIt)
{
    EXPECT_EQ(::GetWindow(m_shadow, GW_OWNER), m_hwnd);
    const LONG_PTR ex = ::GetWindowLongPtrW(m_shadow, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_LAYERED);
    EXPECT_TRUE(ex & WS_EX_TRANSPARENT);
    EXPECT_EQ(::SendMessageW(m_shadow, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(m_hwnd), 0), MA_NOACTIVATE);
    EXPECT_TRUE(::IsWindowVisible(m_shadow));
    EXPECT_TRUE(AroundWindow());
    // The window base lost its caption style for the shadow.
    EXPECT_FALSE(::GetWindowLongPtrW(m_hwnd, GWL_STYLE) & WS_CAPTION);

    const CWndShadow& shadow = m_window.GetShadow();
    ASSERT_EQ(shadow.LastBitmapSize().cx, 220);
    ASSERT_EQ(shadow.LastBitmapSize().cy, 120);
    const auto& bits = shadow.LastBitmap();
    auto at = [&](int x, int y) { return bits[static_cast<size_t>(119 - y) * 220 + x]; };
    EXPECT_EQ(at(110, 60), 0u);
    EXPECT_EQ(at(0, 60) >> 24, static_cast<uint32_t>(FadeAt(20.0)));
}

TEST_F(ShadowWindow, FollowsMovesHidingAndMaximising)
{
    ::SetWindowPos(m_hwnd, nullptr, 420, 330, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(UiTest::PumpUntil([&] { return AroundWindow(); }));

    ::ShowWindow(m_hwnd, SW_HIDE);
    EXPECT_FALSE(::IsWindowVisible(m_shadow));
    ::ShowWindow(m_hwnd, SW_SHOWNA);
    EXPECT_TRUE(::IsWindowVisible(m_shadow));
    EXPECT_TRUE(UiTest::PumpUntil([&] { return AroundWindow(); }));

    ::ShowWindow(m_hwnd, SW_MAXIMIZE);
    EXPECT_TRUE(UiTest::PumpUntil([&] { return !::IsWindowVisible(m_shadow); }));
    ::ShowWindow(m_hwnd, SW_RESTORE);
    EXPECT_TRUE(UiTest::PumpUntil([&] { return ::IsWindowVisible(m_shadow) && AroundWindow(); }));

    // Growing defers the render to the next paint; shrinking renders at once.
    ::SetWindowPos(m_hwnd, nullptr, 0, 0, 260, 140, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(UiTest::PumpUntil([&] { return m_window.GetShadow().LastBitmapSize().cx == 280; }));
    ::SetWindowPos(m_hwnd, nullptr, 0, 0, 150, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(m_window.GetShadow().LastBitmapSize().cx, 170);
    EXPECT_EQ(m_window.GetShadow().LastBitmapSize().cy, 110);
}

TEST_F(ShadowWindow, HidingTheShadowLeavesATransparentWindowOfTheWindowsSize)
{
    m_window.ShowShadow(false);
    const CWndShadow& shadow = m_window.GetShadow();
    ASSERT_EQ(shadow.LastBitmapSize().cx, 200);
    ASSERT_EQ(shadow.LastBitmapSize().cy, 100);
    for (uint32_t pixel : shadow.LastBitmap())
        ASSERT_EQ(pixel, 0u);
    m_window.ShowShadow(true);
    EXPECT_EQ(shadow.LastBitmapSize().cx, 220);
}

// A box that ends inside another modal loop over the same window (the meeting's end box
// under the update question) leaves that window disabled, and the system activates the
// next window in the z-order it may activate: never the window's shadow (keys would go
// nowhere), and once the outer question is answered the window itself is active again.
// The window is hidden while the question comes up and shown again under it, as the
// login window is when a meeting ends. Activation is sampled every millisecond.
TEST_F(ShadowWindow, IsNeverActivatedWhenABoxEndsInsideAnotherModalLoop)
{
    ScopedScreenScale pinned(1.0f);
    ::SetForegroundWindow(m_hwnd);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return ::GetActiveWindow() == m_hwnd; }));
    m_window.ShowNative(false);
    UiTest::ActivationWatch watch;
    std::unique_ptr<UiTest::ScriptedStep> clickOk;
    std::unique_ptr<UiTest::ScriptedStep> answer;
    HWND activeAfterBox = nullptr;
    UiTest::ScriptedStep underQuestion(
        [] { return UiTest::FindSystemBox() != nullptr; },
        [&] {
            m_window.ShowNative(true, true);
            clickOk = UiTest::ClickWhenShown(L"btn_ok_0");
            MessageBoxUI::Run(m_hwnd, L"提示", L"会议已结束", L"确定", MessageBoxNotice);
            activeAfterBox = ::GetActiveWindow();
            answer = UiTest::AnswerSystemBox(IDCANCEL, nullptr);
        },
        10000);
    ::MessageBoxW(m_hwnd, L"download compeleted, is it install now?", L"info", MB_OKCANCEL | MB_ICONEXCLAMATION);
    ASSERT_TRUE(underQuestion.Ran());
    ASSERT_TRUE(clickOk && clickOk->Ran());
    ASSERT_TRUE(answer && answer->Ran());
    EXPECT_TRUE(UiTest::PumpUntil([&] { return ::GetActiveWindow() == m_hwnd && ::GetForegroundWindow() == m_hwnd; }))
        << "active " << ::GetActiveWindow() << ", the window " << m_hwnd << ", its shadow " << m_shadow;
    watch.Stop();
    EXPECT_NE(activeAfterBox, m_shadow);
    EXPECT_FALSE(watch.EverActive(m_shadow)) << "the shadow " << m_shadow << " was active: " << watch.Describe();
}

TEST_F(ShadowWindow, DiesWithItsWindow)
{
    ::DestroyWindow(m_hwnd);
    EXPECT_FALSE(::IsWindow(m_shadow));
}

TEST(ShadowWindowLifetime, AShadowObjectGoneFirstGivesTheWindowItsProcedureBack)
{
    HWND hwnd = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 50, 50, 80, 60, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hwnd, nullptr);
    const LONG_PTR original = ::GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
    HWND shadowWindow = nullptr;
    {
        CWndShadow shadow;
        shadow.Attach(hwnd);
        shadowWindow = shadow.GetShadowWindow();
        ASSERT_NE(shadowWindow, nullptr);
        EXPECT_NE(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC), original);
    }
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC), original);
    // The window still works and its shadow window goes.
    ::SetWindowPos(hwnd, nullptr, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(UiTest::PumpUntil([&] { return !::IsWindow(shadowWindow); }));
    ::DestroyWindow(hwnd);
}
