#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace UiTest {

// Counts of what a window can leak, for tests that open and close windows
// many times. Wine answers 0 to GetGuiResources, so these count for
// themselves where it does.

// GDI objects of this process: GetGuiResources(GR_GDIOBJECTS) where it
// answers (Windows), else the in-use cells of the process's GDI handle table.
int GdiObjectCount();
// The GDI objects in use, and a description of those in use now that were
// not in `before` ("3 new: 1 DC, 2 bitmap"), for leak messages.
std::vector<HGDIOBJ> GdiObjectsInUse();
std::string DescribeNewGdiObjects(const std::vector<HGDIOBJ>& before);
// Kernel handles of this process (events, threads, files, ...):
// GetProcessHandleCount where it answers, else the handle values that are
// valid (Wine answers 0 to GetProcessHandleCount).
int KernelHandleCount();
// The kernel handle values of this process that are valid now, and a description of
// those valid now that were not in `before`, each with its object's type and name
// ("2 new: 0x1a4 Event, 0x1b0 File \\Device\\...\\log.txt"), for leak messages.
std::vector<HANDLE> KernelHandlesInUse();
std::string DescribeNewKernelHandles(const std::vector<HANDLE>& before);
// The threads of this process, each known by its id and its creation time (an id may
// be used again once its thread has ended), and those of them still running that were
// not in `before`: the threads started since, for a test that waits until the work it
// set off on other threads has ended.
struct ThreadMark {
    DWORD id;
    ULONGLONG created;
    bool operator==(const ThreadMark& other) const { return id == other.id && created == other.created; }
};
std::vector<ThreadMark> ThreadsOfThisProcess();
std::vector<ThreadMark> ThreadsStartedSince(const std::vector<ThreadMark>& before);
// Windows of the calling thread: its top-level windows (pop-ups, tooltips,
// owned windows) and all their child windows; message-only windows aside.
int ThreadWindowCount();

struct ResourceCounts {
    int gdiObjects = 0;
    int kernelHandles = 0;
    int windows = 0;
    // "gdi 120, handles 40, windows 2", for failure messages.
    std::string ToString() const;
};
ResourceCounts CountResources();

// The same for another process (a program under test), which the test opens with
// PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE: its GDI
// objects (its handle table read from outside where GetGuiResources answers 0),
// its kernel handles (GetProcessHandleCount, else the values that duplicate) and
// its working set. -1 (or 0 for the sizes) where a count is not available.
struct ProcessCounts {
    int gdiObjects = -1;
    int kernelHandles = -1;
    size_t workingSet = 0;      // bytes
    size_t peakWorkingSet = 0;  // bytes
    // "gdi 120, handles 40, working set 31.2 MB (peak 35.0 MB)".
    std::string ToString() const;
};
ProcessCounts CountResourcesOf(HANDLE process);

}  // namespace UiTest
