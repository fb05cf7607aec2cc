// A stand-in for CrashDumpWriter.exe that never answers: started by Brisvane as its dump
// writer, it writes nothing and signals nothing, and only waits for that program's end
// (its handle is the first number of the command line), at most a minute.
#include <windows.h>

#include <cwchar>
#include <cwctype>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int)
{
    const wchar_t* at = arguments;
    while (*at && !iswdigit(*at))
        ++at;
    const HANDLE program = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(wcstoull(at, nullptr, 10)));
    WaitForSingleObject(program, 60000);
    return 0;
}
