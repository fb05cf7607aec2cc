// Running a task on whichever thread takes it (a pool worker, or the UI thread through
// the kernel), and reporting what a task lets out. Used by ThreadPool and CKernel.
#include "kernel/MessageData.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <exception>

namespace {

std::atomic<TaskFailureReporter> g_taskFailureReporter{nullptr};

// The kernel writes to the standard error itself (it does not depend on the log); the
// program's reporter writes the log.
void ReportTaskFailure(const char* what)
{
    std::fprintf(stderr, "kernel task failed on thread %lu: %s\r\n", GetCurrentThreadId(), what);
    if (TaskFailureReporter reporter = g_taskFailureReporter.load())
        reporter(what);
}

}  // namespace

void SetTaskFailureReporter(TaskFailureReporter reporter)
{
    g_taskFailureReporter = reporter;
}

// Runs one task and frees it. A task that throws is reported and freed like any other,
// so the tasks after it still run (on the UI thread nothing else would run them again:
// the wake-up for their batch has been used; on a worker the thread would end the
// process).
void RunTask(MessageData* task)
{
    try {
        task->Execute();
    } catch (const std::exception& e) {
        ReportTaskFailure(e.what());
    } catch (...) {
        ReportTaskFailure("an exception that is not a std::exception");
    }
    delete task;
}
