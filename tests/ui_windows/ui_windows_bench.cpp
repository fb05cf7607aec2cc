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
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/core/CSkinManager.h"

using namespace SkinUI;

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

HWND OpenBare()
{
    const int before = UiTest::PlainWindowPaints();
    HWND hwnd = UiTest::CreatePlainWindow(100, 40, 800, 1000);
    ::UpdateWindow(hwnd);
    UiTest::PumpUntil([&] { return UiTest::PlainWindowPaints() > before; });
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
    double start = UiTest::NowMs();
    ::InvalidateRect(hwnd, nullptr, FALSE);
    ::UpdateWindow(hwnd);
    ::GdiFlush();
    return UiTest::NowMs() - start;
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
        double start = UiTest::NowMs();
        HWND bare = OpenBare();
        bareOpen.push_back(UiTest::NowMs() - start);
        for (int r = 0; r < kRepaints / kOpens; ++r)
            bareRepaint.push_back(Repaint(bare));
        ::DestroyWindow(bare);

        start = UiTest::NowMs();
        UiTest::SkinWindow* skinned = OpenSkinned();
        double elapsed = UiTest::NowMs() - start;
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
