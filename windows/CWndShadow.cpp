// CWndShadow: the drop shadow of a skinned window. Each object belongs to its window
// object (a member of the window base) and follows one native window, which it
// subclasses; the shadow window is owned by that window and dies with it. UI thread
// only: the registry of attached windows is process-wide and unguarded.
#include "windows/CWndShadow.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui_framework/core/GdiHandle.h"

HINSTANCE CWndShadow::s_instance = nullptr;
CWndShadow::UpdateLayeredWindowFn CWndShadow::s_updateLayeredWindow = nullptr;

namespace {

// The windows being followed, each with its shadow object (null once the object is
// gone while another procedure still sits above ours) and the procedure it had.
struct Attached {
    HWND hwnd;
    CWndShadow* shadow;
    WNDPROC proc;
};

std::vector<Attached>& Registry()
{
    static std::vector<Attached> registry;
    return registry;
}

Attached* FindEntry(HWND hwnd)
{
    for (auto& entry : Registry()) {
        if (entry.hwnd == hwnd)
            return &entry;
    }
    return nullptr;
}

constexpr int kMaxOffset = 20;
constexpr unsigned kMaxSharpness = 20;

bool IsEmpty(const CWndShadow::Span& s)
{
    return s.left >= s.right;
}

}  // namespace

CWndShadow::CWndShadow() = default;

// The shadow window normally goes with its owner; an object that dies first closes
// it and gives the window its own procedure back, so nothing calls into freed memory.
CWndShadow::~CWndShadow()
{
    Detach();
    if (shadowWindow && ::IsWindow(shadowWindow))
        ::PostMessageW(shadowWindow, WM_CLOSE, 0, 0);
}

void CWndShadow::Detach()
{
    auto& registry = Registry();
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it->shadow != this)
            continue;
        HWND parent = it->hwnd;
        if (::IsWindow(parent) &&
            reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(parent, GWLP_WNDPROC)) != ParentWindowProc) {
            // Someone subclassed the window after us: keep forwarding, without a shadow.
            it->shadow = nullptr;
        } else {
            if (::IsWindow(parent))
                ::SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->proc));
            registry.erase(it);
        }
        break;
    }
    parentWindow = nullptr;
}

bool CWndShadow::RegisterWindowClass(HINSTANCE instance)
{
    if (s_updateLayeredWindow)
        return false;
    // Shadows are layered windows: without UpdateLayeredWindow there is nothing to draw with.
    HMODULE user32 = ::GetModuleHandleW(L"USER32.DLL");
    if (!user32)
        return false;
    auto entry = reinterpret_cast<UpdateLayeredWindowFn>(::GetProcAddress(user32, "UpdateLayeredWindow"));
    if (!entry)
        return false;

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ShadowWindowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = kClassName;
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    s_instance = instance;
    s_updateLayeredWindow = entry;
    return true;
}

LRESULT CALLBACK CWndShadow::ShadowWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The shadow never takes activation; WS_EX_TRANSPARENT passes clicks through it.
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void CWndShadow::Attach(HWND parent)
{
    if (!s_updateLayeredWindow || !parent || parentWindow)
        return;
    // Never activated, by a click or otherwise: when a box ends while its owner is still
    // disabled (a box run inside another modal loop), the system activates the next
    // window in the z-order that it may activate, and the shadow of that owner must not
    // be it (keys would go nowhere, also once the owner is usable again). Wine passes
    // over disabled windows there, not over WS_EX_NOACTIVATE ones; the shadow takes no
    // input of its own, so it is both.
    shadowWindow = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE, kClassName, nullptr,
                                     WS_POPUPWINDOW | WS_DISABLED, CW_USEDEFAULT, 0, 0, 0, parent, nullptr,
                                     s_instance, nullptr);
    if (!shadowWindow)
        return;
    parentWindow = parent;

    LONG_PTR style = ::GetWindowLongPtrW(parent, GWL_STYLE);
    if (!(style & WS_VISIBLE)) {
        status = StatusEnabled;
    } else if (!(style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        status = StatusEnabled | StatusVisible | StatusParentVisible;
        Refresh(parent);
    } else {
        status = StatusEnabled | StatusParentVisible;
    }
    parentProc = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(parent, GWLP_WNDPROC));
    Registry().push_back({parent, this, parentProc});
    ::SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ParentWindowProc));
}

// A layered window shows nothing before its first update, and showing one puts a new
// window on the screen (tens of milliseconds under Wine, in the middle of its owner's
// start): the shadow window is shown once it has been drawn (see Refresh).
void CWndShadow::ShowShadowWindow()
{
    if (lastBitmapSize.cx != 0)
        ::ShowWindow(shadowWindow, SW_SHOWNA);
}

void CWndShadow::RefreshIfVisible()
{
    if (status & StatusVisible)
        Refresh(::GetWindow(shadowWindow, GW_OWNER));
}

bool CWndShadow::SetShadowColor(COLORREF color)
{
    look.color = color & 0x00FFFFFF;
    RefreshIfVisible();
    return true;
}

bool CWndShadow::SetShadowOffset(int x, int y)
{
    if (x < -kMaxOffset || x > kMaxOffset || y < -kMaxOffset || y > kMaxOffset)
        return false;
    look.xOffset = x;
    look.yOffset = y;
    RefreshIfVisible();
    return true;
}

bool CWndShadow::SetShadowSharpness(unsigned sharpness)
{
    if (sharpness > kMaxSharpness)
        return false;
    look.sharpness = sharpness;
    RefreshIfVisible();
    return true;
}

bool CWndShadow::SetShadowSize(signed char size)
{
    look.size = size;
    RefreshIfVisible();
    return true;
}

LRESULT CALLBACK CWndShadow::ParentWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Attached* entry = FindEntry(hwnd);
    if (!entry)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    WNDPROC next = entry->proc;
    CWndShadow* self = entry->shadow;
    if (self)
        self->HandleParentMessage(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        auto& registry = Registry();
        registry.erase(std::remove_if(registry.begin(), registry.end(),
                                      [hwnd](const Attached& e) { return e.hwnd == hwnd; }),
                       registry.end());
        if (self)
            self->parentWindow = nullptr;
    }
    return ::CallWindowProcW(next, hwnd, message, wParam, lParam);
}

void CWndShadow::HandleParentMessage(HWND parent, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOVE:
        if (status & StatusVisible) {
            RECT rc = {};
            ::GetWindowRect(parent, &rc);
            ::SetWindowPos(shadowWindow, nullptr, rc.left + look.xOffset - look.size,
                           rc.top + look.yOffset - look.size, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    case WM_SIZE:
        if (status & StatusEnabled) {
            if (wParam == SIZE_MAXIMIZED || wParam == SIZE_MINIMIZED) {
                ::ShowWindow(shadowWindow, SW_HIDE);
                status &= ~StatusVisible;
            } else if (status & StatusParentVisible) {
                // A window that has grown repaints: render then, not on every step.
                if (LOWORD(lParam) > LOWORD(lastParentSize) || HIWORD(lParam) > HIWORD(lastParentSize))
                    pendingUpdate = true;
                else
                    Refresh(parent);
                if (!(status & StatusVisible)) {
                    status |= StatusVisible;
                    ShowShadowWindow();
                }
            }
            lastParentSize = static_cast<DWORD>(lParam);
        }
        break;
    case WM_PAINT:
        if (pendingUpdate) {
            Refresh(parent);
            pendingUpdate = false;
        }
        break;
    case WM_EXITSIZEMOVE:
        if (status & StatusVisible)
            Refresh(parent);
        break;
    case WM_SHOWWINDOW:
        if (status & StatusEnabled) {
            if (wParam == 0) {
                ::ShowWindow(shadowWindow, SW_HIDE);
                status &= ~(StatusVisible | StatusParentVisible);
            } else if (!(status & StatusParentVisible)) {
                pendingUpdate = true;
                status |= StatusVisible | StatusParentVisible;
                ShowShadowWindow();
            }
        }
        break;
    case WM_DESTROY:
        if (shadowWindow && ::IsWindow(shadowWindow))
            ::DestroyWindow(shadowWindow);
        break;
    default:
        break;
    }
}

uint32_t CWndShadow::PremultiplyColor(COLORREF color, BYTE alpha)
{
    const uint32_t r = GetRValue(color) * alpha / 255;
    const uint32_t g = GetGValue(color) * alpha / 255;
    const uint32_t b = GetBValue(color) * alpha / 255;
    return (static_cast<uint32_t>(alpha) << 24) | (r << 16) | (g << 8) | b;
}

std::vector<CWndShadow::Span> CWndShadow::WindowOutline(HWND parent, int w, int h)
{
    std::vector<Span> outline(static_cast<size_t>(std::max(h, 0)), Span{0, w});
    SkinUI::GdiHandle<HRGN> region(::CreateRectRgn(0, 0, w, h));
    if (!region || h <= 0 || ::GetWindowRgn(parent, region.Get()) == ERROR)
        return outline;  // no region of its own: the whole rectangle
    DWORD bytes = ::GetRegionData(region.Get(), 0, nullptr);
    if (bytes == 0)
        return outline;
    std::vector<BYTE> data(bytes);
    auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
    if (::GetRegionData(region.Get(), bytes, rgn) == 0)
        return outline;
    std::fill(outline.begin(), outline.end(), Span{w, 0});
    const RECT* rects = reinterpret_cast<const RECT*>(rgn->Buffer);
    for (DWORD i = 0; i < rgn->rdh.nCount; ++i) {
        const RECT& r = rects[i];
        for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(h, static_cast<int>(r.bottom)); ++y) {
            Span& s = outline[static_cast<size_t>(y)];
            const int left = std::max(0, static_cast<int>(r.left));
            const int right = std::min(w, static_cast<int>(r.right));
            if (left >= right)
                continue;
            if (IsEmpty(s)) {
                s = Span{left, right};
            } else {
                s.left = std::min(s.left, left);
                s.right = std::max(s.right, right);
            }
        }
    }
    return outline;
}

void CWndShadow::RenderShadow(uint32_t* bits, const std::vector<Span>& outline, int w, int h, const Look& look)
{
    const int size = look.size;
    const int sharpness = static_cast<int>(look.sharpness);
    const int W = w + 2 * size;
    const int H = h + 2 * size;
    if (!bits || W <= 0 || H <= 0 || w <= 0 || h <= 0)
        return;

    // Anchors: one span per shadow row, with an empty sentinel row before and after.
    const Span empty{w, 0};
    std::vector<Span> rows(static_cast<size_t>(H) + 2, empty);
    for (int y = 0; y < h && y < static_cast<int>(outline.size()); ++y) {
        const int i = y + size;
        if (i < 0 || i >= H)
            continue;
        const Span& o = outline[static_cast<size_t>(y)];
        rows[static_cast<size_t>(i) + 1] = IsEmpty(o) ? empty : Span{o.left + size, o.right + size};
    }
    // Erosion: each pass narrows every span to what it shares with its neighbours.
    std::vector<Span> next(rows);
    for (int pass = 0; pass < sharpness - size; ++pass) {
        for (int i = 1; i <= H; ++i) {
            const Span& a = rows[static_cast<size_t>(i) - 1];
            const Span& b = rows[static_cast<size_t>(i)];
            const Span& c = rows[static_cast<size_t>(i) + 1];
            next[static_cast<size_t>(i)] = Span{std::max({a.left, b.left, c.left}) + 1,
                                                std::min({a.right, b.right, c.right}) - 1};
        }
        rows.swap(next);
    }
    auto row = [&rows](int i) -> const Span& { return rows[static_cast<size_t>(i) + 1]; };

    // The kernel: solid inside the centre radius, fading to the edge of K.
    const int K = std::max(size, sharpness);
    const int centre = size > sharpness ? size - sharpness : 0;
    const int side = 2 * K + 1;
    std::vector<uint32_t> kernel(static_cast<size_t>(side) * side, 0);
    for (int ky = 0; ky < side; ++ky) {
        for (int kx = 0; kx < side; ++kx) {
            const double d = std::sqrt(static_cast<double>((kx - K) * (kx - K) + (ky - K) * (ky - K)));
            int alpha = 0;
            if (d < centre)
                alpha = look.darkness;
            else if (d <= K)
                alpha = static_cast<int>((1.0 - (d - centre) / (sharpness + 1)) * look.darkness);
            else
                continue;
            kernel[static_cast<size_t>(ky) * side + kx] = PremultiplyColor(look.color, static_cast<BYTE>(alpha));
        }
    }
    // Row i of the shadow lives at buffer row H - 1 - i (bottom-up).
    auto pixel = [bits, W, H](int x, int i) -> uint32_t& {
        return bits[static_cast<size_t>(H - 1 - i) * W + x];
    };
    auto stamp = [&](int cx, int ci) {
        for (int ky = 0; ky < side; ++ky) {
            const int i = ci + ky - K;
            if (i < 0 || i >= H)
                continue;
            for (int kx = 0; kx < side; ++kx) {
                const int x = cx + kx - K;
                if (x < 0 || x >= W)
                    continue;
                uint32_t value = kernel[static_cast<size_t>(ky) * side + kx];
                uint32_t& dst = pixel(x, i);
                if (value > dst)
                    dst = value;
            }
        }
    };
    // Soft edges: only where a row's ends differ from its neighbours'.
    for (int i = K; i < H - K; ++i) {
        const Span& s = row(i);
        if (IsEmpty(s))
            continue;
        const int leftEnd = std::min(std::max(row(i - 1).left, row(i + 1).left) + 1, s.right);
        for (int x = s.left; x < leftEnd; ++x)
            stamp(x, i);
        const int rightStart = std::max(std::min(row(i - 1).right, row(i + 1).right) - 1, s.left);
        for (int x = rightStart; x < s.right; ++x)
            stamp(x, i);
    }
    // Solid body, with the window's own area left transparent. The window's span is
    // cleared across the whole row, soft-edge stamps included: nothing of the shadow
    // ever lies under the window (a hidden shadow of size 0 is wholly transparent).
    const uint32_t solid = PremultiplyColor(look.color, look.darkness);
    const int firstRow = std::min(K, std::max(size - look.yOffset, 0));
    const int endRow = std::max(H - K, std::min(h + 2 * size, size + h - look.yOffset));
    for (int i = std::max(firstRow, 0); i < endRow && i < H; ++i) {
        const Span& s = row(i);
        for (int x = std::max(s.left, 0); x < std::min(s.right, W); ++x)
            pixel(x, i) = solid;
        const int p = i - size + look.yOffset;
        if (p < 0 || p >= h || p >= static_cast<int>(outline.size()))
            continue;
        const Span& own = outline[static_cast<size_t>(p)];
        if (IsEmpty(own))
            continue;
        const int holeLeft = std::max(own.left + size - look.xOffset, 0);
        const int holeRight = std::min(own.right + size - look.xOffset, W);
        for (int x = holeLeft; x < holeRight; ++x)
            pixel(x, i) = 0;
    }
}

void CWndShadow::Refresh(HWND parent)
{
    if (!s_updateLayeredWindow || !shadowWindow || !parent)
        return;
    // A hidden shadow that was never drawn shows nothing yet (a layered window shows
    // nothing before its first update): no need to render a transparent one.
    if (look.size == 0 && lastBitmapSize.cx == 0)
        return;
    RECT rc = {};
    ::GetWindowRect(parent, &rc);
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    const int W = w + 2 * look.size;
    const int H = h + 2 * look.size;
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
        return;

    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = W;
    bi.bmiHeader.biHeight = H;  // bottom-up
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* raw = nullptr;
    SkinUI::GdiHandle<HBITMAP> bitmap(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &raw, nullptr, 0));
    if (!bitmap || !raw)
        return;
    const size_t count = static_cast<size_t>(W) * H;
    auto* bits = static_cast<uint32_t*>(raw);
    std::fill(bits, bits + count, 0u);
    RenderShadow(bits, WindowOutline(parent, w, h), w, h, look);
    lastBitmap.assign(bits, bits + count);
    lastBitmapSize = SIZE{W, H};

    HDC screen = ::GetDC(nullptr);
    SkinUI::MemoryDC memory(screen);
    ::ReleaseDC(nullptr, screen);
    if (!memory)
        return;
    HGDIOBJ previous = ::SelectObject(memory.Get(), bitmap.Get());
    POINT position = {rc.left + look.xOffset - look.size, rc.top + look.yOffset - look.size};
    SIZE extent = {W, H};
    ::MoveWindow(shadowWindow, position.x, position.y, W, H, FALSE);
    POINT source = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    s_updateLayeredWindow(shadowWindow, nullptr, &position, &extent, memory.Get(), &source, 0, &blend, ULW_ALPHA);
    ::SelectObject(memory.Get(), previous);
    if ((status & StatusVisible) && !::IsWindowVisible(shadowWindow))
        ::ShowWindow(shadowWindow, SW_SHOWNA);
}
