// Ending the other instances of the program when the user chooses to restart it from
// the single-instance box. Runs on the UI thread during start-up; it keeps no state.
// A process is identified by its id from a Toolhelp snapshot (never by a shell
// command, which would also match the process that runs it).
#include "app/OtherInstances.h"

#include <windows.h>
#include <tlhelp32.h>

#include <set>
#include <vector>

#include "utils/Log.h"

namespace {

struct ProcessEntry {
    DWORD pid;
    DWORD parentPid;
    bool nameMatches;
};

std::vector<ProcessEntry> SnapshotProcesses(const wchar_t* imageName)
{
    std::vector<ProcessEntry> list;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        LOG_ERROR(L"CreateToolhelp32Snapshot failed: " << GetLastError());
        return list;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry))
        list.push_back({entry.th32ProcessID, entry.th32ParentProcessID, lstrcmpiW(entry.szExeFile, imageName) == 0});
    CloseHandle(snapshot);
    return list;
}

ULONGLONG CreationTime(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return 0;
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

ULONGLONG CreationTimeOf(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return 0;
    ULONGLONG t = CreationTime(process);
    CloseHandle(process);
    return t;
}

}  // namespace

int EndOtherInstances(const wchar_t* imageName, std::vector<unsigned long>* endedInstances)
{
    const DWORD self = GetCurrentProcessId();
    const std::vector<ProcessEntry> processes = SnapshotProcesses(imageName);

    // The instances, then (like "taskkill /t") the processes they started. A parent id
    // may belong to a process that has ended and whose id was reused: a child must
    // have started after its parent.
    std::set<DWORD> doomed;
    for (const ProcessEntry& p : processes) {
        if (p.nameMatches && p.pid != self && p.pid != 0)
            doomed.insert(p.pid);
    }
    const std::set<DWORD> instances = doomed;
    for (bool grew = true; grew;) {
        grew = false;
        for (const ProcessEntry& p : processes) {
            if (p.pid == self || p.pid == 0 || doomed.count(p.pid) || !doomed.count(p.parentPid))
                continue;
            const ULONGLONG parentStart = CreationTimeOf(p.parentPid);
            const ULONGLONG childStart = CreationTimeOf(p.pid);
            if (parentStart && childStart && childStart < parentStart)
                continue;
            doomed.insert(p.pid);
            grew = true;
        }
    }

    int ended = 0;
    for (DWORD pid : doomed) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (!process) {
            LOG_ERROR(L"OpenProcess " << pid << L" failed: " << GetLastError());
            continue;
        }
        if (TerminateProcess(process, 1)) {
            ++ended;
            if (endedInstances && instances.count(pid))
                endedInstances->push_back(pid);
            // Its windows and files are released only once it is really gone.
            WaitForSingleObject(process, 5000);
            LOG_INFO(L"ended process " << pid);
        } else {
            LOG_ERROR(L"TerminateProcess " << pid << L" failed: " << GetLastError());
        }
        CloseHandle(process);
    }
    return ended;
}
