#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {
class CLabelUI;
}  // namespace SkinUI

namespace UiTest {

// The folder of the test executable, with a trailing backslash.
std::wstring ModuleFolder();

// What the window shows, printed with WM_PRINTCLIENT: PrintClient (UiHarness.h).
// What the window's DC holds (its client area as drawn on screen).
Pixels CaptureWindow(HWND hwnd);
// What the screen shows in `screenRect` (every window over it, as drawn).
Pixels CaptureScreen(const RECT& screenRect);

// How CaptureWindowTree takes each window's image.
enum class CaptureMethod {
    Print,   // PrintWindow: works off the screen and under other windows
    Screen,  // BitBlt from the window's own DC: what is drawn on the screen
};
// A window as a person sees it with everything of its own: the window, its
// visible native children (each over its parent) and its visible pop-ups
// (windows of this thread it owns, directly or through another pop-up), each
// taken on its own and composed in z-order. The image covers the union of
// their window rectangles; `origin` receives its screen position.
Pixels CaptureWindowTree(HWND top, CaptureMethod method = CaptureMethod::Print, POINT* origin = nullptr);

// A layered window's own 32-bit buffer (the one handed to
// UpdateLayeredWindow), with its alpha: Xvfb shows no partial alpha, so this
// is where layered pixels are checked. Waits up to `timeoutMs` for a finished
// paint; empty when there is none.
Pixels CaptureLayeredBuffer(SkinUI::CSkinManager& manager, DWORD timeoutMs = 3000);

// The window rectangle lies wholly within the work area of the window's monitor (a
// window partly off the screen shows cut in its picture and to the user).
::testing::AssertionResult WithinWorkArea(HWND hwnd);
// `text`, drawn on one line in `label`'s font of `manager`, fits the room the label
// leaves it (its laid-out size less its text padding): no wider, and no ink of it
// (descenders, accents) beyond its height when centred in it. With `endX` (client
// coordinates) the room ends there instead of at the label's right edge (something
// drawn over the label).
// `slack` pixels of overhang are let pass, across and up or down (glyph overhang of bold
// or italic faces, an ascender touching the edge).
::testing::AssertionResult TextFits(SkinUI::CSkinManager& manager, SkinUI::CLabelUI* label, const std::wstring& text,
                                    int endX = -1, int slack = 0);
// Expects every one-line text shown in `manager`'s tree (captions, prompts, rows: the
// labels and their kin that are visible with their parents) to fit its control, as
// TextFits, each text first put into the form the user sees by `shown` (language
// keys resolved). Returns how many texts were measured.
int ExpectShownTextsFit(SkinUI::CSkinManager& manager, const std::function<std::wstring(const std::wstring&)>& shown);
// The same measure as a list, one line per fault ("lab_title: the text ... is 212 pixels
// wide, its room 180"), empty when every text fits: every shown label (its language
// tokens "%{42}" expanded as the painter does) still holding an untranslated "%[key]",
// laid out outside `hwnd`'s client area, or, on one line, not fitting as TextFits. Paints
// the window first, so the boxes are laid out as shown.
std::vector<std::string> TextFaults(SkinUI::CSkinManager& manager, HWND hwnd, int slack = 1);
// The faults joined, one per line, for a test's message.
std::string JoinLines(const std::vector<std::string>& lines);
// The caption of a native control (a system box's button) in its font fits its
// client width less `margin` on each side.
::testing::AssertionResult NativeCaptionFits(HWND control, int margin = 4);

}  // namespace UiTest
