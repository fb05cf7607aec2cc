// The program with its web engine: the stand-in beside it binds without a word; a
// library that lacks two names shows one box per name, in binding order, and the
// program goes on to its login window.
#include <gtest/gtest.h>

#include "ProgramHarness.h"
#include "tests/web_engine/BoxWatcher.h"

namespace {

bool CopyInto(const std::wstring& from, const std::wstring& folder, const std::wstring& name)
{
    return CopyFileW(from.c_str(), (folder + L"\\" + name).c_str(), FALSE) != 0;
}

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}

}  // namespace

TEST(WebEngineStart, TheEngineBesideTheProgramBindsWithoutABox)
{
    ASSERT_TRUE(Exists(FolderOf(BrisvaneExe()) + L"\\node.dll")) << "the build places node.dll beside the program";
    TempFolder data(L"engine");
    Program program(data.Path());
    BoxWatcher boxes(program.Pid());
    ASSERT_NE(program.WaitForLoginWindow(), nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(program.CloseAndWait(), 0u);
}

TEST(WebEngineStart, AnEngineLackingTwoNamesShowsTwoBoxesInOrderAndTheProgramStarts)
{
    // A copy of the program with the variant of the engine beside it.
    TempFolder install(L"install"), data(L"engine_lacking");
    const std::wstring built = FolderOf(BrisvaneExe());
    ASSERT_TRUE(CopyInto(BrisvaneExe(), install.Path(), L"Brisvane.exe"));
    ASSERT_TRUE(CopyInto(HostPathToWindows(NODE_LACKING_DLL), install.Path(), L"node.dll"));
    // The meeting SDK that the program imports ships beside it too.
    ASSERT_TRUE(CopyInto(built + L"\\sdk.dll", install.Path(), L"sdk.dll"));
    CreateDirectoryW((install.Path() + L"\\lang").c_str(), nullptr);
    for (const std::wstring& name : ListNames(built + L"\\lang"))
        CopyInto(built + L"\\lang\\" + name, install.Path() + L"\\lang", name);

    Program program(data.Path(), {}, install.Path() + L"\\Brisvane.exe");
    ASSERT_TRUE(program.Started());
    BoxWatcher boxes(program.Pid());
    ASSERT_TRUE(boxes.WaitForBoxes(2)) << "boxes seen: " << boxes.Boxes().size();
    ASSERT_NE(program.WaitForLoginWindow(), nullptr);
    const std::vector<BoxWatcher::Box> seen = boxes.Boxes();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, L"wkeGC");
    EXPECT_EQ(seen[1].caption, L"jsGC");
    for (const BoxWatcher::Box& box : seen)
        EXPECT_EQ(box.text, L"wke api not found");
    EXPECT_EQ(program.CloseAndWait(), 0u);
}
