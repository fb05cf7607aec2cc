#pragma once
// CreateProcessW for the tests' own child processes, made again when Wine could not
// start the process at all. On a loaded machine Wine now and then fails a start with
// ERROR_INTERNAL_ERROR before anything of the new process ran: that says nothing about
// the program a test starts, so the start is tried again (up to 5 times in all), and each
// failed try is said on stderr. Any other error, and the last one, is the caller's, with
// GetLastError as CreateProcessW left it.
#include <windows.h>

#include <cstdio>
#include <string>

inline BOOL StartTestProcess(const wchar_t* application, const std::wstring& commandLine, BOOL inheritHandles,
                             DWORD flags, void* environment, STARTUPINFOW* startup, PROCESS_INFORMATION* process)
{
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
