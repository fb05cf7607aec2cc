#pragma once
// How well a focus mark shows: the contrast ratio of relative luminance (the measure for
// non-text contrast, at least 3:1) between the mark and the same pixels unfocused, and
// between the mark and what lies next to it.
#include <windows.h>

#include <cstdint>
#include <string>

#include "tests/ui_harness/UiHarness.h"

namespace FocusTest {

// Relative luminance of 0x00RRGGBB (sRGB channels made linear, weighted 0.2126,
// 0.7152, 0.0722).
double Luminance(uint32_t rgb);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double Contrast(uint32_t a, uint32_t b);
// "#RRGGBB".
std::string ColourText(uint32_t rgb);

// The mark a control shows as it takes the keyboard: the pixels of `area` that differ
// (by more than a few levels in a channel) between `unfocused` and `focused`.
struct MarkMeasure {
    int changed = 0;
    // Of those, the pixels that contrast at least 3:1 with the same pixel unfocused.
    int contrasting = 0;
    // The mark's colour (the commonest focused colour of the contrasting pixels) and
    // the commonest colour of the unchanged pixels beside the mark (4-neighbours),
    // within `area` and outside it; "has" is false where there are none.
    uint32_t mark = 0;
    uint32_t inside = 0;
    uint32_t outside = 0;
    bool hasInside = false;
    bool hasOutside = false;
    // The better of the mark's contrasts with its two sides (0 without a mark).
    double Beside() const;
    std::string Describe() const;
};

MarkMeasure MeasureMark(const UiTest::Pixels& unfocused, const UiTest::Pixels& focused, const RECT& area);

}  // namespace FocusTest
