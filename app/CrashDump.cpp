// The crash dump writer installed by WinMain as the unhandled-exception filter. The
// filter runs on the faulting thread and a writer thread made at start-up writes the
// dump, so both work in fixed static buffers and system calls only: no heap, no C++
// library strings, no logging. One dump per process.
#include "app/CrashDump.h"

#include <dbghelp.h>
#include <shlobj.h>

#include <cwchar>

#include "utils/Version.h"

namespace {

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

namespace {

// How long the faulting thread waits for the dump writer before it lets the fault go on
// (the process then ends, with what the writer had written).
constexpr DWORD kDumpWaitMs = 60000;

// The dump writer: a thread made at start-up that waits for a fault. It has a sound
// stack of its own (the faulting thread's may be exhausted or broken), and it is
// there already when the process is down (no thread needs to start then, which a fault
// under the loader lock would not allow).
EXCEPTION_POINTERS* g_exceptionPointers = nullptr;
DWORD g_faultingThreadId = 0;
HANDLE g_dumpRequested = nullptr;
HANDLE g_dumpWritten = nullptr;

void WriteDumpFile()
{
    HANDLE file = CreateFileW(g_longPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    MINIDUMP_EXCEPTION_INFORMATION info = {};
    info.ThreadId = g_faultingThreadId;
    info.ExceptionPointers = g_exceptionPointers;
    info.ClientPointers = FALSE;
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                      g_exceptionPointers ? &info : nullptr, nullptr, nullptr);
    CloseHandle(file);
}

DWORD WINAPI DumpWriterThread(LPVOID)
{
    WaitForSingleObject(g_dumpRequested, INFINITE);
    WriteDumpFile();
    SetEvent(g_dumpWritten);
    return 0;
}

void StartDumpWriter()
{
    g_dumpRequested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_dumpWritten = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE writer = g_dumpRequested && g_dumpWritten
                        ? CreateThread(nullptr, 1024 * 1024, &DumpWriterThread, nullptr,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)
                        : nullptr;
    if (writer) {
        CloseHandle(writer);
        return;
    }
    // No writer: the faulting thread writes the dump itself.
    if (g_dumpRequested)
        CloseHandle(g_dumpRequested);
    if (g_dumpWritten)
        CloseHandle(g_dumpWritten);
    g_dumpRequested = g_dumpWritten = nullptr;
}

}  // namespace

void InstallCrashDumpFilter()
{
    // The folder is found now: a faulting thread should not have to ask the shell.
    if (!CrashDumpFolder(g_folder, kLongPath))
        g_folder[0] = L'\0';
    // The symbol handler is set up now, without reading any module's debug information:
    // otherwise the dump writer first loads the symbols of every module of the process
    // (Wine's does, which takes from half a minute to minutes) while the process is down.
    SymSetOptions(SymGetOptions() | SYMOPT_DEFERRED_LOADS);
    SymInitializeW(GetCurrentProcess(), nullptr, FALSE);
    StartDumpWriter();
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
    if (!FormatDumpPath(g_path, kLongPath, g_folder, kBrisvaneVersionWide, now))
        return EXCEPTION_CONTINUE_SEARCH;
    if (!ToLongPathForm(g_longPath, kLongPath, g_path))
        return EXCEPTION_CONTINUE_SEARCH;
    MakeFolders(g_longPath);

    g_exceptionPointers = exceptionPointers;
    g_faultingThreadId = GetCurrentThreadId();
    if (g_dumpRequested && g_dumpWritten) {
        // The writer reads the faulting thread's state while this thread waits; the
        // wait has a bound, so that a dump writer that never returns cannot keep the
        // faulted process alive.
        SetEvent(g_dumpRequested);
        WaitForSingleObject(g_dumpWritten, kDumpWaitMs);
    } else {
        WriteDumpFile();
    }
    return EXCEPTION_CONTINUE_SEARCH;
}
