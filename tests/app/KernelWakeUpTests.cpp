#include <windows.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kernel/CKernel.h"

// While the UI thread is busy, a burst of tasks from a worker queues one wake-up, not
// one per task (which would fill the thread's message queue and stall the senders);
// that one wake-up runs them all, in posting order.
TEST(KernelHandOff, BurstOfUiTasksSharesOneWakeUpAndRunsInOrder)
{
    IKernel* kernel = CKernel::instance();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_KERNEL_INVOKE, WM_KERNEL_INVOKE, PM_REMOVE)) {
    }

    const int count = 20000;  // more than a thread's message queue holds
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < count; ++i)
            kernel->Invoke([&order, i] { order.push_back(i); }, true);
    });
    worker.join();

    // The burst queued one wake-up.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_KERNEL_INVOKE, WM_KERNEL_INVOKE, PM_REMOVE));
    MSG another;
    EXPECT_FALSE(PeekMessageW(&another, nullptr, WM_KERNEL_INVOKE, WM_KERNEL_INVOKE, PM_NOREMOVE));
    EXPECT_TRUE(filterKernelMessage(&msg));
    // Running the batch posts at most one more (for a task that runs a modal loop of its
    // own), which then finds nothing left.
    int later = 0;
    while (PeekMessageW(&msg, nullptr, WM_KERNEL_INVOKE, WM_KERNEL_INVOKE, PM_REMOVE)) {
        ++later;
        EXPECT_TRUE(filterKernelMessage(&msg));
    }
    EXPECT_LE(later, 1);
    ASSERT_EQ(order.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(order[i], i);
    CKernel::destroy();
}
