#pragma once
#include <windows.h>

// Loads the web engine library "node.dll" from the program's own folder (never from
// the search path) once per process. A second call does nothing and reports the
// first call's result. False when the library is missing or cannot be loaded: the
// program runs on without web panels.
bool InitWebEngine();

// The loaded web engine, or null.
HMODULE WebEngineModule();
