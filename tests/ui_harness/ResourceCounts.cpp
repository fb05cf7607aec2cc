// Resource counters for the leak tests. Calling thread only for the window
// count; the others are process-wide.
#include "tests/ui_harness/ResourceCounts.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

namespace UiTest {

namespace {

// The data parameter is the address of the int that ThreadWindowCount owns. Returning TRUE keeps
// the enumeration going; FALSE would end it early and give too low a count.
BOOL CALLBACK CountChild(HWND, LPARAM data)
{
    ++*reinterpret_cast<int*>(data);
    return TRUE;
}

// Adds the top-level window itself, then hands the same counter on for its descendants: a window
// with three descendants adds four.
BOOL CALLBACK CountTopLevel(HWND hwnd, LPARAM data)
{
    ++*reinterpret_cast<int*>(data);
    ::EnumChildWindows(hwnd, &CountChild, data);  // every descendant, not just the first level
    return TRUE;
}

// The handle table the system maps into every process (PEB field
// GdiSharedHandleTable): one cell per handle index, a non-zero type marks one
// in use. Null where there is none.
struct GdiCell {
    void* kernelObject;
    uint16_t processId;
    uint16_t count;
    uint16_t upper;
    uint16_t type;
    void* userObject;
};
// Cells are read by raw layout, here and out of other processes, so the size has to match the
// system's: 8 + 4 * 2 + 8 = 24 bytes with 64-bit pointers, 4 + 4 * 2 + 4 = 16 with 32-bit ones.
static_assert(sizeof(GdiCell) == (sizeof(void*) == 8 ? 24 : 16), "GDI handle cell");
constexpr int kGdiCells = 0x10000;

// Follows the pointer stored in the PEB at an offset that depends on the pointer size. The table
// belongs to the system: callers just read it, and must check for null first.
const GdiCell* GdiHandleTable()
{
    const uint8_t* peb = reinterpret_cast<const uint8_t*>(NtCurrentTeb()->ProcessEnvironmentBlock);
    const size_t tableOffset = sizeof(void*) == 8 ? 0xF8 : 0x94;
    return *reinterpret_cast<const GdiCell* const*>(peb + tableOffset);
}

// The same table of another process, read through its PEB; -1 when unreadable.
int RemoteGdiObjectCount(HANDLE process)
{
    PROCESS_BASIC_INFORMATION info = {};
    ULONG length = 0;
    // An NTSTATUS of 0 is success. The PEB address it yields is valid in the other process, not in
    // this one.
    if (::NtQueryInformationProcess(process, ProcessBasicInformation, &info, sizeof(info), &length) != 0 ||
        !info.PebBaseAddress)
        return -1;
    // The offset is chosen by this build's own pointer size, so the process looked at has to be of
    // the same bitness.
    const size_t tableOffset = sizeof(void*) == 8 ? 0xF8 : 0x94;
    // This receives an address in the other process's memory. It must not be dereferenced here,
    // just handed back to ReadProcessMemory.
    const GdiCell* remoteTable = nullptr;
    SIZE_T read = 0;
    if (!::ReadProcessMemory(process, reinterpret_cast<const uint8_t*>(info.PebBaseAddress) + tableOffset,
                             &remoteTable, sizeof(remoteTable), &read) ||
        read != sizeof(remoteTable) || !remoteTable)
        return -1;
    // The whole table is copied in one read, 65536 * 24 bytes or 1.5 MB in a 64-bit build, hence
    // the heap. A short read gives -1 rather than a count of part of the table.
    std::vector<GdiCell> cells(kGdiCells);
    if (!::ReadProcessMemory(process, remoteTable, cells.data(), cells.size() * sizeof(GdiCell), &read) ||
        read != cells.size() * sizeof(GdiCell))
        return -1;
    int inUse = 0;
    for (const GdiCell& cell : cells)
        if (cell.type != 0)
            ++inUse;
    return inUse;
}

// Handle values of another process that can be duplicated, probed lowest first
// until a long run of unused values.
int RemoteKernelHandleCount(HANDLE process)
{
    int valid = 0;
    int misses = 0;
    // Starts at 4 and steps by 4. A hit clears the misses, so gaps of up to 1023 unused values are
    // bridged: with 0x100 as the highest handle, the loop ends after probing 0x1100.
    for (uintptr_t value = 4; misses < 1024; value += 4) {
        HANDLE copy = nullptr;
        // The duplicate is closed at once, so that probing leaves no extra handles in this process
        // and does not disturb its own leak counts.
        if (::DuplicateHandle(process, reinterpret_cast<HANDLE>(value), ::GetCurrentProcess(), &copy, 0, FALSE,
                              DUPLICATE_SAME_ACCESS)) {
            ::CloseHandle(copy);
            ++valid;
            misses = 0;
        } else if (::GetLastError() == ERROR_INVALID_HANDLE) {
            ++misses;
        } else {
            ++valid;  // a handle that exists but may not be copied (access)
            misses = 0;
        }
    }
    return valid;
}

// Returns string literals, so nothing is to be freed. GetObjectType's 0 for a handle it does not
// recognise ends up as "other".
const char* GdiTypeName(DWORD type)
{
    switch (type) {
    case OBJ_PEN: case OBJ_EXTPEN: return "pen";
    case OBJ_BRUSH: return "brush";
    case OBJ_DC: return "DC";
    case OBJ_MEMDC: return "memory DC";
    case OBJ_PAL: return "palette";
    case OBJ_FONT: return "font";
    case OBJ_BITMAP: return "bitmap";
    case OBJ_REGION: return "region";
    default: return "other";
    }
}

}  // namespace

int GdiObjectCount()
{
    // GetGuiResources also returns 0 on failure, so just a positive answer is taken. Otherwise the
    // table is counted, and -1 says that there is no table either.
    const int reported = static_cast<int>(::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS));
    if (reported > 0)
        return reported;
    const GdiCell* cells = GdiHandleTable();
    if (!cells)
        return -1;
    int inUse = 0;
    for (int i = 0; i < kGdiCells; ++i)
        if (cells[i].type != 0)
            ++inUse;
    return inUse;
}

std::vector<HGDIOBJ> GdiObjectsInUse()
{
    std::vector<HGDIOBJ> out;
    const GdiCell* cells = GdiHandleTable();
    if (!cells)
        return out;
    // A handle is the cell's index in the low word and its upper field in the high word: index
    // 0x12 with upper 0x2A0A gives 0x2A0A0012.
    for (int i = 0; i < kGdiCells; ++i)
        if (cells[i].type != 0)
            out.push_back(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(i | (cells[i].upper << 16))));
    return out;
}

// Compares by handle value alone, so an object deleted and replaced under the same value is not
// reported, nor are objects that have gone.
std::string DescribeNewGdiObjects(const std::vector<HGDIOBJ>& before)
{
    std::map<std::string, int> byType;
    int total = 0;
    for (HGDIOBJ object : GdiObjectsInUse()) {
        if (std::find(before.begin(), before.end(), object) != before.end())
            continue;
        ++byType[GdiTypeName(::GetObjectType(object))];
        ++total;
    }
    std::string out = std::to_string(total) + " new";
    // The first type follows a colon and later ones a comma. With nothing new the loop does not
    // run and the text is just "0 new".
    const char* separator = ": ";
    for (const auto& entry : byType) {
        out += separator + std::to_string(entry.second) + " " + entry.first;
        separator = ", ";
    }
    return out;
}

int KernelHandleCount()
{
    DWORD count = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count > 0)
        return static_cast<int>(count);
    // Handle values are multiples of four handed out lowest first: probe
    // them until a long run of unused values.
    int valid = 0;
    int misses = 0;
    for (uintptr_t value = 4; misses < 1024; value += 4) {
        // The flags are not used; the call serves as a test of validity that leaves the handle as
        // it is.
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++valid;
            misses = 0;
        } else {
            ++misses;
        }
    }
    return valid;
}

// Probes in the same way as the fallback of KernelHandleCount, since GetProcessHandleCount gives a
// number but not the values. The result is in ascending order.
std::vector<HANDLE> KernelHandlesInUse()
{
    std::vector<HANDLE> out;
    int misses = 0;
    for (uintptr_t value = 4; misses < 1024; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            out.push_back(reinterpret_cast<HANDLE>(value));
            misses = 0;
        } else {
            ++misses;
        }
    }
    return out;
}

namespace {

// A UNICODE_STRING that NtQueryObject wrote into `buffer`, as UTF-8.
std::string Utf8Of(const UNICODE_STRING& text)
{
    if (!text.Buffer || text.Length == 0)
        return std::string();
    // Length is in bytes and the text need not end in a null, so the count is passed on: 10 bytes
    // are the 5 characters of "Event".
    const int chars = static_cast<int>(text.Length / sizeof(wchar_t));
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.Buffer, chars, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.Buffer, chars, &out[0], size, nullptr, nullptr);
    return out;
}

// NtQueryEvent's basic record: the kind (0 manual-reset, 1 auto-reset) and the state.
struct EventBasicInformation {
    int type;
    LONG state;
};
// winternl.h does not declare this ntdll function. The C linkage makes the name match the export,
// and information class 0 is the basic record above.
extern "C" NTSTATUS NTAPI NtQueryEvent(HANDLE event, int informationClass, PVOID information, ULONG length,
                                       PULONG returned);

// "Event", "File \\Device\\...", "Key \\REGISTRY\\..." for one handle of this process;
// an event tells its kind and state, a thread its id.
std::string DescribeKernelHandle(HANDLE handle)
{
    // Aligned because records holding pointers are written into it. The names inside those records
    // point into this same buffer, so each is converted to its own string before the next query
    // overwrites it.
    alignas(8) unsigned char buffer[4096];
    ULONG length = 0;
    std::string text = "?";
    // Negative NTSTATUS values are errors; on one the type stays "?" and the name is still asked
    // for.
    if (::NtQueryObject(handle, ObjectTypeInformation, buffer, sizeof(buffer) - sizeof(wchar_t), &length) >= 0)
        text = Utf8Of(reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(buffer)->TypeName);
    EventBasicInformation event = {};
    if (text == "Event" && NtQueryEvent(handle, 0, &event, sizeof(event), nullptr) >= 0)
        text += std::string(event.type == 0 ? " (manual-reset" : " (auto-reset") + (event.state ? ", set)" : ", not set)");
    if (text == "Thread")
        text += " " + std::to_string(::GetThreadId(handle));
    length = 0;
    if (::NtQueryObject(handle, ObjectNameInformation, buffer,
                        sizeof(buffer) - sizeof(wchar_t), &length) >= 0) {
        const std::string name = Utf8Of(reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer)->Name);
        if (!name.empty())
            text += " " + name;
    }
    return text;
}

}  // namespace

// Yields, for example, "1 new, 2 closed: 0x1a4 Event (auto-reset, not set)". A value closed and
// then given to another object counts as neither new nor closed.
std::string DescribeNewKernelHandles(const std::vector<HANDLE>& before)
{
    std::string list;
    int total = 0;
    for (HANDLE handle : KernelHandlesInUse()) {
        if (std::find(before.begin(), before.end(), handle) != before.end())
            continue;
        char value[32];
        std::snprintf(value, sizeof(value), "%#llx ", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
        list += (total == 0 ? ": " : ", ") + std::string(value) + DescribeKernelHandle(handle);
        ++total;
    }
    int gone = 0;
    // Listed afresh, after the new handles have been described, so the closed count reflects this
    // later moment.
    const std::vector<HANDLE> now = KernelHandlesInUse();
    for (HANDLE handle : before)
        if (std::find(now.begin(), now.end(), handle) == now.end())
            ++gone;
    return std::to_string(total) + " new, " + std::to_string(gone) + " closed" + list;
}

std::vector<ThreadMark> ThreadsOfThisProcess()
{
    std::vector<ThreadMark> threads;
    // The thread snapshot covers the whole system whatever process id is passed, which is why the
    // loop filters by owner. If it fails, the list is empty.
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry = {};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != ::GetCurrentProcessId())
            continue;
        HANDLE thread = ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ThreadID);
        if (!thread)
            continue;  // ended since the snapshot
        FILETIME created = {}, exited = {}, kernel = {}, user = {};
        // A thread that has ended can still be opened while something holds its object. The zero
        // wait times out just for one that is still running, and it needs the SYNCHRONIZE right
        // requested above.
        const bool running = ::GetThreadTimes(thread, &created, &exited, &kernel, &user) &&
                             ::WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
        ::CloseHandle(thread);
        if (running)
            threads.push_back({entry.th32ThreadID,
                               (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime});
    }
    ::CloseHandle(snapshot);
    return threads;
}

// Comparing with ThreadMark's equality takes in the creation time, so a new thread that got an old
// id still counts. A test can call this repeatedly until the list is empty.
std::vector<ThreadMark> ThreadsStartedSince(const std::vector<ThreadMark>& before)
{
    std::vector<ThreadMark> started;
    for (const ThreadMark& thread : ThreadsOfThisProcess()) {
        if (std::find(before.begin(), before.end(), thread) == before.end())
            started.push_back(thread);
    }
    return started;
}

int ThreadWindowCount()
{
    // The callbacks write to this local through its address, which is sound because the
    // enumeration finishes before the call returns.
    int count = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CountTopLevel, reinterpret_cast<LPARAM>(&count));
    return count;
}

std::string ProcessCounts::ToString() const
{
    char text[160];
    // Sizes are divided by 1024 * 1024 as floating point, so 52428800 bytes print as 50.0 MB.
    std::snprintf(text, sizeof(text), "gdi %d, handles %d, working set %.1f MB (peak %.1f MB)", gdiObjects,
                  kernelHandles, workingSet / 1048576.0, peakWorkingSet / 1048576.0);
    return text;
}

ProcessCounts CountResourcesOf(HANDLE process)
{
    ProcessCounts counts;
    // Each count tries the system's own counter first and probes the process from outside when
    // that gives nothing above zero.
    const int reported = static_cast<int>(::GetGuiResources(process, GR_GDIOBJECTS));
    counts.gdiObjects = reported > 0 ? reported : RemoteGdiObjectCount(process);
    DWORD handles = 0;
    counts.kernelHandles = ::GetProcessHandleCount(process, &handles) && handles > 0
                               ? static_cast<int>(handles)
                               : RemoteKernelHandleCount(process);
    // If the memory query fails, both sizes keep the 0 they were initialised with.
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    if (::GetProcessMemoryInfo(process, &memory, sizeof(memory))) {
        counts.workingSet = memory.WorkingSetSize;
        counts.peakWorkingSet = memory.PeakWorkingSetSize;
    }
    return counts;
}

std::string ResourceCounts::ToString() const
{
    return "gdi " + std::to_string(gdiObjects) + ", handles " + std::to_string(kernelHandles) + ", windows " +
           std::to_string(windows);
}

ResourceCounts CountResources()
{
    ResourceCounts counts;
    counts.gdiObjects = GdiObjectCount();
    counts.kernelHandles = KernelHandleCount();
    counts.windows = ThreadWindowCount();
    return counts;
}

}  // namespace UiTest
