// CSkinPainter, image half: reading skin images from the archive, a file or a
// resource, decoding them with stb_image into premultiplied 32-bit DIBs, and
// drawing image descriptions. The images made here are owned by the manager's
// image maps (released through ReleaseImageData). UI thread only.
#include "ui_framework/core/CSkinPainter.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <vector>

#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/GdiHandle.h"
#include "ui_framework/core/SkinZip.h"

// The one place of the framework that compiles the image decoder. Skins are
// small; anything larger than this is damaged or hostile and is refused before
// any pixel memory is taken.
#define STBI_MAX_DIMENSIONS 16384
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace SkinUI {

namespace {

// Encoded image data larger than this is not read at all.
const size_t kMaxEncodedBytes = 64u * 1024u * 1024u;
// Decoded images are limited to this many pixels (64 MiB of pixel memory).
const long long kMaxPixels = 16LL * 1024 * 1024;

const wchar_t kColorType[] = L"*COLOR*";

bool ReadWholeFile(const wchar_t* path, std::vector<unsigned char>& out)
{
    out.clear();
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    bool ok = ::GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
              static_cast<unsigned long long>(size.QuadPart) <= kMaxEncodedBytes;
    if (ok) {
        out.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // A short read gives nothing: half an image is no image.
        ok = ::ReadFile(file, out.data(), static_cast<DWORD>(out.size()), &read, nullptr) && read == out.size();
    }
    ::CloseHandle(file);
    if (!ok)
        out.clear();
    return ok;
}

bool ReadResource(const wchar_t* name, const wchar_t* type, std::vector<unsigned char>& out)
{
    out.clear();
    HMODULE module = CSkinManager::GetResourceModule();
    HRSRC res = ::FindResourceW(module, name, type);
    if (!res)
        return false;
    HGLOBAL global = ::LoadResource(module, res);
    DWORD size = ::SizeofResource(module, res);
    const void* data = global ? ::LockResource(global) : nullptr;
    if (!data || size == 0 || size > kMaxEncodedBytes)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    out.assign(bytes, bytes + size);
    return true;
}

bool ReadZipEntry(SkinZipHandle* zip, const wchar_t* name, std::vector<unsigned char>& out)
{
    out.clear();
    int index = -1;
    SkinZipEntry entry;
    std::memset(&entry, 0, sizeof(entry));
    if (FindSkinZipItem(zip, name, true, &index, &entry) != ZR_OK || index < 0)
        return false;
    if (entry.uncompressedSize == 0 || entry.uncompressedSize > kMaxEncodedBytes)
        return false;
    out.assign(entry.uncompressedSize, 0);
    DWORD result = ExtractSkinZipItem(zip, index, out.data(), entry.uncompressedSize, ZIP_MEMORY);
    if (result != ZR_OK && result != ZR_MORE) {
        out.clear();
        return false;
    }
    return true;
}

DWORD ParseHexColor(const wchar_t* text)
{
    return CAttributeValue::ReadColor(text);
}

}  // namespace

bool CSkinPainter::ReadSkinFileBytes(LPCWSTR name, LPCWSTR type, std::vector<unsigned char>& out)
{
    out.clear();
    if (!name)
        return false;
    if (type && *type) {
        ReadResource(name, type, out);
    } else if (!IS_INTRESOURCE(name)) {
        const CUiString& zipName = CSkinManager::GetSkinZipName();
        if (zipName.IsEmpty()) {
            CUiString path = CSkinManager::GetSkinFolder();
            path += name;
            ReadWholeFile(path, out);
        } else if (CSkinManager::IsSkinZipCached() && CSkinManager::GetSkinZipHandle()) {
            ReadZipEntry(CSkinManager::GetSkinZipHandle(), name, out);
        } else {
            CUiString zipPath = CSkinManager::GetSkinFolder();
            zipPath += zipName;
            if (SkinZipHandle* zip = OpenSkinZip(zipPath.GetData(), 0, ZIP_FILENAME)) {
                ReadZipEntry(zip, name, out);
                CloseSkinZip(zip);
            }
        }
    }
    if (out.empty() && !IS_INTRESOURCE(name))
        ReadWholeFile(name, out);
    return !out.empty();
}

TUiImage* CSkinPainter::LoadImageData(LPCWSTR name, LPCWSTR type, DWORD mask)
{
    SKINUI_ASSERT_UI_THREAD();
    if (!name)
        return nullptr;
    const bool isColor = type && !IS_INTRESOURCE(type) && std::wcscmp(type, kColorType) == 0;

    unsigned char* decoded = nullptr;  // straight R,G,B,A from stb_image
    unsigned char colorPixel[4];
    int width = 0, height = 0;
    if (isColor) {
        if (IS_INTRESOURCE(name))
            return nullptr;
        DWORD argb = ParseHexColor(name);
        colorPixel[0] = static_cast<unsigned char>(argb >> 16);
        colorPixel[1] = static_cast<unsigned char>(argb >> 8);
        colorPixel[2] = static_cast<unsigned char>(argb);
        colorPixel[3] = static_cast<unsigned char>(argb >> 24);
        width = height = 1;
    } else {
        std::vector<unsigned char> bytes;
        if (!ReadSkinFileBytes(name, type, bytes) || bytes.size() > static_cast<size_t>(INT_MAX))
            return nullptr;
        const int length = static_cast<int>(bytes.size());
        int channels = 0;
        // Refuse oversized images before decoding allocates for them.
        if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels))
            return nullptr;
        // A top-down BMP reports its height as negative here (the decoder flips it itself).
        if (height < 0 && height > INT_MIN)
            height = -height;
        if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels)
            return nullptr;
        decoded = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
        if (!decoded)
            return nullptr;
    }
    const unsigned char* src = decoded ? decoded : colorPixel;

    BYTE* bits = nullptr;
    HBITMAP bitmap = CreateArgbBitmap(nullptr, width, height, &bits);
    if (!bitmap) {
        stbi_image_free(decoded);
        return nullptr;
    }
    bool hasAlpha = false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* s = src + i * 4;
        BYTE* d = bits + i * 4;
        const unsigned a = s[3];
        d[3] = static_cast<BYTE>(a);
        if (a == 255) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        } else {
            d[0] = static_cast<BYTE>(s[2] * a / 255);
            d[1] = static_cast<BYTE>(s[1] * a / 255);
            d[2] = static_cast<BYTE>(s[0] * a / 255);
            hasAlpha = true;
        }
        DWORD pixel;
        std::memcpy(&pixel, d, sizeof(pixel));
        if (pixel == mask) {
            std::memset(d, 0, 4);
            hasAlpha = true;
        }
    }
    stbi_image_free(decoded);

    TUiImage* image = new TUiImage;
    image->hBitmap = bitmap;
    image->bits = bits;
    image->savedBits = nullptr;
    image->width = width;
    image->height = height;
    image->hasAlpha = hasAlpha;
    image->useHsl = false;
    if (type && !IS_INTRESOURCE(type))
        image->resType = type;
    image->mask = mask;
    return image;
}

void CSkinPainter::ReleaseImageData(TUiImage* image, bool freeRecord)
{
    if (!image)
        return;
    if (image->hBitmap)
        ::DeleteObject(image->hBitmap);
    image->hBitmap = nullptr;
    image->bits = nullptr;
    std::free(image->savedBits);
    image->savedBits = nullptr;
    if (freeRecord)
        delete image;
}

namespace {

// Applies one key='value' pair of an image description. `typed` tells that
// the image is a resource or a colour, loaded with the description's type.
void ApplyImageKey(TUiImageDraw& draw, const CUiString& key, const CUiString& value, bool& typed)
{
    if (key == L"file") {
        draw.imageName = value;
    } else if (key == L"res") {
        draw.imageName = value;
        typed = true;
    } else if (key == L"restype") {
        draw.resType = value;
    } else if (key == L"color") {
        // Always with its "#": a colour such as 80FF0000 must not be taken for
        // a numeric resource id by the manager's loader.
        draw.imageName = value.GetAt(0) == L'#' ? value : CUiString(L"#") + value;
        draw.resType = kColorType;
        typed = true;
    } else if (key == L"dest") {
        draw.dest = CAttributeValue::ReadRect(value);
    } else if (key == L"source") {
        draw.source = CAttributeValue::ReadRect(value);
    } else if (key == L"corner" || key == L"scale9") {
        draw.corners = CAttributeValue::ReadRect(value);
    } else if (key == L"mask") {
        draw.mask = ParseHexColor(value);
    } else if (key == L"fade") {
        int fade = CAttributeValue::ReadInt(value, 255);
        draw.fade = static_cast<BYTE>(fade < 0 ? 0 : (fade > 255 ? 255 : fade));
    } else if (key == L"hole") {
        draw.hole = CAttributeValue::IsTrue(value);
    } else if (key == L"xtiled") {
        draw.xTiled = CAttributeValue::IsTrue(value);
    } else if (key == L"ytiled") {
        draw.yTiled = CAttributeValue::IsTrue(value);
    } else if (key == L"hsl") {
        draw.hsl = CAttributeValue::IsTrue(value);
    }
}

// Parses a description once: a bare image name, or key='value' pairs separated
// by single spaces (parsing ends at the first pair not followed by a space).
// True when the image is to be loaded with the description's type.
bool ParseImageDescription(TUiImageDraw& draw)
{
    bool typed = false;
    draw.imageName = draw.description;
    const wchar_t* p = draw.description.GetData();
    while (*p) {
        const wchar_t* keyStart = p;
        while (*p && *p != L'=')
            ++p;
        if (*p != L'=')
            break;
        CUiString key(keyStart, static_cast<int>(p - keyStart));
        ++p;
        if (*p != L'\'')
            break;
        ++p;
        const wchar_t* valueStart = p;
        while (*p && *p != L'\'')
            ++p;
        if (*p != L'\'')
            break;
        CUiString value(valueStart, static_cast<int>(p - valueStart));
        ++p;
        ApplyImageKey(draw, key, value, typed);
        if (*p != L' ')
            break;
        ++p;
    }
    return typed;
}

}  // namespace

bool CSkinPainter::DrawImageString(HDC hdc, CSkinManager* manager, const RECT& control, const RECT& paint,
                                   TUiImageDraw& draw)
{
    SKINUI_ASSERT_UI_THREAD();
    if (!manager)
        return true;
    if (draw.parseState == -1) {
        draw.parseState = 0;
        if (draw.description.IsEmpty())
            return false;
        // Only "res" and "color" load with a type; a lone "restype" does not.
        if (!ParseImageDescription(draw))
            draw.resType.Empty();
        draw.wholeSource =
            draw.source.left == 0 && draw.source.top == 0 && draw.source.right == 0 && draw.source.bottom == 0;
        draw.parseState = 1;
    }
    if (draw.parseState != 1)
        return false;
    // The image is looked up by name on every call: the manager may have
    // replaced (and released) the image of that name since the last draw, as
    // layouts built at run time declare their images again.
    TUiImage* image = manager->GetOrLoadImage(draw.imageName, draw.resType.IsEmpty() ? nullptr
                                                                                   : draw.resType.GetData(),
                                              draw.mask, draw.hsl);
    draw.image = image;
    if (!image) {
        draw.parseState = 0;  // an image that cannot be loaded is not tried again
        return false;
    }
    if (draw.wholeSource)
        draw.source = RECT{0, 0, image->width, image->height};

    if (draw.source.right > image->width)
        draw.source.right = image->width;
    if (draw.source.bottom > image->height)
        draw.source.bottom = image->height;
    if (!hdc)
        return true;

    RECT dest = control;
    const RECT& inset = draw.dest;
    if (inset.left != 0 || inset.top != 0 || inset.right != 0 || inset.bottom != 0) {
        dest.left = control.left + inset.left;
        dest.top = control.top + inset.top;
        dest.right = (std::min)(control.left + inset.right, control.right);
        dest.bottom = (std::min)(control.top + inset.bottom, control.bottom);
    }
    RECT tmp;
    if (::IntersectRect(&tmp, &dest, &control) && ::IntersectRect(&tmp, &dest, &paint)) {
        BlitImage(hdc, image->hBitmap, dest, paint, draw.source, draw.corners, image->hasAlpha, draw.fade,
                  draw.hole, draw.xTiled, draw.yTiled);
    }
    return true;
}

void CSkinPainter::AdjustImageHsl(bool useHsl, TUiImage* image, short h, short s, short l)
{
    SKINUI_ASSERT_UI_THREAD();
    if (!image || !image->useHsl || !image->hBitmap || !image->bits || !image->savedBits)
        return;
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    ::GdiFlush();
    if (!useHsl || (h == 180 && s == 100 && l == 100)) {
        std::memcpy(image->bits, image->savedBits, count * 4);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        DWORD pixel;
        std::memcpy(&pixel, image->savedBits + i * 4, sizeof(pixel));
        pixel = AdjustColorHsl(pixel, h, s, l);
        std::memcpy(image->bits + i * 4, &pixel, sizeof(pixel));
    }
}

// A 32-bit DIB of `rc` as the window shows it: its back buffer when the whole
// window is wanted, else the control tree painted afresh up to `stopControl`;
// then `overlay` blended over it when it has alpha. The caller owns the bitmap.
HBITMAP CSkinPainter::RenderToBitmap(CSkinManager* manager, const RECT& rc, CControlUI* stopControl, DWORD overlay)
{
    SKINUI_ASSERT_UI_THREAD();
    if (!manager)
        return nullptr;
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0 || rc.left < 0 || rc.top < 0)
        return nullptr;
    HDC screen = nullptr;
    HDC host = manager->GetHostDC();
    if (!host)
        host = screen = ::GetDC(nullptr);  // released below
    HBITMAP result = nullptr;
    {
        MemoryDC paintDC(host);
        GdiHandle<HBITMAP> painted;
        std::optional<SelectGuard> selected;
        if (paintDC && !stopControl && !manager->IsLayered() && manager->GetOffscreenBitmap()) {
            // The back buffer can be borrowed only while no other DC holds it.
            HGDIOBJ old = ::SelectObject(paintDC.Get(), manager->GetOffscreenBitmap());
            if (old && old != HGDI_ERROR) {
                ::SelectObject(paintDC.Get(), old);
                selected.emplace(paintDC.Get(), manager->GetOffscreenBitmap());
            }
        }
        if (paintDC && !selected) {
            painted.Reset(::CreateCompatibleBitmap(host, rc.right, rc.bottom));
            if (painted) {
                selected.emplace(paintDC.Get(), painted.Get());
                if (CControlUI* root = manager->GetRootControl())
                    root->Paint(paintDC.Get(), rc, stopControl);
            }
        }
        BYTE* bits = nullptr;
        GdiHandle<HBITMAP> dib(selected ? CreateArgbBitmap(host, width, height, &bits) : nullptr);
        MemoryDC dibDC(host);
        if (dib && dibDC) {
            {
                SelectGuard selectDib(dibDC.Get(), dib.Get());
                ::BitBlt(dibDC.Get(), 0, 0, width, height, paintDC.Get(), rc.left, rc.top, SRCCOPY);
                if (overlay > 0x00FFFFFF) {
                    RECT all = {0, 0, width, height};
                    FillColor(dibDC.Get(), all, overlay);
                }
                ::GdiFlush();
            }
            result = dib.Release();
        }
    }
    if (screen)
        ::ReleaseDC(nullptr, screen);
    return result;
}

}  // namespace SkinUI
