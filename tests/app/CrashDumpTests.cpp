#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/CrashDump.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

namespace {

SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME t = {};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    return t;
}

std::wstring Format(const wchar_t* folder, const SYSTEMTIME& t, size_t capacity = 1024)
{
    std::wstring buffer(capacity, L'x');
    size_t n = FormatDumpPath(&buffer[0], capacity, folder, L"1.22.11071", t);
    EXPECT_EQ(n, wcslen(buffer.c_str()));
    return buffer.c_str();
}

std::wstring LongForm(const std::wstring& path)
{
    std::wstring buffer(40000, L'x');
    size_t n = ToLongPathForm(&buffer[0], buffer.size(), path.c_str());
    EXPECT_EQ(n, wcslen(buffer.c_str()));
    return buffer.c_str();
}

}  // namespace

TEST(CrashDump, FileNameIsTheVersionAndTheLocalTimeAfterOneSeparator)
{
    const SYSTEMTIME t = At(2022, 11, 7, 10, 11, 12);
    struct {
        const wchar_t* folder;
        const wchar_t* expected;
    } cases[] = {
        {L"C:/Data/Velmora/CrashReporter/", L"C:/Data/Velmora/CrashReporter/1.22.11071-20221107-101112.dmp"},
        {L"C:/Data/Velmora/CrashReporter", L"C:/Data/Velmora/CrashReporter/1.22.11071-20221107-101112.dmp"},
        {L"C:\\Data\\CrashReporter\\", L"C:\\Data\\CrashReporter\\1.22.11071-20221107-101112.dmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.folder, t), c.expected);
    EXPECT_EQ(Format(L"D:/d/", At(1999, 1, 2, 3, 4, 5)), L"D:/d/1.22.11071-19990102-030405.dmp");
    EXPECT_EQ(Format(L"D:/d/", At(2024, 12, 31, 23, 59, 59)), L"D:/d/1.22.11071-20241231-235959.dmp");
}

TEST(CrashDump, PathThatDoesNotFitGivesAnEmptyTextAndStaysInItsBuffer)
{
    const SYSTEMTIME t = At(2022, 11, 7, 10, 11, 12);
    const std::wstring folder = L"C:/f/";
    const size_t exact = (folder + L"1.22.11071-20221107-101112.dmp").size() + 1;
    EXPECT_EQ(Format(folder.c_str(), t, exact), L"C:/f/1.22.11071-20221107-101112.dmp");

    std::wstring buffer(exact + 8, L'#');
    EXPECT_EQ(FormatDumpPath(&buffer[0], exact - 1, folder.c_str(), L"1.22.11071", t), 0u);
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_EQ(buffer.substr(exact - 1), std::wstring(9, L'#'));  // nothing written past the capacity
}

TEST(CrashDump, LongPathsTakeTheExtendedFormAndShortOnesStayAsTheyAre)
{
    const std::wstring longTail(300, L'a');
    EXPECT_EQ(LongForm(L"C:/short/x.dmp"), L"C:/short/x.dmp");
    EXPECT_EQ(LongForm(L"C:/" + longTail + L"/x.dmp"), L"\\\\?\\C:\\" + longTail + L"\\x.dmp");
    EXPECT_EQ(LongForm(L"\\\\server\\share/" + longTail), L"\\\\?\\UNC\\server\\share\\" + longTail);
    EXPECT_EQ(LongForm(L"\\\\?\\C:\\" + longTail), L"\\\\?\\C:\\" + longTail);
    // A relative path cannot take the extended form: it is left to the file functions.
    EXPECT_EQ(LongForm(L"rel/" + longTail), L"rel/" + longTail);

    std::wstring small(16, L'#');
    EXPECT_EQ(ToLongPathForm(&small[0], 16, (L"C:/" + longTail).c_str()), 0u);
    EXPECT_EQ(small[0], L'\0');
}

TEST(CrashDump, FolderIsTheDataFoldersCrashReporterFolder)
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring appData = std::wstring(temp) + L"crashdump_folder_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(appData.c_str(), nullptr);
    // Both the system's environment and the C run time's copy, which Utility reads.
    SetEnvironmentVariableW(L"APPDATA", appData.c_str());
    _wputenv_s(L"APPDATA", appData.c_str());

    wchar_t folder[1024];
    ASSERT_GT(CrashDumpFolder(folder, 1024), 0u);
    EXPECT_EQ(std::wstring(folder), AnsiToWide(Utility::getCrashReporterDir()));

    wchar_t tiny[8];
    EXPECT_EQ(CrashDumpFolder(tiny, 8), 0u);
    EXPECT_EQ(tiny[0], L'\0');

    // Without the variable both fall back to the shell's folder, the same one.
    SetEnvironmentVariableW(L"APPDATA", nullptr);
    _wputenv_s(L"APPDATA", L"");
    ASSERT_GT(CrashDumpFolder(folder, 1024), 0u);
    const std::string fallback = Utility::getCrashReporterDir();
    EXPECT_GT(fallback.size(), std::string("/Velmora/CrashReporter/").size());
    EXPECT_EQ(std::wstring(folder), AnsiToWide(fallback));

    SetEnvironmentVariableW(L"APPDATA", appData.c_str());
    _wputenv_s(L"APPDATA", appData.c_str());
    Utility::removeDir(WideToAnsi(appData));
}
