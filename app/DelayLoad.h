#pragma once
#include <string>
#include <vector>

// Libraries that Brisvane.exe loads at their first call rather than at its start (the
// build delay-loads the ones its first window does not need, app/Program.cmake). A
// missing one ends the program as a missing import does: at start, with the loader's
// message and exit code (STATUS_DLL_NOT_FOUND), never as a fault at its first call.

// Ends the process, after the loader's message, when a delay-loaded library cannot be
// found; returns when all can. Called first thing in
// WinMain, on the UI thread.
void EnsureDelayLoadedLibraries();

// The names of the delay-loaded libraries ("dxgi.dll", ...), as the build lists them.
std::vector<std::string> DelayLoadedLibraries();
