// Label bench: builds, lays out and paints a window of about 2,000 controls
// (nested box layouts of labels and buttons, all on screen in 1280x800), then
// the same with twice as many, and reports the times. Growth should be
// linear: the second tree should cost about twice the first. Each figure is
// the best of five runs.
//
// Then the same for 2,000 and 4,000 full labels, half of them drawn with
// GDI+ effects (gradients, shadows, outlines, glows), in rows of 20 labels
// that size themselves to their texts: the first paint renders the effects,
// later paints reuse them. A full repaint of 2,000 labels must fit in one
// 60 Hz frame (16.7 ms).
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

// Times of one tree: built from markup, laid out once, painted once (the
// first paint makes the buffers, and renders what controls keep between
// paints), then repainted whole a few times.
struct Result {
    int controls = 0;
    double build = 0;
    double layout = 0;
    double firstPaint = 0;
    double repaint = 0;
};

Result Measure(const std::wstring& markup, int controls, int width, int height)
{
    Result r;
    UiHost host(width, height);
    if (host.ClientRect().bottom != height)
        return r;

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

    t0 = NowMs();
    host.Paint();  // "windowinit", off-screen buffer made
    r.firstPaint = NowMs() - t0;
    const int rounds = 5;
    t0 = NowMs();
    for (int i = 0; i < rounds; ++i)
        host.Paint();  // the whole client, nothing due but the paint
    r.repaint = (NowMs() - t0) / rounds;
    r.controls = controls;
    return r;
}

// The best of a few runs: the machine is shared, and the least disturbed run
// tells the cost best.
template <class MakeRun>
Result BestOf(int runs, MakeRun run)
{
    Result best = run();
    for (int i = 1; i < runs; ++i) {
        const Result r = run();
        best.build = (std::min)(best.build, r.build);
        best.layout = (std::min)(best.layout, r.layout);
        best.firstPaint = (std::min)(best.firstPaint, r.firstPaint);
        best.repaint = (std::min)(best.repaint, r.repaint);
    }
    return best;
}

Result RunMixed(int columns)
{
    int controls = 0;
    const std::wstring markup = MakeMarkup(columns, controls);
    return Measure(markup, controls, kWidth, kHeight);
}

// ---- Full labels -----------------------------------------------------------

const int kLabelsPerRow = 20;
const int kLabelRowHeight = 22;

// The effect attributes of every other label, in turn.
const wchar_t* const kEffects[] = {
    L" enabledeffect=\"true\" textcolor=\"#FFCC2020\" textcolor1=\"#FF2020CC\"",
    L" enabledeffect=\"true\" enabledshadow=\"true\" shadowoffset=\"1,45\" textcolor=\"#FFFFFFFF\"",
    L" enabledeffect=\"true\" enabledstroke=\"true\" strokecolor=\"#FF208020\" textcolor=\"#FFFFFFFF\"",
    L" enabledeffect=\"true\" enabledluminous=\"true\" luminousfuzzy=\"3\" textcolor=\"#FF2060C0\"",
};

std::wstring MakeLabelMarkup(int labels, int& height)
{
    const int rows = (labels + kLabelsPerRow - 1) / kLabelsPerRow;
    height = rows * kLabelRowHeight;
    std::wstring body = L"<VerticalLayout bkcolor=\"#FFF4F4F4\">";
    int n = 0;
    for (int r = 0; r < rows; ++r) {
        body += L"<HorizontalLayout height=\"" + std::to_wstring(kLabelRowHeight) + L"\">";
        for (int k = 0; k < kLabelsPerRow && n < labels; ++k, ++n) {
            body += L"<Label text=\"Label " + std::to_wstring(n) + L"\" align=\"center\" textpadding=\"2,1,2,1\"";
            body += (n % 2 == 1) ? kEffects[(n / 2) % 4] : L" textcolor=\"#FF202020\"";
            body += L"/>";
        }
        body += L"</HorizontalLayout>";
    }
    body += L"</VerticalLayout>";
    return WindowMarkup(body, kWidth, height);
}

Result RunLabels(int labels)
{
    int height = 0;
    const std::wstring markup = MakeLabelMarkup(labels, height);
    return Measure(markup, labels, kWidth, height);
}

}  // namespace

int main()
{
    RunMixed(2);  // warm up fonts, GDI and the allocator
    const Result small = BestOf(5, [] { return RunMixed(10); });
    const Result large = BestOf(5, [] { return RunMixed(20); });
    if (small.controls == 0 || small.build == 0) {
        std::printf("label bench: the tree could not be built\n");
        return 1;
    }
    std::printf("label bench, %dx%d window\n", kWidth, kHeight);
    std::printf("%8s %10s %10s %10s\n", "controls", "build ms", "layout ms", "paint ms");
    for (const Result* r : {&small, &large})
        std::printf("%8d %10.1f %10.1f %10.1f\n", r->controls, r->build, r->layout, r->repaint);
    const double buildGrowth = large.build / small.build;
    const double layoutGrowth = large.layout / small.layout;
    const double paintGrowth = large.repaint / small.repaint;
    std::printf("growth for %d more controls: build x%.2f, layout x%.2f, paint x%.2f (linear: x%.2f)\n",
                large.controls - small.controls, buildGrowth, layoutGrowth, paintGrowth,
                static_cast<double>(large.controls) / small.controls);
    // Far beyond linear is a fault worth a red light; noise is not.
    int status = (buildGrowth > 3.0 || layoutGrowth > 3.0 || paintGrowth > 3.0) ? 2 : 0;

    RunLabels(200);  // warm up GDI+
    const Result two = BestOf(5, [] { return RunLabels(2000); });
    const Result four = BestOf(5, [] { return RunLabels(4000); });
    if (two.controls == 0 || four.controls == 0) {
        std::printf("label bench: the full-label window could not be made\n");
        return 1;
    }
    std::printf("\nfull labels (half with GDI+ effects), %d px wide, rows of %d\n", kWidth, kLabelsPerRow);
    std::printf("%8s %10s %10s %12s %12s\n", "labels", "build ms", "layout ms", "1st paint ms", "repaint ms");
    for (const Result* r : {&two, &four})
        std::printf("%8d %10.1f %10.1f %12.1f %12.2f\n", r->controls, r->build, r->layout, r->firstPaint,
                    r->repaint);
    const double g[4] = {four.build / two.build, four.layout / two.layout, four.firstPaint / two.firstPaint,
                         four.repaint / two.repaint};
    std::printf("growth for twice the labels: build x%.2f, layout x%.2f, first paint x%.2f, repaint x%.2f "
                "(linear: x2.00)\n",
                g[0], g[1], g[2], g[3]);
    std::printf("full repaint of 2,000 labels: %.2f ms (one 60 Hz frame: 16.7 ms)\n", two.repaint);
    for (double growth : g)
        if (growth > 3.0)
            status = 2;
    if (two.repaint > 16.7)
        status = 3;
    return status;
}
