// The program's end waits on no helper: a display adapters' program that has not
// answered by the time the login window closes is ended with the program, which ends
// within seconds of its window (it used to wait for that program up to its time limit).
#include <gtest/gtest.h>

#include <chrono>

#include "ProgramHarness.h"

TEST(Shutdown, AnAdapterProgramThatNeverAnswersIsEndedAndTheProgramEndsWithin3sOfItsWindow)
{
    TempFolder install(L"hanging_adapters"), appData(L"hanging_adapters_data");
    const std::wstring exe =
        CopyProgram(install, L"Brisvane.exe", true, {{L"DisplayAdapters.exe", WindowsPath(SILENT_HELPER_EXE)}});
    ASSERT_FALSE(exe.empty());
    Program program(appData.Path(), {}, exe);
    const HWND login = program.WaitForLoginWindow();
    ASSERT_NE(login, nullptr);
    // The adapters are asked once the window has painted itself; the stand-in never answers.
    ASSERT_TRUE(WaitFor([&] { return ChildProcesses(program.Pid(), L"DisplayAdapters.exe").size() == 1; }))
        << "the display adapters' program was not started";

    ASSERT_TRUE(PostMessageW(login, WM_CLOSE, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(login) || !IsWindowVisible(login); }));
    const auto gone = std::chrono::steady_clock::now();
    const DWORD code = program.WaitForExit(30000);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gone).count();
    EXPECT_EQ(code, 0u);
    EXPECT_LE(ms, 3000) << "ms from the window's end to the program's";
    EXPECT_TRUE(WaitFor([&] { return ChildProcesses(program.Pid(), L"DisplayAdapters.exe").empty(); }, 10000))
        << "the display adapters' program outlived the program";
}
