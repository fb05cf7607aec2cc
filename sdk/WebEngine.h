#pragma once
// The web engine loader: loads "node.dll" from the program's own folder at start-up and
// binds its exported functions by name into one process-wide table of entry points,
// through which the web panels call the engine. The library stays loaded until the
// process ends and the engine is never shut down by the program.
#include <windows.h>

#include <string>

#include "sdk/WkeApi.h"

// The table: one entry per bound name, named after the engine function it holds; null
// until bound and null for a name the library does not export.
#define WKE_USED(name) extern name##_fn name;
#define WKE_UNUSED(name) extern WkeUnusedEntry name;
#include "sdk/WkeEntryList.h"
#undef WKE_USED
#undef WKE_UNUSED

// Binds and initialises the engine from "<program folder>\node.dll". Called once by the
// application's start-up on the UI thread, before any web panel exists; a later call
// does nothing. A missing library is logged once and the program runs on without web
// panels.
void InitWebEngine();

// Loads the library from the library path, starts the engine (wkeInitializeEx with the
// settings) and binds every entry, showing one "wke api not found" box per name the
// library lacks (the name as caption) and leaving that entry null. False when the
// library cannot be loaded or lacks wkeInitializeEx: then nothing is started and every
// entry stays null.
bool loadWkeApi(const wkeSettings* settings);

// The library path that loadWkeApi loads ("node.dll" until InitWebEngine sets the full
// path). Tests point it at another build of the library.
void SetWkeLibraryPath(const std::wstring& path);
const std::wstring& WkeLibraryPath();

// True once the engine is loaded, started, and every entry the program calls is bound.
// Nothing may create a view or call an entry while this is false.
bool WebEngineReady();

// The program's folder (that of its executable file), ending with a backslash; empty
// when it cannot be read. The engine library is looked for there.
std::wstring WebEngineProgramFolder();

// The loaded library, or null.
HMODULE WebEngineModule();

// The number of names bound after wkeInitializeEx, and how many the library lacked.
int WkeEntryCount();
int WkeMissingEntryCount();
