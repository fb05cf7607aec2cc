/*
 * Builds PNG images in memory, so that tests need no image files. EncodePng writes the signature
 * and then the IHDR, IDAT and IEND chunks, with zlib doing the packing and checksums; SolidPng
 * fills a pixel buffer and passes it on.
 */
#include "PngFixture.h"

#include <zlib.h>

namespace {

void Put32Be(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32Be(out, static_cast<uint32_t>(data.size()));
    // The length written above counts the data alone, but the checksum covers the type as well.
    std::string body = std::string(type, 4) + data;
    out += body;
    Put32Be(out, crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
}

}  // namespace

std::string EncodePng(int width, int height, const std::string& rgba) {
    std::string out = "\x89PNG\r\n\x1A\n";
    std::string ihdr;
    Put32Be(ihdr, static_cast<uint32_t>(width));
    Put32Be(ihdr, static_cast<uint32_t>(height));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    Chunk(out, "IHDR", ihdr);
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Every row starts with its filter byte; 0 means unfiltered.
        raw.push_back('\0');
        raw += rgba.substr(static_cast<size_t>(y) * width * 4, static_cast<size_t>(width) * 4);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    // compress has set size to the bytes really used, so the spare room goes.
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
