// Brisvane.exe faults for real and its dump comes out whole: a minidump whose every
// stream lies inside the file, with the fault's exception record, and the process
// ended within 5 s of the fault, whatever locks the faulting thread held.
#include <windows.h>
#include <dbghelp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <vector>

#include "tests/program/ProgramHarness.h"
#include "tests/ui_harness/RowName.h"

namespace {

// What a dump file holds, read from its header and stream directory; `whole` is false
// when a stream points past the end of the file (a dump cut off while being written).
struct DumpContents {
    bool whole = false;
    bool hasThreads = false;
    bool hasModules = false;
    DWORD exceptionCode = 0;
    ULONG64 exceptionAddress = 0;
    ULONG64 contextAddress = 0;   // the instruction pointer of the exception's thread context
    ULONG32 exceptionThread = 0;  // the thread the exception is recorded for
    bool exceptionThreadListed = false;
};

template <typename T>
bool ReadAt(const std::string& bytes, size_t at, T* out)
{
    if (at > bytes.size() || bytes.size() - at < sizeof(T))
        return false;
    std::memcpy(out, bytes.data() + at, sizeof(T));
    return true;
}

DumpContents ReadDump(const std::string& bytes)
{
    DumpContents contents;
    MINIDUMP_HEADER header = {};
    if (bytes.compare(0, 4, "MDMP") != 0 || !ReadAt(bytes, 0, &header) || header.NumberOfStreams == 0)
        return contents;
    contents.whole = true;
    MINIDUMP_LOCATION_DESCRIPTOR threads = {};
    for (ULONG32 i = 0; i < header.NumberOfStreams; ++i) {
        MINIDUMP_DIRECTORY entry = {};
        if (!ReadAt(bytes, header.StreamDirectoryRva + i * sizeof(entry), &entry) ||
            static_cast<ULONG64>(entry.Location.Rva) + entry.Location.DataSize > bytes.size()) {
            contents.whole = false;
            continue;
        }
        if (entry.StreamType == ThreadListStream) {
            contents.hasThreads = entry.Location.DataSize > sizeof(ULONG32);
            threads = entry.Location;
        }
        if (entry.StreamType == ModuleListStream)
            contents.hasModules = entry.Location.DataSize > sizeof(ULONG32);
        MINIDUMP_EXCEPTION_STREAM exception = {};
        if (entry.StreamType == ExceptionStream && ReadAt(bytes, entry.Location.Rva, &exception)) {
            contents.exceptionCode = exception.ExceptionRecord.ExceptionCode;
            contents.exceptionAddress = exception.ExceptionRecord.ExceptionAddress;
            contents.exceptionThread = exception.ThreadId;
            CONTEXT context = {};
            if (exception.ThreadContext.DataSize >= sizeof(context) &&
                ReadAt(bytes, exception.ThreadContext.Rva, &context)) {
#ifdef _WIN64
                contents.contextAddress = context.Rip;
#else
                contents.contextAddress = context.Eip;
#endif
            }
        }
    }
    ULONG32 count = 0;
    if (threads.DataSize && ReadAt(bytes, threads.Rva, &count)) {
        for (ULONG32 i = 0; i < count; ++i) {
            MINIDUMP_THREAD thread = {};
            if (ReadAt(bytes, threads.Rva + sizeof(count) + i * sizeof(thread), &thread) &&
                thread.ThreadId == contents.exceptionThread)
                contents.exceptionThreadListed = true;
        }
    }
    return contents;
}

// The address in `process` of what lies at `local` in this process, for a function of a
// system library (ntdll.dll, kernel32.dll): those lie at the same address in every
// process of the prefix, which is checked there by asking the process for the memory
// at that address (an image, of the same module, executable), not by reading its loader's
// list, which Wine reads by stopping a thread of the process (see MapCodeInto). 0 when
// the process has another module there.
ULONG_PTR RemoteAddress(HANDLE process, const void* local)
{
    MEMORY_BASIC_INFORMATION here = {}, there = {};
    if (!local || !VirtualQuery(local, &here, sizeof(here)) || !VirtualQueryEx(process, local, &there, sizeof(there)))
        return 0;
    const DWORD executable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (there.Type != MEM_IMAGE || there.AllocationBase != here.AllocationBase || !(there.Protect & executable))
        return 0;
    return reinterpret_cast<ULONG_PTR>(local);
}

// x86-64 code that calls the given functions in turn (each with the previous one's
// result as its first argument, the first with 0, and 0 and a place on the stack as the
// second and third) and then jumps to 0x10, where nothing is mapped.
std::vector<unsigned char> CallThenJumpToNowhere(const std::vector<ULONG_PTR>& functions)
{
    std::vector<unsigned char> code = {0x48, 0x83, 0xEC, 0x28,  // sub rsp, 40
                                       0x31, 0xC0};             // xor eax, eax
    for (ULONG_PTR function : functions) {
        const unsigned char call[] = {
            0x48, 0x89, 0xC1,              // mov rcx, rax
            0x31, 0xD2,                    // xor edx, edx
            0x4C, 0x8D, 0x44, 0x24, 0x20,  // lea r8, [rsp+32]
            0x48, 0xB8};                   // mov rax, imm64
        code.insert(code.end(), std::begin(call), std::end(call));
        for (int i = 0; i < 8; ++i)
            code.push_back(static_cast<unsigned char>(function >> (8 * i)));
        code.insert(code.end(), {0xFF, 0xD0});  // call rax
    }
    code.insert(code.end(), {0xB8, 0x10, 0x00, 0x00, 0x00,  // mov eax, 0x10
                             0xFF, 0xE0});                  // jmp rax
    return code;
}

// Makes the running program fault on a thread of its own that first takes a lock of the
// process (its code is written into the program for it): the lock stays held through the
// fault and everything after it.
bool FaultHolding(Program& program, const std::vector<std::pair<const wchar_t*, const char*>>& calls, DWORD* threadId)
{
    std::vector<ULONG_PTR> functions;
    std::unique_ptr<TestStep> step(new TestStep("VirtualQueryEx of pid " + std::to_string(program.Pid())));
    for (const auto& call : calls) {
        const ULONG_PTR remote =
            RemoteAddress(program.Process(), reinterpret_cast<const void*>(GetProcAddress(GetModuleHandleW(call.first), call.second)));
        if (!remote) {
            ADD_FAILURE() << call.second << " is not where it is in this process";
            return false;
        }
        functions.push_back(remote);
    }
    step.reset();
    const std::vector<unsigned char> code = CallThenJumpToNowhere(functions);
    void* at = MapCodeInto(program.Process(), code.data(), code.size());
    if (!at)
        return false;
    TestStep creating("CreateRemoteThread into pid " + std::to_string(program.Pid()) + " (holding a lock)");
    HANDLE thread = CreateRemoteThread(program.Process(), nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(at),
                                       nullptr, 0, threadId);
    if (!thread)
        return false;
    CloseHandle(thread);
    return true;
}

// The time from a fault to the end of the program by the system's own clocks, which a
// loaded machine does not stretch the way it delays this test's own waits: from the
// creation of the first thread that faults (each fault here is made by a thread that
// faults as it starts) to the program's exit. By the wall clock, from this object's
// making to the call, when that thread could not be asked.
class FaultToEnd {
public:
    void Faulted(DWORD threadId)
    {
        if (m_created || !threadId)
            return;
        if (HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, threadId)) {
            FILETIME created, exited, kernel, user;
            if (GetThreadTimes(thread, &created, &exited, &kernel, &user))
                m_created = Ticks(created);
            CloseHandle(thread);
        }
    }
    long long Milliseconds(HANDLE program) const
    {
        FILETIME created, exited, kernel, user;
        if (m_created && GetProcessTimes(program, &created, &exited, &kernel, &user) && Ticks(exited) >= m_created)
            return static_cast<long long>((Ticks(exited) - m_created) / 10000);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    static ULONGLONG Ticks(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    ULONGLONG m_created = 0;
};

struct Fault {
    std::function<bool(Program&, DWORD*)> make;
    DWORD code;
    ULONG64 address;  // where the fault happens; 0: anywhere
    int afterMs;      // after the fault before it
};

struct FaultKind {
    const char* row;  // the row's name
    const char* name;
    std::vector<Fault> faults;
    // Made while the start-up waits at the single-instance question (another
    // instance runs), before the login window exists, and so before the dump writer
    // has been started.
    bool beforeFirstPaint;
    bool dumped = true;
};

void PrintTo(const FaultKind& kind, std::ostream* out)
{
    *out << kind.name;
}

std::vector<FaultKind> FaultKinds()
{
    const Fault jump = {[](Program& p, DWORD* t) { return p.Crash(t); },
                        static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), 0x10, 0};
    // The faulting thread has next to no stack left for the filter.
    const Fault overflow = {[](Program& p, DWORD* t) { return p.OverflowStack(t); },
                            static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW), 0, 0};
    // LdrLockLoaderLock(0, NULL, &cookie): the loader's lock, which loading a library
    // and asking for the modules take.
    const Fault loaderLock = {[](Program& p, DWORD* t) { return FaultHolding(p, {{L"ntdll.dll", "LdrLockLoaderLock"}}, t); },
                              static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), 0x10, 0};
    // HeapLock(GetProcessHeap()): the lock every allocation of the process heap takes.
    const Fault heapLock = {[](Program& p, DWORD* t) {
                                return FaultHolding(p, {{L"kernel32.dll", "GetProcessHeap"}, {L"kernel32.dll", "HeapLock"}}, t);
                            },
                            static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), 0x10, 0};
    auto later = [](Fault fault, int ms) {
        fault.afterMs = ms;
        return fault;
    };
    // At once, whatever the program shows.
    const Fault now = {[](Program& p, DWORD* t) { return p.CrashNow(t); },
                       static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), 0x10, 0};
    return {
        {"AJumpToNowhereBeforeTheFirstPaint", "a jump to nowhere before the first paint", {now}, true},
        {"AJumpToNowhereHoldingTheProcessHeapsLockBeforeTheFirstPaint",
         "a jump to nowhere holding the process heap's lock before the first paint", {heapLock}, true, false},
        {"AJumpToNowhere", "a jump to nowhere", {jump}, false},
        {"AStackOverflow", "a stack overflow", {overflow}, false},
        {"TwoThreadsJumpingToNowhereAtOnce", "two threads jumping to nowhere at once", {jump, jump}, false},
        {"TwoThreadsJumpingToNowhere200msApart", "two threads jumping to nowhere 200 ms apart",
         {jump, later(jump, 200)}, false},
        {"AStackOverflowThenAJumpToNowhere100msLater", "a stack overflow, then a jump to nowhere 100 ms later",
         {overflow, later(jump, 100)}, false},
        {"AJumpToNowhereHoldingTheLoadersLock", "a jump to nowhere holding the loader's lock", {loaderLock}, false},
        {"AJumpToNowhereHoldingTheProcessHeapsLock", "a jump to nowhere holding the process heap's lock", {heapLock},
         false},
    };
}

class EachKindOfFault : public testing::TestWithParam<FaultKind> {};

}  // namespace

// One fault, or a second one on another thread while the first one's dump is being
// written (the second waits for that dump rather than letting the process end under it).
// A fault under the loader's lock or the process heap's lock too: the dump is written
// from outside the process, which needs neither. And a fault before the login window's
// first paint, before the writer has been started: the fault starts it. Starting a
// process takes the process heap's lock, so a fault holding that lock before the writer
// has been started leaves no dump (nor a piece of one). However the dump goes, the process is gone
// within 5 s of the fault, with the fault's code. One row per kind of fault, each a program
// run of its own.
TEST_P(EachKindOfFault, LeavesAWholeDumpNamedByItsTimeAndEndsTheProcessWithin5s)
{
    const FaultKind& c = GetParam();
    QuietCrashes();
    TestStep inCase(std::string("case: ") + c.name);
    TempFolder appData(L"dumpwriter"), otherData(L"dumpwriter_other");
    std::unique_ptr<Program> other;
    if (c.beforeFirstPaint) {
        other.reset(new Program(otherData.Path()));
        ASSERT_NE(other->WaitForLoginWindow(), nullptr);
    }
    std::vector<DWORD> threads;
    DWORD exitCode = 0;
    std::string before, after;
    long long toEnd = 0;
    {
        Program program(appData.Path());
        if (c.beforeFirstPaint) {
            ASSERT_NE(WaitForSingleInstanceQuestion(program), nullptr) << "no single-instance question";
            ASSERT_TRUE(program.Running());
            ASSERT_EQ(program.FindWindowOf(nullptr, L"翠岭星桥登录"), nullptr);
            // The writer is started only after the first paint (or by the fault).
            ASSERT_TRUE(ChildProcesses(program.Pid(), L"CrashDumpWriter.exe").empty());
        } else {
            ASSERT_NE(program.WaitForLoginWindow(), nullptr);
            // Started once the login window has painted itself.
            TestStep step("waiting for the dump writer of pid " + std::to_string(program.Pid()));
            ASSERT_TRUE(WaitFor([&] { return ChildProcesses(program.Pid(), L"CrashDumpWriter.exe").size() == 1; }));
        }
        before = LocalStamp();
        FaultToEnd clock;
        for (const Fault& fault : c.faults) {
            ::Sleep(fault.afterMs);
            DWORD thread = 0;
            // A later fault finds the process ended when the dump was quicker than the delay.
            if (!fault.make(program, &thread)) {
                ASSERT_FALSE(threads.empty()) << "the fault was not made";
                ASSERT_NE(program.WaitForExit(10000), static_cast<DWORD>(STILL_ACTIVE)) << "the fault was not made";
                thread = 0;
            }
            clock.Faulted(thread);
            threads.push_back(thread);
        }
        // The fault ends the process; nothing keeps it alive once the dump is out.
        exitCode = program.WaitForExit(90000);
        toEnd = clock.Milliseconds(program.Process());
        after = LocalStamp();
    }
    EXPECT_LE(toEnd, 5000) << "ms from the fault to the end of the process";
    const std::wstring folder = appData.Path() + L"\\Velmora\\CrashReporter";
    // A dump the writer did not finish in time it removes once the process has gone.
    std::vector<std::wstring> dumps;
    TestStep waitingForTheDump("waiting for the dump (no part left)");
    WaitFor([&] {
        dumps = ListNames(folder);
        return std::none_of(dumps.begin(), dumps.end(),
                            [](const std::wstring& name) { return name.find(L".part") != std::wstring::npos; });
    }, 20000);
    if (!c.dumped) {
        EXPECT_TRUE(dumps.empty());
        EXPECT_EQ(exitCode, c.faults[0].code) << std::hex << exitCode;
        if (other) {
            EXPECT_EQ(other->CloseAndWait(), 0u);
        }
        return;
    }
    ASSERT_EQ(dumps.size(), 1u);
    const std::string name = Narrow(dumps[0]);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(name, m, std::regex("1\\.22\\.11071-(\\d{8}-\\d{6})\\.dmp"))) << name;
    EXPECT_GE(m[1].str(), before);
    EXPECT_LE(m[1].str(), after);

    const std::string bytes = ReadAll(folder + L"\\" + dumps[0]);
    const DumpContents dump = ReadDump(bytes);
    EXPECT_TRUE(dump.whole) << bytes.size() << " bytes";
    EXPECT_TRUE(dump.hasThreads);
    EXPECT_TRUE(dump.hasModules);
    // The exception is recorded for a faulting thread (not for the thread that wrote
    // the dump), with its own fault and its state at the fault.
    const auto at = std::find(threads.begin(), threads.end(), static_cast<DWORD>(dump.exceptionThread));
    ASSERT_NE(at, threads.end()) << "the dump's exception is of thread " << dump.exceptionThread;
    const Fault& recorded = c.faults[at - threads.begin()];
    EXPECT_EQ(dump.exceptionCode, recorded.code);
    EXPECT_TRUE(dump.exceptionThreadListed);
    if (recorded.address) {
        EXPECT_EQ(dump.exceptionAddress, recorded.address);
        EXPECT_EQ(dump.contextAddress, recorded.address);
    } else {
        EXPECT_EQ(dump.contextAddress, dump.exceptionAddress);
    }
    // The process ends with the code of one of its faults.
    bool ofAFault = false;
    for (const Fault& fault : c.faults)
        ofAFault = ofAFault || exitCode == fault.code;
    EXPECT_TRUE(ofAFault) << "exit code 0x" << std::hex << exitCode;
    if (other) {
        EXPECT_EQ(other->CloseAndWait(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(CrashDumpWriter, EachKindOfFault, testing::ValuesIn(FaultKinds()), UiTest::RowName());

// The dump writer is a program of its own: when it is not there, or never answers, a
// fault still ends the process within 5 s, with the fault's code and without a dump.
TEST(CrashDumpWriter, WithoutAWriterThatAnswersAFaultStillEndsTheProcessWithin5s)
{
    const struct {
        const char* name;
        const char* writer;  // put beside the program as its writer; null: none
    } cases[] = {
        {"no writer beside the program", nullptr},
        {"a writer that never answers", SILENT_HELPER_EXE},
    };
    QuietCrashes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestStep inCase(std::string("case: ") + c.name);
        // A copy of the program with its meeting SDK and language files.
        TempFolder install(L"writerless"), appData(L"writerless_data");
        std::vector<std::pair<std::wstring, std::wstring>> helpers;
        if (c.writer)
            helpers.push_back({L"CrashDumpWriter.exe", WindowsPath(c.writer)});
        const std::wstring exe = CopyProgram(install, L"Brisvane.exe", true, helpers);
        ASSERT_FALSE(exe.empty());

        DWORD exitCode = 0;
        long long toEnd = 0;
        {
            Program program(appData.Path(), {}, exe);
            ASSERT_NE(program.WaitForLoginWindow(), nullptr);
            FaultToEnd clock;
            DWORD thread = 0;
            ASSERT_TRUE(program.Crash(&thread));
            clock.Faulted(thread);
            exitCode = program.WaitForExit(90000);
            toEnd = clock.Milliseconds(program.Process());
        }
        EXPECT_EQ(exitCode, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
        EXPECT_LE(toEnd, 5000) << "ms from the fault to the end of the process";
        EXPECT_TRUE(ListNames(appData.Path() + L"\\Velmora\\CrashReporter").empty());
    }
}
