// Modal loops and the kernel's UI tasks: a task posted from a worker while a
// modal loop spins is run by that loop (through the thread-message hook the
// application installs) and freed.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "kernel/CKernel.h"
#include "kernel/MessageData.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/SkinWindow.h"

using namespace SkinUI;
using UiTest::SkinWindow;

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

class SignallingWindow : public UiTest::SkinWindow {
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

namespace {

// A thread timer: its WM_TIMER carries no window, and only dispatching it
// runs the callback.
UINT_PTR g_countingTimer = 0;
int g_timerRuns = 0;
int g_hookCalls = 0;

void CALLBACK CountTimerRun(HWND, UINT, UINT_PTR, DWORD)
{
    ++g_timerRuns;
}

bool ClaimCountingTimer(const MSG* msg)
{
    if (msg->message != WM_TIMER || msg->wParam != g_countingTimer)
        return false;
    ++g_hookCalls;
    return true;
}

// The loop filter of the modal window: notes the counting timer's messages.
class TimerFilter : public IMessageFilterUI {
public:
    LRESULT FilterMessage(UINT message, WPARAM wParam, LPARAM, BOOL&) override
    {
        if (message == WM_TIMER && wParam == g_countingTimer)
            ++seen;
        return 0;
    }
    int seen = 0;
};

// Runs the test window modally until the counting timer has fired three
// times (by its callback or through the hook), then ends it with Escape.
void RunModalWhileTheTimerFires(const std::function<bool()>& enough, int& filterSaw)
{
    SkinWindow w(L"skin/main.xml", SkinSourceKind::ZipResource);
    ASSERT_NE(w.Create(), nullptr);
    TimerFilter filter;
    w.GetManager().AddLoopFilter(&filter);
    g_timerRuns = 0;
    g_hookCalls = 0;
    g_countingTimer = ::SetTimer(nullptr, 0, 10, &CountTimerRun);
    ASSERT_NE(g_countingTimer, 0u);
    UiTest::ScriptedStep escape([&] { return enough() && w.Painted(); },
                                [&] { ::PostMessageW(w.GetWindowHandle(), WM_KEYDOWN, VK_ESCAPE, 1); });
    EXPECT_EQ(w.RunModal(), 1u);
    ::KillTimer(nullptr, g_countingTimer);
    EXPECT_TRUE(escape.Ran()) << "the timer fired " << g_timerRuns << " times, the hook saw it " << g_hookCalls;
    filterSaw = filter.seen;
}

}  // namespace

TEST(ModalLoop, WithoutTheHookAThreadMessageIsOnlyDispatched)
{
    ASSERT_EQ(CSkinManager::GetThreadMessageHook(), nullptr);
    MSG invoke = {nullptr, WM_KERNEL_INVOKE, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(CSkinManager::PreDispatchMessage(&invoke));

    // No hook: the loop dispatches the thread timer's messages (the callback
    // runs) and offers them to no window's filters.
    int filterSaw = -1;
    RunModalWhileTheTimerFires([] { return g_timerRuns >= 3; }, filterSaw);
    EXPECT_GE(g_timerRuns, 3);
    EXPECT_EQ(g_hookCalls, 0);
    EXPECT_EQ(filterSaw, 0);

    // With a hook that claims them they are never dispatched.
    CSkinManager::SetThreadMessageHook(&ClaimCountingTimer);
    RunModalWhileTheTimerFires([] { return g_hookCalls >= 3; }, filterSaw);
    CSkinManager::SetThreadMessageHook(nullptr);
    EXPECT_GE(g_hookCalls, 3);
    EXPECT_EQ(g_timerRuns, 0);
    EXPECT_EQ(filterSaw, 0);
}
