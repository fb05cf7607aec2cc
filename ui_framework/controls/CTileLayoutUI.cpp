// CTileLayoutUI: the grid layout (see CTileLayoutUI.h). Owned like any
// container; UI thread only.
#include "ui_framework/controls/CTileLayoutUI.h"

#include <algorithm>
#include <cwchar>

#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/core/CAttributeValue.h"

namespace SkinUI {

namespace {

// Lays out its children in equal cells, row by row. The setters store the grid settings and
// request a layout; SetBounds then does the work in one pass. It derives the columns, the gap and
// the rows from the child area, shifts the cells by the current scroll positions, places each
// visible child, and hands the needed extent to FitScrollBars last. A scroll bar counts only while
// it exists and is visible.
bool Shown(const CScrollBarUI* bar) { return bar && bar->IsVisible(); }

}  // namespace

CTileLayoutUI::CTileLayoutUI() = default;

CTileLayoutUI::~CTileLayoutUI() = default;

LPCWSTR CTileLayoutUI::GetClassTag() const { return L"TileLayout"; }

LPVOID CTileLayoutUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"TileLayout") == 0)
        return static_cast<CTileLayoutUI*>(this);
    return CContainerUI::QueryInterfaceByName(name);
}

void CTileLayoutUI::SetItemSize(SIZE size)
{
    if (size.cx == m_itemSize.cx && size.cy == m_itemSize.cy)
        return;
    m_itemSize = size;
    MarkLayoutDirty();
}

void CTileLayoutUI::SetFixedColumns(int columns)
{
    // Negative values keep the earlier setting; 0 switches back to as many columns as fit.
    if (columns < 0)
        return;
    m_fixedColumns = columns;
    MarkLayoutDirty();
}

void CTileLayoutUI::SetChildVPadding(int padding)
{
    m_childVPadding = (std::max)(padding, 0);
    MarkLayoutDirty();
}

void CTileLayoutUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    if (wcscmp(name, L"itemsize") == 0)
        SetItemSize(CAttributeValue::ReadSize(value));
    else if (wcscmp(name, L"columns") == 0)
        SetFixedColumns(CAttributeValue::ReadInt(value));
    else if (wcscmp(name, L"childvpadding") == 0)
        SetChildVPadding(CAttributeValue::ReadInt(value));
    else
        CContainerUI::ApplyAttribute(name, value);
}

void CTileLayoutUI::SetBounds(RECT rect, bool redraw)
{
    CControlUI::SetBounds(rect, redraw);
    const RECT rc = GetChildArea();
    const int count = GetChildCount();
    if (count == 0) {
        FitScrollBars(rc, 0, 0);
        return;
    }

    CScrollBarUI* vbar = GetVerticalScrollBar();
    CScrollBarUI* hbar = GetHorizontalScrollBar();
    const int width = rc.right - rc.left;
    // The full width that can be scrolled through: a view 300 wide with a scroll range of 100
    // gives 400.
    const int scrollWidth = width + (Shown(hbar) ? hbar->GetRange() : 0);
    // An item narrower than 1 counts as 1: it divides the width.
    const int itemWidth = (std::max)(static_cast<int>(m_itemSize.cx), 1);
    const int itemHeight = static_cast<int>(m_itemSize.cy);

    // Cells in use run up to the last child placed in one: hidden and
    // floating children before it leave their cells empty.
    int cells = 0;
    for (int i = 0; i < count; ++i) {
        CControlUI* child = GetChildAt(i);
        if (child->IsVisible() && !child->IsFloat())
            cells = i + 1;
    }

    int gap = GetChildPadding();
    int neededWidth;
    if (m_fixedColumns == 0) {
        if (width < itemWidth) {
            m_columns = 1;
            neededWidth = itemWidth;
        } else {
            // Here the width holds at least one item, so there is at least one column. With no
            // child padding the rest goes between the columns: width 350 and items of 80 give 4
            // columns and a gap of (350 - 320) / 3 = 10.
            m_columns = width / itemWidth;
            neededWidth = width;
            if (m_columns < 2)
                gap = 0;
            else if (gap < 1)
                gap = (width - m_columns * itemWidth) / (m_columns - 1);
        }
    } else {
        m_columns = m_fixedColumns;
        if (m_columns < 2) {
            gap = 0;
        } else if (gap < 1) {
            // The scrollable width is spread only when the columns overflow the view; without a
            // visible bar both widths are equal. Width 300, range 100 and 4 columns of 90 (360)
            // use 400, so the gap is 40 / 3 = 13.
            const int spread = !Shown(hbar) || width < m_columns * itemWidth ? scrollWidth : width;
            gap = (spread - m_columns * itemWidth) / (m_columns - 1);
        }
        // Columns wider than the space give a negative gap, which would make the cells overlap.
        gap = (std::max)(gap, 0);
        // Fewer cells than columns need less width: 2 cells of 80 with a gap of 10 need 170, even
        // with 5 columns. No cells would give a negative width, hence the floor of 0.
        const int across = (std::min)(cells, m_columns);
        neededWidth = (std::max)(across * itemWidth + (across - 1) * gap, 0);
    }
    gap = (std::max)(gap, 0);
    m_columnGap = gap;
    // Rounds up: with 4 columns, 8 cells make 2 rows and 9 make 3.
    m_rows = cells == 0 ? 0 : (cells - 1) / m_columns + 1;
    const int neededHeight = (std::max)(m_rows * itemHeight + (m_rows - 1) * m_childVPadding, 0);

    const int scrollX = Shown(hbar) ? hbar->GetScrollPosition() : 0;
    const int scrollY = Shown(vbar) ? vbar->GetScrollPosition() : 0;
    const UINT align = GetChildAlign();
    const UINT valign = GetChildVAlign();
    for (int i = 0; i < count; ++i) {
        CControlUI* child = GetChildAt(i);
        if (!child->IsVisible())
            continue;
        if (child->IsFloat()) {
            SetFloatChildBounds(i);
            continue;
        }
        // The cell follows from the child index, not from a count of visible children: with 4
        // columns, index 5 is column 1 of row 1.
        const int x = rc.left + (itemWidth + gap) * (i % m_columns) - scrollX;
        const int y = rc.top + (itemHeight + m_childVPadding) * (i / m_columns) - scrollY;
        // The child's share of its cell inside its padding, at most its
        // maximum size, placed in that share by the child alignments.
        const RECT pad = child->GetPadding();
        const int innerWidth = itemWidth - pad.left - pad.right;
        const int innerHeight = itemHeight - pad.top - pad.bottom;
        // The floor of 0 keeps padding larger than the cell from giving a negative size.
        const int w = (std::max)((std::min)(innerWidth, child->GetMaxWidth()), 0);
        const int h = (std::max)((std::min)(innerHeight, child->GetMaxHeight()), 0);
        const int spareX = (std::max)(innerWidth - w, 0);
        const int spareY = (std::max)(innerHeight - h, 0);
        RECT cell;
        // An inner width of 80 and a maximum width of 50 leave 30 spare: centred moves the child
        // by 15, right-aligned by 30.
        cell.left = x + pad.left + (align == DT_CENTER ? spareX / 2 : align == DT_RIGHT ? spareX : 0);
        cell.top = y + pad.top + (valign == DT_VCENTER ? spareY / 2 : valign == DT_BOTTOM ? spareY : 0);
        cell.right = cell.left + w;
        cell.bottom = cell.top + h;
        child->SetBounds(cell, false);
    }

    FitScrollBars(rc, neededWidth, neededHeight);
}

}  // namespace SkinUI
