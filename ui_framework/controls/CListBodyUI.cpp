// CListBodyUI: the rows of a list, laid out one under the other, scrolled (the
// header's columns scroll sideways with it) and painted with row numbers for
// the alternating background.
#include "ui_framework/controls/CListBodyUI.h"

#include <algorithm>

#include "ui_framework/controls/CListHeaderUI.h"
#include "ui_framework/controls/CListUI.h"
#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/controls/ListItemLook.h"

namespace SkinUI {

namespace {

bool Shown(const CScrollBarUI* bar) { return bar && bar->IsVisible(); }

// If low is above high, low wins: Clamp(5, 10, 3) gives 10. A row's minimum size therefore beats
// its maximum.
int Clamp(int value, int low, int high) { return (std::max)(low, (std::min)(value, high)); }

}  // namespace

CListBodyUI::CListBodyUI(CListUI* owner) : m_owner(owner) {}

CListBodyUI::~CListBodyUI() = default;

// Works in two passes: the first finds the widest row for the horizontal range, the second places
// the rows and adds up their height. The scroll bars are fitted last, because they need both
// totals.
void CListBodyUI::SetBounds(RECT rc, bool redraw)
{
    CControlUI::SetBounds(rc, redraw);
    const RECT inner = GetChildArea();
    CScrollBarUI* vbar = m_verticalScrollBar;
    CScrollBarUI* hbar = m_horizontalScrollBar;
    TListItemLook* look = m_owner ? m_owner->GetItemLook() : nullptr;

    SIZE avail = {inner.right - inner.left, inner.bottom - inner.top};
    if (Shown(hbar))
        avail.cx += hbar->GetRange();
    // With columns, the rows get exactly the span from the first column's left edge to the last
    // one's right edge. Columns from 10 to 310 make rows 300 wide, whatever the view's width or
    // the scroll range added above.
    if (look && look->columnCount > 0)
        avail.cx = look->columnBounds[look->columnCount - 1].right - look->columnBounds[0].left;
    const int gap = m_childPadding + (look ? look->hLineSize : 0);

    const int count = m_children.GetSize();
    int neededWidth = 0;
    for (int i = 0; i < count; ++i) {
        CControlUI* child = static_cast<CControlUI*>(m_children[i]);
        if (!child->IsVisible() || child->IsFloat())
            continue;
        SIZE size = child->MeasureSize(avail);
        const int width = Clamp((std::max)(size.cx, 0L), child->GetMinWidth(), child->GetMaxWidth());
        neededWidth = (std::max)(neededWidth, width);
    }
    CListHeaderUI* header = m_owner ? m_owner->GetListHeader() : nullptr;
    // A header with items replaces the width found from the rows, so a wide row cannot stretch the
    // horizontal range past the columns.
    if (header && header->GetChildCount() > 0)
        neededWidth = (std::max)(0L, header->MeasureSize(SIZE{inner.right - inner.left, inner.bottom - inner.top}).cx);

    // Positions are subtracted so that content moves up and left as the bars advance; rows above
    // the view get coordinates smaller than inner.top.
    int y = inner.top - (Shown(vbar) ? vbar->GetScrollPosition() : 0);
    const int x = inner.left - (Shown(hbar) ? hbar->GetScrollPosition() : 0);
    int remaining = avail.cy;
    int neededHeight = 0;
    int placed = 0;
    for (int i = 0; i < count; ++i) {
        CControlUI* child = static_cast<CControlUI*>(m_children[i]);
        if (!child->IsVisible())
            continue;
        // Floating rows are positioned on their own and take no space: they change neither y nor
        // the height total, and no gap is counted for them.
        if (child->IsFloat()) {
            SetFloatChildBounds(i);
            continue;
        }
        const RECT pad = child->GetPadding();
        remaining -= pad.top;
        // The remaining height drops below zero once the rows overflow the view: in a view 50
        // high, rows of 20 without gaps see 50, 30, 10 and then -10. The clamp on the measured
        // height below still keeps each row within its own limits.
        SIZE limited = {avail.cx - pad.left - pad.right, remaining};
        limited.cx = (std::min)(static_cast<int>(limited.cx), child->GetFixedWidth() > 0 ? child->GetFixedWidth() : child->GetMaxWidth());
        limited.cy =
            (std::min)(static_cast<int>(limited.cy), child->GetFixedHeight() > 0 ? child->GetFixedHeight() : child->GetMaxHeight());
        const int height = Clamp(child->MeasureSize(limited).cy, child->GetMinHeight(), child->GetMaxHeight());
        int width = child->GetMaxWidth();
        if (width == 0)
            width = avail.cx - pad.left - pad.right;
        width = (std::max)(width, 0);
        width = (std::min)(width, static_cast<int>(limited.cx));
        // The minimum is applied last, so it wins over the available space: a row limited to 100
        // with a minimum of 120 becomes 120 wide.
        width = (std::max)(width, child->GetMinWidth());
        child->SetBounds(RECT{x + pad.left, y + pad.top, x + pad.left + width, y + height + pad.top + pad.bottom},
                         false);
        y += height + gap + pad.top + pad.bottom;
        remaining -= height + gap + pad.bottom;
        neededHeight += height + pad.top + pad.bottom;
        ++placed;
    }
    // Gaps count only between rows: three rows of 20 with a gap of 1 need 62, although y has moved
    // on by 63.
    if (placed > 1)
        neededHeight += gap * (placed - 1);
    FitScrollBars(inner, neededWidth, neededHeight);
}

// The offset is read back after the base class has set it, so the columns move by the distance
// really scrolled, not by the one asked for. Going from 0 to 30 shifts them by 30; a purely
// vertical scroll leaves them alone.
void CListBodyUI::SetScrollOffset(SIZE offset)
{
    const SIZE before = GetScrollOffset();
    CVerticalLayoutUI::SetScrollOffset(offset);
    const SIZE after = GetScrollOffset();
    if (after.cx != before.cx && m_owner)
        m_owner->ShiftColumns(after.cx - before.cx);
}

// The owning list handles nearly all input. Only a wheel turn over the visible, enabled horizontal
// bar is used here, to scroll sideways; without an owner the plain control behaviour applies.
void CListBodyUI::HandleEvent(TUiEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_owner)
            m_owner->HandleEvent(event);
        else
            CControlUI::HandleEvent(event);
        return;
    }
    if (!m_owner) {
        CControlUI::HandleEvent(event);
        return;
    }
    if (event.Type == TUiEventType::ScrollWheel) {
        CScrollBarUI* hbar = m_horizontalScrollBar;
        if (Shown(hbar) && hbar->IsEnabled() && ::PtInRect(&hbar->GetBounds(), event.ptMouse)) {
            // The low word tells the direction, 0 for left and 1 for right. Other values fall
            // through to the list like a normal wheel event.
            const WORD direction = LOWORD(event.wParam);
            if (direction == 0) {
                m_owner->ScrollLineLeft();
                return;
            }
            if (direction == 1) {
                m_owner->ScrollLineRight();
                return;
            }
        }
    }
    m_owner->HandleEvent(event);
}

bool CListBodyUI::PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl)
{
    return ListItemLook::PaintRows(*this, hdc, area, stopControl, m_owner ? m_owner->GetItemLook() : nullptr);
}

}  // namespace SkinUI
