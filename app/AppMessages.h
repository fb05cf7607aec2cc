#pragma once
#include <windows.h>

// Every custom window message of the program, in one place, so that no two
// parts of the program pick the same number. WM_KERNEL_INVOKE (WM_APP + 2000,
// a thread message) lives with the kernel in app/IKernel.h.

// UI framework: posted to a skinned window at most once until handled; it
// delivers the queued notifications and deletes the deferred controls.
constexpr UINT WM_SKIN_ASYNC_FLUSH = WM_APP + 1;  // 0x8001
