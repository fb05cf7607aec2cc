// The byte source of the skin archive reader: a disk file or a memory block
// that the caller keeps alive. Owned by its SkinZipArchive; one thread at a time.
#include "ui_framework/core/SkinZipStream.h"

#include <cstring>

namespace SkinUI {

SkinZipStream::~SkinZipStream() { Close(); }

// Drops the previous source first, so a rejected handle leaves the stream closed; on false,
// ownership stays with the caller.
bool SkinZipStream::OpenHandle(HANDLE file) {
    Close();
    if (file == nullptr || file == INVALID_HANDLE_VALUE) return false;
    m_file = file;
    m_ownsHandle = true;
    // A pipe or other non-disk handle can still be read forwards, but Seek refuses it.
    m_seekable = GetFileType(file) == FILE_TYPE_DISK;
    LARGE_INTEGER zero{}, here{};
    m_startOffset = 0;
    // The handle's current file pointer becomes position 0: with a handle left at byte 100,
    // Seek(0) goes back to byte 100.
    if (m_seekable && SetFilePointerEx(file, zero, &here, FILE_CURRENT)) m_startOffset = here.QuadPart;
    return true;
}

void SkinZipStream::OpenMemory(const void* data, size_t length) {
    Close();
    m_data = static_cast<const uint8_t*>(data);
    m_length = data ? length : 0;
    m_position = 0;
    m_seekable = true;
    m_startOffset = 0;
}

void SkinZipStream::Close() {
    if (m_ownsHandle && m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    m_ownsHandle = false;
    m_seekable = false;
    // The error flag is sticky: a later successful Read leaves it set, and only Close clears it.
    m_readError = false;
    m_startOffset = 0;
    m_data = nullptr;
    m_length = 0;
    m_position = 0;
}

long SkinZipStream::Read(void* buffer, size_t count) {
    // Keeps the count within a DWORD and a positive 32-bit long, so a length can't be mistaken for
    // -1.
    if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
    if (m_file != INVALID_HANDLE_VALUE) {
        DWORD got = 0;
        if (!ReadFile(m_file, buffer, static_cast<DWORD>(count), &got, nullptr)) {
            m_readError = true;
            return -1;
        }
        return static_cast<long>(got);
    }
    // With no source open, or a null block, reading is an error, unlike the 0 returned at the end
    // of data.
    if (m_data == nullptr) {
        m_readError = true;
        return -1;
    }
    size_t left = m_position < m_length ? m_length - m_position : 0;
    size_t n = count < left ? count : left;
    if (n) std::memcpy(buffer, m_data + m_position, n);
    m_position += n;
    return static_cast<long>(n);
}

// Loops because Read may return fewer bytes than asked. On false, the buffer may be partly filled
// and the position has moved on.
bool SkinZipStream::ReadExact(void* buffer, size_t count) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        long got = Read(out, count);
        // Stopping at 0 matters too: at the end of the source the loop would otherwise never
        // finish.
        if (got <= 0) return false;
        out += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

bool SkinZipStream::Seek(int64_t position) {
    if (!m_seekable) return false;
    int64_t absolute = position + m_startOffset;
    if (absolute < 0) return false;
    if (m_file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER to;
        to.QuadPart = absolute;
        return SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN) != 0;
    }
    // Seeking past the end of a memory block is refused rather than clamped, so
    // a bad offset in the archive shows up as a failure at once.
    if (static_cast<uint64_t>(absolute) > m_length) return false;
    m_position = static_cast<size_t>(absolute);
    return true;
}

// With a 1000-byte file and start offset 100, Size() is 900; back = 22 seeks to 878, which is
// absolute byte 978, 22 before the end.
bool SkinZipStream::SeekFromEnd(int64_t back) {
    int64_t size = Size();
    if (size < 0 || back < 0 || back > size) return false;
    return Seek(size - back);
}

int64_t SkinZipStream::Tell() const {
    // A file's position lives in its handle; m_position counts only for memory.
    if (m_file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER zero{}, here{};
        if (!SetFilePointerEx(m_file, zero, &here, FILE_CURRENT)) return -1;
        return here.QuadPart - m_startOffset;
    }
    return static_cast<int64_t>(m_position) - m_startOffset;
}

int64_t SkinZipStream::Size() const {
    if (m_file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(m_file, &size)) return -1;
        return size.QuadPart - m_startOffset;
    }
    return static_cast<int64_t>(m_length) - m_startOffset;
}

}  // namespace SkinUI
