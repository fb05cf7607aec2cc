// The crash dump: the unhandled-exception filter installed by WinMain, and the dump
// writer, a program of its own (CrashDumpWriter.exe) that the filter's start-up makes
// ready to start and that writes the dump of the faulted process from outside. The
// filter runs on the faulting thread and the writer in a process that may be reading a
// process with any of its locks held, so both work in fixed static buffers and system
// calls only: no heap, no C++ library strings, no logging. One dump per process.
#include "app/CrashDump.h"

#include <dbghelp.h>
#include <psapi.h>
#include <shlobj.h>
#include <winternl.h>

#include <cstddef>

#include <cwchar>

#include "utils/ProcessJob.h"
#include "utils/Version.h"

namespace {

constexpr size_t kLongPath = 32768;  // the longest path the system takes in the "\\?\" form

wchar_t g_folder[kLongPath];
wchar_t g_path[kLongPath];
wchar_t g_longPath[kLongPath];
wchar_t g_dir[kLongPath];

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

// The dump is written by a program of its own (the writer, "CrashDumpWriter.exe" beside
// this one), which waits for the fault's signal: from outside, the faulted process is
// read whatever locks its threads hold (the loader's, the heap's), where a writer inside
// it would wait for them. The faulting thread only records its exception in g_request,
// signals the writer and waits for it, with a bound, and then ends the process itself,
// whether the dump came out or not.
//
// Making a process takes tens of milliseconds, and under Wine it holds up the other
// threads of the process that makes it (and the server every process shares) meanwhile:
// the writer is made only once the login window has painted itself
// (ReleaseCrashDumpWriter), or at once by a fault before that, which waits for it. Its
// start is made ready at start-up by a thread of its own, which then waits for either:
// the faulting thread only signals that thread. The one fault before the writer has
// been made that then leaves no dump is one on a thread that holds a lock that making a
// process takes (the process heap's): the process still ends within the wait's bound.
//
// The system makes a new process with its first thread suspended and lets it run only
// at the end of CreateProcess: a program that ends in between (ended from outside, or
// by a fault's bounded wait) would leave the writer suspended for good. So the writer is
// made inside a job of its own that ends it when this process ends, from its creation
// on; once CreateProcess has returned, the job's limit is lifted, and the writer, which
// watches this process itself from then on, may outlive it by the rest of a dump (and
// remove a dump cut off by the end).
constexpr wchar_t kWriterProgram[] = L"CrashDumpWriter.exe";

// How long a faulting thread waits for the dump before it ends the process: the process
// is gone within this (and the few hundred milliseconds the system takes to reach the
// filter) whatever the writer does. A dump the writer has not finished by then is
// removed by the writer, never left under a dump's name.
constexpr DWORD kDumpWaitMs = 3800;

// What the writer reads of the faulted process (ReadProcessMemory at the address it was
// given): the exception's thread and pointers, which stay valid while that thread waits.
struct DumpRequest {
    DWORD threadId;
    EXCEPTION_POINTERS* exceptionPointers;
};
DumpRequest g_request = {};
volatile LONG g_faulted = 0;
HANDLE g_dumpRequested = nullptr;  // set by the first faulting thread
HANDLE g_dumpWritten = nullptr;    // set by the writer once it is done, dump or not
HANDLE g_gaveUp = nullptr;         // set by a faulting thread that stops waiting for the writer
HANDLE g_self = nullptr;           // this process, for the writer to read and to watch
// The writer's process, once it has been started (written once by the starting thread,
// read by faulting threads): a wait for the dump also ends when the writer is gone.
HANDLE volatile g_writer = nullptr;
HANDLE g_writerStart = nullptr;  // the thread that starts the writer; kept for the process's life
HANDLE g_writerWanted = nullptr;  // set once the writer is to be made: the first paint is over, or a fault came
DWORD g_writerPid = 0;
DWORD g_writerError = 0;
volatile LONG g_noWriter = 1;  // not started, or its start failed: a fault has nothing to wait for

// Makes the writer's start ready, waits until it is wanted, and starts it with the
// events and this process's handle as its only inherited handles, and their values and
// the request's address on its command line (the writer's side reads them in this
// order: RunCrashDumpWriter), in a job that ends it with this process until
// CreateProcess has returned.
DWORD WINAPI StartWriterThread(LPVOID)
{
    wchar_t exe[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH * 2);
    if (n == 0 || n >= MAX_PATH * 2) {
        g_writerError = n == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
        InterlockedExchange(&g_noWriter, 1);
        return 0;
    }
    size_t length = n;
    while (length > 0 && !IsSeparator(exe[length - 1]))
        --length;
    exe[length] = L'\0';
    if (!Append(exe, MAX_PATH * 2, length, kWriterProgram)) {
        g_writerError = ERROR_FILENAME_EXCED_RANGE;
        InterlockedExchange(&g_noWriter, 1);
        return 0;
    }
    wchar_t commandLine[MAX_PATH * 2 + 128];
    length = 0;
    const ULONG_PTR numbers[] = {reinterpret_cast<ULONG_PTR>(g_self), reinterpret_cast<ULONG_PTR>(g_dumpRequested),
                                 reinterpret_cast<ULONG_PTR>(g_dumpWritten), reinterpret_cast<ULONG_PTR>(g_gaveUp),
                                 reinterpret_cast<ULONG_PTR>(&g_request)};
    bool fits = Append(commandLine, MAX_PATH * 2 + 128, length, L"\"") &&
                Append(commandLine, MAX_PATH * 2 + 128, length, exe) &&
                Append(commandLine, MAX_PATH * 2 + 128, length, L"\"");
    for (ULONG_PTR number : numbers) {
        wchar_t digits[24];
        size_t at = sizeof(digits) / sizeof(digits[0]);
        digits[--at] = L'\0';
        do {
            digits[--at] = static_cast<wchar_t>(L'0' + number % 10);
            number /= 10;
        } while (number);
        fits = fits && Append(commandLine, MAX_PATH * 2 + 128, length, L" ") &&
               Append(commandLine, MAX_PATH * 2 + 128, length, digits + at);
    }
    if (!fits) {
        g_writerError = ERROR_FILENAME_EXCED_RANGE;
        InterlockedExchange(&g_noWriter, 1);
        return 0;
    }

    HANDLE inherited[] = {g_self, g_dumpRequested, g_dumpWritten, g_gaveUp};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 2, 0, &size);
    HANDLE heap = GetProcessHeap();
    auto* list = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(size ? HeapAlloc(heap, 0, size) : nullptr);
    const bool haveList = list && InitializeProcThreadAttributeList(list, 2, 0, &size) &&
                          UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                    sizeof(inherited), nullptr, nullptr);
    // Made before the wait, like the rest of the start: a fault then only lets it go on.
    // Where the system has no job list (before Windows 10), the writer is made as any
    // process, without the job.
    HANDLE job = haveList ? process_job::MakeEndingJob() : nullptr;
    if (job &&
        !UpdateProcThreadAttribute(list, 0, process_job::kJobListAttribute, &job, sizeof(job), nullptr, nullptr)) {
        CloseHandle(job);
        job = nullptr;
    }
    STARTUPINFOEXW si = {};
    si.StartupInfo.cb = haveList ? sizeof(si) : sizeof(si.StartupInfo);
    si.lpAttributeList = haveList ? list : nullptr;
    // No standard handles: the writer may outlive the program by the time a dump takes,
    // and must not hold the program's output open meanwhile (a pipe its reader waits on).
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION pi = {};
    WaitForSingleObject(g_writerWanted, INFINITE);
    const BOOL started = CreateProcessW(exe, commandLine, nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW | (haveList ? EXTENDED_STARTUPINFO_PRESENT : 0),
                                        nullptr, nullptr, &si.StartupInfo, &pi);
    g_writerError = started ? 0 : GetLastError();
    if (job) {
        // The writer runs (or was never made): it may outlive this process from now on.
        // Closing the job with its limit still set would end the writer at once: when the
        // limit stays, so does the handle, and the writer ends with this process.
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION none = {};
        if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &none, sizeof(none)))
            CloseHandle(job);
    }
    if (haveList)
        DeleteProcThreadAttributeList(list);
    if (list)
        HeapFree(heap, 0, list);
    if (!started) {
        InterlockedExchange(&g_noWriter, 1);
        return 0;
    }
    CloseHandle(pi.hThread);
    g_writerPid = pi.dwProcessId;
    g_writer = pi.hProcess;  // kept for the process's life: a fault waits on it
    return 0;
}

bool StartWriter()
{
    // Inheritable, for the writer only (the start names them as its one inherited list).
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    g_dumpRequested = CreateEventW(&inherit, TRUE, FALSE, nullptr);
    g_dumpWritten = CreateEventW(&inherit, TRUE, FALSE, nullptr);
    g_gaveUp = CreateEventW(&inherit, TRUE, FALSE, nullptr);
    g_writerWanted = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // this process's own
    const DWORD access = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE | SYNCHRONIZE;
    if (!g_dumpRequested || !g_dumpWritten || !g_gaveUp || !g_writerWanted ||
        !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &g_self, access, TRUE, 0)) {
        g_writerError = GetLastError();
        return false;
    }
    // A fault before the writer runs finds the request waiting for it.
    InterlockedExchange(&g_noWriter, 0);
    g_writerStart = CreateThread(nullptr, 64 * 1024, &StartWriterThread, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    if (!g_writerStart) {
        g_writerError = GetLastError();
        InterlockedExchange(&g_noWriter, 1);
        return false;
    }
    return true;
}

// Has the writer write the dump of this fault (the first fault only; a later one, of
// another thread or this one again, waits for that dump), waits for it with a bound, and
// ends the process with the fault's code, as the system would end it. Only events and
// waits: no allocation, no loader, no lock that a thread of the process could hold.
void DumpAndEnd(EXCEPTION_POINTERS* exceptionPointers)
{
    const UINT code = exceptionPointers && exceptionPointers->ExceptionRecord
                          ? static_cast<UINT>(exceptionPointers->ExceptionRecord->ExceptionCode)
                          : static_cast<UINT>(EXCEPTION_NONCONTINUABLE_EXCEPTION);
    if (!g_noWriter) {
        if (InterlockedExchange(&g_faulted, 1) == 0) {
            g_request.threadId = GetCurrentThreadId();
            g_request.exceptionPointers = exceptionPointers;
            MemoryBarrier();
            SetEvent(g_dumpRequested);
        }
        SetEvent(g_writerWanted);  // before the first paint it has not been made yet
        const ULONGLONG deadline = GetTickCount64() + kDumpWaitMs;
        const auto left = [deadline] {
            const ULONGLONG now = GetTickCount64();
            return now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        };
        DWORD wait = WAIT_TIMEOUT;
        if (!g_writer && g_writerStart) {
            // Still to be made, or being made: the dump may come meanwhile, or the start
            // ends (with the writer running, or failed).
            HANDLE waits[2] = {g_dumpWritten, g_writerStart};
            wait = WaitForMultipleObjects(2, waits, FALSE, left());
        }
        if (wait != WAIT_OBJECT_0 && g_writer && !g_noWriter) {
            HANDLE waits[2] = {g_dumpWritten, g_writer};  // the writer's end ends the wait too
            wait = WaitForMultipleObjects(2, waits, FALSE, left());
        }
        if (wait == WAIT_TIMEOUT)
            SetEvent(g_gaveUp);  // what the writer has not finished now is cut off by the end
    }
    TerminateProcess(GetCurrentProcess(), code);
}

// A thread whose stack has overflowed has too little of it left for the search of its
// frames that leads to the unhandled-exception filter (Wine then ends that thread
// silently and the process runs on without it). Such a fault is taken as it is raised.
// Other exceptions go their usual way.
LONG CALLBACK EndOnStackOverflow(EXCEPTION_POINTERS* exceptionPointers)
{
    if (!exceptionPointers || !exceptionPointers->ExceptionRecord ||
        exceptionPointers->ExceptionRecord->ExceptionCode != static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW))
        return EXCEPTION_CONTINUE_SEARCH;
    DumpAndEnd(exceptionPointers);
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void InstallCrashDumpFilter()
{
    // The folder is made now; the writer finds it the same way (it has this process's
    // environment).
    if (CrashDumpFolder(g_folder, kLongPath) && ToLongPathForm(g_longPath, kLongPath, g_folder))
        MakeFolders(g_longPath);
    StartWriter();
    AddVectoredExceptionHandler(1, &EndOnStackOverflow);
    SetUnhandledExceptionFilter(WriteCrashDump);
}

LONG WINAPI WriteCrashDump(EXCEPTION_POINTERS* exceptionPointers)
{
    DumpAndEnd(exceptionPointers);
    return EXCEPTION_CONTINUE_SEARCH;  // not reached: the process has ended
}

void ReleaseCrashDumpWriter()
{
    if (g_writerWanted)
        SetEvent(g_writerWanted);
}

DWORD AwaitCrashDumpWriterStart(DWORD* processId)
{
    if (g_writerStart)
        WaitForSingleObject(g_writerStart, INFINITE);  // the handle stays: a fault waits on it too
    if (processId)
        *processId = g_writerPid;
    return g_writerPid ? 0 : (g_writerError ? g_writerError : ERROR_INVALID_FUNCTION);
}

// ---------------------------------------------------------------------------------
// The writer's side (CrashDumpWriter.exe).
// ---------------------------------------------------------------------------------

namespace {

using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
using SymGetOptionsFn = DWORD(WINAPI*)();
using SymSetOptionsFn = DWORD(WINAPI*)(DWORD);
using SymInitializeWFn = BOOL(WINAPI*)(HANDLE, PCWSTR, BOOL);

// Wine's dump helper lists the modules of the process through the system's module
// functions (EnumProcessModules, then GetModuleInformation, GetModuleBaseNameW and
// GetModuleFileNameExW for each module), each of which walks the process's module list
// from its start, one read of the other process at a time: about a thousand round trips
// to the Wine server for the program's modules, seconds on a loaded machine while the
// faulted process waits. The writer reads the list once, at the fault, and answers those
// calls of the helper from that copy; for any other process they go to the system.
// (Windows' helper lists the modules its own way: there the copy is never asked.)
struct ModuleCopy {
    HMODULE base;
    DWORD size;
    void* entry;
    wchar_t path[MAX_PATH];
    const wchar_t* name;  // the file name in `path`
};
constexpr int kMaxModules = 512;
ModuleCopy g_modules[kMaxModules];
int g_moduleCount = 0;
HANDLE g_modulesOf = nullptr;  // the process they are of, while the dump is written

using EnumProcessModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, LPDWORD);
using GetModuleInformationFn = BOOL(WINAPI*)(HANDLE, HMODULE, LPMODULEINFO, DWORD);
using GetModuleNameFn = DWORD(WINAPI*)(HANDLE, HMODULE, LPWSTR, DWORD);
EnumProcessModulesFn g_enumProcessModules = nullptr;
GetModuleInformationFn g_getModuleInformation = nullptr;
GetModuleNameFn g_getModuleBaseName = nullptr;
GetModuleNameFn g_getModuleFileName = nullptr;

// The start of the loader's records (PEB_LDR_DATA, LDR_DATA_TABLE_ENTRY), as the system
// lays them out for this bitness.
struct LoaderData {
    ULONG length;
    BOOLEAN initialized;
    void* ssHandle;
    LIST_ENTRY inLoadOrder;
};
struct LoaderEntry {
    LIST_ENTRY inLoadOrder;
    LIST_ENTRY inMemoryOrder;
    LIST_ENTRY inInitializationOrder;
    void* base;
    void* entry;
    ULONG size;
    UNICODE_STRING path;
};

bool ReadOf(HANDLE process, const void* at, void* out, SIZE_T size)
{
    SIZE_T read = 0;
    return ReadProcessMemory(process, at, out, size, &read) && read == size;
}

// Copies the module list of `process` in load order; the copy is used only when whole.
void CopyModuleList(HANDLE process)
{
    g_modulesOf = nullptr;
    g_moduleCount = 0;
    PROCESS_BASIC_INFORMATION basic = {};
    void* loader = nullptr;
    LoaderData data = {};
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof(basic), nullptr) != 0 ||
        !ReadOf(process, reinterpret_cast<const char*>(basic.PebBaseAddress) + offsetof(PEB, Ldr), &loader,
                sizeof(loader)) ||
        !loader || !ReadOf(process, loader, &data, sizeof(data)))
        return;
    const void* head = static_cast<const char*>(loader) + offsetof(LoaderData, inLoadOrder);
    for (const LIST_ENTRY* at = data.inLoadOrder.Flink; at != head; ) {
        LoaderEntry entry = {};
        if (!at || g_moduleCount == kMaxModules || !ReadOf(process, at, &entry, sizeof(entry)))
            return;
        ModuleCopy& copy = g_modules[g_moduleCount];
        copy.base = static_cast<HMODULE>(entry.base);
        copy.size = entry.size;
        copy.entry = entry.entry;
        const SIZE_T length = (entry.path.Length / sizeof(wchar_t) < MAX_PATH) ? entry.path.Length / sizeof(wchar_t) : 0;
        if (length && !ReadOf(process, entry.path.Buffer, copy.path, length * sizeof(wchar_t)))
            return;
        copy.path[length] = L'\0';
        copy.name = copy.path;
        for (const wchar_t* c = copy.path; *c; ++c) {
            if (IsSeparator(*c))
                copy.name = c + 1;
        }
        ++g_moduleCount;
        at = entry.inLoadOrder.Flink;
    }
    g_modulesOf = process;
}

const ModuleCopy* CopyOf(HANDLE process, HMODULE module)
{
    if (process != g_modulesOf)
        return nullptr;
    for (int i = 0; i < g_moduleCount; ++i) {
        if (g_modules[i].base == module)
            return &g_modules[i];
    }
    return nullptr;
}

BOOL WINAPI EnumProcessModulesFromCopy(HANDLE process, HMODULE* modules, DWORD bytes, LPDWORD needed)
{
    if (process != g_modulesOf)
        return g_enumProcessModules(process, modules, bytes, needed);
    for (DWORD i = 0; i < static_cast<DWORD>(g_moduleCount) && i < bytes / sizeof(HMODULE); ++i)
        modules[i] = g_modules[i].base;
    *needed = static_cast<DWORD>(g_moduleCount * sizeof(HMODULE));
    return TRUE;
}

BOOL WINAPI GetModuleInformationFromCopy(HANDLE process, HMODULE module, LPMODULEINFO info, DWORD bytes)
{
    const ModuleCopy* copy = CopyOf(process, module);
    if (!copy)
        return g_getModuleInformation(process, module, info, bytes);
    if (bytes < sizeof(MODULEINFO)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->lpBaseOfDll = copy->base;
    info->SizeOfImage = copy->size;
    info->EntryPoint = copy->entry;
    return TRUE;
}

// As the system's functions: as much of the name as fits, with its terminating zero;
// the number of characters copied.
DWORD CopyName(const wchar_t* name, LPWSTR out, DWORD size)
{
    if (!out || size == 0)
        return 0;
    DWORD n = 0;
    for (; name[n] && n + 1 < size; ++n)
        out[n] = name[n];
    out[n] = L'\0';
    return n;
}

DWORD WINAPI GetModuleBaseNameFromCopy(HANDLE process, HMODULE module, LPWSTR name, DWORD size)
{
    const ModuleCopy* copy = CopyOf(process, module);
    return copy ? CopyName(copy->name, name, size) : g_getModuleBaseName(process, module, name, size);
}

DWORD WINAPI GetModuleFileNameFromCopy(HANDLE process, HMODULE module, LPWSTR name, DWORD size)
{
    const ModuleCopy* copy = CopyOf(process, module);
    return copy ? CopyName(copy->path, name, size) : g_getModuleFileName(process, module, name, size);
}

// Wine's helper also reads the memory it puts in the dump (the threads' stacks) a
// kilobyte at a time, one round trip each: two thousand for the 2 MB of an overflowed
// stack. A read that goes on where the last one ended reads ahead, up to 64 KB of the
// same region, and the reads that follow are answered from there.
constexpr SIZE_T kReadAhead = 64 * 1024;
BYTE g_ahead[kReadAhead];
ULONG_PTR g_aheadStart = 0;
SIZE_T g_aheadSize = 0;
ULONG_PTR g_lastReadEnd = 0;
HANDLE g_readingAhead = nullptr;  // the process read ahead of, while the dump is written
using ReadProcessMemoryFn = BOOL(WINAPI*)(HANDLE, LPCVOID, LPVOID, SIZE_T, SIZE_T*);
ReadProcessMemoryFn g_readProcessMemory = nullptr;

BOOL WINAPI ReadProcessMemoryAhead(HANDLE process, LPCVOID at, LPVOID out, SIZE_T size, SIZE_T* read)
{
    const ULONG_PTR start = reinterpret_cast<ULONG_PTR>(at);
    if (process != g_readingAhead || size == 0 || size > kReadAhead)
        return g_readProcessMemory(process, at, out, size, read);
    const bool streaming = start == g_lastReadEnd;
    g_lastReadEnd = start + size;
    const bool ahead = start >= g_aheadStart && start - g_aheadStart <= g_aheadSize &&
                       size <= g_aheadSize - (start - g_aheadStart);
    if (!ahead) {
        MEMORY_BASIC_INFORMATION region = {};
        SIZE_T got = 0;
        if (!streaming || !VirtualQueryEx(process, at, &region, sizeof(region)) || region.State != MEM_COMMIT)
            return g_readProcessMemory(process, at, out, size, read);
        const ULONG_PTR regionEnd = reinterpret_cast<ULONG_PTR>(region.BaseAddress) + region.RegionSize;
        const SIZE_T length = regionEnd - start < kReadAhead ? regionEnd - start : kReadAhead;
        g_aheadSize = 0;
        if (length < size || !g_readProcessMemory(process, at, g_ahead, length, &got) || got != length)
            return g_readProcessMemory(process, at, out, size, read);
        g_aheadStart = start;
        g_aheadSize = length;
    }
    memcpy(out, g_ahead + (start - g_aheadStart), size);
    if (read)
        *read = size;
    return TRUE;
}

// Points the imports of `module` that go to `original` at `replacement`.
void RedirectImports(HMODULE module, const void* original, const void* replacement)
{
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (!original || dos->e_magic != IMAGE_DOS_SIGNATURE)
        return;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (nt->Signature != IMAGE_NT_SIGNATURE || !imports.VirtualAddress)
        return;
    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name; ++library) {
        for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk); slot->u1.Function; ++slot) {
            if (slot->u1.Function != reinterpret_cast<ULONG_PTR>(original))
                continue;
            DWORD protection = 0;
            if (VirtualProtect(&slot->u1.Function, sizeof(slot->u1.Function), PAGE_READWRITE, &protection)) {
                slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
                VirtualProtect(&slot->u1.Function, sizeof(slot->u1.Function), protection, &protection);
            }
        }
    }
}

// Has the dump helper ask the copy of the module list for the modules, and read ahead.
void ListModulesFromCopy(HMODULE helper)
{
    HMODULE system = GetModuleHandleW(L"kernel32.dll");
    g_readProcessMemory = reinterpret_cast<ReadProcessMemoryFn>(GetProcAddress(system, "ReadProcessMemory"));
    if (g_readProcessMemory)
        RedirectImports(helper, reinterpret_cast<const void*>(g_readProcessMemory),
                        reinterpret_cast<const void*>(&ReadProcessMemoryAhead));
    g_enumProcessModules = reinterpret_cast<EnumProcessModulesFn>(GetProcAddress(system, "K32EnumProcessModules"));
    g_getModuleInformation = reinterpret_cast<GetModuleInformationFn>(GetProcAddress(system, "K32GetModuleInformation"));
    g_getModuleBaseName = reinterpret_cast<GetModuleNameFn>(GetProcAddress(system, "K32GetModuleBaseNameW"));
    g_getModuleFileName = reinterpret_cast<GetModuleNameFn>(GetProcAddress(system, "K32GetModuleFileNameExW"));
    if (!g_enumProcessModules || !g_getModuleInformation || !g_getModuleBaseName || !g_getModuleFileName)
        return;
    RedirectImports(helper, reinterpret_cast<const void*>(g_enumProcessModules),
                    reinterpret_cast<const void*>(&EnumProcessModulesFromCopy));
    RedirectImports(helper, reinterpret_cast<const void*>(g_getModuleInformation),
                    reinterpret_cast<const void*>(&GetModuleInformationFromCopy));
    RedirectImports(helper, reinterpret_cast<const void*>(g_getModuleBaseName),
                    reinterpret_cast<const void*>(&GetModuleBaseNameFromCopy));
    RedirectImports(helper, reinterpret_cast<const void*>(g_getModuleFileName),
                    reinterpret_cast<const void*>(&GetModuleFileNameFromCopy));
}

// Loads the dump helper from the system folder (never from beside the program or the
// current folder) and prepares its symbol handler for `process`, without reading any
// module's debug information: otherwise the dump first loads the symbols of every
// module of the process (Wine's does, which takes from half a minute to minutes).
MiniDumpWriteDumpFn LoadDumpHelper(HANDLE process)
{
    wchar_t path[MAX_PATH];
    const UINT n = GetSystemDirectoryW(path, MAX_PATH);
    size_t length = n;
    if (n == 0 || n >= MAX_PATH || !Append(path, MAX_PATH, length, L"\\dbghelp.dll"))
        return nullptr;
    // Wine's helper also lists the host system's libraries behind the process (a stream
    // of its own that Windows dumps do not have), opening each of them at the dump: that
    // takes seconds on a loaded machine, while the faulted process waits. Windows' helper
    // does not know the variable.
    SetEnvironmentVariableW(L"DBGHELP_NOLIVE", L"1");
    HMODULE helper = LoadLibraryW(path);  // stays loaded for the process
    if (!helper)
        return nullptr;
    auto getOptions = reinterpret_cast<SymGetOptionsFn>(GetProcAddress(helper, "SymGetOptions"));
    auto setOptions = reinterpret_cast<SymSetOptionsFn>(GetProcAddress(helper, "SymSetOptions"));
    auto initialize = reinterpret_cast<SymInitializeWFn>(GetProcAddress(helper, "SymInitializeW"));
    if (getOptions && setOptions)
        setOptions(getOptions() | SYMOPT_DEFERRED_LOADS);
    if (initialize)
        initialize(process, nullptr, FALSE);
    ListModulesFromCopy(helper);
    return reinterpret_cast<MiniDumpWriteDumpFn>(GetProcAddress(helper, "MiniDumpWriteDump"));
}

// The next number of the command line; false when there is none.
bool NextNumber(const wchar_t*& at, unsigned long long* value)
{
    while (*at == L' ' || *at == L'\t')
        ++at;
    if (*at < L'0' || *at > L'9')
        return false;
    wchar_t* end = nullptr;
    *value = wcstoull(at, &end, 10);
    at = end;
    return true;
}

// Writes the dump of `process` under "<name>.part" and gives it its name once whole: a
// dump is whole when the writer finished before the faulted process gave up waiting for
// it (and while it was still there to be read). Anything else is removed.
void WriteDump(MiniDumpWriteDumpFn miniDumpWriteDump, HANDLE process, HANDLE gaveUp, const DumpRequest& request)
{
    if (!g_folder[0] && !CrashDumpFolder(g_folder, kLongPath))
        return;
    SYSTEMTIME now;
    GetLocalTime(&now);  // as the writer is woken: the time of the fault
    if (!FormatDumpPath(g_path, kLongPath, g_folder, kBrisvaneVersionWide, now) ||
        !ToLongPathForm(g_longPath, kLongPath, g_path))
        return;
    size_t length = wcslen(g_longPath);
    wmemcpy(g_dir, g_longPath, length + 1);
    if (!Append(g_dir, kLongPath, length, L".part"))
        return;
    MakeFolders(g_dir);  // made at the program's start; again in case it was removed since
    HANDLE file = CreateFileW(g_dir, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    CopyModuleList(process);
    g_aheadSize = 0;
    g_lastReadEnd = 0;
    g_readingAhead = process;
    MINIDUMP_EXCEPTION_INFORMATION info = {};
    info.ThreadId = request.threadId;
    info.ExceptionPointers = request.exceptionPointers;
    info.ClientPointers = TRUE;  // the pointers are the faulted process's
    const BOOL written = miniDumpWriteDump(process, GetProcessId(process), file, MiniDumpNormal,
                                           request.exceptionPointers ? &info : nullptr, nullptr, nullptr);
    g_modulesOf = g_readingAhead = nullptr;
    const bool inTime =
        WaitForSingleObject(gaveUp, 0) == WAIT_TIMEOUT && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(file);
    if (!written || !inTime || !MoveFileExW(g_dir, g_longPath, MOVEFILE_REPLACE_EXISTING))
        DeleteFileW(g_dir);
}

}  // namespace

int RunCrashDumpWriter(const wchar_t* commandLine)
{
    // The program's own name, quoted or not, then the five numbers.
    const wchar_t* at = commandLine ? commandLine : L"";
    if (*at == L'"') {
        at = wcschr(at + 1, L'"');
        at = at ? at + 1 : L"";
    } else {
        while (*at && *at != L' ' && *at != L'\t')
            ++at;
    }
    unsigned long long process = 0, requested = 0, written = 0, gaveUp = 0, address = 0;
    if (!NextNumber(at, &process) || !NextNumber(at, &requested) || !NextNumber(at, &written) ||
        !NextNumber(at, &gaveUp) || !NextNumber(at, &address))
        return 2;
    const HANDLE program = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(process));
    const HANDLE requestedEvent = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(requested));
    const HANDLE writtenEvent = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(written));
    const HANDLE gaveUpEvent = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(gaveUp));

    const MiniDumpWriteDumpFn miniDumpWriteDump = LoadDumpHelper(program);
    CrashDumpFolder(g_folder, kLongPath);
    // Ends with the program: a fault's request, or the program's end without one.
    HANDLE waits[2] = {requestedEvent, program};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0)
        return 0;
    DumpRequest request = {};
    SIZE_T read = 0;
    if (miniDumpWriteDump &&
        ReadProcessMemory(program, reinterpret_cast<const void*>(static_cast<ULONG_PTR>(address)), &request,
                          sizeof(request), &read) &&
        read == sizeof(request))
        WriteDump(miniDumpWriteDump, program, gaveUpEvent, request);
    SetEvent(writtenEvent);
    return 0;
}
