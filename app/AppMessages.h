#pragma once
#include <windows.h>

// Every custom window message of the program, in one place, so that no two
// parts of the program pick the same number. WM_KERNEL_INVOKE (WM_APP + 2000,
// a thread message) lives with the kernel in app/IKernel.h.

// UI framework: WM_SKIN_ASYNC_FLUSH (WM_APP + 1), posted to a skinned window at
// most once until handled; the framework defines it, as it knows nothing of app/.
#include "ui_framework/core/UiMessages.h"

// --- agenda window -------------------------------------------------------------------
// Sent (SendMessageW) by the agenda window to its owner, the meeting window: wParam is
// the chosen lesson's length in seconds, or -1 (as a WPARAM) for the default time.
constexpr UINT WM_RESET_COUNTDOWN_TIME = WM_APP + 3006;  // 0x8BBE
// --- end agenda window ---------------------------------------------------------------
