// A crash of Brisvane: the dump it leaves, named by version and local time, and the dump
// writer that runs beside it for that.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "ProgramHarness.h"

namespace {

// How long a faulted program waits for its dump writer before it ends without the dump
// (the program's own bound, app/CrashDump.cpp).
constexpr ULONGLONG kFaultWaitMs = 3800;

// Runs Brisvane and makes it fault once it is up with its dump writer; the local times
// around the fault and the writing of its dump into `dumpFolder`. On a loaded machine the
// writer can miss the faulted program's wait, and the program then ends without the dump,
// as built: a run that left no dump and ended no sooner than that wait after its fault is
// said on the output, its data (`appData`\Velmora) removed, and the crash made again (3 runs
// at most). A run that left no dump and ended sooner is what the test finds.
void Crash(const std::wstring& appData, const std::wstring& dumpFolder, std::string* before, std::string* after)
{
    for (int run = 1;; ++run) {
        QuietCrashes();
        Program program(appData);
        ASSERT_NE(program.WaitForLoginWindow(), nullptr);
        *before = LocalStamp();
        const ULONGLONG faulted = GetTickCount64();
        ASSERT_TRUE(CrashWithItsWriter(program));
        EXPECT_EQ(program.WaitForExit(60000), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
        const ULONGLONG ended = GetTickCount64() - faulted;
        // The writer may outlive the fault by the rest of the dump: it names the dump .dmp
        // once it is whole (a .part before).
        EXPECT_TRUE(WaitFor([&] { return ChildProcesses(program.Pid(), L"CrashDumpWriter.exe").empty(); }, 60000))
            << "the dump writer did not end";
        *after = LocalStamp();
        if (!ListNames(dumpFolder).empty() || ended < kFaultWaitMs || run == 3)
            return;
        std::printf("crash: run %d of the program left no dump and ended %llu ms after its fault, past its %llu ms "
                    "wait for the writer; making it crash again\n",
                    run, ended, kFaultWaitMs);
        std::fflush(stdout);
        RemoveTree(L"\\\\?\\" + appData + L"\\Velmora");
    }
}

}  // namespace

TEST(Crash, DeliberateCrashWritesADumpNamedByVersionAndTime)
{
    TempFolder appData(L"crash");
    std::string before, after;
    Crash(appData.Path(), appData.Path() + L"\\Velmora\\CrashReporter", &before, &after);
    const std::vector<std::wstring> dumps = ListNames(appData.Path() + L"\\Velmora\\CrashReporter");
    ASSERT_EQ(dumps.size(), 1u);
    std::smatch m;
    const std::string name = Narrow(dumps[0]);
    ASSERT_TRUE(std::regex_match(name, m, std::regex("1\\.22\\.11071-(\\d{8}-\\d{6})\\.dmp"))) << name;
    EXPECT_GE(m[1].str(), before);
    EXPECT_LE(m[1].str(), after);
    const std::string dump = ReadAll(appData.Path() + L"\\Velmora\\CrashReporter\\" + dumps[0]);
    EXPECT_EQ(dump.substr(0, 4), "MDMP");

    // The run did not end cleanly: its crash information stays for the next start.
    EXPECT_TRUE(Exists(appData.Path() + L"\\Velmora\\log\\CrashInfo.json"));
}

TEST(Crash, DumpPathLongerThanMaxPathIsStillWritten)
{
    TempFolder base(L"longcrash");
    // A data folder so deep that the dump's full path passes MAX_PATH (the folder
    // itself stays short enough for the program's other files).
    std::wstring appData = base.Path();
    while (appData.size() < 230) {
        appData += L"\\" + std::wstring((std::min<size_t>)(30, 230 - appData.size()), L'd');
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + appData).c_str(), nullptr));
    }

    const std::wstring dumpFolder = L"\\\\?\\" + appData + L"\\Velmora\\CrashReporter";
    std::string before, after;
    Crash(appData, dumpFolder, &before, &after);
    const std::vector<std::wstring> dumps = ListNames(dumpFolder);
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_GE((appData + L"\\Velmora\\CrashReporter\\" + dumps[0]).size(), static_cast<size_t>(MAX_PATH));
    EXPECT_EQ(ReadAll(dumpFolder + L"\\" + dumps[0]).substr(0, 4), "MDMP");
}

TEST(Crash, TheShippedProgramHasNoSwitchThatMakesItCrash)
{
    // The environment variable that test builds once used does nothing.
    TempFolder appData(L"noswitch");
    QuietCrashes();
    Program program(appData.Path(), {L"BRISVANE_TEST_CRASH=1"});
    ASSERT_NE(program.WaitForLoginWindow(), nullptr);
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(program.CloseAndWait(), 0u);
    EXPECT_TRUE(ListNames(appData.Path() + L"\\Velmora\\CrashReporter").empty());

    // Nor does the executable read it, under any spelling.
    const std::string image = ReadAll(BrisvaneExe());
    ASSERT_FALSE(image.empty());
    const std::string narrow = "BRISVANE_TEST_CRASH";
    std::string wide;
    for (char c : narrow) {
        wide += c;
        wide += '\0';
    }
    EXPECT_EQ(image.find(narrow), std::string::npos);
    EXPECT_EQ(image.find(wide), std::string::npos);
}

// The dump is written by a program of its own, started once the login window has
// painted itself (a fault then only signals it): it runs beside the program and ends
// with it, however the program ends. A start cancelled at the single-instance question,
// before any window of its own, never starts one.
TEST(Crash, TheDumpWriterRunsBesideTheProgramAndEndsWithIt)
{
    enum class End { Closed, EndedFromOutside, CancelledAtTheQuestion };
    for (const End end : {End::Closed, End::EndedFromOutside, End::CancelledAtTheQuestion}) {
        SCOPED_TRACE(end == End::Closed ? "closed" : end == End::EndedFromOutside ? "ended from outside"
                                                                                  : "cancelled at the question");
        TempFolder appData(L"writer"), otherData(L"writer_other");
        std::unique_ptr<Program> other;
        if (end == End::CancelledAtTheQuestion) {
            other.reset(new Program(otherData.Path()));
            ASSERT_NE(other->WaitForLoginWindow(), nullptr);
        }
        DWORD pid = 0;
        {
            Program program(appData.Path());
            pid = program.Pid();
            HWND box = nullptr;
            if (end == End::CancelledAtTheQuestion) {
                box = WaitForSingleInstanceQuestion(program);
                ASSERT_NE(box, nullptr) << "no single-instance question";
            } else {
                ASSERT_NE(program.WaitForLoginWindow(), nullptr);
            }
            if (end == End::CancelledAtTheQuestion) {
                EXPECT_TRUE(ChildProcesses(pid, L"CrashDumpWriter.exe").empty())
                    << "a dump writer was started before the first paint";
            } else {
                ASSERT_TRUE(WaitFor([&] { return ChildProcesses(pid, L"CrashDumpWriter.exe").size() == 1; }, 10000))
                    << "no dump writer runs";
            }
            if (end == End::Closed) {
                EXPECT_EQ(program.CloseAndWait(), 0u);
            } else if (end == End::EndedFromOutside) {
                TerminateProcess(program.Process(), 7);
                EXPECT_EQ(program.WaitForExit(), 7u);
            } else {
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(box, IDCANCEL)));
                EXPECT_EQ(program.WaitForExit(), static_cast<DWORD>(-1));
            }
        }
        EXPECT_TRUE(WaitFor([&] { return ChildProcesses(pid, L"CrashDumpWriter.exe").empty(); }, 10000))
            << "the dump writer outlived the program";
        EXPECT_TRUE(ListNames(appData.Path() + L"\\Velmora\\CrashReporter").empty());
        if (other) {
            EXPECT_EQ(other->CloseAndWait(), 0u);
        }
    }
}
