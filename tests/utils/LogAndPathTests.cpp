#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/utils/TestSupport.h"
#include "utils/Log.h"
#include "utils/Utility.h"

namespace {

class LogSetUp : public TempAppData {};
class DataFolders : public TempAppData {};

time_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return mktime(&t);
}

void loggedFunctionForTest()
{
    LOG_INFO(L"plain text and \u7ffb\u8bd1 " << 42);
    LOG_ERROR(L"failed with " << 5);
    LOG_INFO(L"");
}

TEST_F(LogSetUp, LogFileIsNamedByStartTimeAndEntriesFollowThePattern)
{
    std::string path = Utility::initLogAt(localTime(2024, 1, 5, 9, 30, 12));
    EXPECT_EQ(path, appData_ + "/Velmora/log/20240105/velmora_info_20240105093012.log");
    EXPECT_EQ(Utility::getCurrentLogPath(), path);
    loggedFunctionForTest();

    std::string log = ReadFileBytes(path);
    std::string signature = "void \\{anonymous\\}::loggedFunctionForTest\\(\\)";
    std::string stamp = "\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d\\d\\d \\[[0-9 ]{5,}\\] ";
    std::regex info(stamp + "\\[INFO \\] " + signature + " plain text and \xe7\xbf\xbb\xe8\xaf\x91 42\r?\n");
    std::regex error(stamp + "\\[ERROR\\] " + signature + " failed with 5\r?\n");
    std::regex empty(stamp + "\\[INFO \\] " + signature + " \r?\n");
    EXPECT_TRUE(std::regex_search(log, info)) << log;
    EXPECT_TRUE(std::regex_search(log, error)) << log;
    EXPECT_TRUE(std::regex_search(log, empty)) << log;
}

TEST_F(LogSetUp, ASecondRunStartedInTheSameSecondKeepsTheFirstRunsEntries)
{
    const time_t start = localTime(2024, 1, 5, 9, 30, 12);
    std::string path = Utility::initLogAt(start);
    LOG_INFO(L"first run entry");
    ASSERT_EQ(Utility::initLogAt(start), path);
    LOG_INFO(L"second run entry");
    std::string log = ReadFileBytes(path);
    EXPECT_NE(log.find("first run entry"), std::string::npos) << log;
    EXPECT_NE(log.find("second run entry"), std::string::npos) << log;
}

TEST_F(LogSetUp, StoreFailuresAreLoggedAndSecretsNeverAre)
{
    std::string path = Utility::initLog();
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(Utility::setValue<std::string>("debug", "not a number"));
    EXPECT_EQ(Utility::getValue<int>("debug", 0), 0);
    ASSERT_TRUE(Utility::setValue<std::string>("token", "TopSecretToken"));
    EXPECT_EQ(Utility::getValue<std::string>("token", ""), "TopSecretToken");
    ASSERT_TRUE(Utility::setValue<std::string>("adminpsw", "AdminPassword1"));

    std::string log = ReadFileBytes(path);
    EXPECT_NE(log.find("[INFO ]"), std::string::npos);
    EXPECT_TRUE(std::regex_search(log, std::regex("\\[ERROR\\] [^\\n]* GetValue: debug"))) << log;
    EXPECT_NE(log.find("SetValue: token"), std::string::npos);
    EXPECT_EQ(log.find("TopSecretToken"), std::string::npos);
    EXPECT_EQ(log.find("AdminPassword1"), std::string::npos);
}

TEST_F(LogSetUp, LogFileMayLieBelowAFolderWithNonAsciiCharacters)
{
    // A character that the ANSI code page of this machine can hold.
    std::wstring special;
    for (const wchar_t* candidate : {L"\u7ffb\u8bd1", L"\u00e9t\u00e9", L"\u00fc"}) {
        if (AnsiToWide(WideToAnsi(candidate)) == candidate) {
            special = candidate;
            break;
        }
    }
    if (special.empty()) {
        GTEST_SKIP() << "the ANSI code page holds none of the candidates";
    }
    std::wstring folder = AnsiToWide(appData_) + L"\\" + special;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(SetEnvironmentVariableW(L"APPDATA", folder.c_str()));
    std::string path = Utility::initLog();
    ASSERT_FALSE(path.empty());
    LOG_INFO(L"entry " << special);
    std::string log = ReadFileBytes(path);
    EXPECT_NE(log.find("entry " + WideToUtf8(special)), std::string::npos) << log;
}

// Threads of this process other than the calling one.
int OtherThreadsOfThisProcess()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId())
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}

// A thread still running when a process ends is killed there, whatever it holds; under
// Wine a slow end of it gets the whole process killed after its last line. The logging
// library's own pool (four threads from the start of every process, only detached at
// its shut-down) was such a thread.
TEST_F(LogSetUp, TheLoggingLibraryRunsNoThreadOfItsOwn)
{
    ASSERT_FALSE(Utility::initLog().empty());
    LOG_INFO(L"an entry");
    // Threads another test of this process joined may still be on their way out (the
    // bound only ends a wait for one that never goes).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (OtherThreadsOfThisProcess() != 0 && std::chrono::steady_clock::now() < end)
        Sleep(10);
    EXPECT_EQ(OtherThreadsOfThisProcess(), 0);
}

TEST_F(DataFolders, FoldersLieBelowAppDataAndAreCreatedWhenAsked)
{
    const std::string data = appData_ + "/Velmora/";
    EXPECT_EQ(Utility::getDataDir(), data);
    EXPECT_FALSE(FileExists(data));
    std::string today = Utility::getTodayLogFolder();
    EXPECT_EQ(today.substr(0, data.size() + 4), data + "log/");
    EXPECT_EQ(today.size(), data.size() + 4 + 9);
    EXPECT_TRUE(FileExists(today));

    struct Case { std::string path; std::string expected; bool created; };
    const Case cases[] = {
        {Utility::getLogDir(), data + "log/", true},
        {Utility::getLogFolderFor(localTime(2022, 11, 7, 10, 11, 12)), data + "log/20221107/", true},
        {Utility::getCrashReporterDir(), data + "CrashReporter/", true},
        {Utility::getPackagesDir(), data + "Packages/", true},
        {Utility::getVirtualBgDir(), data + "VirtualBg/", true},
        {Utility::getSdkDir(), appData_ + "/zoomsdk/", false},
        {Utility::getSdkLogDir(), appData_ + "/zoomsdk/logs/", false},
        {Utility::getConfigPath(), data + "cfg.json", false},
        {Utility::getCrashInfoPath(), data + "log/CrashInfo.json", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.path, c.expected);
        EXPECT_EQ(FileExists(c.path), c.created) << c.path;
    }
}

TEST_F(DataFolders, MissingAppDataVariableFallsBackToTheUsersRoamingFolder)
{
    ASSERT_TRUE(SetEnvironmentVariableW(L"APPDATA", nullptr));
    std::string data = Utility::getDataDir();
    EXPECT_GT(data.size(), std::string("/Velmora/").size());
    EXPECT_EQ(data.substr(data.size() - 9), "/Velmora/");
    EXPECT_NE(data.rfind("/Velmora/", 0), 0u) << "never the root of the current drive";
}

TEST_F(DataFolders, ListingsKeepFilesOrFoldersAndSkipOnlyTheDotEntries)
{
    const std::string folder = Utility::getPackagesDir();
    ASSERT_TRUE(WriteFileBytes(folder + "updater_1.exe", "x"));
    ASSERT_TRUE(WriteFileBytes(folder + "..hidden", "x"));
    ASSERT_EQ(Utility::makeDirs(folder + "sub/"), 0);
    ASSERT_EQ(Utility::makeDirs(folder + ".dotted/"), 0);

    std::vector<std::pair<std::wstring, __int64>> files;
    std::vector<std::pair<std::wstring, __int64>> folders;
    EXPECT_TRUE(Utility::GetAllFile(folder, files));
    EXPECT_TRUE(Utility::GetAllFolder(folder, folders));
    std::vector<std::wstring> fileNames, folderNames;
    for (auto& f : files) fileNames.push_back(f.first);
    for (auto& f : folders) folderNames.push_back(f.first);
    std::sort(fileNames.begin(), fileNames.end());
    std::sort(folderNames.begin(), folderNames.end());
    const std::wstring wideFolder = AnsiToWide(folder);
    EXPECT_EQ(fileNames, (std::vector<std::wstring>{wideFolder + L"..hidden", wideFolder + L"updater_1.exe"}));
    EXPECT_EQ(folderNames, (std::vector<std::wstring>{wideFolder + L".dotted", wideFolder + L"sub"}));
    __int64 now = static_cast<__int64>(time(nullptr));
    for (auto& f : files) {
        EXPECT_LE(std::llabs(f.second - now), 120) << "creation time in seconds since 1970";
    }

    std::vector<std::pair<std::wstring, __int64>> none;
    EXPECT_TRUE(Utility::GetAllFile(appData_ + "/missing/", none));
    EXPECT_TRUE(none.empty());
}

void setCreationTime(const std::string& path, int year)
{
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = 1;
    st.wDay = 1;
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    HANDLE h = CreateFileW(AnsiToWide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetFileTime(h, &ft, nullptr, nullptr);
    CloseHandle(h);
}

TEST_F(DataFolders, NewestPackageIsFoundByCreationTime)
{
    EXPECT_EQ(Utility::findUpdatePackage(), "");
    const std::string folder = Utility::getPackagesDir();
    ASSERT_TRUE(WriteFileBytes(folder + "updater_2.exe", "2"));
    ASSERT_TRUE(WriteFileBytes(folder + "updater_1.exe", "1"));
    setCreationTime(folder + "updater_1.exe", 2020);
    setCreationTime(folder + "updater_2.exe", 2021);
    EXPECT_EQ(Utility::findUpdatePackage(), folder + "updater_2.exe");

    Utility::clearUpdatePackages();
    EXPECT_FALSE(FileExists(folder));
    EXPECT_EQ(Utility::findUpdatePackage(), "");
    EXPECT_TRUE(FileExists(folder));
}

TEST_F(DataFolders, MakeDirsCreatesEveryFolderAndRefusesLongPaths)
{
    std::string nested = appData_ + "/a/b\\c/";
    EXPECT_EQ(Utility::makeDirs(nested), 0);
    EXPECT_TRUE(FileExists(nested));
    EXPECT_EQ(Utility::makeDirs(appData_ + "/x/not-created-without-separator"), 0);
    EXPECT_TRUE(FileExists(appData_ + "/x"));
    EXPECT_FALSE(FileExists(appData_ + "/x/not-created-without-separator"));

    std::string prefix = appData_ + "/long/";
    std::string tooLong = prefix + std::string(257 - prefix.size(), 'q');
    ASSERT_EQ(tooLong.size(), 257u);
    EXPECT_EQ(Utility::makeDirs(tooLong), -1);
    EXPECT_FALSE(FileExists(prefix));

    ASSERT_TRUE(WriteFileBytes(appData_ + "/file", "x"));
    EXPECT_EQ(Utility::makeDirs(appData_ + "/file/sub/"), -1);
}

TEST_F(DataFolders, RemoveDirDeletesTheWholeTree)
{
    const std::string root = appData_ + "/tree";
    ASSERT_EQ(Utility::makeDirs(root + "/a/b/"), 0);
    ASSERT_EQ(Utility::makeDirs(root + "/..x/"), 0);
    ASSERT_TRUE(WriteFileBytes(root + "/a/b/f.txt", "x"));
    ASSERT_TRUE(WriteFileBytes(root + "/..x/g", "x"));
    ASSERT_TRUE(WriteFileBytes(root + "/ro.txt", "x"));
    SetFileAttributesW(AnsiToWide(root + "/ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(AnsiToWide(root + "/a").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);

    EXPECT_TRUE(Utility::removeDir(root));
    EXPECT_FALSE(FileExists(root));
    EXPECT_FALSE(Utility::removeDir(root));
    EXPECT_TRUE(FileExists(appData_)) << "nothing above the folder is touched";
}

}  // namespace
