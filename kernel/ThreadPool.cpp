// The kernel's worker pool: a fixed set of threads taking tasks from one FIFO
// queue. Owned by CKernel; Post may be called from any thread.
#include "kernel/ThreadPool.h"

#include "kernel/MessageData.h"

ThreadPool::ThreadPool(unsigned workerCount)
{
    m_threads.reserve(workerCount);
    for (unsigned i = 0; i < workerCount; ++i)
        m_threads.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool()
{
    Stop();
    // Whatever was posted after Stop never runs; it is still ours to free.
    for (MessageData* task : m_queue)
        delete task;
    m_queue.clear();
}

// max(8, hardware threads - 1); 8 when the count is unknown (0).
unsigned ThreadPool::DefaultWorkerCount(unsigned hardwareThreads)
{
    if (hardwareThreads == 0)
        return 8;
    unsigned n = hardwareThreads - 1;
    return n > 8 ? n : 8;
}

size_t ThreadPool::QueuedCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void ThreadPool::Post(MessageData* task)
{
    if (!task)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(task);
    m_cv.notify_one();
}

void ThreadPool::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    for (std::thread& t : m_threads) {
        if (t.joinable())
            t.join();
    }
}

void ThreadPool::WorkerLoop()
{
    for (;;) {
        MessageData* task = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop && m_queue.empty())
                return;
            task = m_queue.front();
            m_queue.pop_front();
        }
        if (task)
            RunTask(task);
    }
}
