// Window capture for the windowed tests: client areas, the screen, whole
// window trees with their native children and pop-ups, and layered buffers;
// plus the archive scope of the skinned test windows. Test (UI) thread only.
#include "tests/ui_harness/WindowCapture.h"

#include <algorithm>
#include <vector>

#include "tests/ui_harness/SkinWindow.h"

namespace UiTest {

namespace {

// Copies `width` x `height` pixels of `source` at (x, y) into a fresh bitmap and reads it.
Pixels CopyFromDC(HDC source, int x, int y, int width, int height)
{
    if (!source || width <= 0 || height <= 0)
        return Pixels();
    HDC memory = ::CreateCompatibleDC(source);
    HBITMAP bitmap = ::CreateCompatibleBitmap(source, width, height);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    ::SelectObject(memory, old);
    Pixels out = Pixels::FromBitmap(bitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    return out;
}

// One window's own image, the size of its window rectangle.
Pixels WindowImage(HWND hwnd, CaptureMethod method)
{
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (method == CaptureMethod::Screen) {
        ::UpdateWindow(hwnd);  // what is due is drawn first, as a person would see it
        HDC dc = ::GetWindowDC(hwnd);
        Pixels out = CopyFromDC(dc, 0, 0, width, height);
        ::ReleaseDC(hwnd, dc);
        return out;
    }
    if (width <= 0 || height <= 0)
        return Pixels();
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::PrintWindow(hwnd, memory, 0);
    ::SelectObject(memory, old);
    Pixels out = Pixels::FromBitmap(bitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    return out;
}

struct Canvas {
    Pixels pixels;
    POINT origin;
};

void Paste(Canvas& canvas, const Pixels& image, const RECT& at, const RECT& clip)
{
    for (int y = 0; y < image.Height(); ++y) {
        const int sy = at.top + y;
        if (sy < clip.top || sy >= clip.bottom)
            continue;
        for (int x = 0; x < image.Width(); ++x) {
            const int sx = at.left + x;
            if (sx < clip.left || sx >= clip.right)
                continue;
            canvas.pixels.Ref(sx - canvas.origin.x, sy - canvas.origin.y) = image.Argb(x, y);
        }
    }
}

// Draws `hwnd`, then its visible children bottom of the z-order first, each
// clipped to its parent's client area.
void DrawWithChildren(Canvas& canvas, HWND hwnd, const RECT& clip, CaptureMethod method)
{
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    Paste(canvas, WindowImage(hwnd, method), rc, clip);
    RECT client = {};
    ::GetClientRect(hwnd, &client);
    ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT childClip = {};
    ::IntersectRect(&childClip, &client, &clip);
    for (HWND child = ::GetWindow(::GetWindow(hwnd, GW_CHILD), GW_HWNDLAST); child;
         child = ::GetWindow(child, GW_HWNDPREV))
        if (::IsWindowVisible(child))
            DrawWithChildren(canvas, child, childClip, method);
}

struct PopupSearch {
    HWND top;
    std::vector<HWND> found;  // top of the z-order first
};

BOOL CALLBACK CollectPopup(HWND hwnd, LPARAM data)
{
    auto* search = reinterpret_cast<PopupSearch*>(data);
    if (hwnd == search->top || !::IsWindowVisible(hwnd))
        return TRUE;
    for (HWND owner = ::GetWindow(hwnd, GW_OWNER); owner; owner = ::GetWindow(owner, GW_OWNER)) {
        if (owner == search->top) {
            search->found.push_back(hwnd);
            break;
        }
    }
    return TRUE;
}

}  // namespace

std::wstring ModuleFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

Pixels CaptureWindow(HWND hwnd)
{
    RECT rc = {};
    ::GetClientRect(hwnd, &rc);
    HDC window = ::GetDC(hwnd);
    Pixels out = CopyFromDC(window, 0, 0, rc.right, rc.bottom);
    ::ReleaseDC(hwnd, window);
    return out;
}

Pixels CaptureScreen(const RECT& screenRect)
{
    HDC screen = ::GetDC(nullptr);
    Pixels out = CopyFromDC(screen, screenRect.left, screenRect.top, screenRect.right - screenRect.left,
                            screenRect.bottom - screenRect.top);
    ::ReleaseDC(nullptr, screen);
    return out;
}

Pixels CaptureWindowTree(HWND top, CaptureMethod method, POINT* origin)
{
    if (!::IsWindow(top))
        return Pixels();
    PopupSearch search{top, {}};
    ::EnumThreadWindows(::GetWindowThreadProcessId(top, nullptr), &CollectPopup,
                        reinterpret_cast<LPARAM>(&search));
    RECT bounds = {};
    ::GetWindowRect(top, &bounds);
    for (HWND popup : search.found) {
        RECT rc = {};
        ::GetWindowRect(popup, &rc);
        ::UnionRect(&bounds, &bounds, &rc);
    }
    Canvas canvas{Pixels(bounds.right - bounds.left, bounds.bottom - bounds.top), {bounds.left, bounds.top}};
    DrawWithChildren(canvas, top, bounds, method);
    // Pop-ups over the window, the lowest in the z-order first.
    for (auto it = search.found.rbegin(); it != search.found.rend(); ++it)
        DrawWithChildren(canvas, *it, bounds, method);
    if (origin)
        *origin = canvas.origin;
    return canvas.pixels;
}

Pixels CaptureLayeredBuffer(SkinUI::CSkinManager& manager, DWORD timeoutMs)
{
    if (!PumpUntil([&] { return manager.GetOffscreenBitmap() != nullptr && !manager.IsInPaint(); }, timeoutMs))
        return Pixels();
    return Pixels::FromBitmap(manager.GetOffscreenBitmap());
}

// ---- ScopedSkinArchive -------------------------------------------------------------

ScopedSkinArchive::ScopedSkinArchive(const TestArchive& archive) : m_bytes(archive.Bytes())
{
    SkinUI::CSkinManager::ReleaseSharedResources();  // a memory archive in use is not replaced otherwise
    SkinUI::CSkinManager::UseSkinZipInMemory(m_bytes.data(), static_cast<unsigned int>(m_bytes.size()));
}

ScopedSkinArchive::~ScopedSkinArchive() { SkinUI::CSkinManager::ReleaseSharedResources(); }

}  // namespace UiTest
