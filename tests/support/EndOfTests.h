#pragma once
// What a test program started once for all its tests (the kernel and its services, a
// fake server, the web engine) is ended by the program too, as the program ends what
// it started: a thread of it still running at the program's end is a fault (see
// EndOfTestProgram.cpp).
#include <functional>

// Runs `end` once every test of the program has run, before main returns (the
// tear-down of a global test environment); the latest registered runs first.
// Registered from a test's thread (the main thread).
void AtEndOfTests(std::function<void()> end);
