// The handle functions of the skin archive reader (OpenSkinZip and friends).
// The caller owns the returned handle until CloseSkinZip. One thread at a time.
#include "ui_framework/core/SkinZip.h"

#include <new>

#include "ui_framework/core/SkinZipReader.h"

namespace SkinUI {

// Wraps a SkinZipReader in a handle and forwards the find, extract and close calls to it once the
// handle has passed a check. Opening goes the other way round: the reader must have opened its
// source before a handle is made for it. The open, find, extract and close functions share one
// result variable, so a call on one archive overwrites the result of another.
DWORD SkinZipLastError = ZR_OK;

namespace {

DWORD CheckHandle(SkinZipHandle* handle) {
    if (!handle) return ZR_ARGS;
    if (handle->kind != 1 || !handle->reader) return ZR_NOTMMAP;
    return ZR_OK;
}

}  // namespace

SkinZipHandle* OpenSkinZip(const void* source, unsigned int length, DWORD kind) {
    SkinZipReader* reader = new (std::nothrow) SkinZipReader();
    if (!reader) {
        SkinZipLastError = static_cast<DWORD>(SKINZIP_INTERNAL_ERROR);
        return nullptr;
    }
    DWORD res = reader->Open(source, length, kind);
    if (res != ZR_OK) {
        delete reader;
        SkinZipLastError = res;
        return nullptr;
    }
    // CheckHandle accepts only the kind 1 set here.
    SkinZipHandle* handle = new (std::nothrow) SkinZipHandle{1, reader};
    if (!handle) {
        delete reader;
        SkinZipLastError = static_cast<DWORD>(SKINZIP_INTERNAL_ERROR);
        return nullptr;
    }
    SkinZipLastError = ZR_OK;
    return handle;
}

DWORD FindSkinZipItem(SkinZipHandle* handle, LPCWSTR name, bool ignoreCase, int* index, SkinZipEntry* entry) {
    DWORD res = CheckHandle(handle);
    // Find resets the index itself; a refused handle never gets that far, so the else branch does
    // it and leaves the entry untouched.
    if (res == ZR_OK) res = handle->reader->Find(name, ignoreCase, index, entry);
    else if (index) *index = -1;
    SkinZipLastError = res;
    return res;
}

DWORD ExtractSkinZipItem(SkinZipHandle* handle, int index, void* target, unsigned int length, DWORD kind) {
    DWORD res = CheckHandle(handle);
    if (res == ZR_OK) res = handle->reader->Unzip(index, target, length, kind);
    SkinZipLastError = res;
    return res;
}

DWORD CloseSkinZip(SkinZipHandle* handle) {
    DWORD res = CheckHandle(handle);
    if (res == ZR_OK) {
        // Both objects are freed whatever Close returns, so the handle must not be used again even
        // after an error.
        res = handle->reader->Close();
        delete handle->reader;
        delete handle;
    }
    SkinZipLastError = res;
    return res;
}

}  // namespace SkinUI
