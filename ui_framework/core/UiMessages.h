#pragma once
#include <windows.h>

// The UI framework's own window messages. kernel/AppMessages.h lists them beside
// the program's other custom messages, so that no two parts pick one number.

// Posted to a skinned window at most once until handled; it delivers the
// queued notifications and deletes the deferred controls.
constexpr UINT WM_SKIN_ASYNC_FLUSH = WM_APP + 1;  // 0x8001
