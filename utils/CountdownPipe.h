#pragma once
#include <cstddef>

// The overlay's pipe, shared by the main program (which writes) and the overlay
// (which reads): the main program opens it for each message, writes narrow text
// (ANSI code page) without a terminator and closes its end. Nothing is sent back.
constexpr wchar_t kCountdownPipeName[] = L"\\\\.\\Pipe\\client";
// A message is shorter than this; longer ones are no message at all.
constexpr size_t kCountdownMessageLimit = 1024;
