// The libraries the program loads at their first call rather than at its start: one
// that is missing ends the program at start as a missing import does (the loader's box
// and exit code, nothing of the program run), never when it is first called.
#include <gtest/gtest.h>

#include "ProgramHarness.h"
#include "tests/web_engine/BoxWatcher.h"

TEST(DelayLoadedLibraries, AMissingOneEndsTheProgramAtStartAsAMissingImportDoes)
{
    // A copy of the program without the meeting SDK beside it, which it first calls
    // only once the back end's key reply is in.
    TempFolder install(L"install"), data(L"no_sdk");
    const std::wstring exe = CopyProgram(install, L"Brisvane.exe", false);
    ASSERT_FALSE(exe.empty());

    Program program(data.Path(), {}, exe);
    ASSERT_TRUE(program.Started());
    BoxWatcher boxes(program.Pid());
    EXPECT_EQ(program.WaitForExit(), 0xC0000135u) << "STATUS_DLL_NOT_FOUND";
    const std::vector<BoxWatcher::Box> seen = boxes.Boxes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, L"Brisvane.exe - System Error");
    EXPECT_NE(seen[0].text.find(L"sdk.dll was not found"), std::wstring::npos);
    EXPECT_EQ(FindLogFile(data), L"") << "the program's own start-up never ran";
}

// Wine's per-program setting that disables a library for one executable name, removed
// again at the end.
class DisabledForProgram {
public:
    DisabledForProgram(const std::wstring& exeName, const wchar_t* library)
        : m_key(L"Software\\Wine\\AppDefaults\\" + exeName)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, (m_key + L"\\DllOverrides").c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &key, nullptr) == ERROR_SUCCESS) {
            m_set = RegSetValueExW(key, library, 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t)) ==
                    ERROR_SUCCESS;
            RegCloseKey(key);
        }
    }
    ~DisabledForProgram() { RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str()); }
    bool Set() const { return m_set; }

private:
    std::wstring m_key;
    bool m_set = false;
};

TEST(DelayLoadedLibraries, OneThatCannotBeLoadedAtItsFirstCallEndsTheProgramAsTheLoaderWould)
{
    // A copy of the program, under a name of its own, for which the display adapters'
    // library is disabled: the start-up check finds the file, but the library cannot be
    // loaded when the machine description first calls into it, whichever thread that is.
    // Without the failure hook that call raises an exception and the program ends as a
    // crash.
    QuietCrashes();
    TempFolder install(L"install"), data(L"no_dxgi");
    const std::wstring exe = CopyProgram(install, L"BrisvaneNoAdapters.exe", true);
    ASSERT_FALSE(exe.empty());
    DisabledForProgram disabled(L"BrisvaneNoAdapters.exe", L"dxgi");
    ASSERT_TRUE(disabled.Set());

    Program program(data.Path(), {}, exe);
    ASSERT_TRUE(program.Started());
    BoxWatcher boxes(program.Pid());
    EXPECT_EQ(program.WaitForExit(), 0xC0000135u) << "STATUS_DLL_NOT_FOUND";
    const std::vector<BoxWatcher::Box> seen = boxes.Boxes();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, L"BrisvaneNoAdapters.exe - System Error");
    EXPECT_NE(seen[0].text.find(L"dxgi.dll was not found"), std::wstring::npos);
    // It went missing after the start: the program's start-up ran, and its log names it.
    const std::string log = ReadAll(FindLogFile(data));
    EXPECT_NE(log.find("delay-loaded library dxgi.dll cannot be loaded"), std::string::npos) << log;
    EXPECT_TRUE(ListNames(DataDir(data) + L"\\CrashReporter").empty()) << "no crash dump";
}
