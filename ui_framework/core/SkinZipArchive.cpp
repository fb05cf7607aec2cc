// Walks a ZIP archive for the skin reader: end-of-central-directory search,
// central-directory stepping and reading one entry (stored or raw deflate).
// Owned by one SkinZipReader; one thread at a time. Every offset read from the
// archive is checked before use so that a damaged archive ends in an error
// code, never a crash or an endless loop.
#include "ui_framework/core/SkinZipArchive.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace SkinUI {
namespace {

// Opens an archive by locating its end record, works out how far the archive is shifted within its
// stream, and then moves a single cursor through the central directory. The cursor (offset, index
// and cached record) is what the info, header check and open calls refer to, so a GoTo call must
// succeed before them. OpenEntry copies what it needs from the cached record into separate reading
// state; ReadEntry then works from that copy until CloseEntry frees its buffers. Archive offsets
// pass through the same shift before each read.
constexpr size_t kInputBufferSize = 0x4000;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr int64_t kMaxEndSearch = 0xFFFF;
constexpr size_t kSearchWindow = 1024;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Builds the value byte by byte, lowest first: 50 4B 05 06 gives 0x06054B50. The casts come before
// the shifts so that a high top byte does not run into the sign bit of an int.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

SkinZipArchive::SkinZipArchive() = default;

// This also runs after a failed Open that has already closed the stream, so closing the stream
// twice has to stay harmless.
SkinZipArchive::~SkinZipArchive() { Close(); }

// The end record is searched from the end backwards in windows of 1 KiB that
// overlap by 4 bytes, within the last 65,535 bytes.
int64_t SkinZipArchive::FindCentralDirectory() {
    int64_t size = m_stream.Size();
    if (size < 0) return -1;
    int64_t maxBack = size < kMaxEndSearch ? size : kMaxEndSearch;
    uint8_t buffer[kSearchWindow + 4];
    int64_t backRead = 4;
    while (backRead < maxBack) {
        // backRead is the distance from the end of the file to the window's start. In a 5000-byte
        // file the first window covers 3972 to 4999 and the second 2948 to 3975; the four shared
        // bytes keep a signature on the border from being missed. The last step is cut to maxBack,
        // so a small file is read from offset 0.
        backRead = backRead + static_cast<int64_t>(kSearchWindow) > maxBack ? maxBack : backRead + kSearchWindow;
        int64_t readPos = size - backRead;
        int64_t readSize = size - readPos;
        if (readSize > static_cast<int64_t>(sizeof(buffer))) readSize = sizeof(buffer);
        if (!m_stream.Seek(readPos) || !m_stream.ReadExact(buffer, static_cast<size_t>(readSize))) return -1;
        // The body first sees readSize - 4, the last place where four bytes fit, and then goes
        // down to 0. The match nearest the end of the file wins.
        for (int64_t i = readSize - 3; i-- > 0;) {
            if (buffer[i] == 0x50 && buffer[i + 1] == 0x4B && buffer[i + 2] == 0x05 && buffer[i + 3] == 0x06)
                return readPos + i;
        }
    }
    return -1;
}

int SkinZipArchive::Open() {
    if (m_entryOpen) CloseEntry();
    m_isOpen = false;
    m_currentSet = false;
    int64_t recordPos = FindCentralDirectory();
    uint8_t end[22];
    if (recordPos < 0 || !m_stream.Seek(recordPos) || !m_stream.ReadExact(end, sizeof(end))) {
        m_stream.Close();
        return SKINZIP_ERRNO;
    }
    uint16_t thisDisk = Le16(end + 4), centralDisk = Le16(end + 6);
    uint16_t entriesHere = Le16(end + 8), entriesTotal = Le16(end + 10);
    uint32_t centralSize = Le32(end + 12), centralOffset = Le32(end + 16);
    int64_t startOffset = m_stream.GetStartOffset();
    // Widened to 64 bits before adding, because the sum of two 32-bit values from the archive
    // could wrap and pass the check below.
    int64_t centralEnd = static_cast<int64_t>(centralOffset) + centralSize;
    // Archives split over several disks are refused, and so is a directory that would reach past
    // the end record.
    if (Le32(end) != kEndSignature || thisDisk != 0 || centralDisk != 0 || entriesHere != entriesTotal ||
        recordPos + startOffset < centralEnd) {
        m_stream.Close();
        return SKINZIP_BAD_ZIPFILE;
    }
    // The directory should end where the end record begins, and any gap is data in front of the
    // archive. With the record at 1500, a directory offset of 1000 and a size of 400, the gap is
    // 100, and 100 is added to later offsets. The stream's own start offset is now part of this
    // value, so it is set to 0 to avoid counting it twice.
    m_bytesBefore = recordPos + startOffset - centralEnd;
    m_stream.SetStartOffset(0);
    m_entryCount = entriesTotal;
    m_centralSize = centralSize;
    m_centralOffset = centralOffset;
    m_isOpen = true;
    // An empty archive opens successfully but has no current entry. Otherwise the first record
    // must be readable, or the whole open fails.
    if (m_entryCount > 0) {
        int err = GoToFirstEntry();
        if (err != SKINZIP_OK) {
            m_isOpen = false;
            m_stream.Close();
            return err;
        }
    }
    return SKINZIP_OK;
}

int SkinZipArchive::Close() {
    if (m_entryOpen) CloseEntry();
    m_stream.Close();
    m_isOpen = false;
    m_currentSet = false;
    m_entryCount = 0;
    return SKINZIP_OK;
}

// Reads the 46 fixed bytes at the cursor and decodes them field by field, so the layout of the
// struct in memory does not matter. The record is written only after the signature matches; a
// failure leaves its old content.
int SkinZipArchive::ReadCentralRecord(SkinZipCentralRecord* r) {
    uint8_t raw[46];
    if (!m_stream.Seek(m_currentOffset + m_bytesBefore) || !m_stream.ReadExact(raw, sizeof(raw)))
        return SKINZIP_ERRNO;
    if (Le32(raw) != kCentralSignature) return SKINZIP_BAD_ZIPFILE;
    r->versionMadeBy = Le16(raw + 4);
    r->versionNeeded = Le16(raw + 6);
    r->flags = Le16(raw + 8);
    r->method = Le16(raw + 10);
    r->dosDateTime = Le32(raw + 12);
    r->crc32 = Le32(raw + 16);
    r->compressedSize = Le32(raw + 20);
    r->uncompressedSize = Le32(raw + 24);
    r->nameLength = Le16(raw + 28);
    r->extraLength = Le16(raw + 30);
    r->commentLength = Le16(raw + 32);
    r->diskNumberStart = Le16(raw + 34);
    r->internalAttributes = Le16(raw + 36);
    r->externalAttributes = Le32(raw + 38);
    r->localHeaderOffset = Le32(raw + 42);
    return SKINZIP_OK;
}

int SkinZipArchive::GoToFirstEntry() {
    if (!m_isOpen) return SKINZIP_PARAM_ERROR;
    if (m_entryCount == 0) return SKINZIP_END_OF_LIST;
    m_currentOffset = m_centralOffset;
    m_currentIndex = 0;
    int err = ReadCentralRecord(&m_current);
    // After a failed read there is no current entry, which makes calls that depend on one return a
    // parameter error, and makes GoToEntry start again from the first entry.
    m_currentSet = err == SKINZIP_OK;
    return err;
}

int SkinZipArchive::GoToNextEntry() {
    if (!m_isOpen || !m_currentSet) return SKINZIP_PARAM_ERROR;
    // Reaching the end leaves the last entry current, so the cursor stays usable.
    if (m_currentIndex + 1 >= m_entryCount) return SKINZIP_END_OF_LIST;
    // A record is followed by its name, extra field and comment. With lengths 9, 24 and 0 the next
    // record lies 79 bytes further on.
    m_currentOffset += 46 + static_cast<int64_t>(m_current.nameLength) + m_current.extraLength + m_current.commentLength;
    m_currentIndex++;
    int err = ReadCentralRecord(&m_current);
    m_currentSet = err == SKINZIP_OK;
    return err;
}

// Records vary in length, so an index cannot be turned into an offset and the directory has to be
// stepped through. From entry 5, entry 7 takes two steps, while entry 3 means going back to the
// first and taking three.
int SkinZipArchive::GoToEntry(int index) {
    if (!m_isOpen || index < 0 || static_cast<uint32_t>(index) >= m_entryCount) return SKINZIP_PARAM_ERROR;
    if (!m_currentSet || static_cast<uint32_t>(index) < m_currentIndex) {
        int err = GoToFirstEntry();
        if (err != SKINZIP_OK) return err;
    }
    while (m_currentIndex < static_cast<uint32_t>(index)) {
        int err = GoToNextEntry();
        if (err != SKINZIP_OK) return err;
    }
    return SKINZIP_OK;
}

int SkinZipArchive::GetEntryInfo(SkinZipCentralRecord* record, char* name, size_t nameSize, void* extra,
                                 size_t extraSize, char* comment, size_t commentSize) {
    if (!m_isOpen || !m_currentSet) return SKINZIP_PARAM_ERROR;
    int err = ReadCentralRecord(&m_current);
    if (err != SKINZIP_OK) return err;
    if (record) *record = m_current;
    int64_t pos = m_currentOffset + 46;
    struct Part {
        void* buffer;
        size_t size;
        uint16_t length;
        bool text;
    } parts[3] = {{name, nameSize, m_current.nameLength, true},
                  {extra, extraSize, m_current.extraLength, false},
                  {comment, commentSize, m_current.commentLength, true}};
    // The parts must stay in archive order, since pos moves on by the full stored length even when
    // a part is skipped or cut short.
    for (const Part& part : parts) {
        if (part.buffer && part.size > 0) {
            // A text that fills its buffer gets no terminator: a 300-byte name in a 256-byte
            // buffer gives 256 bytes and no NUL. Callers therefore pass one byte less than they
            // have and set the last byte themselves.
            size_t take = part.length < part.size ? part.length : part.size;
            if (take > 0 && ReadAt(pos, part.buffer, take) != SKINZIP_OK) return SKINZIP_ERRNO;
            if (part.text && take < part.size) static_cast<char*>(part.buffer)[take] = 0;
        }
        pos += part.length;
    }
    return SKINZIP_OK;
}

int SkinZipArchive::ReadAt(int64_t offset, void* buffer, size_t size) {
    if (!m_stream.Seek(offset + m_bytesBefore) || !m_stream.ReadExact(buffer, size)) return SKINZIP_ERRNO;
    return SKINZIP_OK;
}

int SkinZipArchive::CheckLocalHeader(int64_t* dataOffset, int64_t* localExtraOffset, uint16_t* localExtraLength) {
    if (!m_isOpen || !m_currentSet) return SKINZIP_PARAM_ERROR;
    uint8_t raw[30];
    if (ReadAt(m_current.localHeaderOffset, raw, sizeof(raw)) != SKINZIP_OK) return SKINZIP_ERRNO;
    uint16_t flags = Le16(raw + 6), method = Le16(raw + 8);
    if (Le32(raw) != kLocalSignature || method != m_current.method || (method != 0 && method != Z_DEFLATED))
        return SKINZIP_BAD_ZIPFILE;
    // Flag bit 3 says that the CRC and sizes follow the data instead of standing in the local
    // header, so they can be compared only when it is clear.
    if (!(flags & 8) && (Le32(raw + 14) != m_current.crc32 || Le32(raw + 18) != m_current.compressedSize ||
                         Le32(raw + 22) != m_current.uncompressedSize))
        return SKINZIP_BAD_ZIPFILE;
    uint16_t nameLength = Le16(raw + 26), extraLength = Le16(raw + 28);
    if (nameLength != m_current.nameLength) return SKINZIP_BAD_ZIPFILE;
    int64_t local = m_current.localHeaderOffset;
    if (localExtraOffset) *localExtraOffset = local + 30 + nameLength;
    if (localExtraLength) *localExtraLength = extraLength;
    // The local extra field may differ in length from the central one, so the data position needs
    // the local value. A header at 1000 with a 9-byte name and 28 extra bytes puts the extra field
    // at 1039 and the data at 1067.
    if (dataOffset) *dataOffset = local + 30 + nameLength + extraLength;
    return SKINZIP_OK;
}

int SkinZipArchive::OpenEntry() {
    if (!m_isOpen || !m_currentSet) return SKINZIP_PARAM_ERROR;
    if (m_entryOpen) CloseEntry();
    int64_t dataOffset = 0;
    if (CheckLocalHeader(&dataOffset, nullptr, nullptr) != SKINZIP_OK) return SKINZIP_BAD_ZIPFILE;
    // Encrypted entries cannot be read: they would only yield garbage.
    if (m_current.flags & 1) return SKINZIP_BAD_ZIPFILE;
    m_inBuffer = static_cast<uint8_t*>(std::malloc(kInputBufferSize));
    // Zeroed memory matters here: null allocator fields make zlib use its own allocation
    // functions. Stored entries get the structure too but never initialise it, which m_inflateInit
    // records for CloseEntry.
    z_stream* z = static_cast<z_stream*>(std::calloc(1, sizeof(z_stream)));
    if (!m_inBuffer || !z) {
        std::free(m_inBuffer);
        std::free(z);
        m_inBuffer = nullptr;
        return SKINZIP_INTERNAL_ERROR;
    }
    m_inflate = z;
    m_inflateInit = false;
    if (m_current.method == Z_DEFLATED) {
        // Negative window bits select raw deflate data without a zlib header, which is how ZIP
        // stores it.
        if (inflateInit2(z, -MAX_WBITS) != Z_OK) {
            std::free(m_inBuffer);
            std::free(z);
            m_inBuffer = nullptr;
            m_inflate = nullptr;
            return SKINZIP_INTERNAL_ERROR;
        }
        m_inflateInit = true;
    }
    m_method = m_current.method;
    // Counts bytes not yet loaded from the stream; bytes loaded but not yet used are counted by
    // m_inAvail.
    m_compressedLeft = m_current.compressedSize;
    m_uncompressedLeft = m_current.uncompressedSize;
    m_expectedCrc = m_current.crc32;
    m_runningCrc = 0;
    m_nextCompressed = dataOffset;
    m_inAvail = 0;
    m_inPos = 0;
    m_streamEnded = false;
    m_entryOpen = true;
    return SKINZIP_OK;
}

long SkinZipArchive::ReadEntry(void* buffer, size_t length) {
    if (!m_entryOpen || (buffer == nullptr && length > 0)) return SKINZIP_PARAM_ERROR;
    // Asking for more than remains is allowed and yields just the rest. The second limit keeps the
    // count within the long return value and zlib's 32-bit fields. A request for zero bytes also
    // returns 0, so 0 marks the end only for a nonzero length.
    if (length > m_uncompressedLeft) length = static_cast<size_t>(m_uncompressedLeft);
    if (length > 0x7FFFFFFF) length = 0x7FFFFFFF;
    if (length == 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t produced = 0;
    z_stream* z = static_cast<z_stream*>(m_inflate);
    while (produced < length) {
        // Refills only when the buffer is used up. 40,000 compressed bytes arrive as 16,384,
        // 16,384 and 7,232.
        if (m_inAvail == 0 && m_compressedLeft > 0) {
            size_t take = m_compressedLeft < kInputBufferSize ? static_cast<size_t>(m_compressedLeft) : kInputBufferSize;
            if (ReadAt(m_nextCompressed, m_inBuffer, take) != SKINZIP_OK) return SKINZIP_ERRNO;
            m_nextCompressed += take;
            m_compressedLeft -= take;
            m_inAvail = take;
            m_inPos = 0;
        }
        if (m_method == Z_DEFLATED) {
            // Bytes are still owed at this point, so a stream that has already ended leads to the
            // damaged-archive result below.
            if (m_streamEnded) break;
            z->next_in = m_inBuffer + m_inPos;
            z->avail_in = static_cast<uInt>(m_inAvail);
            z->next_out = out + produced;
            z->avail_out = static_cast<uInt>(length - produced);
            // This is called even when no input is left, because inflate may still hold output
            // that did not fit earlier. If it can do nothing at all it returns an error code, and
            // that ends the loop.
            int r = inflate(z, Z_SYNC_FLUSH);
            size_t got = (length - produced) - z->avail_out;
            size_t used = m_inAvail - z->avail_in;
            m_inPos += used;
            m_inAvail -= used;
            m_runningCrc = crc32(m_runningCrc, out + produced, static_cast<uInt>(got));
            produced += got;
            m_uncompressedLeft -= got;
            if (r == Z_STREAM_END) {
                m_streamEnded = true;
                break;
            }
            // No progress is possible: damaged data or input exhausted early.
            if (r != Z_OK) return SKINZIP_BAD_ZIPFILE;
        } else {
            if (m_inAvail == 0) break;
            size_t n = length - produced < m_inAvail ? length - produced : m_inAvail;
            std::memcpy(out + produced, m_inBuffer + m_inPos, n);
            m_runningCrc = crc32(m_runningCrc, out + produced, static_cast<uInt>(n));
            m_inPos += n;
            m_inAvail -= n;
            produced += n;
            m_uncompressedLeft -= n;
        }
    }
    // The data ended before the size the directory promised: the archive is damaged.
    if (produced < length) return SKINZIP_BAD_ZIPFILE;
    // Checked as soon as the last byte is out, so a caller whose buffer holds the
    // whole entry learns of a damaged entry without a further call.
    if (m_uncompressedLeft == 0 && m_runningCrc != m_expectedCrc) return SKINZIP_CRC_ERROR;
    return static_cast<long>(produced);
}

// The CRC can be judged only when all bytes were delivered, so giving up an entry halfway closes
// without an error. The inflate state must be ended before its structure is freed.
int SkinZipArchive::CloseEntry() {
    if (!m_entryOpen) return SKINZIP_PARAM_ERROR;
    int result = SKINZIP_OK;
    if (m_uncompressedLeft == 0 && m_runningCrc != m_expectedCrc) result = SKINZIP_CRC_ERROR;
    z_stream* z = static_cast<z_stream*>(m_inflate);
    if (m_inflateInit) inflateEnd(z);
    std::free(z);
    std::free(m_inBuffer);
    m_inflate = nullptr;
    m_inBuffer = nullptr;
    m_inflateInit = false;
    m_entryOpen = false;
    return result;
}

}  // namespace SkinUI
