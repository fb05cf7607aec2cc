#pragma once
#include <windows.h>

#include <string>

// Serves the overlay's pipe on a detached thread of its own. Each message (the bytes
// one client wrote before closing its end) is posted to `window` as a copy
// (WM_COUNTDOWN_PIPE_MESSAGE); when the pipe cannot be served the window gets
// WM_COUNTDOWN_PIPE_FAILED. The thread touches no window state.
void StartPipeListener(HWND window, const std::wstring& pipeName);

// The pipe's server end: one instance only, claimed as the first of its name, byte
// mode, local clients only, open to the current user and SYSTEM alone. Invalid
// (with the last error set) when the name is taken or the security cannot be built.
HANDLE CreateCountdownPipe(const std::wstring& pipeName);
