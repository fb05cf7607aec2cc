#pragma once
#include <functional>
#include <memory>

namespace CloudStore {

using Task = std::function<void()>;

// Runs a task on another thread; execute takes ownership of the task.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void execute(std::unique_ptr<Task> task) = 0;
};

}  // namespace CloudStore
