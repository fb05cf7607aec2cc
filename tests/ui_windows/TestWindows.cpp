/*
 * Helpers that let tests drive real windows and look at what they drew. The two pumps offer each
 * message to the skin manager first and dispatch only what it does not take. Both window captures
 * draw the client area into a temporary bitmap and hand it to ReadBitmap, which turns it into
 * top-down 32-bit pixels for comparing or saving.
 */
#include "TestWindows.h"

#include <cstdio>
#include <cstdlib>

namespace uitest {

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!SkinUI::CSkinManager::PreDispatchMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            if (done())
                return true;
        }
        if (done())
            return true;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms. The time is looked at only once the queue is empty, and the short wait that
        // follows lets a condition that changes without a message be noticed too.
        if (::GetTickCount() - start > timeoutMs)
            return done();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void PumpPending()
{
    MSG msg;
    // The limit ends the loop when handlers keep producing messages, such as a window that never
    // validates its paint area.
    for (int i = 0; i < 10000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (!SkinUI::CSkinManager::PreDispatchMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

std::wstring ModuleFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // The separator is kept. If there is none, npos + 1 wraps to 0 and the result is empty.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

Pixels ReadBitmap(HBITMAP bitmap)
{
    Pixels out;
    BITMAP info = {};
    // A null or invalid bitmap gives 0 by 0 pixels, so callers should check the size before
    // calling At.
    if (!bitmap || !::GetObjectW(bitmap, sizeof(info), &info))
        return out;
    out.width = info.bmWidth;
    out.height = info.bmHeight;
    out.data.resize(static_cast<size_t>(out.width) * out.height);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = out.width;
    bmi.bmiHeader.biHeight = -out.height;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, out.height, out.data.data(), &bmi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return out;
}

Pixels PrintClient(HWND hwnd)
{
    RECT rc = {};
    ::GetClientRect(hwnd, &rc);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the memory DC, which starts out monochrome and
    // would give a black and white bitmap.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, rc.right, rc.bottom);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    ::SelectObject(memory, old);
    // GetDIBits requires that the bitmap is not selected into a DC, so it is taken out before it
    // is read.
    Pixels out = ReadBitmap(bitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return out;
}

Pixels CaptureWindow(HWND hwnd)
{
    RECT rc = {};
    ::GetClientRect(hwnd, &rc);
    HDC window = ::GetDC(hwnd);
    HDC memory = ::CreateCompatibleDC(window);
    HBITMAP bitmap = ::CreateCompatibleBitmap(window, rc.right, rc.bottom);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, rc.right, rc.bottom, window, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    Pixels out = ReadBitmap(bitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(hwnd, window);
    return out;
}

bool Near(DWORD a, DWORD b, int tolerance)
{
    // Alpha is compared like the colours. With a tolerance of 8, 0x10 matches 0x18 but not 0x19.
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = static_cast<int>((a >> shift) & 0xFF);
        int cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance)
            return false;
    }
    return true;
}

void SaveBmp(const Pixels& pixels, const std::wstring& path)
{
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = pixels.width;
    info.biHeight = -pixels.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    DWORD bytes = static_cast<DWORD>(pixels.data.size() * 4);
    file.bfType = 0x4D42;
    // The pixels begin at byte 54, after headers of 14 and 40 bytes, because a 32-bit bitmap needs
    // no colour table.
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + bytes;
    // Opaque, so that viewers show the colours whatever alpha the buffer held.
    std::vector<DWORD> opaque(pixels.data);
    for (DWORD& px : opaque)
        px |= 0xFF000000;
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f)
        return;
    std::fwrite(&file, sizeof(file), 1, f);
    std::fwrite(&info, sizeof(info), 1, f);
    std::fwrite(opaque.data(), 1, bytes, f);
    std::fclose(f);
}

}  // namespace uitest
