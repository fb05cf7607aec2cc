// Generated test fixtures: skin archives (ZIP, stored entries) and BMP images.
// Plain data builders; any thread.
#include "tests/ui_harness/TestArchive.h"

#include <cstdio>

#include "tests/ui_harness/ZipFixture.h"

namespace UiTest {

namespace {

// Low byte first, as BMP fields require: 0x4D42 becomes the bytes 42 4D, the letters "BM".
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Low half first, so the whole value is little-endian: 0x00FF0000 is stored as 00 00 FF 00.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::string ToUtf8(const std::wstring& text)
{
    // WideCharToMultiByte treats a length of zero as an error, so empty text is answered here. The
    // explicit lengths below keep a terminator out of the result.
    if (text.empty())
        return std::string();
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

void TestArchive::Add(const std::string& name, const std::vector<uint8_t>& bytes)
{
    m_entries.push_back(Entry{name, bytes});
}

void TestArchive::AddText(const std::string& name, const std::wstring& text)
{
    const std::string utf8 = ToUtf8(text);
    Add(name, std::vector<uint8_t>(utf8.begin(), utf8.end()));
}

std::vector<uint8_t> TestArchive::Bytes() const
{
    ZipFixture zip;
    for (const Entry& e : m_entries)
        zip.Add(e.name, std::string(e.data.begin(), e.data.end()), 0);
    const std::string bytes = zip.Build();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A non-empty argb must hold at least width * height pixels, as it is indexed without a check.
std::vector<uint8_t> MakeBmp(int width, int height, const std::vector<uint32_t>& argb, uint32_t fill)
{
    std::vector<uint8_t> out;
    // Four bytes per pixel keep each row a multiple of four, so no row padding is needed. A 2 x 2
    // image has 16 pixel bytes and makes a file of 122 + 16 = 138.
    const uint32_t pixelBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
    const uint32_t headerBytes = 14 + 108;  // file header + BITMAPV4HEADER (carries the alpha mask)
    Put16(out, 0x4D42);
    Put32(out, headerBytes + pixelBytes);
    Put32(out, 0);
    Put32(out, headerBytes);
    Put32(out, 108);
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(height));  // bottom-up: stb_image's size probe misreads top-down files
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 3);  // BI_BITFIELDS
    Put32(out, pixelBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0x00FF0000);  // red mask
    Put32(out, 0x0000FF00);  // green
    Put32(out, 0x000000FF);  // blue
    Put32(out, 0xFF000000);  // alpha
    Put32(out, 0x73524742);  // 'sRGB'
    for (int i = 0; i < 48; ++i)
        out.push_back(0);    // endpoints and gamma
    // The file stores the bottom row first while argb starts at the top: a 2 x 2 image is written
    // in the order 2, 3, 0, 1.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
            Put32(out, argb.empty() ? fill : argb[static_cast<size_t>(y) * width + x]);
    return out;
}

bool WriteBmpFile(const std::wstring& path, int width, int height, const uint32_t* argb)
{
    // Works on a copy, so the caller's pixels keep their alpha: 0x00336699 is written as
    // 0xFF336699.
    std::vector<uint32_t> opaque(argb, argb + static_cast<size_t>(width) * height);
    for (uint32_t& p : opaque)
        p |= 0xFF000000;
    const std::vector<uint8_t> bytes = MakeBmp(width, height, opaque);
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f)
        return false;
    // A short write gives false, but the file is closed either way.
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    fclose(f);
    return ok;
}

}  // namespace UiTest
