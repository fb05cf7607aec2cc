// List bench: a list of 1,000 to 10,000 label rows in a 400x600 window. For
// each size: building the rows, the first layout and paint, selecting the last
// row (scrolled into view), scrolling one page, single scroll steps (each with
// a full repaint of the window; the slowest of 20 is reported) and removing
// every other row. Building should grow linearly, and one scroll step should
// repaint within one 60 Hz frame (16.7 ms). Each figure is the best of five
// runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CListLabelElementUI.h"
#include "ui_framework/controls/CListUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

struct Times {
    double build = 1e9;
    double firstPaint = 1e9;
    double selectLast = 1e9;
    double scrollPage = 1e9;
    double scrollStep = 1e9;  // slowest of the steps
    double removeHalf = 1e9;
};

void KeepBest(Times& best, const Times& t)
{
    best.build = (std::min)(best.build, t.build);
    best.firstPaint = (std::min)(best.firstPaint, t.firstPaint);
    best.selectLast = (std::min)(best.selectLast, t.selectLast);
    best.scrollPage = (std::min)(best.scrollPage, t.scrollPage);
    best.scrollStep = (std::min)(best.scrollStep, t.scrollStep);
    best.removeHalf = (std::min)(best.removeHalf, t.removeHalf);
}

bool RunOnce(int rows, Times& t)
{
    UiHost host(400, 600);
    const std::wstring markup = L"<VerticalLayout bkcolor=\"#FFFFFFFF\"><List name=\"list\" vscrollbar=\"true\" "
                                L"itemheight=\"22\" itemaltbk=\"true\" itembkcolor=\"#FFEAF2FF\"/></VerticalLayout>";
    if (!host.Build(WindowMarkup(markup, 400, 600).c_str()))
        return false;
    auto* list = dynamic_cast<CListUI*>(host.Find(L"list"));
    if (!list)
        return false;
    host.Paint();

    double start = NowMs();
    for (int i = 0; i < rows; ++i) {
        auto* row = new CListLabelElementUI();
        row->SetText((L"row " + std::to_wstring(i)).c_str());
        list->AddChild(row);
    }
    t.build = NowMs() - start;

    start = NowMs();
    host.Paint();
    t.firstPaint = NowMs() - start;

    start = NowMs();
    list->SelectItemAt(rows - 1, false, true);
    host.Paint();
    t.selectLast = NowMs() - start;
    if (list->GetSelectedIndex() != rows - 1)
        return false;

    start = NowMs();
    list->ScrollPageUp();
    host.Paint();
    t.scrollPage = NowMs() - start;

    t.scrollStep = 0;
    for (int i = 0; i < 20; ++i) {
        start = NowMs();
        list->ScrollLineUp();
        host.Paint();
        t.scrollStep = (std::max)(t.scrollStep, NowMs() - start);
    }

    start = NowMs();
    for (int i = 0; i < list->GetChildCount(); ++i)
        list->RemoveChildAt(i);
    host.Pump();  // the deferred deletes
    host.Paint();
    t.removeHalf = NowMs() - start;
    return list->GetChildCount() == rows / 2;
}

}  // namespace

int main()
{
    const int sizes[] = {1000, 2000, 5000, 10000};
    Times results[4];
    for (int s = 0; s < 4; ++s) {
        for (int run = 0; run < 5; ++run) {
            Times t;
            if (!RunOnce(sizes[s], t)) {
                std::printf("list bench: the list of %d rows did not behave\n", sizes[s]);
                return 1;
            }
            KeepBest(results[s], t);
        }
    }
    std::printf("list bench, 400x600 window, label rows 22 pixels high\n");
    std::printf("%6s %9s %12s %12s %12s %12s %12s\n", "rows", "build ms", "1st paint ms", "select ms", "page ms",
                "step ms", "remove ms");
    for (int s = 0; s < 4; ++s) {
        const Times& r = results[s];
        std::printf("%6d %9.1f %12.1f %12.1f %12.1f %12.1f %12.1f\n", sizes[s], r.build, r.firstPaint, r.selectLast,
                    r.scrollPage, r.scrollStep, r.removeHalf);
    }
    const double growth = results[3].build / (std::max)(results[0].build, 0.001);
    std::printf("build growth from 1,000 to 10,000 rows: x%.1f (linear: x10)\n", growth);
    std::printf("slowest scroll step at 10,000 rows: %.1f ms (one 60 Hz frame: 16.7 ms)\n", results[3].scrollStep);
    return (growth > 20.0 || results[3].scrollStep > 16.7) ? 2 : 0;
}
