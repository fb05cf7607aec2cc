// CBoxLayoutUI: the common part of the two box layouts. The children's
// placement is the shared box pass (BoxLayoutPass.cpp); the drag band is a
// CBoxSeparator. UI thread only.
#include "ui_framework/controls/CBoxLayoutUI.h"

#include <cwchar>

#include "ui_framework/controls/BoxLayoutPass.h"
#include "ui_framework/core/CAttributeValue.h"

namespace SkinUI {

CBoxLayoutUI::CBoxLayoutUI(bool vertical) : m_vertical(vertical), m_separator(vertical) {}

CBoxLayoutUI::~CBoxLayoutUI() = default;

UINT CBoxLayoutUI::GetBehaviourFlags() const { return m_separator.BehaviourFlags(*this); }

void CBoxLayoutUI::SetBounds(RECT rc, bool redraw)
{
    CControlUI::SetBounds(rc, redraw);
    LayOutBoxChildren(*this, m_vertical);
}

void CBoxLayoutUI::HandleEvent(TUiEvent& event)
{
    if (m_separator.HandleEvent(*this, m_itemRect, event))
        return;
    CContainerUI::HandleEvent(event);
}

void CBoxLayoutUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    if (wcscmp(name, m_vertical ? L"sepheight" : L"sepwidth") == 0)
        SetSeparatorSize(CAttributeValue::ReadInt(value));
    else if (wcscmp(name, L"sepimm") == 0)
        SetSeparatorImmediate(CAttributeValue::IsTrue(value));
    else
        CContainerUI::ApplyAttribute(name, value);
}

bool CBoxLayoutUI::FinishPaint(HDC hdc, const RECT& area)
{
    m_separator.PaintTracker(hdc);
    return CContainerUI::FinishPaint(hdc, area);
}

}  // namespace SkinUI
