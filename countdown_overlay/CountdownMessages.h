#pragma once
#include <windows.h>

// Timers of the overlay window. Its window message (the pipe listener's wake) is
// listed with the program's others in kernel/AppMessages.h.
constexpr UINT_PTR kCountTimerId = 1;     // 1000 ms: the counter read from the clock
constexpr UINT_PTR kBlinkTimerId = 2;     // 300 ms: the overtime frame blinks
constexpr UINT_PTR kWatchdogTimerId = 3;  // 500 ms: placement, share tracking, watchdog
