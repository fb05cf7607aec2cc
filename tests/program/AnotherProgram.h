#pragma once
// The user leaving the program for another one, by the roads a user takes there, and
// what the user then types in it: real input through the X server of the test's screen.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/program/ProgramHarness.h"
#include "tests/support/Notepad.h"

// How the user goes to the other program.
enum class RoadAway {
    // Straight to a plain X client (no program of Wine's): the window manager gives it
    // the X keyboard, the user clicks it.
    ToAnXClient,
    // First to a Wine program (Notepad, clicked: it takes the keyboard), then from there
    // on to a plain X client as above.
    ThroughAWineProgram,
    // To the display's root: it gets the X keyboard, the user clicks an empty place.
    ToTheXRoot,
    // To a Wine program (Notepad, clicked: it takes the keyboard) that the user stays in
    // and types in: a Windows program of the same prefix, the foreground window.
    ToAWineProgram,
};
const char* NameOf(RoadAway road);
// For the names of parameterized rows.
std::string RowNameOf(RoadAway road);

// The other program and the keys the user types there. Ended when destroyed.
class AnotherProgram {
public:
    explicit AnotherProgram(RoadAway road);
    ~AnotherProgram();
    AnotherProgram(const AnotherProgram&) = delete;
    AnotherProgram& operator=(const AnotherProgram&) = delete;

    // Starts it (its window shows where no window of the program lies: the screen's top
    // left corner), without going there yet. False (with the failure added) when it did
    // not come up.
    bool Open();
    // Goes there by the road; returns once the X keyboard is there (false, with what it
    // is at added, when it never was). In a Wine program the user then types there
    // (TypeKeys) before anything arrives.
    bool Go();
    // Types Tab, Space, Return, Escape and Alt+F4 there, and waits until the keys have
    // reached it where it can tell (an X client reports them; the root shows nothing).
    // In a Wine program (Notepad), where Alt+F4 would close it, two letters instead,
    // others at each typing, and waits until its edit holds every letter typed there so
    // far, in order. False (with what it had added) when they never did.
    bool TypeKeys();
    // Whether the keyboard is still there: the X keyboard, and for a Wine program the
    // foreground window too; `at` receives where they are, described.
    bool HasTheKeyboard(std::string* at) const;
    std::string Describe() const;

private:
    RoadAway m_road;
    std::unique_ptr<HostXClient> m_client;
    Notepad m_notepad;
    unsigned long long m_target = 0;  // the X window that is to keep the X keyboard
    std::string m_typed;              // the letters typed in Notepad so far, in order
    size_t m_typings = 0;
    DWORD m_lastNotepadClick = 0;     // when the user last clicked Notepad (GetTickCount), or 0
};

// A window manager (twm) on the test's display while the object lives: windows that are
// no program of Wine's get its frames, and it gives them the keyboard as window managers
// do. Started() is false (with the failure added) when it did not come up.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool Started() const { return !m_pid.empty(); }

private:
    std::string m_pid;
    std::string m_settings;  // its settings' file (a host path)
};

// Waits until the window (a top-level window of the program, or one of its controls)
// holds the keyboard: its top-level window is the foreground window and has the X
// keyboard. False, with what held them added to the running test, when it never did.
bool WaitForTheKeyboardIn(HWND window, const std::string& what);

// The user is in `other` (gone there by its road) while `arrived`, a window of `program`
// (a box, a question, the meeting window), came up meanwhile. Waits until the display
// shows it, types the keys there (AnotherProgram::TypeKeys: in a Wine program, every
// letter typed there before and after the arrival has reached it) and checks 3 s later
// that the other program still has the keyboard, that no window of the program is in
// front, and that `arrived` still stands and the program runs (what was typed answered
// nothing).
// Each failure is added to the running test with `log()` (the program's log). False when
// one was.
bool ExpectTheKeysStayElsewhere(AnotherProgram& other, const Program& program, HWND arrived,
                                const std::function<std::string()>& log);
// The user comes back by a real click at `at` (a window of `arrived`, not one of its
// buttons: its text, its title): `arrived` then holds the keyboard. False (with the
// failure added) when it never did.
bool ExpectAClickGivesTheKeyboard(HWND arrived, HWND at, const std::function<std::string()>& log);
// The same by a click at a point of the screen where `arrived` shows a part of it that is
// no control (a window drawn by the program's framework has no window of its own there).
bool ExpectAClickGivesTheKeyboard(HWND arrived, POINT at, const std::function<std::string()>& log);
