#pragma once
#include <windows.h>

#include <string>

#include "services/RoomSettings.h"
#include "utils/CountdownPipe.h"

// The main program's side of the countdown overlay: starting Tallowick once per
// meeting and writing its pipe messages.

// What the launcher needs, copied on the UI thread before the launcher's thread
// starts: the thread reads nothing shared.
struct OverlayLaunch {
    HWND meetingWindow = nullptr;  // "hwnd"
    HWND appWindow = nullptr;      // "apphwnd"
    double scale = 1.0;            // "scale", six decimals
    int minus = 0;                 // "minus"
    int remindMinutes = 0;         // "remind", in minutes
    std::wstring programPath;      // Tallowick.exe beside this program

    static OverlayLaunch From(HWND meetingWindow, const RoomSettings& settings, double scale);
};

// "hwnd=%d&apphwnd=%d&scale=%f&minus=%d&remind=%d".
std::string OverlayCommandLine(const OverlayLaunch& launch);

// Full path of Tallowick.exe in this program's folder (wide, so a folder outside the
// ANSI code page still works).
std::wstring OverlayProgramPath();

// True when an overlay window exists and is visible.
bool IsOverlayVisible();
// True when an overlay window exists, shown or not (its program runs, and listens or
// is about to).
bool IsOverlayRunning();
// True when the overlay's pipe (or the named one) takes a client right now; asks
// without waiting.
bool IsOverlayListening(const std::wstring& pipeName = std::wstring());

// Starts Tallowick with its command line unless a visible overlay already runs. A
// hidden overlay of this program left from an earlier meeting is closed first (waited
// for a few seconds): each meeting's overlay has that meeting's settings. Runs on its
// own thread; the result of the start is logged, not reported.
void OverlayLauncher(const OverlayLaunch& launch);
// Runs `OverlayLauncher` once on a detached thread of its own.
void StartOverlayLauncher(OverlayLaunch launch);

// One pipe message: connect, check who serves the pipe, write, close.
struct CountdownPipeTarget {
    std::wstring pipeName;      // the overlay's pipe unless a test names another
    std::wstring serverProgram; // the program that must serve it; empty: OverlayProgramPath()
    DWORD boundMs = kCountdownSendBoundMs;  // the longest the caller waits for a missing or busy pipe
    // After the write, waits (within the same bound) until the overlay takes its next
    // client: by then the message is queued for the overlay's window, ahead of its next
    // watchdog tick. For a message the program may end right after.
    bool awaitTaken = false;
};

enum class CountdownSendResult {
    Written,
    NoPipe,       // no overlay listens (within the bound)
    Busy,         // another client held every instance for the whole bound
    WrongServer,  // the pipe is served by another program: nothing was written
    WriteFailed,
};

// Delivers `message` up to its first zero byte. Connects at identification level (the
// server cannot act as this user) and writes only when the serving process is the
// expected program. Never waits longer than the target's bound, whatever the overlay
// does: the pipe's buffer takes a message without the overlay reading it, and a write
// still pending at the bound is cancelled. A message written whose take-up was awaited
// in vain still counts as written (the overlay reads it when it runs again).
CountdownSendResult SendCountdownMessage(const std::string& message, const CountdownPipeTarget& target = {});
const char* CountdownSendResultName(CountdownSendResult result);
