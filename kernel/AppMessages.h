#pragma once
#include <windows.h>

// Every custom window message of the program, in one place, so that no two
// parts of the program pick the same number. WM_KERNEL_INVOKE (WM_APP + 2000,
// a thread message) lives with the kernel in kernel/IKernel.h.

// UI framework: WM_SKIN_ASYNC_FLUSH (WM_APP + 1), posted to a skinned window at
// most once until handled; the framework defines it, as it knows nothing of the program.
#include "ui_framework/core/UiMessages.h"

// --- companion window ----------------------------------------------------------------
// Sent or posted to the companion window's own (hidden) window, never to the SDK's
// meeting window, whose own WM_APP messages they would be mistaken for. WM_APP + 3006
// (WM_RESET_COUNTDOWN_TIME) is defined in the agenda window's block.
constexpr UINT WM_SET_SPEAKER_TIME = WM_APP + 3000;         // wParam: seconds
constexpr UINT WM_SHOW_WEB_PANEL = WM_APP + 3001;           // wParam: 1 show, 0 hide
constexpr UINT WM_BRING_TO_TOP = WM_APP + 3002;             // raise the companion's own windows
constexpr UINT WM_TALLOWICK_CALL = WM_APP + 3003;           // one countdown tick
constexpr UINT WM_SHOW_SHARING_APP_SELECT = WM_APP + 3004;
constexpr UINT WM_SET_LOCAL_STORAGE = WM_APP + 3005;
// Posted by the companion to itself when the meeting's end is reported: it ends then,
// outside the SDK's callback, whether or not the SDK keeps its meeting window.
constexpr UINT WM_END_COMPANION = WM_APP + 3007;
// --- end companion window ------------------------------------------------------------

// --- agenda window -------------------------------------------------------------------
// Sent (SendMessageW) by the agenda window to the companion's own window (to its owner
// when it has none): wParam is the chosen lesson's length in seconds, or -1 (as a
// WPARAM) for the default time.
constexpr UINT WM_RESET_COUNTDOWN_TIME = WM_APP + 3006;  // 0x8BBE
// --- end agenda window ---------------------------------------------------------------

// --- countdown overlay (Tallowick) ---------------------------------------------------
// Posted to the overlay window by its pipe listener: pipe texts (or the listener's end)
// wait in the window's own inbox. Carries nothing; any wParam and lParam are ignored.
constexpr UINT WM_COUNTDOWN_PIPE_WAKE = WM_APP + 3100;
// --- end countdown overlay -----------------------------------------------------------
