// The speaking-time dialog during a share, with the real Tallowick.exe top-most beside
// the control bar: closed by Return on its OK (keys as the keyboard gives them), it
// leaves the keyboard to the meeting window, never to the overlay, and the meeting's
// end still ends the overlay.
#include <windows.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "meeting/CountdownSettingUI.h"
#include "meeting/MeetingWarp.h"
#include "meeting/TallowickUI.h"
#include "stand_ins/meeting_sdk/StandInControl.h"
#include "tests/meeting_companion/CompanionFixture.h"
#include "tests/ui_harness/ActivationWatch.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CButtonUI.h"

using namespace CompanionTest;

namespace {

std::string Describe(HWND hwnd)
{
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    std::wstring wide(name);
    return std::to_string(HandleToLong(hwnd)) + " (" + std::string(wide.begin(), wide.end()) + ")";
}

// The window of the meeting (the SDK's meeting window) or of the companion that
// `hwnd` belongs to.
bool OfTheMeeting(HWND hwnd, HWND meeting, HWND companion)
{
    const HWND root = ::GetAncestor(hwnd, GA_ROOT);
    return hwnd && (root == meeting || root == companion);
}

// The key downs that a thread of this process takes from its queue.
class KeyDowns {
public:
    explicit KeyDowns(DWORD threadId)
    {
        s_window = nullptr;
        m_hook = ::SetWindowsHookExW(WH_GETMESSAGE, &KeyDowns::Proc, nullptr, threadId);
    }
    ~KeyDowns()
    {
        if (m_hook)
            ::UnhookWindowsHookEx(m_hook);
    }
    // The window of the last Shift key down taken, or null.
    static HWND Window() { return s_window; }

private:
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == WM_KEYDOWN && msg->wParam == VK_SHIFT)
            s_window = msg->hwnd;
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static std::atomic<HWND> s_window;
    HHOOK m_hook = nullptr;
};
std::atomic<HWND> KeyDowns::s_window{nullptr};

}  // namespace

class CompanionSpeakingTimeTest : public CompanionFixture {};

TEST_F(CompanionSpeakingTimeTest, ClosedByReturnDuringAShareItLeavesTheKeyboardToTheMeeting)
{
    ASSERT_EQ(OverlayWindow(), nullptr) << "an overlay of an earlier run is still there";
    LoginStandIn login;
    UseRealOverlay();
    ASSERT_NE(Enter(""), nullptr);
    ASSERT_TRUE(Pump([] { return OverlayWindow() != nullptr; }, 60000)) << "Tallowick.exe did not start";
    const HWND overlay = OverlayWindow();
    DWORD overlayPid = 0;
    ::GetWindowThreadProcessId(overlay, &overlayPid);
    HANDLE overlayProcess = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, overlayPid);
    ASSERT_NE(overlayProcess, nullptr);
    StandIn_StartShare(true);
    ASSERT_TRUE(Pump([&] { return ::IsWindowVisible(overlay) != FALSE; }, 60000)) << "the overlay never showed";

    // The tile is clicked in the meeting window: that window is active, then the dialog.
    TallowickUI* tile = warp->GetCountdownWindow();
    ASSERT_NE(tile, nullptr);
    ::SetForegroundWindow(meeting);
    ASSERT_TRUE(Pump([&] { return ::GetForegroundWindow() == meeting; }, 60000));
    tile->OpenSettingWindow();
    CountdownSettingUI* dialog = tile->GetSettingWindow();
    ASSERT_NE(dialog, nullptr);
    const HWND dialogHwnd = dialog->GetWindowHandle();
    ASSERT_TRUE(Pump(
        [&] { return ::GetForegroundWindow() == dialogHwnd && dialog->GetManager().GetOffscreenBitmap() != nullptr; },
        60000));

    // Tab to OK, then Return on it.
    SkinUI::CSkinManager& manager = dialog->GetManager();
    for (int i = 0; i < 6 && manager.GetFocusControl() != dialog->GetOkButton(); ++i) {
        SkinUI::CControlUI* before = manager.GetFocusControl();
        UiTest::RealKey(VK_TAB);
        ASSERT_TRUE(Pump([&] { return manager.GetFocusControl() != before; }, 60000)) << "Tab " << i + 1;
    }
    ASSERT_EQ(manager.GetFocusControl(), dialog->GetOkButton());
    UiTest::ActivationWatch activations;
    UiTest::RealKey(VK_RETURN);
    ASSERT_TRUE(Pump([&] { return !::IsWindow(dialogHwnd); }, 60000)) << "Return on OK left the dialog open";

    // The active window is the meeting's (the overlay, should the system activate it,
    // passes that on).
    const HWND companion = warp->GetCompanionWindow();
    const bool meetingHasIt =
        Pump([&] { return OfTheMeeting(::GetForegroundWindow(), meeting, companion); }, 60000);
    EXPECT_TRUE(meetingHasIt) << "active: " << Describe(::GetForegroundWindow()) << "; meeting " << Describe(meeting)
                              << ", companion " << Describe(companion) << "\n" << activations.Describe();
    if (meetingHasIt) {
        const HWND active = ::GetForegroundWindow();
        // Only once the meeting has it: else the key would go to another process, and
        // nothing here would see it.
        KeyDowns keys(::GetWindowThreadProcessId(active, nullptr));
        UiTest::RealKey(VK_SHIFT);
        EXPECT_TRUE(Pump([&] { return KeyDowns::Window() != nullptr; }, 60000)) << "the key went nowhere here";
        EXPECT_TRUE(OfTheMeeting(KeyDowns::Window(), meeting, companion)) << Describe(KeyDowns::Window());
    }

    // The meeting's end tells the overlay "quit": it ends.
    EndMeeting();
    EXPECT_EQ(::WaitForSingleObject(overlayProcess, 60000), WAIT_OBJECT_0) << "the overlay outlived the meeting";
    if (::WaitForSingleObject(overlayProcess, 0) != WAIT_OBJECT_0)
        ::TerminateProcess(overlayProcess, 1);
    ::CloseHandle(overlayProcess);
}
