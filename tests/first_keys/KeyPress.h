#pragma once
// Keys as a keyboard gives them, through the thread's real message loop: the key down
// is posted to the window that has the keyboard focus, the loop translates it into a
// character, then the key up follows; each is handled before the next is sent. And
// where the keys go: the windows they are sent to, and the control that has them.
#include <windows.h>

#include <functional>
#include <string>

#include "tests/login_window/LoginFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/core/CSkinManager.h"
#include "windows/BaseWindow.h"

namespace KeysTest {

// Everything queued for this thread now is handled, and what that queued in turn (the
// character a key down is translated into, a posted close, the framework's flush): a
// marker window's message is waited for, three times over; then the paints due.
class Drain {
public:
    Drain();
    ~Drain();
    Drain(const Drain&) = delete;
    Drain& operator=(const Drain&) = delete;
    bool Run();

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static bool s_seen;
    HWND m_hwnd = nullptr;
};

// One key pressed and released, with the modifiers `held` (UiTest::ModShift,
// UiTest::ModAlt) down meanwhile. With Alt held it comes as a system key (Alt+F4).
// Nothing is sent while no window of this thread has the keyboard.
void PressKey(Drain& drain, WORD vk, unsigned held = 0);
// The same, without waiting: for a step played inside a modal loop, which handles
// the keys itself. Sent to `window` (the window with the keyboard when null). Only
// Alt is held here, in the messages themselves (Alt+F4 needs no more).
void PostKey(WORD vk, unsigned held = 0, HWND window = nullptr);

// A key held down, as the system's auto-repeat gives it: the key down, then `repeats`
// key downs with the previous-state bit (bit 30 of lParam) set, then the key up, each
// posted to the window that has the keyboard at that moment. They go one at a time
// from a thread timer, which every message loop (a modal box's too) dispatches only
// when nothing posted or to be painted waits: the one before and what it started have
// been handled. Done once the key up has been handled. One at a time per thread.
// `counts`, when given, says from when on the repeats count: until it holds the key stays
// down (its repeats go on), so that a window that opens while the key is held (a box the
// key led to) gets `repeats` of them once it is up.
class HeldKey {
public:
    HeldKey(WORD vk, int repeats, std::function<bool()> counts = nullptr);
    ~HeldKey();
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;
    bool Done() const { return m_done; }
    // Messages posted so far (the down, the repeats, the up): each but the last handled.
    int Sent() const { return m_sent; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Tick();

    static HeldKey* s_current;
    WORD m_vk;
    int m_repeats;
    std::function<bool()> m_counts;
    int m_sent = 0;     // messages posted so far: the down, the repeats, the up
    int m_counted = 0;  // repeats posted since they count
    bool m_upSent = false;
    bool m_done = false;
    UINT_PTR m_timer = 0;
};

// What the window's manager paints, all of it drawn anew now.
UiTest::Pixels Render(SkinUI::CSkinManager& manager);
// Pixels of `rc` whose colour differs between `a` and `b` (beyond a small tolerance).
int ChangedPixels(const UiTest::Pixels& a, const UiTest::Pixels& b, const RECT& rc);

// The program's styles of the windows the tests make.
constexpr DWORD kPopupWithCaption = 0x96C80000;  // pop-up, visible, clipping, caption, system menu
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// A window of the program that has not painted yet keeps an update region.
bool Painted(BaseWindow* window);
// `focus` is `window` or a window inside it.
bool WithinOrIs(HWND window, HWND focus);
// The name of the control that has the focus in `window`, "<none>" when none has it.
std::wstring FocusName(BaseWindow* window);
// A control's name for a test's message.
std::string Narrow(const std::wstring& text);

// The login window with the program's own join (it counts the joins too): a number or
// name left empty is told in a box.
class JoiningLogin : public LoginTest::TestLogin {
public:
    void Join() override
    {
        ++joins;
        LoginUI::Join();
    }
};

}  // namespace KeysTest
