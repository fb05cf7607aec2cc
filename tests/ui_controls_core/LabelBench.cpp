// Label bench: builds, lays out and paints a window of about 2,000 controls
// (nested box layouts of labels and buttons, all on screen in 1280x800), then
// the same with twice as many, and reports the times. Growth should be
// linear: the second tree should cost about twice the first. Each figure is
// the best of five runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/core/CSkinBuilder.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

const int kWidth = 1280;
const int kHeight = 800;
const int kRowsPerColumn = 20;
const int kLeavesPerRow = 9;  // 5 labels and 4 buttons

// Columns of rows of labels and buttons; returns the markup and the count of
// controls it makes.
std::wstring MakeMarkup(int columns, int& controls)
{
    std::wstring body = L"<HorizontalLayout bkcolor=\"#FFF4F4F4\">";
    controls = 1;
    int n = 0;
    for (int c = 0; c < columns; ++c) {
        body += L"<VerticalLayout inset=\"2,2,2,2\" childpadding=\"2\">";
        ++controls;
        for (int r = 0; r < kRowsPerColumn; ++r) {
            body += L"<HorizontalLayout childpadding=\"1\" bordersize=\"1\" bordercolor=\"#FFC0C0C0\">";
            ++controls;
            for (int k = 0; k < kLeavesPerRow; ++k, ++n) {
                const std::wstring text = std::to_wstring(n);
                if (k % 2 == 0)
                    body += L"<Label text=\"L" + text + L"\" textcolor=\"#FF202020\" align=\"center\"/>";
                else
                    body += L"<Button name=\"b" + text + L"\" text=\"B" + text +
                            L"\" bkcolor=\"#FFE0E8FF\" hotbkcolor=\"#FFC0D0FF\"/>";
                ++controls;
            }
            body += L"</HorizontalLayout>";
        }
        body += L"</VerticalLayout>";
    }
    body += L"</HorizontalLayout>";
    return WindowMarkup(body, kWidth, kHeight);
}

struct Result {
    int controls = 0;
    double build = 0;
    double layout = 0;
    double paint = 0;
};

Result Run(int columns)
{
    Result r;
    const std::wstring markup = MakeMarkup(columns, r.controls);
    UiHost host(kWidth, kHeight);

    double t0 = NowMs();
    CSkinBuilder builder;
    CControlUI* root = builder.Build(markup.c_str(), nullptr, nullptr, &host.Manager(), nullptr);
    if (!root)
        return r;
    host.Attach(root);
    r.build = NowMs() - t0;

    // First layout: every label measures its text.
    t0 = NowMs();
    root->SetBounds(host.ClientRect(), false);
    r.layout = NowMs() - t0;

    host.Paint();  // "windowinit", off-screen buffer made
    const int rounds = 5;
    t0 = NowMs();
    for (int i = 0; i < rounds; ++i)
        host.Paint();  // the whole client, nothing due but the paint
    r.paint = (NowMs() - t0) / rounds;
    return r;
}

// The best of a few runs: the machine is shared, and the least disturbed run
// tells the cost best.
Result BestOf(int columns, int runs)
{
    Result best = Run(columns);
    for (int i = 1; i < runs; ++i) {
        const Result r = Run(columns);
        best.build = (std::min)(best.build, r.build);
        best.layout = (std::min)(best.layout, r.layout);
        best.paint = (std::min)(best.paint, r.paint);
    }
    return best;
}

}  // namespace

int main()
{
    Run(2);  // warm up fonts, GDI and the allocator
    const Result small = BestOf(10, 5);
    const Result large = BestOf(20, 5);
    if (small.controls == 0 || small.build == 0) {
        std::printf("label bench: the tree could not be built\n");
        return 1;
    }
    std::printf("label bench, %dx%d window\n", kWidth, kHeight);
    std::printf("%8s %10s %10s %10s\n", "controls", "build ms", "layout ms", "paint ms");
    for (const Result* r : {&small, &large})
        std::printf("%8d %10.1f %10.1f %10.1f\n", r->controls, r->build, r->layout, r->paint);
    const double buildGrowth = large.build / small.build;
    const double layoutGrowth = large.layout / small.layout;
    const double paintGrowth = large.paint / small.paint;
    std::printf("growth for %d more controls: build x%.2f, layout x%.2f, paint x%.2f (linear: x%.2f)\n",
                large.controls - small.controls, buildGrowth, layoutGrowth, paintGrowth,
                static_cast<double>(large.controls) / small.controls);
    // Far beyond linear is a fault worth a red light; noise is not.
    return (buildGrowth > 3.0 || layoutGrowth > 3.0 || paintGrowth > 3.0) ? 2 : 0;
}
