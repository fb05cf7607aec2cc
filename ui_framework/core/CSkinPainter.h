#pragma once
#include <windows.h>

#include <vector>

class CUiString;

namespace SkinUI {

class CSkinManager;
class CControlUI;
struct TUiImage;
struct TUiImageDraw;

// The framework's drawing functions: skin images as premultiplied 32-bit DIBs,
// image descriptions (nine-slice, tiling, fade, hole), translucent fills,
// gradients, lines, frames, plain and tagged text, HSL colour shifts.
// Colours are ARGB (0xAARRGGBB). UI thread only.
class CSkinPainter {
public:
    // Image resources ------------------------------------------------------
    // `name` is a file/archive entry name, a resource name, a resource id made
    // with MAKEINTRESOURCEW (when `type` names a resource type), or an ARGB
    // colour text when `type` is "*COLOR*". Null when nothing could be read or
    // decoded.
    static TUiImage* LoadImageData(LPCWSTR name, LPCWSTR type, DWORD mask);
    static void ReleaseImageData(TUiImage* image, bool freeRecord);
    // The encoded bytes of a skin file: a resource of `type` when one is
    // given, else the skin archive or the skin folder, else `name` taken as a
    // path of its own. False (and `out` empty) when nothing could be read.
    static bool ReadSkinFileBytes(LPCWSTR name, LPCWSTR type, std::vector<unsigned char>& out);

    // Draws an image description (see the .cpp) in `control`, limited to
    // `paint`. A null DC only parses the description and loads the image.
    static bool DrawImageString(HDC hdc, CSkinManager* manager, const RECT& control, const RECT& paint,
                                TUiImageDraw& draw);

    // Nine-slice blit of a 32-bit bitmap; pieces outside `paint` are skipped.
    static void BlitImage(HDC hdc, HBITMAP bitmap, const RECT& dest, const RECT& paint, const RECT& source,
                          const RECT& corners, bool hasAlpha, BYTE fade = 255, bool hole = false,
                          bool xTiled = false, bool yTiled = false);

    // Fills and lines ------------------------------------------------------
    static void FillColor(HDC hdc, const RECT& rc, DWORD argb);
    static void FillGradient(HDC hdc, const RECT& rc, DWORD argbFrom, DWORD argbTo, bool vertical, int steps);
    // A line from the rectangle's left/top to its right/bottom.
    static void StrokeLine(HDC hdc, const RECT& rc, int width, DWORD argb, int penStyle = PS_SOLID);
    static void DrawRectFrame(HDC hdc, const RECT& rc, int width, DWORD argb, int penStyle = PS_SOLID);
    static void DrawRoundRectFrame(HDC hdc, const RECT& rc, int width, int cornerWidth, int cornerHeight,
                                   DWORD argb, int penStyle = PS_SOLID);

    // Text -----------------------------------------------------------------
    // DrawTextW with the manager's font `fontId`; with DT_CALCRECT it only
    // measures into `rc`.
    static void DrawPlainText(HDC hdc, CSkinManager* manager, RECT& rc, LPCWSTR text, DWORD argb, int fontId,
                              UINT style);
    // Text with inline tags. `linkRects`/`linkTexts` (either may be null) hold
    // `linkCount` slots; on return `linkCount` is the number of links recorded.
    // The rectangles of the previous call tell which link the mouse is over.
    static void DrawMarkupText(HDC hdc, CSkinManager* manager, RECT& rc, LPCWSTR text, DWORD argb,
                               RECT* linkRects, CUiString* linkTexts, int& linkCount, int fontId, UINT style);

    // A new 32-bit DIB of the window's area `rc` (client coordinates) with the
    // control tree painted up to `stopControl` and `argbOverlay` blended over
    // it when it has alpha. The caller deletes it. Null on failure.
    static HBITMAP RenderToBitmap(CSkinManager* manager, const RECT& rc, CControlUI* stopControl,
                                  DWORD argbOverlay);

    // HSL ------------------------------------------------------------------
    // h is 0..360 (180 = unchanged), s and l are percentages (100 = unchanged).
    static DWORD AdjustColorHsl(DWORD argb, short h, short s, short l);
    static void AdjustImageHsl(bool useHsl, TUiImage* image, short h, short s, short l);
    // Hue in degrees [0, 360), saturation and lightness in [0, 1].
    static void RgbToHsl(DWORD argb, float* h, float* s, float* l);
    // Replaces the colour bytes of *argb; its alpha byte is kept.
    static void HslToRgb(DWORD* argb, float h, float s, float l);

    // A 32-bit top-down DIB section; *bits receives its pixels. Null on failure.
    static HBITMAP CreateArgbBitmap(HDC hdc, int width, int height, BYTE** bits);

    // Stands in for msimg32's AlphaBlend when that entry point is missing:
    // same arguments, premultiplied source, same result.
    static bool SoftwareAlphaBlend(HDC dest, int dx, int dy, int dw, int dh, HDC src, int sx, int sy, int sw,
                                   int sh, BLENDFUNCTION blend);

    // Tests: draw as if "msimg32.dll" had neither AlphaBlend nor GradientFill.
    static void ForceFallbacksForTesting(bool force);

private:
    CSkinPainter() = delete;
};

}  // namespace SkinUI
