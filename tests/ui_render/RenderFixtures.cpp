// Generated fixtures for the render tests: PNG images written with zlib, ZIP
// archives of stored entries, and a temporary folder per test.
#include "RenderFixtures.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>

namespace {

// PNG stores numbers with the highest byte first: 13 becomes 00 00 00 0D.
void PutBe32(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

// Appends one PNG chunk: length, type, data, checksum. Exactly four characters of `type` are
// copied, without the terminator.
void PutChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    PutBe32(out, static_cast<uint32_t>(data.size()));
    // The checksum covers type and data but not the length, so its start is marked after the
    // length. An offset is kept because a pointer would go stale when the vector grows.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBe32(out, static_cast<uint32_t>(crc));
}

// Builds the 13 data bytes of IHDR: two sizes of 4 bytes and five single bytes. Sizes are not
// checked, so zero or huge values pass through for the tests that need them.
std::vector<unsigned char> Header(int width, int height)
{
    std::vector<unsigned char> ihdr;
    PutBe32(ihdr, static_cast<uint32_t>(width));
    PutBe32(ihdr, static_cast<uint32_t>(height));
    ihdr.push_back(8);  // bit depth
    ihdr.push_back(6);  // RGBA
    // Compression, filter and interlace methods; 0 is the standard choice for each, with no
    // interlacing.
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(0);
    return ihdr;
}

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};


void PutLe16(std::vector<unsigned char>& out, unsigned v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// Writes the low half first, as ZIP requires: 0x04034B50 becomes 50 4B 03 04, which starts with
// the letters PK.
void PutLe32(std::vector<unsigned char>& out, uint32_t v)
{
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

}  // namespace

// Needs at least width * height pixels in `argb`, row by row from the top. PNG keeps straight
// alpha, so the colours are written without premultiplying.
std::vector<unsigned char> MakePng(int width, int height, const std::vector<DWORD>& argb)
{
    std::vector<unsigned char> raw;
    // Each row takes one filter byte and 4 bytes per pixel, so a 2 x 2 image needs 2 * (1 + 8) =
    // 18 bytes.
    raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 4));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < width; ++x) {
            DWORD c = argb[static_cast<size_t>(y) * width + x];
            // ARGB is reordered to R, G, B, A: 0x80FF0000 is written as FF 00 00 80.
            raw.push_back(static_cast<unsigned char>(c >> 16));
            raw.push_back(static_cast<unsigned char>(c >> 8));
            raw.push_back(static_cast<unsigned char>(c));
            raw.push_back(static_cast<unsigned char>(c >> 24));
        }
    }
    // Starts as the worst-case size for the buffer; compress then replaces it with the size used,
    // and the buffer is cut to that so no spare bytes enter the chunk.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);

    std::vector<unsigned char> png(kPngSignature, kPngSignature + 8);
    PutChunk(png, "IHDR", Header(width, height));
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

// Claims any size without building its pixels, so even a huge image costs few bytes. The chunk
// checksums are correct, so a reader gets as far as the sizes in the header.
std::vector<unsigned char> MakePngHeaderOnly(int width, int height)
{
    std::vector<unsigned char> png(kPngSignature, kPngSignature + 8);
    PutChunk(png, "IHDR", Header(width, height));
    // These bytes do not form a valid zlib stream, so no pixels can be decoded from them.
    std::vector<unsigned char> junk(64, 0x5A);
    PutChunk(png, "IDAT", junk);
    PutChunk(png, "IEND", {});
    return png;
}

TempFolder::TempFolder()
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    wchar_t name[MAX_PATH];
    static int counter = 0;
    // The process id separates test programs running at once, and the counter separates folders
    // within one. GetTempPathW returns a path ending in a backslash, so none is added.
    std::swprintf(name, MAX_PATH, L"%lsui_render_%lu_%d", base, GetCurrentProcessId(), ++counter);
    CreateDirectoryW(name, nullptr);
    m_path = name;
}

// Deletes the files directly in the folder and then the folder. Subfolders are skipped, and
// RemoveDirectoryW removes only an empty folder, so tests should keep their files flat.
TempFolder::~TempFolder()
{
    WIN32_FIND_DATAW fd;
    std::wstring pattern = m_path + L"\\*";
    HANDLE find = FindFirstFileW(pattern.c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((m_path + L"\\" + fd.cFileName).c_str());
        } while (FindNextFileW(find, &fd));
        // The search handle is closed before the folder is removed, because an open one keeps the
        // folder in use.
        FindClose(find);
    }
    RemoveDirectoryW(m_path.c_str());
}

std::wstring TempFolder::Write(const std::wstring& name, const std::vector<unsigned char>& bytes) const
{
    std::wstring path = m_path + L"\\" + name;
    // Replaces a file of the same name, and with no bytes to write still leaves an empty file
    // behind.
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (f) {
        if (!bytes.empty())
            fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return path;
}

std::vector<unsigned char> MakeStoredZip(
    const std::vector<std::pair<std::string, std::vector<unsigned char>>>& entries)
{
    std::vector<unsigned char> zip;
    // The central directory is built alongside the entries but kept apart, since it has to follow
    // all of them in the archive.
    std::vector<unsigned char> central;
    for (const auto& entry : entries) {
        const std::string& name = entry.first;
        const std::vector<unsigned char>& data = entry.second;
        uLong crc = crc32(0L, Z_NULL, 0);
        if (!data.empty())
            crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
        // Taken before the local header is written, because the central record must point to the
        // start of that header.
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        PutLe32(zip, 0x04034B50);
        PutLe16(zip, 20);
        PutLe16(zip, 0);
        PutLe16(zip, 0);  // stored
        PutLe16(zip, 0);
        // The date field with day 1 and month 1; a plain 0 would name no valid day.
        PutLe16(zip, 0x21);
        PutLe32(zip, static_cast<uint32_t>(crc));
        // Stored data is not compressed, so the packed and unpacked sizes are the same.
        PutLe32(zip, static_cast<uint32_t>(data.size()));
        PutLe32(zip, static_cast<uint32_t>(data.size()));
        PutLe16(zip, static_cast<unsigned>(name.size()));
        PutLe16(zip, 0);
        zip.insert(zip.end(), name.begin(), name.end());
        zip.insert(zip.end(), data.begin(), data.end());

        PutLe32(central, 0x02014B50);
        PutLe16(central, 20);
        PutLe16(central, 20);
        PutLe16(central, 0);
        PutLe16(central, 0);
        PutLe16(central, 0);
        PutLe16(central, 0x21);
        PutLe32(central, static_cast<uint32_t>(crc));
        PutLe32(central, static_cast<uint32_t>(data.size()));
        PutLe32(central, static_cast<uint32_t>(data.size()));
        PutLe16(central, static_cast<unsigned>(name.size()));
        PutLe16(central, 0);
        PutLe16(central, 0);
        PutLe16(central, 0);
        PutLe16(central, 0);
        PutLe32(central, 0x20);
        PutLe32(central, offset);
        central.insert(central.end(), name.begin(), name.end());
    }
    // Read before the directory is appended, so it is the place where the directory begins.
    const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
    zip.insert(zip.end(), central.begin(), central.end());
    PutLe32(zip, 0x06054B50);
    PutLe16(zip, 0);
    PutLe16(zip, 0);
    // The count for this disk and the total count are equal in a single-part archive. Both are
    // 16-bit fields.
    PutLe16(zip, static_cast<unsigned>(entries.size()));
    PutLe16(zip, static_cast<unsigned>(entries.size()));
    PutLe32(zip, static_cast<uint32_t>(central.size()));
    PutLe32(zip, centralOffset);
    PutLe16(zip, 0);
    return zip;
}
