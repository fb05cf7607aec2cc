// Pictures of the stand-in's meeting window with the companion (web panel, detail tab,
// welcome banner), of the web panel alone and of the work panel beside it, in Chinese
// and English at the screen factors 1.0 and 1.5, left in "pictures" beside the test
// program to be looked at. The meeting window lies on the screen and the detail tab's
// texts fit.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "meeting/MeetingDetailUI.h"
#include "meeting/MeetingWarp.h"
#include "tests/meeting_companion/CompanionFixture.h"
#include "tests/ui_harness/TextFit.h"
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
        RECT outer = {};
        ::GetWindowRect(meeting, &outer);
        SaveScreenPicture(L"meeting_with_companion" + suffix, outer);
        RECT panel = {};
        ::GetWindowRect(web->GetWindowHandle(), &panel);
        SaveScreenPicture(L"web_panel" + suffix, panel);
        // The work panel: the meeting's content panel beside the web panel, its control bar
        // at the bottom.
        ASSERT_NE(warp->GetContentLeftPanel(), nullptr);
        RECT work = {};
        ::GetWindowRect(warp->GetContentLeftPanel(), &work);
        EXPECT_GE(work.left, panel.right) << "the work panel makes room for the web panel";
        SaveScreenPicture(L"work_panel" + suffix, work);
        EndMeeting();
    }
}

}  // namespace
