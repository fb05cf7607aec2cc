// CRC-64 of upload bodies (slicing by eight). The eight 256-entry tables are computed at
// compile time, so no initialisation order can leave them empty. Pure functions, any thread.
#include "object_storage/Crc64.h"

#include <array>
#include <cstring>

namespace CloudStore {
namespace {

constexpr uint64_t kPolyReflected = 0xC96C5795D7870F42ULL;
using Tables = std::array<std::array<uint64_t, 256>, 8>;

constexpr Tables makeTables()
{
    Tables t{};
    for (uint64_t n = 0; n < 256; ++n) {
        uint64_t crc = n;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ kPolyReflected : crc >> 1;
        t[0][n] = crc;
    }
    for (int k = 1; k < 8; ++k)
        for (int n = 0; n < 256; ++n)
            t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}

constexpr Tables kTables = makeTables();

}  // namespace

void fillCrc64Tables() {}

uint64_t computeCrc64Bytewise(uint64_t previous, const void* data, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint64_t crc = ~previous;
    while (length--)
        crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint64_t computeCrc64(uint64_t previous, const void* data, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint64_t crc = ~previous;
    while (length && (reinterpret_cast<uintptr_t>(p) & 7)) {
        crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
        --length;
    }
    const auto& t = kTables;
    while (length >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);  // little-endian on every target of this program
        crc ^= word;
        crc = t[7][crc & 0xFF] ^ t[6][(crc >> 8) & 0xFF] ^ t[5][(crc >> 16) & 0xFF] ^
              t[4][(crc >> 24) & 0xFF] ^ t[3][(crc >> 32) & 0xFF] ^ t[2][(crc >> 40) & 0xFF] ^
              t[1][(crc >> 48) & 0xFF] ^ t[0][crc >> 56];
        p += 8;
        length -= 8;
    }
    while (length--)
        crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace CloudStore
