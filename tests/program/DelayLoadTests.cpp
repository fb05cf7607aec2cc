// The libraries the program loads at their first call rather than at its start: one
// that is missing ends the program at start as a missing import does (the loader's box
// and exit code, nothing of the program run), never when it is first called.
#include <gtest/gtest.h>

#include "ProgramHarness.h"
#include "tests/web_engine/BoxWatcher.h"

namespace {

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}

}  // namespace

TEST(DelayLoadedLibraries, AMissingOneEndsTheProgramAtStartAsAMissingImportDoes)
{
    // A copy of the program without the meeting SDK beside it, which it first calls
    // only once the back end's key reply is in.
    TempFolder install(L"install"), data(L"no_sdk");
    const std::wstring built = FolderOf(BrisvaneExe());
    ASSERT_TRUE(CopyFileW(BrisvaneExe().c_str(), (install.Path() + L"\\Brisvane.exe").c_str(), FALSE));
    CreateDirectoryW((install.Path() + L"\\lang").c_str(), nullptr);
    for (const std::wstring& name : ListNames(built + L"\\lang"))
        CopyFileW((built + L"\\lang\\" + name).c_str(), (install.Path() + L"\\lang\\" + name).c_str(), FALSE);

    Program program(data.Path(), {}, install.Path() + L"\\Brisvane.exe");
    ASSERT_TRUE(program.Started());
    BoxWatcher boxes(program.Pid());
    EXPECT_EQ(program.WaitForExit(), 0xC0000135u) << "STATUS_DLL_NOT_FOUND";
    const std::vector<BoxWatcher::Box> seen = boxes.Boxes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, L"Brisvane.exe - System Error");
    EXPECT_NE(seen[0].text.find(L"sdk.dll was not found"), std::wstring::npos);
    EXPECT_EQ(FindLogFile(data), L"") << "the program's own start-up never ran";
}
