// The dump writer's start leaves nothing behind: a program ended while it was starting
// the writer (ended from outside, or by its own bounded end after a fault) never leaves a
// writer that runs on, and a writer that outlives a program that gave up waiting for its
// dump removes the piece it wrote.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/program/ProgramHarness.h"

namespace {

constexpr wchar_t kWriter[] = L"CrashDumpWriter.exe";

// The login window of `program` once shown, looked for as often as this test can (the
// harness's wait looks every 10 ms); null when the program ended first, or after `ms`.
HWND LoginWindowAsSoonAsShown(const Program& program, int ms = 60000)
{
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
    while (GetTickCount64() < end && program.Running()) {
        const HWND login = program.FindWindowOf(nullptr, L"翠岭星桥登录");
        if (login && IsWindowVisible(login))
            return login;
    }
    return nullptr;
}

// The first writer `program` starts, looked for as often as this test can; 0 when the
// program ended first, or after `ms`.
DWORD WriterAsSoonAsItAppears(const Program& program, int ms = 60000)
{
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
    while (GetTickCount64() < end && program.Running()) {
        const std::vector<DWORD> writers = ChildProcesses(program.Pid(), kWriter);
        if (!writers.empty())
            return writers[0];
    }
    return 0;
}

// Waits up to `ms` for each of the processes to end; the ones still running are ended
// here (a test's leftovers) and returned.
std::vector<DWORD> StillRunningAfter(const std::vector<DWORD>& pids, DWORD ms)
{
    std::vector<DWORD> running;
    const ULONGLONG end = GetTickCount64() + ms;
    for (DWORD pid : pids) {
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
        if (!process)
            continue;  // already gone
        const ULONGLONG now = GetTickCount64();
        if (WaitForSingleObject(process, now < end ? static_cast<DWORD>(end - now) : 0) != WAIT_OBJECT_0) {
            running.push_back(pid);
            TerminateProcess(process, 1);
        }
        CloseHandle(process);
    }
    return running;
}

// Calls `visit` with a handle (suspend and resume rights) of every thread of `pid`.
void VisitThreadsOf(DWORD pid, const std::function<void(HANDLE)>& visit)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != pid)
            continue;
        if (HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
            visit(thread);
            CloseHandle(thread);
        }
    }
    CloseHandle(snapshot);
}

// Calls `action` (SuspendThread, ResumeThread) on every thread of `pid`; on how many it
// did not fail.
int ForEachThreadOf(DWORD pid, DWORD(WINAPI* action)(HANDLE))
{
    int done = 0;
    VisitThreadsOf(pid, [&](HANDLE thread) { done += action(thread) != static_cast<DWORD>(-1) ? 1 : 0; });
    return done;
}

// True when a thread of `pid` is held suspended by someone: each thread is suspended and
// resumed again at once, and the count it had before is read.
bool AnyThreadSuspended(DWORD pid)
{
    bool suspended = false;
    VisitThreadsOf(pid, [&](HANDLE thread) {
        const DWORD before = SuspendThread(thread);
        if (before != static_cast<DWORD>(-1)) {
            ResumeThread(thread);
            suspended = suspended || before > 0;
        }
    });
    return suspended;
}

bool HasPart(const std::vector<std::wstring>& names)
{
    return std::any_of(names.begin(), names.end(),
                       [](const std::wstring& name) { return name.find(L".part") != std::wstring::npos; });
}

constexpr int kRuns = 20;

// One run: even runs end the program the moment its writer appears, odd ones 0 to 100 ms
// after the first paint.
struct WriterStartRun {
    int run;
    bool AtAppearance() const { return run % 2 == 0; }
    int AfterPaintMs() const { return (run / 2) * 100 / (kRuns / 2 - 1); }
};

void PrintTo(const WriterStartRun& r, std::ostream* out)
{
    *out << "run " << r.run << ": ended "
         << (r.AtAppearance() ? std::string("as its writer appeared")
                              : std::to_string(r.AfterPaintMs()) + " ms after the first paint");
}

std::string WriterStartRunName(const testing::TestParamInfo<WriterStartRun>& info)
{
    const WriterStartRun& r = info.param;
    return "Run" + std::to_string(r.run) +
           (r.AtAppearance() ? "_EndedAsItsWriterAppeared"
                             : "_Ended" + std::to_string(r.AfterPaintMs()) + "msAfterTheFirstPaint");
}

std::vector<WriterStartRun> WriterStartRuns()
{
    std::vector<WriterStartRun> runs;
    for (int run = 0; run < kRuns; ++run)
        runs.push_back({run});
    return runs;
}

class AProgramEndedWhileStartingItsWriter : public testing::TestWithParam<WriterStartRun> {};

}  // namespace

// The system lets a new process run only at the end of its maker's CreateProcess: a
// program ended in between left its writer suspended, for good. Ended the moment its
// writer appears, and at moments spread over the first 100 ms after its first paint
// (the writer is started once the login window has painted itself), every writer the
// program made ends. One row per run, each a program start of its own: the even runs end
// the program the moment its writer appears, the odd ones 0 to 100 ms after the paint.
TEST_P(AProgramEndedWhileStartingItsWriter, LeavesNoWriterRunning)
{
    const int run = GetParam().run;
    // Even runs: the moment the writer appears; odd runs: 0 to 100 ms after the paint.
    const bool atAppearance = GetParam().AtAppearance();
    const int afterPaintMs = GetParam().AfterPaintMs();
    SCOPED_TRACE(atAppearance ? "run " + std::to_string(run) + ": ended as its writer appeared"
                              : "run " + std::to_string(run) + ": ended " + std::to_string(afterPaintMs) +
                                    " ms after the first paint");
    TempFolder appData(L"writerstart");
    Program program(appData.Path());
    ASSERT_NE(LoginWindowAsSoonAsShown(program), nullptr) << "no login window";
    if (atAppearance) {
        ASSERT_NE(WriterAsSoonAsItAppears(program), 0u) << "the writer was never started";
    } else {
        Sleep(static_cast<DWORD>(afterPaintMs));
    }
    ASSERT_TRUE(TerminateProcess(program.Process(), 1));
    ASSERT_EQ(program.WaitForExit(60000), 1u) << "the ended program";
    // Every writer it made, whether it was still being started or ran.
    const std::vector<DWORD> writers = ChildProcesses(program.Pid(), kWriter);
    const std::vector<DWORD> left = StillRunningAfter(writers, 30000);
    ASSERT_TRUE(left.empty()) << left.size() << " of " << writers.size()
                              << " writers still ran 30 s after the program had ended";
}

INSTANTIATE_TEST_SUITE_P(CrashDumpWriterStart, AProgramEndedWhileStartingItsWriter,
                         testing::ValuesIn(WriterStartRuns()), WriterStartRunName);

// A fault whose dump the writer has begun but not finished when the program stops
// waiting for it (the writer is held here, suspended, from the moment its piece of a
// dump appears until the program has ended): the writer runs on after the program, and
// removes the piece; no dump is left, whole or cut off.
TEST(CrashDumpWriterStart, AWriterThatOutlivesAProgramThatGaveUpRemovesItsPieceOfADump)
{
    QuietCrashes();
    // The writer may finish its dump before this test can hold it (a quick machine):
    // such a run is done again, up to a few times.
    bool held = false;
    for (int attempt = 0; attempt < 5 && !held; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        TempFolder appData(L"writergaveup");
        const std::wstring folder = appData.Path() + L"\\Velmora\\CrashReporter";
        Program program(appData.Path());
        ASSERT_NE(program.WaitForLoginWindow(60000), nullptr) << "no login window";
        std::vector<DWORD> writers;
        ASSERT_TRUE(WaitFor([&] {
            writers = ChildProcesses(program.Pid(), kWriter);
            return !writers.empty() || !program.Running();
        }, 60000)) << "the writer was never started";
        ASSERT_EQ(writers.size(), 1u);
        const DWORD writer = writers[0];
        ASSERT_TRUE(program.Crash());
        // Held once its piece appears, at a moment when it does not hold the program: the
        // writer suspends the program's threads in turn to read them, and a writer held then
        // holds the program too, which never gets to give up. A dump finished before the
        // writer is held is a run to do again.
        std::vector<std::wstring> names;
        bool writerHeld = false;
        const ULONGLONG end = GetTickCount64() + 60000;
        while (GetTickCount64() < end && program.Running()) {
            names = ListNames(folder);
            if (!HasPart(names)) {
                if (!names.empty())
                    break;  // the dump is whole
                continue;
            }
            if (ForEachThreadOf(writer, &SuspendThread) == 0)
                break;  // the writer has ended
            if (!HasPart(ListNames(folder)))
                break;
            if (!AnyThreadSuspended(program.Pid())) {
                writerHeld = true;
                break;
            }
            ForEachThreadOf(writer, &ResumeThread);
            Sleep(1);
        }
        if (!writerHeld) {
            ForEachThreadOf(writer, &ResumeThread);
            program.WaitForExit(60000);
            EXPECT_TRUE(StillRunningAfter({writer}, 30000).empty()) << "the writer did not end";
            continue;
        }
        held = true;
        // The program gives up waiting and ends (with the fault's code); the writer goes on.
        const DWORD code = program.WaitForExit(60000);
        const bool programHeld = code == STILL_ACTIVE && AnyThreadSuspended(program.Pid());
        ForEachThreadOf(writer, &ResumeThread);
        EXPECT_EQ(code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION))
            << std::hex << code << (programHeld ? " (a thread of the program was held suspended)" : "");
        EXPECT_TRUE(StillRunningAfter({writer}, 30000).empty()) << "the writer did not end";
        names = ListNames(folder);
        EXPECT_TRUE(names.empty()) << "left in the dump folder: " << (names.empty() ? std::string() : Narrow(names[0]));
    }
    EXPECT_TRUE(held) << "the writer finished every dump before it could be held";
}
