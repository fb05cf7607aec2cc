// CListHBoxElementUI: a container row laid out by the list's columns.
#include "ui_framework/controls/CListHBoxElementUI.h"

#include <cwchar>

#include "ui_framework/controls/ListItemLook.h"

namespace SkinUI {

LPCWSTR CListHBoxElementUI::GetClassTag() const { return L"ListHBoxElement"; }

LPVOID CListHBoxElementUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && std::wcscmp(name, L"ListHBoxElement") == 0)
        return this;
    return CListContainerElementUI::QueryInterfaceByName(name);
}

// Gives each visible, non-floating child the next column's horizontal span and the row's height,
// less the child's padding. Without an owner there are no columns, so the normal container layout
// is used.
void CListHBoxElementUI::SetBounds(RECT rc, bool redraw)
{
    if (!m_item.owner) {
        CListContainerElementUI::SetBounds(rc, redraw);
        return;
    }
    // Calls the base control, not the container, because the children are placed by column below.
    CControlUI::SetBounds(rc, redraw);
    TListItemLook* look = m_item.owner->GetItemLook();
    if (!look)
        return;
    int column = 0;
    for (int i = 0; i < m_children.GetSize(); ++i) {
        CControlUI* child = static_cast<CControlUI*>(m_children[i]);
        // A hidden child uses up no column: if the first of three is hidden, the second moves into
        // column 0.
        if (!child->IsVisible())
            continue;
        if (child->IsFloat()) {
            SetFloatChildBounds(i);
            continue;
        }
        const RECT pad = child->GetPadding();
        // Without columns every such child gets the whole row less its padding, so several
        // children overlap.
        if (look->columnCount <= 0) {
            child->SetBounds(RECT{rc.left + pad.left, rc.top + pad.top, rc.right - pad.right, rc.bottom - pad.bottom},
                             false);
            continue;
        }
        // Surplus children keep their old bounds. The loop goes on because a later floating child
        // still has to be placed.
        if (column >= look->columnCount)
            continue;
        RECT cell = {look->columnBounds[column].left + pad.left, rc.top + pad.top,
                     look->columnBounds[column].right - pad.right, rc.bottom - pad.bottom};
        // Leaves room for the line at the column's right edge; the last column has none. A column
        // from 100 to 200 with padding 2 and a line of 1 gives a cell from 102 to 197.
        if (look->vLineSize > 0 && column != look->columnCount - 1)
            cell.right -= look->vLineSize;
        child->SetBounds(cell, false);
        ++column;
    }
}

bool CListHBoxElementUI::PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl)
{
    TListItemLook* look = m_item.owner ? m_item.owner->GetItemLook() : nullptr;
    if (!look)
        return true;
    m_item.DrawBackground(hdc);
    // Lines are drawn between columns only, so three columns get two. Each is centred in the strip
    // the layout left free: a right edge of 200 and a size of 2 put it at 199.
    if (look->vLineSize > 0) {
        for (int c = 0; c + 1 < look->columnCount; ++c)
            ListItemLook::DrawColumnLine(hdc, *this, *look, look->columnBounds[c].right - look->vLineSize / 2,
                                         m_itemRect.top, m_itemRect.bottom);
    }
    return CContainerUI::PaintSelf(hdc, area, stopControl);
}

}  // namespace SkinUI
