// OtherProgramWindow: the window and its thread live as long as the object; the
// thread only pumps its own queue and paints the window white.
#include "tests/ui_harness/OtherProgramWindow.h"

#include <cstdio>

namespace UiTest {

namespace {

const wchar_t kClass[] = L"UiHarnessOtherProgram";
// Posted to the window: bring yourself to the foreground.
constexpr UINT kComeToFront = WM_APP + 0x31;

LRESULT CALLBACK OtherProgramProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kComeToFront:
        ::SetForegroundWindow(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = ::BeginPaint(hwnd, &ps);
        ::FillRect(hdc, &ps.rcPaint, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

OtherProgramWindow::OtherProgramWindow(const RECT& rc)
{
    m_ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_ready)
        return;
    const HANDLE ready = m_ready;
    m_thread = std::thread([this, ready, rc] {
        static const bool registered = [] {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = OtherProgramProc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.lpszClassName = kClass;
            wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            return ::RegisterClassW(&wc) != 0;
        }();
        // Without a caption, as the program's own skinned windows: under Wine without a
        // window manager such a window is given the X focus as it comes to the front, as a
        // window manager would give it to another program's window.
        // Wine now and then refuses a process's first window while the screen's desktop
        // of the test before is still going: a few more tries, each said.
        HWND hwnd = nullptr;
        for (int attempt = 1; registered && !hwnd && attempt <= 5; ++attempt) {
            hwnd = ::CreateWindowExW(0, kClass, L"another program", WS_POPUP, rc.left, rc.top, rc.right - rc.left,
                                     rc.bottom - rc.top, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
            if (!hwnd) {
                std::fprintf(stderr, "another program's window not made (try %d, error %lu)\n", attempt,
                             static_cast<unsigned long>(::GetLastError()));
                ::Sleep(200);
            }
        }
        if (hwnd)
            ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        m_hwnd = hwnd;
        m_threadId = ::GetCurrentThreadId();
        ::SetEvent(ready);
        if (!hwnd)
            return;
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::DestroyWindow(hwnd);
    });
    // Bounded: a thread that did not start in time leaves no window (the test then
    // fails on Hwnd()); the event lives until the thread has ended.
    if (::WaitForSingleObject(ready, 60000) != WAIT_OBJECT_0)
        m_hwnd = nullptr;
}

OtherProgramWindow::~OtherProgramWindow()
{
    if (m_thread.joinable()) {
        if (m_threadId)
            ::PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    if (m_ready)
        ::CloseHandle(m_ready);
}

void OtherProgramWindow::ComeToFront() const
{
    if (m_hwnd)
        ::PostMessageW(m_hwnd, kComeToFront, 0, 0);
}

}  // namespace UiTest
