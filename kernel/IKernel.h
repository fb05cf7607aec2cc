#pragma once
#include <type_traits>
#include <utility>

#include "kernel/IInterface.h"
#include "kernel/MessageData.h"

// Thread message that wakes the UI thread to run the kernel's pending UI tasks.
// It carries no pointer: any process may post a thread message, so the tasks
// themselves stay in a process-local queue (see CKernel).
constexpr unsigned int WM_KERNEL_INVOKE = 0x87D0;  // WM_APP + 2000

// The process-wide registry of services and the one way work crosses threads.
class IKernel {
public:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() = 0;
    virtual bool Broadcast(std::uintptr_t value) = 0;
    virtual bool RegisterService(const char* name, IInterface* service) = 0;
    virtual IInterface* GetService(const char* name) = 0;
    // Takes ownership of the task. toUiThread false: a pool worker runs it;
    // true: the UI thread runs it between window messages, in posting order.
    virtual void Invoke(MessageData* task, bool toUiThread) = 0;
    virtual ~IKernel() = default;

    // Registers a service under its class's registry name (T::ServiceName()).
    template <typename T>
    bool RegisterService(T* service) { return RegisterService(T::ServiceName(), service); }

    template <typename F, typename = std::enable_if_t<!std::is_convertible_v<F, MessageData*>>>
    void Invoke(F&& func, bool toUiThread)
    {
        Invoke(new MessageWithFunctor<std::decay_t<F>>(std::forward<F>(func)), toUiThread);
    }
};
