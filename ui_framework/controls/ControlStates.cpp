// State-bit rules shared by buttons, options, check boxes and edits (see the
// header). Free functions on the caller's control; UI thread only.
#include "ui_framework/controls/ControlStates.h"

#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {
namespace ControlStates {

RECT ClipToAncestors(CControlUI* parent, RECT rc)
{
    // Each step narrows the result of the one before: {0,0,100,50} against a client area of
    // {20,0,80,200} becomes {20,0,80,50}. A null parent returns `rc` unchanged.
    for (CControlUI* ancestor = parent; ancestor; ancestor = ancestor->GetParent()) {
        const RECT client = ancestor->GetClientBounds();
        if (!ancestor->IsVisible() || !::IntersectRect(&rc, &rc, &client))
            return RECT{};
    }
    return rc;
}

void PlaceNativeWindow(HWND hwnd, const RECT& rc)
{
    if (!hwnd)
        return;
    // IsRectEmpty also holds for a zero or negative width or height, so an inverted rectangle
    // hides the window too.
    if (::IsRectEmpty(&rc)) {
        ::ShowWindow(hwnd, SW_HIDE);
        return;
    }
    ::SetWindowPos(hwnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void SyncFocusAndDisabled(const CControlUI& control, UINT& state)
{
    if (control.IsFocused())
        state |= Focused;
    else
        state &= ~static_cast<UINT>(Focused);
    if (!control.IsEnabled())
        state |= Disabled;
    else
        state &= ~static_cast<UINT>(Disabled);
}

bool HandleMouseLeave(CControlUI& control, POINT pt, UINT& state)
{
    CSkinManager* manager = control.GetManager();
    // PtInRect leaves out the right and bottom edges: with bounds 0 to 100, x = 99 is inside and x
    // = 100 has left.
    if (::PtInRect(&control.GetBounds(), pt)) {
        if (manager)
            manager->AddMouseLeaveWatcher(&control);
        return false;
    }
    if (control.IsEnabled() && (state & Hot)) {
        state &= ~static_cast<UINT>(Hot);
        control.Redraw();
    }
    if (manager)
        manager->RemoveMouseLeaveWatcher(&control);
    return true;
}

// Nothing is clamped: a width of 10 with 6 on both sides gives left 6 and right 4, which
// IsRectEmpty reports as empty.
RECT Deflate(RECT rc, const RECT& padding)
{
    rc.left += padding.left;
    rc.top += padding.top;
    rc.right -= padding.right;
    rc.bottom -= padding.bottom;
    return rc;
}

}  // namespace ControlStates
}  // namespace SkinUI
