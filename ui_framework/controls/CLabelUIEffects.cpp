// CLabelUI, effects half: the label's text drawn through GDI+ with a colour
// gradient, an outline, a drop shadow and a soft glow. GDI+ drawing is slow
// next to GDI text, so the effects are rendered once into a transparent image
// of the control's size (kept in the label's effect cache) and blended onto
// the window on every paint until the text, the font, the size or one of the
// effect settings changes. The gradients start at the text rectangle's
// top-left corner, so the image does not depend on where the label sits. A
// label too large for such an image to be worth its memory draws its effects
// straight into the paint buffer on each paint instead.
// GDI+ is started once for the process (GdiplusSession). UI thread only.
#include "ui_framework/controls/CLabelUI.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ui_framework/controls/CLabelUIEffectCache.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"
#include "ui_framework/core/GdiHandle.h"

namespace SkinUI {

namespace {

using namespace Gdiplus;

Color ToGdiplusColor(DWORD argb)
{
    return Color(static_cast<BYTE>(argb >> 24), static_cast<BYTE>(argb >> 16), static_cast<BYTE>(argb >> 8),
                 static_cast<BYTE>(argb));
}

// A brush running from `from` at (origin.x + startX, origin.y) to `to` at
// (origin.x, origin.y + length), tiled beyond. Equal ends give a solid brush
// (the same colours, and no degenerate gradient when the length is 0).
std::unique_ptr<Brush> MakeGradientBrush(PointF origin, int startX, REAL length, DWORD from, DWORD to)
{
    std::unique_ptr<Brush> brush;
    if (from == to || (startX == 0 && length <= 0)) {
        brush.reset(new SolidBrush(ToGdiplusColor(from)));
    } else {
        brush.reset(new LinearGradientBrush(PointF(origin.X + static_cast<REAL>(startX), origin.Y),
                                            PointF(origin.X, origin.Y + length), ToGdiplusColor(from),
                                            ToGdiplusColor(to)));
    }
    if (brush->GetLastStatus() != Ok)
        brush.reset();
    return brush;
}

bool DrawEffects(Graphics& graphics, HDC hdc, const TLabelEffectKey& key, const CUiString& effectText, POINT origin);

// Labels larger than this (in pixels; 8 MB of image) keep no image of their
// effects: they draw them straight into the paint buffer at each paint. A
// whole-window label is the most this is meant for.
const size_t kMaxCachedEffectPixels = size_t(2) << 20;

// The one bitmap that cached effect images are copied into when they must be
// blended through GDI: grown as needed, kept for the process.
struct ScratchBitmap {
    GdiHandle<HBITMAP> bitmap;
    BYTE* bits = nullptr;
    int width = 0;
    int height = 0;

    bool Ensure(HDC hdc, int w, int h)
    {
        if (bitmap && w <= width && h <= height)
            return true;
        const int newWidth = (std::max)(w, width);
        const int newHeight = (std::max)(h, height);
        BYTE* newBits = nullptr;
        HBITMAP made = CSkinPainter::CreateArgbBitmap(hdc, newWidth, newHeight, &newBits);
        if (!made || !newBits) {
            if (made)
                ::DeleteObject(made);
            return false;
        }
        bitmap.Reset(made);
        bits = newBits;
        width = newWidth;
        height = newHeight;
        return true;
    }
};

ScratchBitmap& Scratch()
{
    static ScratchBitmap scratch;
    return scratch;
}

// Source-over of premultiplied pixels, alpha included (as AlphaBlend with
// AC_SRC_ALPHA does).
inline uint32_t BlendPixel(uint32_t dst, uint32_t src)
{
    const uint32_t a = src >> 24;
    if (a == 0)
        return dst;
    if (a == 255)
        return src;
    const uint32_t keep = 255 - a;
    const uint32_t rb = (((dst & 0x00FF00FFu) * keep + 0x00800080u) >> 8) & 0x00FF00FFu;
    const uint32_t ag = ((((dst >> 8) & 0x00FF00FFu) * keep + 0x00800080u) >> 8) & 0x00FF00FFu;
    return src + (rb | (ag << 8));
}

// Blends a premultiplied image straight into `bottomUp`, the window's back
// buffer (a bottom-up 32-bit DIB section), when that is what the memory DC
// holds, inside `limit` and the DC's clip region. Much cheaper than
// AlphaBlend under Wine, which matters with a thousand labels on a window.
// False (nothing drawn) for any other DC or bitmap: the caller then goes
// through GDI. (The rows' order of another DIB cannot be told: GetObject
// reports a top-down DIB's height as positive too.)
bool BlendIntoDib(HDC hdc, HBITMAP bottomUp, const RECT& dest, const uint32_t* src, const RECT& limit)
{
    if (!bottomUp || ::GetObjectType(hdc) != OBJ_MEMDC || ::GetMapMode(hdc) != MM_TEXT ||
        ::GetGraphicsMode(hdc) != GM_COMPATIBLE)
        return false;
    DIBSECTION dib = {};
    HGDIOBJ bitmap = ::GetCurrentObject(hdc, OBJ_BITMAP);
    if (bitmap != bottomUp || ::GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib))
        return false;
    if (dib.dsBm.bmBitsPixel != 32 || !dib.dsBm.bmBits || dib.dsBmih.biCompression != BI_RGB)
        return false;

    POINT windowOrg = {}, viewportOrg = {};
    ::GetWindowOrgEx(hdc, &windowOrg);
    ::GetViewportOrgEx(hdc, &viewportOrg);
    const int toDeviceX = viewportOrg.x - windowOrg.x;
    const int toDeviceY = viewportOrg.y - windowOrg.y;
    RECT area;
    if (!::IntersectRect(&area, &dest, &limit))
        return true;  // nothing to draw
    ::OffsetRect(&area, toDeviceX, toDeviceY);
    const RECT surface = {0, 0, dib.dsBm.bmWidth, dib.dsBm.bmHeight};
    if (!::IntersectRect(&area, &area, &surface))
        return true;

    // The clip region, as a list of device rectangles. One region object
    // receives it on every call (UI thread only).
    std::vector<RECT> pieces;
    static GdiHandle<HRGN> clip(::CreateRectRgn(0, 0, 0, 0));
    if (!clip)
        return false;
    const int hasClip = ::GetClipRgn(hdc, clip.Get());
    if (hasClip < 0)
        return false;
    if (hasClip == 0) {
        pieces.push_back(area);
    } else {
        const DWORD size = ::GetRegionData(clip.Get(), 0, nullptr);
        if (size == 0)
            return false;
        std::vector<BYTE> data(size);
        auto* region = reinterpret_cast<RGNDATA*>(data.data());
        if (::GetRegionData(clip.Get(), size, region) != size)
            return false;
        const RECT* rects = reinterpret_cast<const RECT*>(region->Buffer);
        for (DWORD i = 0; i < region->rdh.nCount; ++i) {
            RECT piece;
            if (::IntersectRect(&piece, &rects[i], &area))
                pieces.push_back(piece);
        }
    }

    ::GdiFlush();
    const int width = dest.right - dest.left;
    BYTE* bits = static_cast<BYTE*>(dib.dsBm.bmBits);
    const int stride = dib.dsBm.bmWidthBytes;
    const int originX = dest.left + toDeviceX;
    const int originY = dest.top + toDeviceY;
    for (const RECT& piece : pieces) {
        for (int y = piece.top; y < piece.bottom; ++y) {
            const int row = dib.dsBm.bmHeight - 1 - y;
            auto* out = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(row) * stride);
            const uint32_t* in = src + static_cast<size_t>(y - originY) * width - originX;
            for (int x = piece.left; x < piece.right; ++x)
                out[x] = BlendPixel(out[x], in[x]);
        }
    }
    return true;
}

// The smallest rectangle holding every pixel that is not fully transparent
// (empty when there is none).
RECT InkBounds(const std::vector<uint32_t>& pixels, int width, int height)
{
    RECT ink = {width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (row[x] >> 24) {
                ink.left = (std::min)(ink.left, static_cast<LONG>(x));
                ink.right = (std::max)(ink.right, static_cast<LONG>(x + 1));
                ink.top = (std::min)(ink.top, static_cast<LONG>(y));
                ink.bottom = y + 1;
            }
        }
    }
    if (ink.right <= ink.left)
        return RECT{};
    return ink;
}

}  // namespace

bool TLabelEffectKey::operator==(const TLabelEffectKey& o) const
{
    return font == o.font && style == o.style && width == o.width && height == o.height &&
           ::EqualRect(&textRect, &o.textRect) && textColor == o.textColor && textColor1 == o.textColor1 &&
           shadowColorA == o.shadowColorA && shadowColorB == o.shadowColorB && strokeColor == o.strokeColor &&
           luminousFuzzy == o.luminousFuzzy && gradientLength == o.gradientLength &&
           gradientAngle == o.gradientAngle && luminousOn == o.luminousOn && strokeOn == o.strokeOn &&
           shadowOn == o.shadowOn && shadowOffset.dx == o.shadowOffset.dx && shadowOffset.dy == o.shadowOffset.dy;
}

void CLabelUI::PaintTextEffects(HDC hdc)
{
    const int width = m_itemRect.right - m_itemRect.left;
    const int height = m_itemRect.bottom - m_itemRect.top;
    if (width <= 0 || height <= 0)
        return;

    TLabelEffectKey key;
    key.font = m_manager->GetFontHandle(m_font);
    key.style = m_textStyle;
    key.width = width;
    key.height = height;
    key.textRect = TextRect();
    ::OffsetRect(&key.textRect, -m_itemRect.left, -m_itemRect.top);
    key.textColor = m_textColor;  // effects keep the normal colours when disabled
    key.textColor1 = m_textColor1;
    key.shadowColorA = m_shadowColorA;
    key.shadowColorB = m_shadowColorB;
    key.strokeColor = m_strokeColor;
    key.luminousFuzzy = m_luminousFuzzy;
    key.gradientLength = m_gradientLength;
    key.gradientAngle = m_gradientAngle;
    key.luminousOn = m_luminousOn;
    key.strokeOn = m_strokeOn;
    key.shadowOn = m_shadowOn;
    key.shadowOffset = m_shadowOffset;

    if (static_cast<size_t>(width) * height > kMaxCachedEffectPixels) {
        m_effectCache.reset();  // an image kept from a smaller size goes too
        if (!PaintEffectsStraight(hdc, key)) {
            RECT rc = TextRect();
            DrawLabelText(hdc, rc, m_textColor, m_textStyle);
        }
        return;
    }
    if (!m_effectCache)
        m_effectCache.reset(new TLabelEffectCache);
    TLabelEffectCache& cache = *m_effectCache;
    if (!cache.valid || !(cache.key == key) || cache.text != m_text) {
        cache.valid = false;
        cache.key = key;
        cache.text = m_text;
        bool rendered = false;
        try {
            cache.pixels.assign(static_cast<size_t>(width) * height, 0);
            rendered = RenderEffects(hdc, cache);
        } catch (const std::bad_alloc&) {
            cache.pixels.clear();
            cache.pixels.shrink_to_fit();
        }
        if (!rendered) {
            // Without GDI+ (or without the memory for the image) the text is
            // still shown, plainly.
            RECT rc = TextRect();
            DrawLabelText(hdc, rc, m_textColor, m_textStyle);
            return;
        }
        cache.valid = true;
        cache.ink = InkBounds(cache.pixels, width, height);
    }
    if (::IsRectEmpty(&cache.ink))
        return;
    // Only the part with ink is blended: most of a label's area is empty.
    RECT inkArea = cache.ink;
    ::OffsetRect(&inkArea, m_itemRect.left, m_itemRect.top);
    RECT limit;
    if (!::IntersectRect(&limit, &inkArea, &m_paintRect))
        return;

    if (BlendIntoDib(hdc, m_manager->GetOffscreenBitmap(), m_itemRect, cache.pixels.data(), limit))
        return;
    ScratchBitmap& scratch = Scratch();
    if (!scratch.Ensure(hdc, width, height))
        return;
    ::GdiFlush();
    for (int y = 0; y < height; ++y)
        std::memcpy(scratch.bits + static_cast<size_t>(y) * scratch.width * 4,
                    cache.pixels.data() + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
    const RECT source = {0, 0, width, height};
    CSkinPainter::BlitImage(hdc, scratch.bitmap.Get(), m_itemRect, limit, source, RECT{}, true);
}

size_t CLabelUI::CachedEffectBytes() const
{
    return m_effectCache ? m_effectCache->pixels.capacity() * sizeof(uint32_t) : 0;
}

// Renders the effects into `cache.pixels`. False when GDI+ is not available.
bool CLabelUI::RenderEffects(HDC hdc, TLabelEffectCache& cache)
{
    if (!m_gdiplus.Ensure())
        return false;
    const TLabelEffectKey& key = cache.key;
    Bitmap target(key.width, key.height, key.width * 4, PixelFormat32bppPARGB,
                  reinterpret_cast<BYTE*>(cache.pixels.data()));
    if (target.GetLastStatus() != Ok)
        return false;
    Graphics graphics(&target);
    if (graphics.GetLastStatus() != Ok)
        return false;
    return DrawEffects(graphics, hdc, key, cache.text, POINT{0, 0});
}

// Draws the effects on `hdc` itself, within the part of the label being
// painted, keeping nothing. False when GDI+ is not available.
bool CLabelUI::PaintEffectsStraight(HDC hdc, const TLabelEffectKey& key)
{
    if (!m_gdiplus.Ensure())
        return false;
    RECT visible;
    if (!::IntersectRect(&visible, &m_itemRect, &m_paintRect))
        return true;  // nothing of it is painted now
    Graphics graphics(hdc);
    if (graphics.GetLastStatus() != Ok)
        return false;
    graphics.SetClip(Rect(visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top),
                     CombineModeIntersect);
    return DrawEffects(graphics, hdc, key, m_text, POINT{m_itemRect.left, m_itemRect.top});
}

namespace {

// Draws `text` with the effects of `key` in the order glow, outline, shadow,
// text, its text rectangle placed at `origin`. False when no font can be made.
bool DrawEffects(Graphics& graphics, HDC hdc, const TLabelEffectKey& key, const CUiString& effectText, POINT origin)
{
    graphics.SetTextRenderingHint(TextRenderingHintAntiAlias);

    // The font by its wide LOGFONT, so that face names outside the ANSI code
    // page (Chinese faces) survive; the DC's font when the handle is unusable.
    LOGFONTW logFont = {};
    std::unique_ptr<Font> font;
    if (key.font && ::GetObjectW(key.font, sizeof(logFont), &logFont) == sizeof(logFont))
        font.reset(new Font(hdc, &logFont));
    if (!font || font->GetLastStatus() != Ok)
        font.reset(new Font(hdc));
    if (font->GetLastStatus() != Ok)
        return false;

    StringFormat format(0, LANG_NEUTRAL);
    if (key.style & DT_VCENTER)
        format.SetLineAlignment(StringAlignmentCenter);
    else if (key.style & DT_BOTTOM)
        format.SetLineAlignment(StringAlignmentFar);
    else
        format.SetLineAlignment(StringAlignmentNear);
    if (key.style & DT_CENTER)
        format.SetAlignment(StringAlignmentCenter);
    else if (key.style & DT_RIGHT)
        format.SetAlignment(StringAlignmentFar);
    else
        format.SetAlignment(StringAlignmentNear);

    CUiString text(effectText);
    CSkinManager::ExpandLanguageTokens(text);
    const WCHAR* chars = text.GetData();
    const INT length = text.GetLength();

    const RectF layout(static_cast<REAL>(key.textRect.left + origin.x), static_cast<REAL>(key.textRect.top + origin.y),
                       static_cast<REAL>(key.textRect.right - key.textRect.left),
                       static_cast<REAL>(key.textRect.bottom - key.textRect.top));
    RectF shadowRect = layout;
    shadowRect.Offset(key.shadowOffset.dx, key.shadowOffset.dy);
    const REAL gradientLength = key.gradientLength != 0 ? static_cast<REAL>(key.gradientLength) : layout.Height;
    const DWORD shadowEnd = key.shadowColorB == 0xFFFFFFFF ? key.shadowColorA : key.shadowColorB;
    const DWORD textEnd = key.textColor1 == 0xFFFFFFFF ? key.textColor : key.textColor1;
    std::unique_ptr<Brush> textBrush =
        MakeGradientBrush(PointF(layout.X, layout.Y), key.gradientAngle, gradientLength, key.textColor, textEnd);

    if (key.luminousOn && textBrush && layout.Width >= 1 && layout.Height >= 1) {
        // Glow: the text drawn small and blown up again, which blurs it.
        const int fullWidth = static_cast<int>(layout.Width);
        const int fullHeight = static_cast<int>(layout.Height);
        const int smallWidth = (std::max)(1, static_cast<int>(layout.Width / key.luminousFuzzy));
        const int smallHeight = (std::max)(1, static_cast<int>(layout.Height / key.luminousFuzzy));
        Bitmap full(fullWidth, fullHeight, PixelFormat32bppARGB);
        Bitmap reduced(smallWidth, smallHeight, PixelFormat32bppARGB);
        if (full.GetLastStatus() == Ok && reduced.GetLastStatus() == Ok) {
            Graphics fullGraphics(&full);
            fullGraphics.SetSmoothingMode(SmoothingModeAntiAlias);
            fullGraphics.SetTextRenderingHint(TextRenderingHintAntiAlias);
            fullGraphics.SetCompositingQuality(CompositingQualityAssumeLinear);
            std::unique_ptr<Brush> glowBrush =
                MakeGradientBrush(PointF(0, 0), key.gradientAngle, gradientLength, key.textColor, textEnd);
            if (glowBrush) {
                fullGraphics.DrawString(chars, length, font.get(), RectF(0, 0, layout.Width, layout.Height),
                                        &format, glowBrush.get());
                Graphics reducedGraphics(&reduced);
                reducedGraphics.SetInterpolationMode(InterpolationModeHighQualityBicubic);
                reducedGraphics.SetPixelOffsetMode(PixelOffsetModeNone);
                reducedGraphics.DrawImage(&full, 0, 0, smallWidth, smallHeight);
                fullGraphics.Clear(Color(0, 0, 0, 0));
                fullGraphics.DrawImage(&reduced, RectF(key.shadowOffset.dx, key.shadowOffset.dy, layout.Width,
                                                       layout.Height));
                graphics.DrawImage(&full, layout.X, layout.Y);
            }
        }
    }

    if (key.strokeOn && key.strokeColor != 0) {
        std::unique_ptr<Brush> strokeBrush = MakeGradientBrush(PointF(layout.X, layout.Y), key.gradientAngle,
                                                               layout.Height + 2, key.strokeColor, key.strokeColor);
        if (strokeBrush) {
            const REAL moves[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& move : moves) {
                RectF moved = layout;
                moved.Offset(move[0], move[1]);
                graphics.DrawString(chars, length, font.get(), moved, &format, strokeBrush.get());
            }
        }
    }

    if (key.shadowOn && (key.shadowColorA != 0 || key.shadowColorB != 0)) {
        std::unique_ptr<Brush> shadowBrush = MakeGradientBrush(PointF(shadowRect.X, shadowRect.Y), key.gradientAngle,
                                                               gradientLength, key.shadowColorA, shadowEnd);
        if (shadowBrush)
            graphics.DrawString(chars, length, font.get(), shadowRect, &format, shadowBrush.get());
    }

    if (textBrush)
        graphics.DrawString(chars, length, font.get(), layout, &format, textBrush.get());
    graphics.Flush(FlushIntentionSync);
    return true;
}

}  // namespace

}  // namespace SkinUI
