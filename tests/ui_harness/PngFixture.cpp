// Generated PNG fixtures, written with zlib. Plain data builders; any thread.
#include "tests/ui_harness/PngFixture.h"

#include <zlib.h>

namespace UiTest {

namespace {

const char kSignature[] = "\x89PNG\r\n\x1A\n";

// PNG stores its integers high byte first: 400 goes out as 00 00 01 90.
void Put32Be(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

// The length counts the data alone, while the checksum covers the type and the data, so the two
// are joined before crc32 runs.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32Be(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    Put32Be(out, crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
}

std::string Header(int width, int height) {
    std::string ihdr;
    Put32Be(ihdr, static_cast<uint32_t>(width));
    Put32Be(ihdr, static_cast<uint32_t>(height));
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    return ihdr;
}

std::vector<unsigned char> Bytes(const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); }

}  // namespace

// `rgba` must hold width * height * 4 bytes; substr throws when a row starts past its end.
std::string EncodePng(int width, int height, const std::string& rgba) {
    std::string out(kSignature, 8);
    Chunk(out, "IHDR", Header(width, height));
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Each row starts with its filter type, 0 for none: a 2 x 2 image gives 2 * (1 + 8) = 18
        // raw bytes.
        raw.push_back('\0');
        raw += rgba.substr(static_cast<size_t>(y) * width * 4, static_cast<size_t>(width) * 4);
    }
    // The buffer is sized for the worst case; compress then sets `size` to the bytes written, and
    // the resize drops the rest.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(size);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", "");
    return out;
}

std::string SolidPng(int width, int height, uint32_t rgba) {
    std::string px;
    for (int i = 0; i < width * height; ++i) {
        px.push_back(static_cast<char>(rgba >> 24));
        px.push_back(static_cast<char>(rgba >> 16));
        px.push_back(static_cast<char>(rgba >> 8));
        px.push_back(static_cast<char>(rgba));
    }
    return EncodePng(width, height, px);
}

std::vector<unsigned char> MakePng(int width, int height, const std::vector<DWORD>& argb) {
    std::string px;
    px.reserve(argb.size() * 4);
    // Alpha moves from first to last: 0xFF112233 becomes 11 22 33 FF.
    for (DWORD c : argb) {
        px.push_back(static_cast<char>(c >> 16));
        px.push_back(static_cast<char>(c >> 8));
        px.push_back(static_cast<char>(c));
        px.push_back(static_cast<char>(c >> 24));
    }
    return Bytes(EncodePng(width, height, px));
}

// The chunks and their checksums are valid, but the 0x5A filler is no zlib stream, so decoding
// fails only at the pixel data. No pixels are allocated, so a huge size costs nothing here.
std::vector<unsigned char> MakePngHeaderOnly(int width, int height) {
    std::string out(kSignature, 8);
    Chunk(out, "IHDR", Header(width, height));
    Chunk(out, "IDAT", std::string(64, '\x5A'));
    Chunk(out, "IEND", "");
    return Bytes(out);
}

}  // namespace UiTest
