#pragma once
// CreateProcessW for the tests' own child processes, on a desktop that is up (below), made
// again when Wine could not start the process at all. On a loaded machine Wine now and then fails a start with
// ERROR_INTERNAL_ERROR before anything of the new process ran: that says nothing about
// the program a test starts, so the start is tried again (up to 5 times in all), and each
// failed try is said on stderr. Any other error, and the last one, is the caller's, with
// GetLastError as CreateProcessW left it.
#include <windows.h>

#include <cstdio>
#include <string>

// The screen's desktop (Wine's explorer.exe /desktop) is started by the first process
// on the screen that needs it, which waits 10 s for it at most: on a loaded machine it
// can take longer, and that process then makes no top-level window at all
// (CreateWindowExW fails with ERROR_INVALID_WINDOW_HANDLE), so a program started as the
// first one on a new desktop ended without its window. The desktop is made sure of here
// before a test starts another process: a hidden window of this process's own is made
// again until the desktop takes it (each failed try said on stderr, for 120 s at most),
// and this process then holds the desktop until it ends.
inline void EnsureScreenDesktop()
{
    static bool ready = false;
    if (ready)
        return;
    static const wchar_t kClass[] = L"TestDesktopProbe";
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    ::RegisterClassW(&windowClass);  // registered already by an earlier call that gave up: the same
    const DWORD started = ::GetTickCount();
    for (int attempt = 1;; ++attempt) {
        if (HWND probe = ::CreateWindowExW(0, kClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                           windowClass.hInstance, nullptr)) {
            ::DestroyWindow(probe);
            ready = true;
            return;
        }
        const DWORD error = ::GetLastError();
        const bool last = ::GetTickCount() - started >= 120000;
        std::fprintf(stderr, "the screen's desktop took no window of this test (error %lu, try %d)%s\n", error,
                     attempt, last ? "; starting the process without it after 120 s" : ": trying again");
        std::fflush(stderr);
        if (last)
            return;
        ::Sleep(500);
    }
}

inline BOOL StartTestProcess(const wchar_t* application, const std::wstring& commandLine, BOOL inheritHandles,
                             DWORD flags, void* environment, STARTUPINFOW* startup, PROCESS_INFORMATION* process)
{
    EnsureScreenDesktop();
    for (int attempt = 1;; ++attempt) {
        std::wstring command = commandLine;  // CreateProcessW may write to the buffer it is given
        if (::CreateProcessW(application, &command[0], nullptr, nullptr, inheritHandles, flags, environment, nullptr,
                             startup, process))
            return TRUE;
        const DWORD error = ::GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == 5) {
            ::SetLastError(error);
            return FALSE;
        }
        std::fprintf(stderr, "Wine could not start %ls (error %lu, try %d of 5): starting it again\n",
                     commandLine.c_str(), error, attempt);
        std::fflush(stderr);
        ::Sleep(200);
    }
}
