#pragma once
#include "ui_framework/core/CControlUI.h"

namespace SkinUI {

// Rules shared by the controls that keep their state in bits (0x01 focused,
// 0x04 disabled, 0x08 hot) and paint an image per state: buttons, options,
// check boxes and edits. UI thread only.
namespace ControlStates {

enum : UINT {
    Focused = 0x01,
    Disabled = 0x04,
    Hot = 0x08,
};

// `rc` cut to the client areas of `parent` and every ancestor above it; empty
// when one of them is hidden or leaves nothing (native pop-ups of controls).
RECT ClipToAncestors(CControlUI* parent, RECT rc);

// Moves a control's native window over `rc` (parent client coordinates) and
// shows it, or hides it when `rc` is empty.
void PlaceNativeWindow(HWND hwnd, const RECT& rc);

// Sets the focused and disabled bits from the control.
void SyncFocusAndDisabled(const CControlUI& control, UINT& state);

// The hot-tracking controls' mouse-leave rule. A leave whose point still lies
// in the control (the mouse went onto something over it) makes the control a
// mouse-leave watcher and returns false; otherwise the hot bit is cleared
// (with a redraw, when enabled), the control stops watching and the result is
// true.
bool HandleMouseLeave(CControlUI& control, POINT pt, UINT& state);

// `rc` less `padding` on each side.
RECT Deflate(RECT rc, const RECT& padding);

}  // namespace ControlStates

}  // namespace SkinUI
