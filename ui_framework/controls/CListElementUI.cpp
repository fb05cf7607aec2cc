// CListElementUI: the shared behaviour of the text rows of lists and combo
// boxes (selection through the owner, hiding, disabling, Return and double
// click activation, the row background).
#include "ui_framework/controls/CListElementUI.h"

#include <cwchar>

#include "ui_framework/controls/ListItemLook.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

CListElementUI::CListElementUI() = default;
CListElementUI::~CListElementUI() = default;

LPCWSTR CListElementUI::GetClassTag() const { return L"ListElement"; }

LPVOID CListElementUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && std::wcscmp(name, L"IListItem") == 0)
        return static_cast<IListItemUI*>(this);
    if (name && std::wcscmp(name, L"ListElement") == 0)
        return this;
    return CControlUI::QueryInterfaceByName(name);
}

UINT CListElementUI::GetBehaviourFlags() const { return 0x4; }

bool CListElementUI::Trigger()
{
    if (!CControlUI::Trigger())
        return false;
    if (m_manager)
        m_manager->SendNotification(this, L"itemactivate");
    return true;
}

void CListElementUI::SetVisible(bool visible)
{
    CControlUI::SetVisible(visible);
    if (!IsVisible() && m_selected) {
        m_selected = false;
        if (m_owner)
            m_owner->SelectItemAt(-1, false, true);
    }
}

void CListElementUI::SetEnabled(bool enabled)
{
    CControlUI::SetEnabled(enabled);
    if (!IsEnabled())
        m_state = 0;
}

void CListElementUI::SetListOwner(CControlUI* owner)
{
    if (owner)
        m_owner = ListItemLook::OwnerOf(owner);
}

void CListElementUI::ClearListOwner() { m_owner = nullptr; }

bool CListElementUI::SelectItem(bool select, bool takeFocus)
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

void CListElementUI::PassToOwner(TUiEvent& event)
{
    if (m_owner)
        m_owner->HandleEvent(event);
    else
        CControlUI::HandleEvent(event);
}

void CListElementUI::HandleEvent(TUiEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        PassToOwner(event);
        return;
    }
    if (event.Type == TUiEventType::DoubleClick) {
        if (IsEnabled()) {
            Trigger();
            ListItemLook::RedrawListItem(this);
        }
        return;
    }
    if (event.Type == TUiEventType::KeyDown && event.chKey == VK_RETURN && IsKeyboardEnabled() && IsEnabled()) {
        Trigger();
        ListItemLook::RedrawListItem(this);
        return;
    }
    PassToOwner(event);
}

void CListElementUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (name && std::wcscmp(name, L"selected") == 0)
        SelectItem(true, true);
    else
        CControlUI::ApplyAttribute(name, value);
}

void CListElementUI::DrawItemBackground(HDC hdc)
{
    TListItemLook* look = m_owner ? m_owner->GetItemLook() : nullptr;
    if (look)
        ListItemLook::DrawBackground(hdc, *this, *look, m_row, IsHot(), m_selected);
}

}  // namespace SkinUI
