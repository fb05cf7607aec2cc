// CListContainerElementUI: a list row made of child controls. A press sends
// "itemclick" and selects the row; an expandable row asks its owner to expand
// it and reports "itemexpand"/"itemcollapse".
#include "ui_framework/controls/CListContainerElementUI.h"

#include <cwchar>

#include "ui_framework/controls/ControlStates.h"
#include "ui_framework/controls/ListItemLook.h"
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
    if (m_manager)
        m_manager->SendNotification(this, L"itemactivate");
    return true;
}

void CListContainerElementUI::SetVisible(bool visible)
{
    CContainerUI::SetVisible(visible);
    if (!IsVisible() && m_selected) {
        m_selected = false;
        if (m_owner)
            m_owner->SelectItemAt(-1, false, true);
    }
}

void CListContainerElementUI::SetEnabled(bool enabled)
{
    CContainerUI::SetEnabled(enabled);
    if (!IsEnabled())
        m_state = 0;
}

void CListContainerElementUI::SetListOwner(CControlUI* owner)
{
    if (owner)
        m_owner = ListItemLook::OwnerOf(owner);
}

void CListContainerElementUI::ClearListOwner() { m_owner = nullptr; }

bool CListContainerElementUI::SelectItem(bool select, bool takeFocus)
{
    if (!IsEnabled())
        return false;
    if (select == m_selected)
        return true;
    m_selected = select;
    if (select && m_owner)
        m_owner->SelectItemAt(m_index, takeFocus, true);
    ListItemLook::RedrawListItem(this);
    return true;
}

bool CListContainerElementUI::ExpandItem(bool expand)
{
    if (!m_owner)
        return false;
    if (expand == m_expanded)
        return true;
    m_expanded = expand;
    if (!m_expandable)
        return true;
    // The owner may call back into this item (collapsing the previous one, or
    // expanding this one): the flag already holds the requested state, so the
    // call back answers true at once and nothing is sent twice.
    if (!m_owner->ExpandItemAt(m_index, expand)) {
        m_expanded = !expand;
        return false;
    }
    if (m_manager)
        m_manager->SendNotification(this, expand ? L"itemexpand" : L"itemcollapse");
    return true;
}

void CListContainerElementUI::DrawItemText(HDC, const RECT&) {}

void CListContainerElementUI::PassToOwner(TUiEvent& event)
{
    if (m_owner)
        m_owner->HandleEvent(event);
    else
        CControlUI::HandleEvent(event);
}

void CListContainerElementUI::HandleEvent(TUiEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_owner)
            m_owner->HandleEvent(event);
        else
            CContainerUI::HandleEvent(event);
        return;
    }
    switch (event.Type) {
    case TUiEventType::DoubleClick:
        if (IsEnabled()) {
            Trigger();
            ListItemLook::RedrawListItem(this);
        }
        return;
    case TUiEventType::KeyDown:
        if (event.chKey == VK_RETURN && IsKeyboardEnabled() && IsEnabled()) {
            Trigger();
            ListItemLook::RedrawListItem(this);
            return;
        }
        break;
    case TUiEventType::ButtonDown:
    case TUiEventType::RightButtonDown:
        if (IsEnabled()) {
            if (m_manager)
                m_manager->SendNotification(this, L"itemclick");
            SelectItem(true, true);
            ListItemLook::RedrawListItem(this);
        }
        return;
    case TUiEventType::ButtonUp:
    case TUiEventType::MouseMove:
        return;
    case TUiEventType::MouseEnter:
        if (::PtInRect(&m_itemRect, event.ptMouse) && IsEnabled() && !IsHot()) {
            m_state |= ControlStates::Hot;
            ListItemLook::RedrawListItem(this);
        }
        return;
    case TUiEventType::MouseLeave:
        if (::PtInRect(&m_itemRect, event.ptMouse)) {
            if (m_manager)
                m_manager->AddMouseLeaveWatcher(this);
            return;
        }
        if (IsEnabled() && IsHot()) {
            m_state &= ~static_cast<UINT>(ControlStates::Hot);
            ListItemLook::RedrawListItem(this);
        }
        if (m_manager)
            m_manager->RemoveMouseLeaveWatcher(this);
        return;
    default:
        break;
    }
    PassToOwner(event);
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
        TListItemLook* look = m_owner ? m_owner->GetItemLook() : nullptr;
        if (look)
            size.cy = look->itemHeight;
    }
    return size;
}

void CListContainerElementUI::DrawItemBackground(HDC hdc)
{
    TListItemLook* look = m_owner ? m_owner->GetItemLook() : nullptr;
    if (look)
        ListItemLook::DrawBackground(hdc, *this, *look, m_row, IsHot(), m_selected);
}

bool CListContainerElementUI::PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl)
{
    DrawItemBackground(hdc);
    return CContainerUI::PaintSelf(hdc, area, stopControl);
}

}  // namespace SkinUI
