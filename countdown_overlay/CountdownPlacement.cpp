// The overlay's placement: a 500 ms watchdog takes up a pending start, follows the
// foreground window between the shared window and the displays, shows the overlay
// only while the meeting's control bar is visible and ends the program when the main
// program's login window is gone. Other programs' windows are found by title only.
// The overlay stays a top-level, top-most window of its own, placed in screen
// coordinates: as a child of the shared window it would die with it, and it never
// activates itself, so the shared window keeps the foreground and the keyboard.
// UI thread only.
#include <windows.h>

#include "countdown_overlay/CountdownUI.h"

namespace {

constexpr wchar_t kControlBarTitle[] = L"会议控制栏";
constexpr wchar_t kLoginWindowTitle[] = L"翠岭星桥登录";
constexpr int kRightMargin = 20;
constexpr DWORD kDisplayDeviceCount = 11;

std::wstring DisplayNameOf(HWND window)
{
    HMONITOR monitor = ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    MONITORINFOEXW info = {};
    info.cbSize = sizeof(info);
    if (!monitor || !::GetMonitorInfoW(monitor, &info))
        return std::wstring();
    return info.szDevice;
}

}  // namespace

RECT FitFourByThree(int left, int top, int right, int bottom)
{
    const int w = ((bottom - top) / 3) * 4;
    if (right - left > w) {
        left = static_cast<int>(left + (right - left - w) * 0.5);
        right = left + w;
    }
    return RECT{left, top, right, bottom};
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void CountdownUI::OnWatchdogTick()
{
    if (!running)
        return;
    TrackShareTarget();

    if (!::FindWindowW(nullptr, kLoginWindowTitle)) {
        if (m_state.tracking) {
            StopCountTimers();
            running = false;
            // Blocks this tick until the user closes it; ticks that arrive meanwhile
            // return at once (running is cleared).
            ::MessageBoxExW(nullptr, L"程序因意外而结束，请重新登录共享！", L"警告", MB_ICONHAND, 0x0404);
        }
        StopCountTimers();
        RequestClose(1);
    }

    HWND bar = ::FindWindowW(nullptr, kControlBarTitle);
    ShowNative(bar && ::IsWindowVisible(bar) && m_state.tracking, false);
}

void CountdownUI::TrackShareTarget()
{
    HWND bar = ::FindWindowW(nullptr, kControlBarTitle);
    if (m_state.startPending != 0) {
        if (!bar || !::IsWindowVisible(bar))
            return;  // taken up on a later tick
        ::GetWindowRect(bar, &m_state.controlBarRect);
        --m_state.startPending;
        if (m_state.targetWindow) {
            // The shared application comes in front, unless the user has gone to another
            // program since the share began: that program keeps the foreground and the
            // keyboard (the overlay places itself by the window in front, as ever).
            if (!UserInAnotherProgram())
                ::SetForegroundWindow(m_state.targetWindow);
        } else {
            PlaceOnDisplay(m_hWnd, m_state.targetDisplayName);
        }
        // Not shown here: the tick shows it once this step has placed it (on a shared
        // window it is placed below, and shown here it would stand for a moment where
        // it last was).
        m_state.tracking = true;
    }
    if (!m_state.tracking)
        return;

    HWND foreground = ::GetForegroundWindow();
    if (foreground == m_hWnd || (bar && foreground == bar))
        return;

    if (foreground == m_state.targetWindow) {
        RECT target = {};
        if (!foreground || !::GetWindowRect(foreground, &target))
            return;  // neither a foreground nor a target window: nothing to follow
        // Placed again whenever the shared window has moved or changed size.
        if (m_state.attachedTarget != m_state.targetWindow || !SameRect(m_state.lastTargetRect, target)) {
            m_state.lastTargetRect = target;
            m_state.attachedTarget = m_state.targetWindow;
            PlaceOnWindow(target);
        }
        m_state.targetDisplayName.clear();
        return;
    }

    const std::wstring display = DisplayNameOf(foreground);
    if (m_state.attachedTarget || display != m_state.targetDisplayName) {
        m_state.attachedTarget = nullptr;
        m_state.lastTargetRect = RECT{};
        m_state.targetDisplayName = display;
        PlaceOnDisplay(m_hWnd, display);
    }
}

// The target's centred 4:3 box is measured from its top-left corner, then the place is
// turned into screen coordinates.
void CountdownUI::PlaceOnWindow(const RECT& target)
{
    RECT overlay = {};
    ::GetWindowRect(m_hWnd, &overlay);
    const RECT fitted = FitFourByThree(0, 0, target.right - target.left, target.bottom - target.top);
    const int x = target.left + fitted.right - (overlay.right - overlay.left) - kRightMargin;
    const int y = target.top + (m_state.controlBarRect.bottom - m_state.controlBarRect.top);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

// Top right of the display's centred 4:3 box, one control-bar height below its top.
// A display that is not found leaves the window where it is.
void CountdownUI::PlaceOnDisplay(HWND window, const std::wstring& displayName)
{
    RECT rc = {};
    ::GetWindowRect(window, &rc);
    bool found = false;
    RECT fitted = {};
    for (DWORD index = 0; index < kDisplayDeviceCount; ++index) {
        DISPLAY_DEVICEW device = {};
        device.cb = sizeof(device);
        if (!::EnumDisplayDevicesW(nullptr, index, &device, 0))
            continue;
        if (displayName != device.DeviceName)
            continue;
        DEVMODEW mode = {};
        mode.dmSize = sizeof(mode);
        if (!::EnumDisplaySettingsExW(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode, 0))
            break;
        const int x = mode.dmPosition.x;
        const int y = mode.dmPosition.y;
        int width = static_cast<int>(mode.dmPelsWidth);
        int height = static_cast<int>(mode.dmPelsHeight);
        if (x == 0 && y == 0) {
            HWND desktop = ::GetDesktopWindow();
            HDC dc = ::GetDC(desktop);
            if (dc) {
                width = ::GetDeviceCaps(dc, HORZRES);
                height = ::GetDeviceCaps(dc, VERTRES);
                ::ReleaseDC(desktop, dc);
            }
        }
        fitted = FitFourByThree(x, y, x + width, y + height);
        found = true;
        break;
    }
    if (!found)
        return;
    const int x = fitted.right - (rc.right - rc.left) - kRightMargin;
    const int y = fitted.top + (m_state.controlBarRect.bottom - m_state.controlBarRect.top);
    ::SetWindowPos(window, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
