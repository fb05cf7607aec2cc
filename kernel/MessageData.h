#pragma once
#include <utility>

// A unit of work handed between threads. Whoever runs a task deletes it.
class MessageData {
public:
    virtual ~MessageData() = default;
    virtual void Execute() = 0;
};

// Runs the task and deletes it; an exception out of the task is caught and reported
// (standard error and the reporter below), never passed on. Pool workers and the UI
// thread run tasks this way.
void RunTask(MessageData* task);

// Receives the text of every exception a task let out, on the thread that ran the task.
// The program installs one that writes its log; null for none.
using TaskFailureReporter = void (*)(const char* what);
void SetTaskFailureReporter(TaskFailureReporter reporter);

// Owns one callable and runs it.
template <typename F>
class MessageWithFunctor : public MessageData {
public:
    explicit MessageWithFunctor(F&& f) : m_func(std::move(f)) {}
    void Execute() override { m_func(); }

private:
    F m_func;
};
