#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/OtherInstances.h"
#include "sdk/WebEngine.h"
#include "tests/support/StartProcess.h"

namespace {

std::wstring TestFolder()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// A started process; ended (if still running) when the test is done with it.
struct Child {
    PROCESS_INFORMATION pi = {};
    explicit Child(const std::wstring& image, const std::wstring& args = L"")
    {
        const std::wstring exe = TestFolder() + image;
        std::wstring command = L"\"" + exe + L"\" " + args;
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        EXPECT_TRUE(StartTestProcess(exe.c_str(), command, FALSE, 0, nullptr, &si, &pi))
            << GetLastError();
    }
    ~Child()
    {
        if (pi.hProcess) {
            TerminateProcess(pi.hProcess, 0);
            WaitForSingleObject(pi.hProcess, 5000);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
    bool Running() const { return WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; }
};

// Id of a running process of `image` whose parent is `parent`; 0 when there is none yet.
DWORD FindChildOf(DWORD parent, const wchar_t* image)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W e = {};
    e.dwSize = sizeof(e);
    DWORD found = 0;
    for (BOOL ok = Process32FirstW(snapshot, &e); ok && !found; ok = Process32NextW(snapshot, &e)) {
        if (e.th32ParentProcessID == parent && lstrcmpiW(e.szExeFile, image) == 0)
            found = e.th32ProcessID;
    }
    CloseHandle(snapshot);
    return found;
}

}  // namespace

TEST(OtherInstances, EndsEveryProcessOfTheImageWithWhatItStartedAndNothingElse)
{
    Child spawner(L"instance_sleeper.exe", L"spawn");
    Child plain(L"instance_sleeper.exe");
    Child bystander(L"instance_sleeper_child.exe");  // same image as the spawned one, but nobody's child

    DWORD grandchild = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(grandchild = FindChildOf(spawner.pi.dwProcessId, L"instance_sleeper_child.exe")) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(grandchild, 0u) << "the spawner's child never appeared";
    HANDLE grandchildHandle = OpenProcess(SYNCHRONIZE, FALSE, grandchild);
    ASSERT_NE(grandchildHandle, nullptr);

    // The image name is matched without regard to case.
    EXPECT_EQ(EndOtherInstances(L"INSTANCE_SLEEPER.exe"), 3);

    EXPECT_FALSE(spawner.Running());
    EXPECT_FALSE(plain.Running());
    EXPECT_EQ(WaitForSingleObject(grandchildHandle, 5000), WAIT_OBJECT_0);
    CloseHandle(grandchildHandle);
    EXPECT_TRUE(bystander.Running());
    DWORD code = 0;
    GetExitCodeProcess(plain.pi.hProcess, &code);
    EXPECT_EQ(code, 1u);
}

TEST(WebEngine, MissingLibraryIsToleratedAndNotLookedForAgain)
{
    // The test folder holds no node.dll.
    InitWebEngine();
    EXPECT_FALSE(WebEngineReady());
    EXPECT_EQ(WebEngineModule(), nullptr);
    InitWebEngine();
    EXPECT_FALSE(WebEngineReady());
    EXPECT_EQ(wkeCreateWebView, nullptr);
}
