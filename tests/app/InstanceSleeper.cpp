// A stand-in process for the tests of EndOtherInstances: it waits (at most a minute,
// so a failed test leaves nothing behind for long). With "spawn" it first starts
// instance_sleeper_child.exe from its own folder.
#include <windows.h>

#include <string>

#include "tests/support/StartProcess.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1 && std::wstring(argv[1]) == L"spawn") {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring child = self;
        child = child.substr(0, child.find_last_of(L"\\/") + 1) + L"instance_sleeper_child.exe";
        std::wstring command = L"\"" + child + L"\"";
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        if (StartTestProcess(child.c_str(), command, FALSE, 0, nullptr, &si, &pi)) {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
    Sleep(60000);
    return 0;
}
