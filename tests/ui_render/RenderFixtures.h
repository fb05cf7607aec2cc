#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// Small generated fixtures for the render tests: PNG images, ZIP archives and
// a private temporary folder.

// A PNG of straight (not premultiplied) RGBA pixels given as 0xAARRGGBB.
std::vector<unsigned char> MakePng(int width, int height, const std::vector<DWORD>& argb);
// A PNG whose header claims the given size but carries no usable data.
std::vector<unsigned char> MakePngHeaderOnly(int width, int height);

// A temporary folder for one test, removed with its files when the object ends.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::wstring& path() const { return m_path; }
    std::wstring Write(const std::wstring& name, const std::vector<unsigned char>& bytes) const;

private:
    std::wstring m_path;
};

// A ZIP archive of stored (uncompressed) entries.
std::vector<unsigned char> MakeStoredZip(
    const std::vector<std::pair<std::string, std::vector<unsigned char>>>& entries);
