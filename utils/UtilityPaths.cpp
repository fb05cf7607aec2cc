// Data folders below %AppData%/Velmora/, folder creation, listing and recursive deletion.
// Stateless; called from the UI thread and from pool workers at the same time.
// Paths are narrow ANSI strings at the interface; the file system is reached through the
// wide API so that names found on disk are never mangled.
#include "utils/Utility.h"

#include <shlobj.h>

#include <algorithm>

#include "utils/Log.h"

namespace {

constexpr size_t kMaxDirsPath = 256;

std::wstring appDataFolderW()
{
    wchar_t buffer[MAX_PATH * 2];
    DWORD length = GetEnvironmentVariableW(L"AppData", buffer, static_cast<DWORD>(sizeof(buffer) / sizeof(buffer[0])));
    if (length > 0 && length < sizeof(buffer) / sizeof(buffer[0])) {
        return std::wstring(buffer, length);
    }
    if (length >= sizeof(buffer) / sizeof(buffer[0])) {
        std::wstring big(length, L'\0');
        DWORD got = GetEnvironmentVariableW(L"AppData", &big[0], length);
        if (got > 0 && got < length) {
            big.resize(got);
            return big;
        }
    }
    // Not set (a service account, a stripped environment): ask the shell instead.
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
        return buffer;
    }
    return std::wstring();
}

std::string appDataFolder()
{
    return WideToAnsi(appDataFolderW());
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool existsW(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// FILETIME (100 ns since 1601) to seconds since 1970.
__int64 toUnixSeconds(const FILETIME& ft)
{
    ULARGE_INTEGER v;
    v.LowPart = ft.dwLowDateTime;
    v.HighPart = ft.dwHighDateTime;
    return static_cast<__int64>((v.QuadPart - 116444736000000000ULL) / 10000000ULL);
}

bool isDotEntry(const wchar_t* name)
{
    return (name[0] == L'.' && name[1] == L'\0') || (name[0] == L'.' && name[1] == L'.' && name[2] == L'\0');
}

// Lists `folder` (which ends in a separator), keeping folders or files.
void listEntries(const std::string& folder, bool folders, std::vector<std::pair<std::wstring, __int64>>& out)
{
    std::wstring wideFolder = AnsiToWide(folder);
    if (wideFolder.empty()) {
        return;
    }
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((wideFolder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if (isDotEntry(data.cFileName)) {
            continue;
        }
        bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder != folders) {
            continue;
        }
        out.emplace_back(wideFolder + data.cFileName, toUnixSeconds(data.ftCreationTime));
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

bool deleteFileW(const std::wstring& path)
{
    if (DeleteFileW(path.c_str())) {
        return true;
    }
    // A read-only file is still ours to delete.
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
        return DeleteFileW(path.c_str()) != FALSE;
    }
    return false;
}

bool removeDirW(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"/*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (isDotEntry(data.cFileName)) {
                continue;
            }
            std::wstring path = folder + L"/" + data.cFileName;
            bool isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            bool isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if (isFolder && !isLink) {
                removeDirW(path);
            } else if (isFolder) {
                // A junction: remove the link, never what it points to.
                RemoveDirectoryW(path.c_str());
            } else {
                deleteFileW(path);
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    return RemoveDirectoryW(folder.c_str()) != FALSE;
}

std::string created(const std::string& path)
{
    Utility::makeDirs(path);
    return path;
}

}  // namespace

std::string Utility::getDataDir()
{
    return appDataFolder() + "/Velmora/";
}

std::string Utility::getLogDir()
{
    return created(getDataDir() + "log/");
}

std::string Utility::getLogFolderFor(time_t time)
{
    struct tm local = {};
    localtime_s(&local, &time);
    char date[16] = {};
    strftime(date, sizeof(date), "%Y%m%d", &local);
    return created(getDataDir() + "log/" + date + "/");
}

std::string Utility::getTodayLogFolder()
{
    return getLogFolderFor(::time(nullptr));
}

std::string Utility::getCrashReporterDir()
{
    return created(getDataDir() + "CrashReporter/");
}

std::string Utility::getPackagesDir()
{
    return created(getDataDir() + "Packages/");
}

std::string Utility::getVirtualBgDir()
{
    return created(getDataDir() + "VirtualBg/");
}

// The same folder as getVirtualBgDir, in UTF-8 and made from the wide data folder, so
// that no name is lost to the ANSI code page. The background road (the room's download,
// the page's images, the meeting SDK) uses it from end to end.
std::string Utility::getVirtualBgDirUtf8()
{
    std::wstring folder = appDataFolderW();
    for (const wchar_t* part : {L"/Velmora/", L"VirtualBg/"}) {
        folder += part;
        CreateDirectoryW(folder.c_str(), nullptr);  // fails harmlessly when it exists
    }
    return WideToUtf8(folder);
}

std::string Utility::getSdkDir()
{
    return appDataFolder() + "/zoomsdk/";
}

std::string Utility::getSdkLogDir()
{
    return getSdkDir() + "logs/";
}

std::string Utility::getConfigPath()
{
    return getDataDir() + "cfg.json";
}

std::string Utility::getCrashInfoPath()
{
    return getLogDir() + "CrashInfo.json";
}

bool Utility::GetAllFile(std::string folder, std::vector<std::pair<std::wstring, __int64>>& out)
{
    LOG_INFO(AnsiToWide(folder));
    listEntries(folder, false, out);
    return true;
}

bool Utility::GetAllFolder(std::string folder, std::vector<std::pair<std::wstring, __int64>>& out)
{
    LOG_INFO(AnsiToWide(folder));
    listEntries(folder, true, out);
    return true;
}

int Utility::makeDirs(std::string path)
{
    if (path.size() > kMaxDirsPath) {
        return -1;
    }
    // Prefixes that are no folder of their own: a drive ("C:\"), the root ("\"), and
    // the server and share of a UNC path ("\\server\share\").
    size_t start = 0;
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        int separators = 0;
        start = 2;
        while (start < path.size() && separators < 2) {
            if (isSeparator(path[start])) {
                ++separators;
            }
            ++start;
        }
    }
    for (size_t i = start; i < path.size(); ++i) {
        if (!isSeparator(path[i]) || i == 0) {
            continue;
        }
        std::string prefix = path.substr(0, i + 1);
        if (prefix.size() <= 3 && prefix.size() >= 2 && prefix[prefix.size() - 2] == ':') {
            continue;
        }
        if (isSeparator(prefix[prefix.size() - 2])) {
            continue;  // doubled separator: the same folder again
        }
        std::wstring wide = AnsiToWide(prefix);
        if (wide.empty()) {
            return -1;
        }
        if (existsW(wide)) {
            continue;
        }
        if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            return -1;
        }
    }
    return 0;
}

bool Utility::removeDir(std::string folder)
{
    std::wstring wide = AnsiToWide(folder);
    if (wide.empty()) {
        return false;
    }
    while (!wide.empty() && (wide.back() == L'/' || wide.back() == L'\\')) {
        wide.pop_back();
    }
    if (wide.empty()) {
        return false;
    }
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // A junction or link: remove the link, never what it points to.
        return RemoveDirectoryW(wide.c_str()) != FALSE;
    }
    return removeDirW(wide);
}

void Utility::clearUpdatePackages()
{
    LOG_INFO(L"");
    removeDir(getDataDir() + "Packages/");
}

std::string Utility::findUpdatePackage()
{
    LOG_INFO(L"");
    std::vector<std::pair<std::wstring, __int64>> files;
    GetAllFile(getPackagesDir(), files);
    if (files.empty()) {
        return std::string();
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    return WideToAnsi(files.back().first);
}
