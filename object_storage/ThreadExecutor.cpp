// Executor of the storage client: a thread per task. Owned by the client implementation;
// execute() may be called from any thread, the destructor from a thread that is not one
// of its task threads. The map is guarded by a spin word held only for map updates.
#include "object_storage/ThreadExecutor.h"

#include <system_error>

#include "object_storage/StorageLog.h"

namespace CloudStore {
namespace {
const char* const kTag = "ThreadExecutor";
}

ThreadExecutor::ThreadExecutor() = default;

ThreadExecutor::~ThreadExecutor()
{
    for (;;) {
        int expected = Free;
        if (m_state.compare_exchange_weak(expected, Destroying))
            break;
        std::this_thread::yield();
    }
    for (auto& entry : m_threads)
        if (entry.second.joinable())
            entry.second.join();
    m_threads.clear();
}

bool ThreadExecutor::take()
{
    for (;;) {
        int expected = Free;
        if (m_state.compare_exchange_weak(expected, Held))
            return true;
        if (expected == Destroying)
            return false;
        std::this_thread::yield();
    }
}

void ThreadExecutor::release()
{
    m_state.exchange(Free);
}

void ThreadExecutor::execute(std::unique_ptr<Task> task)
{
    if (!take())
        return;  // being destroyed: the task is dropped
    Task* raw = task.release();
    std::thread thread;
    try {
        thread = std::thread(&ThreadExecutor::runTask, this, raw);
    } catch (...) {
        release();
        delete raw;
        throw;
    }
    std::thread::id id = thread.get_id();
    m_threads.emplace(id, std::move(thread));
    release();
}

void ThreadExecutor::runTask(Task* task)
{
    CLOUDSTORE_LOG(LogLevel::Debug, kTag, "task(%p) enter execute main thread", static_cast<void*>(task));
    try {
        if (task && *task)
            (*task)();
    } catch (...) {
        // A task's failure is its own; the executor keeps running.
    }
    delete task;
    if (take()) {
        auto it = m_threads.find(std::this_thread::get_id());
        if (it != m_threads.end()) {
            it->second.detach();
            m_threads.erase(it);
        }
        release();
    }
    CLOUDSTORE_LOG(LogLevel::Debug, kTag, "task(%p) leave execute main thread", static_cast<void*>(task));
}

size_t ThreadExecutor::runningThreads()
{
    if (!take())
        return 0;
    size_t n = m_threads.size();
    release();
    return n;
}

}  // namespace CloudStore
