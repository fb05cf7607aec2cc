#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace UiTest {

// A private folder under the temporary folder for one test, removed with its
// contents at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& Path() const { return m_path; }
    // Writes `bytes` to Path()\name and returns the full path.
    std::wstring Write(const std::wstring& name, const std::string& bytes) const;
    std::wstring Write(const std::wstring& name, const std::vector<unsigned char>& bytes) const;

private:
    std::wstring m_path;
};

// Points this process's settings, logs and crash records (%AppData%) at a private folder
// for the rest of the process, so that test processes running side by side in one Wine
// prefix never read what another one stored (a sign-in token, say). Call it before the
// first setting is read; later calls return the same folder.
const std::wstring& UsePrivateAppData();

}  // namespace UiTest
