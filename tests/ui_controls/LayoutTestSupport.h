#pragma once
// Small helpers of the layout tests.
#include <windows.h>

#include <string>

#include "tests/ui_harness/UiHarness.h"

namespace UiTest {

// "left,top,right,bottom": rectangles compare as text, so that a failure
// shows the whole rectangle.
inline std::string RectText(const RECT& rc)
{
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
           std::to_string(rc.bottom);
}

// The rectangle of the control named `name` in `host`'s window, or "missing".
inline std::string BoundsOf(const UiHost& host, const wchar_t* name)
{
    SkinUI::CControlUI* control = host.Find(name);
    return control ? RectText(control->GetBounds()) : std::string("missing");
}

}  // namespace UiTest
