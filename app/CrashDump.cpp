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
// under the loader lock would not allow). It loads the dump helper and sets up the
// symbol handler as it starts, off the UI thread, so that nothing at the fault needs
// the loader. The faulting thread only records its exception and wakes the writer,
// which reads the time, names the file and writes it.
EXCEPTION_POINTERS* g_exceptionPointers = nullptr;
volatile DWORD g_faultingThreadId = 0;
volatile DWORD g_writerThreadId = 0;
volatile LONG g_dumpDone = 0;  // written by a faulting thread that had no writer to wake
HANDLE g_dumpRequested = nullptr;
HANDLE g_dumpWritten = nullptr;

using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
using SymGetOptionsFn = DWORD(WINAPI*)();
using SymSetOptionsFn = DWORD(WINAPI*)(DWORD);
using SymInitializeWFn = BOOL(WINAPI*)(HANDLE, PCWSTR, BOOL);
MiniDumpWriteDumpFn g_miniDumpWriteDump = nullptr;

// Loads the dump helper from the system folder (never from beside the program or the
// current folder) and prepares its symbol handler. Without it no dump can be written.
void LoadDumpHelper()
{
    wchar_t path[MAX_PATH];
    const UINT n = GetSystemDirectoryW(path, MAX_PATH);
    size_t length = n;
    if (n == 0 || n >= MAX_PATH || !Append(path, MAX_PATH, length, L"\\dbghelp.dll"))
        return;
    HMODULE helper = LoadLibraryW(path);  // stays loaded for the process
    if (!helper)
        return;
    g_miniDumpWriteDump = reinterpret_cast<MiniDumpWriteDumpFn>(GetProcAddress(helper, "MiniDumpWriteDump"));
    // Set up now, without reading any module's debug information: otherwise the writer
    // first loads the symbols of every module of the process (Wine's does, which takes
    // from half a minute to minutes) while the process is down.
    auto getOptions = reinterpret_cast<SymGetOptionsFn>(GetProcAddress(helper, "SymGetOptions"));
    auto setOptions = reinterpret_cast<SymSetOptionsFn>(GetProcAddress(helper, "SymSetOptions"));
    auto initialize = reinterpret_cast<SymInitializeWFn>(GetProcAddress(helper, "SymInitializeW"));
    if (getOptions && setOptions)
        setOptions(getOptions() | SYMOPT_DEFERRED_LOADS);
    if (initialize)
        initialize(GetCurrentProcess(), nullptr, FALSE);
}

// Names the dump by the local time (read as the writer is woken, so the time of the
// fault) and writes it.
void WriteDumpFile()
{
    if (!g_miniDumpWriteDump || (!g_folder[0] && !CrashDumpFolder(g_folder, kLongPath)))
        return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    if (!FormatDumpPath(g_path, kLongPath, g_folder, kBrisvaneVersionWide, now) || !ToLongPathForm(g_longPath, kLongPath, g_path))
        return;
    MakeFolders(g_longPath);  // made at start; again in case it was removed since
    HANDLE file = CreateFileW(g_longPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    MINIDUMP_EXCEPTION_INFORMATION info = {};
    info.ThreadId = g_faultingThreadId;
    info.ExceptionPointers = g_exceptionPointers;
    info.ClientPointers = FALSE;
    g_miniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                        g_exceptionPointers ? &info : nullptr, nullptr, nullptr);
    CloseHandle(file);
}

DWORD WINAPI DumpWriterThread(LPVOID)
{
    LoadDumpHelper();
    WaitForSingleObject(g_dumpRequested, INFINITE);
    WriteDumpFile();
    SetEvent(g_dumpWritten);
    return 0;
}

void StartDumpWriter()
{
    g_dumpRequested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_dumpWritten = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD writerId = 0;
    HANDLE writer = g_dumpRequested && g_dumpWritten
                        ? CreateThread(nullptr, 1024 * 1024, &DumpWriterThread, nullptr,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, &writerId)
                        : nullptr;
    if (writer) {
        g_writerThreadId = writerId;
        CloseHandle(writer);
        return;
    }
    // No writer: the faulting thread writes the dump itself, with the helper loaded here.
    if (g_dumpRequested)
        CloseHandle(g_dumpRequested);
    if (g_dumpWritten)
        CloseHandle(g_dumpWritten);
    g_dumpRequested = g_dumpWritten = nullptr;
    LoadDumpHelper();
}

// A fault of another thread while the dump is being written waits for it (with the same
// bound): once its handler returns, the system ends the process, writer and all, and
// the dump would be left cut off or empty. The thread the dump is for, and the writer
// itself, faulting again, do not wait: what they would wait for is their own work.
void WaitForDumpInProgress()
{
    const DWORD self = GetCurrentThreadId();
    if (self == g_faultingThreadId || self == g_writerThreadId)
        return;
    if (g_dumpWritten) {
        WaitForSingleObject(g_dumpWritten, kDumpWaitMs);
        return;
    }
    // No writer: the first faulting thread writes the dump itself.
    const ULONGLONG end = GetTickCount64() + kDumpWaitMs;
    while (!g_dumpDone && GetTickCount64() < end)
        Sleep(10);
}

// Has the writer write the dump of this fault, waiting for it (with a bound, so that a
// writer that never returns cannot keep the faulted process alive). A second fault
// (another thread, or this thread again) does not write over the first dump; another
// thread waits until it is out.
void DumpOnce(EXCEPTION_POINTERS* exceptionPointers)
{
    if (InterlockedExchange(&g_dumping, 1) != 0) {
        WaitForDumpInProgress();
        return;
    }
    g_exceptionPointers = exceptionPointers;
    g_faultingThreadId = GetCurrentThreadId();
    if (g_dumpRequested && g_dumpWritten) {
        SetEvent(g_dumpRequested);
        WaitForSingleObject(g_dumpWritten, kDumpWaitMs);
    } else {
        WriteDumpFile();
        g_dumpDone = 1;
    }
}

// A thread whose stack has overflowed has too little of it left for the search of its
// frames that leads to the unhandled-exception filter (Wine then ends that thread
// silently and the process runs on without it). Such a fault is taken as it is raised:
// the dump is written (or, when another fault's dump is under way, waited for) and the
// process ends with the fault's code, as the system would end it. Other exceptions go
// their usual way.
LONG CALLBACK EndOnStackOverflow(EXCEPTION_POINTERS* exceptionPointers)
{
    if (!exceptionPointers || !exceptionPointers->ExceptionRecord ||
        exceptionPointers->ExceptionRecord->ExceptionCode != static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW))
        return EXCEPTION_CONTINUE_SEARCH;
    DumpOnce(exceptionPointers);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(EXCEPTION_STACK_OVERFLOW));
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void InstallCrashDumpFilter()
{
    // The folder is found and made now: a faulting thread should not have to ask the
    // shell or the file system.
    if (CrashDumpFolder(g_folder, kLongPath) && ToLongPathForm(g_longPath, kLongPath, g_folder))
        MakeFolders(g_longPath);
    else
        g_folder[0] = L'\0';
    StartDumpWriter();
    AddVectoredExceptionHandler(1, &EndOnStackOverflow);
    SetUnhandledExceptionFilter(WriteCrashDump);
}

LONG WINAPI WriteCrashDump(EXCEPTION_POINTERS* exceptionPointers)
{
    DumpOnce(exceptionPointers);
    return EXCEPTION_CONTINUE_SEARCH;
}
