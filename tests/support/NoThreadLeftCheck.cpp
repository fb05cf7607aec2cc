// Linked into every test executable (brisvane_add_test): the check that at the very end
// of the test program, after main and after the static destructors, no thread but the
// one ending the process still runs. A thread still running there is
// killed wherever it is: holding a lock that the process's own end then waits for for
// ever (a hang after the last test passed), or in the middle of its own exit, which
// under Wine takes the whole process down (a fault after the last test passed, seen
// only on a loaded machine). So a test program gives threads on their way out a few
// seconds to end, then fails, naming every thread still running, instead of leaving it
// to chance.
//
// One thread is no fault: GoogleTest's watcher of the main thread's per-thread state
// (made by a SCOPED_TRACE or a failure) waits for the main thread's end, so for the
// process's end; it only waits and holds nothing.
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The watcher's thread function (googletest's gtest-port.cc), by its symbol: GoogleTest
// declares it in a class of that source file only.
DWORD WINAPI GtestThreadWatcher(LPVOID) __asm__("_ZN7testing8internal23ThreadLocalRegistryImpl17WatcherThreadFuncEPv");

namespace {

constexpr int kThreadsLeftExitCode = 3;
constexpr auto kTimeToEnd = std::chrono::seconds(10);

struct Running {
    DWORD id;
    void* start;
};

void* StartAddress(DWORD threadId)
{
    void* start = nullptr;
    if (HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId)) {
        NtQueryInformationThread(thread, ThreadQuerySetWin32StartAddress, &start, sizeof(start), nullptr);
        CloseHandle(thread);
    }
    return start;
}

// Threads of this process other than the calling one and GoogleTest's watchers.
std::vector<Running> OtherThreads()
{
    std::vector<Running> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId())
            continue;
        void* start = StartAddress(entry.th32ThreadID);
        if (start != reinterpret_cast<void*>(&GtestThreadWatcher))
            found.push_back({entry.th32ThreadID, start});
    }
    CloseHandle(snapshot);
    return found;
}

// "module+0xoffset" of a code address, for a person to look up.
std::string Where(void* address)
{
    HMODULE module = nullptr;
    wchar_t path[MAX_PATH] = L"?";
    if (address && GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      static_cast<LPCWSTR>(address), &module))
        GetModuleFileNameW(module, path, MAX_PATH);
    const wchar_t* name = wcsrchr(path, L'\\');
    char text[MAX_PATH + 40];
    snprintf(text, sizeof(text), "%ls+0x%llx", name ? name + 1 : path,
             static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(address) - reinterpret_cast<ULONG_PTR>(module)));
    return text;
}

void CheckNoThreadIsLeft()
{
    const auto end = std::chrono::steady_clock::now() + kTimeToEnd;
    std::vector<Running> left = OtherThreads();
    while (!left.empty() && std::chrono::steady_clock::now() < end) {
        Sleep(10);
        left = OtherThreads();
    }
    if (left.empty())
        return;
    fflush(stdout);
    fprintf(stderr, "%u thread(s) still running at the end of the test program:\n", static_cast<unsigned>(left.size()));
    for (const Running& thread : left)
        fprintf(stderr, "  thread %lu, started at %s\n", thread.id, Where(thread.start).c_str());
    fflush(stderr);
    ExitProcess(kThreadsLeftExitCode);
}

// Constructed before every ordinary static object, so its handler runs after their
// destructors (handlers run in the reverse order of their registration).
struct RegisterCheck {
    RegisterCheck() { std::atexit(&CheckNoThreadIsLeft); }
} registerCheck __attribute__((init_priority(101)));

}  // namespace
