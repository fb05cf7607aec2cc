/*
 * Measures how clearly a focus mark shows by comparing two pictures of the same window, one
 * unfocused and one focused. MeasureMark makes two passes: the first flags the pixels that changed
 * within the area and picks the mark's colour, the second samples the unchanged pixels touching
 * them. Beside and Describe then work from that finished measure, through Contrast and the
 * luminance beneath it.
 */
#include "tests/focus_marks/MarkContrast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

namespace FocusTest {

namespace {

// Applied to one pixel before and after focus. A fainter change still counts as changed but has no
// vote on the mark's colour.
constexpr double kEnough = 3.0;
// Levels a channel may differ by and still be the same pixel (the text's smoothing
// is drawn the same both times; this only absorbs rounding).
constexpr int kSame = 4;

double Linear(uint32_t channel)
{
    const double c = static_cast<double>(channel) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The map is ordered and the comparison strict, so a tie goes to the lowest colour value. An empty
// map gives 0, which is also black, so callers need a separate sign that nothing was counted.
uint32_t Commonest(const std::map<uint32_t, int>& counts)
{
    uint32_t best = 0;
    int most = -1;
    for (const auto& entry : counts) {
        if (entry.second > most) {
            best = entry.first;
            most = entry.second;
        }
    }
    return best;
}

bool Inside(const RECT& rc, int x, int y)
{
    return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}

}  // namespace

double Luminance(uint32_t rgb)
{
    return 0.2126 * Linear((rgb >> 16) & 0xFF) + 0.7152 * Linear((rgb >> 8) & 0xFF) + 0.0722 * Linear(rgb & 0xFF);
}

// The order of the arguments does not matter. The 0.05 keeps the divisor above zero: black against
// white gives 1.05 / 0.05 = 21.
double Contrast(uint32_t a, uint32_t b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return ((std::max)(la, lb) + 0.05) / ((std::min)(la, lb) + 0.05);
}

std::string ColourText(uint32_t rgb)
{
    char text[16];
    std::snprintf(text, sizeof(text), "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

double MarkMeasure::Beside() const
{
    // Without a contrasting pixel, mark is only the fallback 0 and would score 21 beside white.
    if (contrasting == 0)
        return 0.0;
    // The better side decides, so a mark that stands out on one side alone still scores.
    double best = 0.0;
    if (hasInside)
        best = (std::max)(best, Contrast(mark, inside));
    if (hasOutside)
        best = (std::max)(best, Contrast(mark, outside));
    return best;
}

std::string MarkMeasure::Describe() const
{
    std::ostringstream text;
    text.precision(2);
    text << std::fixed << "mark " << ColourText(mark) << ", " << changed << " pixels changed, " << contrasting
         << " of them at 3:1 or more against the same pixels unfocused";
    if (hasInside)
        text << "; " << Contrast(mark, inside) << ":1 against " << ColourText(inside) << " inside";
    if (hasOutside)
        text << "; " << Contrast(mark, outside) << ":1 against " << ColourText(outside) << " outside";
    return text.str();
}

MarkMeasure MeasureMark(const UiTest::Pixels& unfocused, const UiTest::Pixels& focused, const RECT& area)
{
    MarkMeasure measure;
    const int width = focused.Width();
    const int height = focused.Height();
    std::vector<char> inMark(static_cast<size_t>(width) * height, 0);
    std::map<uint32_t, int> markColours;
    for (int y = (std::max)(0, static_cast<int>(area.top)); y < (std::min)(height, static_cast<int>(area.bottom)); ++y) {
        for (int x = (std::max)(0, static_cast<int>(area.left)); x < (std::min)(width, static_cast<int>(area.right));
             ++x) {
            const uint32_t before = unfocused.At(x, y);
            const uint32_t after = focused.At(x, y);
            if (UiTest::ColorNear(before, after, kSame))
                continue;
            ++measure.changed;
            inMark[static_cast<size_t>(y) * width + x] = 1;
            if (Contrast(before, after) >= kEnough) {
                ++measure.contrasting;
                ++markColours[after];
            }
        }
    }
    measure.mark = Commonest(markColours);

    std::map<uint32_t, int> insideColours;
    std::map<uint32_t, int> outsideColours;
    const int dx[] = {1, -1, 0, 0};
    const int dy[] = {0, 0, 1, -1};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!inMark[static_cast<size_t>(y) * width + x])
                continue;
            // A neighbour counts once for each marked pixel it touches, so one lying between two
            // marked pixels counts twice. Pixels beyond the area were never compared and count as
            // unmarked.
            for (int k = 0; k < 4; ++k) {
                const int nx = x + dx[k];
                const int ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height || inMark[static_cast<size_t>(ny) * width + nx])
                    continue;
                ++(Inside(area, nx, ny) ? insideColours : outsideColours)[focused.At(nx, ny)];
            }
        }
    }
    measure.hasInside = !insideColours.empty();
    measure.hasOutside = !outsideColours.empty();
    measure.inside = Commonest(insideColours);
    measure.outside = Commonest(outsideColours);
    return measure;
}

}  // namespace FocusTest
