// Benchmark: a skinned window of about 200 controls opened from the archive
// resource to its first paint, and repainted whole, beside a bare Win32 window
// opened and repainted in the same run. Prints both and the ratios.
//   ui_windows_bench [--hold <ms>]   (--hold keeps the last skinned window open to look at)
//   ui_windows_bench --show <layout> <ms>   (only opens a layout of the test skin, for people to try)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "tests/ui_harness/SkinWindow.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/core/CSkinManager.h"

using namespace SkinUI;

namespace {

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The bare window: registers its class once, paints one solid rectangle.
int g_barePaints = 0;
LRESULT CALLBACK BareProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = ::BeginPaint(hwnd, &ps);
        ::FillRect(hdc, &ps.rcPaint, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::EndPaint(hwnd, &ps);
        ++g_barePaints;
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND OpenBare()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = BareProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"UiBenchBare";
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        ::RegisterClassW(&wc);
        registered = true;
    }
    int before = g_barePaints;
    HWND hwnd = ::CreateWindowExW(0, L"UiBenchBare", L"bare", WS_POPUP, 100, 40, 800, 1000, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd);
    UiTest::PumpUntil([&] { return g_barePaints > before; });
    return hwnd;
}

bool Painted(UiTest::SkinWindow& w)
{
    return w.GetManager().GetOffscreenBitmap() != nullptr && !w.GetManager().IsInPaint();
}

UiTest::SkinWindow* OpenSkinned()
{
    auto* w = new UiTest::SkinWindow(L"skin/bench.xml", SkinSourceKind::ZipResource);
    HWND hwnd = w->CreateNativeWindow(nullptr, L"bench", WS_POPUP, 0, 100, 40, 800, 1000);
    ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    ::UpdateWindow(hwnd);
    UiTest::PumpUntil([&] { return Painted(*w); });
    return w;
}

// One full repaint: everything invalid, painted at once.
double Repaint(HWND hwnd)
{
    double start = Now();
    ::InvalidateRect(hwnd, nullptr, FALSE);
    ::UpdateWindow(hwnd);
    ::GdiFlush();
    return Now() - start;
}

}  // namespace

int main(int argc, char** argv)
{
    int holdMs = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--hold") == 0)
            holdMs = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--show") == 0 && i + 2 < argc) {
            wchar_t layout[MAX_PATH] = {};
            std::mbstowcs(layout, argv[i + 1], MAX_PATH - 1);
            UiTest::SkinWindow w(layout, SkinSourceKind::ZipResource);
            HWND hwnd = w.Create();
            UiTest::PumpUntil([&] { return !::IsWindow(hwnd); }, static_cast<DWORD>(std::atoi(argv[i + 2])));
            if (::IsWindow(hwnd))
                ::DestroyWindow(hwnd);
            return 0;
        }
    }
    const int kOpens = 8;
    const int kRepaints = 60;

    // Warm the system pieces both windows use (window station, fonts, GDI).
    ::DestroyWindow(OpenBare());

    std::vector<double> bareOpen, skinOpen, bareRepaint, skinRepaint;
    double firstSkinOpen = 0;
    int controls = 0;
    for (int i = 0; i < kOpens; ++i) {
        double start = Now();
        HWND bare = OpenBare();
        bareOpen.push_back(Now() - start);
        for (int r = 0; r < kRepaints / kOpens; ++r)
            bareRepaint.push_back(Repaint(bare));
        ::DestroyWindow(bare);

        start = Now();
        UiTest::SkinWindow* skinned = OpenSkinned();
        double elapsed = Now() - start;
        if (i == 0)
            firstSkinOpen = elapsed;
        else
            skinOpen.push_back(elapsed);
        controls = skinned->GetManager().CollectControlsOfClass(nullptr, L"*")->GetSize();
        for (int r = 0; r < kRepaints / kOpens; ++r)
            skinRepaint.push_back(Repaint(skinned->GetWindowHandle()));
        bool last = (i == kOpens - 1);
        if (last && holdMs > 0)
            UiTest::PumpUntil([] { return false; }, static_cast<DWORD>(holdMs));
        ::DestroyWindow(skinned->GetWindowHandle());
        delete skinned;
    }

    double bo = Median(bareOpen), so = Median(skinOpen), br = Median(bareRepaint), sr = Median(skinRepaint);
    std::printf("skinned window: %d controls from the ZIPRES archive, 800x1000\n", controls);
    std::printf("open to first paint   skinned %8.2f ms (first of the process %.2f ms)   bare %8.2f ms   ratio %.1f\n",
                so, firstSkinOpen, bo, bo > 0 ? so / bo : 0.0);
    std::printf("full repaint          skinned %8.2f ms                                   bare %8.2f ms   ratio %.1f\n",
                sr, br, br > 0 ? sr / br : 0.0);
    std::printf("(medians of %d opens and %d repaints each)\n", kOpens, kRepaints);
    return controls > 0 ? 0 : 1;
}
