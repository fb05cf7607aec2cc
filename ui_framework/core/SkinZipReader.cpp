// The reader behind a skin archive handle: entry records, lookup by name and
// extraction. Owned by the SkinZipHandle made in OpenSkinZip; used by one thread
// at a time (the UI thread in this program).
#include "ui_framework/core/SkinZipReader.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>
#include <vector>

namespace SkinUI {
namespace {

// Adds Win32 sources, targets, names and file times on top of the archive walker. Find walks the
// directory and passes a match to GetEntry, which builds the caller's record and keeps the latest
// one cached. Extraction either continues piece by piece into memory or copies a whole entry to a
// file. Both share the archive's one cursor and one open entry; m_openIndex names the entry that a
// memory extraction has in progress, and other work that needs the archive ends it through
// CloseOpenEntry.
constexpr size_t kCopyChunk = 0x4000;

// The target is written only if both conversions succeed, so a failure keeps the time already
// there. The tm fields count years from 1900 and months from 0: 86,400 seconds gives 70, 0 and 2,
// which becomes 2 January 1970.
void UnixTimeToFileTime(uint32_t seconds, FILETIME* out) {
    __time64_t t = seconds;
    struct tm* utc = _gmtime64(&t);
    if (!utc) return;
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(utc->tm_year + 1900);
    st.wMonth = static_cast<WORD>(utc->tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(utc->tm_wday);
    st.wDay = static_cast<WORD>(utc->tm_mday);
    st.wHour = static_cast<WORD>(utc->tm_hour);
    st.wMinute = static_cast<WORD>(utc->tm_min);
    st.wSecond = static_cast<WORD>(utc->tm_sec);
    FILETIME ft;
    if (SystemTimeToFileTime(&st, &ft)) *out = ft;
}

// The low bits map one to one to Win32 attributes, while two high bits add a second sign for a
// folder and for write permission. 0x81A40020 has the write bit and 0x20 set but no folder bit, so
// it gives NORMAL | ARCHIVE.
DWORD AttributesFromExternal(uint32_t ext) {
    DWORD attr = FILE_ATTRIBUTE_NORMAL;
    if ((ext & 0x40000000) || (ext & 0x10)) attr = FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY;
    if (ext & 0x20) attr |= FILE_ATTRIBUTE_ARCHIVE;
    if (ext & 0x02) attr |= FILE_ATTRIBUTE_HIDDEN;
    if (!(ext & 0x00800000) || (ext & 0x01)) attr |= FILE_ATTRIBUTE_READONLY;
    if (ext & 0x04) attr |= FILE_ATTRIBUTE_SYSTEM;
    return attr;
}

char FoldName(char c, bool ignoreCase) {
    if (c == '\\') return '/';
    if (ignoreCase && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c;
}

// Both names are folded, so either may use either separator: "img\a.png" matches "IMG/A.PNG" when
// case is ignored. The names are equal only if they also end together.
bool NamesEqual(const char* a, const char* b, bool ignoreCase) {
    for (;; ++a, ++b) {
        char x = FoldName(*a, ignoreCase), y = FoldName(*b, ignoreCase);
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// A relative path that stays below its base: no drive, no root, no "..".
bool IsContainedRelativePath(const WCHAR* path) {
    if (!path || !*path) return false;
    if (path[0] == L'/' || path[0] == L'\\') return false;
    if (path[1] == L':') return false;
    // This is stricter than a test by path component: "a../b" is refused as well.
    if (std::wcsstr(path, L"../") || std::wcsstr(path, L"..\\")) return false;
    size_t n = std::wcslen(path);
    // Catches a final ".." that no separator follows: "img/.." is refused, while "img.." is an
    // ordinary name and passes.
    if (n >= 2 && path[n - 1] == L'.' && path[n - 2] == L'.' && (n == 2 || path[n - 3] == L'/' || path[n - 3] == L'\\'))
        return false;
    return true;
}

// Creates every folder level of `relative` (which may end in a file name that
// is not created) below `base`.
void CreateFolderPath(const WCHAR* base, const WCHAR* relative, bool lastIsFolder) {
    // The parts are simply joined, so base must be empty or end in a separator. For "a/b/c.png"
    // the folders "a" and "a/b" are created.
    std::wstring path = base;
    std::wstring rel = relative;
    size_t start = 0;
    for (;;) {
        size_t sep = rel.find_first_of(L"/\\", start);
        if (sep == std::wstring::npos) {
            if (lastIsFolder && start < rel.size()) {
                std::wstring full = path + rel;
                if (full.size() < MAX_PATH) CreateDirectoryW(full.c_str(), nullptr);
            }
            return;
        }
        std::wstring level = path + rel.substr(0, sep);
        // The result is ignored because the folder often exists already. Where a file follows, a
        // real failure shows up when that file is created.
        if (level.size() < MAX_PATH) CreateDirectoryW(level.c_str(), nullptr);
        start = sep + 1;
    }
}

}  // namespace

SkinZipReader::SkinZipReader() = default;

SkinZipReader::~SkinZipReader() { Close(); }

DWORD SkinZipReader::Open(const void* source, unsigned int length, DWORD kind) {
    if (m_hasArchive) return ZR_ALREADY;
    // The base folder is fixed when the archive is opened, so later changes of the current
    // directory do not move extracted files. If it cannot be read it stays empty, and relative
    // targets then follow the current directory.
    DWORD n = GetCurrentDirectoryW(MAX_PATH - 1, m_baseFolder);
    if (n == 0 || n >= MAX_PATH - 1) m_baseFolder[0] = 0;
    else if (m_baseFolder[n - 1] != L'\\') wcscat_s(m_baseFolder, L"\\");

    SkinZipStream& stream = m_archive.Stream();
    if (kind == ZIP_HANDLE) {
        HANDLE h = reinterpret_cast<HANDLE>(const_cast<void*>(source));
        if (GetFileType(h) != FILE_TYPE_DISK) return ZR_SEEK;
        HANDLE dup = nullptr;
        // With a duplicate the caller may close its own handle early. Both handles still share one
        // file position, so reading the archive moves the caller's position too.
        if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS))
            return ZR_NODUPH;
        stream.OpenHandle(dup);
    } else if (kind == ZIP_FILENAME) {
        if (!source) return ZR_ARGS;
        HANDLE h = CreateFileW(static_cast<LPCWSTR>(source), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return ZR_NOFILE;
        stream.OpenHandle(h);
    } else if (kind == ZIP_MEMORY) {
        if (!source) return ZR_ARGS;
        stream.OpenMemory(source, length);
    } else {
        return ZR_ARGS;
    }
    int err = m_archive.Open();
    // The archive has closed the stream by now and m_hasArchive is still false, so another Open
    // may follow. The negative code is passed on as a DWORD: -103 becomes 0xFFFFFF99, which is
    // none of the ZR_ values.
    if (err != SKINZIP_OK) return static_cast<DWORD>(err);
    m_hasArchive = true;
    m_openIndex = -1;
    m_cachedIndex = -1;
    return ZR_OK;
}

void SkinZipReader::CloseOpenEntry() {
    if (m_openIndex != -1) m_archive.CloseEntry();
    m_openIndex = -1;
}

DWORD SkinZipReader::GetEntry(int index, SkinZipEntry* entry) {
    if (!m_hasArchive || !entry) return ZR_ARGS;
    int count = m_archive.GetEntryCount();
    if (index < -1 || index >= count) return ZR_ARGS;
    // Index -1 asks for the number of entries, returned in entry->index with the other fields
    // zero.
    if (index == -1) {
        std::memset(entry, 0, sizeof(*entry));
        entry->index = count;
        return ZR_OK;
    }
    // A cached answer leaves the archive alone, so a memory extraction in progress can go on. A
    // miss ends it, and its next call starts again from the first byte.
    if (index == m_cachedIndex) {
        *entry = m_cached;
        return ZR_OK;
    }
    CloseOpenEntry();
    if (m_archive.GoToEntry(index) != SKINZIP_OK) return ZR_CORRUPT;
    SkinZipCentralRecord rec;
    char name[MAX_PATH + 1];
    if (m_archive.GetEntryInfo(&rec, name, MAX_PATH, nullptr, 0, nullptr, 0) != SKINZIP_OK) return ZR_CORRUPT;
    // GetEntryInfo does not terminate a name of 260 bytes or more, so the spare last byte does.
    name[MAX_PATH] = 0;
    int64_t extraOffset = 0;
    uint16_t extraLength = 0;
    if (m_archive.CheckLocalHeader(nullptr, &extraOffset, &extraLength) != SKINZIP_OK) return ZR_CORRUPT;
    std::vector<uint8_t> extra(extraLength);
    if (extraLength && m_archive.ReadAt(extraOffset, extra.data(), extraLength) != SKINZIP_OK) return ZR_READ;

    SkinZipEntry e{};
    e.index = index;
    WCHAR wideName[MAX_PATH + 1];
    int wide = MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, MAX_PATH + 1);
    if (wide <= 0) wideName[0] = 0;
    wcsncpy_s(e.name, MAX_PATH, wideName, _TRUNCATE);  // at most 259 characters
    e.attr = AttributesFromExternal(rec.externalAttributes);
    e.compressedSize = rec.compressedSize;
    e.uncompressedSize = rec.uncompressedSize;
    FILETIME ft{};
    // The high word is the date and the low word the time: 0x58213C00 is 1 January 2024, 7:32. If
    // the conversion fails, the times stay zero.
    DosDateTimeToFileTime(HIWORD(rec.dosDateTime), LOWORD(rec.dosDateTime), &ft);
    e.atime = e.ctime = e.mtime = ft;

    // Unix times of the "UT" extra record replace the DOS time where present.
    size_t pos = 0;
    while (pos + 4 <= extra.size()) {
        uint16_t id = static_cast<uint16_t>(extra[pos] | (extra[pos + 1] << 8));
        size_t size = extra[pos + 2];
        if (id == 0x5455) {
            // The end is cut to the bytes actually read, so a record that claims more cannot lead
            // past the buffer.
            size_t end = pos + 4 + size < extra.size() ? pos + 4 + size : extra.size();
            if (pos + 4 < end) {
                uint8_t flags = extra[pos + 4];
                size_t at = pos + 5;
                FILETIME* targets[3] = {&e.mtime, &e.atime, &e.ctime};
                for (int bit = 0; bit < 3; ++bit) {
                    // Only the times whose bit is set are stored, one after another. With flags 5
                    // the first four bytes are mtime and the next four ctime, while atime keeps
                    // the DOS time.
                    if (!(flags & (1 << bit))) continue;
                    if (at + 4 > end) break;
                    uint32_t t = extra[at] | (extra[at + 1] << 8) | (extra[at + 2] << 16) |
                                 (static_cast<uint32_t>(extra[at + 3]) << 24);
                    UnixTimeToFileTime(t, targets[bit]);
                    at += 4;
                }
            }
            break;
        }
        pos += 4 + size;
    }
    m_cached = e;
    m_cachedIndex = index;
    *entry = e;
    return ZR_OK;
}

DWORD SkinZipReader::Find(LPCWSTR name, bool ignoreCase, int* index, SkinZipEntry* entry) {
    // The outputs get their not-found values before any check can return.
    if (index) *index = -1;
    if (entry) {
        std::memset(entry, 0, sizeof(*entry));
        entry->index = -1;
    }
    if (!m_hasArchive || !name) return ZR_ARGS;
    // At most 255 characters pass, so the 1024-byte buffer has room for four bytes each and the
    // terminator.
    if (std::wcslen(name) >= 256) return ZR_NOTFOUND;
    char wanted[1024];
    int n = WideCharToMultiByte(CP_ACP, 0, name, -1, wanted, sizeof(wanted), nullptr, nullptr);
    if (n <= 0) return ZR_NOTFOUND;

    int remembered = m_archive.GetCurrentIndex();
    int found = -1;
    int count = m_archive.GetEntryCount();
    if (count > 0 && m_archive.GoToFirstEntry() == SKINZIP_OK) {
        for (int i = 0;; ++i) {
            char entryName[257];
            if (m_archive.GetEntryInfo(nullptr, entryName, 256, nullptr, 0, nullptr, 0) != SKINZIP_OK) break;
            entryName[256] = 0;
            // The first match in directory order wins when names occur twice.
            if (NamesEqual(entryName, wanted, ignoreCase)) {
                found = i;
                break;
            }
            if (m_archive.GoToNextEntry() != SKINZIP_OK) break;
        }
    }
    if (found < 0) {
        // A failed search puts the cursor back and leaves an extraction in progress untouched.
        if (remembered >= 0) m_archive.GoToEntry(remembered);
        return ZR_NOTFOUND;
    }
    CloseOpenEntry();
    if (index) *index = found;
    SkinZipEntry tmp;
    DWORD res = GetEntry(found, entry ? entry : &tmp);
    return res;
}

DWORD SkinZipReader::Unzip(int index, void* target, unsigned int length, DWORD kind) {
    if (!m_hasArchive) return ZR_ARGS;
    if (kind == ZIP_MEMORY) return UnzipToMemory(index, target, length);
    if (kind == ZIP_HANDLE || kind == ZIP_FILENAME) return UnzipToFile(index, target, kind);
    return ZR_ARGS;
}

// Continues where the last call for the same index stopped; another index drops the unfinished
// entry. A 10,000-byte entry with a 4,096-byte buffer gives ZR_MORE three times, the last for
// 1,808 bytes, and then ZR_OK. The byte count is not returned, so callers need the entry's
// uncompressed size. After an error the next call starts over.
DWORD SkinZipReader::UnzipToMemory(int index, void* target, unsigned int length) {
    if (index < 0 || index >= m_archive.GetEntryCount()) return ZR_ARGS;
    if (index != m_openIndex) {
        CloseOpenEntry();
        if (m_archive.GoToEntry(index) != SKINZIP_OK || m_archive.OpenEntry() != SKINZIP_OK) return ZR_FLATE;
        m_openIndex = index;
    }
    long got = m_archive.ReadEntry(target, length);
    if (got > 0) return ZR_MORE;
    CloseOpenEntry();
    return got == 0 ? ZR_OK : ZR_FLATE;
}

DWORD SkinZipReader::UnzipToFile(int index, void* target, DWORD kind) {
    if (index < 0 || index >= m_archive.GetEntryCount()) return ZR_ARGS;
    CloseOpenEntry();
    SkinZipEntry entry;
    DWORD res = GetEntry(index, &entry);
    if (res != ZR_OK) return res;
    // A folder entry ignores the target and creates the folder under its archive name; with a
    // handle target there is nothing to do.
    if (entry.attr & FILE_ATTRIBUTE_DIRECTORY) {
        if (kind == ZIP_FILENAME) {
            // The folder name comes from the archive: it must stay below the base folder.
            if (!IsContainedRelativePath(entry.name)) return ZR_NOFILE;
            CreateFolderPath(m_baseFolder, entry.name, true);
        }
        return ZR_OK;
    }
    HANDLE out = INVALID_HANDLE_VALUE;
    bool ownsOut = false;
    if (kind == ZIP_FILENAME) {
        const WCHAR* name = static_cast<const WCHAR*>(target);
        if (!name || !*name) return ZR_ARGS;
        std::wstring path = name;
        // A plain relative target goes below the base folder, and its parent folders are created.
        // Any other path from the caller, such as an absolute one, is used as given.
        if (IsContainedRelativePath(name)) {
            CreateFolderPath(m_baseFolder, name, false);
            path = std::wstring(m_baseFolder) + name;
        }
        out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          entry.attr & ~FILE_ATTRIBUTE_DIRECTORY, nullptr);
        if (out == INVALID_HANDLE_VALUE) return ZR_NOFILE;
        ownsOut = true;
    } else {
        out = static_cast<HANDLE>(target);
        if (!out || out == INVALID_HANDLE_VALUE) return ZR_ARGS;
    }

    DWORD result = ZR_OK;
    // The cursor is set again because GetEntry may have answered from its cache without moving it.
    if (m_archive.GoToEntry(index) != SKINZIP_OK || m_archive.OpenEntry() != SKINZIP_OK) {
        result = ZR_WRITE;
    } else {
        std::vector<uint8_t> chunk(kCopyChunk);
        for (;;) {
            long got = m_archive.ReadEntry(chunk.data(), chunk.size());
            if (got == 0) break;
            DWORD written = 0;
            // The sign is tested first, since a negative count would turn into a huge length for
            // WriteFile. A short write counts as a failure too.
            if (got < 0 || !WriteFile(out, chunk.data(), static_cast<DWORD>(got), &written, nullptr) ||
                written != static_cast<DWORD>(got)) {
                result = ZR_WRITE;
                break;
            }
        }
        // This entry was opened without setting m_openIndex, so CloseOpenEntry would not close it.
        m_archive.CloseEntry();
    }
    // Set after the last write, because writing changes the modification time. A caller's handle
    // may be something other than a disk file, and then the times are skipped.
    if (result == ZR_OK && GetFileType(out) == FILE_TYPE_DISK) SetFileTime(out, &entry.ctime, &entry.atime, &entry.mtime);
    if (ownsOut) CloseHandle(out);
    return result;
}

// A repeated call does nothing and succeeds, so the destructor can follow an explicit Close. The
// cached record is dropped, as its index would mean another entry in the next archive.
DWORD SkinZipReader::Close() {
    if (!m_hasArchive) return ZR_OK;
    CloseOpenEntry();
    int err = m_archive.Close();
    m_hasArchive = false;
    m_cachedIndex = -1;
    return static_cast<DWORD>(err);
}

}  // namespace SkinUI
