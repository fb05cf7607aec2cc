/*
 * Two hooks on the constructing thread hand messages to Note, which keeps one record per child
 * window in m_children and fills it in once, at the first message that finds the child visible.
 * FirstShown and Describe only read that map. The hook procedures are static and reach the object
 * through the thread-local t_watch, so the watch must be made and destroyed on the same thread.
 */
#include "tests/ui_harness/ChildShowWatch.h"

#include <cstdio>

namespace UiTest {

namespace {

// The watch of this thread (hooks carry no context of their own).
thread_local ChildShowWatch* t_watch = nullptr;

}  // namespace

ChildShowWatch::ChildShowWatch(const wchar_t* parentClass)
    : m_parentClass(parentClass ? parentClass : L""), m_start(::GetTickCount64())
{
    // Set before the hooks go in, so that their first call finds its watch.
    t_watch = this;
    m_sent = ::SetWindowsHookExW(WH_CALLWNDPROC, &ChildShowWatch::OnSent, nullptr, ::GetCurrentThreadId());
    m_taken = ::SetWindowsHookExW(WH_GETMESSAGE, &ChildShowWatch::OnTaken, nullptr, ::GetCurrentThreadId());
}

ChildShowWatch::~ChildShowWatch()
{
    if (m_sent)
        ::UnhookWindowsHookEx(m_sent);
    if (m_taken)
        ::UnhookWindowsHookEx(m_taken);
    t_watch = nullptr;
}

// Runs before the window procedure gets the message, so Note sees the visibility the window had on
// arrival.
LRESULT CALLBACK ChildShowWatch::OnSent(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && t_watch) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        t_watch->Note(sent->hwnd, sent->message);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK ChildShowWatch::OnTaken(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && t_watch) {
        const auto* taken = reinterpret_cast<const MSG*>(lParam);
        t_watch->Note(taken->hwnd, taken->message);
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void ChildShowWatch::Note(HWND hwnd, UINT message)
{
    if (!hwnd || !(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD))
        return;
    const HWND parent = ::GetParent(hwnd);
    wchar_t name[128] = {};
    if (!parent || !::GetClassNameW(parent, name, 128) || m_parentClass != name)
        return;
    // Makes the entry even for a hidden child, which lets Describe tell "never shown" from never
    // seen.
    Shown& shown = m_children[hwnd];
    if (!shown.shown && ::IsWindowVisible(hwnd)) {
        shown.shown = true;
        shown.message = message;
        shown.ms = ::GetTickCount64() - m_start;
    }
}

ChildShowWatch::Shown ChildShowWatch::FirstShown(HWND child) const
{
    const auto it = m_children.find(child);
    return it == m_children.end() ? Shown() : it->second;
}

std::string ChildShowWatch::Describe(HWND child) const
{
    const auto it = m_children.find(child);
    if (it == m_children.end())
        return "never seen receive a message";
    if (!it->second.shown)
        return "never shown";
    char text[96];
    std::snprintf(text, sizeof(text), "shown at message 0x%04X %llu ms after the watch started", it->second.message,
                  static_cast<unsigned long long>(it->second.ms));
    return text;
}

}  // namespace UiTest
