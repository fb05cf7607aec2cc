/*
 * Writes a small ZIP archive into a string, with settings that make chosen header fields disagree
 * with the data. Build makes one pass over the entries and fills two buffers side by side: local
 * headers with their payloads, and the central directory records that point back at them. The
 * stub, both buffers, the end record and the comment are then joined in that order. No state is
 * kept between calls, so a fixture built twice gives the same bytes.
 */
#include "tests/ui_harness/ZipFixture.h"

#include <zlib.h>

namespace UiTest {

namespace {

void Put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Low half first, so the value lands little-endian: 0x04034B50 becomes the bytes 50 4B 03 04.
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::string RawDeflate(const std::string& data, int level) {
    z_stream z = {};
    // Negative window bits make zlib leave out its own header and checksum, which ZIP entries do
    // not carry.
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string SampleBytes(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // A small alphabet so that deflate has something to do.
        out[i] = static_cast<char>('a' + ((x >> 16) % 7));
    }
    return out;
}

std::string ZipFixture::Build() const {
    std::string body, central;
    const uint32_t dosTime = (45u << 25) | (6u << 21) | (15u << 16) | (10u << 11) | (30u << 5);
    for (const ZipFixtureEntry& e : entries) {
        std::string payload = e.method == 8 ? RawDeflate(e.data) : e.data;
        uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
        // XOR with a nonzero constant can never give back the right CRC.
        if (e.corruptCrc) crc ^= 0x5A5A5A5A;
        uint32_t usize = static_cast<uint32_t>(static_cast<int64_t>(e.data.size()) + e.declaredSizeDelta);
        // Taken before this entry is appended and without the stub: behind a 100-byte stub the
        // first entry starts at byte 100 but is recorded as 0.
        uint32_t offset = static_cast<uint32_t>(body.size());
        Put32(body, 0x04034B50);
        Put16(body, 20);
        Put16(body, 0);
        Put16(body, e.method);
        Put32(body, dosTime);
        Put32(body, crc);
        Put32(body, static_cast<uint32_t>(payload.size()));
        Put32(body, usize);
        Put16(body, static_cast<uint32_t>(e.name.size()));
        Put16(body, static_cast<uint32_t>(e.localExtra.size()));
        body += e.name;
        body += e.localExtra;
        body += payload;

        Put32(central, 0x02014B50);
        Put16(central, 20);
        Put16(central, 20);
        Put16(central, 0);
        Put16(central, e.method);
        Put32(central, dosTime);
        Put32(central, crc);
        Put32(central, static_cast<uint32_t>(payload.size()));
        Put32(central, usize);
        Put16(central, static_cast<uint32_t>(e.name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, e.externalAttributes);
        Put32(central, offset);
        central += e.name;
    }
    std::string out = stub + body;
    uint32_t centralOffset = static_cast<uint32_t>(body.size());
    out += central;
    Put32(out, 0x06054B50);
    Put16(out, thisDisk);
    Put16(out, centralDisk);
    // The sum is signed, so a delta of -1 on three entries writes 2 here and 3 as the total.
    Put16(out, static_cast<uint32_t>(static_cast<int>(entries.size()) + entriesOnDiskDelta));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, static_cast<uint32_t>(comment.size()));
    out += comment;
    return out;
}

}  // namespace UiTest
