#pragma once
#include <windows.h>

namespace SkinUI {

class SkinZipReader;

// Result codes of the skin archive handle functions.
enum : DWORD {
    ZR_OK = 0x00000000,
    ZR_NODUPH = 0x00000100,     // duplicating the source handle failed
    ZR_NOFILE = 0x00000200,     // opening a file failed (archive or extraction target)
    ZR_WRITE = 0x00000400,      // writing the extracted file (or reading for it) failed
    ZR_NOTFOUND = 0x00000500,   // no entry of that name
    ZR_MORE = 0x00000600,       // memory extraction delivered data; more may follow
    ZR_CORRUPT = 0x00000700,    // local header disagrees with the central record
    ZR_READ = 0x00000800,       // reading the local extra field failed
    ZR_ARGS = 0x00010000,       // bad argument (null handle, index, kind)
    ZR_NOTMMAP = 0x00080000,    // not a reader handle
    ZR_ALREADY = 0x01000000,    // the reader already holds an archive
    ZR_SEEK = 0x02000000,       // a handle source is not a disk file
    ZR_FLATE = 0x05000000,      // memory extraction: decompression, read or CRC error
};

// Source and target kinds of OpenSkinZip / ExtractSkinZipItem.
enum : DWORD {
    ZIP_HANDLE = 1,
    ZIP_FILENAME = 2,
    ZIP_MEMORY = 3,
};

// What OpenSkinZip hands out. Only kind 1 (a reader) exists.
struct SkinZipHandle {
    int kind;
    SkinZipReader* reader;
};

// One archive entry as callers see it.
struct SkinZipEntry {
    int index;
    WCHAR name[MAX_PATH];   // at most 259 characters, converted from the ANSI code page
    DWORD attr;             // Win32 file attributes
    FILETIME atime, ctime, mtime;
    DWORD compressedSize;
    DWORD uncompressedSize;
};

// Result of the last handle function (written by each; nothing needs to read it).
extern DWORD SkinZipLastError;

// The archive lives in a file handle (kind 1, length ignored), a file name
// (kind 2) or a memory block of `length` bytes (kind 3, borrowed: it must
// outlive the handle). Null on failure; SkinZipLastError says why.
SkinZipHandle* OpenSkinZip(const void* source, unsigned int length, DWORD kind);

// Finds an entry by name ("\" and "/" are the same separator). With ignoreCase
// only the letters a-z are folded. On failure index is -1 and ZR_NOTFOUND returned.
DWORD FindSkinZipItem(SkinZipHandle* handle, LPCWSTR name, bool ignoreCase, int* index, SkinZipEntry* entry);

// Extracts entry `index` into a file handle (kind 1), a file name (kind 2) or a
// memory buffer of `length` bytes (kind 3). Memory extraction may be called
// repeatedly for one entry: ZR_MORE while data keep coming, then ZR_OK.
DWORD ExtractSkinZipItem(SkinZipHandle* handle, int index, void* target, unsigned int length, DWORD kind);

DWORD CloseSkinZip(SkinZipHandle* handle);

}  // namespace SkinUI
