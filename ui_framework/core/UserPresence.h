#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace SkinUI {

// Whether the user is in the program or has gone to another one, the one place that
// knows it. Once the user has gone to another program (a window of another process, a
// window that is none of this system's, the display's root), what the program does by
// itself waits for the user: no window of the program takes activation, and with it the
// keyboard, on the program's own account, and a window that it shows meanwhile shows
// without activation, as the system shows a program the user left; the foreground stays
// where the user is. Every road back that the user or the desktop takes goes through and
// brings the user back: a click in one of the program's windows, the window manager's
// focus (a title bar, Alt+Tab, an X taskbar, a focus that follows the pointer), another
// program's activation (a taskbar, a switcher). A window disabled by its box, brought
// back so, hands the keyboard to the box. While the user stays in the program nothing is
// refused. On Windows the system's own foreground lock holds a program in the background
// back: there nothing is refused here, and the state only follows the user. The state may
// be shared by several processes of the program (a named event): where one of them sees
// the user go, the others know it too.
// UI thread only: Start on the thread that makes the program's windows, before the first.
class UserPresence {
public:
    struct Settings {
        // Name of the named event that the program's processes share (it is set while
        // the user is away); empty: this process's own state only.
        std::wstring sharedName;
        // Whether the process `pid` (not this one) is one of the program's own: a
        // window of it taking activation is not the user leaving.
        std::function<bool(DWORD pid)> ofTheProgram;
        // Where the watch says what it saw and did (one line each).
        std::function<void(const std::wstring&)> log;
    };

    // Watches the calling thread's windows from now on, the user counting as present
    // (a program just started may take the keyboard). False when the thread could not be
    // watched (nothing is refused then).
    static bool Start(Settings settings);
    // Ends the watch (at the program's end); the shared state is left as it stands.
    static void Stop();

    // Whether the user is in another program now.
    static bool Away();
    // Whether the state that the program's processes share under `sharedName` (the
    // named event of Settings::sharedName) says the user is in another program, read
    // without a watch: for a process of the program that watches nothing itself. False
    // while no process of the program keeps that state.
    static bool SharedAway(const wchar_t* sharedName);
    // The user is in the program again (`how` is said in the log).
    static void CameBack(const wchar_t* how);

    // A message that, posted to a window of a watched thread (of any of the program's
    // processes) with wParam 0, makes that thread activate the window's top-level window
    // itself (unless the user is away or the activation rule refuses it).
    static UINT TakeTheKeyboardMessage();

    // SetForegroundWindow(window), its request for the display's keyboard dated now.
    // Under Wine that request carries the time of the last message the thread took from
    // its queue, and the display drops a request older than its keyboard's last change:
    // a window activated after a wait (for another process's answer, a mark held by
    // another start) would come in front without the keyboard when the keyboard moved
    // meanwhile (the last key of a box that went). The thread takes a message posted
    // just now, then pauses a moment, since the display also drops a request dated after
    // its own clock, which Wine's match of the two clocks may run a little ahead of.
    // Elsewhere a plain SetForegroundWindow. Under Wine nothing is done while the user is
    // away (FALSE): the foreground would move before the activation is refused.
    static BOOL TakeForeground(HWND window);

    // A further rule of the program's for an activation that the user's state allows:
    // a reason to refuse `window` the activation, or null to allow it. Asked after the
    // user's click was noted, so that a click refused by it still brings the user back.
    using ActivationRule = std::function<const wchar_t*(HWND window)>;
    static void SetActivationRule(ActivationRule rule);
};

}  // namespace SkinUI
