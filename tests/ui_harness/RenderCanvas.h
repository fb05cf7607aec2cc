#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui_harness/UiHarness.h"

namespace UiTest {

// A 32-bit top-down DIB selected into a memory DC: the surface every pixel
// test draws on. Colours are read back as 0xAARRGGBB.
class RenderCanvas {
public:
    RenderCanvas(int width, int height, DWORD argb = 0xFFFFFFFF);
    ~RenderCanvas();
    RenderCanvas(const RenderCanvas&) = delete;
    RenderCanvas& operator=(const RenderCanvas&) = delete;

    HDC dc() const { return m_dc; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    void Fill(DWORD argb);
    DWORD At(int x, int y) const;
    void Set(int x, int y, DWORD argb);
    // Bounding box of the pixels whose colour differs from `background` by
    // more than `tolerance` in any colour channel; empty when none.
    RECT InkBox(DWORD background, int tolerance = 24) const;
    // Number of pixels in `rc` whose colour is within `tolerance` of `argb`.
    int CountNear(const RECT& rc, DWORD argb, int tolerance) const;
    // Writes the canvas as a 32-bit BMP.
    bool SaveBmp(const std::wstring& path) const;
    const DWORD* Pixels() const { return m_bits; }

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    DWORD* m_bits = nullptr;
};

// Every pixel of `rc` is within `tolerance` of `expected`. On failure the
// canvas and a difference image (mismatches in red) are written to
// "render-failures/" beside the test program, named after the running test.
::testing::AssertionResult RegionIs(const RenderCanvas& canvas, const RECT& rc, DWORD expected,
                                    int tolerance = 3);
// Two canvases of one size agree pixel by pixel within `tolerance`; on failure
// both and their difference are written as above.
::testing::AssertionResult SameImage(const RenderCanvas& actual, const RenderCanvas& expected, int tolerance = 0);
::testing::AssertionResult PixelIs(const RenderCanvas& canvas, int x, int y, DWORD expected, int tolerance = 3);

}  // namespace UiTest
