#pragma once
#include <cstdint>

#include "ui_framework/core/SkinZipStream.h"

namespace SkinUI {

// Fields of one central-directory record, in archive order.
struct SkinZipCentralRecord {
    uint16_t versionMadeBy;
    uint16_t versionNeeded;
    uint16_t flags;
    uint16_t method;
    uint32_t dosDateTime;
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint16_t nameLength;
    uint16_t extraLength;
    uint16_t commentLength;
    uint16_t diskNumberStart;
    uint16_t internalAttributes;
    uint32_t externalAttributes;
    uint32_t localHeaderOffset;
};

// Error values of the archive layer.
enum : int {
    SKINZIP_OK = 0,
    SKINZIP_ERRNO = -1,            // read or seek failure
    SKINZIP_END_OF_LIST = -100,    // no further entry
    SKINZIP_PARAM_ERROR = -102,
    SKINZIP_BAD_ZIPFILE = -103,    // not an archive, or a damaged header or entry
    SKINZIP_INTERNAL_ERROR = -104, // out of memory
    SKINZIP_CRC_ERROR = -105,
};

// Walks a ZIP archive held by a SkinZipStream: finds the end record, steps
// through the central directory and reads one entry at a time (stored or raw
// deflate). Owned by its SkinZipReader; one thread at a time.
class SkinZipArchive {
public:
    SkinZipArchive();
    ~SkinZipArchive();

    SkinZipStream& Stream() { return m_stream; }

    // Reads the end record of the already opened stream. On failure the stream
    // is closed.
    int Open();
    int Close();
    bool IsOpen() const { return m_isOpen; }

    int GetEntryCount() const { return static_cast<int>(m_entryCount); }
    int GetCurrentIndex() const { return m_currentSet ? static_cast<int>(m_currentIndex) : -1; }
    const SkinZipCentralRecord& Current() const { return m_current; }

    int GoToFirstEntry();
    int GoToNextEntry();
    // Steps to `index` (from the first entry when it lies behind the current one).
    int GoToEntry(int index);
    // Reads the current central record; name, extra field and comment go into
    // the buffers as far as they fit (the name is NUL-terminated when shorter).
    int GetEntryInfo(SkinZipCentralRecord* record, char* name, size_t nameSize, void* extra, size_t extraSize,
                     char* comment, size_t commentSize);

    // Checks the current entry's local header against its central record.
    int CheckLocalHeader(int64_t* dataOffset, int64_t* localExtraOffset, uint16_t* localExtraLength);
    int ReadAt(int64_t offset, void* buffer, size_t size);

    int OpenEntry();
    // Bytes delivered, 0 at the end of the entry, negative on an error (a
    // damaged stream, data shorter than declared, or a CRC mismatch once the
    // last byte is delivered).
    long ReadEntry(void* buffer, size_t length);
    int CloseEntry();
    bool IsEntryOpen() const { return m_entryOpen; }

    SkinZipArchive(const SkinZipArchive&) = delete;
    SkinZipArchive& operator=(const SkinZipArchive&) = delete;

private:
    int64_t FindCentralDirectory();
    int ReadCentralRecord(SkinZipCentralRecord* record);

    SkinZipStream m_stream;
    bool m_isOpen = false;
    uint32_t m_entryCount = 0;
    uint32_t m_centralSize = 0;
    uint32_t m_centralOffset = 0;
    int64_t m_currentOffset = 0;     // of the current entry's central record
    uint32_t m_currentIndex = 0;
    bool m_currentSet = false;
    SkinZipCentralRecord m_current{};
    int64_t m_bytesBefore = 0;       // bytes in front of the archive (a stub)

    // The entry being read.
    bool m_entryOpen = false;
    uint8_t* m_inBuffer = nullptr;
    void* m_inflate = nullptr;       // z_stream
    bool m_inflateInit = false;
    bool m_streamEnded = false;
    uint32_t m_expectedCrc = 0;
    uint32_t m_runningCrc = 0;
    uint64_t m_compressedLeft = 0;
    uint64_t m_uncompressedLeft = 0;
    int64_t m_nextCompressed = 0;    // file position of the next compressed byte
    uint16_t m_method = 0;
    size_t m_inAvail = 0;
    size_t m_inPos = 0;
};

}  // namespace SkinUI
