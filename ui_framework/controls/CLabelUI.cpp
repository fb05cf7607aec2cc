// CLabelUI: the text control of the skins ("Label") and the base of buttons,
// texts and edits. Measures itself from its font and text, caches the result
// until something that changes it is set, and draws its text layer in the
// window's colours when it has none of its own; the GDI+ effects are drawn in
// CLabelUIEffects.cpp. Controls are owned by their parent container (or the
// manager for the root). UI thread only.
#include "ui_framework/controls/CLabelUI.h"

#include <cwchar>
#include <cstdlib>

#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"
#include "ui_framework/controls/CLabelUIEffectCache.h"

namespace SkinUI {

CLabelUI::CLabelUI() = default;

CLabelUI::~CLabelUI() = default;

LPCWSTR CLabelUI::GetClassTag() const { return L"Label"; }

LPVOID CLabelUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"Label") == 0)
        return static_cast<CLabelUI*>(this);
    return CControlUI::QueryInterfaceByName(name);
}

void CLabelUI::SetText(LPCWSTR text)
{
    CControlUI::SetText(text);
    m_sizeStale = true;
}

void CLabelUI::SetFixedWidth(int cx)
{
    m_sizeStale = true;
    CControlUI::SetFixedWidth(cx);
}

void CLabelUI::SetFixedHeight(int cy)
{
    m_sizeStale = true;
    CControlUI::SetFixedHeight(cy);
}

void CLabelUI::SetFont(int index)
{
    m_font = index;
    m_sizeStale = true;
    Redraw();
}

void CLabelUI::SetTextColor(DWORD argb)
{
    m_textColor = argb;
    Redraw();
}

void CLabelUI::SetDisabledTextColor(DWORD argb)
{
    m_disabledTextColor = argb;
    Redraw();
}

void CLabelUI::SetTextPadding(RECT padding)
{
    m_textPadding = padding;
    m_sizeStale = true;
    Redraw();
}

void CLabelUI::SetMultiLine(bool multiLine)
{
    if (multiLine) {
        m_textStyle &= ~DT_SINGLELINE;
        m_textStyle |= DT_WORDBREAK;
    } else {
        m_textStyle |= DT_SINGLELINE;
    }
    m_sizeStale = true;
}

void CLabelUI::SetShowHtml(bool show)
{
    if (m_showHtml == show)
        return;
    m_showHtml = show;
    m_sizeStale = true;
    Redraw();
}

void CLabelUI::SetEffectEnabled(bool on)
{
    m_effectsOn = on;
    if (!on)
        m_effectCache.reset();  // the rendered image is not needed any more
    Redraw();
}

void CLabelUI::SetLuminousEnabled(bool on)
{
    m_luminousOn = on;
    Redraw();
}

void CLabelUI::SetLuminousFuzzy(float fuzzy)
{
    if (fuzzy < 0.0001f)
        return;
    m_luminousFuzzy = fuzzy;
    Redraw();
}

void CLabelUI::SetStrokeEnabled(bool on)
{
    m_strokeOn = on;
    Redraw();
}

void CLabelUI::SetShadowEnabled(bool on)
{
    m_shadowOn = on;
    Redraw();
}

void CLabelUI::SetGradientLength(int length)
{
    m_gradientLength = length;
    Redraw();
}

void CLabelUI::SetGradientAngle(int startX)
{
    m_gradientAngle = startX;
    Redraw();
}

void CLabelUI::SetTextColor1(DWORD argb)
{
    m_textColor1 = argb;
    Redraw();
}

void CLabelUI::SetTextShadowColorA(DWORD argb)
{
    m_shadowColorA = argb;
    Redraw();
}

void CLabelUI::SetTextShadowColorB(DWORD argb)
{
    m_shadowColorB = argb;
    Redraw();
}

void CLabelUI::SetStrokeColor(DWORD argb)
{
    m_strokeColor = argb;
    Redraw();
}

// The shadow moves `offset` pixels away from the light: up for angles 0..180,
// down for -179..-1, and sideways by the angle's horizontal half. The offset
// is taken from the origin (the label's position on the window has nothing to
// do with it). The vertical result is stored as the first value and the
// horizontal one as the second; painting moves by the first in x and by the
// second in y, which is how the skins were tuned.
void CLabelUI::SetShadowOffset(int offset, int angle)
{
    if (angle < -180 || angle > 180)
        return;
    float top = 0;
    float left = 0;
    if (angle >= 0 && angle <= 180)
        top -= static_cast<float>(offset);
    else if (angle >= -179 && angle <= -1)
        top += static_cast<float>(offset);
    if (angle >= -89 && angle <= 90)
        left -= static_cast<float>(offset);
    else if (angle > 90 || angle < -90)
        left += static_cast<float>(offset);
    m_shadowOffset.dx = top;
    m_shadowOffset.dy = left;
    Redraw();
}

void CLabelUI::HandleEvent(TUiEvent& event)
{
    if (event.Type == TUiEventType::SetFocus) {
        m_focused = true;
        return;
    }
    if (event.Type == TUiEventType::KillFocus) {
        m_focused = false;
        return;
    }
    CControlUI::HandleEvent(event);
}

void CLabelUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    if (wcscmp(name, L"align") == 0) {
        if (wcsstr(value, L"left"))
            m_textStyle &= ~(DT_CENTER | DT_RIGHT);
        if (wcsstr(value, L"center")) {
            m_textStyle &= ~DT_RIGHT;
            m_textStyle |= DT_CENTER;
        }
        if (wcsstr(value, L"right")) {
            m_textStyle &= ~DT_CENTER;
            m_textStyle |= DT_RIGHT;
        }
    } else if (wcscmp(name, L"valign") == 0) {
        if (wcsstr(value, L"top"))
            m_textStyle &= ~(DT_VCENTER | DT_BOTTOM);
        if (wcsstr(value, L"vcenter")) {
            m_textStyle &= ~DT_BOTTOM;
            m_textStyle |= DT_VCENTER;
        }
        if (wcsstr(value, L"bottom")) {
            m_textStyle &= ~DT_VCENTER;
            m_textStyle |= DT_BOTTOM;
        }
    } else if (wcscmp(name, L"endellipsis") == 0) {
        if (CAttributeValue::IsTrue(value))
            m_textStyle |= DT_END_ELLIPSIS;
        else
            m_textStyle &= ~DT_END_ELLIPSIS;
    } else if (wcscmp(name, L"font") == 0) {
        SetFont(_wtoi(value));
    } else if (wcscmp(name, L"textcolor") == 0) {
        SetTextColor(CAttributeValue::ReadColorAfterBlanks(value));
    } else if (wcscmp(name, L"disabledtextcolor") == 0) {
        SetDisabledTextColor(CAttributeValue::ReadColorAfterBlanks(value));
    } else if (wcscmp(name, L"textpadding") == 0) {
        SetTextPadding(CAttributeValue::ReadRect(value));
    } else if (wcscmp(name, L"multiline") == 0) {
        SetMultiLine(CAttributeValue::IsTrue(value));
    } else if (wcscmp(name, L"showhtml") == 0) {
        SetShowHtml(CAttributeValue::IsTrue(value));
    } else if (wcscmp(name, L"enabledeffect") == 0) {
        SetEffectEnabled(CAttributeValue::IsTrue(value));
    } else if (wcscmp(name, L"enabledluminous") == 0) {
        SetLuminousEnabled(CAttributeValue::IsTrue(value));
    } else if (wcscmp(name, L"luminousfuzzy") == 0) {
        SetLuminousFuzzy(static_cast<float>(std::wcstod(value, nullptr)));
    } else if (wcscmp(name, L"gradientangle") == 0) {
        SetGradientAngle(_wtoi(value));
    } else if (wcscmp(name, L"enabledstroke") == 0) {
        SetStrokeEnabled(CAttributeValue::IsTrue(value));
    } else if (wcscmp(name, L"enabledshadow") == 0) {
        SetShadowEnabled(CAttributeValue::IsTrue(value));
    } else if (wcscmp(name, L"gradientlength") == 0) {
        SetGradientLength(_wtoi(value));
    } else if (wcscmp(name, L"shadowoffset") == 0) {
        int values[2] = {};
        CAttributeValue::ReadIntList(value, values, 2);
        SetShadowOffset(values[0], values[1]);
    } else if (wcscmp(name, L"textcolor1") == 0) {
        SetTextColor1(CAttributeValue::ReadColorAfterBlanks(value));
    } else if (wcscmp(name, L"textshadowcolora") == 0) {
        SetTextShadowColorA(CAttributeValue::ReadColorAfterBlanks(value));
    } else if (wcscmp(name, L"textshadowcolorb") == 0) {
        SetTextShadowColorB(CAttributeValue::ReadColorAfterBlanks(value));
    } else if (wcscmp(name, L"strokecolor") == 0) {
        SetStrokeColor(CAttributeValue::ReadColorAfterBlanks(value));
    } else {
        CControlUI::ApplyAttribute(name, value);
    }
}

void CLabelUI::DrawLabelText(HDC hdc, RECT& rc, DWORD argb, UINT style)
{
    if (m_showHtml) {
        int links = 0;
        CSkinPainter::DrawMarkupText(hdc, m_manager, rc, m_text, argb, nullptr, nullptr, links, m_font, style);
    } else {
        CSkinPainter::DrawPlainText(hdc, m_manager, rc, m_text, argb, m_font, style);
    }
}

// One line of a single-line label is its font's height + 8 + the vertical
// padding; a free width is the text's width + the horizontal padding. A
// multi-line label takes the available width when it has none and measures
// the height its wrapped text needs there.
SIZE CLabelUI::MeasureSize(SIZE available)
{
    if (m_fixedSize.cx > 0 && m_fixedSize.cy > 0)
        return m_fixedSize;
    if (IsMultiLine() && (available.cx != m_lastAvailable.cx || available.cy != m_lastAvailable.cy))
        m_sizeStale = true;
    if (!m_sizeStale)
        return m_measured;
    m_sizeStale = false;
    m_lastAvailable = available;
    m_measured = m_fixedSize;
    if (!m_manager)
        return m_measured;
    HDC hdc = m_manager->GetHostDC();
    if (!IsMultiLine()) {
        if (m_measured.cy == 0) {
            TUiFont* font = m_manager->GetFontEntry(m_font);
            m_measured.cy = (font ? font->tm.tmHeight : 0) + 8 + m_textPadding.top + m_textPadding.bottom;
        }
        if (m_measured.cx == 0 && (m_text.IsEmpty() || !hdc)) {
            m_measured.cx = m_textPadding.left + m_textPadding.right;
        } else if (m_measured.cx == 0) {
            RECT rc = {0, 0, 9999, m_measured.cy};
            DrawLabelText(hdc, rc, 0, (m_textStyle & ~(DT_CENTER | DT_RIGHT)) | DT_CALCRECT);
            m_measured.cx = rc.right - rc.left + m_textPadding.left + m_textPadding.right;
        }
    } else {
        if (m_measured.cx == 0)
            m_measured.cx = available.cx;
        if (m_text.IsEmpty() || !hdc) {
            m_measured.cy = m_textPadding.top + m_textPadding.bottom;
        } else {
            RECT rc = {m_textPadding.left, 0, m_measured.cx - m_textPadding.right, 9999};
            DrawLabelText(hdc, rc, 0, (m_textStyle & ~(DT_CENTER | DT_RIGHT)) | DT_CALCRECT);
            m_measured.cy = rc.bottom - rc.top + m_textPadding.top + m_textPadding.bottom;
        }
    }
    return m_measured;
}

RECT CLabelUI::TextRect() const
{
    RECT rc = m_itemRect;
    rc.left += m_textPadding.left;
    rc.top += m_textPadding.top;
    rc.right -= m_textPadding.right;
    rc.bottom -= m_textPadding.bottom;
    return rc;
}

void CLabelUI::ResolveDefaultColors()
{
    if (!m_manager)
        return;
    if (m_textColor == 0)
        m_textColor = m_manager->GetBaseTextColor();
    if (m_disabledTextColor == 0)
        m_disabledTextColor = m_manager->GetDisabledTextColor();
}

void CLabelUI::PaintTextLayer(HDC hdc)
{
    if (!m_manager)
        return;
    ResolveDefaultColors();
    if (m_text.IsEmpty())
        return;
    if (m_effectsOn && DrawsTextEffects()) {
        PaintTextEffects(hdc);
        return;
    }
    RECT rc = TextRect();
    DrawLabelText(hdc, rc, CurrentTextColor(), m_textStyle);
}

DWORD CLabelUI::CurrentTextColor() const
{
    return IsEnabled() ? m_textColor : m_disabledTextColor;
}

}  // namespace SkinUI
