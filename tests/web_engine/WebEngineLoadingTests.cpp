// The web engine loader against the stand-in library and its variant without two
// entries: every name bound, one box per missing name in binding order, a missing or
// foreign library reported once with nothing bound. Each test runs in a process of its
// own (the table is process-wide).
#include <gtest/gtest.h>

#include "sdk/WebEngine.h"
#include "stand_ins/web_engine/NodeTestControl.h"
#include "tests/web_engine/BoxWatcher.h"

namespace {

std::wstring TestFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

template <class Fn>
Fn Control(const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(WebEngineModule(), name)));
}

int UsedEntriesBound()
{
    int bound = 0;
#define WKE_USED(name) bound += name != nullptr;
#define WKE_UNUSED(name)
#include "sdk/WkeEntryList.h"
#undef WKE_USED
#undef WKE_UNUSED
    return bound;
}

}  // namespace

TEST(WebEngineLoading, TheStandInBindsEveryNameWithoutABox)
{
    BoxWatcher boxes;
    SetWkeLibraryPath(HostPathToWindows(NODE_DLL));
    ASSERT_TRUE(loadWkeApi(nullptr));
    EXPECT_TRUE(WebEngineReady());
    EXPECT_EQ(WkeEntryCount(), 376);
    EXPECT_EQ(WkeMissingEntryCount(), 0);
    EXPECT_EQ(UsedEntriesBound(), 47);
    EXPECT_NE(wkeShutdown, nullptr);
    EXPECT_NE(jsGetCallstack, nullptr);
    EXPECT_TRUE(wkeIsInitialize());
    EXPECT_EQ(Control<nodeTestInitCount_fn>("nodeTestInitCount")(), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(WebEngineLoading, ALibraryLackingTwoNamesShowsTwoBoxesInBindingOrder)
{
    BoxWatcher boxes;
    SetWkeLibraryPath(HostPathToWindows(NODE_LACKING_DLL));
    ASSERT_TRUE(loadWkeApi(nullptr));
    ASSERT_EQ(boxes.Boxes().size(), 2u);  // each box was closed before binding went on
    EXPECT_EQ(boxes.Boxes()[0].caption, L"wkeGC");
    EXPECT_EQ(boxes.Boxes()[0].text, L"wke api not found");
    EXPECT_EQ(boxes.Boxes()[1].caption, L"jsGC");
    EXPECT_EQ(boxes.Boxes()[1].text, L"wke api not found");
    EXPECT_EQ(wkeGC, nullptr);
    EXPECT_EQ(jsGC, nullptr);
    EXPECT_NE(wkeSetResourceGc, nullptr);  // the names around them are bound
    EXPECT_NE(jsAddRef, nullptr);
    EXPECT_EQ(WkeMissingEntryCount(), 2);
    // Neither is called by the program: the engine stays usable.
    EXPECT_TRUE(WebEngineReady());
}

TEST(WebEngineLoading, ALibraryLackingANameTheProgramCallsIsNotUsed)
{
    BoxWatcher boxes;
    SetWkeLibraryPath(HostPathToWindows(NODE_WITHOUT_PAINT_DLL));
    ASSERT_TRUE(loadWkeApi(nullptr));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"wkePaint");
    EXPECT_EQ(wkePaint, nullptr);
    EXPECT_EQ(UsedEntriesBound(), 46);
    // Web panels would call it: no view may be made on this engine.
    EXPECT_FALSE(WebEngineReady());
}

TEST(WebEngineLoading, AMissingLibraryIsLoggedWithoutABoxAndBindsNothing)
{
    BoxWatcher boxes;
    SetWkeLibraryPath(TestFolder() + L"no_such_folder\\node.dll");
    EXPECT_FALSE(loadWkeApi(nullptr));
    EXPECT_FALSE(WebEngineReady());
    EXPECT_EQ(WebEngineModule(), nullptr);
    EXPECT_EQ(wkeCreateWebView, nullptr);
    EXPECT_EQ(wkeIsInitialize, nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(WebEngineLoading, ALibraryWithoutItsStartIsReportedOnceAndNothingIsBound)
{
    BoxWatcher boxes;
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    SetWkeLibraryPath(std::wstring(system) + L"\\version.dll");
    EXPECT_FALSE(loadWkeApi(nullptr));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"wkeInitializeEx");
    EXPECT_EQ(boxes.Boxes()[0].text, L"wke api not found");
    EXPECT_FALSE(WebEngineReady());
    EXPECT_EQ(wkeCreateWebView, nullptr);
    EXPECT_EQ(wkeShutdown, nullptr);
}

TEST(WebEngineLoading, StartUpTakesTheProgramFolderNotTheCurrentDirectoryAndRunsOnce)
{
    // The test folder holds the stand-in; the current directory the variant that lacks
    // two names (which would show two boxes).
    const std::wstring lacking = HostPathToWindows(NODE_LACKING_DLL);
    ASSERT_TRUE(SetCurrentDirectoryW(lacking.substr(0, lacking.find_last_of(L'\\')).c_str()));
    BoxWatcher boxes;
    InitWebEngine();
    EXPECT_TRUE(WebEngineReady());
    EXPECT_EQ(WkeLibraryPath(), TestFolder() + L"node.dll");
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(WebEngineModule(), loaded, MAX_PATH);
    EXPECT_EQ(_wcsicmp(loaded, (TestFolder() + L"node.dll").c_str()), 0);
    InitWebEngine();
    EXPECT_EQ(Control<nodeTestInitCount_fn>("nodeTestInitCount")(), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}
