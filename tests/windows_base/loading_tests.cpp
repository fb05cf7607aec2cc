// The loading animation: a child window centred on its owner, twelve frames of the
// strip shown one at a time, and the frame kept across stops and starts.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/ui_harness/SkinWindow.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/core/CContainerUI.h"
#include "windows/GifLoadingUI.h"

using namespace SkinUI;
using namespace WindowsBaseTest;

namespace {

// Runs the loading animation as a real child window inside a white owner and checks its place, its
// images and its frame sequence. Each test builds a GifLoadingUI, passes it to Create, which pumps
// until the scaled images are in and painted, and then moves it on with posted timer messages or
// with its own timer. The frames are separate named controls, so the visible ones are found by
// name and compared with the frame index.
class LoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A pop-up without a border, so its client area is the full 400 by 300 that the centring
        // is measured against. A failed ASSERT here keeps the test body from running.
        ASSERT_TRUE(m_owner.CreateNativeWindow(nullptr, L"owner", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 100,
                                               100, 400, 300));
    }
    void TearDown() override
    {
        // Destroying an owner also destroys its child windows, so an animation left open by a
        // failed test goes with it.
        if (::IsWindow(m_owner.GetWindowHandle()))
            ::DestroyWindow(m_owner.GetWindowHandle());
    }
    // Creates the animation as its owners do and waits for its scaling.
    bool Create(GifLoadingUI& loading)
    {
        if (!loading.CreateNativeWindow(m_owner.GetWindowHandle(), L"", 0x56000000, 0))
            return false;
        // Waits for an "@" in the first frame's image name, which the markup name gains when it is
        // rewritten for a scale; before that, sizes and images are still the unscaled ones.
        return UiTest::PumpUntil([&] {
            CControlUI* frame = loading.GetManager().FindControlByName(L"gif_loading0");
            return frame && std::wstring(frame->GetBkImage()).find(L'@') != std::wstring::npos &&
                   loading.GetManager().GetOffscreenBitmap() != nullptr;
        });
    }
    // The names of the visible frames, joined.
    static std::wstring VisibleFrames(GifLoadingUI& loading)
    {
        // Joining the names makes one comparison check both sides: if two frames showed, the text
        // would be "gif_loading0 gif_loading1" and would not equal a single name.
        std::wstring names;
        for (int i = 0; i < GifLoadingUI::kFrameCount; ++i) {
            std::wstring name = L"gif_loading" + std::to_wstring(i);
            CControlUI* frame = loading.GetManager().FindControlByName(name.c_str());
            if (frame && frame->IsVisible())
                names += (names.empty() ? L"" : L" ") + name;
        }
        return names;
    }

    UiTest::SolidWindow m_owner{RGB(255, 255, 255)};
};

}  // namespace

TEST_F(LoadingTest, CentresOnItsOwnerAtTheOwnersScaleWithTheMatchingImageVariant)
{
    // Frame 3 starts three cells into the strip: 3 * 52 = 156 at 1.0, 3 * 78 = 234 at 1.5 and 3 *
    // 91 = 273 at 1.75, each one cell wide.
    const struct {
        float scale;
        int size;
        const wchar_t* frame3;
    } cases[] = {
        {1.0f, 52, L"file='res/Icon/loading@100.png' source='156,0,208,52' dest='0,0,52,52'"},
        {1.5f, 78, L"file='res/Icon/loading@150.png' source='234,0,312,78' dest='0,0,78,78'"},
        {1.75f, 91, L"file='res/Icon/loading@175.png' source='273,0,364,91' dest='0,0,91,91'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        GifLoadingUI loading(c.scale, m_owner.GetWindowHandle(), 60);
        ASSERT_TRUE(Create(loading));
        HWND hwnd = loading.GetWindowHandle();
        EXPECT_TRUE(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD);
        RECT rc = WindowRect(hwnd);
        EXPECT_EQ(rc.right - rc.left, c.size);
        EXPECT_EQ(rc.bottom - rc.top, c.size);
        ::MapWindowPoints(nullptr, m_owner.GetWindowHandle(), reinterpret_cast<POINT*>(&rc), 2);
        // At 1.0 this is (400 - 52) / 2 = 174 and (300 - 52) / 2 = 124. At 1.75 the halves of
        // 154.5 and 104.5 are cut to 154 and 104.
        EXPECT_EQ(rc.left, (400 - c.size) / 2);
        EXPECT_EQ(rc.top, (300 - c.size) / 2);
        CControlUI* frame = loading.GetManager().FindControlByName(L"gif_loading3");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(std::wstring(frame->GetBkImage()), c.frame3);

        // The first frame shows its blue dots over white, once laid out at its new size.
        CControlUI* first = loading.GetManager().FindControlByName(L"gif_loading0");
        // The image name can change before the layout has run again, so the bounds are awaited
        // too; a picture taken earlier could show the old size.
        ASSERT_TRUE(UiTest::PumpUntil([&] {
            RECT b = first->GetBounds();
            return b.right - b.left == c.size && !loading.GetManager().IsInPaint();
        }));
        UiTest::Pixels shown = UiTest::PrintClient(hwnd);
        ASSERT_FALSE(shown.Empty());
        shown.SaveBmp(PictureFolder() + L"loading_" + std::to_wstring(static_cast<int>(c.scale * 100)) + L".bmp");
        const RECT all = {0, 0, shown.Width(), shown.Height()};
        // The limits grow with the size: at 52 pixels, more than 13 blue and more than 1352 white
        // ones, which an empty or a filled picture would miss.
        EXPECT_GT(shown.CountNear(all, 0x4787FF, 24), c.size / 4);
        EXPECT_GT(shown.CountNear(all, 0xFFFFFF, 4), c.size * c.size / 2);
        ::DestroyWindow(hwnd);
    }
}

TEST_F(LoadingTest, TwelveFramesCycleOneAtATime)
{
    GifLoadingUI loading(1.0f, m_owner.GetWindowHandle(), 60);
    ASSERT_TRUE(Create(loading));
    HWND hwnd = loading.GetWindowHandle();
    EXPECT_EQ(VisibleFrames(loading), L"gif_loading0");
    // Each posted message stands for one timer tick, so no real time has to pass. The twelfth tick
    // checks the wrap: 12 % 12 = 0.
    for (int tick = 1; tick <= 12; ++tick) {
        ::PostMessageW(hwnd, WM_TIMER, GifLoadingUI::kTimerId, 0);
        UiTest::PumpPending();
        EXPECT_EQ(VisibleFrames(loading), L"gif_loading" + std::to_wstring(tick % 12)) << tick;
        EXPECT_EQ(loading.GetFrameIndex(), tick % 12);
    }
    ::DestroyWindow(hwnd);
}

TEST_F(LoadingTest, StoppingHidesAndStopsTheTimerAndStartingResumesAtTheVisibleFrame)
{
    GifLoadingUI loading(1.0f, m_owner.GetWindowHandle(), 60);
    ASSERT_TRUE(Create(loading));
    HWND hwnd = loading.GetWindowHandle();
    loading.StopLoading();
    EXPECT_FALSE(::IsWindowVisible(hwnd));

    loading.StartLoading();
    EXPECT_TRUE(::IsWindowVisible(hwnd));
    // Here the real timer drives the frames. Nothing is pumped between the end of this wait and
    // the stop, so the index is still 3.
    ASSERT_TRUE(UiTest::PumpUntil([&] { return loading.GetFrameIndex() == 3; }));
    loading.StopLoading();
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    // The timer is gone already: killing it again fails.
    EXPECT_FALSE(::KillTimer(hwnd, GifLoadingUI::kTimerId));
    // KillTimer does not remove a WM_TIMER that is already queued; pumping lets such a message
    // arrive, and the frame must still not move.
    UiTest::PumpPending();
    EXPECT_EQ(loading.GetFrameIndex(), 3);
    EXPECT_EQ(VisibleFrames(loading), L"gif_loading3");

    loading.StartLoading();
    // Ends at the first change of frame. Going from 3 to 4 shows that the start resumed there; a
    // restart from the first frame would not give 4 next.
    ASSERT_TRUE(UiTest::PumpUntil([&] { return loading.GetFrameIndex() != 3; }));
    EXPECT_EQ(loading.GetFrameIndex(), 4);
    EXPECT_EQ(VisibleFrames(loading), L"gif_loading4");
    loading.StopLoading();
    ::DestroyWindow(hwnd);
}
