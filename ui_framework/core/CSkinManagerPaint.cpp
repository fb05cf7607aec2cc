// CSkinManager, painting: the paint pass that lays the control tree out and
// paints it into the window's off-screen bitmap (double buffering), or into a
// 32-bit buffer handed to UpdateLayeredWindow for layered windows, plus
// WM_PRINTCLIENT. The manager owns its off-screen and background DCs and
// bitmaps and keeps them between paints. UI thread only.
#include <windows.h>

#include <cstring>

#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CPaintClip.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"
#include "ui_framework/core/GdiHandle.h"

namespace SkinUI {

namespace {

using UpdateLayeredWindowFn = BOOL(WINAPI*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                            DWORD);

// A 32-bit bottom-up DIB section (row 0 of the bits is the bottom line).
HBITMAP CreateBottomUpDib(HDC hdc, int width, int height, BYTE** bits)
{
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pixels, nullptr, 0);
    *bits = bitmap ? static_cast<BYTE*>(pixels) : nullptr;
    return bitmap;
}

// Pointer to pixel (x, y) of a bottom-up 32-bit buffer `height` lines high.
inline BYTE* PixelAt(BYTE* bits, int width, int height, int x, int y)
{
    return bits + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
}

void ClearPixels(BYTE* bits, int width, int height, const RECT& rc)
{
    if (!bits)
        return;
    RECT r = rc;
    RECT all = {0, 0, width, height};
    if (!::IntersectRect(&r, &r, &all))
        return;
    for (int y = r.top; y < r.bottom; ++y)
        std::memset(PixelAt(bits, width, height, r.left, y), 0, static_cast<size_t>(r.right - r.left) * 4);
}

}  // namespace

void CSkinManager::FreeOffscreenBuffers()
{
    if (m_hdcOffscreen)
        ::DeleteDC(m_hdcOffscreen);
    if (m_hbmpOffscreen)
        ::DeleteObject(m_hbmpOffscreen);
    if (m_hdcBackground)
        ::DeleteDC(m_hdcBackground);
    if (m_hbmpBackground)
        ::DeleteObject(m_hbmpBackground);
    m_hdcOffscreen = nullptr;
    m_hbmpOffscreen = nullptr;
    m_offscreenBits = nullptr;
    m_hdcBackground = nullptr;
    m_hbmpBackground = nullptr;
    m_backgroundBits = nullptr;
    m_offscreenSize = SIZE{0, 0};
}

// Every step that can run a handler (the pending focus move, the layout's size
// delegates, "windowinit", the controls' paint and post-paint delegates) may
// close the window and destroy this manager: the pass runs in a handler scope
// and ends at once, touching no member, when that happened.
void CSkinManager::RunPaintPass()
{
    const HWND hwnd = m_hwnd;
    if (!m_root) {
        PAINTSTRUCT ps = {};
        HDC hdc = ::BeginPaint(hwnd, &ps);
        CSkinPainter::FillColor(hdc, ps.rcPaint, 0xFF000000);
        ::EndPaint(hwnd, &ps);
        return;
    }

    RECT client = {};
    ::GetClientRect(hwnd, &client);
    RECT paint = {};
    if (m_layered) {
        paint = m_layeredDirty;
        if (::IsRectEmpty(&paint)) {
            PAINTSTRUCT ps = {};
            ::BeginPaint(hwnd, &ps);
            ::EndPaint(hwnd, &ps);
            return;
        }
        if (paint.right > client.right)
            paint.right = client.right;
        if (paint.bottom > client.bottom)
            paint.bottom = client.bottom;
        ::SetRectEmpty(&m_layeredDirty);
    } else if (!::GetUpdateRect(hwnd, &paint, FALSE)) {
        return;
    }

    HandlerScope scope(*this);
    m_inPaint = true;
    bool first = false;  // the window's first picture: "windowinit" was sent in this pass

    // The buffers keep the size they were made at. A client area that changed
    // without the root asking for a new layout (a size handler that resized the
    // window while the root was being laid out) gets one all the same.
    const bool resized = m_hbmpOffscreen && !::IsRectEmpty(&client) &&
                         (m_offscreenSize.cx != client.right - client.left ||
                          m_offscreenSize.cy != client.bottom - client.top);
    if (m_layoutDue || resized) {
        m_layoutDue = false;
        if (!::IsRectEmpty(&client)) {
            if (m_root->IsLayoutDirty() || resized) {
                // The buffers are rebuilt at the new size below.
                FreeOffscreenBuffers();
                m_root->SetBounds(client, true);
                if (scope.ManagerDestroyed())
                    return;
            } else {
                m_foundControls.Empty();
                m_root->FindControlBy(CollectUpdateNeededProc, nullptr, FindVisible | FindUpdateTest | FindSelfFirst);
                for (int i = 0; i < m_foundControls.GetSize(); ++i) {
                    auto* control = static_cast<CControlUI*>(m_foundControls[i]);
                    control->SetBounds(control->IsFloat() ? control->GetRelativeBounds() : control->GetBounds(),
                                       true);
                    if (scope.ManagerDestroyed())
                        return;
                }
            }
            // A focus move that waited for this layout is made now, in the pass that
            // laid out (its own invalidation would be validated by this pass's
            // BeginPaint, leaving the move to whatever paint comes next, which may be
            // the one the user's first click causes), and before "windowinit", so
            // that a focus given by a "windowinit" handler stands.
            if (!FinishPendingFocusMove())
                return;
            if (m_firstLayoutPending) {
                m_firstLayoutPending = false;
                first = true;
                SendNotification(m_root, L"windowinit", 0, 0, false);
                if (scope.ManagerDestroyed())
                    return;
                if (m_layered && m_opacityChanged) {
                    MarkAllDirty();
                    m_inPaint = false;
                    return;
                }
                // What the handlers changed (texts, pages shown or hidden, a window that
                // scaled itself) is laid out at once: this first paint shows it, rather
                // than a second one that waits behind every message queued meanwhile.
                if (m_layoutDue && m_root && ::IsWindow(hwnd)) {
                    m_layoutDue = false;
                    ::GetClientRect(hwnd, &client);
                    if (!::IsRectEmpty(&client)) {
                        FreeOffscreenBuffers();
                        m_root->SetBounds(client, true);
                        if (scope.ManagerDestroyed())
                            return;
                    }
                    paint = client;
                }
            }
        }
    } else if (m_layered && m_opacityChanged) {
        if (m_offscreenBits)
            ClearPixels(m_offscreenBits, m_offscreenSize.cx, m_offscreenSize.cy, client);
        m_root->SetBounds(client, true);
        if (scope.ManagerDestroyed())
            return;
    }

    // The window, a notification handler or a control may have gone away meanwhile.
    if (!m_root || !::IsWindow(hwnd)) {
        m_inPaint = false;
        return;
    }
    // No layout was due, or a handler asked for a move after it: the tree stands now.
    if (!FinishPendingFocusMove())
        return;

    int width = client.right - client.left;
    int height = client.bottom - client.top;
    if (!m_hbmpOffscreen && width > 0 && height > 0) {
        if (!m_hdcOffscreen)
            m_hdcOffscreen = ::CreateCompatibleDC(m_hdcWindow);
        if (m_layered) {
            m_hbmpOffscreen = CreateBottomUpDib(m_hdcWindow, width, height, &m_offscreenBits);
        } else {
            // A bottom-up DIB section too (its pixels are not this manager's
            // business): controls that blend many small images write into it
            // directly instead of going through AlphaBlend for each one.
            BYTE* unused = nullptr;
            m_hbmpOffscreen = CreateBottomUpDib(m_hdcWindow, width, height, &unused);
        }
        if (m_hbmpOffscreen)
            m_offscreenSize = SIZE{width, height};
    }

    PAINTSTRUCT ps = {};
    HDC hdcPaint = ::BeginPaint(hwnd, &ps);
    if (!m_hdcOffscreen || !m_hbmpOffscreen) {
        // Nothing to paint into (an empty client area, or no memory for the buffer).
        ::EndPaint(hwnd, &ps);
        m_inPaint = false;
        return;
    }

    HGDIOBJ oldBitmap = ::SelectObject(m_hdcOffscreen, m_hbmpOffscreen);
    int saved = ::SaveDC(m_hdcOffscreen);
    // Most texts are drawn in the default font: with it selected for the
    // whole pass they need not select it each (RestoreDC undoes it).
    if (HFONT defaultFont = GetDefaultFontEntry()->hFont)
        ::SelectObject(m_hdcOffscreen, defaultFont);
    if (m_layered && !m_layeredImage.image)
        ClearPixels(m_offscreenBits, width, height, paint);
    {
        CPaintClip clip;
        CPaintClip::ClipToRect(m_hdcOffscreen, paint, clip);
        m_root->Paint(m_hdcOffscreen, paint, nullptr);
    }
    if (scope.ManagerDestroyed()) {
        ::EndPaint(hwnd, &ps);
        return;
    }

    if (m_layered)
        PrintLayeredChildWindows(paint);

    for (int i = 0; i < m_afterPaintControls.GetSize(); ++i) {
        auto* control = static_cast<CControlUI*>(m_afterPaintControls[i]);
        control->FinishPaint(m_hdcOffscreen, paint);
        if (scope.ManagerDestroyed()) {
            ::EndPaint(hwnd, &ps);
            return;
        }
    }
    ::RestoreDC(m_hdcOffscreen, saved);

    if (m_layered) {
        ComposeLayeredOutput(paint, width, height);
    } else if (first) {
        PutFirstPicture(hdcPaint, paint);
    } else {
        ::BitBlt(hdcPaint, paint.left, paint.top, paint.right - paint.left, paint.bottom - paint.top,
                 m_hdcOffscreen, paint.left, paint.top, SRCCOPY);
    }
    ::SelectObject(m_hdcOffscreen, oldBitmap);

    if (m_showDirty && !m_layered) {
        SelectGuard pen(hdcPaint, GetOutlinePen());
        SelectGuard brush(hdcPaint, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(hdcPaint, paint.left, paint.top, paint.right, paint.bottom);
    }

    ::EndPaint(hwnd, &ps);
    m_inPaint = false;
    m_opacityChanged = false;
    if (m_layoutDue)
        MarkAllDirty();
}

// The window's first picture, put on the window in one go, the places of its native child
// windows that have not painted themselves yet included (those that the "windowinit"
// handlers made and showed, such as the loading spinner). The paint's DC would leave their
// places out (WS_CLIPCHILDREN), and a place that nothing has drawn yet is black: the system
// may hand the window's picture to the screen as soon as it is drawn (Wine does at once
// when the window's surface waits for a picture since it was mapped, and at EndPaint), so
// the screen would show a black square at each such place until the child's own paint.
// With what lies under them they show the window's background there until then. A child
// that has painted itself (none has at the first picture, unless a handler painted it)
// is left out.
void CSkinManager::PutFirstPicture(HDC paintDc, const RECT& paint)
{
    // A DC of the window that does not leave its children out.
    HDC dc = ::GetDCEx(m_hwnd, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    if (dc) {
        ::IntersectClipRect(dc, paint.left, paint.top, paint.right, paint.bottom);
        for (HWND child = ::GetWindow(m_hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (!::IsWindowVisible(child) || ::GetUpdateRect(child, nullptr, FALSE))
                continue;
            const RECT drawn = GetChildWindowRect(child);
            ::ExcludeClipRect(dc, drawn.left, drawn.top, drawn.right, drawn.bottom);
        }
    } else {
        dc = paintDc;  // the children's places left out, as in every other paint
    }
    ::BitBlt(dc, paint.left, paint.top, paint.right - paint.left, paint.bottom - paint.top, m_hdcOffscreen, paint.left,
             paint.top, SRCCOPY);
    if (dc != paintDc)
        ::ReleaseDC(m_hwnd, dc);
}

// Native child windows do not draw into a layered window's buffer by
// themselves: each visible one prints itself into a temporary buffer that is
// made opaque and copied in.
void CSkinManager::PrintLayeredChildWindows(const RECT& paint)
{
    for (int i = m_childWindows.GetSize() - 1; i >= 0; --i) {
        HWND child = static_cast<HWND>(m_childWindows[i]);
        if (!::IsWindow(child)) {
            m_childWindows.Remove(i);
            m_childWindowControls.Remove(i);
            continue;
        }
    }
    for (int i = 0; i < m_childWindows.GetSize(); ++i) {
        HWND child = static_cast<HWND>(m_childWindows[i]);
        if (!::IsWindowVisible(child))
            continue;
        RECT rc = GetChildWindowRect(child);
        RECT overlap = {};
        if (!::IntersectRect(&overlap, &rc, &paint))
            continue;
        int w = rc.right - rc.left;
        int h = rc.bottom - rc.top;
        if (w <= 0 || h <= 0)
            continue;
        MemoryDC memory(m_hdcOffscreen);
        BYTE* bits = nullptr;
        GdiHandle<HBITMAP> dib(CreateBottomUpDib(m_hdcOffscreen, w, h, &bits));
        if (!memory || !dib || !bits)
            continue;
        std::memset(bits, 0, static_cast<size_t>(w) * h * 4);
        SelectGuard select(memory.Get(), dib.Get());
        ::SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(memory.Get()),
                       PRF_CHECKVISIBLE | PRF_CLIENT | PRF_CHILDREN | PRF_OWNED);
        ::GdiFlush();
        auto* pixel = reinterpret_cast<DWORD*>(bits);
        for (size_t p = 0, n = static_cast<size_t>(w) * h; p < n; ++p) {
            if (pixel[p] != 0)
                pixel[p] |= 0xFF000000;
        }
        ::BitBlt(m_hdcOffscreen, rc.left, rc.top, w, h, memory.Get(), 0, 0, SRCCOPY);
    }
}

void CSkinManager::ComposeLayeredOutput(const RECT& paint, int width, int height)
{
    RECT window = {};
    ::GetWindowRect(m_hwnd, &window);
    RECT client = {0, 0, width, height};

    // Looked up again (no drawing without a DC): the image of that name may
    // have been replaced since the background was drawn.
    if (m_layeredImage.image)
        CSkinPainter::DrawImageString(nullptr, this, client, client, m_layeredImage);
    if (m_layeredImage.image) {
        if (!m_hbmpBackground) {
            m_hdcBackground = ::CreateCompatibleDC(m_hdcWindow);
            m_hbmpBackground = CreateBottomUpDib(m_hdcWindow, width, height, &m_backgroundBits);
            if (m_hdcBackground && m_hbmpBackground) {
                std::memset(m_backgroundBits, 0, static_cast<size_t>(width) * height * 4);
                SelectGuard select(m_hdcBackground, m_hbmpBackground);
                CSkinPainter::DrawImageString(m_hdcBackground, this, client, client, m_layeredImage);
                ::GdiFlush();
            }
        } else if (m_opacityChanged && m_backgroundBits) {
            std::memset(m_backgroundBits, 0, static_cast<size_t>(width) * height * 4);
            SelectGuard select(m_hdcBackground, m_hbmpBackground);
            CSkinPainter::DrawImageString(m_hdcBackground, this, client, client, m_layeredImage);
            ::GdiFlush();
        }
        if (m_layeredImage.image->hasAlpha && m_backgroundBits && m_offscreenBits) {
            ::GdiFlush();
            RECT r = {};
            ::IntersectRect(&r, &paint, &client);
            for (int y = r.top; y < r.bottom; ++y) {
                BYTE* dst = PixelAt(m_offscreenBits, width, height, r.left, y);
                const BYTE* bg = PixelAt(m_backgroundBits, width, height, r.left, y);
                for (int x = r.left; x < r.right; ++x, dst += 4, bg += 4) {
                    BYTE alpha = bg[3];
                    dst[0] = static_cast<BYTE>(dst[0] * alpha / 255);
                    dst[1] = static_cast<BYTE>(dst[1] * alpha / 255);
                    dst[2] = static_cast<BYTE>(dst[2] * alpha / 255);
                    dst[3] = alpha;
                }
            }
        }
    }

    auto update = reinterpret_cast<UpdateLayeredWindowFn>(GetUpdateLayeredWindowEntry());
    if (!update)
        return;
    POINT dstPos = {window.left, window.top};
    SIZE size = {width, height};
    POINT srcPos = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, m_layeredAlpha, AC_SRC_ALPHA};
    update(m_hwnd, m_hdcWindow, &dstPos, &size, m_hdcOffscreen, &srcPos, 0, &blend, ULW_ALPHA);
}

void CSkinManager::PrintClientInto(HDC hdc, LPARAM flags)
{
    if (!m_root || !hdc)
        return;
    RECT client = {};
    ::GetClientRect(m_hwnd, &client);
    int saved = ::SaveDC(hdc);
    m_root->Paint(hdc, client, nullptr);
    if (flags & PRF_CHILDREN) {
        for (HWND child = ::GetWindow(m_hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            RECT pos = {};
            ::GetWindowRect(child, &pos);
            ::MapWindowPoints(HWND_DESKTOP, m_hwnd, reinterpret_cast<POINT*>(&pos), 2);
            ::SetWindowOrgEx(hdc, -pos.left, -pos.top, nullptr);
            ::SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(hdc), flags | PRF_NONCLIENT);
        }
    }
    ::RestoreDC(hdc, saved);
}

}  // namespace SkinUI
