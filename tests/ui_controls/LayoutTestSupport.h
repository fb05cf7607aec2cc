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

// Builds a window of `width` x `height` around the markup `body`, makes it
// the host's tree and lays it out; false when the builder fails.
inline bool BuildBody(UiHost& host, const std::wstring& body, int width, int height)
{
    if (!host.Build(WindowMarkup(body, width, height).c_str()))
        return false;
    host.Settle();
    return true;
}

}  // namespace UiTest
