/*
 * Checks how App::Clean trims four folders below APPDATA, and how App::OldestBeyond picks the
 * entries to delete. The fixture points APPDATA at a fresh temporary folder, so Clean works on
 * files the tests made themselves. Populate fills a folder with entries whose times are set a day
 * apart and returns their names oldest first, so the tail of that list is what must survive. After
 * Clean has run, the tests list each folder again through Names and compare. The selection test
 * needs no disk and passes its listing directly.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/App.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

namespace {

// Creation (and, for Wine, which reports the last write as the creation time) time
// `daysAgo` days plus `order` minutes after that day's start.
void SetTimes(const std::wstring& path, int daysAgo, int order)
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    FILETIME ft;
    SystemTimeToFileTime(&now, &ft);
    // FILETIME is two 32-bit halves, so the arithmetic goes through a 64-bit union that carries
    // between them.
    ULARGE_INTEGER t;
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    // The unit is 100 ns, hence 10000000 to a second. The cast comes first so that the whole
    // product is 64-bit: 100 days is 86,400,000,000,000 units, far beyond an int.
    t.QuadPart -= static_cast<ULONGLONG>(daysAgo) * 24 * 3600 * 10000000ULL;
    t.QuadPart += static_cast<ULONGLONG>(order) * 60 * 10000000ULL;
    ft.dwLowDateTime = t.LowPart;
    ft.dwHighDateTime = t.HighPart;
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder; without it the log folder
    // cases would fail here.
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A fatal assertion leaves only this helper; the caller goes on, with the test marked as
    // failed.
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << "cannot open " << WideToUtf8(path);
    EXPECT_TRUE(SetFileTime(h, &ft, nullptr, &ft));
    CloseHandle(h);
}

void MakeFile(const std::wstring& path)
{
    // Share mode 0 keeps others out until the handle is closed, so it must be closed before
    // SetTimes opens the same path.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "x", 1, &written, nullptr);
    CloseHandle(h);
}

std::set<std::wstring> Names(const std::wstring& folder)
{
    std::set<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    // A folder that does not exist gives an empty set, just like an empty one.
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L".."))
            names.insert(fd.cFileName);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return names;
}

std::wstring Numbered(const wchar_t* prefix, int i)
{
    // Two digits with a leading zero make name order equal number order up to 99.
    wchar_t name[64];
    swprintf(name, 64, L"%ls%02d", prefix, i);
    return name;
}

class AppClean : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        appData_ = std::wstring(temp) + L"appclean_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                   std::to_wstring(GetTickCount64());
        ASSERT_TRUE(CreateDirectoryW(appData_.c_str(), nullptr));
        // The C runtime keeps its own copy of the environment, which SetEnvironmentVariableW does
        // not update, so both are set.
        SetEnvironmentVariableW(L"APPDATA", appData_.c_str());
        _wputenv_s(L"APPDATA", appData_.c_str());
        data_ = appData_ + L"\\Velmora";
        CreateDirectoryW(data_.c_str(), nullptr);
    }
    void TearDown() override
    {
        App::release();
        Utility::removeDir(WideToAnsi(appData_));
    }

    // `count` files (or folders holding one file) in `folder`, oldest first; returns their names.
    std::vector<std::wstring> Populate(const std::wstring& folder, int count, bool folders)
    {
        // Creates one level only, so the parent must already exist; a folder that is already there
        // does no harm.
        CreateDirectoryW(folder.c_str(), nullptr);
        std::vector<std::wstring> names;
        for (int i = 0; i < count; ++i) {
            // Names run against age, so a listing sorted by name would pick the wrong ones.
            const std::wstring name = Numbered(folders ? L"f" : L"e", count - i);
            const std::wstring path = folder + L"\\" + name;
            if (folders) {
                CreateDirectoryW(path.c_str(), nullptr);
                MakeFile(path + L"\\inside.txt");
            } else {
                MakeFile(path);
            }
            // Times are set last, because creating inside.txt can renew the folder's own write
            // time. With count 3 the entries are e03, e02 and e01, aged 100, 99 and 98 days.
            SetTimes(path, 100 - i, 0);
            names.push_back(name);
        }
        return names;
    }

    std::wstring appData_;
    std::wstring data_;
};

}  // namespace

TEST(AppCleanSelection, OldestBeyondTheNewestKeepAreDeletedOldestFirst)
{
    App::Listing entries = {{L"c", 30}, {L"a", 10}, {L"d", 40}, {L"b", 20}};
    // With four entries, keep 3 dooms only "a", the one with the lowest time, 10. Keep 7 exceeds
    // the size, where an unsigned 4 - 7 would wrap round; nothing may be chosen.
    struct {
        size_t keep;
        std::vector<std::wstring> doomed;
    } cases[] = {{0, {L"a", L"b", L"c", L"d"}}, {1, {L"a", L"b", L"c"}}, {3, {L"a"}}, {4, {}}, {7, {}}};
    for (const auto& c : cases) {
        std::vector<std::wstring> got;
        for (const auto& e : App::OldestBeyond(entries, c.keep))
            got.push_back(e.first);
        EXPECT_EQ(got, c.doomed) << "keep " << c.keep;
    }
    EXPECT_TRUE(App::OldestBeyond({}, 1).empty());
}

TEST_F(AppClean, EachFolderKeepsItsNewestEntries)
{
    struct Case {
        const char* what;
        std::wstring folder;
        bool folders;
        int count;
        int keep;
    };
    const std::wstring sdkLogs = appData_ + L"\\zoomsdk\\logs";
    CreateDirectoryW((appData_ + L"\\zoomsdk").c_str(), nullptr);
    const Case cases[] = {
        {"dumps", data_ + L"\\CrashReporter", false, 3, 1},
        {"sdk logs", sdkLogs, true, 3, 1},
        {"images", data_ + L"\\VirtualBg", false, 25, 20},
        {"log folders", data_ + L"\\log", true, 9, 7},
    };
    std::vector<std::vector<std::wstring>> made;
    for (const Case& c : cases)
        made.push_back(Populate(c.folder, c.count, c.folders));
    // A plain file among the log folders (the crash-information file lives there) is no folder to trim.
    MakeFile(data_ + L"\\log\\CrashInfo.json");

    App::instance()->Clean();

    for (size_t i = 0; i < made.size(); ++i) {
        const Case& c = cases[i];
        // The last `keep` names are the newest: for the dumps, e01 out of e03, e02, e01.
        std::set<std::wstring> expected(made[i].end() - c.keep, made[i].end());
        // The file stays in addition to seven folders. Were it counted as an entry, being the
        // newest, only six folders would be left and the comparison would fail.
        if (c.folder == data_ + L"\\log")
            expected.insert(L"CrashInfo.json");
        EXPECT_EQ(Names(c.folder), expected) << c.what;
    }
}

TEST_F(AppClean, NothingIsDeletedAtOrBelowTheLimits)
{
    const std::wstring sdkLogs = appData_ + L"\\zoomsdk\\logs";
    CreateDirectoryW((appData_ + L"\\zoomsdk").c_str(), nullptr);
    // Each count equals the limit exactly, so deleting one entry too many shows up.
    struct {
        std::wstring folder;
        bool folders;
        int count;
    } cases[] = {
        {data_ + L"\\CrashReporter", false, 1},
        {sdkLogs, true, 1},
        {data_ + L"\\VirtualBg", false, 20},
        {data_ + L"\\log", true, 7},
    };
    std::vector<std::set<std::wstring>> before;
    for (const auto& c : cases) {
        auto names = Populate(c.folder, c.count, c.folders);
        before.emplace_back(names.begin(), names.end());
    }
    App::instance()->Clean();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(Names(cases[i].folder), before[i]) << WideToUtf8(cases[i].folder);
}

TEST_F(AppClean, MissingFoldersAreNoError)
{
    struct Folder {
        std::wstring path;
        bool folders;
        int count;
        int keep;
    };
    const std::wstring sdk = appData_ + L"\\zoomsdk";
    const Folder all[] = {
        {data_ + L"\\CrashReporter", false, 3, 1},
        {sdk + L"\\logs", true, 3, 1},
        {data_ + L"\\VirtualBg", false, 25, 20},
        {data_ + L"\\log", true, 9, 7},
    };
    // Each folder missing in turn (the meeting SDK's with the folder above it): the
    // others are still trimmed.
    for (const Folder& missing : all) {
        SCOPED_TRACE(WideToUtf8(missing.path));
        Utility::removeDir(WideToAnsi(data_));
        Utility::removeDir(WideToAnsi(sdk));
        CreateDirectoryW(data_.c_str(), nullptr);
        // For the SDK case the parent is left out too. Entries are told apart by address, which
        // works because both loops take references into `all`.
        if (&missing != &all[1])
            CreateDirectoryW(sdk.c_str(), nullptr);
        for (const Folder& f : all) {
            if (&f != &missing)
                Populate(f.path, f.count, f.folders);
        }

        App::instance()->Clean();

        for (const Folder& f : all) {
            if (&f != &missing)
                EXPECT_EQ(Names(f.path).size(), static_cast<size_t>(f.keep)) << WideToUtf8(f.path);
        }
        EXPECT_TRUE(Names(missing.path).empty());
    }
}
