// HeldKeyGuard: keeps a key held from before a system box out of that box. The box's own
// loop (the system's dialog loop) offers each message it takes to the thread's message
// filter hook before it handles it; the hook drops what the guard refuses. Lives on the
// stack of the code that runs the box; UI thread only.
#include "ui_framework/core/HeldKeyGuard.h"

#include <cwchar>

#include "ui_framework/core/TUiEvent.h"

namespace SkinUI {

namespace {

thread_local HeldKeyGuard* t_innermost = nullptr;

bool IsKeyDown(UINT message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

bool IsKeyUp(UINT message)
{
    return message == WM_KEYUP || message == WM_SYSKEYUP;
}

// The message goes to a system box (or a control in one).
bool ForSystemBox(HWND hwnd)
{
    const HWND root = hwnd ? ::GetAncestor(hwnd, GA_ROOT) : nullptr;
    wchar_t name[16] = {};
    return root && ::GetClassNameW(root, name, 16) > 0 && std::wcscmp(name, L"#32770") == 0;
}

}  // namespace

// Only the outermost guard hooks the thread: the hook asks the innermost one.
HeldKeyGuard::HeldKeyGuard() : m_outer(t_innermost)
{
    if (!m_outer)
        m_hook = ::SetWindowsHookExW(WH_MSGFILTER, &HeldKeyGuard::Filter, nullptr, ::GetCurrentThreadId());
    t_innermost = this;
}

HeldKeyGuard::~HeldKeyGuard()
{
    t_innermost = m_outer;
    if (m_hook)
        ::UnhookWindowsHookEx(m_hook);
}

bool HeldKeyGuard::Drops(const MSG& msg)
{
    if (!IsKeyDown(msg.message) && !IsKeyUp(msg.message))
        return false;
    if (!ForSystemBox(msg.hwnd))
        return false;
    const size_t key = static_cast<size_t>(msg.wParam & 0xFF);
    if (IsKeyUp(msg.message)) {
        m_pressedHere.reset(key);
        return false;
    }
    if (!IsKeyRepeat(msg.lParam)) {
        m_pressedHere.set(key);
        return false;
    }
    return !m_pressedHere.test(key);
}

// A non-zero answer tells the box's loop that the message has been dealt with.
LRESULT CALLBACK HeldKeyGuard::Filter(int code, WPARAM wParam, LPARAM lParam)
{
    if ((code == MSGF_DIALOGBOX || code == MSGF_MESSAGEBOX) && t_innermost && lParam &&
        t_innermost->Drops(*reinterpret_cast<const MSG*>(lParam)))
        return 1;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace SkinUI
