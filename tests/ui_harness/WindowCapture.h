#pragma once
#include <windows.h>

#include <string>

#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/core/CSkinManager.h"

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

}  // namespace UiTest
