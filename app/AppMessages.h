#pragma once
#include <windows.h>

// Every custom window message of the program, in one place, so that no two
// parts of the program pick the same number. WM_KERNEL_INVOKE (WM_APP + 2000,
// a thread message) lives with the kernel in app/IKernel.h.

// UI framework: WM_SKIN_ASYNC_FLUSH (WM_APP + 1), posted to a skinned window at
// most once until handled; the framework defines it, as it knows nothing of app/.
#include "ui_framework/core/UiMessages.h"
