// Brisvane.exe faults for real and its dump comes out whole: a minidump whose every
// stream lies inside the file, with the fault's exception record, and the process
// ended by the fault.
#include <windows.h>
#include <dbghelp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <vector>

#include "tests/program/ProgramHarness.h"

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

}  // namespace

// One fault, or a second one on another thread while the first one's dump is being
// written (the second waits for that dump rather than letting the process end under it).
TEST(CrashDumpWriter, EachKindOfFaultLeavesAWholeDumpNamedByItsTimeAndEndsTheProcess)
{
    struct Fault {
        bool (Program::*make)(DWORD*);
        DWORD code;
        ULONG64 address;  // where the fault happens; 0: anywhere
        int afterMs;      // after the fault before it
    };
    const Fault jump = {&Program::Crash, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), 0x10, 0};
    // The faulting thread has next to no stack left for the filter.
    const Fault overflow = {&Program::OverflowStack, static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW), 0, 0};
    auto later = [](Fault fault, int ms) {
        fault.afterMs = ms;
        return fault;
    };
    const struct {
        const char* name;
        std::vector<Fault> faults;
    } cases[] = {
        {"a jump to nowhere", {jump}},
        {"a stack overflow", {overflow}},
        {"two threads jumping to nowhere at once", {jump, jump}},
        {"two threads jumping to nowhere 200 ms apart", {jump, later(jump, 200)}},
        {"a stack overflow, then a jump to nowhere 100 ms later", {overflow, later(jump, 100)}},
    };
    QuietCrashes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder appData(L"dumpwriter");
        std::vector<DWORD> threads;
        DWORD exitCode = 0;
        std::string before, after;
        {
            Program program(appData.Path());
            ASSERT_NE(program.WaitForLoginWindow(), nullptr);
            before = LocalStamp();
            for (const Fault& fault : c.faults) {
                ::Sleep(fault.afterMs);
                DWORD thread = 0;
                // A later fault finds the process ended when the dump was quicker than the delay.
                if (!(program.*fault.make)(&thread)) {
                    ASSERT_FALSE(threads.empty()) << "the fault was not made";
                    ASSERT_NE(program.WaitForExit(10000), static_cast<DWORD>(STILL_ACTIVE)) << "the fault was not made";
                    thread = 0;
                }
                threads.push_back(thread);
            }
            // The fault ends the process; nothing keeps it alive once the dump is out.
            exitCode = program.WaitForExit(60000);
            after = LocalStamp();
        }
        const std::wstring folder = appData.Path() + L"\\Velmora\\CrashReporter";
        const std::vector<std::wstring> dumps = ListNames(folder);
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
    }
}
