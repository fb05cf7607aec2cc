#pragma once
#include <windows.h>
#include <cstdint>

namespace SkinUI {

// The byte source under a skin archive: a disk file (through its own handle) or
// a borrowed memory block. Positions are relative to the start offset. Used by
// one thread at a time.
class SkinZipStream {
public:
    SkinZipStream() = default;
    ~SkinZipStream();

    // Takes ownership of `file` (already opened or duplicated by the caller).
    bool OpenHandle(HANDLE file);
    void OpenMemory(const void* data, size_t length);
    void Close();

    // Bytes read (possibly fewer at the end of the source), or -1 on a read error.
    long Read(void* buffer, size_t count);
    // Reads exactly `count` bytes; false on a short read or an error.
    bool ReadExact(void* buffer, size_t count);
    bool Seek(int64_t position);         // from the start offset
    bool SeekFromEnd(int64_t back);      // `back` bytes before the end
    int64_t Tell() const;
    int64_t Size() const;                // bytes from the start offset to the end

    int64_t GetStartOffset() const { return m_startOffset; }
    void SetStartOffset(int64_t offset) { m_startOffset = offset; }
    bool IsSeekable() const { return m_seekable; }
    bool HadReadError() const { return m_readError; }

    SkinZipStream(const SkinZipStream&) = delete;
    SkinZipStream& operator=(const SkinZipStream&) = delete;

private:
    bool m_ownsHandle = false;
    bool m_seekable = false;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    bool m_readError = false;
    int64_t m_startOffset = 0;
    const uint8_t* m_data = nullptr;
    size_t m_length = 0;
    size_t m_position = 0;
};

}  // namespace SkinUI
