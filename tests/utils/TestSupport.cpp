/*
 * Gives a test its own temporary folder by pointing APPDATA at it, clears that folder away
 * afterwards, and reads, writes and probes files through wide paths.
 */
#include "tests/utils/TestSupport.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "utils/Utility.h"

void TempAppData::SetUp()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    static int counter = 0;
    wchar_t name[128];
    // Process id and tick tell parallel runs apart; the counter tells apart two tests of one
    // process within the same tick.
    swprintf(name, 128, L"utils_tests_%lu_%lu_%d", GetCurrentProcessId(), GetTickCount(), ++counter);
    std::wstring folder = std::wstring(temp) + name;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(SetEnvironmentVariableW(L"APPDATA", folder.c_str()));
    appData_ = WideToAnsi(folder);
}

void TempAppData::TearDown()
{
    // Empty when SetUp stopped at a failed assertion, so there is no folder to remove.
    if (!appData_.empty()) {
        Utility::removeDir(appData_);
    }
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(AnsiToWide(path).c_str(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool WriteFileBytes(const std::string& path, const std::string& content)
{
    std::ofstream out(AnsiToWide(path).c_str(), std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesW(AnsiToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
