#pragma once
#include <windows.h>

#include <cstddef>

// The unhandled-exception filter: has the dump writer write a minidump of the process to
// "<CrashReporter>/<version>-YYYYMMDD-hhmmss.dmp" and ends the process with the fault's
// code. Runs on whichever thread faults, with what may be the last of its stack and any
// lock of the process held: it only records the exception, signals the writer (a process
// of its own; before the first paint, the thread that starts it) and waits for it, at
// most a few seconds, then ends
// the process whether the dump came out or not. A fault of another thread meanwhile
// waits for that dump too (with the same bound). The declared result,
// EXCEPTION_CONTINUE_SEARCH, is never returned.
LONG WINAPI WriteCrashDump(EXCEPTION_POINTERS* exceptionPointers);
// Finds and makes the dump folder, makes the dump writer's start ready (on a thread of
// its own, which starts CrashDumpWriter.exe beside the program when it is wanted) and
// installs WriteCrashDump as the unhandled-exception filter. Called first thing in
// WinMain. The writer's process is not made on the way to the first window: making a
// process holds up the program's start. It is made by ReleaseCrashDumpWriter, or by the
// first fault, which waits for it. Once running, it watches the program and ends with it.
void InstallCrashDumpFilter();
// Starts the dump writer, which prepares for a dump (loads the dump helper and opens the
// program for it). Called once the login window has painted itself; any thread, and any
// number of times.
void ReleaseCrashDumpWriter();
// Waits until the writer's start is over: 0 when it runs (`processId`, when given, gets
// its id), otherwise the error of its start (ERROR_FILE_NOT_FOUND: the program is
// missing; a crash then ends the process without a dump). Any thread, after
// ReleaseCrashDumpWriter (before it, the writer may never be started).
DWORD AwaitCrashDumpWriterStart(DWORD* processId = nullptr);
// The writer program's whole work, given its command line (the program's name, then the
// numbers the filter's start-up put there): waits for the fault's signal or the
// program's end, and on a fault writes the dump under "<name>.part", names it once it is
// whole (finished while the faulted process could still be read) and removes it
// otherwise, and signals that it is done. Returns the writer's exit code.
int RunCrashDumpWriter(const wchar_t* commandLine);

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
