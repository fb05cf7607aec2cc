// Set-up helpers of the service tests (test thread = UI thread).
#include "tests/services/ServiceTestEnv.h"

#include <fstream>
#include <sstream>

#include "utils/Utility.h"

namespace service_tests {

// Gives each service test its own data folder, fake back end and kernel, and pumps the test
// thread's messages while it waits for them. SetUp stores settings that point at the fake, and
// StartServices makes the kernel and client later, so a test can change settings in between.
// TearDown runs the other way: held replies, kernel, fake, folder.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!filterKernelMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        // Checked again after the queue is drained, so a condition met by the last message counts
        // even when the deadline has just passed.
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        // A predicate set by a worker may bring no message, so the wait is cut at 5 ms and the
        // loop looks again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

void PumpFor(int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The predicate ends this wait, not the time-out: PumpFor(50) stops at about 50 ms, well
    // before its bound of 1050 ms.
    PumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, ms + 1000);
}

std::string MakeTempDir()
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    static std::atomic<int> counter{0};
    std::wstring dir = std::wstring(base) + L"brisvane-svc-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                       std::to_wstring(++counter);
    CreateDirectoryW(dir.c_str(), nullptr);
    return std::string(dir.begin(), dir.end());
}

void RemoveTree(const std::string& dir)
{
    Utility::removeDir(dir);
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> ListFiles(const std::string& dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    // The folder must end in a separator, because the pattern is the bare text plus an asterisk.
    HANDLE find = FindFirstFileA((dir + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

void ServiceTest::SetUp()
{
    dataRoot = MakeTempDir();
    SetEnvironmentVariableA("APPDATA", dataRoot.c_str());
    uiThread = GetCurrentThreadId();
    fakeOptions.agendaDate = "2024-11-16";
    ASSERT_TRUE(fake.Start(fakeOptions));
    // Plain HTTP: the client's test host points at the fake.
    Utility::setValue<std::string>("BackendTestHost", fake.HostSetting());
    Utility::setValue<std::string>("UpdateTestHost", fake.HostSetting());
    Utility::setValue<int>("debug", 1);
    Utility::setValue<int>("test", 1);
}

void ServiceTest::StartServices()
{
    kernel = CKernel::instance();
    BeforeClient();
    client = new Client();
    kernel->RegisterService(client);
    kernel->Start();
}

void ServiceTest::TearDown()
{
    // A reply a failed test left held would keep its worker, and the kernel's stop, waiting.
    fake.ReleaseHolds();
    // Null when StartServices never ran, or when a test gave up on a kernel that would not stop.
    if (kernel) {
        kernel->Stop();
        CKernel::destroy();
        kernel = nullptr;
    }
    fake.Stop();
    RemoveTree(dataRoot);
}

}  // namespace service_tests
