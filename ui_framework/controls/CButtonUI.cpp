// CButtonUI: the clickable control of the skins. Tracks hot, pushed and
// captured states from the manager's events, sends "click" on a release
// inside after a press inside (or on Space/Return), and paints an image per
// state under its text. UI thread only.
#include "ui_framework/controls/CButtonUI.h"

#include <cwchar>

#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

CButtonUI::CButtonUI()
{
    m_textStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

CButtonUI::~CButtonUI() = default;

LPCWSTR CButtonUI::GetClassTag() const { return L"Button"; }

LPVOID CButtonUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"Button") == 0)
        return static_cast<CButtonUI*>(this);
    return CLabelUI::QueryInterfaceByName(name);
}

UINT CButtonUI::GetBehaviourFlags() const
{
    UINT flags = IsKeyboardEnabled() ? BehaviourTabStop : 0;
    if (IsEnabled())
        flags |= BehaviourSetCursor;
    return flags;
}

bool CButtonUI::Trigger()
{
    if (!CControlUI::Trigger())
        return false;
    if (m_manager)
        m_manager->SendNotification(this, L"click");
    return true;
}

void CButtonUI::SetEnabled(bool enabled)
{
    CControlUI::SetEnabled(enabled);
    if (!IsEnabled())
        m_state = 0;
}

void CButtonUI::SetImage(TUiImageDraw& draw, LPCWSTR description)
{
    if (!description)
        description = L"";
    if (draw.description == description && draw.image)
        return;
    draw.Reset();
    draw.description = description;
    Redraw();
}

void CButtonUI::HandleEvent(TUiEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_parent)
            m_parent->HandleEvent(event);
        else
            CLabelUI::HandleEvent(event);
        return;
    }
    const POINT pt = event.ptMouse;
    switch (event.Type) {
    case TUiEventType::SetFocus:
    case TUiEventType::KillFocus:
        Redraw();
        break;
    case TUiEventType::KeyDown:
        if (IsKeyboardEnabled() && IsEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
            Trigger();
            return;
        }
        break;
    case TUiEventType::ButtonDown:
    case TUiEventType::DoubleClick:
        if (::PtInRect(&m_itemRect, pt) && IsEnabled()) {
            m_state |= StatePushed | StateCaptured;
            Redraw();
            return;
        }
        break;
    case TUiEventType::MouseMove:
        if (m_state & StateCaptured) {
            if (::PtInRect(&m_itemRect, pt))
                m_state |= StatePushed;
            else
                m_state &= ~StatePushed;
            Redraw();
            return;
        }
        break;
    case TUiEventType::ButtonUp:
        if (m_state & StateCaptured) {
            if (::PtInRect(&m_itemRect, pt) && IsEnabled())
                Trigger();
            m_state &= ~(StatePushed | StateCaptured);
            Redraw();
            return;
        }
        break;
    case TUiEventType::ContextMenu:
        if (IsMenuNotifyOn() && IsEnabled() && m_manager)
            m_manager->SendNotification(this, L"menu", event.wParam, event.lParam);
        return;
    case TUiEventType::MouseEnter:
        if (::PtInRect(&m_itemRect, pt) && IsEnabled() && !(m_state & StateHot)) {
            m_state |= StateHot;
            Redraw();
        }
        return;
    case TUiEventType::MouseLeave:
        if (::PtInRect(&m_itemRect, pt)) {
            if (m_manager)
                m_manager->AddMouseLeaveWatcher(this);
            return;
        }
        if (IsEnabled() && (m_state & StateHot)) {
            m_state &= ~StateHot;
            Redraw();
        }
        if (m_manager)
            m_manager->RemoveMouseLeaveWatcher(this);
        return;
    case TUiEventType::SetCursor:
        ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
        return;
    default:
        break;
    }
    CLabelUI::HandleEvent(event);
}

void CButtonUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    if (wcscmp(name, L"normalimage") == 0)
        SetNormalImage(value);
    else if (wcscmp(name, L"hotimage") == 0)
        SetHotImage(value);
    else if (wcscmp(name, L"pushedimage") == 0)
        SetPushedImage(value);
    else if (wcscmp(name, L"focusedimage") == 0)
        SetFocusedImage(value);
    else if (wcscmp(name, L"disabledimage") == 0)
        SetDisabledImage(value);
    else if (wcscmp(name, L"foreimage") == 0)
        SetForeImage(value);
    else if (wcscmp(name, L"hotforeimage") == 0)
        SetHotForeImage(value);
    else if (wcscmp(name, L"hotbkcolor") == 0)
        SetHotBkColor(CAttributeValue::ReadColorAfterBlanks(value));
    else if (wcscmp(name, L"hottextcolor") == 0)
        SetHotTextColor(CAttributeValue::ReadColorAfterBlanks(value));
    else if (wcscmp(name, L"pushedtextcolor") == 0)
        SetPushedTextColor(CAttributeValue::ReadColorAfterBlanks(value));
    else if (wcscmp(name, L"focusedtextcolor") == 0)
        SetFocusedTextColor(CAttributeValue::ReadColorAfterBlanks(value));
    else
        CLabelUI::ApplyAttribute(name, value);
}

SIZE CButtonUI::MeasureSize(SIZE available)
{
    if (m_fixedSize.cy == 0) {
        TUiFont* font = m_manager ? m_manager->GetFontEntry(m_font) : nullptr;
        return SIZE{m_fixedSize.cx, (font ? font->tm.tmHeight : 0) + 8};
    }
    return CControlUI::MeasureSize(available);
}

void CButtonUI::UpdateFocusAndDisabledBits()
{
    if (IsFocused())
        m_state |= StateFocused;
    else
        m_state &= ~StateFocused;
    if (!IsEnabled())
        m_state |= StateDisabled;
    else
        m_state &= ~StateDisabled;
}

void CButtonUI::PaintStateImage(HDC hdc)
{
    UpdateFocusAndDisabledBits();
    if (m_state & StateDisabled) {
        if (DrawSkinImage(hdc, m_disabledImage)) {
            DrawSkinImage(hdc, m_foreImage);
            return;
        }
    } else if (m_state & StatePushed) {
        if (!DrawSkinImage(hdc, m_pushedImage))
            DrawSkinImage(hdc, m_normalImage);
        if (DrawSkinImage(hdc, m_pushedForeImage))
            return;
        DrawSkinImage(hdc, m_foreImage);
        return;
    } else if (m_state & StateHot) {
        if (!DrawSkinImage(hdc, m_hotImage))
            DrawSkinImage(hdc, m_normalImage);
        if (DrawSkinImage(hdc, m_hotForeImage))
            return;
        if (m_hotBkColor != 0) {
            CSkinPainter::FillColor(hdc, m_paintRect, AdjustColorByHsl(m_hotBkColor));
            return;
        }
        DrawSkinImage(hdc, m_foreImage);
        return;
    } else if (m_state & StateFocused) {
        if (DrawSkinImage(hdc, m_focusedImage)) {
            DrawSkinImage(hdc, m_foreImage);
            return;
        }
    }
    DrawSkinImage(hdc, m_normalImage);
    DrawSkinImage(hdc, m_foreImage);
}

void CButtonUI::PaintTextLayer(HDC hdc)
{
    UpdateFocusAndDisabledBits();
    CLabelUI::PaintTextLayer(hdc);
}

DWORD CButtonUI::CurrentTextColor() const
{
    if ((m_state & StatePushed) && m_pushedTextColor != 0)
        return m_pushedTextColor;
    if ((m_state & StateHot) && m_hotTextColor != 0)
        return m_hotTextColor;
    if ((m_state & StateFocused) && m_focusedTextColor != 0)
        return m_focusedTextColor;
    return CLabelUI::CurrentTextColor();
}

}  // namespace SkinUI
