#pragma once
#include <windows.h>

#include "ui_framework/core/SkinZip.h"
#include "ui_framework/core/SkinZipArchive.h"

namespace SkinUI {

// One open skin archive behind a SkinZipHandle: finds entries by name and
// extracts them into memory, a file handle or a file. At most one entry is open
// for reading at a time. Owned by its handle; one thread at a time.
class SkinZipReader {
public:
    SkinZipReader();
    ~SkinZipReader();

    DWORD Open(const void* source, unsigned int length, DWORD kind);
    DWORD GetEntry(int index, SkinZipEntry* entry);
    DWORD Find(LPCWSTR name, bool ignoreCase, int* index, SkinZipEntry* entry);
    DWORD Unzip(int index, void* target, unsigned int length, DWORD kind);
    DWORD Close();

    SkinZipReader(const SkinZipReader&) = delete;
    SkinZipReader& operator=(const SkinZipReader&) = delete;

private:
    DWORD UnzipToMemory(int index, void* target, unsigned int length);
    DWORD UnzipToFile(int index, void* target, DWORD kind);
    void CloseOpenEntry();

    SkinZipArchive m_archive;
    bool m_hasArchive = false;
    int m_openIndex = -1;
    SkinZipEntry m_cached{};
    int m_cachedIndex = -1;
    WCHAR m_baseFolder[MAX_PATH] = {};
};

}  // namespace SkinUI
