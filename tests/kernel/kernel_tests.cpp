#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kernel/CKernel.h"
#include "kernel/ThreadPool.h"
#include "tests/kernel/KernelTestSupport.h"

namespace {

struct CountingService : IInterface {
    int* starts;
    int* stops;
    bool accept;
    int* offered;
    CountingService(int* s, int* t, bool a, int* o) : starts(s), stops(t), accept(a), offered(o) {}
    void Start() override { ++*starts; }
    void Stop() override { ++*stops; }
    bool OnBroadcast(std::uintptr_t) override { ++*offered; return accept; }
};

// Counts deletions, so a test can tell that whoever ran a task freed it.
struct TrackedTask : MessageData {
    std::atomic<int>* ran;
    std::atomic<int>* deleted;
    TrackedTask(std::atomic<int>* r, std::atomic<int>* d) : ran(r), deleted(d) {}
    ~TrackedTask() override { ++*deleted; }
    void Execute() override { ++*ran; }
};

class KernelTest : public ::testing::Test {
protected:
    void SetUp() override { kernel = CKernel::instance(); }
    void TearDown() override { CKernel::destroy(); }
    IKernel* kernel = nullptr;
};

}  // namespace

TEST_F(KernelTest, RegistryRefusesDuplicatesAndNullAndFindsByName)
{
    int s = 0, t = 0, o = 0;
    auto* first = new CountingService(&s, &t, false, &o);
    auto* second = new CountingService(&s, &t, false, &o);
    EXPECT_TRUE(kernel->RegisterService("Client", first));
    EXPECT_FALSE(kernel->RegisterService("Client", second));
    EXPECT_EQ(second->m_kernel, nullptr);
    EXPECT_EQ(first->m_kernel, kernel);
    EXPECT_FALSE(kernel->RegisterService("Other", nullptr));
    EXPECT_EQ(kernel->GetService("Client"), first);
    EXPECT_EQ(kernel->GetService("client"), nullptr);
    EXPECT_EQ(kernel->GetService("Missing"), nullptr);
    delete second;
}

TEST_F(KernelTest, StartStopAndBroadcastFollowRegistrationOrder)
{
    EXPECT_FALSE(kernel->Broadcast(1));
    int s = 0, t = 0, o1 = 0, o2 = 0, o3 = 0;
    kernel->RegisterService("A", new CountingService(&s, &t, false, &o1));
    kernel->RegisterService("B", new CountingService(&s, &t, true, &o2));
    kernel->RegisterService("C", new CountingService(&s, &t, true, &o3));
    EXPECT_FALSE(kernel->IsRunning());
    kernel->Start();
    EXPECT_TRUE(kernel->IsRunning());
    EXPECT_EQ(s, 3);
    EXPECT_TRUE(kernel->Broadcast(42));
    EXPECT_EQ(o1, 1);
    EXPECT_EQ(o2, 1);
    EXPECT_EQ(o3, 0) << "broadcast must stop at the first service that accepts";
    kernel->Stop();
    EXPECT_FALSE(kernel->IsRunning());
    EXPECT_EQ(t, 3);
}

TEST_F(KernelTest, StopRunsAndFreesEveryQueuedPoolTask)
{
    std::atomic<int> ran{0}, deleted{0};
    for (int i = 0; i < 10; ++i)
        kernel->Invoke(new TrackedTask(&ran, &deleted), false);
    kernel->Stop();
    EXPECT_EQ(ran.load(), 10);
    EXPECT_EQ(deleted.load(), 10);
}

TEST_F(KernelTest, UiTasksFromWorkersRunOnTheUiThreadInOrder)
{
    const DWORD ui = GetCurrentThreadId();
    std::vector<int> order;
    std::atomic<int> wrongThread{0};
    std::atomic<int> done{0};
    kernel->Invoke([&] {
        for (int i = 0; i < 100; ++i) {
            CKernel::instance()->Invoke([&, i] {
                if (GetCurrentThreadId() != ui)
                    ++wrongThread;
                order.push_back(i);
                ++done;
            }, true);
        }
    }, false);
    ASSERT_TRUE(PumpUntil([&] { return done.load() == 100; }));
    EXPECT_EQ(wrongThread.load(), 0);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(order[i], i);
}

TEST_F(KernelTest, ForeignWakeUpMessageWithPointerRunsNothing)
{
    // Any process can post a thread message: a pointer in lParam must never be trusted.
    std::atomic<int> ran{0}, deleted{0};
    auto* bogus = new TrackedTask(&ran, &deleted);
    PostThreadMessageW(GetCurrentThreadId(), WM_KERNEL_INVOKE, 0, reinterpret_cast<LPARAM>(bogus));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_KERNEL_INVOKE, WM_KERNEL_INVOKE, PM_REMOVE));
    EXPECT_TRUE(filterKernelMessage(&msg));
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(deleted.load(), 0);
    delete bogus;
    MSG other{};
    other.message = WM_USER;
    EXPECT_FALSE(filterKernelMessage(&other));
    EXPECT_FALSE(filterKernelMessage(nullptr));
}

TEST_F(KernelTest, AWakeUpDispatchedByALoopThatKnowsNothingOfTheKernelStillRunsTheTasks)
{
    // A system modal loop (moving a window, a message box) only translates and
    // dispatches; the tasks must run all the same, and later ones too.
    std::atomic<int> ran{0}, deleted{0};
    for (int round = 1; round <= 3; ++round) {
        kernel->Invoke([&] {
            CKernel::instance()->Invoke(new TrackedTask(&ran, &deleted), true);
        }, false);
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ran.load() < round && std::chrono::steady_clock::now() < end) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            Sleep(1);
        }
        ASSERT_EQ(ran.load(), round);
        EXPECT_EQ(deleted.load(), round);
    }
}

TEST_F(KernelTest, ATaskThatRunsAModalLoopLeavesTheTasksQueuedBehindItToThatLoop)
{
    // Two replies reach the UI thread in one batch; the first opens a box (a loop that
    // only translates and dispatches, as a system message box does). The second must run
    // inside that loop, not wait until the box is answered.
    std::atomic<int> secondRan{0};
    bool secondRanInsideTheBox = false;
    std::atomic<int> queued{0};
    kernel->Invoke([&] {
        CKernel::instance()->Invoke([&] {
            // The bound only ends a loop that the second task never reaches.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (secondRan.load() == 0 && std::chrono::steady_clock::now() < end) {
                MSG msg;
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
                Sleep(1);
            }
            secondRanInsideTheBox = secondRan.load() != 0;
        }, true);
        CKernel::instance()->Invoke([&] { ++secondRan; }, true);
        ++queued;
    }, false);
    // Both are queued before the UI thread looks at its messages: one wake-up for both.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (queued.load() == 0 && std::chrono::steady_clock::now() < end)
        Sleep(1);
    ASSERT_TRUE(PumpUntil([&] { return secondRan.load() == 1; }));
    EXPECT_TRUE(secondRanInsideTheBox);
}

TEST_F(KernelTest, ModalLoopsCanDrainUiTasks)
{
    std::atomic<int> ran{0}, deleted{0};
    kernel->Invoke(new TrackedTask(&ran, &deleted), true);
    // A modal loop that dispatches the wake-up to no window still runs the task.
    RunPendingUiTasks();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(deleted.load(), 1);
}

TEST_F(KernelTest, UnrunUiTasksAreFreedWithTheKernel)
{
    std::atomic<int> ran{0}, deleted{0};
    kernel->Invoke(new TrackedTask(&ran, &deleted), true);
    CKernel::destroy();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(deleted.load(), 1);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(ThreadPool, WorkerCountIsAtLeastEight)
{
    struct Case { unsigned hw; unsigned workers; };
    for (Case c : {Case{0, 8}, Case{2, 8}, Case{4, 8}, Case{9, 8}, Case{10, 9}, Case{16, 15}})
        EXPECT_EQ(ThreadPool::DefaultWorkerCount(c.hw), c.workers) << "hardware threads " << c.hw;
}

TEST(ThreadPool, NullTaskIsDropped)
{
    // One worker, held by a gate task, so that whatever is posted stays queued.
    ThreadPool pool(1);
    std::atomic<bool> open{false}, started{false};
    std::atomic<int> ran{0}, deleted{0};
    pool.Post(new MessageWithFunctor<std::function<void()>>([&] {
        started = true;
        while (!open.load())
            std::this_thread::yield();
    }));
    while (!started.load())
        std::this_thread::yield();
    pool.Post(nullptr);
    EXPECT_EQ(pool.QueuedCount(), 0u) << "a null task was queued";
    pool.Post(new TrackedTask(&ran, &deleted));
    EXPECT_EQ(pool.QueuedCount(), 1u);
    open = true;
    pool.Stop();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(deleted.load(), 1);
}

namespace {
// Throws from Execute; counts its deletion.
struct ThrowingTask : MessageData {
    std::atomic<int>* deleted;
    explicit ThrowingTask(std::atomic<int>* d) : deleted(d) {}
    ~ThrowingTask() override { ++*deleted; }
    void Execute() override { throw std::runtime_error("task failed"); }
};
}  // namespace

namespace {
std::atomic<int> g_reportedFailures{0};
}  // namespace

TEST_F(KernelTest, AThrowingUiTaskIsFreedAndTheRestOfItsBatchAndLaterOnesStillRun)
{
    g_reportedFailures = 0;
    SetTaskFailureReporter([](const char* what) {
        if (std::string(what) == "task failed")
            ++g_reportedFailures;
    });
    std::atomic<int> ran{0}, deleted{0}, thrownDeleted{0};
    // One batch: the throwing task in the middle, all queued before the UI thread runs any.
    kernel->Invoke(new TrackedTask(&ran, &deleted), true);
    kernel->Invoke(new ThrowingTask(&thrownDeleted), true);
    kernel->Invoke(new TrackedTask(&ran, &deleted), true);
    ASSERT_TRUE(PumpUntil([&] { return ran.load() == 2; }, 5000)) << "the batch stopped at the throwing task";
    EXPECT_EQ(thrownDeleted.load(), 1);
    // A later batch from a worker still reaches the UI thread.
    kernel->Invoke([&] { CKernel::instance()->Invoke(new TrackedTask(&ran, &deleted), true); }, false);
    ASSERT_TRUE(PumpUntil([&] { return ran.load() == 3; }, 5000)) << "no UI task ran after the throwing one";
    EXPECT_EQ(deleted.load(), 3);
    EXPECT_EQ(g_reportedFailures.load(), 1) << "the failure was not reported";
    SetTaskFailureReporter(nullptr);
}

TEST_F(KernelTest, AThrowingPoolTaskIsFreedAndTheWorkersGoOn)
{
    std::atomic<int> ran{0}, deleted{0}, thrownDeleted{0};
    const size_t workers = static_cast<CKernel*>(kernel)->WorkerCount();
    // More throwing tasks than workers: a worker that died with its task would leave
    // the later ones unrun (or end the process).
    for (size_t i = 0; i < workers * 2; ++i) {
        kernel->Invoke(new ThrowingTask(&thrownDeleted), false);
        kernel->Invoke(new TrackedTask(&ran, &deleted), false);
    }
    kernel->Stop();
    EXPECT_EQ(thrownDeleted.load(), static_cast<int>(workers * 2));
    EXPECT_EQ(ran.load(), static_cast<int>(workers * 2));
    EXPECT_EQ(deleted.load(), static_cast<int>(workers * 2));
}
