// CListContainerElementUI: a list row made of child controls. A press sends
// "itemclick" and selects the row; an expandable row asks its owner to expand
// it and reports "itemexpand"/"itemcollapse".
#include "ui_framework/controls/CListContainerElementUI.h"

#include <cwchar>

#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

CListContainerElementUI::CListContainerElementUI() = default;
CListContainerElementUI::~CListContainerElementUI() = default;

LPCWSTR CListContainerElementUI::GetClassTag() const { return L"ListContainerElement"; }

LPVOID CListContainerElementUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && std::wcscmp(name, L"IListItem") == 0)
        return static_cast<IListItemUI*>(this);
    if (name && std::wcscmp(name, L"ListContainerElement") == 0)
        return this;
    return CContainerUI::QueryInterfaceByName(name);
}

UINT CListContainerElementUI::GetBehaviourFlags() const { return 0x4; }

bool CListContainerElementUI::Trigger()
{
    if (!CControlUI::Trigger())
        return false;
    m_item.SendActivate();
    return true;
}

void CListContainerElementUI::SetVisible(bool visible)
{
    CContainerUI::SetVisible(visible);
    m_item.AfterVisibilityChange();
}

void CListContainerElementUI::SetEnabled(bool enabled)
{
    CContainerUI::SetEnabled(enabled);
    m_item.AfterEnableChange();
}

bool CListContainerElementUI::ExpandItem(bool expand)
{
    if (!m_item.owner)
        return false;
    if (expand == m_expanded)
        return true;
    m_expanded = expand;
    if (!m_expandable)
        return true;
    // The owner may call back into this item (collapsing the previous one, or
    // expanding this one): the flag already holds the requested state, so the
    // call back answers true at once and nothing is sent twice.
    if (!m_item.owner->ExpandItemAt(m_item.Index(), expand)) {
        m_expanded = !expand;
        return false;
    }
    if (m_manager)
        m_manager->SendNotification(this, expand ? L"itemexpand" : L"itemcollapse");
    return true;
}

void CListContainerElementUI::DrawItemText(HDC, const RECT&) {}

void CListContainerElementUI::HandleEvent(TUiEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_item.owner)
            m_item.owner->HandleEvent(event);
        else
            CContainerUI::HandleEvent(event);
        return;
    }
    if (m_item.HandleActivation(event) || m_item.HandlePressAndHover(event))
        return;
    if (m_item.owner)
        m_item.owner->HandleEvent(event);
    else
        CControlUI::HandleEvent(event);
}

void CListContainerElementUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (name && std::wcscmp(name, L"selected") == 0)
        SelectItem(true, true);
    else if (name && std::wcscmp(name, L"expandable") == 0)
        m_expandable = CAttributeValue::IsTrue(value);
    else
        CContainerUI::ApplyAttribute(name, value);
}

SIZE CListContainerElementUI::MeasureSize(SIZE)
{
    SIZE size = {m_fixedSize.cx, m_fixedSize.cy};
    if (size.cy == 0) {
        TListItemLook* look = m_item.owner ? m_item.owner->GetItemLook() : nullptr;
        if (look)
            size.cy = look->itemHeight;
    }
    return size;
}

bool CListContainerElementUI::PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl)
{
    m_item.DrawBackground(hdc);
    return CContainerUI::PaintSelf(hdc, area, stopControl);
}

}  // namespace SkinUI
