// Modal loops and the kernel's UI tasks: a task posted from a worker while a
// modal loop spins is run by that loop (through the thread-message hook the
// application installs) and freed.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "TestWindows.h"
#include "app/CKernel.h"
#include "app/MessageData.h"

using namespace SkinUI;

namespace {

// The hook as the application installs it: wake-ups of the kernel run its
// pending UI tasks (RunPendingUiTasks does nothing off the UI thread).
bool RunKernelTasks(const MSG* msg)
{
    if (msg->message != WM_KERNEL_INVOKE)
        return false;
    RunPendingUiTasks();
    return true;
}

class SignallingWindow : public uitest::SkinWindow {
public:
    explicit SignallingWindow(HANDLE painted) : SkinWindow(L"skin/main.xml", SkinSourceKind::ZipResource), m_painted(painted) {}
    void Notify(tagTNotifyUI& msg) override
    {
        if (msg.sType == L"windowinit")
            ::SetEvent(m_painted);
        SkinWindow::Notify(msg);
    }

private:
    HANDLE m_painted;
};

struct CloseTask : MessageData {
    CloseTask(CWindowWnd* window, std::atomic<int>* ran, std::atomic<int>* freed, DWORD* thread)
        : window(window), ran(ran), freed(freed), thread(thread) {}
    ~CloseTask() override { ++*freed; }
    void Execute() override
    {
        ++*ran;
        *thread = ::GetCurrentThreadId();
        window->RequestClose(3);
    }
    CWindowWnd* window;
    std::atomic<int>* ran;
    std::atomic<int>* freed;
    DWORD* thread;
};

}  // namespace

TEST(ModalLoop, RunsAKernelTaskPostedFromAWorkerWhileItSpinsAndFreesIt)
{
    IKernel* kernel = CKernel::instance();  // this thread is the UI thread
    CSkinManager::SetThreadMessageHook(&RunKernelTasks);
    HANDLE painted = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SignallingWindow w(painted);
    ASSERT_NE(w.Create(), nullptr);

    std::atomic<int> ran{0};
    std::atomic<int> freed{0};
    DWORD taskThread = 0;
    std::thread worker([&] {
        // The window paints for the first time inside the modal loop.
        ::WaitForSingleObject(painted, 10000);
        kernel->Invoke(new CloseTask(&w, &ran, &freed, &taskThread), true);
    });
    UINT code = w.RunModal();
    worker.join();
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(freed.load(), 1);
    EXPECT_EQ(taskThread, ::GetCurrentThreadId());

    CSkinManager::SetThreadMessageHook(nullptr);
    ::CloseHandle(painted);
    CKernel::destroy();
}

TEST(ModalLoop, WithoutTheHookAThreadMessageIsOnlyDispatched)
{
    EXPECT_EQ(CSkinManager::GetThreadMessageHook(), nullptr);
    MSG msg = {nullptr, WM_KERNEL_INVOKE, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(CSkinManager::PreDispatchMessage(&msg));
}
