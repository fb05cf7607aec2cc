#pragma once
#include <atomic>
#include <thread>
#include <unordered_map>

#include "object_storage/Executor.h"

namespace CloudStore {

// One thread per task; destruction waits for every task thread still running.
class ThreadExecutor : public Executor {
public:
    ThreadExecutor();
    ~ThreadExecutor() override;  // must not run on one of its own task threads

    // Drops the task without running it once destruction has begun. Throws
    // std::system_error when no thread can be started (the task is not run).
    void execute(std::unique_ptr<Task> task) override;

    size_t runningThreads();

private:
    enum : int { Free = 0, Held = 1, Destroying = 2 };
    // Spins until the word goes from Free to Held; false when it is Destroying.
    bool take();
    void release();
    void runTask(Task* task);

    std::atomic<int> m_state{Free};
    std::unordered_map<std::thread::id, std::thread> m_threads;
};

}  // namespace CloudStore
