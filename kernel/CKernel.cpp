// The process-wide service registry and the hand-off of work between threads.
// One instance, created on the UI thread by the first CKernel::instance call and
// deleted by CKernel::destroy at process exit. It owns its pool and services.
#include "kernel/CKernel.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "kernel/ThreadPool.h"

namespace {
CKernel* g_kernel = nullptr;

// The hand-off writes a diagnostic line to the standard output. A GUI program started
// from the shell has none; then the line is not even formatted (under load that is
// most of the cost of a hand-off).
void WriteInvokeLine()
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE)
        std::printf("Invoke thread id: %lu\r\n", GetCurrentThreadId());
}

const wchar_t kWakeWindowClass[] = L"VelmoraKernelWakeUp";

LRESULT CALLBACK WakeWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KERNEL_INVOKE) {
        RunPendingUiTasks();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND CreateWakeWindow()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WakeWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kWakeWindowClass;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    return CreateWindowExW(0, kWakeWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}
}  // namespace

IKernel* CKernel::instance()
{
    if (!g_kernel)
        g_kernel = new CKernel();
    return g_kernel;
}

void CKernel::destroy()
{
    delete g_kernel;
    g_kernel = nullptr;
}

CKernel::CKernel()
    : m_pool(new ThreadPool(ThreadPool::DefaultWorkerCount(std::thread::hardware_concurrency()))),
      m_uiThreadId(GetCurrentThreadId())
{
    m_wakeWindow = CreateWakeWindow();
    // Without the window the wake-ups go to the thread itself: make sure it has a
    // message queue before its first window exists.
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

CKernel::~CKernel()
{
    if (m_wakeWindow && GetCurrentThreadId() == m_uiThreadId)
        DestroyWindow(m_wakeWindow);
    m_wakeWindow = nullptr;
    delete m_pool;  // stops and joins when not stopped yet
    m_pool = nullptr;
    for (Entry& e : m_services) {
        delete e.service;
        e.service = nullptr;
    }
    m_services.clear();
    for (MessageData* task : m_uiTasks)
        delete task;
    m_uiTasks.clear();
    m_uiThreadId = 0;
}

size_t CKernel::WorkerCount() const
{
    return static_cast<ThreadPool*>(m_pool)->WorkerCount();
}

void CKernel::Start()
{
    m_running = true;
    for (Entry& e : m_services) {
        if (e.service)
            e.service->Start();
    }
}

void CKernel::Stop()
{
    m_running = false;
    m_pool->Stop();
    for (Entry& e : m_services) {
        if (e.service)
            e.service->Stop();
    }
}

bool CKernel::IsRunning()
{
    return m_running;
}

bool CKernel::Broadcast(std::uintptr_t value)
{
    for (Entry& e : m_services) {
        if (e.service && e.service->OnBroadcast(value))
            return true;
    }
    return false;
}

bool CKernel::RegisterService(const char* name, IInterface* service)
{
    if (!service || !name)
        return false;
    for (const Entry& e : m_services) {
        if (e.name == name)
            return false;
    }
    service->m_kernel = this;
    m_services.push_back({name, service});
    return true;
}

IInterface* CKernel::GetService(const char* name)
{
    if (!name)
        return nullptr;
    for (const Entry& e : m_services) {
        if (e.name == name)
            return e.service;
    }
    return nullptr;
}

void CKernel::Invoke(MessageData* task, bool toUiThread)
{
    if (!toUiThread) {
        m_pool->Post(task);
        return;
    }
    if (!task)
        return;
    WriteInvokeLine();
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(m_uiMutex);
        wasEmpty = m_uiTasks.empty();
        m_uiTasks.push_back(task);
    }
    // One wake-up per batch: while tasks are queued, a wake-up is already on its way (or
    // the UI thread is running the queue, which it empties before it stops), and each
    // wake-up runs every queued task. Posting one per task would fill the UI thread's
    // message queue under load and make every sender wait for room.
    if (!wasEmpty)
        return;
    while (!PostWakeUp()) {
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_ENOUGH_QUOTA)
            WriteInvokeLine();
        else if (error == ERROR_INVALID_THREAD_ID || error == ERROR_INVALID_WINDOW_HANDLE)
            return;  // the UI thread has ended: the task stays queued and is freed with the kernel
        Sleep(1);
    }
}

// The message is only a wake-up: the task never travels in lParam.
bool CKernel::PostWakeUp()
{
    if (m_wakeWindow)
        return PostMessageW(m_wakeWindow, WM_KERNEL_INVOKE, 0, 0) != FALSE;
    return PostThreadMessageW(m_uiThreadId, WM_KERNEL_INVOKE, 0, 0) != FALSE;
}

// A task may run a modal loop of its own (a box that waits for the user): the tasks
// queued behind it then get one wake-up of their own, so that loop runs them instead
// of leaving them until the box is answered. One extra wake-up per pass at most; when
// no task loops, it finds the queue empty.
void CKernel::RunUiTasks()
{
    bool wokeForTheRest = false;
    for (;;) {
        MessageData* task = nullptr;
        bool more = false;
        {
            std::lock_guard<std::mutex> lock(m_uiMutex);
            if (m_uiTasks.empty())
                return;
            task = m_uiTasks.front();
            m_uiTasks.pop_front();
            more = !m_uiTasks.empty();
        }
        if (more && !wokeForTheRest)
            wokeForTheRest = PostWakeUp();
        RunTask(task);
    }
}

bool filterKernelMessage(const tagMSG* msg)
{
    if (!g_kernel || !msg || msg->message != WM_KERNEL_INVOKE)
        return false;
    g_kernel->RunUiTasks();
    return true;
}

void RunPendingUiTasks()
{
    if (g_kernel && GetCurrentThreadId() == g_kernel->UiThreadId())
        g_kernel->RunUiTasks();
}
