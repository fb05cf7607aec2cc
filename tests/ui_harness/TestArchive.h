#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace UiTest {

// Builds a skin archive in memory (ZIP with stored entries), so that tests
// generate their layouts and images instead of checking binaries in.
// ZipFixture builds the unusual archives (deflated entries, damaged headers).
class TestArchive {
public:
    void Add(const std::string& name, const std::vector<uint8_t>& bytes);
    void AddText(const std::string& name, const std::wstring& text);  // stored as UTF-8
    // The ZIP file's bytes.
    std::vector<uint8_t> Bytes() const;

private:
    struct Entry {
        std::string name;
        std::vector<uint8_t> data;
    };
    std::vector<Entry> m_entries;
};

// A 32-bit BMP file of `width` x `height` pixels, top line first in
// `argb` (0xAARRGGBB). An empty `argb` gives one colour everywhere.
std::vector<uint8_t> MakeBmp(int width, int height, const std::vector<uint32_t>& argb, uint32_t fill = 0xFF000000);

// Writes `argb` (top line first) as an opaque BMP file, for looking at a
// failing pixel test: viewers would show GDI's zero alpha as transparent.
bool WriteBmpFile(const std::wstring& path, int width, int height, const uint32_t* argb);

std::string ToUtf8(const std::wstring& text);

}  // namespace UiTest
