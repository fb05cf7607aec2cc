// A stand-in for a helper program of Brisvane that never answers. Started as its dump
// writer (CrashDumpWriter.exe), it writes nothing and signals nothing, and only waits
// for that program's end (its handle is the first number of the command line), at most
// a minute. Started as its display adapters' program (DisplayAdapters.exe, no command
// line), it writes no report and waits a minute.
#include <windows.h>

#include <cwchar>
#include <cwctype>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int)
{
    const wchar_t* at = arguments;
    while (*at && !iswdigit(*at))
        ++at;
    if (!*at) {
        Sleep(60000);
        return 0;
    }
    const HANDLE program = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(wcstoull(at, nullptr, 10)));
    WaitForSingleObject(program, 60000);
    return 0;
}
