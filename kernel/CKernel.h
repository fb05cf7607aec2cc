#pragma once
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/IKernel.h"

struct tagMSG;
struct HWND__;
class TaskQueue;

// The one kernel of the process. CKernel::instance must first be called on the
// UI thread: the kernel takes the calling thread as the UI thread.
class CKernel : public IKernel {
public:
    static IKernel* instance();
    static void destroy();

    void Start() override;
    void Stop() override;
    bool IsRunning() override;
    bool Broadcast(std::uintptr_t value) override;
    bool RegisterService(const char* name, IInterface* service) override;
    IInterface* GetService(const char* name) override;
    void Invoke(MessageData* task, bool toUiThread) override;
    using IKernel::Invoke;
    using IKernel::RegisterService;

    unsigned long UiThreadId() const { return m_uiThreadId; }
    size_t WorkerCount() const;

    // Runs every UI task queued so far, in posting order. UI thread only. The
    // main loop calls it through filterKernelMessage; modal loops call it too
    // (through RunPendingUiTasks) so no task is lost while they spin.
    void RunUiTasks();

    ~CKernel() override;

private:
    CKernel();
    bool PostWakeUp();

    struct Entry {
        std::string name;
        IInterface* service;
    };
    std::vector<Entry> m_services;
    TaskQueue* m_pool = nullptr;
    unsigned long m_uiThreadId = 0;
    std::atomic<bool> m_running{false};  // read by workers (downloads stop when it clears)

    std::mutex m_uiMutex;
    std::deque<MessageData*> m_uiTasks;
    // Message-only window on the UI thread that receives the wake-ups: unlike a thread
    // message, a window message is not lost in a modal loop that knows nothing of the
    // kernel (moving a window, a system menu or message box), which just dispatches it.
    HWND__* m_wakeWindow = nullptr;
};

// The UI thread's dispatcher: takes WM_KERNEL_INVOKE (whatever its window or
// parameters, a thread message too) and runs the pending UI tasks. Returns true when it took the message.
bool filterKernelMessage(const tagMSG* msg);

// For modal loops on the UI thread: runs pending UI tasks when the kernel exists.
void RunPendingUiTasks();
