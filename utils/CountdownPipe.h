#pragma once
#include <cstddef>

// The overlay's pipe, shared by the main program (which writes) and the overlay
// (which reads): the main program opens it for each message, writes narrow text
// (ANSI code page) without a terminator and closes its end. Nothing is sent back.
constexpr wchar_t kCountdownPipeName[] = L"\\\\.\\Pipe\\client";
// A message is shorter than this; longer ones are no message at all.
constexpr size_t kCountdownMessageLimit = 1024;
// What the pipe holds for the overlay before it reads: more than any message, so that a
// write completes at once whatever the overlay's threads are doing (the overlay reads it
// when it runs again).
constexpr unsigned long kCountdownPipeBufferBytes = 4096;
static_assert(kCountdownPipeBufferBytes >= kCountdownMessageLimit, "a whole message fits the pipe's buffer");
// The longest the main program waits for the pipe (missing, or held by another client)
// before it gives a message up: it writes from its UI thread.
constexpr unsigned long kCountdownSendBoundMs = 500;
// The longest the overlay lets one client hold its one pipe instance, from the
// connection to the end of the message. Well under the main program's bound: a client
// that connects and stays silent is dropped in time for a message written meanwhile,
// which still gets the pipe within its bound; and long enough for the main program's
// connect, check of the serving process, write and close on a busy machine.
constexpr unsigned long kPipeConnectionDeadlineMs = 250;
static_assert(kPipeConnectionDeadlineMs * 2 <= kCountdownSendBoundMs,
              "a silent client must let a waiting message through within its bound");
