// The crash dump writer installed by WinMain as the unhandled-exception filter. It
// runs on the faulting thread, so it works in fixed static buffers and system calls
// only: no heap, no C++ library strings, no logging. One dump per process.
#include "app/CrashDump.h"

#include <dbghelp.h>
#include <shlobj.h>

#include <cwchar>

namespace {

constexpr wchar_t kVersion[] = L"1.22.11071";
constexpr size_t kLongPath = 32768;  // the longest path the system takes in the "\\?\" form

wchar_t g_folder[kLongPath];
wchar_t g_path[kLongPath];
wchar_t g_longPath[kLongPath];
wchar_t g_dir[kLongPath];
volatile LONG g_dumping = 0;

bool IsSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

// Appends `text` at `out + length`; false when it does not fit.
bool Append(wchar_t* out, size_t capacity, size_t& length, const wchar_t* text)
{
    const size_t n = wcslen(text);
    if (length + n + 1 > capacity)
        return false;
    wmemcpy(out + length, text, n + 1);
    length += n;
    return true;
}

// Writes the last `count` decimal digits of value, zero-padded.
void PutDigits(wchar_t* out, unsigned value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    }
}

// Makes every missing folder of `path` up to its last separator.
void MakeFolders(const wchar_t* path)
{
    const size_t length = wcslen(path);
    if (length + 1 > kLongPath)
        return;
    wmemcpy(g_dir, path, length + 1);
    // Skip the "\\?\" or "\\?\UNC\server\share\" prefix and the drive: they are not folders to make.
    size_t start = 0;
    if (wcsncmp(g_dir, L"\\\\?\\UNC\\", 8) == 0) {
        start = 8;
        for (int parts = 0; start < length && parts < 2; ++start) {
            if (IsSeparator(g_dir[start]))
                ++parts;
        }
    } else if (wcsncmp(g_dir, L"\\\\?\\", 4) == 0) {
        start = 4 + 3;
    } else if (length >= 3 && g_dir[1] == L':') {
        start = 3;
    }
    for (size_t i = start; i < length; ++i) {
        if (!IsSeparator(g_dir[i]))
            continue;
        const wchar_t saved = g_dir[i];
        g_dir[i] = L'\0';
        if (g_dir[0])
            CreateDirectoryW(g_dir, nullptr);  // an existing folder fails harmlessly
        g_dir[i] = saved;
    }
}

}  // namespace

size_t CrashDumpFolder(wchar_t* out, size_t capacity)
{
    if (!out || capacity == 0)
        return 0;
    out[0] = L'\0';
    size_t length = GetEnvironmentVariableW(L"AppData", out, static_cast<DWORD>(capacity));
    if (length >= capacity) {
        out[0] = L'\0';
        return 0;
    }
    if (length == 0) {
        // Not set (a service account, a stripped environment): the shell's folder, as
        // the data folder itself takes it.
        wchar_t shell[MAX_PATH];
        if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, shell)) ||
            !Append(out, capacity, length, shell)) {
            out[0] = L'\0';
            return 0;
        }
    }
    if (!Append(out, capacity, length, L"/Velmora/CrashReporter/")) {
        out[0] = L'\0';
        return 0;
    }
    return length;
}

size_t FormatDumpPath(wchar_t* out, size_t capacity, const wchar_t* folder, const wchar_t* version,
                      const SYSTEMTIME& time)
{
    if (!out || capacity == 0 || !folder || !version)
        return 0;
    out[0] = L'\0';
    size_t length = 0;
    if (!Append(out, capacity, length, folder))
        return 0;
    if (length == 0 || !IsSeparator(out[length - 1])) {
        if (!Append(out, capacity, length, L"/")) {
            out[0] = L'\0';
            return 0;
        }
    }
    // "-YYYYMMDD-hhmmss.dmp", digit by digit: no formatting library on a faulting thread.
    wchar_t stamp[] = L"-00000000-000000.dmp";
    PutDigits(stamp + 1, time.wYear, 4);
    PutDigits(stamp + 5, time.wMonth, 2);
    PutDigits(stamp + 7, time.wDay, 2);
    PutDigits(stamp + 10, time.wHour, 2);
    PutDigits(stamp + 12, time.wMinute, 2);
    PutDigits(stamp + 14, time.wSecond, 2);
    if (!Append(out, capacity, length, version) || !Append(out, capacity, length, stamp)) {
        out[0] = L'\0';
        return 0;
    }
    return length;
}

size_t ToLongPathForm(wchar_t* out, size_t capacity, const wchar_t* path)
{
    if (!out || capacity == 0 || !path)
        return 0;
    out[0] = L'\0';
    const size_t length = wcslen(path);
    size_t written = 0;
    const bool drive = length >= 3 && path[1] == L':' && IsSeparator(path[2]);
    const bool unc = length >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] != L'?';
    if (length < MAX_PATH || wcsncmp(path, L"\\\\?\\", 4) == 0 || (!drive && !unc)) {
        if (!Append(out, capacity, written, path))
            return 0;
        return written;
    }
    const wchar_t* rest = path;
    if (drive) {
        Append(out, capacity, written, L"\\\\?\\");
    } else {
        Append(out, capacity, written, L"\\\\?\\UNC\\");
        rest = path + 2;
    }
    const size_t restLength = wcslen(rest);
    if (written + restLength + 1 > capacity) {
        out[0] = L'\0';
        return 0;
    }
    for (size_t i = 0; i < restLength; ++i)
        out[written + i] = rest[i] == L'/' ? L'\\' : rest[i];
    written += restLength;
    out[written] = L'\0';
    return written;
}

void InstallCrashDumpFilter()
{
    // The folder is found now: a faulting thread should not have to ask the shell.
    if (!CrashDumpFolder(g_folder, kLongPath))
        g_folder[0] = L'\0';
    SetUnhandledExceptionFilter(WriteCrashDump);
}

LONG WINAPI WriteCrashDump(EXCEPTION_POINTERS* exceptionPointers)
{
    // A second fault (another thread, or this filter itself) must not write over the first dump.
    if (InterlockedExchange(&g_dumping, 1) != 0)
        return EXCEPTION_CONTINUE_SEARCH;

    SYSTEMTIME now;
    GetLocalTime(&now);
    if (!g_folder[0] && !CrashDumpFolder(g_folder, kLongPath))
        return EXCEPTION_CONTINUE_SEARCH;
    if (!FormatDumpPath(g_path, kLongPath, g_folder, kVersion, now))
        return EXCEPTION_CONTINUE_SEARCH;
    if (!ToLongPathForm(g_longPath, kLongPath, g_path))
        return EXCEPTION_CONTINUE_SEARCH;
    MakeFolders(g_longPath);

    HANDLE file = CreateFileW(g_longPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return EXCEPTION_CONTINUE_SEARCH;
    MINIDUMP_EXCEPTION_INFORMATION info = {};
    info.ThreadId = GetCurrentThreadId();
    info.ExceptionPointers = exceptionPointers;
    info.ClientPointers = FALSE;
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                      exceptionPointers ? &info : nullptr, nullptr, nullptr);
    CloseHandle(file);
    return EXCEPTION_CONTINUE_SEARCH;
}
