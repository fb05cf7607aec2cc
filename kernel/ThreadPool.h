#pragma once
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

class MessageData;

class TaskQueue {
public:
    virtual ~TaskQueue() = default;
    virtual void Post(MessageData* task) = 0;
    virtual void Stop() = 0;
    virtual void Reserved() {}
};

// Fixed set of worker threads over one FIFO queue. Stop lets the workers finish
// everything already queued, then joins them.
class ThreadPool : public TaskQueue {
public:
    explicit ThreadPool(unsigned workerCount);
    ~ThreadPool() override;
    void Post(MessageData* task) override;
    void Stop() override;

    static unsigned DefaultWorkerCount(unsigned hardwareThreads);
    size_t WorkerCount() const { return m_threads.size(); }
    // Tasks waiting for a worker (for tests).
    size_t QueuedCount();

private:
    void WorkerLoop();

    std::vector<std::thread> m_threads;
    std::list<MessageData*> m_queue;
    bool m_stop = false;
    std::condition_variable m_cv;
    std::mutex m_mutex;
};
