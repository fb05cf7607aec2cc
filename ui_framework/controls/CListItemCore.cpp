// CListItemCore: the behaviour shared by the text rows and the container rows.
#include "ui_framework/controls/CListItemCore.h"

#include "ui_framework/controls/ListItemLook.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

// Keeps one row's selected, hot and owner state, and turns input events into notifications and
// selection. A press goes through Select, which hands the choice to the owner's SelectItemAt; the
// owner may call back into the row while it does so. Owners number their rows lazily, so the
// position is read through Index(), which lets the owner catch up first. Both owner pointers are
// borrowed, so ClearOwner has to run before the row leaves its owner.
void CListItemCore::SetOwner(CControlUI* control)
{
    if (control) {
        owner = ListItemLook::OwnerOf(control);
        m_ownerControl = owner ? control : nullptr;
    }
}

// A row let go is no longer its owner's selection: kept and added back (to this
// owner or another), it comes back unselected, and a click selects it again.
void CListItemCore::ClearOwner()
{
    selected = false;
    owner = nullptr;
    m_ownerControl = nullptr;
}

int CListItemCore::Index() const
{
    // The refresh may call SetIndex on this very row, so m_index is read only afterwards. Without
    // an owner the last number given is returned.
    if (owner)
        owner->RefreshItemIndices();
    return m_index;
}

bool CListItemCore::OwnerHoldsSelf() const
{
    auto* rows = m_ownerControl ? static_cast<IContainerUI*>(m_ownerControl->QueryInterfaceByName(L"IContainer"))
                                : nullptr;
    return rows && rows->GetChildAt(Index()) == &m_self;
}

bool CListItemCore::Select(bool select, bool takeFocus)
{
    if (!m_self.IsEnabled())
        return false;
    if (select == selected)
        return true;
    // A row its owner no longer holds where it says (an "itemclick" handler
    // removed it, say) must not select whatever row now has its index.
    if (select && owner && !OwnerHoldsSelf())
        return false;
    // Set before the owner is called, so a call back into Select during SelectItemAt returns at
    // the equality test instead of recursing. A deselection does not call the owner, which keeps
    // its own record.
    selected = select;
    if (select && owner)
        owner->SelectItemAt(Index(), takeFocus, true);
    ListItemLook::RedrawListItem(&m_self);
    return true;
}

void CListItemCore::AfterVisibilityChange()
{
    if (!m_self.IsVisible() && selected) {
        selected = false;
        if (owner)
            owner->SelectItemAt(-1, false, true);
    }
}

void CListItemCore::AfterEnableChange()
{
    if (!m_self.IsEnabled())
        state = 0;
}

void CListItemCore::SendActivate()
{
    if (CSkinManager* manager = m_self.GetManager())
        manager->SendNotification(&m_self, L"itemactivate");
}

bool CListItemCore::HandleActivation(TUiEvent& event)
{
    const bool activation = event.Type == TUiEventType::DoubleClick ||
                            (event.Type == TUiEventType::KeyDown && event.chKey == VK_RETURN &&
                             m_self.IsKeyboardEnabled());
    if (!activation)
        return false;
    if (m_self.IsEnabled()) {
        m_self.Trigger();
        ListItemLook::RedrawListItem(&m_self);
        return true;
    }
    // On a disabled row a double click is still used up, while Return is left for others to
    // handle.
    return event.Type == TUiEventType::DoubleClick;
}

bool CListItemCore::HandlePressAndHover(TUiEvent& event)
{
    CSkinManager* manager = m_self.GetManager();
    const RECT& bounds = m_self.GetBounds();
    switch (event.Type) {
    case TUiEventType::ButtonDown:
    case TUiEventType::RightButtonDown:
        if (m_self.IsEnabled()) {
            // The notification goes first, so a handler can remove or move the row; Select then
            // checks that the owner still holds it.
            if (manager)
                manager->SendNotification(&m_self, L"itemclick");
            Select(true, true);
            ListItemLook::RedrawListItem(&m_self);
        }
        return true;
    case TUiEventType::MouseMove:
    case TUiEventType::ButtonUp:
        return true;
    case TUiEventType::MouseEnter:
        if (::PtInRect(&bounds, event.ptMouse) && m_self.IsEnabled() && !IsHot()) {
            state |= Hot;
            ListItemLook::RedrawListItem(&m_self);
        }
        return true;
    case TUiEventType::MouseLeave:
        // A leave with the pointer still inside the bounds is not a real exit: the watcher is
        // armed again and the row stays hot.
        if (::PtInRect(&bounds, event.ptMouse)) {
            if (manager)
                manager->AddMouseLeaveWatcher(&m_self);
            return true;
        }
        if (m_self.IsEnabled() && IsHot()) {
            state &= ~static_cast<UINT>(Hot);
            ListItemLook::RedrawListItem(&m_self);
        }
        if (manager)
            manager->RemoveMouseLeaveWatcher(&m_self);
        return true;
    default:
        return false;
    }
}

void CListItemCore::DrawBackground(HDC hdc)
{
    TListItemLook* look = owner ? owner->GetItemLook() : nullptr;
    if (look)
        ListItemLook::DrawBackground(hdc, m_self, *look, row, IsHot(), selected);
}

}  // namespace SkinUI
