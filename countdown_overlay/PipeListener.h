#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "countdown_overlay/PipeInbox.h"
#include "utils/CountdownPipe.h"

// Serves the overlay's pipe on a detached thread of its own. Each message (the bytes
// one client wrote before closing its end) goes into the window's inbox; so does the
// listener's end when the pipe cannot be served. The thread touches no window state.
void StartPipeListener(const std::shared_ptr<PipeInbox>& inbox, const std::wstring& pipeName);

// The pipe's server end (overlapped): one instance only, claimed as the first of its
// name, byte mode, local clients only, open to the current user and SYSTEM alone. Invalid
// (with the last error set) when the name is taken or the security cannot be built.
HANDLE CreateCountdownPipe(const std::wstring& pipeName);
