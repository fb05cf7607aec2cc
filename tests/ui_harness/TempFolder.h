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

}  // namespace UiTest
