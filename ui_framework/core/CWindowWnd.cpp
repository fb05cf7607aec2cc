// CWindowWnd: binds one Win32 window to a C++ object. The object is made by its
// owner (usually with new) and outlives its window unless it deletes itself in
// OnFinalMessage. Everything here runs on the thread that created the window
// (the UI thread, or the worker that runs a modal window of its own).
#include "ui_framework/core/CWindowWnd.h"

#include <commctrl.h>

#include <cstdio>
#include <exception>

#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

namespace {

const wchar_t kObjectProp[] = L"WndX";

// The object whose window this thread is making now (CreateNativeWindow); a window made
// meanwhile by one of its handlers is the innermost.
thread_local CWindowWnd* t_creating = nullptr;

void ReportEscapedException(const char* what, UINT message)
{
    char line[256];
    std::snprintf(line, sizeof line, "SkinUI: exception in window procedure (message 0x%04X): %s\n",
                  message, what ? what : "unknown");
    OutputDebugStringA(line);
    std::fputs(line, stderr);
}

}  // namespace

CWindowWnd::CWindowWnd() : m_oldWndProc(::DefWindowProcW) {}

// An object that dies before its window must not leave the window pointing at
// it: later messages then go to the default procedure.
CWindowWnd::~CWindowWnd()
{
    UnbindFromWindow();
}

void CWindowWnd::UnbindFromWindow()
{
    if (!m_hWnd || !::IsWindow(m_hWnd))
        return;
    if (::GetPropW(m_hWnd, kObjectProp) == this)
        ::RemovePropW(m_hWnd, kObjectProp);
    if (::GetWindowLongPtrW(m_hWnd, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this))
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
    DetachFromHwnd();
    m_hWnd = nullptr;
}

LPCWSTR CWindowWnd::GetSuperclassName() const
{
    return nullptr;
}

UINT CWindowWnd::GetWndClassStyle() const
{
    return 0;
}

LRESULT CWindowWnd::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A taken-over window's own procedure (and any subclass under ours) comes next.
    if (m_subclassed)
        return ::DefSubclassProc(m_hWnd, message, wParam, lParam);
    return ::CallWindowProcW(m_oldWndProc, m_hWnd, message, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

bool CWindowWnd::RegisterWindowClass()
{
    WNDCLASSW wc = {};
    wc.style = GetWndClassStyle();
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hIcon = nullptr;
    wc.lpfnWndProc = &CWindowWnd::SubclassProc;
    wc.hInstance = CSkinManager::GetModuleInstance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = GetWndClassName();
    ATOM atom = ::RegisterClassW(&wc);
    return atom != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CWindowWnd::RegisterSuperclass()
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(WNDCLASSEXW);
    if (!::GetClassInfoExW(nullptr, GetSuperclassName(), &wc)) {
        if (!::GetClassInfoExW(CSkinManager::GetModuleInstance(), GetSuperclassName(), &wc))
            return false;
    }
    m_oldWndProc = wc.lpfnWndProc;
    wc.lpfnWndProc = &CWindowWnd::WindowProc;
    wc.hInstance = CSkinManager::GetModuleInstance();
    wc.lpszClassName = GetWndClassName();
    ATOM atom = ::RegisterClassExW(&wc);
    return atom != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::CreateNativeWindow(HWND parent, LPCWSTR windowName, DWORD style, DWORD exStyle,
                                    int x, int y, int cx, int cy, HMENU menu)
{
    if (GetSuperclassName() != nullptr) {
        if (!RegisterSuperclass())
            return nullptr;
    } else if (!RegisterWindowClass()) {
        return nullptr;
    }
    // A creation that fails after WM_NCCREATE (WM_CREATE refused, or the system could not
    // make the window, as on a display under load) destroys the window before it is
    // returned. Its object is not given OnFinalMessage then: an object that owns itself
    // would delete itself there, and its maker, told that no window came to exist,
    // deletes it too. So the object stays its maker's until a window is returned.
    CWindowWnd* const outer = t_creating;
    t_creating = this;
    const HWND hwnd = ::CreateWindowExW(exStyle, GetWndClassName(), windowName, style, x, y, cx, cy,
                                        parent, menu, CSkinManager::GetModuleInstance(), this);
    t_creating = outer;
    if (hwnd)
        m_hWnd = hwnd;
    return hwnd;
}

HWND CWindowWnd::CreateNativeWindowInRect(HWND parent, LPCWSTR windowName, DWORD style,
                                          DWORD exStyle, const RECT& rc, HMENU menu)
{
    return CreateNativeWindow(parent, windowName, style, exStyle, rc.left, rc.top,
                              rc.right - rc.left, rc.bottom - rc.top, menu);
}

// The object is the subclass's reference data and its id: the window's GWLP_USERDATA
// and procedure stay its owner's, and each object that takes the window over has a
// subclass of its own in the chain.
HWND CWindowWnd::AttachToHwnd(HWND hwnd)
{
    if (m_hWnd || !::IsWindow(hwnd))
        return nullptr;
    if (!::SetWindowSubclass(hwnd, &CWindowWnd::TakenOverProc, reinterpret_cast<UINT_PTR>(this),
                             reinterpret_cast<DWORD_PTR>(this)))
        return nullptr;
    m_subclassed = true;
    m_hWnd = hwnd;
    return m_hWnd;
}

// Takes only this object's subclass out of the chain; the window keeps its handle here.
void CWindowWnd::DetachFromHwnd()
{
    if (!m_subclassed)
        return;
    m_subclassed = false;
    if (::IsWindow(m_hWnd))
        ::RemoveWindowSubclass(m_hWnd, &CWindowWnd::TakenOverProc, reinterpret_cast<UINT_PTR>(this));
}

// One catch at the boundary: nothing thrown by a handler may unwind through
// the system's window procedure dispatch.
LRESULT CWindowWnd::Route(CWindowWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return wnd->ProcessMessage(message, wParam, lParam);
    } catch (const std::exception& e) {
        ReportEscapedException(e.what(), message);
    } catch (...) {
        ReportEscapedException(nullptr, message);
    }
    (void)hwnd;
    return 0;
}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindowWnd* wnd = nullptr;
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        wnd = static_cast<CWindowWnd*>(cs->lpCreateParams);
        if (wnd) {
            ::SetPropW(hwnd, kObjectProp, wnd);
            wnd->m_hWnd = hwnd;
        }
    } else {
        wnd = static_cast<CWindowWnd*>(::GetPropW(hwnd, kObjectProp));
        if (message == WM_NCDESTROY && wnd) {
            LRESULT result = ::CallWindowProcW(wnd->m_oldWndProc, hwnd, message, wParam, lParam);
            if (wnd->m_subclassed)
                wnd->DetachFromHwnd();
            // Removed rather than set to null: a property left on a dying window leaks its atom.
            ::RemovePropW(hwnd, kObjectProp);
            wnd->m_hWnd = nullptr;
            wnd->ReleaseIcons();
            if (wnd != t_creating)
                wnd->OnFinalMessage(hwnd);
            return result;
        }
    }
    if (wnd)
        return Route(wnd, hwnd, message, wParam, lParam);
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindowWnd* wnd = nullptr;
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        wnd = static_cast<CWindowWnd*>(cs->lpCreateParams);
        if (wnd) {
            wnd->m_hWnd = hwnd;
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(wnd));
        }
    } else {
        wnd = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_NCDESTROY && wnd) {
            LRESULT result = ::CallWindowProcW(wnd->m_oldWndProc, hwnd, message, wParam, lParam);
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            if (wnd->m_subclassed)
                wnd->DetachFromHwnd();
            wnd->m_hWnd = nullptr;
            wnd->ReleaseIcons();
            if (wnd != t_creating)
                wnd->OnFinalMessage(hwnd);
            return result;
        }
    }
    if (wnd)
        return Route(wnd, hwnd, message, wParam, lParam);
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::TakenOverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR object)
{
    CWindowWnd* wnd = reinterpret_cast<CWindowWnd*>(object);
    if (message == WM_NCDESTROY) {
        // Out of the chain first (a subclass must be removed by WM_NCDESTROY), then the
        // window's own procedure, then the object learns that its window is gone.
        wnd->DetachFromHwnd();
        LRESULT result = ::DefSubclassProc(hwnd, message, wParam, lParam);
        wnd->m_hWnd = nullptr;
        wnd->ReleaseIcons();
        wnd->OnFinalMessage(hwnd);
        return result;
    }
    return Route(wnd, hwnd, message, wParam, lParam);
}

bool CWindowWnd::ShowNative(bool show, bool takeFocus)
{
    if (!::IsWindow(m_hWnd))
        return false;
    int cmd = show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE;
    return ::ShowWindow(m_hWnd, cmd) != FALSE;
}

namespace {

// What one modal run keeps of its window while the window lives. The owner is
// disabled exactly while the window shows: it is enabled as any close begins (a
// WM_CLOSE posted or sent: the task bar, Alt+F4, the window menu; a DestroyWindow or
// a hide, which take the window off the screen first), so that the system activates
// the owner when the window goes, not the next window in the Z order, which may be
// another program's. A close the window refuses leaves it on the screen, and the owner
// disabled again.
struct ModalRun {
    HWND window = nullptr;
    HWND owner = nullptr;
    // The owner is ours to enable and disable: it was enabled as the run began. An
    // owner disabled before (a box run inside another modal loop over it) is the
    // outer loop's, and stays disabled throughout.
    bool ownsOwner = false;
    // The window (or a window it owns) was the foreground window as it last began to
    // leave the screen.
    bool foregroundAsItWent = false;

    void Leaving()
    {
        if (::IsWindowVisible(window))
            foregroundAsItWent = InFrontNow();
        if (ownsOwner)
            ::EnableWindow(owner, TRUE);
    }
    void Settle()
    {
        if (ownsOwner && ::IsWindow(window) && ::IsWindowVisible(window))
            ::EnableWindow(owner, FALSE);
    }
    bool InFrontNow() const
    {
        for (HWND front = ::GetForegroundWindow(); front; front = ::GetWindow(front, GW_OWNER))
            if (front == window)
                return true;
        return false;
    }
};

LRESULT CALLBACK ModalRunProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data)
{
    auto* run = reinterpret_cast<ModalRun*>(data);
    switch (message) {
    case WM_CLOSE: {
        run->Leaving();
        const LRESULT result = ::DefSubclassProc(hwnd, message, wParam, lParam);
        run->Settle();
        return result;
    }
    case WM_WINDOWPOSCHANGING:
        if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW)
            run->Leaving();
        break;
    case WM_WINDOWPOSCHANGED:
        if (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW)
            run->Settle();
        break;
    case WM_NCDESTROY:
        // The run lives on RunModal's stack: the window lets it go before it ends.
        ::RemoveWindowSubclass(hwnd, ModalRunProc, id);
        // A window closed by a message sent from another thread or program goes while
        // the loop waits in GetMessage, which handles sent messages without returning:
        // the loop would wait on for the next posted message or input (none may come
        // while another program is in front), its owner still disabled. This wakes it.
        ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
        break;
    default:
        break;
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

// The window may delete its object while the loop runs (OnFinalMessage), so the
// loop keeps its own copies of the handles and never touches members after the
// first dispatch.
//
// The owner is left as this run found it: a box run from inside another modal
// loop over the same owner finds it disabled already, and the outer loop, which
// still runs, keeps it so until it ends itself.
//
// When the window was in front as it went, the owner is in front after it and holds
// the keyboard. A window that went while another program was in front leaves that
// program in front: the owner does not take the keyboard behind its back (it would
// hold this thread's focus under the other program, and take no activation when the
// user comes back); the user's return to it activates it and gives it the keyboard.
UINT CWindowWnd::RunModal()
{
    UINT result = 0;
    HWND hwnd = m_hWnd;
    ModalRun run;
    run.window = hwnd;
    run.owner = ::GetWindow(hwnd, GW_OWNER);
    run.ownsOwner = run.owner && ::IsWindowEnabled(run.owner);
    const HWND owner = run.owner;
    const UINT_PTR runId = reinterpret_cast<UINT_PTR>(&run);
    const bool watched = ::SetWindowSubclass(hwnd, ModalRunProc, runId, reinterpret_cast<DWORD_PTR>(&run)) != FALSE;
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    if (run.ownsOwner)
        ::EnableWindow(owner, FALSE);
    MSG msg = {};
    while (::IsWindow(hwnd)) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1)
            break;
        if (msg.message == WM_CLOSE && msg.hwnd == hwnd)
            result = static_cast<UINT>(msg.wParam);
        if (!CSkinManager::PreDispatchMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (msg.message == WM_QUIT)
            break;
    }
    // A loop ended by WM_QUIT leaves the window in place.
    if (watched && ::IsWindow(hwnd)) {
        ::RemoveWindowSubclass(hwnd, ModalRunProc, runId);
        run.foregroundAsItWent = run.InFrontNow();
    }
    if (run.ownsOwner) {
        ::EnableWindow(owner, TRUE);
        const HWND front = ::GetForegroundWindow();
        if (run.foregroundAsItWent) {
            const HWND top = ::GetAncestor(owner, GA_ROOT);
            if (front != top && ::IsWindowVisible(top))
                ::SetForegroundWindow(top);
            ::SetFocus(owner);
        } else if (!front || ::GetWindowThreadProcessId(front, nullptr) == ::GetCurrentThreadId()) {
            // No other program in front: the keyboard comes back to the owner as before.
            ::SetFocus(owner);
        }
    }
    if (msg.message == WM_QUIT)
        ::PostQuitMessage(static_cast<int>(msg.wParam));
    return result;
}

void CWindowWnd::RequestClose(UINT code)
{
    if (::IsWindow(m_hWnd))
        ::PostMessageW(m_hWnd, WM_CLOSE, static_cast<WPARAM>(code), 0);
}

void CWindowWnd::CenterOnOwner()
{
    RECT rcDlg = {};
    ::GetWindowRect(m_hWnd, &rcDlg);
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    MONITORINFO mi = {};
    mi.cbSize = sizeof(MONITORINFO);
    ::GetMonitorInfoW(::MonitorFromWindow(owner ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST), &mi);
    RECT rcWork = mi.rcWork;
    RECT rcArea = rcWork;
    if (owner && !::IsIconic(owner))
        ::GetWindowRect(owner, &rcArea);
    int width = rcDlg.right - rcDlg.left;
    int height = rcDlg.bottom - rcDlg.top;
    int x = (rcArea.left + rcArea.right) / 2 - width / 2;
    int y = (rcArea.top + rcArea.bottom) / 2 - height / 2;
    if (x < rcWork.left)
        x = rcWork.left;
    else if (x + width > rcWork.right)
        x = rcWork.right - width;
    if (y < rcWork.top)
        y = rcWork.top;
    else if (y + height > rcWork.bottom)
        y = rcWork.bottom - height;
    ::SetWindowPos(m_hWnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::ResizeClientArea(int cx, int cy)
{
    RECT rc = {};
    if (!::GetClientRect(m_hWnd, &rc))
        return;
    if (cx != -1)
        rc.right = cx;
    if (cy != -1)
        rc.bottom = cy;
    LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    LONG_PTR exStyle = ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE);
    BOOL menu = (style & WS_CHILD) ? FALSE : (::GetMenu(m_hWnd) != nullptr);
    if (!::AdjustWindowRectEx(&rc, static_cast<DWORD>(style), menu, static_cast<DWORD>(exStyle)))
        return;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The icons stay in use by the window for its whole life; a window sets them
// once, so they are left to the process rather than tracked and destroyed.
void CWindowWnd::SetWindowIcon(UINT resourceId)
{
    // No instance set means the executable (a null instance would ask for a
    // system icon instead).
    HINSTANCE instance = CSkinManager::GetModuleInstance();
    if (!instance)
        instance = ::GetModuleHandleW(nullptr);
    auto bigIcon = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
    auto smallIcon = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                                     ::GetSystemMetrics(SM_CXSMICON),
                                                     ::GetSystemMetrics(SM_CYSMICON), 0));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    // The window no longer shows the icons of an earlier call.
    ReleaseIcons();
    m_bigIcon = bigIcon;
    m_smallIcon = smallIcon;
}

void CWindowWnd::ReleaseIcons()
{
    if (m_bigIcon)
        ::DestroyIcon(m_bigIcon);
    if (m_smallIcon)
        ::DestroyIcon(m_smallIcon);
    m_bigIcon = nullptr;
    m_smallIcon = nullptr;
}

LRESULT CWindowWnd::PostToWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

LRESULT CWindowWnd::SendToWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

}  // namespace SkinUI
