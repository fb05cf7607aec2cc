// A second start while Brisvane runs: the box, and what each of its buttons does.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <nlohmann/json.hpp>

#include "ProgramHarness.h"
#include "fake_servers/common/UnansweringHost.h"

namespace {

// The single-instance box of `program`: a system dialog (#32770) of that process, once
// it is shown with its buttons (the dialog exists a moment before its controls).
HWND WaitForBox(Program& program)
{
    HWND box = nullptr;
    WaitFor([&] {
        box = program.FindWindowOf(L"#32770");
        return (box && IsWindowVisible(box) && GetDlgItem(box, IDCANCEL)) || !program.Running();
    });
    return box;
}

std::wstring TextOf(HWND hwnd)
{
    wchar_t text[512] = {};
    DWORD_PTR n = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &n);
    return text;
}

// The box's message text: its static control that is not the icon.
std::wstring BoxText(HWND box)
{
    std::wstring found;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[64] = {};
        GetClassNameW(child, cls, 64);
        const std::wstring text = TextOf(child);
        if (_wcsicmp(cls, L"Static") == 0 && !text.empty())
            found = text;
    }
    return found;
}

void Press(HWND box, int id)
{
    HWND button = GetDlgItem(box, id);
    ASSERT_NE(button, nullptr) << "the box has no button " << id;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

}  // namespace

TEST(SingleInstance, SecondStartCancelledExitsWithMinusOneAndLeavesTheFirstRunning)
{
    TempFolder firstData(L"first"), secondData(L"second");
    Program first(firstData.Path());
    ASSERT_NE(first.WaitForLoginWindow(), nullptr);

    Program second(secondData.Path());
    const HWND box = WaitForBox(second);
    ASSERT_NE(box, nullptr) << "the second start showed no box";
    // Translated texts, not their placeholders.
    EXPECT_EQ(TextOf(box).find(L"%["), std::wstring::npos) << Narrow(TextOf(box));
    EXPECT_FALSE(BoxText(box).empty());
    EXPECT_EQ(BoxText(box).find(L"%["), std::wstring::npos) << Narrow(BoxText(box));
    EXPECT_NE(GetDlgItem(box, IDOK), nullptr);

    Press(box, IDCANCEL);
    EXPECT_EQ(second.WaitForExit(), static_cast<DWORD>(-1));
    EXPECT_EQ(second.FindWindowOf(nullptr, L"翠岭星桥登录"), nullptr);

    EXPECT_TRUE(first.Running());
    EXPECT_NE(first.FindWindowOf(nullptr, L"翠岭星桥登录"), nullptr);
    EXPECT_EQ(first.CloseAndWait(), 0u);
}

TEST(SingleInstance, SecondStartConfirmedEndsTheFirstAndStartsUp)
{
    TempFolder firstData(L"first"), secondData(L"second");
    Program first(firstData.Path());
    ASSERT_NE(first.WaitForLoginWindow(), nullptr);

    Program second(secondData.Path());
    const HWND box = WaitForBox(second);
    ASSERT_NE(box, nullptr) << "the second start showed no box";
    Press(box, IDOK);

    // The first instance is ended (not asked to close), the second goes on to its window.
    EXPECT_EQ(WaitForSingleObject(first.Process(), 30000), WAIT_OBJECT_0);
    EXPECT_EQ(first.WaitForExit(0), 1u);
    ASSERT_NE(second.WaitForLoginWindow(), nullptr);
    EXPECT_TRUE(second.Running());
    EXPECT_EQ(second.CloseAndWait(), 0u);

    // A third start now finds no other instance: no box, straight to the window.
    Program third(secondData.Path());
    ASSERT_NE(third.WaitForLoginWindow(), nullptr);
    EXPECT_EQ(third.FindWindowOf(L"#32770"), nullptr);
    EXPECT_EQ(third.CloseAndWait(), 0u);
}

namespace {

// A data folder whose program has a request in flight when it is closed: a leftover
// crash whose log it uploads at start-up to a store that never answers, with the back
// end unanswering too.
void PrepareRequestsToNowhere(const TempFolder& appData, const UnansweringHost& nowhere)
{
    const std::wstring data = appData.Path() + L"\\Velmora";
    const std::wstring logFolder = data + L"\\log\\20261201";
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, logFolder.c_str(), nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(WriteAll(logFolder + L"\\velmora_info_20261201101010.log", "a log of a crashed run\r\n"));
    const std::string crashedLog = Narrow(appData.Path()) + "/Velmora/log/20261201/velmora_info_20261201101010.log";
    ASSERT_TRUE(WriteAll(data + L"\\log\\CrashInfo.json",
                         nlohmann::json({{"crashPath", crashedLog}, {"name", "abc"}}).dump() + "\r\n"));
    const nlohmann::json settings = {{"StoreEndpoint", nowhere.Root()},
                                     {"BackendTestHost", nowhere.HostAndPort()},
                                     {"UpdateTestHost", nowhere.HostAndPort()},
                                     {"debug", 1},
                                     {"test", 1},
                                     {"version", "1.22.11071"}};
    ASSERT_TRUE(WriteAll(data + L"\\cfg.json", settings.dump() + "\r\n"));
}

}  // namespace

TEST(SingleInstance, AStartRightAfterACloseWithRequestsInFlightWaitsForItInsteadOfAsking)
{
    UnansweringHost nowhere;
    TempFolder appData(L"closing");
    PrepareRequestsToNowhere(appData, nowhere);

    Program first(appData.Path());
    ASSERT_TRUE(first.Close());
    Program second(appData.Path());

    // The second start meets no box: it waits for the first to end, then starts up.
    bool boxShown = false;
    EXPECT_TRUE(WaitFor([&] {
        boxShown = boxShown || second.FindWindowOf(L"#32770") != nullptr;
        return second.FindWindowOf(nullptr, L"翠岭星桥登录") != nullptr || !second.Running();
    }, 60000));
    EXPECT_FALSE(boxShown) << "the second start asked about an instance that was closing";
    // The first ended cleanly before the second went on.
    EXPECT_EQ(first.WaitForExit(0), 0u);
    ASSERT_TRUE(second.Running());
    EXPECT_EQ(second.CloseAndWait(), 0u);
}

TEST(Shutdown, ClosingWithRequestsToAnUnansweringHostEndsTheProcessWithinSeconds)
{
    UnansweringHost nowhere;
    TempFolder appData(L"closingalone");
    PrepareRequestsToNowhere(appData, nowhere);

    Program program(appData.Path());
    ASSERT_TRUE(program.Close());
    EXPECT_EQ(program.WaitForExit(20000), 0u) << "the process outlived its close by more than a few seconds";
}
