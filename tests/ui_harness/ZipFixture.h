#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace UiTest {

// Builds small ZIP archives in memory for the skin archive tests and benchmarks.
struct ZipFixtureEntry {
    std::string name;
    std::string data;
    uint16_t method = 8;          // 0 stored, 8 deflated, anything else stored as is
    bool corruptCrc = false;      // store a wrong CRC-32 in both headers
    uint32_t externalAttributes = 0;
    std::string localExtra;       // raw local extra field
    int64_t declaredSizeDelta = 0;  // added to the uncompressed size in both headers
};

struct ZipFixture {
    std::vector<ZipFixtureEntry> entries;
    std::string stub;             // bytes in front of the archive
    std::string comment;
    uint16_t thisDisk = 0;
    uint16_t centralDisk = 0;
    int entriesOnDiskDelta = 0;   // makes "entries on this disk" differ from the total

    ZipFixture& Add(const std::string& name, const std::string& data, uint16_t method = 8) {
        ZipFixtureEntry e;
        e.name = name;
        e.data = data;
        e.method = method;
        entries.push_back(e);
        return *this;
    }
    std::string Build() const;
};

// Raw deflate of `data` (no zlib header), as ZIP stores it.
std::string RawDeflate(const std::string& data, int level = 6);
// Pseudo-random bytes that compress somewhat (for sizes and benchmarks).
std::string SampleBytes(size_t size, uint32_t seed);

}  // namespace UiTest
