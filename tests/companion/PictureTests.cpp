// Pictures of the companion's small windows in Chinese and English at the screen factors
// 1.0 and 1.5, left in "pictures" beside the test program to be looked at: the detail
// tab (expanded and collapsed), the page's hint, the welcome banner, the countdown
// tile, its setting dialog, the reminder band and the time-out box. Each shown text
// fits its box in its own font, and each top-level window lies on the screen.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "meeting/CountdownRemindUI.h"
#include "meeting/CountdownSettingUI.h"
#include "meeting/MeetingDetailUI.h"
#include "meeting/MeetingHintUI.h"
#include "meeting/MeetingWelcomeUI.h"
#include "meeting/OverrunBoxUI.h"
#include "meeting/TallowickUI.h"
#include "tests/companion/CompanionFixture.h"
#include "tests/ui_harness/FakeTaskbar.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/controls/CButtonUI.h"
#include "utils/Utility.h"

using namespace CompanionTest;

namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kPopupStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;

using CompanionPictures = CompanionWindows;

// The screen around `rc`, `margin` pixels wider on each side, as <name>_<look>.png.
void SaveAround(const std::wstring& name, const RECT& rc, int margin)
{
    UiTest::PumpPending();
    const RECT around = {rc.left - margin, rc.top - margin, rc.right + margin, rc.bottom + margin};
    UiTest::CaptureScreen(around).SavePng(WindowsBaseTest::PictureFolder() + name + L".png");
}

::testing::AssertionResult OnScreen(HWND hwnd)
{
    const RECT rc = WindowRect(hwnd);
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    if (rc.left >= 0 && rc.top >= 0 && rc.right <= width && rc.bottom <= height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << rc.left << "," << rc.top << "-" << rc.right << "," << rc.bottom
                                         << " outside the screen " << width << "x" << height;
}

// Every shown text of `window` fits; the message lists those that do not.
::testing::AssertionResult TextsFit(SkinUI::WindowImplBase* window)
{
    const auto faults = UiTest::TextFaults(window->GetManager(), window->GetWindowHandle());
    if (faults.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << UiTest::JoinLines(faults);
}

TEST_F(CompanionPictures, EverySmallWindowInBothLanguagesAtBothScales)
{
    UiTest::FakeTaskbar bar(RECT{0, 1032, 1920, 1080});
    for (const WindowsBaseTest::PictureLook& look : WindowsBaseTest::PictureLooks()) {
        WindowsBaseTest::ScopedPictureLook pinned(look);
        ASSERT_TRUE(pinned.Loaded());
        const std::wstring suffix = L"_" + look.Suffix();
        SCOPED_TRACE(std::string(suffix.begin(), suffix.end()));

        {
            // The detail tab on the meeting window's left edge, then folded.
            OwnerWindow owner(200, 150, 900, 600);
            auto* detail = new MeetingDetailUI(owner.Hwnd());
            ASSERT_TRUE(detail->CreateNativeWindow(owner.Hwnd(), L"", kChildStyle, WS_EX_WINDOWEDGE));
            ASSERT_TRUE(WaitPainted(detail));
            EXPECT_TRUE(TextsFit(detail));
            RECT area = WindowRect(detail->GetWindowHandle());
            area.left = 200;
            area.top = 150;
            area.right += 40;
            area.bottom += 40;
            SaveAround(L"meeting_detail_expanded" + suffix, area, 0);
            UiTest::PostClickOn(detail->GetWindowHandle(), detail->GetArrowButton());
            ASSERT_TRUE(UiTest::PumpUntil([&] { return !detail->IsExpanded(); }, 10000));
            UiTest::PumpUntil([] { return false; }, 100);
            SaveAround(L"meeting_detail_collapsed" + suffix, area, 0);
        }

        {
            // The countdown tile on the work panel (a meeting without a page has no
            // detail tab), and its setting dialog.
            OwnerWindow owner(200, 150, 900, 600);
            auto* tile = new TallowickUI(owner.Hwnd(), 15);
            ASSERT_TRUE(tile->CreateNativeWindow(owner.Hwnd(), L"", kChildStyle, WS_EX_WINDOWEDGE));
            ASSERT_TRUE(WaitPainted(tile));
            EXPECT_TRUE(TextsFit(tile));
            SaveAround(L"countdown_tile" + suffix, WindowRect(tile->GetWindowHandle()), 10);
            tile->OpenSettingWindow();
            CountdownSettingUI* setting = tile->GetSettingWindow();
            ASSERT_NE(setting, nullptr);
            ASSERT_TRUE(WaitPainted(setting));
            EXPECT_TRUE(TextsFit(setting));
            EXPECT_TRUE(OnScreen(setting->GetWindowHandle()));
            UiTest::PumpUntil([] { return false; }, 100);
            SavePicture(L"countdown_setting" + suffix, setting->GetWindowHandle());
            tile->CloseSettingWindow();
        }

        {
            // The welcome banner over the work panel.
            OwnerWindow owner(100, 100, 1000, 600);
            auto* welcome =
                new MeetingWelcomeUI(RECT{100, 100, 1100, 700}, Utility::translateKey(L"%[welcome to velmorameeting]"));
            ASSERT_TRUE(welcome->CreateNativeWindow(owner.Hwnd(), L"", kPopupStyle, WS_EX_WINDOWEDGE));
            WindowRef<MeetingWelcomeUI> ref(welcome);
            ASSERT_TRUE(WaitPainted(welcome));
            EXPECT_TRUE(TextsFit(welcome));
            UiTest::PumpUntil([] { return false; }, 100);
            SaveAround(L"meeting_welcome" + suffix, WindowRect(welcome->GetWindowHandle()), 20);
            ref.Close();
        }

        {
            // The page's hint above the task bar.
            const bool zh = look.language == 0;
            auto* hint = new MeetingHintUI();
            ASSERT_TRUE(hint->CreateNativeWindow(nullptr, L"hint", kPopupStyle, WS_EX_WINDOWEDGE));
            WindowRef<MeetingHintUI> ref(hint);
            hint->SetContent(zh ? "提示" : "Notice",
                             zh ? "下一位讲者将在五分钟后开始，请准备好您的幻灯片并检查麦克风和扬声器。"
                                : "The next speaker starts in five minutes; please prepare your slides and check "
                                  "your microphone and speakers.",
                             0);
            hint->SetPosition("RB");
            hint->ShowNative(true, false);
            ASSERT_TRUE(WaitPainted(hint));
            ASSERT_TRUE(UiTest::PumpUntil([&] { return hint->GetLines().size() >= 2; }, 10000));
            EXPECT_TRUE(TextsFit(hint));
            EXPECT_TRUE(OnScreen(hint->GetWindowHandle()));
            SavePicture(L"meeting_hint" + suffix, hint->GetWindowHandle(), true);
            ref.Close();
        }

        {
            // The reminder band with the skin's own text, and the time-out box. The band's
            // skin is as wide as the screen it scales to: on the 1920-pixel test screen it
            // keeps the factor 1, as a window keeps within the screen.
            auto* remind = new CountdownRemindUI("");
            ASSERT_TRUE(remind->CreateNativeWindow(nullptr, L"remind", kPopupStyle, WS_EX_WINDOWEDGE));
            WindowRef<CountdownRemindUI> remindRef(remind);
            remind->ShowNative(true, true);
            ASSERT_TRUE(WaitPainted(remind));
            EXPECT_TRUE(TextsFit(remind));
            EXPECT_TRUE(OnScreen(remind->GetWindowHandle()));
            SavePicture(L"countdown_remind" + suffix, remind->GetWindowHandle(), true);
            remindRef.Close();

            OverrunBoxUI* box = OverrunBoxUI::Open();
            ASSERT_NE(box, nullptr);
            WindowRef<OverrunBoxUI> boxRef(box);
            ASSERT_TRUE(WaitPainted(box));
            EXPECT_TRUE(TextsFit(box));
            EXPECT_TRUE(OnScreen(box->GetWindowHandle()));
            UiTest::PumpUntil([] { return false; }, 100);
            SavePicture(L"countdown_overrun_box" + suffix, box->GetWindowHandle(), true);
            UiTest::PostClickOn(box->GetWindowHandle(), box->GetOkButton());
            ASSERT_TRUE(UiTest::PumpUntil([&] { return !boxRef; }, 10000));
        }
        ASSERT_TRUE(WaitAllFreed()) << WindowLifetime::LiveCount() << " small windows left";
    }
}

}  // namespace
