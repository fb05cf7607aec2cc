/*
 * Turns key presses into posted window messages and lets a test wait until they have been handled.
 * PressKey holds the modifiers, posts the down and the up, and runs a Drain after each; PostKey
 * posts both at once and leaves the pumping to a loop that already runs. HeldKey instead moves one
 * message per timer tick, found through a static pointer because a timer procedure gets no object.
 * The other helpers repaint and compare pixels, or tell where the focus is.
 */
#include "tests/first_keys/KeyPress.h"

#include <gtest/gtest.h>

#include "tests/login_window/LoginFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/core/CControlUI.h"

namespace KeysTest {

// Shared by all Drain objects because Proc has no instance at hand, so one Run must not be nested
// in another.
bool Drain::s_seen = false;

Drain::Drain()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &Drain::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FirstKeysDrain";
    ::RegisterClassW(&wc);
    m_hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

Drain::~Drain()
{
    ::DestroyWindow(m_hwnd);
}

bool Drain::Run()
{
    // The flag is cleared before each marker is posted, so an earlier marker cannot end a later
    // round. A character translated from a key down in round one is queued ahead of round two's
    // marker.
    for (int round = 0; round < 3; ++round) {
        s_seen = false;
        ::PostMessageW(m_hwnd, WM_USER, 0, 0);
        if (!LoginTest::PumpWithUiTasks([] { return s_seen; }, 10000))
            return false;
    }
    // Paints come only when nothing is posted: a focus move waiting for a layout ends
    // in the paint pass, as between two keys of a hand.
    LoginTest::PumpWithUiTasks([] { return (HIWORD(::GetQueueStatus(QS_PAINT)) & QS_PAINT) == 0; }, 2000);
    return true;
}

LRESULT CALLBACK Drain::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        s_seen = true;
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

namespace {

void PostKeyMessage(HWND window, WORD vk, unsigned held, bool up)
{
    if (!window)
        return;
    // Scan code in bits 16 to 23, repeat count 1 below. Escape has scan code 1, giving 0x00010001,
    // and its key up 0xC0010001 with the previous-state and transition bits.
    LPARAM lParam = (static_cast<LPARAM>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16) | 1;
    if (held & UiTest::ModAlt)
        lParam |= KF_ALTDOWN << 16;
    if (up)
        lParam |= 0xC0000000;
    const UINT message = (held & UiTest::ModAlt) ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
    ::PostMessageW(window, message, vk, lParam);
}

}  // namespace

void PressKey(Drain& drain, WORD vk, unsigned held)
{
    UiTest::HoldModifiers(held);
    PostKeyMessage(::GetFocus(), vk, held, false);
    const bool down = drain.Run();
    // The focus is asked for again because handling the key down may have moved it or closed the
    // window.
    PostKeyMessage(::GetFocus(), vk, held, true);
    const bool up = drain.Run();
    // Released before the assertion, which returns on failure and would leave the modifiers held
    // for the next step.
    UiTest::HoldModifiers(UiTest::ModNone);
    ASSERT_TRUE(down && up) << "the keys were not handled";
}

void PostKey(WORD vk, unsigned held, HWND window)
{
    const HWND to = window ? window : ::GetFocus();
    PostKeyMessage(to, vk, held, false);
    PostKeyMessage(to, vk, held, true);
}

UiTest::Pixels Render(SkinUI::CSkinManager& manager)
{
    ::RedrawWindow(manager.GetHostWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return UiTest::Pixels::FromBitmap(manager.GetOffscreenBitmap());
}

int ChangedPixels(const UiTest::Pixels& a, const UiTest::Pixels& b, const RECT& rc)
{
    int changed = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            if (!UiTest::ColorNear(a.At(x, y), b.At(x, y), 24))
                ++changed;
    return changed;
}

bool Painted(BaseWindow* window)
{
    // The order matters: the pointer and the window handle are checked before the manager is used.
    return window && ::IsWindow(window->GetWindowHandle()) && window->GetManager().GetOffscreenBitmap() != nullptr &&
           !window->GetManager().IsInPaint() && !::GetUpdateRect(window->GetWindowHandle(), nullptr, FALSE);
}

bool WithinOrIs(HWND window, HWND focus)
{
    return window && focus && (focus == window || ::IsChild(window, focus));
}

std::wstring FocusName(BaseWindow* window)
{
    SkinUI::CControlUI* focus = window ? window->GetManager().GetFocusControl() : nullptr;
    return focus ? std::wstring(focus->GetName().GetData()) : std::wstring(L"<none>");
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

HeldKey* HeldKey::s_current = nullptr;

HeldKey::HeldKey(WORD vk, int repeats, std::function<bool()> counts)
    : m_vk(vk), m_repeats(repeats), m_counts(std::move(counts))
{
    s_current = this;
    m_timer = ::SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &HeldKey::OnTimer);
}

HeldKey::~HeldKey()
{
    if (m_timer)
        ::KillTimer(nullptr, m_timer);
    if (s_current == this)
        s_current = nullptr;
}

void CALLBACK HeldKey::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (s_current)
        s_current->Tick();
}

void HeldKey::Tick()
{
    // Waiting while posted messages remain means each key is handled before the next is sent.
    if (m_done || HIWORD(::GetQueueStatus(QS_POSTMESSAGE)) != 0)
        return;
    // This tick found the queue empty after the key up was posted, so the key up has been taken.
    if (m_upSent) {
        m_done = true;
        ::KillTimer(nullptr, m_timer);
        m_timer = 0;
        return;
    }
    HWND to = ::GetFocus();
    if (!to)
        to = ::GetActiveWindow();
    LPARAM lParam = (static_cast<LPARAM>(::MapVirtualKeyW(m_vk, MAPVK_VK_TO_VSC)) << 16) | 1;
    // With two repeats and no `m_counts`, the ticks send down, repeat, repeat, up, and a fifth
    // sets `m_done`. Requiring `m_sent > 0` keeps the down first even with zero repeats.
    const bool up = m_sent > 0 && m_counted == m_repeats;
    if (up) {
        lParam |= 0xC0000000;
        m_upSent = true;
    } else if (m_sent > 0) {
        lParam |= 0x40000000;
        // A repeat is posted even when the condition does not hold yet; it just does not bring the
        // key up closer.
        if (!m_counts || m_counts())
            ++m_counted;
    }
    if (to)
        ::PostMessageW(to, up ? WM_KEYUP : WM_KEYDOWN, m_vk, lParam);
    ++m_sent;
}

}  // namespace KeysTest
