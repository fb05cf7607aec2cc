// Pixel-test support for the render engine tests: an in-memory canvas,
// comparisons that write a difference image on failure, and small generated
// PNG fixtures.
#include "tests/ui_harness/RenderCanvas.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/ui_harness/TestArchive.h"

namespace UiTest {

namespace {

// Pixels are 0xAARRGGBB, so shifts of 24, 16, 8 and 0 give alpha, red, green and blue.
int Channel(DWORD c, int shift)
{
    return static_cast<int>((c >> shift) & 0xFF);
}

std::wstring FailureFolder()
{
    wchar_t exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dir(exe, n);
    size_t slash = dir.find_last_of(L"\\/");
    dir = (slash == std::wstring::npos) ? std::wstring(L".") : dir.substr(0, slash);
    dir += L"\\render-failures";
    // The result is ignored because the folder may be there from an earlier failure.
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

// Names the image files. Parameterised tests have slashes in their names, which would act as
// folders: "A/B.C/0" becomes "A_B.C_0". Outside a running test the name is "unknown". A second
// failure in the same test writes to the same names.
std::wstring CurrentTestName()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "unknown";
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    // Widens byte by byte, which is right for ASCII names only.
    return std::wstring(name.begin(), name.end());
}

void WriteFailureImages(const RenderCanvas& canvas, const RECT& rc, DWORD expected, int tolerance)
{
    std::wstring base = FailureFolder() + L"\\" + CurrentTestName();
    canvas.SaveBmp(base + L"-actual.bmp");
    RenderCanvas diff(canvas.width(), canvas.height());
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            DWORD c = canvas.At(x, y);
            POINT pt = {x, y};
            DWORD out;
            // PtInRect leaves out the right and bottom edges, as the loops in RegionIs do, so red
            // marks just the pixels that were compared and failed.
            if (PtInRect(&rc, pt) && !ColorNear(c, expected, tolerance)) {
                out = 0xFFFF0000;  // mismatch
            } else {
                // Halving and adding 64 keeps the grey between 64 for black and 191 for white, so
                // the red stands out against any content.
                int grey = (Channel(c, 16) + Channel(c, 8) + Channel(c, 0)) / 3 / 2 + 64;  // dimmed context
                out = 0xFF000000 | (grey << 16) | (grey << 8) | grey;
            }
            diff.Set(x, y, out);
        }
    }
    diff.SaveBmp(base + L"-diff.bmp");
}

}  // namespace

RenderCanvas::RenderCanvas(int width, int height, DWORD argb) : m_width(width), m_height(height)
{
    BITMAPINFO bmi;
    std::memset(&bmi, 0, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory. At 32 bits a pixel the rows have no
    // padding, so y * m_width + x finds a pixel.
    bmi.bmiHeader.biHeight = -height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<DWORD*>(bits);
    // The bitmap the DC came with is kept, to be put back in the destructor.
    m_old = SelectObject(m_dc, m_bitmap);
    Fill(argb);
}

RenderCanvas::~RenderCanvas()
{
    // A bitmap cannot be deleted while a DC has it selected, so the old one goes back in first.
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
}

void RenderCanvas::Fill(DWORD argb)
{
    // GDI may hold drawing calls back in a batch. Flushing before the bits are touched directly
    // keeps earlier drawing from landing on top of them, and lets reads see it.
    GdiFlush();
    for (int i = 0; i < m_width * m_height; ++i)
        m_bits[i] = argb;
}

// The point must lie on the canvas, as nothing is clipped: x equal to the width would address the
// first pixel of the next row.
void RenderCanvas::Set(int x, int y, DWORD argb)
{
    GdiFlush();
    m_bits[y * m_width + x] = argb;
}

DWORD RenderCanvas::At(int x, int y) const
{
    GdiFlush();
    return m_bits[y * m_width + x];
}

// The smallest rectangle around the pixels that differ from the background, with right and bottom
// one past the last: a single such pixel at (3,5) gives {3,5,4,6}.
RECT RenderCanvas::InkBox(DWORD background, int tolerance) const
{
    GdiFlush();
    // Starts inside out, so the first differing pixel sets all four sides. If there is none, right
    // stays 0 and the box becomes the empty one below.
    RECT box = {m_width, m_height, 0, 0};
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (!ColorNear(m_bits[y * m_width + x], background, tolerance)) {
                box.left = (std::min)(box.left, static_cast<LONG>(x));
                box.top = (std::min)(box.top, static_cast<LONG>(y));
                box.right = (std::max)(box.right, static_cast<LONG>(x + 1));
                box.bottom = (std::max)(box.bottom, static_cast<LONG>(y + 1));
            }
        }
    }
    if (box.right <= box.left)
        box = RECT{0, 0, 0, 0};
    return box;
}

int RenderCanvas::CountNear(const RECT& rc, DWORD argb, int tolerance) const
{
    GdiFlush();
    int n = 0;
    // The rectangle is clipped to the canvas, so it may reach outside: from -5 to 3 across, only
    // columns 0 to 2 are counted.
    for (int y = (std::max)(0L, rc.top); y < (std::min)(static_cast<LONG>(m_height), rc.bottom); ++y)
        for (int x = (std::max)(0L, rc.left); x < (std::min)(static_cast<LONG>(m_width), rc.right); ++x)
            if (ColorNear(m_bits[y * m_width + x], argb, tolerance))
                ++n;
    return n;
}

bool RenderCanvas::SaveBmp(const std::wstring& path) const
{
    GdiFlush();
    return WriteBmpFile(path, m_width, m_height, reinterpret_cast<const uint32_t*>(m_bits));
}

::testing::AssertionResult RegionIs(const RenderCanvas& canvas, const RECT& rc, DWORD expected, int tolerance)
{
    // Not clipped, unlike CountNear: the rectangle must lie on the canvas. An empty one succeeds
    // without comparing a pixel. The check stops at the first mismatch in row order, but the
    // difference image marks them all.
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            DWORD c = canvas.At(x, y);
            if (!ColorNear(c, expected, tolerance)) {
                WriteFailureImages(canvas, rc, expected, tolerance);
                char msg[160];
                std::snprintf(msg, sizeof(msg), "pixel (%d,%d) is %08lX, expected %08lX within %d in (%ld,%ld,%ld,%ld)",
                              x, y, static_cast<unsigned long>(c), static_cast<unsigned long>(expected), tolerance,
                              rc.left, rc.top, rc.right, rc.bottom);
                return ::testing::AssertionFailure() << msg;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameImage(const RenderCanvas& actual, const RenderCanvas& expected, int tolerance)
{
    // Must come first, because the loops use the size of `actual` to read `expected` too.
    if (actual.width() != expected.width() || actual.height() != expected.height())
        return ::testing::AssertionFailure() << "canvas sizes differ";
    int mismatches = 0;
    // Filled during the comparison but saved only on a mismatch, so a passing test leaves no
    // files.
    RenderCanvas diff(actual.width(), actual.height());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const DWORD a = actual.At(x, y);
            const bool same = ColorNear(a, expected.At(x, y), tolerance);
            mismatches += same ? 0 : 1;
            const int grey = (Channel(a, 16) + Channel(a, 8) + Channel(a, 0)) / 3 / 2 + 64;
            diff.Set(x, y, same ? (0xFF000000 | (grey << 16) | (grey << 8) | grey) : 0xFFFF0000);
        }
    }
    if (mismatches == 0)
        return ::testing::AssertionSuccess();
    const std::wstring base = FailureFolder() + L"\\" + CurrentTestName();
    actual.SaveBmp(base + L"-actual.bmp");
    expected.SaveBmp(base + L"-expected.bmp");
    diff.SaveBmp(base + L"-diff.bmp");
    return ::testing::AssertionFailure() << mismatches << " pixels differ by more than " << tolerance;
}

::testing::AssertionResult PixelIs(const RenderCanvas& canvas, int x, int y, DWORD expected, int tolerance)
{
    // A one-pixel region, so a failure writes the same images with only this pixel in red.
    RECT one = {x, y, x + 1, y + 1};
    return RegionIs(canvas, one, expected, tolerance);
}

}  // namespace UiTest
