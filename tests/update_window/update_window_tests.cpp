// The update window on its own: its layout and bar, the progress it draws (0.5 of the
// 437-pixel track is 218 pixels and "50%"), its buttons, and that its service
// handlers go with its window. A picture mid-download is left in "pictures".
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "tests/ui_harness/PngFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/update_window/UpdateFixture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/Utility.h"
#include "windows/UpdateUI.h"

using namespace UpdateTest;

namespace {

void SavePng(const UiTest::Pixels& picture, const std::wstring& path)
{
    std::string rgba;
    rgba.reserve(static_cast<size_t>(picture.Width()) * picture.Height() * 4);
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const uint32_t c = picture.At(x, y);
            rgba += static_cast<char>((c >> 16) & 0xFF);
            rgba += static_cast<char>((c >> 8) & 0xFF);
            rgba += static_cast<char>(c & 0xFF);
            rgba += static_cast<char>(0xFF);
        }
    }
    std::ofstream out(path.c_str(), std::ios::binary);
    out << UiTest::EncodePng(picture.Width(), picture.Height(), rgba);
}

struct ClosedCounter {
    int closed = 0;
    bool OnClosed(void* data)
    {
        EXPECT_EQ(nullptr, data);
        ++closed;
        return true;
    }
};

class UpdateWindowTest : public UpdateFixture {
protected:
    // An update window as the login window makes it, bound to a download.
    UpdateUI* OpenWindow()
    {
        window = std::make_unique<UpdateUI>();
        window->closedEvent += MakeDelegate(&counter, &ClosedCounter::OnClosed);
        if (!window->CreateNativeWindow(nullptr, L"", 0x96C80000, WS_EX_WINDOWEDGE))
            return nullptr;
        window->BindDownload(Offer(2, false), false);
        window->CenterOnOwner();
        window->ShowNative(true, true);
        if (!LoginTest::PumpWithUiTasks([&] {
                return window->GetManager().GetOffscreenBitmap() != nullptr && !window->GetManager().IsInPaint();
            }))
            return nullptr;
        return window.get();
    }
    void TearDown() override
    {
        if (window && ::IsWindow(window->GetWindowHandle()))
            ::DestroyWindow(window->GetWindowHandle());
        window.reset();
        UpdateFixture::TearDown();
    }
    void Progress(float ratio)
    {
        version->downloadProgressEvent.Fire(&ratio);
        UiTest::PumpPending();
    }

    std::unique_ptr<UpdateUI> window;
    ClosedCounter counter;
};

}  // namespace

TEST_F(UpdateWindowTest, HalfTheDownloadDrawsHalfTheTrackAndFiftyPercent)
{
    ASSERT_NE(nullptr, OpenWindow());
    ASSERT_EQ(1u, version->downloads.size());
    EXPECT_EQ(kVersion, version->downloads[0].version);
    RECT client = {};
    ::GetClientRect(window->GetWindowHandle(), &client);
    EXPECT_EQ(510, client.right);
    EXPECT_EQ(369, client.bottom);
    ASSERT_NE(nullptr, window->GetTrack());
    ASSERT_NE(nullptr, window->GetBar());
    ASSERT_NE(nullptr, window->GetValueLabel());
    EXPECT_EQ(437, window->GetTrack()->GetFixedWidth());
    EXPECT_EQ(L"0%", std::wstring(window->GetValueLabel()->GetText().GetData()));
    EXPECT_EQ(Utility::translate(L"%[updating,please wait...]"),
              LoginTest::TextOf(window->GetManager().FindControlByName(L"lab_updating")));

    Progress(0.5f);
    EXPECT_EQ(218, window->GetBar()->GetFixedWidth());
    EXPECT_EQ(L"50%", std::wstring(window->GetValueLabel()->GetText().GetData()));
    // The marker's centre sits on the bar's end: trunc(41 + 218.5 - 25) = 234.
    const RECT value = window->GetValueLabel()->GetRelativeBounds();
    EXPECT_EQ(234, value.left);
    EXPECT_EQ(284, value.right);
    EXPECT_EQ(36, value.top);

    UiTest::Pixels picture = UiTest::CaptureWindow(window->GetWindowHandle());
    ASSERT_FALSE(picture.Empty());
    SavePng(picture, WindowsBaseTest::PictureFolder() + L"update_window_50.png");
    // Along the bar's lower half: blue up to x = 41 + 218, the track's grey after it.
    const int y = 63 + 15;
    const RECT filled = {41, y, 41 + 218, y + 1};
    const RECT empty = {41 + 218 + 1, y, 41 + 437, y + 1};
    EXPECT_EQ(218, picture.CountNear(filled, 0x4787FF, 16));
    EXPECT_EQ(0, picture.CountNear(empty, 0x4787FF, 40));
    EXPECT_GT(picture.CountNear(empty, 0xE6EBF2, 8), 200);

    // Out-of-range and broken ratios stay within the track.
    const float cases[][2] = {{1.0f, 437.0f}, {2.5f, 437.0f}, {-1.0f, 0.0f}, {0.001f, 0.0f}};
    for (const auto& c : cases) {
        Progress(c[0]);
        EXPECT_EQ(static_cast<int>(c[1]), window->GetBar()->GetFixedWidth()) << c[0];
    }
    float nan = std::numeric_limits<float>::quiet_NaN();
    version->downloadProgressEvent.Fire(&nan);
    EXPECT_EQ(0, window->GetBar()->GetFixedWidth());
    EXPECT_EQ(L"0%", std::wstring(window->GetValueLabel()->GetText().GetData()));
}

TEST_F(UpdateWindowTest, ItsButtonsCloseAndMinimiseAndItsHandlersGoWithItsWindow)
{
    ASSERT_NE(nullptr, OpenWindow());
    EXPECT_EQ(1, version->downloadProgressEvent.GetCount());
    EXPECT_EQ(1, version->downloadFailedEvent.GetCount());
    // The window's answer to a failed download lets the chain go on to nobody else.
    EXPECT_FALSE(version->downloadFailedEvent.Fire(nullptr));

    window->GetManager().SendNotification(window->GetManager().FindControlByName(L"btn_min"), L"click");
    UiTest::PumpPending();
    EXPECT_TRUE(::IsIconic(window->GetWindowHandle()));

    window->GetManager().SendNotification(window->GetManager().FindControlByName(L"btn_close"), L"click");
    ASSERT_TRUE(LoginTest::PumpWithUiTasks([&] { return window->IsFinished(); }));
    EXPECT_EQ(1, counter.closed);
    EXPECT_EQ(0, version->downloadProgressEvent.GetCount());
    EXPECT_EQ(0, version->downloadFailedEvent.GetCount());
    // A late progress event reaches nothing (the window's controls are gone).
    float half = 0.5f;
    EXPECT_TRUE(version->downloadProgressEvent.Fire(&half));
}
