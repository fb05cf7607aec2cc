// Pictures of the stand-in's meeting window with the companion (web panel, detail tab,
// welcome banner), of the web panel alone and of the work panel under it, in Chinese
// and English at the screen factors 1.0 and 1.5, left in "pictures" beside the test
// program to be looked at. The meeting window lies on the screen and the detail tab's
// texts fit.
#include <windows.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "meeting/MeetingDetailUI.h"
#include "meeting/MeetingWarp.h"
#include "tests/meeting_companion/CompanionFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/windows_base/WindowsBaseFixture.h"

using namespace CompanionTest;

namespace {

::testing::AssertionResult OnScreen(HWND hwnd)
{
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    if (rc.left >= 0 && rc.top >= 0 && rc.right <= width && rc.bottom <= height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << RectText(rc) << " outside the screen " << width << "x" << height;
}

// A shown welcome banner of this process whose dark background is on the screen.
bool WelcomeBannerDrawn()
{
    for (HWND w = ::FindWindowExW(nullptr, nullptr, L"Velmora", nullptr); w;
         w = ::FindWindowExW(nullptr, w, L"Velmora", nullptr)) {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        if (pid != ::GetCurrentProcessId() || !::IsWindowVisible(w))
            continue;
        ::RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT rc = {};
        ::GetWindowRect(w, &rc);
        const UiTest::Pixels shot = UiTest::CaptureScreen(rc);
        int dark = 0;
        for (int y = 0; y < shot.Height(); ++y) {
            for (int x = 0; x < shot.Width(); ++x) {
                const uint32_t c = shot.At(x, y);
                const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                if (r < 0x70 && g < 0x70 && b < 0x70 && std::abs(r - g) < 10 && std::abs(g - b) < 10)
                    ++dark;
            }
        }
        if (dark * 5 > shot.Width() * shot.Height() * 4)
            return true;
    }
    return false;
}

class CompanionPictureTest : public CompanionFixture {};

TEST_F(CompanionPictureTest, MeetingWithTheCompanionInBothLanguagesAtBothScales)
{
    for (const WindowsBaseTest::PictureLook& look : WindowsBaseTest::PictureLooks()) {
        WindowsBaseTest::ScopedPictureLook pinned(look);
        ASSERT_TRUE(pinned.Loaded());
        const std::wstring suffix = L"_" + look.Suffix();
        SCOPED_TRACE(std::string(suffix.begin(), suffix.end()));
        ASSERT_NE(Enter(PageUrl()), nullptr);
        EXPECT_TRUE(OnScreen(meeting));
        WebWindow* web = warp->GetWebWindow();
        ASSERT_NE(web, nullptr);
        ASSERT_NE(warp->GetDetailWindow(), nullptr);
        MeetingDetailUI* detail = warp->GetDetailWindow();
        ASSERT_TRUE(Pump([&] {
            return detail->GetManager().GetOffscreenBitmap() != nullptr && !detail->GetManager().IsInPaint();
        }));
        const auto faults = UiTest::TextFaults(detail->GetManager(), detail->GetWindowHandle());
        EXPECT_TRUE(faults.empty()) << UiTest::JoinLines(faults);
        PumpFor(300);
        // The welcome banner (a layered pop-up) is given time to show itself; under Wine it
        // now and then stays off the screen, which the picture then shows.
        Pump([] { return WelcomeBannerDrawn(); }, 5000);
        RECT outer = {};
        ::GetWindowRect(meeting, &outer);
        SaveScreenPicture(L"meeting_with_companion" + suffix, outer);
        RECT panel = {};
        ::GetWindowRect(web->GetWindowHandle(), &panel);
        SaveScreenPicture(L"web_panel" + suffix, panel);
        // The work panel: the meeting's content panel, with the detail tab at its left edge
        // and its control bar at the bottom, as far as the web panel leaves it seen.
        ASSERT_NE(warp->GetContentLeftPanel(), nullptr);
        RECT work = {};
        ::GetWindowRect(warp->GetContentLeftPanel(), &work);
        SaveScreenPicture(L"work_panel" + suffix, work);
        EndMeeting();
    }
}

}  // namespace
