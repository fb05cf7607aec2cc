// CTabLayoutUI: one page at a time (see CTabLayoutUI.h). Owned like any
// container; UI thread only.
#include "ui_framework/controls/CTabLayoutUI.h"

#include <algorithm>
#include <cwchar>

#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

// Keeps one child visible as the current page and lays it out over the inner area. m_currentPage
// ties the methods together: adding, inserting and removing children adjust it so that it keeps
// naming the same page, and SelectPage moves it. Selection works by switching the children's
// visibility, and SetBounds then places just what is visible. Changes of the shown page mark the
// parent layout dirty so that the new page gets its bounds.
CTabLayoutUI::CTabLayoutUI() = default;

CTabLayoutUI::~CTabLayoutUI() = default;

LPCWSTR CTabLayoutUI::GetClassTag() const { return L"TabLayout"; }

LPVOID CTabLayoutUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"TabLayout") == 0)
        return static_cast<CTabLayoutUI*>(this);
    return CContainerUI::QueryInterfaceByName(name);
}

// A page's own visibility is read before it is added: a hidden tab layout
// hides what it adopts, and that must not cost the page its selection.
bool CTabLayoutUI::AddChild(CControlUI* child)
{
    const bool visible = child && child->IsVisible();
    if (!CContainerUI::AddChild(child))
        return false;
    // The first visible child becomes the page when there is none; a child that arrives hidden
    // leaves the index at -1 for a later one to take.
    if (m_currentPage == -1 && visible)
        m_currentPage = IndexOfChild(child);
    else
        child->SetVisible(false);
    return true;
}

// With page 1 current, an insert at 1 pushes that page to 2 and the index follows, while an insert
// at 2 leaves it alone.
bool CTabLayoutUI::InsertChild(CControlUI* child, int index)
{
    const bool visible = child && child->IsVisible();
    if (!CContainerUI::InsertChild(child, index))
        return false;
    if (m_currentPage == -1 && visible) {
        m_currentPage = index;
        return true;
    }
    // The new child is not the current page: it waits hidden, and a page
    // inserted before the current one moves the current index with it.
    if (m_currentPage != -1 && index <= m_currentPage)
        ++m_currentPage;
    child->SetVisible(false);
    return true;
}

bool CTabLayoutUI::RemoveChild(CControlUI* child, bool keepAlive)
{
    // The index must be read before the removal, as the child can't be found in the list
    // afterwards.
    const int index = IndexOfChild(child);
    if (!CContainerUI::RemoveChild(child, keepAlive))
        return false;
    if (index == m_currentPage) {
        if (GetChildCount() > 0) {
            // The first remaining child takes over, wherever the removed page stood, and no
            // "tabselect" is sent.
            m_currentPage = 0;
            GetChildAt(0)->SetVisible(true);
        } else {
            m_currentPage = -1;
        }
        MarkParentLayoutDirty();
    } else if (index < m_currentPage) {
        // Pages behind the removed one move down: with page 3 current, removing page 1 makes it
        // page 2.
        --m_currentPage;
    }
    return true;
}

void CTabLayoutUI::RemoveAllChildren()
{
    m_currentPage = -1;
    CContainerUI::RemoveAllChildren();
    MarkParentLayoutDirty();
}

bool CTabLayoutUI::SelectPage(int index, bool notify)
{
    if (index < 0 || index >= GetChildCount())
        return false;
    // Selecting the current page again succeeds without a notification or a change of focus.
    if (index == m_currentPage)
        return true;
    const int previous = m_currentPage;
    m_currentPage = index;
    for (int i = 0; i < GetChildCount(); ++i) {
        CControlUI* page = GetChildAt(i);
        if (i == index) {
            page->SetVisible(true);
            page->TakeFocus();
        } else {
            page->SetVisible(false);
        }
    }
    MarkParentLayoutDirty();
    if (m_manager) {
        m_manager->MoveFocusToNextTabStop(true);
        // Sent last, when visibility, focus and m_currentPage already reflect the new page, so a
        // handler can query them.
        if (notify)
            m_manager->SendNotification(this, L"tabselect", static_cast<WPARAM>(index), static_cast<LPARAM>(previous));
    }
    return true;
}

bool CTabLayoutUI::SelectPage(CControlUI* page, bool notify)
{
    const int index = IndexOfChild(page);
    return index >= 0 && SelectPage(index, notify);
}

void CTabLayoutUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    // The index is checked against the children present at this moment, so the pages must be added
    // before the attribute is applied; otherwise nothing is selected.
    if (name && value && wcscmp(name, L"selectedid") == 0)
        SelectPage(CAttributeValue::ReadInt(value), true);
    CContainerUI::ApplyAttribute(name, value);
}

void CTabLayoutUI::SetBounds(RECT rect, bool redraw)
{
    // Calls CControlUI rather than the container's version, because the loop below places the
    // children itself.
    CControlUI::SetBounds(rect, redraw);
    RECT rc = m_itemRect;
    rc.left += m_inset.left;
    rc.top += m_inset.top;
    rc.right -= m_inset.right;
    rc.bottom -= m_inset.bottom;

    for (int i = 0; i < GetChildCount(); ++i) {
        CControlUI* child = GetChildAt(i);
        if (!child->IsVisible())
            continue;
        // Tested before the page index, so a visible floating child is placed even if it isn't the
        // current page.
        if (child->IsFloat()) {
            SetFloatChildBounds(i);
            continue;
        }
        if (i != m_currentPage)
            continue;
        const RECT pad = child->GetPadding();
        RECT area = rc;
        area.left += pad.left;
        area.top += pad.top;
        area.right -= pad.right;
        area.bottom -= pad.bottom;
        const int areaWidth = (std::max)(static_cast<int>(area.right - area.left), 0);
        const int areaHeight = (std::max)(static_cast<int>(area.bottom - area.top), 0);
        SIZE size = child->MeasureSize(SIZE{areaWidth, areaHeight});
        // A measured size of 0 means fill the area. With 300 pixels inside the inset and a padding
        // of 10 on both sides, the page gets 280.
        if (size.cx == 0)
            size.cx = areaWidth;
        if (size.cy == 0)
            size.cy = areaHeight;
        // The maximum is applied last and so wins over a larger minimum. A page cut down by it
        // stays at the top left of the area.
        size.cx = (std::min)((std::max)(static_cast<int>(size.cx), child->GetMinWidth()), child->GetMaxWidth());
        size.cy = (std::min)((std::max)(static_cast<int>(size.cy), child->GetMinHeight()), child->GetMaxHeight());
        child->SetBounds(RECT{area.left, area.top, area.left + size.cx, area.top + size.cy}, false);
    }
}

}  // namespace SkinUI
