#pragma once
// Jobs that end the processes in them when their last handle closes: a program makes
// its children in one from their creation on (the process attribute below), so that a
// child never outlives it, even one the system was still creating as the program ended
// (left suspended for ever otherwise). No state; any thread. Takes in nothing but the
// system's kernel functions: the crash dump's writer program links it too.
#include <windows.h>

namespace process_job {

// PROC_THREAD_ATTRIBUTE_JOB_LIST (Windows 10 and later; the headers give it only for
// programs that target those): the jobs a new process is made in.
constexpr DWORD_PTR kJobListAttribute = 0x0002000D;

// A new job whose closing ends the processes in it (JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE);
// null when it cannot be made. The caller owns the handle.
HANDLE MakeEndingJob();

}  // namespace process_job
