// Machine description and screen measures: formatting rules, the processor id read
// through wmic (which must never hang start-up), registry strings of any length, and
// the process starter.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "utils/SystemInfo.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

namespace {

// Runs in a child process started by the time-limit test: it writes a line and then
// keeps its output pipe open far longer than any caller may wait.
TEST(SystemInfoHelper, DISABLED_WritesThenWaitsForever)
{
    std::printf("ProcessorId\r\nstill running\r\n");
    std::fflush(stdout);
    Sleep(120000);
}

std::wstring SelfPath()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

class SystemInfoStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"brisvane-sysinfo-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder.c_str(), nullptr);
        SetEnvironmentVariableW(L"APPDATA", folder.c_str());
    }
    void TearDown() override { Utility::removeDir(WideToAnsi(folder)); }
    std::wstring folder;
};

// The adapters' answer once the query has given it (getGPU waits for it only a moment).
std::string AnsweredGpu()
{
    auto ready = std::make_shared<std::atomic<bool>>(false);
    Utility::queryAdaptersInBackground([ready] { *ready = true; });
    for (int i = 0; i < 6000 && !*ready; ++i)
        Sleep(5);
    EXPECT_TRUE(*ready) << "the adapters' query did not answer";
    return Utility::getGPU();
}

}  // namespace

TEST(SystemInfo, AdapterListLeavesOutTheSoftwareAdapter)
{
    EXPECT_EQ("Unknow", system_info::formatAdapterList({}));
    EXPECT_EQ("", system_info::formatAdapterList({"Microsoft Basic Render Driver"}));
    EXPECT_EQ("[0] NVIDIA GeForce GTX 1660 ",
              system_info::formatAdapterList({"NVIDIA GeForce GTX 1660", "Microsoft Basic Render Driver"}));
    EXPECT_EQ("[0] A [1] B ", system_info::formatAdapterList({"A", "B", "C"}));
}

TEST(SystemInfo, MemoryRoundsToTheNearestGigabyte)
{
    const unsigned long long gb = 1024ULL * 1024 * 1024;
    EXPECT_EQ(16, system_info::bytesToGigabytes(static_cast<unsigned long long>(15.9 * gb)));
    EXPECT_EQ(8, system_info::bytesToGigabytes(static_cast<unsigned long long>(7.6 * gb)));
    EXPECT_EQ(7, system_info::bytesToGigabytes(static_cast<unsigned long long>(7.4 * gb)));
    EXPECT_EQ(0, system_info::bytesToGigabytes(0));
}

TEST(SystemInfo, OnlyNamedDevicesWithFlagsOneToSixteenAreListed)
{
    EXPECT_TRUE(system_info::isListedDisplayDevice(L"\\\\.\\DISPLAY1", 5));
    EXPECT_TRUE(system_info::isListedDisplayDevice(L"\\\\.\\DISPLAY1", 16));
    EXPECT_FALSE(system_info::isListedDisplayDevice(L"\\\\.\\DISPLAY1", 0));
    EXPECT_FALSE(system_info::isListedDisplayDevice(L"\\\\.\\DISPLAY1", 17));
    EXPECT_FALSE(system_info::isListedDisplayDevice(L"", 5));
}

TEST(SystemInfo, ScaleMeasures)
{
    EXPECT_FLOAT_EQ(1.0f, system_info::computeScreenScale(1080, 194));
    EXPECT_FLOAT_EQ(0.75f, system_info::computeScreenScale(768, 194));
    EXPECT_FLOAT_EQ(0.75f, system_info::computeScreenScale(600, 194));
    EXPECT_FLOAT_EQ(2.0f, system_info::computeScreenScale(2160, 194));
    EXPECT_FLOAT_EQ(1.0f, system_info::computeScreenScale(1080, 0));
    EXPECT_FLOAT_EQ(1.25f, SnapScaleFactor(1.3f));
    EXPECT_FLOAT_EQ(0.5f, SnapScaleFactor(0.6f));
    EXPECT_FLOAT_EQ(2.0f, SnapScaleFactor(3.0f));
    EXPECT_FLOAT_EQ(1.75f, SnapScaleFactor(1.75f));
    EXPECT_FLOAT_EQ(0.75f, SnapScaleFactor(0.75f));
    EXPECT_FLOAT_EQ(0.0f, GetScaleToReference());
    SetScaleReference(873);
    EXPECT_FLOAT_EQ(1.0f, GetScaleToReference());
    SetScaleReference(0);
    EXPECT_GE(GetScreenScale(), 0.75f);
}

TEST(SystemInfo, ProcessorIdOutputIsDecodedFromUtf16OrPlainBytes)
{
    std::wstring wide = L"ProcessorId       \r\r\nBFEBFBFF000906EA  \r\r\n\r\r\n";
    std::string utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
    std::string utf16NoBom(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
    std::string id;
    ASSERT_TRUE(system_info::parseProcessorId(system_info::decodeProcessOutput(utf16), id));
    EXPECT_EQ("BFEBFBFF000906EA", id);
    ASSERT_TRUE(system_info::parseProcessorId(system_info::decodeProcessOutput(utf16NoBom), id));
    EXPECT_EQ("BFEBFBFF000906EA", id);
    ASSERT_TRUE(system_info::parseProcessorId(
        system_info::decodeProcessOutput("ProcessorId\r\nAAAA0001\r\nBBBB0002\r\n"), id));
    EXPECT_EQ("AAAA0001BBBB0002", id);  // several processors run together
    EXPECT_FALSE(system_info::parseProcessorId(system_info::decodeProcessOutput("Access denied\r\n"), id));
    EXPECT_FALSE(system_info::parseProcessorId(system_info::decodeProcessOutput(std::string("\xFF\xFE", 2)), id));
    std::string huge = "ProcessorId " + std::string(2000, 'F');
    ASSERT_TRUE(system_info::parseProcessorId(huge, id));
    EXPECT_EQ(511u, id.size());
}

TEST(SystemInfo, ProcessorIdComesFromWmic)
{
    std::string id;
    ASSERT_TRUE(Utility::getCpuId(id));
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(std::string::npos, id.find_first_of(" \r\n\t"));
}

TEST(SystemInfo, CapturedProcessesThatNeverEndAreStoppedAtTheTimeLimit)
{
    std::wstring command = L"\"" + SelfPath() +
                           L"\" --gtest_filter=SystemInfoHelper.DISABLED_WritesThenWaitsForever "
                           L"--gtest_also_run_disabled_tests";
    std::string output;
    EXPECT_FALSE(system_info::captureProcessOutput(command, 1500, &output));
    EXPECT_NE(std::string::npos, output.find("ProcessorId"));

    DWORD startError = 1;
    EXPECT_TRUE(system_info::captureProcessOutput(L"cmd.exe /c echo hello", 10000, &output, &startError));
    EXPECT_NE(std::string::npos, output.find("hello"));
    EXPECT_EQ(startError, 0u);
    // A program that is not there is told from one that did not finish.
    EXPECT_FALSE(system_info::captureProcessOutput(L"\"C:\\no\\such\\program.exe\"", 1000, &output, &startError));
    EXPECT_EQ(startError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(system_info::captureProcessOutput(command, 500, &output, &startError));
    EXPECT_EQ(startError, 0u);

    // Cancelled (the program's end) while the process runs: it is ended, and the read
    // stops far within its time limit. (Its process is a copy of this program; the
    // system may start others beside it, a console host say.)
    const auto children = [] {
        int count = 0;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry = {sizeof(entry)};
        for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
            count += entry.th32ParentProcessID == GetCurrentProcessId() &&
                             _wcsicmp(entry.szExeFile, L"system_info_tests.exe") == 0
                         ? 1
                         : 0;
        }
        CloseHandle(snapshot);
        return count;
    };
    HANDLE cancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> ran{false};
    std::thread canceller([&] {
        for (int i = 0; i < 6000 && !ran; ++i) {
            ran = children() > 0;
            Sleep(5);
        }
        SetEvent(cancel);
    });
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(system_info::captureProcessOutput(command, 60000, &output, nullptr, cancel));
    const auto took = std::chrono::steady_clock::now() - begin;
    canceller.join();
    CloseHandle(cancel);
    EXPECT_TRUE(ran) << "the process never ran";
    EXPECT_LT(took, std::chrono::seconds(20));
    for (int i = 0; i < 6000 && children() > 0; ++i)
        Sleep(5);
    EXPECT_EQ(children(), 0) << "the cancelled process still runs";
}

TEST(SystemInfo, RegistryStringsOfAnyLengthReadWhole)
{
    std::wstring key = L"SOFTWARE\\BrisvaneTests\\" + std::to_wstring(GetCurrentProcessId());
    HKEY h = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &h, nullptr));
    for (size_t length : {0u, 1u, 49u, 50u, 99u, 100u, 260u, 5000u}) {
        std::wstring value;
        for (size_t i = 0; i < length; ++i)
            value.push_back(static_cast<wchar_t>(L'A' + i % 26));
        std::wstring name = L"v" + std::to_wstring(length);
        RegSetValueExW(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        EXPECT_EQ(WideToAnsi(value), Utility::readRegistryString(key, name)) << length;
    }
    // Stored without a terminator: still read exactly.
    RegSetValueExW(h, L"raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"abcdef"), 3 * sizeof(wchar_t));
    EXPECT_EQ("abc", Utility::readRegistryString(key, L"raw"));
    DWORD number = 7;
    RegSetValueExW(h, L"number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    EXPECT_EQ("", Utility::readRegistryString(key, L"number"));
    EXPECT_EQ("", Utility::readRegistryString(key, L"absent"));
    EXPECT_EQ("", Utility::readRegistryString(key + L"\\absent", L"v1"));
    RegCloseKey(h);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
}

// A join asks for the adapters twice, on the UI thread (the sign-in's machine
// description, then the meeting's encoding choice): while the adapters' program has not
// answered, only the first call waits its moment, and a call after the answer takes it.
TEST_F(SystemInfoStore, OnceAWaitForTheAdaptersRanOutLaterCallersDoNotWait)
{
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Utility::setAdapterQueryForTesting([release] {
        WaitForSingleObject(release, 15000);
        return std::string("[0] Late adapter ");
    });
    Utility::setCrash<std::string>("GPU", "not yet");
    EXPECT_EQ(Utility::getGPU(), "Unknow");
    EXPECT_EQ(Utility::getGPU(), "Unknow");
    EXPECT_EQ(Utility::adapterWaitsRunOutForTesting(), 1) << "callers that waited in vain";
    EXPECT_EQ(Utility::getCrash<std::string>("GPU", ""), "not yet");

    SetEvent(release);
    for (int i = 0; i < 2000 && Utility::getCrash<std::string>("GPU", "") != "[0] Late adapter "; ++i)
        Sleep(5);
    EXPECT_EQ(Utility::getCrash<std::string>("GPU", ""), "[0] Late adapter ");
    EXPECT_EQ(Utility::getGPU(), "[0] Late adapter ");
    EXPECT_EQ(Utility::adapterWaitsRunOutForTesting(), 1);
    Utility::setAdapterQueryForTesting(nullptr);
    CloseHandle(release);
}

TEST_F(SystemInfoStore, MachineDescriptionIsRecordedInTheCrashStore)
{
    std::string os = Utility::getOperatingSystem();
    EXPECT_NE(std::string::npos, os.find(" Bulid "));
    EXPECT_EQ(os, Utility::getCrash<std::string>("OS", "-"));
    int memory = Utility::getPhysicalMemory();
    EXPECT_GT(memory, 0);
    EXPECT_EQ(memory, Utility::getCrash<int>("PM", -1));
    std::string gpu = AnsweredGpu();
    EXPECT_EQ(gpu, Utility::getCrash<std::string>("GPU", "-"));
    std::string cpu = Utility::getCPU();
    EXPECT_EQ(cpu, Utility::getCrash<std::string>("CPU", "-"));
    std::string screens = Utility::getScreenPixelToString();
    EXPECT_EQ(screens, Utility::getCrash<std::string>("screen", "-"));
    EXPECT_EQ(Utility::getScreenPixel().size(), Utility::getMonitorId().size());
    // Each call describes the monitors afresh.
    EXPECT_EQ(Utility::getScreenSize(), Utility::getScreenSize());
}

TEST(SystemInfo, RunProcessWaitsForTheExitCodeOrReportsTheStart)
{
    // On a loaded machine Wine now and then fails a start before anything of the new
    // process ran. A start of a program that exists is made again then (5 tries in all,
    // each said): a starter that cannot start it fails every try.
    auto runExisting = [](const std::wstring& line, bool wait, DWORD* pid) {
        DWORD result = 0;
        for (int attempt = 1; attempt <= 5; ++attempt) {
            result = Utility::runProcess(line, SW_HIDE, wait, pid);
            const bool started = wait ? result != Utility::kProcessNotStarted : result == 0;
            if (started)
                break;
            std::fprintf(stderr, "%.40ls... was not started (try %d of 5)\n", line.c_str(), attempt);
            Sleep(200);
        }
        return result;
    };
    EXPECT_EQ(7u, runExisting(L"cmd.exe /c exit 7", true, nullptr));
    DWORD pid = 0;
    EXPECT_EQ(0u, runExisting(L"cmd.exe /c exit 0", false, &pid));
    EXPECT_NE(0u, pid);
    EXPECT_EQ(1u, Utility::runProcess(L"\"C:\\no\\such\\installer.exe\"", SW_SHOW, false));
    // Waiting for a process that never started is no success.
    EXPECT_EQ(Utility::kProcessNotStarted, Utility::runProcess(L"\"C:\\no\\such\\installer.exe\"", SW_SHOW, true));
    std::wstring longLine = L"cmd.exe /c exit 3 " + std::wstring(2000, L' ') + L"& rem x";
    EXPECT_EQ(3u, runExisting(longLine, true, nullptr));
}

TEST(SystemInfo, AdapterEnumerationEndsWhateverTheSystemAnswers)
{
    struct Case {
        const char* name;
        std::function<HRESULT(UINT, std::string*)> describe;
        std::vector<std::string> expected;
    };
    auto named = [](UINT i, std::string* text) {
        *text = "adapter " + std::to_string(i);
        return i < 2 ? S_OK : DXGI_ERROR_NOT_FOUND;
    };
    auto failsOnce = [](UINT i, std::string* text) {
        *text = "adapter " + std::to_string(i);
        return i == 1 ? E_FAIL : i < 3 ? S_OK : DXGI_ERROR_NOT_FOUND;
    };
    Case cases[] = {
        {"two and the end", named, {"adapter 0", "adapter 1"}},
        {"a failing index is skipped", failsOnce, {"adapter 0", "adapter 2"}},
        {"every index fails", [](UINT, std::string*) { return E_FAIL; }, {}},
        {"no end at all", [](UINT, std::string* text) { *text = "x"; return S_OK; },
         std::vector<std::string>(system_info::kMaxAdapters, "x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On a thread of its own: an enumeration that never ends must fail the test, not hang it.
        std::vector<std::string> result;
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread worker([&] {
            result = system_info::collectAdapterDescriptions(c.describe);
            SetEvent(done);
        });
        const bool ended = WaitForSingleObject(done, 10000) == WAIT_OBJECT_0;
        CloseHandle(done);
        if (!ended) {
            worker.detach();
            FAIL() << "the enumeration did not end";
        }
        worker.join();
        EXPECT_EQ(c.expected, result);
    }
}

TEST(SystemInfo, TheAdapterReportGivesBackWhatWasWrittenAndNothingOfAReportCutShort)
{
    const std::vector<std::string> two = {"NVIDIA GeForce GTX 1660", "Microsoft Basic Render Driver"};
    std::vector<std::string> read = {"stale"};
    ASSERT_TRUE(system_info::readAdapterReport(system_info::writeAdapterReport(two), &read));
    EXPECT_EQ(two, read);
    ASSERT_TRUE(system_info::readAdapterReport(system_info::writeAdapterReport({}), &read));
    EXPECT_TRUE(read.empty());
    // A line end inside a description cannot make two adapters of one.
    ASSERT_TRUE(system_info::readAdapterReport(system_info::writeAdapterReport({"A\r\nB", ""}), &read));
    EXPECT_EQ((std::vector<std::string>{"A  B", ""}), read);

    for (const char* bad : {"", "NVIDIA\n", "NVIDIA\nen", "NVIDIAend\n", "end", "Microsoft Windows [Version 10]\r\n"}) {
        read = {"stale"};
        EXPECT_FALSE(system_info::readAdapterReport(bad, &read)) << bad;
        EXPECT_TRUE(read.empty()) << bad;
    }
}

// The report is UTF-8 (the program converts the adapters' wide descriptions): one that is
// not (a localised name in a code page such as 936) is refused like a report cut short.
TEST(SystemInfo, AnAdapterReportThatIsNotUtf8IsRefused)
{
    const char* good[] = {"NVIDIA GeForce GTX 1660", "\xE8\x8B\xB1\xE4\xBC\x9F\xE8\xBE\xBE \xE6\x98\xBE\xE5\x8D\xA1",
                          "\xF0\x9F\x98\x80 \xC2\xA9 \xEF\xBF\xBD", ""};
    for (const char* text : good) {
        std::vector<std::string> read;
        EXPECT_TRUE(IsValidUtf8(text)) << text;
        ASSERT_TRUE(system_info::readAdapterReport(system_info::writeAdapterReport({text, "x"}), &read)) << text;
        EXPECT_EQ(read, (std::vector<std::string>{text, "x"}));
    }
    const struct {
        const char* name;
        const char* text;
    } bad[] = {
        {"code page 936", "\xC4\xE3\xBA\xC3 \xCF\xD4\xBF\xA8"},
        {"code page 1252", "Radeon\xAE Graphics"},
        {"a sequence cut short", "\xE6\x98"},
        {"an overlong form", "\xC0\xAF"},
        {"a surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"a lone continuation byte", "a\x80"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_FALSE(IsValidUtf8(b.text));
        std::vector<std::string> read = {"stale"};
        EXPECT_FALSE(system_info::readAdapterReport(system_info::writeAdapterReport({b.text, "x"}), &read));
        EXPECT_TRUE(read.empty());
    }
}

// Whatever the query answers, the crash store takes it (JSON holds UTF-8 only, and a
// write of other bytes fails): an answer that is not UTF-8 is recorded as "Unknow".
TEST_F(SystemInfoStore, AnAdapterAnswerThatIsNotUtf8IsRecordedAsUnknown)
{
    Utility::setCrash<std::string>("GPU", "not yet");
    Utility::setAdapterQueryForTesting([] { return std::string("[0] \xC4\xE3\xBA\xC3 "); });
    EXPECT_EQ(AnsweredGpu(), "Unknow");
    EXPECT_EQ(Utility::getCrash<std::string>("GPU", "-"), "Unknow");
    Utility::setAdapterQueryForTesting(nullptr);
}

// The adapters are asked by the display adapters' program beside this one, so that the
// graphics driver DXGI starts (under Wine on this process's X connection, where its
// start beside the UI thread can deadlock both) never runs in this process; the answer
// is the one DXGI gives here.
TEST(SystemInfo, TheAdaptersAreAskedInAProgramOfTheirOwnWithTheSameAnswer)
{
    // The program is watched for while the query runs: a process of that name whose
    // parent is this one.
    std::atomic<bool> asked{false}, seen{false};
    std::thread watch([&] {
        while (!asked) {
            HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
            PROCESSENTRY32W entry = {sizeof(entry)};
            for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
                if (_wcsicmp(entry.szExeFile, L"DisplayAdapters.exe") == 0 &&
                    entry.th32ParentProcessID == GetCurrentProcessId())
                    seen = true;
            }
            CloseHandle(snapshot);
            Sleep(2);
        }
    });
    Utility::setAdapterQueryForTesting(nullptr);
    const std::string gpu = AnsweredGpu();
    asked = true;
    watch.join();
    EXPECT_TRUE(seen) << "the adapters were asked in this process";
    EXPECT_EQ(gpu, system_info::formatAdapterList(Utility::describeAdaptersHere()));
    // Here DXGI knows at least one adapter: no answer at all would be "Unknow".
    EXPECT_NE(gpu, "Unknow");
}
