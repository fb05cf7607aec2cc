// The start-up check and the failure hook of the delay-loaded libraries. The check runs
// on the UI thread before anything else in WinMain; the hook runs on whichever thread
// makes the first call into a library that cannot be loaded then (removed while the
// program ran), or that lacks the function called.
#include "app/DelayLoad.h"

#include <windows.h>
#include <delayimp.h>

#include "utils/Log.h"

namespace {

// The loader's exit codes for a missing library and a missing function.
constexpr DWORD kDllNotFound = 0xC0000135;         // STATUS_DLL_NOT_FOUND
constexpr DWORD kEntryPointNotFound = 0xC0000139;  // STATUS_ENTRYPOINT_NOT_FOUND

std::wstring Widen(const char* ascii)
{
    std::wstring out;
    for (const char* p = ascii; p && *p; ++p)
        out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return out;
}

struct Message {
    std::wstring text;
    std::wstring caption;
};

DWORD WINAPI ShowMessage(LPVOID parameter)
{
    const auto* message = static_cast<const Message*>(parameter);
    MessageBoxW(nullptr, message->text.c_str(), message->caption.c_str(), MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
    return 0;
}

// Shows the message as the loader's box ("<program> - System Error") and ends the
// process with `code`, running nothing more of the program: as the loader does, and
// from any thread. The box runs on a thread of its own, so that the failing thread (it
// may be the UI thread inside a window's handler) handles nothing meanwhile.
[[noreturn]] void FailLikeTheLoader(const std::wstring& text, DWORD code)
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p) {
        if (*p == L'\\' || *p == L'/')
            name = p + 1;
    }
    Message message = {text, std::wstring(name) + L" - System Error"};
    if (HANDLE box = CreateThread(nullptr, 0, &ShowMessage, &message, 0, nullptr)) {
        WaitForSingleObject(box, INFINITE);
        CloseHandle(box);
    }
    TerminateProcess(GetCurrentProcess(), code);
    ExitProcess(code);  // not reached
}

std::wstring NotFoundText(const std::wstring& library)
{
    return L"The code execution cannot proceed because " + library +
           L" was not found. Reinstalling the program may fix this problem.";
}

FARPROC WINAPI DelayLoadFailed(unsigned notification, PDelayLoadInfo info)
{
    if (notification != dliFailLoadLib && notification != dliFailGetProc)
        return nullptr;
    const std::wstring library = Widen(info->szDll);
    if (notification == dliFailLoadLib) {
        LOG_ERROR(L"delay-loaded library " << library << L" cannot be loaded: " << info->dwLastError);
        FailLikeTheLoader(NotFoundText(library), kDllNotFound);
    }
    const std::wstring function =
        info->dlp.fImportByName ? Widen(info->dlp.szProcName) : L"#" + std::to_wstring(info->dlp.dwOrdinal);
    LOG_ERROR(L"delay-loaded library " << library << L" lacks " << function);
    FailLikeTheLoader(L"The procedure entry point " + function + L" could not be located in the dynamic link library " +
                          library + L".",
                      kEntryPointNotFound);
}

}  // namespace

// The delay-load helper calls this when a library or a function cannot be had; without
// it the call would raise an exception, a fault in the middle of the program.
extern "C" {
PfnDliHook __pfnDliFailureHook2 = &DelayLoadFailed;
}

std::vector<std::string> DelayLoadedLibraries()
{
    // The build names them (the linker records no delay-import directory in the header).
    std::vector<std::string> names;
#ifdef BRISVANE_DELAY_LOADED
    const std::string list = BRISVANE_DELAY_LOADED;
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
#endif
    return names;
}

void EnsureDelayLoadedLibraries()
{
    for (const std::string& name : DelayLoadedLibraries()) {
        // Found where the loader looks (the program's folder, the system folders, the
        // path) without loading it: its start-up code runs at the first call.
        const std::wstring library = Widen(name.c_str());
        if (SearchPathW(nullptr, library.c_str(), nullptr, 0, nullptr, nullptr) == 0)
            FailLikeTheLoader(NotFoundText(library), kDllNotFound);
    }
}
