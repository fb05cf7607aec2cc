// Kernel hand-off benchmark: tasks per second from a pool worker to the UI thread and
// back to the pool, and the latency of one hop in each direction (median), through
// the kernel's own queues and the main loop's dispatcher.
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "kernel/CKernel.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The main loop's shape: the kernel's dispatcher first, then ordinary dispatch. Waits
// with a time-out: the condition may come true on a worker without any message.
template <typename Pred>
void PumpUntil(Pred done)
{
    while (!done()) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!filterKernelMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (!done())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main()
{
    // Each UI-bound hand-off writes a line to the standard output when there is one.
    // The program is a GUI program started without one: measure it that way. (Under
    // Wine a connected console or the NUL device costs about 1.4 ms per line.)
    std::FILE* report = _fdopen(_dup(_fileno(stdout)), "w");
    SetStdHandle(STD_OUTPUT_HANDLE, nullptr);

    IKernel* kernel = CKernel::instance();
    const DWORD uiThread = GetCurrentThreadId();

    // Throughput: a worker sends `total` tasks to the UI thread; each sends one back to the pool.
    const int total = 100000;
    std::atomic<int> back{0};
    const auto start = Clock::now();
    kernel->Invoke(
        [kernel, &back, total] {
            for (int i = 0; i < total; ++i)
                kernel->Invoke([kernel, &back] { kernel->Invoke([&back] { ++back; }, false); }, true);
        },
        false);
    PumpUntil([&] { return back.load() == total; });
    const double seconds = Ms(Clock::now() - start) / 1000;

    // Latency: one task at a time, bouncing between a worker and the UI thread.
    const int hops = 2000;
    std::vector<double> toUi, toPool;
    for (int i = 0; i < hops; ++i) {
        std::atomic<bool> done{false};
        kernel->Invoke(
            [kernel, &toUi, &toPool, &done, uiThread] {
                // On a worker: hand over to the UI thread.
                const auto fromWorker = Clock::now();
                kernel->Invoke(
                    [kernel, &toUi, &toPool, &done, fromWorker, uiThread] {
                        toUi.push_back(Ms(Clock::now() - fromWorker));
                        if (GetCurrentThreadId() != uiThread)
                            std::abort();
                        const auto fromUi = Clock::now();
                        kernel->Invoke(
                            [&toPool, &done, fromUi] {
                                toPool.push_back(Ms(Clock::now() - fromUi));
                                done = true;
                            },
                            false);
                    },
                    true);
            },
            false);
        PumpUntil([&] { return toUi.size() == static_cast<size_t>(i + 1); });
        while (!done)
            std::this_thread::yield();
    }
    kernel->Stop();

    std::fprintf(report, "kernel hand-off: %.0f tasks/s worker -> UI thread -> worker (%d round trips in %.2f s)\n",
                 total / seconds, total, seconds);
    std::fprintf(report, "kernel hand-off latency, median of %d: worker -> UI thread %.3f ms, UI thread -> worker %.3f ms\n",
                 hops, Median(toUi), Median(toPool));
    std::fclose(report);
    CKernel::destroy();
    return 0;
}
