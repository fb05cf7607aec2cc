// The DLL of the runner's ends program (ends.cpp): the loader initialises it before any code
// of the program runs, so its DllMain ends a start there, on its first run only: as a DLL
// whose initialisation fails, 0xC0000142 and nothing printed (Ends.DllMainFails, and the
// first listing of Ends.Hangs), and as Wine ends a start it refuses, code 1 and nothing
// printed (Ends.RefusedOnce, Ends.RefusedThenExitsWithCodeOne, whose program then ends with
// code 1 itself on its next start, and the first listing of the other tests).
#include <windows.h>
#include <wchar.h>

#include <string>


namespace {

// Whether this is the first run of a start named by `what`: the first run leaves a file of
// that name beside the program.
bool FirstRun(const wchar_t* what)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    std::wstring once(path, length);
    once.resize(once.find_last_of(L'\\') + 1);
    once += what;
    once += L".once";
    HANDLE file = CreateFileW(once.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

bool Asked(const wchar_t* argument)
{
    return wcsstr(GetCommandLineW(), argument) != nullptr;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    if (Asked(L"--gtest_list_tests") && Asked(L"--gtest_filter=-Ends.Hangs") && FirstRun(L"listing"))
        ExitProcess(1);
    if (Asked(L"--gtest_list_tests") && Asked(L"--gtest_filter=Ends.Hangs") && FirstRun(L"listing-hangs"))
        return FALSE;
    if (Asked(L"--gtest_filter=Ends.RefusedOnce") && FirstRun(L"RefusedOnce"))
        ExitProcess(1);
    if (Asked(L"--gtest_filter=Ends.RefusedThenExitsWithCodeOne") && FirstRun(L"RefusedThenExitsWithCodeOne-refused"))
        ExitProcess(1);
    if (Asked(L"--gtest_filter=Ends.DllMainFails") && FirstRun(L"DllMainFails"))
        return FALSE;
    return TRUE;
}

extern "C" __declspec(dllexport) int EndsHelperAnswer()
{
    return 42;
}
