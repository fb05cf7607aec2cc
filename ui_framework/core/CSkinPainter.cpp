// CSkinPainter, pixel half: nine-slice blits, translucent fills, gradients,
// lines, frames, HSL shifts and the software stand-ins for msimg32.
// Static functions only; the two msimg32 entry points are process-wide and
// looked up once. Everything here runs on the UI thread.
#include "ui_framework/core/CSkinPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "ui_framework/core/GdiHandle.h"

namespace SkinUI {

namespace {

using AlphaBlendFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
using GradientFillFn = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

// Either pointer may stay null on its own: the module may not load, or it may lack that one
// export. Callers test the pointer they need and take the software path when it is null.
struct BlendEntries {
    AlphaBlendFn alphaBlend = nullptr;
    GradientFillFn gradientFill = nullptr;
};

// Read at each entry request and not stored with the cached pointers, so a change takes effect on
// the next request. It is a plain bool without locking, which relies on the UI-thread rule.
bool g_forceFallbacks = false;

// "msimg32.dll" is loaded at run time: it may be absent on stripped systems and
// the program must still draw. Loaded from the system folder only, so that a
// file of that name beside the program is never picked up.
const BlendEntries& LookupBlendEntries()
{
    // The lambda runs once, on the first call, and its result is kept even when loading failed. A
    // failed lookup is therefore not retried, and the fallbacks stay in use for the rest of the
    // process.
    static const BlendEntries entries = [] {
        BlendEntries e;
        HMODULE module = ::GetModuleHandleW(L"msimg32.dll");
        if (!module) {
            wchar_t path[MAX_PATH];
            UINT n = ::GetSystemDirectoryW(path, MAX_PATH);
            // The appended text is 12 characters plus a terminator, so 13 are needed. The largest
            // n accepted is 245, and 245 + 13 = 258 fits in 260. GetSystemDirectoryW returns the
            // required size when the buffer is too small, and this test rejects that case too.
            if (n > 0 && n + 14 < MAX_PATH) {
                wcscpy(path + n, L"\\msimg32.dll");
                module = ::LoadLibraryW(path);  // kept loaded for the process
            }
        }
        if (module) {
            e.alphaBlend = reinterpret_cast<AlphaBlendFn>(::GetProcAddress(module, "AlphaBlend"));
            e.gradientFill = reinterpret_cast<GradientFillFn>(::GetProcAddress(module, "GradientFill"));
        }
        return e;
    }();
    return entries;
}

AlphaBlendFn AlphaBlendEntry()
{
    return g_forceFallbacks ? nullptr : LookupBlendEntries().alphaBlend;
}

GradientFillFn GradientFillEntry()
{
    return g_forceFallbacks ? nullptr : LookupBlendEntries().gradientFill;
}

// ARGB keeps red in bits 16 to 23, while COLORREF keeps it in the lowest byte, so passing the
// value through unchanged would swap red and blue. 0xFF102030 becomes 0x00302010; the alpha is
// dropped.
COLORREF ToColorRef(DWORD argb)
{
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// IntersectRect reports FALSE for empty rectangles and for ones that merely touch. A piece whose
// insets leave it no width, or a negative one, therefore counts as not visible.
bool Intersects(const RECT& a, const RECT& b)
{
    RECT tmp;
    return ::IntersectRect(&tmp, &a, &b) != FALSE;
}

// One blitter for the nine pieces: blended (AlphaBlend or its stand-in) or opaque.
class PieceBlitter {
public:
    // The AlphaBlend pointer is fetched once here, so all pieces of one image go through the same
    // path. In blended mode the source pixels must be premultiplied, because AC_SRC_ALPHA is set;
    // fade then scales the whole image on top of that.
    PieceBlitter(HDC dest, HDC src, bool blended, BYTE fade)
        : m_dest(dest), m_src(src), m_blended(blended), m_alphaBlend(AlphaBlendEntry())
    {
        m_blend.BlendOp = AC_SRC_OVER;
        m_blend.BlendFlags = 0;
        m_blend.SourceConstantAlpha = fade;
        m_blend.AlphaFormat = AC_SRC_ALPHA;
    }

    // Stretches source (sx, sy, sw, sh) onto dest (dx, dy, dw, dh).
    void Stretch(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const
    {
        // StretchBlt mirrors the image when source and destination sizes differ in sign, so
        // non-positive sizes must stop here and not reach GDI.
        if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
            return;
        if (m_blended) {
            if (m_alphaBlend)
                m_alphaBlend(m_dest, dx, dy, dw, dh, m_src, sx, sy, sw, sh, m_blend);
            else
                CSkinPainter::SoftwareAlphaBlend(m_dest, dx, dy, dw, dh, m_src, sx, sy, sw, sh, m_blend);
        } else if (dw == sw && dh == sh) {
            ::BitBlt(m_dest, dx, dy, dw, dh, m_src, sx, sy, SRCCOPY);
        } else {
            ::StretchBlt(m_dest, dx, dy, dw, dh, m_src, sx, sy, sw, sh, SRCCOPY);
        }
    }

private:
    HDC m_dest;
    HDC m_src;
    bool m_blended;
    AlphaBlendFn m_alphaBlend;
    BLENDFUNCTION m_blend;
};

// The middle of a nine-slice image: stretched, or tiled in one or both
// directions with the last tile cut to the destination.
void DrawMiddle(const PieceBlitter& blit, const RECT& d, const RECT& s, bool xTiled, bool yTiled)
{
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    const int tw = s.right - s.left, th = s.bottom - s.top;
    // Beyond skipping empty areas, this keeps the loops below finite: with a tile size of zero, x
    // or y would never advance.
    if (dw <= 0 || dh <= 0 || tw <= 0 || th <= 0)
        return;  // no tile size: nothing to repeat
    if (!xTiled && !yTiled) {
        blit.Stretch(d.left, d.top, dw, dh, s.left, s.top, tw, th);
    } else if (xTiled && yTiled) {
        // The source is cut by the same amount as the destination, so the last tile is cropped and
        // not squeezed. With th = 16 and dh = 40 the rows start at 0, 16 and 32 and are 16, 16 and
        // 8 high.
        for (int y = 0; y < dh; y += th) {
            const int h = (std::min)(th, dh - y);
            for (int x = 0; x < dw; x += tw) {
                const int w = (std::min)(tw, dw - x);
                blit.Stretch(d.left + x, d.top + y, w, h, s.left, s.top, w, h);
            }
        }
    } else if (yTiled) {
        // Tiled down, stretched across: the full source width is scaled to dw, while only h source
        // rows are used for each step. The branch below does the same with the axes exchanged.
        for (int y = 0; y < dh; y += th) {
            const int h = (std::min)(th, dh - y);
            blit.Stretch(d.left, d.top + y, dw, h, s.left, s.top, tw, h);
        }
    } else {
        for (int x = 0; x < dw; x += tw) {
            const int w = (std::min)(tw, dw - x);
            blit.Stretch(d.left + x, d.top, w, dh, s.left, s.top, w, th);
        }
    }
}

// Takes edges, not sizes, and turns them into widths and heights for Stretch. The paint rectangle
// only decides whether the piece is drawn; a piece that touches it is blitted whole.
void DrawPiece(const PieceBlitter& blit, const RECT& paint, int dl, int dt, int dr, int db, int sl, int st, int sr,
               int sb)
{
    RECT piece = {dl, dt, dr, db};
    if (!Intersects(piece, paint))
        return;
    blit.Stretch(dl, dt, dr - dl, db - dt, sl, st, sr - sl, sb - st);
}

}  // namespace

// The cached entry points are left alone, so passing false brings the real msimg32 functions back
// without another load.
void CSkinPainter::ForceFallbacksForTesting(bool force)
{
    g_forceFallbacks = force;
}

// The caller owns the returned bitmap and must delete it. The pixel pointer belongs to the bitmap
// and dies with it. On failure the result is null and *bits, if supplied, is null as well. Rows
// are width * 4 bytes with no padding, which lets SoftwareAlphaBlend walk the pixels as one flat
// array.
HBITMAP CSkinPainter::CreateArgbBitmap(HDC hdc, int width, int height, BYTE** bits)
{
    if (bits)
        *bits = nullptr;
    if (width <= 0 || height <= 0)
        return nullptr;
    BITMAPINFO bmi;
    std::memset(&bmi, 0, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory. The size check above also keeps a
    // negative argument from turning this into a bottom-up bitmap.
    bmi.bmiHeader.biHeight = -height;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    bmi.bmiHeader.biSizeImage = 0;
    void* pixels = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!bitmap || !pixels) {
        if (bitmap)
            ::DeleteObject(bitmap);
        return nullptr;
    }
    if (bits)
        *bits = static_cast<BYTE*>(pixels);
    return bitmap;
}

// Same contract as AlphaBlend with a premultiplied source: every channel of the
// result is src * constant + dst * (1 - srcAlpha * constant), per pixel when
// AC_SRC_ALPHA is set, else with the constant alpha alone.
bool CSkinPainter::SoftwareAlphaBlend(HDC dest, int dx, int dy, int dw, int dh, HDC src, int sx, int sy, int sw,
                                      int sh, BLENDFUNCTION blend)
{
    // Each false return comes before anything is written to dest, so a failed call leaves the
    // destination as it was.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return false;
    MemoryDC srcDC(dest);
    MemoryDC dstDC(dest);
    if (!srcDC || !dstDC)
        return false;
    BYTE* srcBits = nullptr;
    BYTE* dstBits = nullptr;
    // Both buffers have the destination size. The source is stretched into one and the current
    // destination copied into the other, so the loop can pair pixels by index without any scaling
    // of its own.
    GdiHandle<HBITMAP> srcBmp(CreateArgbBitmap(dest, dw, dh, &srcBits));
    GdiHandle<HBITMAP> dstBmp(CreateArgbBitmap(dest, dw, dh, &dstBits));
    if (!srcBmp || !dstBmp)
        return false;
    // The guards are declared after the DCs and bitmaps, so they are destroyed first. GDI does not
    // delete a bitmap that is still selected into a DC, so keep this order.
    SelectGuard selSrc(srcDC.Get(), srcBmp.Get());
    SelectGuard selDst(dstDC.Get(), dstBmp.Get());
    ::SetStretchBltMode(srcDC.Get(), COLORONCOLOR);
    ::StretchBlt(srcDC.Get(), 0, 0, dw, dh, src, sx, sy, sw, sh, SRCCOPY);
    ::BitBlt(dstDC.Get(), 0, 0, dw, dh, dest, dx, dy, SRCCOPY);
    ::GdiFlush();

    const unsigned constant = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    const size_t count = static_cast<size_t>(dw) * static_cast<size_t>(dh);
    for (size_t i = 0; i < count; ++i) {
        BYTE* s = srcBits + i * 4;
        BYTE* d = dstBits + i * 4;
        // Without AC_SRC_ALPHA the fourth byte is ignored and the pixel counts as opaque.
        // FillGradient depends on this, since GDI drawing leaves that byte without a usable alpha.
        const unsigned srcAlpha = perPixel ? s[3] : 255u;
        // Coverage of the source pixel after the constant alpha, 0..255.
        const unsigned a = srcAlpha * constant / 255u;
        for (int c = 0; c < 4; ++c) {
            // With constant = 255, a source byte of 128 at alpha 128 over a destination byte of
            // 100 gives (128 * 255 + 100 * 127) / 255 = 177. The sum can pass 255 when a source
            // colour is larger than its alpha, hence the clamp on the next line. The alpha byte is
            // mixed by the same formula.
            unsigned v = (s[c] * constant + d[c] * (255u - a)) / 255u;
            d[c] = static_cast<BYTE>((std::min)(v, 255u));
        }
    }
    ::GdiFlush();
    ::BitBlt(dest, dx, dy, dw, dh, dstDC.Get(), 0, 0, SRCCOPY);
    return true;
}

// corners holds four inset widths, not coordinates, and the same insets cut both source and dest.
// The corner pieces therefore keep their size while the edges and the middle take up the
// difference. The bitmap must not be selected into another DC during the call, as GDI allows only
// one at a time.
void CSkinPainter::BlitImage(HDC hdc, HBITMAP bitmap, const RECT& dest, const RECT& paint, const RECT& source,
                             const RECT& corners, bool hasAlpha, BYTE fade, bool hole, bool xTiled, bool yTiled)
{
    if (!hdc || !bitmap)
        return;
    MemoryDC mem(hdc);
    if (!mem)
        return;
    SelectGuard sel(mem.Get(), bitmap);
    ::SetStretchBltMode(hdc, COLORONCOLOR);

    // A plain copy cannot apply a fade, so any fade below 255 forces the blended path even for an
    // image without alpha.
    const bool blended = hasAlpha || fade < 255;
    PieceBlitter blit(hdc, mem.Get(), blended, fade);

    const RECT& d = dest;
    const RECT& s = source;
    const RECT& c = corners;

    // With equal sizes and no insets one tile covers the destination exactly, so the tiling flags
    // make no difference here.
    if (!blended && (d.right - d.left) == (s.right - s.left) && (d.bottom - d.top) == (s.bottom - s.top) &&
        c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
        // Opaque and unscaled: one copy of the part inside the paint rectangle.
        RECT part;
        // The source origin moves by as much as the clip cut off. If dest starts at x = 10 and
        // paint at x = 20, copying starts 10 pixels into the source.
        if (::IntersectRect(&part, &d, &paint)) {
            ::BitBlt(hdc, part.left, part.top, part.right - part.left, part.bottom - part.top, mem.Get(),
                     s.left + part.left - d.left, s.top + part.top - d.top, SRCCOPY);
        }
        return;
    }

    // Middle.
    if (!hole) {
        // With dest 0..100, source 0..40, a left inset of 10 and a right inset of 20, source
        // columns 10..20 fill destination columns 10..80. Insets larger than dest turn the
        // rectangle inside out, and the Intersects test then skips it.
        RECT mid = {d.left + c.left, d.top + c.top, d.right - c.right, d.bottom - c.bottom};
        RECT srcMid = {s.left + c.left, s.top + c.top, s.right - c.right, s.bottom - c.bottom};
        if (Intersects(mid, paint))
            DrawMiddle(blit, mid, srcMid, xTiled, yTiled);
    }
    // Border pieces: corners when both their insets are set, edges when theirs is.
    if (c.left > 0 && c.top > 0)
        DrawPiece(blit, paint, d.left, d.top, d.left + c.left, d.top + c.top, s.left, s.top, s.left + c.left,
                  s.top + c.top);
    // Edges are stretched along their length only; their thickness is the inset on both sides and
    // is not scaled. The tiling flags apply to the middle alone.
    if (c.top > 0)
        DrawPiece(blit, paint, d.left + c.left, d.top, d.right - c.right, d.top + c.top, s.left + c.left, s.top,
                  s.right - c.right, s.top + c.top);
    if (c.right > 0 && c.top > 0)
        DrawPiece(blit, paint, d.right - c.right, d.top, d.right, d.top + c.top, s.right - c.right, s.top,
                  s.right, s.top + c.top);
    if (c.left > 0)
        DrawPiece(blit, paint, d.left, d.top + c.top, d.left + c.left, d.bottom - c.bottom, s.left,
                  s.top + c.top, s.left + c.left, s.bottom - c.bottom);
    if (c.right > 0)
        DrawPiece(blit, paint, d.right - c.right, d.top + c.top, d.right, d.bottom - c.bottom,
                  s.right - c.right, s.top + c.top, s.right, s.bottom - c.bottom);
    if (c.left > 0 && c.bottom > 0)
        DrawPiece(blit, paint, d.left, d.bottom - c.bottom, d.left + c.left, d.bottom, s.left,
                  s.bottom - c.bottom, s.left + c.left, s.bottom);
    if (c.bottom > 0)
        DrawPiece(blit, paint, d.left + c.left, d.bottom - c.bottom, d.right - c.right, d.bottom,
                  s.left + c.left, s.bottom - c.bottom, s.right - c.right, s.bottom);
    if (c.right > 0 && c.bottom > 0)
        DrawPiece(blit, paint, d.right - c.right, d.bottom - c.bottom, d.right, d.bottom, s.right - c.right,
                  s.bottom - c.bottom, s.right, s.bottom);
}

void CSkinPainter::FillColor(HDC hdc, const RECT& rc, DWORD argb)
{
    // Any value up to 0x00FFFFFF has an alpha of zero, so there is nothing to draw.
    if (!hdc || argb <= 0x00FFFFFF)
        return;
    if (argb >= 0xFF000000) {
        // ETO_OPAQUE with no text fills the rectangle with the background colour, which saves
        // creating a brush. The previous colour is put back because the DC belongs to the caller.
        COLORREF old = ::SetBkColor(hdc, ToColorRef(argb));
        ::ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
        ::SetBkColor(hdc, old);
        return;
    }
    // Translucent: one premultiplied pixel stretched over the rectangle.
    BYTE* bits = nullptr;
    GdiHandle<HBITMAP> pixel(CreateArgbBitmap(hdc, 1, 1, &bits));
    if (!pixel)
        return;
    const unsigned a = argb >> 24;
    // Bytes lie in memory as blue, green, red, alpha, and the blend expects colours already
    // multiplied by alpha. For 0x80FF0000, a is 128 and the four bytes become 0, 0, 128, 128.
    bits[0] = static_cast<BYTE>((argb & 0xFF) * a / 255);
    bits[1] = static_cast<BYTE>(((argb >> 8) & 0xFF) * a / 255);
    bits[2] = static_cast<BYTE>(((argb >> 16) & 0xFF) * a / 255);
    bits[3] = static_cast<BYTE>(a);
    ::GdiFlush();
    RECT src = {0, 0, 1, 1};
    RECT noCorners = {0, 0, 0, 0};
    // Passing rc as the paint rectangle too means the fill is not narrowed any further. With no
    // insets the single pixel is the middle piece and gets stretched over all of rc.
    BlitImage(hdc, pixel.Get(), rc, rc, src, noCorners, true, 255);
}

void CSkinPainter::FillGradient(HDC hdc, const RECT& rc, DWORD argbFrom, DWORD argbTo, bool vertical, int steps)
{
    if (!hdc)
        return;
    // One alpha serves the whole gradient; it does not vary from end to end. Alphas 128 and 255
    // give 191. The division rounds down, so 255 results only when both ends are fully opaque, and
    // that case is drawn straight onto hdc.
    const unsigned alpha = ((argbFrom >> 24) + (argbTo >> 24)) / 2;
    if (alpha == 0)
        return;
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0)
        return;

    // Translucent gradients are drawn opaque into a bitmap of their own and then
    // blended with their mean alpha.
    HDC target = hdc;
    RECT area = rc;
    MemoryDC mem(hdc);
    GdiHandle<HBITMAP> bitmap;
    // Selection happens only in the translucent case but must last until the final blend, so the
    // guard is an optional outside the if block. Being declared last, it is destroyed before the
    // bitmap and the DC.
    std::optional<SelectGuard> selected;
    if (alpha < 255) {
        // The memory DC is tested only here, so an opaque gradient is still drawn when creating it
        // failed.
        if (!mem)
            return;
        BYTE* bits = nullptr;
        bitmap.Reset(CreateArgbBitmap(hdc, width, height, &bits));
        if (!bitmap)
            return;
        selected.emplace(mem.Get(), bitmap.Get());
        target = mem.Get();
        // From here on the drawing code uses area, which starts at 0,0 inside the bitmap. rc is
        // needed again only for the final blend.
        area = {0, 0, width, height};
    }

    if (GradientFillFn gradientFill = GradientFillEntry()) {
        TRIVERTEX v[2];
        v[0].x = area.left;
        v[0].y = area.top;
        // TRIVERTEX channels are 16 bits wide, so each 8-bit value moves to the high byte: 0xFF
        // becomes 0xFF00.
        v[0].Red = static_cast<COLOR16>(((argbFrom >> 16) & 0xFF) << 8);
        v[0].Green = static_cast<COLOR16>(((argbFrom >> 8) & 0xFF) << 8);
        v[0].Blue = static_cast<COLOR16>((argbFrom & 0xFF) << 8);
        v[0].Alpha = 0xFF00;
        v[1].x = area.right;
        v[1].y = area.bottom;
        v[1].Red = static_cast<COLOR16>(((argbTo >> 16) & 0xFF) << 8);
        v[1].Green = static_cast<COLOR16>(((argbTo >> 8) & 0xFF) << 8);
        v[1].Blue = static_cast<COLOR16>((argbTo & 0xFF) << 8);
        v[1].Alpha = 0xFF00;
        // The two numbers are indexes into v: the upper-left and the lower-right vertex. The steps
        // argument plays no part on this path.
        GRADIENT_RECT gr = {0, 1};
        gradientFill(target, v, 2, &gr, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
    } else {
        // The band count becomes the largest power of two not above steps, held between 2 and 64:
        // steps of 20 gives 16 bands and 7 gives 4. A power of two lets the colour mix below
        // divide by shifting.
        int shift = 1;
        if (steps >= 64)
            shift = 6;
        else if (steps >= 32)
            shift = 5;
        else if (steps >= 16)
            shift = 4;
        else if (steps > 7)
            shift = 3;
        else if (steps > 3)
            shift = 2;
        const int bands = 1 << shift;
        const int extent = vertical ? area.bottom - area.top : area.right - area.left;
        for (int i = 0; i < bands; ++i) {
            // Band 0 is pure argbTo, and each further band moves one share towards argbFrom. With
            // 4 bands, a channel going from 255 to 0 takes the values 0, 63, 127 and 191, counted
            // from the far edge.
            const unsigned r = (((argbTo >> 16) & 0xFF) * (bands - i) + ((argbFrom >> 16) & 0xFF) * i) >> shift;
            const unsigned g = (((argbTo >> 8) & 0xFF) * (bands - i) + ((argbFrom >> 8) & 0xFF) * i) >> shift;
            const unsigned b = ((argbTo & 0xFF) * (bands - i) + (argbFrom & 0xFF) * i) >> shift;
            // Band i counts from the far edge (bottom or right), where the
            // gradient ends in argbTo.
            const int nearEdge = extent * i / bands;
            // Multiplying before dividing makes each band end exactly where the next begins, so
            // rounding leaves no gaps. An extent of 10 in 4 bands gives the edges 0, 2, 5, 7 and
            // 10.
            const int farEdge = extent * (i + 1) / bands;
            RECT band = area;
            if (vertical) {
                band.bottom = area.bottom - nearEdge;
                band.top = area.bottom - farEdge;
            } else {
                band.right = area.right - nearEdge;
                band.left = area.right - farEdge;
            }
            // When there are fewer pixels than bands, some bands come out empty: an extent of 3 in
            // 4 bands gives the edges 0, 0, 1, 2 and 3.
            if (band.right <= band.left || band.bottom <= band.top)
                continue;
            GdiHandle<HBRUSH> brush(::CreateSolidBrush(RGB((std::min)(r, 255u), (std::min)(g, 255u),
                                                           (std::min)(b, 255u))));
            if (brush)
                ::FillRect(target, &band, brush.Get());
        }
    }

    if (alpha < 255) {
        ::GdiFlush();
        // The bitmap's own alpha bytes are not meaningful after GDI drew on it,
        // so the mean alpha is applied as a constant.
        BLENDFUNCTION bf = {AC_SRC_OVER, 0, static_cast<BYTE>(alpha), 0};
        if (AlphaBlendFn alphaBlend = AlphaBlendEntry())
            alphaBlend(hdc, rc.left, rc.top, width, height, mem.Get(), 0, 0, width, height, bf);
        else
            SoftwareAlphaBlend(hdc, rc.left, rc.top, width, height, mem.Get(), 0, 0, width, height, bf);
    }
}

// rc is used as two points, not as a box: the line runs from left, top to right, bottom, and
// LineTo leaves out the end pixel. The alpha of argb is ignored. GDI draws dashed and dotted
// styles only for widths up to 1.
void CSkinPainter::StrokeLine(HDC hdc, const RECT& rc, int width, DWORD argb, int penStyle)
{
    if (!hdc)
        return;
    LOGPEN lp;
    lp.lopnStyle = static_cast<UINT>(penStyle);
    lp.lopnWidth.x = width;
    lp.lopnWidth.y = 0;
    lp.lopnColor = ToColorRef(argb);
    GdiHandle<HPEN> pen(::CreatePenIndirect(&lp));
    if (!pen)
        return;
    SelectGuard sel(hdc, pen.Get());
    // The DC's current position is saved and restored, so a caller's own LineTo sequence is not
    // disturbed.
    POINT old;
    ::MoveToEx(hdc, rc.left, rc.top, &old);
    ::LineTo(hdc, rc.right, rc.bottom);
    ::MoveToEx(hdc, old.x, old.y, nullptr);
}

void CSkinPainter::DrawRectFrame(HDC hdc, const RECT& rc, int width, DWORD argb, int penStyle)
{
    if (!hdc)
        return;
    GdiHandle<HPEN> pen(::CreatePen(penStyle | PS_INSIDEFRAME, width, ToColorRef(argb)));
    if (!pen)
        return;
    SelectGuard selPen(hdc, pen.Get());
    // Rectangle also fills with the current brush; the null brush keeps the interior untouched.
    // Being a stock object, it needs no deletion.
    SelectGuard selBrush(hdc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(hdc, rc.left, rc.top, rc.right, rc.bottom);
}

// cornerWidth and cornerHeight are the full axes of the corner ellipse, as RoundRect takes them,
// not radii: a value of 10 rounds over 5 pixels.
void CSkinPainter::DrawRoundRectFrame(HDC hdc, const RECT& rc, int width, int cornerWidth, int cornerHeight,
                                      DWORD argb, int penStyle)
{
    if (!hdc)
        return;
    GdiHandle<HPEN> pen(::CreatePen(penStyle | PS_INSIDEFRAME, width, ToColorRef(argb)));
    if (!pen)
        return;
    SelectGuard selPen(hdc, pen.Get());
    SelectGuard selBrush(hdc, ::GetStockObject(NULL_BRUSH));
    ::RoundRect(hdc, rc.left, rc.top, rc.right, rc.bottom, cornerWidth, cornerHeight);
}

// Standard RGB to HSL. The hue is measured so that HslToRgb gives the colour
// back: red 0, green 120, blue 240 degrees.
void CSkinPainter::RgbToHsl(DWORD argb, float* h, float* s, float* l)
{
    const float r = ((argb >> 16) & 0xFF) / 255.0f;
    const float g = ((argb >> 8) & 0xFF) / 255.0f;
    const float b = (argb & 0xFF) / 255.0f;
    const float mn = (std::min)((std::min)(r, g), b);
    const float mx = (std::max)((std::max)(r, g), b);
    const float lum = (mn + mx) / 2.0f;
    float hue = 0.0f, sat = 0.0f;
    // The exact comparison is sound because mn and mx are copies of channel values. Greys, black
    // and white skip the block and keep hue and saturation at 0, which also avoids dividing by
    // zero.
    if (mx != mn) {
        const float d = mx - mn;
        sat = (2.0f * lum <= 1.0f) ? d / (mx + mn) : d / (2.0f - mx - mn);
        // By sextant, keyed on the smallest channel.
        if (b == mn)
            hue = 1.0f - (r - g) / d;  // red .. yellow .. green: 0..2
        else if (r == mn)
            hue = 3.0f - (g - b) / d;  // green .. cyan .. blue: 2..4
        else
            hue = 5.0f - (b - r) / d;  // blue .. magenta .. red: 4..6
        if (hue >= 6.0f)
            hue -= 6.0f;
        if (hue < 0.0f)
            hue += 6.0f;
        hue *= 60.0f;
    }
    // Each output is optional; a null pointer skips that value.
    if (h)
        *h = hue;
    if (s)
        *s = sat;
    if (l)
        *l = lum;
}

namespace {
// Gives one channel for hue position t, where p is the lowest and q the highest level. The value
// climbs from p to q in the first sixth, stays at q until one half, falls back by two thirds and
// then rests at p.
float HueToChannel(float p, float q, float t)
{
    // Subtracting the floor also handles negative input: -1/3 becomes 2/3. Callers may therefore
    // pass hues outside one turn.
    t -= std::floor(t);  // wrapped into 0..1
    if (t < 1.0f / 6.0f)
        return p + (q - p) * 6.0f * t;
    if (t < 0.5f)
        return q;
    if (t < 2.0f / 3.0f)
        return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
    return p;
}

BYTE ToByte(float v)
{
    float x = v * 255.0f;
    if (x < 0.0f)
        x = 0.0f;
    if (x > 255.0f)
        x = 255.0f;
    // Adding one half rounds to nearest: 0.5 becomes 127.5 and then 128. The clamp comes first, so
    // the largest sum is 255.5, which still truncates to 255.
    return static_cast<BYTE>(x + 0.5f);
}
}  // namespace

// *argb is both input and output: its alpha byte is kept and only the colour is replaced.
// Saturation and lightness are clamped to 0..1, while the hue may be any number of degrees.
void CSkinPainter::HslToRgb(DWORD* argb, float h, float s, float l)
{
    if (!argb)
        return;
    s = (std::max)(0.0f, (std::min)(1.0f, s));
    l = (std::max)(0.0f, (std::min)(1.0f, l));
    float r, g, b;
    if (s == 0.0f) {
        r = g = b = l;
    } else {
        // q and p lie equally far above and below l. For s = 1, l = 0.25 gives q = 0.5 and p = 0,
        // while l = 0.75 gives q = 1 and p = 0.5.
        const float q = (2.0f * l < 1.0f) ? l * (1.0f + s) : l + s - l * s;
        const float p = 2.0f * l - q;
        const float hh = h / 360.0f;
        // The channels read the same curve a third of a turn apart. At hue 0, red samples it at
        // 1/3 and gets q, while green and blue sit at its low ends and get p.
        r = HueToChannel(p, q, hh + 1.0f / 3.0f);
        g = HueToChannel(p, q, hh);
        b = HueToChannel(p, q, hh - 1.0f / 3.0f);
    }
    *argb = (*argb & 0xFF000000u) | (static_cast<DWORD>(ToByte(r)) << 16) | (static_cast<DWORD>(ToByte(g)) << 8) |
            ToByte(b);
}

DWORD CSkinPainter::AdjustColorHsl(DWORD argb, short h, short s, short l)
{
    // 180, 100, 100 is the neutral setting. Returning early also spares the colour a round trip
    // through floating point.
    if (h == 180 && s == 100 && l == 100)
        return argb;
    float hue, sat, lum;
    RgbToHsl(argb, &hue, &sat, &lum);
    // h is an offset around 180: 240 turns red at 0 degrees into yellow at 60. A result above 360
    // needs no handling here, since HueToChannel wraps it.
    hue = h - 180 + hue;
    if (hue <= 0.0f)
        hue += 360.0f;
    sat = sat * s / 100.0f;
    // s and l are percentages of the present value, and HslToRgb clamps whatever goes past 1. With
    // h and s neutral, l = 50 takes 0xFFFF0000 from lightness 0.5 to 0.25 and yields 0xFF800000.
    lum = lum * l / 100.0f;
    HslToRgb(&argb, hue, sat, lum);
    return argb;
}

}  // namespace SkinUI
