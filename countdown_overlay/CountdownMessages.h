#pragma once
#include <windows.h>

// Window messages of the overlay window (all of its custom messages are here).

// The pipe listener hands one message to the window: lParam is a heap
// std::string (the message text), owned by the receiver, which deletes it.
constexpr UINT WM_COUNTDOWN_PIPE_MESSAGE = WM_APP + 1;
// The pipe listener could not serve the pipe and has ended (wParam: the error code):
// the overlay closes itself.
constexpr UINT WM_COUNTDOWN_PIPE_FAILED = WM_APP + 2;

// Timers of the overlay window.
constexpr UINT_PTR kCountTimerId = 1;     // 1000 ms: one second less
constexpr UINT_PTR kBlinkTimerId = 2;     // 300 ms: the overtime frame blinks
constexpr UINT_PTR kWatchdogTimerId = 3;  // 500 ms: placement, share tracking, watchdog
