// CRC-64 of upload bodies. The eight 256-entry tables (slicing by eight) are computed at
// compile time, so no initialisation order can leave them empty. Where the processor has
// carry-less multiplication, buffers of 64 bytes and more are folded 64 bytes at a time
// instead (the same CRC, several times faster); the tables finish the tail. Pure
// functions, any thread.
#include "object_storage/Crc64.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>
#define CLOUDSTORE_CRC64_CLMUL 1
#endif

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

alignas(64) constexpr Tables kTables = makeTables();

inline uint64_t tableStep(const Tables& t, uint64_t crc)
{
    return t[7][crc & 0xFF] ^ t[6][(crc >> 8) & 0xFF] ^ t[5][(crc >> 16) & 0xFF] ^ t[4][(crc >> 24) & 0xFF] ^
           t[3][(crc >> 32) & 0xFF] ^ t[2][(crc >> 40) & 0xFF] ^ t[1][(crc >> 48) & 0xFF] ^ t[0][crc >> 56];
}

#ifdef CLOUDSTORE_CRC64_CLMUL

// x^n mod P in the reflected form the registers use (bit i stands for x^(63-i)).
constexpr uint64_t reflect64(uint64_t v)
{
    uint64_t r = 0;
    for (int i = 0; i < 64; ++i)
        if ((v >> i) & 1)
            r |= 1ULL << (63 - i);
    return r;
}

constexpr uint64_t xPowModP(int n)
{
    constexpr uint64_t kPolyNormal = 0x42F0E1EBA9EA3693ULL;  // ECMA-182, x^64 implied
    uint64_t v = 1;
    for (int i = 0; i < n; ++i) {
        bool top = (v >> 63) != 0;
        v <<= 1;
        if (top)
            v ^= kPolyNormal;
    }
    return reflect64(v);
}

// A 128-bit block L·x^64 + H moved d bits further is L·x^(64+d) + H·x^d; a carry-less
// product of reflected values carries one extra factor x, hence the exponents minus one.
constexpr uint64_t kFold128Lo = xPowModP(191), kFold128Hi = xPowModP(127);
constexpr uint64_t kFold256Lo = xPowModP(319), kFold256Hi = xPowModP(255);
constexpr uint64_t kFold384Lo = xPowModP(447), kFold384Hi = xPowModP(383);
constexpr uint64_t kFold512Lo = xPowModP(575), kFold512Hi = xPowModP(511);

bool hasClmul()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    return (c & (1u << 1)) != 0 && (d & (1u << 26)) != 0;  // PCLMULQDQ and SSE2
}

const bool kHasClmul = hasClmul();

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i x, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i constants(uint64_t lo, uint64_t hi)
{
    return _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
}

__attribute__((target("pclmul,sse2"))) inline __m128i load(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Folds whole 16-byte blocks of a buffer of at least 64 bytes into the register `crc`
// (already inverted); advances p and length past them.
__attribute__((target("pclmul,sse2"))) uint64_t foldBlocks(uint64_t crc, const unsigned char*& p, size_t& length)
{
    const __m128i k512 = constants(kFold512Lo, kFold512Hi);
    const __m128i k128 = constants(kFold128Lo, kFold128Hi);
    __m128i x0 = _mm_xor_si128(load(p), constants(crc, 0));
    __m128i x1 = load(p + 16);
    __m128i x2 = load(p + 32);
    __m128i x3 = load(p + 48);
    p += 64;
    length -= 64;
    while (length >= 64) {
        x0 = _mm_xor_si128(fold(x0, k512), load(p));
        x1 = _mm_xor_si128(fold(x1, k512), load(p + 16));
        x2 = _mm_xor_si128(fold(x2, k512), load(p + 32));
        x3 = _mm_xor_si128(fold(x3, k512), load(p + 48));
        p += 64;
        length -= 64;
    }
    __m128i x = _mm_xor_si128(_mm_xor_si128(fold(x0, constants(kFold384Lo, kFold384Hi)),
                                            fold(x1, constants(kFold256Lo, kFold256Hi))),
                              _mm_xor_si128(fold(x2, k128), x3));
    while (length >= 16) {
        x = _mm_xor_si128(fold(x, k128), load(p));
        p += 16;
        length -= 16;
    }
    // X·x^64 = L·x^128 + H·x^64: fold L once more, then L'·x^64 mod P is one table step.
    uint64_t q[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), x);
    __m128i y = _mm_xor_si128(_mm_clmulepi64_si128(constants(q[0], 0), constants(kFold128Hi, 0), 0x00),
                              constants(q[1], 0));
    uint64_t r[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r), y);
    return tableStep(kTables, r[0]) ^ r[1];
}

#endif

}  // namespace

namespace {

// Slicing by eight on the inverted register: single bytes up to an 8-byte boundary,
// then eight bytes per step, then the rest.
uint64_t tableRun(uint64_t crc, const unsigned char* p, size_t length)
{
    while (length && (reinterpret_cast<uintptr_t>(p) & 7)) {
        crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
        --length;
    }
    while (length >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);  // little-endian on every target of this program
        crc = tableStep(kTables, crc ^ word);
        p += 8;
        length -= 8;
    }
    while (length--)
        crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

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

uint64_t computeCrc64Tables(uint64_t previous, const void* data, size_t length)
{
    return ~tableRun(~previous, static_cast<const unsigned char*>(data), length);
}

uint64_t computeCrc64(uint64_t previous, const void* data, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint64_t crc = ~previous;
#ifdef CLOUDSTORE_CRC64_CLMUL
    if (kHasClmul && length >= 64)
        crc = foldBlocks(crc, p, length);
#endif
    return ~tableRun(crc, p, length);
}

}  // namespace CloudStore
