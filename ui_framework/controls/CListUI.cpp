// CListUI: the list box. This file holds the child routing that keeps the
// selection and row indices right, selection, expansion, input, attributes
// and the layout of header and body.
#include "ui_framework/controls/CListUI.h"

#include <algorithm>
#include <cwchar>

#include "ui_framework/controls/CListBodyUI.h"
#include "ui_framework/controls/CListHeaderUI.h"
#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/controls/ListItemLook.h"
#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

namespace {
// Presents a header and a scrolling body as one list. Child calls are routed by kind, columns to
// the header and rows to the body, so a row's index is its position in the body. The selected and
// expanded rows are held as indices; inserts, removals and moves correct them and mark the numbers
// stored in later rows stale, and RefreshItemIndices renumbers when a number is asked for. Keys,
// wheel and rows select through SelectItemAt. Layout derives the column bounds from the header
// items and stores them in m_look, where the rows read them.
bool Is(LPCWSTR a, LPCWSTR b) { return std::wcscmp(a, b) == 0; }
}  // namespace

CListUI::CListUI()
{
    m_body = new CListBodyUI(this);
    m_header = new CListHeaderUI();
    // The header may take the list's own AddChild, where AdoptHeader sees that it is already
    // m_header and puts it at position 0. The body has to go through the base class, because the
    // list's AddChild would route it into the body itself.
    AddChild(m_header);
    CContainerUI::AddChild(m_body);
}

CListUI::~CListUI() = default;

LPCWSTR CListUI::GetClassTag() const { return L"List"; }

LPVOID CListUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && Is(name, L"List"))
        return this;
    if (name && Is(name, L"IList"))
        return static_cast<IListUI*>(this);
    if (name && Is(name, L"IListOwner"))
        return static_cast<IListOwnerUI*>(static_cast<IListUI*>(this));
    return CVerticalLayoutUI::QueryInterfaceByName(name);
}

UINT CListUI::GetBehaviourFlags() const { return BehaviourTabStop; }

// ---- Child routing -----------------------------------------------------------

bool CListUI::IsHeaderItem(CControlUI* control) const
{
    LPCWSTR tag = control ? control->GetClassTag() : nullptr;
    return tag && std::wcsstr(tag, L"ListHeaderItem") != nullptr;
}

void CListUI::RefreshColumnCount()
{
    // The cap keeps loops that index columnBounds up to columnCount within kMaxListColumns
    // entries, however many items the header has.
    m_look.columnCount = m_header ? (std::min)(m_header->GetChildCount(), kMaxListColumns) : 0;
}

bool CListUI::AdoptHeader(CControlUI* header)
{
    // The new header takes over if there is none or if the present one has no items; m_header is
    // switched before the old one is removed, so it does not point at a removed control. A header
    // that has items stays m_header.
    if (header != m_header) {
        if (!m_header) {
            m_header = static_cast<CListHeaderUI*>(header->QueryInterfaceByName(L"ListHeader"));
        } else if (m_header->GetChildCount() == 0) {
            CListHeaderUI* old = m_header;
            m_header = static_cast<CListHeaderUI*>(header->QueryInterfaceByName(L"ListHeader"));
            CContainerUI::RemoveChild(old, false);
        }
    }
    RefreshColumnCount();
    return CContainerUI::InsertChild(header, 0);
}

void CListUI::MarkIndicesStale(int position)
{
    // Keeps the lowest position whose stored number may be wrong; INT_MAX means none. Stale from
    // 7, a removal at 3 gives 3, and a later insert at 5 leaves 3.
    m_staleFrom = (std::min)(m_staleFrom, (std::max)(position, 0));
}

void CListUI::RefreshItemIndices()
{
    if (m_staleFrom == INT_MAX)
        return;
    // The mark is reset before the walk, so an index request made during it returns at once
    // instead of starting another. A run of inserts costs one walk, made when an index is next
    // needed.
    const int from = m_staleFrom;
    m_staleFrom = INT_MAX;
    Renumber(from, m_body->GetChildCount() - 1);
}

void CListUI::Renumber(int from, int to)
{
    const int last = (std::min)(to, m_body->GetChildCount() - 1);
    for (int i = (std::max)(from, 0); i <= last; ++i) {
        if (IListItemUI* item = ListItemLook::ItemOf(m_body->GetChildAt(i)))
            item->SetItemIndex(i);
    }
}

CControlUI* CListUI::GetChildAt(int index) const { return m_body->GetChildAt(index); }

int CListUI::GetChildCount() const { return m_body->GetChildCount(); }

int CListUI::IndexOfChild(CControlUI* child) const
{
    // The number has a different base for each kind: a header is counted among the list's direct
    // children, a header item inside the header, and a row inside the body.
    if (child && child->QueryInterfaceByName(L"ListHeader"))
        return CContainerUI::IndexOfChild(child);
    if (IsHeaderItem(child))
        return m_header ? m_header->IndexOfChild(child) : -1;
    return m_body->IndexOfChild(child);
}

bool CListUI::AddChild(CControlUI* child)
{
    if (!child)
        return false;
    if (child->QueryInterfaceByName(L"ListHeader"))
        return AdoptHeader(child);
    if (IsHeaderItem(child)) {
        if (!m_header || !m_header->AddChild(child))
            return false;
        RefreshColumnCount();
        return true;
    }
    // The count before the add is the position the row will get, so an append leaves no numbers
    // stale.
    if (IListItemUI* item = ListItemLook::ItemOf(child)) {
        item->SetListOwner(this);
        item->SetItemIndex(m_body->GetChildCount());
    }
    return m_body->AddChild(child);
}

bool CListUI::InsertChild(CControlUI* child, int index)
{
    if (!child)
        return false;
    if (child->QueryInterfaceByName(L"ListHeader"))
        return AdoptHeader(child);
    if (IsHeaderItem(child)) {
        if (!m_header || !m_header->InsertChild(child, index))
            return false;
        RefreshColumnCount();
        return true;
    }
    if (!m_body->InsertChild(child, index))
        return false;
    if (IListItemUI* item = ListItemLook::ItemOf(child)) {
        item->SetListOwner(this);
        item->SetItemIndex(index);
    }
    // Rows after the insert position moved down by one, and the records follow: selected 4 with an
    // insert at 2 becomes 5. A record of -1 stays, being below any valid index.
    MarkIndicesStale(index + 1);
    if (m_selected >= index)
        ++m_selected;
    if (m_expanded >= index)
        ++m_expanded;
    return true;
}

bool CListUI::RemoveRowAt(int index, bool keepAlive)
{
    CControlUI* child = m_body->GetChildAt(index);
    if (!child)
        return false;
    // Whether kept or deleted later, the row no longer reports to the list: a
    // handler of its own "itemclick" may remove it while its press goes on.
    // Let go before the removal, which may delete it at once.
    if (IListItemUI* item = ListItemLook::ItemOf(child))
        item->ClearListOwner();
    if (!m_body->RemoveChildAt(index, keepAlive))
        return false;
    // Marked before a neighbour is selected below, because that row may ask for its index.
    MarkIndicesStale(index);
    if (m_expanded == index)
        m_expanded = -1;
    else if (m_expanded > index)
        --m_expanded;
    if (m_selected >= 0 && m_selected == index) {
        // Cleared first, because the old index now names another row, which SelectItemAt would
        // take as already selected. The search starts at the gap and runs backwards; if it finds
        // none, the list stays without a selection.
        m_selected = -1;
        SelectItemAt(FindSelectableChild(index, false), false, true);
    } else if (index < m_selected) {
        --m_selected;
    }
    return true;
}

bool CListUI::RemoveChild(CControlUI* child, bool keepAlive)
{
    if (!child)
        return false;
    if (child->QueryInterfaceByName(L"ListHeader") && CContainerUI::IndexOfChild(child) >= 0) {
        // The pointer is dropped before the removal, which may delete the header. With the column
        // count at 0, text rows fall back to one cell over their full width.
        if (child == m_header) {
            m_header = nullptr;
            m_look.columnCount = 0;
        }
        return CContainerUI::RemoveChild(child, keepAlive);
    }
    if (IsHeaderItem(child)) {
        if (!m_header || !m_header->RemoveChild(child, keepAlive))
            return false;
        RefreshColumnCount();
        return true;
    }
    const int index = m_body->IndexOfChild(child);
    if (index < 0)
        return false;
    return RemoveRowAt(index, keepAlive);
}

bool CListUI::RemoveChildAt(int index, bool keepAlive) { return RemoveRowAt(index, keepAlive); }

void CListUI::RemoveAllChildren()
{
    // The records are reset without a notification, and the rows are released before the body lets
    // them go. The header and its items stay.
    m_selected = -1;
    m_expanded = -1;
    m_staleFrom = INT_MAX;
    for (int i = 0; i < m_body->GetChildCount(); ++i) {
        if (IListItemUI* item = ListItemLook::ItemOf(m_body->GetChildAt(i)))
            item->ClearListOwner();
    }
    m_body->RemoveAllChildren();
}

void CListUI::FollowMovedRows(CControlUI* selected, CControlUI* expanded)
{
    // Has to run after MarkIndicesStale, so that the rows report their positions after the move
    // and not the numbers stored before it.
    if (IListItemUI* item = ListItemLook::ItemOf(selected))
        m_selected = item->GetItemIndex();
    if (IListItemUI* item = ListItemLook::ItemOf(expanded))
        m_expanded = item->GetItemIndex();
}

bool CListUI::MoveChildTo(CControlUI* child, int newIndex)
{
    if (!child)
        return false;
    if (child->QueryInterfaceByName(L"ListHeader"))
        return CContainerUI::MoveChildTo(child, newIndex);
    if (IsHeaderItem(child))
        return m_header && m_header->MoveChildTo(child, newIndex);
    const int from = m_body->IndexOfChild(child);
    if (from < 0)
        return false;
    if (from == newIndex)
        return true;
    // The selected and expanded rows are held by pointer over the move and then asked for their
    // new positions, so no index shift has to be worked out.
    CControlUI* selected = m_selected >= 0 ? m_body->GetChildAt(m_selected) : nullptr;
    CControlUI* expanded = m_expanded >= 0 ? m_body->GetChildAt(m_expanded) : nullptr;
    if (!m_body->MoveChildTo(child, newIndex))
        return false;
    MarkIndicesStale((std::min)(from, newIndex));
    FollowMovedRows(selected, expanded);
    return true;
}

bool CListUI::MoveChildrenTo(CControlUI* firstChild, int count, int newIndex)
{
    if (!firstChild || count < 0 || newIndex < 0)
        return false;
    if (firstChild->QueryInterfaceByName(L"ListHeader"))
        return CContainerUI::MoveChildrenTo(firstChild, count, newIndex);
    if (IsHeaderItem(firstChild))
        return m_header && m_header->MoveChildrenTo(firstChild, count, newIndex);
    const int from = m_body->IndexOfChild(firstChild);
    if (from < 0)
        return false;
    if (from == newIndex)
        return true;
    const int size = m_body->GetChildCount();
    // Both the old and the new place of the block must lie within the rows: with 10 rows, moving 4
    // to position 7 would end at 11 and is refused.
    if (from + count > size || newIndex + count > size)
        return false;
    CControlUI* selected = m_selected >= 0 ? m_body->GetChildAt(m_selected) : nullptr;
    CControlUI* expanded = m_expanded >= 0 ? m_body->GetChildAt(m_expanded) : nullptr;
    if (!m_body->MoveChildrenTo(firstChild, count, newIndex))
        return false;
    MarkIndicesStale((std::min)(from, newIndex));
    FollowMovedRows(selected, expanded);
    return true;
}

int CListUI::FindSelectableChild(int index, bool forward) const { return m_body->FindSelectableChild(index, forward); }

// ---- Selection and expansion ---------------------------------------------------

bool CListUI::SelectItemAt(int index, bool takeFocus, bool notify)
{
    // Also ends a recursion: a row told to select itself may call back with the index already
    // recorded.
    if (index == m_selected)
        return true;
    const int previous = m_selected;
    // The old row is deselected before the new one is looked at, so a refused index leaves the
    // list with no selection.
    if (m_selected >= 0) {
        if (IListItemUI* item = ListItemLook::ItemOf(m_body->GetChildAt(m_selected)))
            item->SelectItem(false, notify);
        m_selected = -1;
    }
    // A negative index clears the selection; the result is false and no "itemselect" is sent.
    if (index < 0)
        return false;
    CControlUI* control = m_body->GetChildAt(index);
    IListItemUI* item = ListItemLook::ItemOf(control);
    if (!control || !control->IsVisible() || !control->IsEnabled() || !item)
        return false;
    // Recorded before the row is told, so that its call back finds the index equal, and withdrawn
    // again if the row refuses.
    m_selected = index;
    if (!item->SelectItem(true, notify)) {
        m_selected = -1;
        return false;
    }
    EnsureItemVisible(index);
    if (takeFocus)
        control->TakeFocus();
    if (m_manager && notify)
        m_manager->SendNotification(this, L"itemselect", index, previous);
    return true;
}

bool CListUI::ExpandItemAt(int index, bool expand)
{
    if (m_expanding) {
        // An item called back from its own ExpandItem while this list changes
        // it: only the record follows.
        if (expand)
            m_expanded = index;
        else if (m_expanded == index)
            m_expanded = -1;
        return true;
    }
    m_expanding = true;
    // Unless several rows may be expanded, the earlier one is collapsed first; expanding the row
    // already expanded skips this. With multiExpanding set, m_expanded names at most the latest
    // one, not the whole set.
    if (m_expanded >= 0 && !m_look.multiExpanding && !(expand && m_expanded == index)) {
        if (IListItemUI* item = ListItemLook::ItemOf(m_body->GetChildAt(m_expanded)))
            item->ExpandItem(false);
        m_expanded = -1;
    }
    bool result = true;
    if (expand) {
        CControlUI* control = m_body->GetChildAt(index);
        IListItemUI* item = ListItemLook::ItemOf(control);
        if (!control || !control->IsVisible() || !item) {
            result = false;
        } else {
            m_expanded = index;
            if (!item->ExpandItem(true)) {
                m_expanded = -1;
                result = false;
            }
        }
    } else if (m_expanded == index) {
        if (IListItemUI* item = ListItemLook::ItemOf(m_body->GetChildAt(index)))
            item->ExpandItem(false);
        m_expanded = -1;
    }
    m_expanding = false;
    if (result)
        MarkLayoutDirty();
    return result;
}

void CListUI::EnsureItemVisible(int index)
{
    if (m_selected < 0)
        return;
    CControlUI* control = m_body->GetChildAt(index);
    if (!control)
        return;
    const RECT item = control->GetBounds();
    RECT area = m_body->GetBounds();
    const RECT inset = m_body->GetInset();
    area.left += inset.left;
    area.top += inset.top;
    area.right -= inset.right;
    area.bottom -= inset.bottom;
    CScrollBarUI* hbar = m_body->GetHorizontalScrollBar();
    if (hbar && hbar->IsVisible())
        area.bottom -= hbar->GetFixedHeight();
    if (item.top >= area.top && item.bottom < area.bottom)
        return;
    // Finds the smallest scroll that shows the row: in an area from 100 to 300, a row at 290 to
    // 320 gives 20 and one at 80 to 110 gives -20. For a row that sticks out at both ends the
    // second test wins and the bottom is aligned.
    int dy = 0;
    if (item.top < area.top)
        dy = item.top - area.top;
    if (item.bottom > area.bottom)
        dy = item.bottom - area.bottom;
    ScrollBy(0, dy);
}

void CListUI::ScrollBy(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    SIZE offset = m_body->GetScrollOffset();
    m_body->SetScrollOffset(SIZE{offset.cx + dx, offset.cy + dy});
}

// ---- Input ---------------------------------------------------------------------

// A key or wheel step that finds no row to go to (the rows past the selection
// are disabled, say) keeps the selection and sends nothing.
void CListUI::MoveSelectionTo(int index)
{
    if (index >= 0)
        SelectItemAt(index, true, true);
}

void CListUI::HandleEvent(TUiEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_parent)
            m_parent->HandleEvent(event);
        else
            CVerticalLayoutUI::HandleEvent(event);
        return;
    }
    switch (event.Type) {
    case TUiEventType::SetFocus:
        m_focused = true;
        return;
    case TUiEventType::KillFocus:
        m_focused = false;
        return;
    case TUiEventType::KeyDown:
        if (IsKeyboardEnabled() && IsEnabled()) {
            switch (event.chKey) {
            case VK_UP:
                MoveSelectionTo(FindSelectableChild(m_selected - 1, false));
                break;
            case VK_DOWN:
                // The search starts beside the selection. With none, m_selected is -1, so Down
                // starts at row 0.
                MoveSelectionTo(FindSelectableChild(m_selected + 1, true));
                break;
            case VK_PRIOR:
                ScrollPageUp();
                break;
            case VK_NEXT:
                ScrollPageDown();
                break;
            case VK_HOME:
                MoveSelectionTo(FindSelectableChild(0, false));
                break;
            case VK_END:
                // The last row that can be selected, searching back from the end.
                MoveSelectionTo(FindSelectableChild(GetChildCount() - 1, false));
                break;
            case VK_RETURN:
                if (m_selected >= 0)
                    if (CControlUI* control = GetChildAt(m_selected))
                        control->Trigger();
                break;
            default:
                break;
            }
            return;
        }
        break;
    case TUiEventType::ScrollWheel:
        if (IsEnabled()) {
            // The low word carries the step: 0 is up, 1 is down, and other values go to the base
            // class. With m_scrollSelect the wheel moves the selection instead of the view.
            const WORD direction = LOWORD(event.wParam);
            if (direction == 0) {
                if (m_scrollSelect)
                    MoveSelectionTo(FindSelectableChild(m_selected - 1, false));
                else
                    ScrollLineUp();
                return;
            }
            if (direction == 1) {
                if (m_scrollSelect)
                    MoveSelectionTo(FindSelectableChild(m_selected + 1, true));
                else
                    ScrollLineDown();
                return;
            }
        }
        break;
    default:
        break;
    }
    CVerticalLayoutUI::HandleEvent(event);
}

// ---- Attributes ---------------------------------------------------------------------

void CListUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    // Header names are tried first, then the look's attributes; a name that neither knows reaches
    // the base class.
    if (Is(name, L"header")) {
        if (m_header)
            m_header->SetVisible(!Is(value, L"hidden"));
    } else if (Is(name, L"headerbkimage")) {
        if (m_header)
            m_header->SetBkImage(value);
    } else if (Is(name, L"scrollselect")) {
        m_scrollSelect = CAttributeValue::IsTrue(value);
    } else if (!ListItemLook::ApplyAttribute(m_look, *this, name, value)) {
        CVerticalLayoutUI::ApplyAttribute(name, value);
    }
}

// ---- Layout ---------------------------------------------------------------------------

void CListUI::PlaceColumns(int left, int right, bool placeHeader)
{
    if (!m_header)
        return;
    RefreshColumnCount();
    const bool hidden = !m_header->IsVisible();
    const int count = m_header->GetChildCount();
    // Items of a hidden header would count as invisible and be skipped below, yet the rows still
    // need their columns. The items are therefore shown for the length of this call and hidden
    // again at its end.
    if (hidden) {
        for (int i = count - 1; i >= 0; --i)
            m_header->GetChildAt(i)->SetParentVisible(true);
    }
    if (placeHeader)
        m_header->SetBounds(RECT{left, 0, right, 0}, false);
    const int cx = m_body->GetScrollOffset().cx;
    for (int i = 0; i < m_look.columnCount; ++i) {
        CControlUI* item = m_header->GetChildAt(i);
        if (!item->IsVisible() || item->IsFloat())
            continue;
        // The columns follow the body's horizontal scroll: at offset 30 an item from 100 to 200
        // moves to 70 to 170.
        if (cx > 0) {
            RECT rc = item->GetBounds();
            ::OffsetRect(&rc, -cx, 0);
            item->SetBounds(rc, false);
        }
        m_look.columnBounds[i] = item->GetBounds();
    }
    if (hidden) {
        for (int i = 0; i < count; ++i)
            m_header->GetChildAt(i)->SetParentVisible(false);
    }
}

void CListUI::SetBounds(RECT rc, bool redraw)
{
    // Columns are placed before the body, because text rows measure themselves from columnBounds
    // when the body is laid out.
    PlaceColumns(rc.left + m_inset.left, rc.right - m_inset.right, true);

    CControlUI::SetBounds(rc, redraw);
    RECT client = {rc.left + m_inset.left, rc.top + m_inset.top, rc.right - m_inset.right, rc.bottom - m_inset.bottom};
    int top = client.top;
    if (m_header && m_header->IsVisible()) {
        int height = m_header->GetFixedHeight();
        if (height == 0)
            height = m_header->MeasureSize(SIZE{client.right - client.left, client.bottom - client.top}).cy;
        m_header->SetBounds(RECT{client.left, top, client.right, top + height}, false);
        top += height;
    }
    // With a client height of 20 and a header of 24, the body gets zero height below the header
    // instead of a bottom above its top.
    m_body->SetBounds(RECT{client.left, top, client.right, (std::max)(static_cast<LONG>(top), client.bottom)}, false);

    const RECT& now = m_itemRect;
    // Run again once the body is placed, when its scroll offset may have changed. A visible header
    // got its bounds above, so only a hidden one is placed here.
    PlaceColumns(now.left + m_inset.left, now.right - m_inset.right, m_header && !m_header->IsVisible());
}

void CListUI::MoveBy(int dx, int dy, bool redraw)
{
    CVerticalLayoutUI::MoveBy(dx, dy, redraw);
    // A hidden header is moved separately, so that its items, the source of columnBounds, stay
    // aligned with the list.
    if (m_header && !m_header->IsVisible())
        m_header->MoveBy(dx, dy, false);
}

void CListUI::ShiftColumns(int dx)
{
    if (!m_header)
        return;
    RefreshColumnCount();
    for (int i = 0; i < m_look.columnCount; ++i) {
        CControlUI* item = m_header->GetChildAt(i);
        if (!item->IsVisible() || item->IsFloat())
            continue;
        // A positive dx moves the columns left: 15 takes an item from 100 to 200 to 85 to 185.
        // PlaceColumns works from the whole scroll offset, this from a change alone, so the two
        // must not both apply the same step.
        item->MoveBy(-dx, 0, false);
        m_look.columnBounds[i] = item->GetBounds();
    }
    m_header->Redraw();
}

// ---- Forwarded to the body -----------------------------------------------------------

int CListUI::GetChildPadding() const { return m_body->GetChildPadding(); }
// The padding and scroll calls from here on go to the body, which holds the offset and the bars,
// so callers can treat the list itself as the scrolling container.
void CListUI::SetChildPadding(int padding) { m_body->SetChildPadding(padding); }
SIZE CListUI::GetScrollOffset() const { return m_body->GetScrollOffset(); }
SIZE CListUI::GetScrollExtent() const { return m_body->GetScrollExtent(); }
void CListUI::SetScrollOffset(SIZE offset) { m_body->SetScrollOffset(offset); }
void CListUI::ScrollLineUp() { m_body->ScrollLineUp(); }
void CListUI::ScrollLineDown() { m_body->ScrollLineDown(); }
void CListUI::ScrollPageUp() { m_body->ScrollPageUp(); }
void CListUI::ScrollPageDown() { m_body->ScrollPageDown(); }
void CListUI::ScrollToTop() { m_body->ScrollToTop(); }
void CListUI::ScrollToBottom() { m_body->ScrollToBottom(); }
void CListUI::ScrollLineLeft() { m_body->ScrollLineLeft(); }
void CListUI::ScrollLineRight() { m_body->ScrollLineRight(); }
void CListUI::ScrollPageLeft() { m_body->ScrollPageLeft(); }
void CListUI::ScrollPageRight() { m_body->ScrollPageRight(); }
void CListUI::ScrollToLeftEnd() { m_body->ScrollToLeftEnd(); }
void CListUI::ScrollToRightEnd() { m_body->ScrollToRightEnd(); }
void CListUI::ConfigureScrollBars(bool vertical, bool horizontal) { m_body->ConfigureScrollBars(vertical, horizontal); }
CScrollBarUI* CListUI::GetVerticalScrollBar() const { return m_body->GetVerticalScrollBar(); }
CScrollBarUI* CListUI::GetHorizontalScrollBar() const { return m_body->GetHorizontalScrollBar(); }

}  // namespace SkinUI
