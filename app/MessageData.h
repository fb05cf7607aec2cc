#pragma once
#include <utility>

// A unit of work handed between threads. Whoever runs a task deletes it.
class MessageData {
public:
    virtual ~MessageData() = default;
    virtual void Execute() = 0;
};

// Owns one callable and runs it.
template <typename F>
class MessageWithFunctor : public MessageData {
public:
    explicit MessageWithFunctor(F&& f) : m_func(std::move(f)) {}
    void Execute() override { m_func(); }

private:
    F m_func;
};
