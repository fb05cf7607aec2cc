// CSliderUI: the slider of the skins. The thumb follows the value; presses
// move the value silently, the release, a drag step (with "imm") and every
// wheel turn report "valuechanged". UI thread only.
#include "ui_framework/controls/CSliderUI.h"

#include <algorithm>
#include <cwchar>

#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

// Turns a value range into a draggable thumb and back. GetThumbRect maps the value to pixels for
// painting and for the cursor test, and ValueAtPoint maps the mouse position to a value for press,
// drag and release. Both work from the item rectangle and the thumb size, so a change to one
// formula needs the matching change in the other. HandleEvent drives this through the pressed and
// hot bits of m_thumbState, which PaintStateImage reads to pick the thumb image.
CSliderUI::CSliderUI() = default;

CSliderUI::~CSliderUI() = default;

LPCWSTR CSliderUI::GetClassTag() const { return L"Slider"; }

LPVOID CSliderUI::QueryInterfaceByName(LPCWSTR name)
{
    // The cast fixes the pointer type behind the LPVOID, so a caller asking for "Slider" can cast
    // it straight back to CSliderUI; other names climb to the base classes.
    if (name && wcscmp(name, L"Slider") == 0)
        return static_cast<CSliderUI*>(this);
    return CProgressUI::QueryInterfaceByName(name);
}

UINT CSliderUI::GetBehaviourFlags() const
{
    return IsEnabled() ? (BehaviourTabStop | BehaviourSetCursor) : 0;
}

void CSliderUI::SetEnabled(bool enabled)
{
    CProgressUI::SetEnabled(enabled);
    // Dropping the pressed bit ends a drag in progress: later moves and the release find it clear
    // and neither change nor report the value.
    if (!IsEnabled())
        m_thumbState = 0;
}

RECT CSliderUI::GetThumbRect()
{
    NormaliseRange();
    const RECT& rc = m_itemRect;
    // The subtraction is done in 64 bits because the distance between two ints can exceed an int.
    // The floor of 1 avoids a division by zero when both ends of the range are equal.
    const long long range = (std::max)(static_cast<long long>(m_max) - m_min, 1LL);
    const long long offset = static_cast<long long>(m_value) - m_min;
    const int w = m_thumbSize.cx;
    const int h = m_thumbSize.cy;
    int left = 0;
    int top = 0;
    if (m_horizontal) {
        // Only the track, the width less the thumb, is shared out over the range. With a width of
        // 210, a thumb of 10 and value 25 of 0 to 100, the thumb starts 200 * 25 / 100 = 50 pixels
        // from the left edge.
        left = static_cast<int>((static_cast<long long>(rc.right) - rc.left - w) * offset / range) + rc.left;
        top = (rc.bottom + rc.top - h) / 2;
    } else {
        left = (rc.right + rc.left - w) / 2;
        // Vertical sliders grow upwards: the minimum puts the thumb at the bottom edge and larger
        // values subtract from there.
        top = (rc.bottom - h) - static_cast<int>((static_cast<long long>(rc.bottom) - rc.top - h) * offset / range);
    }
    return RECT{left, top, left + w, top + h};
}

// Treats the point as the centre of the thumb, hence the half thumb taken off at both ends. Points
// beyond the first or last centre position, including those outside the control during a drag,
// give the end values.
int CSliderUI::ValueAtPoint(POINT pt)
{
    NormaliseRange();
    const RECT& rc = m_itemRect;
    const long long range = static_cast<long long>(m_max) - m_min;
    if (m_horizontal) {
        const int half = m_thumbSize.cx / 2;
        if (pt.x >= rc.right - half)
            return m_max;
        if (pt.x <= rc.left + half)
            return m_min;
        // The track is wider than the thumb here: both end tests failed.
        const long long track = static_cast<long long>(rc.right) - rc.left - m_thumbSize.cx;
        if (track <= 0)
            return m_min;
        // Reverses the horizontal formula of GetThumbRect: with a width of 210, a thumb of 10 and
        // the range 0 to 100, a point 55 pixels from the left gives 100 * (55 - 5) / 200 = 25. The
        // division drops the fraction.
        return static_cast<int>(m_min + range * (pt.x - rc.left - half) / track);
    }
    const int half = m_thumbSize.cy / 2;
    if (pt.y >= rc.bottom - half)
        return m_min;
    if (pt.y <= rc.top + half)
        return m_max;
    const long long track = static_cast<long long>(rc.bottom) - rc.top - m_thumbSize.cy;
    if (track <= 0)
        return m_min;
    // Measured from the bottom edge, since the value rises as y falls.
    return static_cast<int>(m_min + range * (rc.bottom - pt.y - half) / track);
}

void CSliderUI::HandleEvent(TUiEvent& event)
{
    if (PassOnMouseEventWhenMouseOff(event))
        return;
    const POINT pt = event.ptMouse;
    switch (event.Type) {
    case TUiEventType::ButtonDown:
    case TUiEventType::DoubleClick:
        if (IsEnabled()) {
            // The pressed bit marks the drag: MouseMove and ButtonUp act only while it is set, so
            // a release without a press that began here is ignored.
            m_thumbState |= ThumbPressed;
            const int value = ValueAtPoint(pt);
            if (value != m_value && value >= m_min && value <= m_max) {
                m_value = value;
                Redraw();
            }
        }
        return;
    case TUiEventType::ButtonUp:
        if (m_thumbState & ThumbPressed) {
            SetValue(ValueAtPoint(pt));
            // Sent for every release that ends a press, even if the value is the same as before.
            // The pressed bit is still set while the notification runs.
            if (m_manager)
                m_manager->SendNotification(this, L"valuechanged");
            m_thumbState &= ~ThumbPressed;
            Redraw();
        }
        return;
    case TUiEventType::ContextMenu:
        return;
    case TUiEventType::ScrollWheel: {
        // The low word carries a scroll bar code: line up raises the value by one step, line down
        // lowers it, and any other code falls through to the base class.
        const WORD direction = LOWORD(event.wParam);
        // In 64 bits: a step from either end of the int range must not wrap.
        if (direction == SB_LINEUP)
            SetValue(ClampToInt(static_cast<long long>(m_value) + m_step));
        else if (direction == SB_LINEDOWN)
            SetValue(ClampToInt(static_cast<long long>(m_value) - m_step));
        else
            break;
        if (m_manager)
            m_manager->SendNotification(this, L"valuechanged");
        return;
    }
    case TUiEventType::MouseMove:
        if (m_thumbState & ThumbPressed) {
            SetValue(ValueAtPoint(pt));
            // Without m_immediate the drag still moves the thumb and the value, but listeners hear
            // of it only at the release.
            if (m_immediate && m_manager)
                m_manager->SendNotification(this, L"valuechanged");
            Redraw();
        }
        return;
    case TUiEventType::SetCursor: {
        const RECT thumb = GetThumbRect();
        if (IsEnabled() && ::PtInRect(&thumb, pt)) {
            ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
            return;
        }
        break;
    }
    case TUiEventType::MouseEnter:
        if (::PtInRect(&m_itemRect, pt) && IsEnabled() && !(m_thumbState & ThumbHot)) {
            m_thumbState |= ThumbHot;
            Redraw();
        }
        break;
    case TUiEventType::MouseLeave:
        // A leave whose point still lies inside the control keeps the hot look and registers a
        // watcher instead; the look goes and the watcher is removed once a leave arrives with the
        // point outside.
        if (::PtInRect(&m_itemRect, pt)) {
            if (m_manager)
                m_manager->AddMouseLeaveWatcher(this);
            return;
        }
        if (IsEnabled() && (m_thumbState & ThumbHot)) {
            m_thumbState &= ~ThumbHot;
            Redraw();
        }
        if (m_manager)
            m_manager->RemoveMouseLeaveWatcher(this);
        break;
    default:
        // Events without a case go directly to CControlUI, while the cases that break continue to
        // CProgressUI below.
        CControlUI::HandleEvent(event);
        return;
    }
    CProgressUI::HandleEvent(event);
}

void CSliderUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    if (wcscmp(name, L"thumbimage") == 0) {
        SetThumbImage(value);
    } else if (wcscmp(name, L"thumbhotimage") == 0) {
        SetThumbHotImage(value);
    } else if (wcscmp(name, L"thumbpushedimage") == 0) {
        SetThumbPushedImage(value);
    } else if (wcscmp(name, L"thumbsize") == 0) {
        const SIZE size = CAttributeValue::ReadSize(value);
        SetThumbSize(size.cx, size.cy);
    } else if (wcscmp(name, L"step") == 0) {
        SetStep(_wtoi(value));
    } else if (wcscmp(name, L"imm") == 0) {
        SetImmediate(CAttributeValue::IsTrue(value));
    } else {
        CProgressUI::ApplyAttribute(name, value);
    }
}

void CSliderUI::PaintStateImage(HDC hdc)
{
    CProgressUI::PaintStateImage(hdc);
    // The base class has painted by now, so the thumb lies on top. Its rectangle is shifted from
    // window coordinates to ones relative to the control's top left corner before drawing.
    RECT thumb = GetThumbRect();
    ::OffsetRect(&thumb, -m_itemRect.left, -m_itemRect.top);
    // A state image that can't be drawn falls back to the normal thumb image. While pressed, the
    // hot image is not tried, even if the hot bit is set too.
    if ((m_thumbState & ThumbPressed) && DrawImageAt(hdc, m_thumbPushedImage, thumb))
        return;
    if (!(m_thumbState & ThumbPressed) && (m_thumbState & ThumbHot) && DrawImageAt(hdc, m_thumbHotImage, thumb))
        return;
    DrawImageAt(hdc, m_thumbImage, thumb);
}

}  // namespace SkinUI
