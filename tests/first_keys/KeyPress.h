#pragma once
// Keys as a keyboard gives them, through the thread's real message loop: the key down
// is posted to the window that has the keyboard focus, the loop translates it into a
// character, then the key up follows; each is handled before the next is sent.
#include <windows.h>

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

}  // namespace KeysTest
