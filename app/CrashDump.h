#pragma once
#include <windows.h>

#include <cstddef>

// The unhandled-exception filter: writes a minidump of the process to
// "<CrashReporter>/<version>-YYYYMMDD-hhmmss.dmp" and lets the system's own handling
// of the fault go on (EXCEPTION_CONTINUE_SEARCH). Runs on whichever thread faults, with
// what may be the last of its stack: it only records the exception and wakes the thread
// made at start-up that names and writes the dump, and waits for it (with a bound). A
// fault of another thread meanwhile waits for that dump too (with the same bound)
// before it lets the system end the process.
LONG WINAPI WriteCrashDump(EXCEPTION_POINTERS* exceptionPointers);
// Finds and makes the dump folder, starts the dump writer thread (which loads the dump
// helper and sets up its symbol handler as it starts), and installs WriteCrashDump as the
// unhandled-exception filter. Called first thing in WinMain.
void InstallCrashDumpFilter();

// The pieces of the filter, for tests. Each writes at most `capacity` characters
// including the terminating zero and returns the length written, or 0 when the result
// does not fit (the buffer then holds an empty text).

// The dump folder: the "AppData" environment folder (the shell's application-data
// folder when the variable is not set, as for the data folder) + "/Velmora/CrashReporter/".
size_t CrashDumpFolder(wchar_t* out, size_t capacity);
// folder (with or without a trailing separator) + "/" + version + "-YYYYMMDD-hhmmss.dmp".
size_t FormatDumpPath(wchar_t* out, size_t capacity, const wchar_t* folder, const wchar_t* version,
                      const SYSTEMTIME& time);
// A path the file functions accept whatever its length: paths of MAX_PATH characters
// or more become the "\\?\" form (absolute drive or UNC paths only, separators made
// backslashes); shorter ones are copied unchanged.
size_t ToLongPathForm(wchar_t* out, size_t capacity, const wchar_t* path);
