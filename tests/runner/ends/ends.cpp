// The runner's ends program (runner_tests.sh ends): a GoogleTest program linked with
// tests/support as every test program is. Each test named Ends.<way> ends that way on the
// first of its starts that reaches main, before its first line (main runs after the start
// mark, tests/support/StartMark.cpp), and passes on the next; the ends before the program's
// own code are its DLL's (ends_helper.cpp). Ends.Hangs hangs. Every start that reaches main
// writes its test's name on a line of starts.log beside the program: a start that is not
// there never got to the program's own code (Wine refused it, or the DLL ended it).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ends_helper.h"

namespace {

std::wstring BesideTheProgram(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring file(path, length);
    file.resize(file.find_last_of(L'\\') + 1);
    return file + name;
}

bool FirstRun(const std::string& test)
{
    const std::wstring once = BesideTheProgram((std::wstring(test.begin(), test.end()) + L".once").c_str());
    HANDLE file = CreateFileW(once.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// The test the command line's filter names to run ("" for none, and for a listing).
std::string Named(int argc, char** argv)
{
    const char prefix[] = "--gtest_filter=Ends.";
    std::string named;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--gtest_list_tests") == 0)
            return "";
        if (strncmp(argv[i], prefix, sizeof(prefix) - 1) == 0)
            named = argv[i] + sizeof(prefix) - 1;
    }
    return named;
}

void LogStart(const std::string& test)
{
    HANDLE file = CreateFileW(BesideTheProgram(L"starts.log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string line = test + "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

// Ends the first run of `test` its way; returns on every other run.
void EndTheFirstRun(const std::string& test)
{
    if (!test.empty())
        LogStart(test);
    if (test.empty() || test == "Passes" || !FirstRun(test))
        return;
    if (test == "Aborts")
        abort();
    if (test == "FastFails")
        __asm__ volatile("int $0x29" : : "c"(7));  // __fastfail(7): STATUS_STACK_BUFFER_OVERRUN
    if (test == "TerminatesItselfWithAnAccessViolation")
        TerminateProcess(GetCurrentProcess(), 0xC0000005);
    if (test == "ExitsWithCodeOne" || test == "RefusedThenExitsWithCodeOne")
        ExitProcess(1);
    if (test == "ExitsWithTheCodeOfAFailedDllInitialisation")
        ExitProcess(STATUS_DLL_INIT_FAILED);  // 0xC0000142, which Wine ends with 66
    if (test == "PageFaults")
        *static_cast<volatile int*>(nullptr) = 1;
    if (test == "Hangs")
        Sleep(INFINITE);
}

}  // namespace

TEST(Ends, Passes) { EXPECT_EQ(42, EndsHelperAnswer()); }
TEST(Ends, Aborts) { EXPECT_EQ(42, EndsHelperAnswer()); }
TEST(Ends, FastFails) { EXPECT_EQ(42, EndsHelperAnswer()); }
TEST(Ends, TerminatesItselfWithAnAccessViolation) { EXPECT_EQ(42, EndsHelperAnswer()); }
TEST(Ends, ExitsWithCodeOne) { EXPECT_EQ(42, EndsHelperAnswer()); }
TEST(Ends, PageFaults) { EXPECT_EQ(42, EndsHelperAnswer()); }
TEST(Ends, Hangs) { EXPECT_EQ(42, EndsHelperAnswer()); }
TEST(Ends, DllMainFails) { EXPECT_EQ(42, EndsHelperAnswer()); }
TEST(Ends, RefusedOnce) { EXPECT_EQ(42, EndsHelperAnswer()); }
TEST(Ends, RefusedThenExitsWithCodeOne) { EXPECT_EQ(42, EndsHelperAnswer()); }
TEST(Ends, ExitsWithTheCodeOfAFailedDllInitialisation) { EXPECT_EQ(42, EndsHelperAnswer()); }

int main(int argc, char** argv)
{
    EndTheFirstRun(Named(argc, argv));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
