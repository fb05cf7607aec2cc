/*
 * Makes one popup window at the given rectangle, shows it without activating it, and destroys it
 * with the object, which must happen on the thread that made it, as DestroyWindow requires.
 */
#include "tests/ui_harness/FakeTaskbar.h"

namespace UiTest {

namespace {

LRESULT CALLBACK TrayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

FakeTaskbar::FakeTaskbar(RECT rc)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = TrayProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = L"Shell_TrayWnd";
    ::RegisterClassW(&wc);  // fails harmlessly when a test made one before
    // Right and bottom are edges: {0, 560, 800, 600} gives a window 800 wide and 40 high.
    m_hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"Shell_TrayWnd", L"", WS_POPUP, rc.left, rc.top, rc.right - rc.left,
                               rc.bottom - rc.top, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::ShowWindow(m_hwnd, SW_SHOWNOACTIVATE);
}

FakeTaskbar::~FakeTaskbar()
{
    ::DestroyWindow(m_hwnd);
}

}  // namespace UiTest
