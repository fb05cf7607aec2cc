// CProgressUI: the progress bar of the skins. The range is kept non-empty by
// the setters (but for a minimum of INT_MAX, which the paths that divide take
// as one step), so no path divides by an empty range. UI thread only.
#include "ui_framework/controls/CProgressUI.h"

#include <algorithm>
#include <climits>
#include <cwchar>

#include "ui_framework/core/CAttributeValue.h"

namespace SkinUI {

CProgressUI::CProgressUI()
{
    m_textStyle = DT_CENTER | DT_SINGLELINE;
    CControlUI::SetFixedHeight(12);
}

CProgressUI::~CProgressUI() = default;

LPCWSTR CProgressUI::GetClassTag() const { return L"Progress"; }

LPVOID CProgressUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"Progress") == 0)
        return static_cast<CProgressUI*>(this);
    return CLabelUI::QueryInterfaceByName(name);
}

// A 64-bit result brought back into the int range.
int CProgressUI::ClampToInt(long long value)
{
    return static_cast<int>((std::min)((std::max)(value, static_cast<long long>(INT_MIN)),
                                       static_cast<long long>(INT_MAX)));
}

// A maximum not above the minimum becomes minimum + 1, computed in 64 bits:
// at a minimum of INT_MAX it stays INT_MAX (the range is then empty, and the
// painting takes it as one step) instead of wrapping to INT_MIN.
void CProgressUI::NormaliseRange()
{
    if (m_max <= m_min)
        m_max = ClampToInt(static_cast<long long>(m_min) + 1);
    if (m_value > m_max)
        m_value = m_max;
    if (m_value < m_min)
        m_value = m_min;
}

void CProgressUI::SetHorizontal(bool horizontal)
{
    if (m_horizontal == horizontal)
        return;
    m_horizontal = horizontal;
    Redraw();
}

void CProgressUI::SetMinValue(int min)
{
    m_min = min;
    NormaliseRange();
    Redraw();
}

void CProgressUI::SetMaxValue(int max)
{
    m_max = max;
    NormaliseRange();
    Redraw();
}

void CProgressUI::SetValue(int value)
{
    m_value = value;
    NormaliseRange();
    Redraw();
}

void CProgressUI::SetForeImage(LPCWSTR description) { ReplaceImage(m_foreImageDraw, description); }

void CProgressUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    if (wcscmp(name, L"foreimage") == 0)
        SetForeImage(value);
    else if (wcscmp(name, L"hor") == 0)
        SetHorizontal(CAttributeValue::IsTrue(value));
    else if (wcscmp(name, L"min") == 0)
        SetMinValue(_wtoi(value));
    else if (wcscmp(name, L"max") == 0)
        SetMaxValue(_wtoi(value));
    else if (wcscmp(name, L"value") == 0)
        SetValue(_wtoi(value));
    else
        CLabelUI::ApplyAttribute(name, value);
}

bool CProgressUI::DrawImageAt(HDC hdc, TUiImageDraw& draw, const RECT& dest)
{
    // A first call without a DC parses the description (and with it its own
    // "dest"), which the computed rectangle then replaces.
    if (!DrawSkinImage(nullptr, draw))
        return false;
    draw.dest = dest;
    return DrawSkinImage(hdc, draw);
}

void CProgressUI::PaintStateImage(HDC hdc)
{
    NormaliseRange();
    const long long range = (std::max)(static_cast<long long>(m_max) - m_min, 1LL);
    const long long w = m_itemRect.right - m_itemRect.left;
    const long long h = m_itemRect.bottom - m_itemRect.top;
    RECT dest = {};
    if (m_horizontal) {
        dest.right = static_cast<LONG>((static_cast<long long>(m_value) - m_min) * w / range);
        dest.bottom = static_cast<LONG>(h);
    } else {
        dest.top = static_cast<LONG>(h * (static_cast<long long>(m_max) - m_value) / range);
        dest.right = static_cast<LONG>(w);
        dest.bottom = static_cast<LONG>(h);
    }
    if (m_foreImageDraw.description.IsEmpty())
        return;
    // An empty bar draws nothing (an all-zero "dest" would mean the whole control).
    if (dest.right <= dest.left || dest.bottom <= dest.top)
        return;
    DrawImageAt(hdc, m_foreImageDraw, dest);
}

}  // namespace SkinUI
