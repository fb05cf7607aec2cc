#pragma once
// Stops another process's threads as a debugger or a hung system would: every thread,
// or every thread but one (the one that owns its window, say), suspended until
// Resume() or the end of the object.
#include <windows.h>
#include <tlhelp32.h>

#include <vector>

class ThreadStop {
public:
    ThreadStop(DWORD pid, DWORD spareThreadId = 0)
    {
        HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (snapshot == INVALID_HANDLE_VALUE)
            return;
        THREADENTRY32 entry = {};
        entry.dwSize = sizeof(entry);
        for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
            if (entry.th32OwnerProcessID != pid || entry.th32ThreadID == spareThreadId)
                continue;
            HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
            if (!thread)
                continue;
            if (::SuspendThread(thread) == static_cast<DWORD>(-1)) {
                ::CloseHandle(thread);
                continue;
            }
            m_threads.push_back(thread);
        }
        ::CloseHandle(snapshot);
    }
    ~ThreadStop() { Resume(); }
    ThreadStop(const ThreadStop&) = delete;
    ThreadStop& operator=(const ThreadStop&) = delete;

    // How many threads were stopped.
    size_t Count() const { return m_threads.size(); }
    void Resume()
    {
        for (HANDLE thread : m_threads) {
            ::ResumeThread(thread);
            ::CloseHandle(thread);
        }
        m_threads.clear();
    }

private:
    std::vector<HANDLE> m_threads;
};
