/*
 * Gives a test a uniquely named folder, writes files into it and deletes the whole tree when the
 * object is destroyed. Failures are not reported: Write returns the path even if the file could
 * not be created. One such folder, kept for the life of the process, also serves as its AppData
 * directory.
 */
#include "tests/ui_harness/TempFolder.h"

#include <atomic>

namespace UiTest {

namespace {

void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring full = path + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                // DeleteFileW refuses read-only files, so the attribute is cleared first.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find, &fd));
        // The search handle must be closed before the folder is removed, as it keeps the directory
        // open.
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

}  // namespace

TempFolder::TempFolder() {
    // Tells apart folders made by one process within the same tick.
    static std::atomic<int> counter{0};
    WCHAR base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    m_path = std::wstring(base) + L"ui_test_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
             std::to_wstring(GetTickCount()) + L"_" + std::to_wstring(counter++);
    CreateDirectoryW(m_path.c_str(), nullptr);
}

TempFolder::~TempFolder() { RemoveTree(m_path); }

std::wstring TempFolder::Write(const std::wstring& name, const std::string& bytes) const {
    std::wstring full = m_path + L"\\" + name;
    HANDLE f = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(f);
    }
    return full;
}

std::wstring TempFolder::Write(const std::wstring& name, const std::vector<unsigned char>& bytes) const {
    return Write(name, std::string(bytes.begin(), bytes.end()));
}

const std::wstring& UsePrivateAppData()
{
    // Function statics run once, so later calls just return the path.
    static const TempFolder folder;
    static const bool set = ::SetEnvironmentVariableW(L"AppData", folder.Path().c_str()) != FALSE;
    (void)set;
    return folder.Path();
}

}  // namespace UiTest
