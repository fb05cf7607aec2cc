// Generated test fixtures: skin archives (ZIP, stored entries) and BMP images.
// Plain data builders; any thread.
#include "tests/ui_harness/TestArchive.h"

#include <zlib.h>

namespace UiTest {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::string ToUtf8(const std::wstring& text)
{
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
    std::vector<uint8_t> out;
    std::vector<uint8_t> central;
    for (const Entry& e : m_entries) {
        const uint32_t crc =
            static_cast<uint32_t>(crc32(0L, e.data.empty() ? Z_NULL : e.data.data(), static_cast<uInt>(e.data.size())));
        const uint32_t offset = static_cast<uint32_t>(out.size());
        // Local header.
        Put32(out, 0x04034b50);
        Put16(out, 10);  // version needed
        Put16(out, 0);   // flags
        Put16(out, 0);   // stored
        Put16(out, 0);   // time
        Put16(out, 0x21);  // date (1980-01-01)
        Put32(out, crc);
        Put32(out, static_cast<uint32_t>(e.data.size()));
        Put32(out, static_cast<uint32_t>(e.data.size()));
        Put16(out, static_cast<uint32_t>(e.name.size()));
        Put16(out, 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.data.begin(), e.data.end());
        // Central directory entry.
        Put32(central, 0x02014b50);
        Put16(central, 20);
        Put16(central, 10);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0x21);
        Put32(central, crc);
        Put32(central, static_cast<uint32_t>(e.data.size()));
        Put32(central, static_cast<uint32_t>(e.data.size()));
        Put16(central, static_cast<uint32_t>(e.name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, 0);
        Put32(central, offset);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(m_entries.size()));
    Put16(out, static_cast<uint32_t>(m_entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

std::vector<uint8_t> MakeBmp(int width, int height, const std::vector<uint32_t>& argb, uint32_t fill)
{
    std::vector<uint8_t> out;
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
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
            Put32(out, argb.empty() ? fill : argb[static_cast<size_t>(y) * width + x]);
    return out;
}

}  // namespace UiTest
