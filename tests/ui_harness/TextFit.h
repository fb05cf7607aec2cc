#pragma once
// Texts as the user sees them: every shown single-line label or button of a window
// whose text is wider than its box (measured in the font it is drawn with), lies
// outside the window's client area, or still holds an untranslated "%[key]".
#include <windows.h>

#include <string>
#include <vector>

namespace SkinUI {
class CSkinManager;
}

namespace UiTest {

// One line per fault ("lab_title: 212 px of text in 180 px"); empty when every text fits.
// Paints the window first, so the boxes are laid out as shown.
// `slack` pixels of overhang are let pass (glyph overhang of italic or bold faces).
std::vector<std::string> TextFaults(SkinUI::CSkinManager& manager, HWND hwnd, int slack = 1);

// The faults joined, one per line, for a test's message.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace UiTest
