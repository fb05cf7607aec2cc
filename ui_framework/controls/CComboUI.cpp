// CComboUI: the drop-down list box. The closed box paints a state image and
// the selected item's text; the items live in the pop-up while it is open.
// Child management keeps every item's owner and index right and the selection
// on its item.
#include "ui_framework/controls/CComboUI.h"

#include <algorithm>
#include <cwchar>

#include "ui_framework/controls/CComboWnd.h"
#include "ui_framework/controls/ControlStates.h"
#include "ui_framework/controls/ListItemLook.h"
#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

namespace {
bool Is(LPCWSTR a, LPCWSTR b) { return std::wcscmp(a, b) == 0; }
}  // namespace

CComboUI::CComboUI() = default;

CComboUI::~CComboUI()
{
    // The pop-up gives the items back before they are deleted with the combo.
    if (CComboWnd* window = m_window) {
        // Cleared before the teardown, because handing the items back calls into this combo again
        // and must find no open pop-up there; the local pointer keeps the window reachable.
        m_window = nullptr;
        window->DetachAndDestroy();
    }
}

LPCWSTR CComboUI::GetClassTag() const { return L"Combo"; }

LPVOID CComboUI::QueryInterfaceByName(LPCWSTR name)
{
    // The result is an untyped pointer, so the conversion to the second base class has to happen
    // here: it yields the address of the IListOwnerUI part, which a plain this would not.
    if (name && Is(name, L"IListOwner"))
        return static_cast<IListOwnerUI*>(this);
    if (name && Is(name, L"Combo"))
        return this;
    return CContainerUI::QueryInterfaceByName(name);
}

UINT CComboUI::GetBehaviourFlags() const { return BehaviourTabStop; }

bool CComboUI::Trigger()
{
    if (!CControlUI::Trigger())
        return false;
    // An open pop-up counts as success: no second window is made and "dropdown" is not sent again.
    if (m_window)
        return true;
    if (!m_manager)
        return false;
    // Sent before the pop-up takes and measures the items: a handler that
    // fills the combo now is shown at the height of what it added.
    m_manager->SendNotification(this, L"dropdown");
    if (m_window)
        return true;  // the handler opened it
    // The "dropdown" handler may have taken the combo out of its window or changed its state, so
    // both conditions from above are tested once more.
    if (!m_manager || !CControlUI::Trigger())
        return false;
    // The pointer is set before OpenFor, so calls that arrive while the window is being created
    // already see a pop-up. When OpenFor fails, the window object has deleted itself; the pointer
    // is then just cleared, and deleting it here would free it twice.
    m_window = new CComboWnd();
    if (!m_window->OpenFor(this)) {
        m_window = nullptr;
        return false;
    }
    Redraw();
    return true;
}

void CComboUI::PopupClosed()
{
    // The pop-up calls this from its final message, after returning the items, and then deletes
    // itself; dropping the pointer is all the cleanup the combo owes it.
    m_window = nullptr;
    m_state &= ~static_cast<UINT>(StatePushed);
    Redraw();
}

// The pop-up is a window of the host window and shows the items there: left
// open, its rows would have no window behind them and a click would select
// nothing. (Handing the items back re-attaches the combo to the manager it
// still has, which closes nothing.)
void CComboUI::AttachManager(CSkinManager* manager, CControlUI* parent, bool init)
{
    if (m_window && manager != m_manager) {
        CComboWnd* window = m_window;
        m_window = nullptr;
        window->DetachAndDestroy();
        m_state &= ~static_cast<UINT>(StatePushed);
    }
    CContainerUI::AttachManager(manager, parent, init);
}

CUiString CComboUI::GetText() const
{
    CControlUI* selected = m_selected >= 0 ? GetChildAt(m_selected) : nullptr;
    return selected ? selected->GetText() : CUiString();
}

void CComboUI::SetBounds(RECT rc, bool redraw)
{
    // The closed box shows no items: their rectangles are emptied. While the
    // pop-up holds them they keep the places its layout gave them (a layout
    // pass of the host window must not empty the rows the user looks at).
    if (!m_window || !m_window->HoldsItems()) {
        for (int i = 0; i < m_children.GetSize(); ++i)
            static_cast<CControlUI*>(m_children[i])->SetBounds(RECT{}, false);
    }
    // Calls the base control and not the container, so that no container layout runs over the item
    // rectangles handled above.
    CControlUI::SetBounds(rc, redraw);
}

// Skips the container's version as well: the items are either empty rectangles or rows placed
// inside the pop-up's window, and neither should shift with the closed box.
void CComboUI::MoveBy(int dx, int dy, bool redraw) { CControlUI::MoveBy(dx, dy, redraw); }

void CComboUI::SetEnabled(bool enabled)
{
    CControlUI::SetEnabled(enabled);
    // Drops every state bit at once, so a press or hover that began while the combo was enabled
    // does not outlive it.
    if (!IsEnabled())
        m_state = 0;
}

SIZE CComboUI::MeasureSize(SIZE available)
{
    // Without a fixed height the box takes the default font's height plus 8: a font 16 high gives
    // 24, and without a manager or font just 8 remain. The available size plays no part in this
    // case.
    if (m_fixedSize.cy == 0) {
        TUiFont* font = m_manager ? m_manager->GetDefaultFontEntry() : nullptr;
        return SIZE{m_fixedSize.cx, (font ? font->tm.tmHeight : 0) + 8};
    }
    return CControlUI::MeasureSize(available);
}

// ---- Selection and children ------------------------------------------------------

bool CComboUI::SelectItemAt(int index, bool takeFocus, bool notify)
{
    // Comes before the comparison below, so that choosing the row that is already selected still
    // closes the pop-up.
    if (m_closeOnSelect && m_window)
        m_window->RequestClose(1);
    if (index == m_selected)
        return true;
    const int previous = m_selected;
    if (m_selected >= 0) {
        CControlUI* old = GetChildAt(m_selected);
        if (!old)
            return false;
        if (IListItemUI* item = ListItemLook::ItemOf(old))
            item->SelectItem(false, notify);
        // The old item is deselected before the new one is examined. If the target is then refused
        // (hidden, disabled or not a list item), the combo is left with no selection and
        // "itemselect" is not sent.
        m_selected = -1;
    }
    // A negative index is the way to clear the selection. It returns false even though the old
    // item has just been deselected, so false does not mean that nothing changed.
    if (index < 0 || m_children.IsEmpty())
        return false;
    // An index past the end means the last item: 9 among 5 items becomes 4.
    index = (std::min)(index, m_children.GetSize() - 1);
    CControlUI* control = GetChildAt(index);
    IListItemUI* item = ListItemLook::ItemOf(control);
    if (!control || !control->IsVisible() || !control->IsEnabled() || !item)
        return false;
    // Stored before the item and the handlers are told, so that code they run reads the new index
    // from GetSelectedIndex.
    m_selected = index;
    if (m_window || takeFocus)
        control->TakeFocus();
    item->SelectItem(true, notify);
    // Carries the new index and then the old one: going from item 2 to item 4 sends 4 and 2, and a
    // first selection sends -1 as the old one.
    if (notify && m_manager)
        m_manager->SendNotification(this, L"itemselect", m_selected, previous);
    Redraw();
    return true;
}

void CComboUI::Renumber(int from, int to)
{
    // Both ends are inclusive and are cut to the existing items, so callers may pass a range that
    // runs over: 3 to 99 with 6 items renumbers 3 to 5. A range that starts past the last item
    // does nothing.
    const int last = (std::min)(to, m_children.GetSize() - 1);
    for (int i = (std::max)(from, 0); i <= last; ++i) {
        if (IListItemUI* item = ListItemLook::ItemOf(GetChildAt(i)))
            item->SetItemIndex(i);
    }
}

bool CComboUI::AddChild(CControlUI* child)
{
    if (!child)
        return false;
    if (IListItemUI* item = ListItemLook::ItemOf(child)) {
        item->SetListOwner(this);
        // The count before adding is the index the child is about to get.
        item->SetItemIndex(m_children.GetSize());
    }
    if (!CContainerUI::AddChild(child))
        return false;
    if (m_window)
        m_window->ItemArrived(child, m_children.GetSize() - 1);
    return true;
}

bool CComboUI::InsertChild(CControlUI* child, int index)
{
    if (!CContainerUI::InsertChild(child, index))
        return false;
    if (IListItemUI* item = ListItemLook::ItemOf(child)) {
        item->SetListOwner(this);
        item->SetItemIndex(index);
    }
    // The items behind the new one have each moved up by one place, and their stored indexes must
    // follow.
    Renumber(index + 1, m_children.GetSize() - 1);
    // Keeps the selection on its item: with 3 selected, an insertion at 1 makes it 4. No
    // notification is sent, since the selected item is still the same.
    if (m_selected >= index)
        ++m_selected;
    if (m_window)
        m_window->ItemArrived(child, index);
    return true;
}

bool CComboUI::RemoveChild(CControlUI* child, bool keepAlive)
{
    const int index = m_children.Find(child);
    if (index < 0)
        return false;
    // Removal by pointer and by index share one path, so the owner, pop-up and selection steps are
    // written once.
    return RemoveChildAt(index, keepAlive);
}

bool CComboUI::RemoveChildAt(int index, bool keepAlive)
{
    CControlUI* child = GetChildAt(index);
    if (!child)
        return false;
    // The item no longer reports to the combo, kept or deleted later (see the list).
    if (IListItemUI* item = ListItemLook::ItemOf(child))
        item->ClearListOwner();
    // An open pop-up lets the item go first: it must not keep showing (and
    // hit testing, laying out) an item that may be deleted.
    if (m_window)
        m_window->ItemLeaving(child);
    // The class name matters: a virtual RemoveChild call would come back through this class into
    // RemoveChildAt without end.
    if (!CContainerUI::RemoveChild(child, keepAlive))
        return false;
    Renumber(index, m_children.GetSize() - 1);
    if (index == m_selected) {
        // Cleared before selecting again, because the old item may be deleted and its index now
        // belongs to its successor. Left at 2 after item 2 went, SelectItemAt(2) would return
        // early and the new item 2 would never be told that it is selected.
        m_selected = -1;
        SelectItemAt(FindSelectableChild(index, false), false, true);
    } else if (index < m_selected) {
        // An item in front of the selection went: with 4 selected, removing 1 makes it 3, which is
        // the same item.
        --m_selected;
    }
    return true;
}

void CComboUI::RemoveAllChildren()
{
    m_selected = -1;
    for (int i = 0; i < m_children.GetSize(); ++i) {
        if (IListItemUI* item = ListItemLook::ItemOf(GetChildAt(i)))
            item->ClearListOwner();
    }
    // Has to precede the container's removal: the pop-up walks the combo's child list to make its
    // manager forget each item.
    if (m_window)
        m_window->AllItemsLeaving();
    CContainerUI::RemoveAllChildren();
}

bool CComboUI::MoveChildTo(CControlUI* child, int newIndex)
{
    const int from = m_children.Find(child);
    // Taken as a pointer before the move, because m_selected may stand for a different item
    // afterwards.
    CControlUI* selected = GetChildAt(m_selected);
    if (!CContainerUI::MoveChildTo(child, newIndex))
        return false;
    if (m_window)
        m_window->ItemsMoved(child, 1, newIndex);
    // Just the items between the old and the new place change index: a move from 1 to 4 renumbers
    // 1 to 4. The selected item's index is read back below, so this must run first.
    Renumber((std::min)(from, newIndex), (std::max)(from, newIndex));
    if (IListItemUI* item = ListItemLook::ItemOf(selected))
        m_selected = item->GetItemIndex();
    return true;
}

bool CComboUI::MoveChildrenTo(CControlUI* firstChild, int count, int newIndex)
{
    const int from = m_children.Find(firstChild);
    CControlUI* selected = GetChildAt(m_selected);
    if (!CContainerUI::MoveChildrenTo(firstChild, count, newIndex))
        return false;
    if (m_window)
        m_window->ItemsMoved(firstChild, count, newIndex);
    // The count is added so that the whole block is covered in either direction: two items moved
    // from 1 to 4, or from 4 to 1, renumber 1 to 6, and Renumber cuts that at the last item.
    Renumber((std::min)(from, newIndex), (std::max)(from, newIndex) + count);
    if (IListItemUI* item = ListItemLook::ItemOf(selected))
        m_selected = item->GetItemIndex();
    return true;
}

// ---- Input -------------------------------------------------------------------------

// A step that finds no item to go to (those past the selection are disabled,
// say) keeps the selection and sends nothing.
void CComboUI::SelectKeepingPopup(int index)
{
    if (index < 0)
        return;
    // While this flag is set, SelectItemAt asks an open pop-up to close. It is off during the call
    // so that the user can step through the open list with keys or wheel.
    m_closeOnSelect = false;
    SelectItemAt(index, false, true);
    m_closeOnSelect = true;
}

void CComboUI::HandleEvent(TUiEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_parent)
            m_parent->HandleEvent(event);
        else
            CContainerUI::HandleEvent(event);
        return;
    }
    // The open pop-up forwards its keys and wheel turns here too, so one set of rules serves the
    // closed box and the list. A case that returns ends the event; one that breaks passes it on to
    // the base control below.
    switch (event.Type) {
    case TUiEventType::SetFocus:
    case TUiEventType::KillFocus:
        Redraw();
        break;
    case TUiEventType::ButtonDown:
        if (IsEnabled()) {
            Trigger();
            m_state |= StatePushed | StateCaptured;
        }
        return;
    case TUiEventType::ButtonUp:
        if (m_state & StateCaptured) {
            // Releases the capture bit and leaves StatePushed alone: the box stays pressed while
            // the pop-up is open, and PopupClosed clears that bit.
            m_state &= ~static_cast<UINT>(StateCaptured);
            Redraw();
        }
        return;
    case TUiEventType::MouseMove:
        return;
    case TUiEventType::KeyDown:
        if (IsKeyboardEnabled() && IsEnabled()) {
            switch (event.chKey) {
            case VK_F4:
                Trigger();
                break;
            case VK_UP:
            case VK_PRIOR:
                // Page Up steps like Up: with item 3 selected the search starts at 2. The false
                // argument goes with backward steps, true with forward ones.
                SelectKeepingPopup(FindSelectableChild(m_selected - 1, false));
                break;
            case VK_DOWN:
            case VK_NEXT:
                SelectKeepingPopup(FindSelectableChild(m_selected + 1, true));
                break;
            case VK_HOME:
                SelectKeepingPopup(FindSelectableChild(0, false));
                break;
            case VK_END:
                SelectKeepingPopup(FindSelectableChild(GetChildCount() - 1, false));
                break;
            default:
                break;
            }
        }
        return;
    case TUiEventType::ScrollWheel:
        if (IsEnabled()) {
            // The pop-up sends 1 for a negative wheel delta and 0 otherwise; 1 moves to a later
            // item, 0 to an earlier one.
            if (event.wParam == 1)
                SelectKeepingPopup(FindSelectableChild(m_selected + 1, true));
            else if (event.wParam == 0)
                SelectKeepingPopup(FindSelectableChild(m_selected - 1, false));
        }
        return;
    case TUiEventType::ContextMenu:
        return;
    case TUiEventType::MouseEnter:
        // The test for StateHot spares a repaint when the box is already shown as hot.
        if (::PtInRect(&m_itemRect, event.ptMouse) && IsEnabled() && !(m_state & StateHot)) {
            m_state |= StateHot;
            Redraw();
        }
        break;
    case TUiEventType::MouseLeave:
        if (!ControlStates::HandleMouseLeave(*this, event.ptMouse, m_state))
            return;
        break;
    default:
        break;
    }
    CControlUI::HandleEvent(event);
}

// ---- Attributes ----------------------------------------------------------------------

void CComboUI::SetImage(TUiImageDraw& draw, LPCWSTR description)
{
    if (draw.Replace(description))
        Redraw();
}

void CComboUI::SetNormalStateImage(LPCWSTR description) { SetImage(m_normalImage, description); }
void CComboUI::SetHotStateImage(LPCWSTR description) { SetImage(m_hotImage, description); }
void CComboUI::SetPushedStateImage(LPCWSTR description) { SetImage(m_pushedImage, description); }
void CComboUI::SetFocusedStateImage(LPCWSTR description) { SetImage(m_focusedImage, description); }
void CComboUI::SetDisabledStateImage(LPCWSTR description) { SetImage(m_disabledImage, description); }

void CComboUI::SetTextShown(bool shown)
{
    if (shown == m_showText)
        return;
    m_showText = shown;
    Redraw();
}

void CComboUI::SetTextInset(RECT inset)
{
    m_textPadding = inset;
    Redraw();
}

void CComboUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    bool firstChain = true;
    if (Is(name, L"textpadding"))
        SetTextInset(CAttributeValue::ReadRect(value));
    else if (Is(name, L"showtext"))
        SetTextShown(CAttributeValue::IsTrue(value));
    else if (Is(name, L"normalimage"))
        SetNormalStateImage(value);
    else if (Is(name, L"hotimage"))
        SetHotStateImage(value);
    else if (Is(name, L"pushedimage"))
        SetPushedStateImage(value);
    else if (Is(name, L"focusedimage"))
        SetFocusedStateImage(value);
    else if (Is(name, L"disabledimage"))
        SetDisabledStateImage(value);
    else if (Is(name, L"dropbox"))
        SetPopupListAttributes(value);
    else if (Is(name, L"dropboxsize"))
        m_dropBoxSize = CAttributeValue::ReadSize(value);
    else
        firstChain = false;
    if (firstChain) {
        // The names of the first group reach the container too (it ignores them).
        CContainerUI::ApplyAttribute(name, value);
        return;
    }
    // A combo expands no items (ExpandItemAt refuses), so "multiexpanding" is kept from the look.
    // It goes to the container, as do the names the look does not accept.
    if (Is(name, L"multiexpanding") || !ListItemLook::ApplyAttribute(m_look, *this, name, value))
        CContainerUI::ApplyAttribute(name, value);
}

// ---- Painting ------------------------------------------------------------------------

bool CComboUI::PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl)
{
    // Goes past the container's painting, so the items are not drawn as children of the closed
    // box; the selected one appears through PaintTextLayer.
    return CControlUI::PaintSelf(hdc, area, stopControl);
}

void CComboUI::PaintStateImage(HDC hdc)
{
    // Must come first, since the choice below reads the focus and disabled bits it brings up to
    // date.
    ControlStates::SyncFocusAndDisabled(*this, m_state);
    TUiImageDraw* chosen = nullptr;
    // The first match wins: a box that is both hot and focused gets the hot image. If no state
    // applies or its image cannot be drawn, the normal image is used.
    if (m_state & StateDisabled)
        chosen = &m_disabledImage;
    else if (m_state & StatePushed)
        chosen = &m_pushedImage;
    else if (m_state & StateHot)
        chosen = &m_hotImage;
    else if (m_state & StateFocused)
        chosen = &m_focusedImage;
    if (!chosen || !DrawSkinImage(hdc, *chosen))
        DrawSkinImage(hdc, m_normalImage);
}

void CComboUI::PaintTextLayer(HDC hdc)
{
    if (!m_showText || m_selected < 0)
        return;
    CControlUI* selected = GetChildAt(m_selected);
    if (!selected)
        return;
    const RECT rc = ControlStates::Deflate(m_itemRect, m_textPadding);
    if (IListItemUI* item = ListItemLook::ItemOf(selected)) {
        item->DrawItemText(hdc, rc);
        return;
    }
    // An item without the list item interface is painted whole, with its rectangle lent to the box
    // for the call. The old rectangle is put back because an open pop-up still relies on it for
    // the row.
    const RECT saved = selected->GetBounds();
    selected->SetBounds(rc, false);
    selected->Paint(hdc, rc, nullptr);
    selected->SetBounds(saved, false);
}

}  // namespace SkinUI
