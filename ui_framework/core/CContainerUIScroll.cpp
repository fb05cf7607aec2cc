// CContainerUI, scrolling half: the container's two optional scroll bars, its
// scroll offset (the content is scrolled by moving the children), the twelve
// scroll steps of keys and wheel, and FitScrollBars, which layouts call after
// measuring their content to show, hide, place and range the bars. The bars
// are owned by the container. UI thread only.
#include <cstdlib>

#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

namespace {

// A missing bar and a hidden one count alike, so callers read the position, range or thickness
// only of a bar that takes part in the layout.
bool Shown(const CScrollBarUI* bar) { return bar && bar->IsVisible(); }

// The smallest move that brings the span [first, last) into [from, to); a span
// longer than that shows its start.
int SpanIntoView(int first, int last, int from, int to)
{
    // With a window of 0 to 100, a span of 120 to 140 gives 40 and a span of -30 to -10 gives -30.
    // The span 50 to 250 is too long: its end asks for 150, then the start check turns that into
    // 50.
    int move = 0;
    if (last > to)
        move = last - to;
    // The start is tested after the move found for the end, so it has the last word when both
    // cannot fit.
    if (first - move < from)
        move = first - from;
    return move;
}

}  // namespace

// An axis without a shown bar reports 0.
SIZE CContainerUI::GetScrollOffset() const
{
    SIZE sz = {};
    if (Shown(m_horizontalScrollBar))
        sz.cx = m_horizontalScrollBar->GetScrollPosition();
    if (Shown(m_verticalScrollBar))
        sz.cy = m_verticalScrollBar->GetScrollPosition();
    return sz;
}

SIZE CContainerUI::GetScrollExtent() const
{
    SIZE sz = {};
    if (Shown(m_horizontalScrollBar))
        sz.cx = m_horizontalScrollBar->GetRange();
    if (Shown(m_verticalScrollBar))
        sz.cy = m_verticalScrollBar->GetRange();
    return sz;
}

// Moves the bars first and then the children by the distance the bars really went. A component for
// an axis without a shown bar is ignored.
void CContainerUI::SetScrollOffset(SIZE offset)
{
    int dx = 0;
    int dy = 0;
    if (Shown(m_verticalScrollBar)) {
        const int old = m_verticalScrollBar->GetScrollPosition();
        m_verticalScrollBar->SetScrollPosition(offset.cy, true);
        // The position is read back because the bar may settle on another value than the one asked
        // for; using the request itself would let children and bar drift apart.
        dy = m_verticalScrollBar->GetScrollPosition() - old;
    }
    if (Shown(m_horizontalScrollBar)) {
        const int old = m_horizontalScrollBar->GetScrollPosition();
        m_horizontalScrollBar->SetScrollPosition(offset.cx, true);
        dx = m_horizontalScrollBar->GetScrollPosition() - old;
    }
    if (dx == 0 && dy == 0)
        return;
    for (int i = 0; i < m_children.GetSize(); ++i) {
        CControlUI* child = static_cast<CControlUI*>(m_children[i]);
        // The content moves against the offset: 30 further down puts each moved child 30 higher.
        // Floating children keep their place, and hidden ones are left to the layout that is
        // requested when they are shown.
        if (child->IsVisible() && !child->IsFloat())
            child->MoveBy(-dx, -dy, false);
    }
    // The children were moved without repainting, so this one call covers them together.
    Redraw();
}

void CContainerUI::ScrollRectIntoView(const RECT& rc)
{
    CScrollBarUI* vertical = GetVerticalScrollBar();
    CScrollBarUI* horizontal = GetHorizontalScrollBar();
    if (!Shown(vertical) && !Shown(horizontal))
        return;
    const RECT area = GetChildArea();
    const int dy = Shown(vertical) ? SpanIntoView(rc.top, rc.bottom, area.top, area.bottom) : 0;
    const int dx = Shown(horizontal) ? SpanIntoView(rc.left, rc.right, area.left, area.right) : 0;
    if (dx == 0 && dy == 0)
        return;
    // The moves are relative, so they are added to the current offset. With a visible part of 0 to
    // 100, an offset of 50 and a rectangle at 120 to 140, the move is 40 and the new offset 90,
    // which brings the rectangle to 80 to 100.
    const SIZE offset = GetScrollOffset();
    SetScrollOffset(SIZE{offset.cx + dx, offset.cy + dy});
}

// A scroll unit above 1 set on the bar wins. Otherwise the step is the default font's height plus
// 8, so a height of 16 gives 24; without a manager or a font entry it is 8.
int CContainerUI::VerticalLineStep() const
{
    int step = 8;
    if (m_manager) {
        TUiFont* font = m_manager->GetDefaultFontEntry();
        step = (font ? font->tm.tmHeight : 0) + 8;
    }
    if (m_verticalScrollBar && m_verticalScrollBar->GetScrollUnit() > 1)
        step = m_verticalScrollBar->GetScrollUnit();
    return step;
}

int CContainerUI::HorizontalLineStep() const
{
    int step = 8;
    // A unit of 1 or less counts as not set and leaves the step at 8.
    if (m_horizontalScrollBar && m_horizontalScrollBar->GetScrollUnit() > 1)
        step = m_horizontalScrollBar->GetScrollUnit();
    return step;
}

void CContainerUI::ScrollLineUp()
{
    SIZE sz = GetScrollOffset();
    // The result may be negative here; SetScrollOffset moves the children only as far as the bar
    // follows.
    sz.cy -= VerticalLineStep();
    SetScrollOffset(sz);
}

void CContainerUI::ScrollLineDown()
{
    SIZE sz = GetScrollOffset();
    sz.cy += VerticalLineStep();
    SetScrollOffset(sz);
}

void CContainerUI::ScrollPageUp()
{
    SIZE sz = GetScrollOffset();
    // A page is the height in which children show: 300 high with insets of 10 and 10 and a
    // horizontal bar of 16 gives 264.
    int page = (m_itemRect.bottom - m_itemRect.top) - m_inset.top - m_inset.bottom;
    if (Shown(m_horizontalScrollBar))
        page -= m_horizontalScrollBar->GetFixedHeight();
    sz.cy -= page;
    SetScrollOffset(sz);
}

void CContainerUI::ScrollPageDown()
{
    SIZE sz = GetScrollOffset();
    int page = (m_itemRect.bottom - m_itemRect.top) - m_inset.top - m_inset.bottom;
    if (Shown(m_horizontalScrollBar))
        page -= m_horizontalScrollBar->GetFixedHeight();
    sz.cy += page;
    SetScrollOffset(sz);
}

void CContainerUI::ScrollToTop()
{
    SIZE sz = GetScrollOffset();
    sz.cy = 0;
    SetScrollOffset(sz);
}

void CContainerUI::ScrollToBottom()
{
    SIZE sz = GetScrollOffset();
    // The range is the content size less the visible size (see FitScrollBars), so it is also the
    // offset at which the end of the content shows.
    sz.cy = GetScrollExtent().cy;
    SetScrollOffset(sz);
}

void CContainerUI::ScrollLineLeft()
{
    SIZE sz = GetScrollOffset();
    sz.cx -= HorizontalLineStep();
    SetScrollOffset(sz);
}

void CContainerUI::ScrollLineRight()
{
    SIZE sz = GetScrollOffset();
    sz.cx += HorizontalLineStep();
    SetScrollOffset(sz);
}

void CContainerUI::ScrollPageLeft()
{
    SIZE sz = GetScrollOffset();
    int page = (m_itemRect.right - m_itemRect.left) - m_inset.left - m_inset.right;
    // Here the vertical bar is the one that takes room, since it narrows the page.
    if (Shown(m_verticalScrollBar))
        page -= m_verticalScrollBar->GetFixedWidth();
    sz.cx -= page;
    SetScrollOffset(sz);
}

void CContainerUI::ScrollPageRight()
{
    SIZE sz = GetScrollOffset();
    int page = (m_itemRect.right - m_itemRect.left) - m_inset.left - m_inset.right;
    if (Shown(m_verticalScrollBar))
        page -= m_verticalScrollBar->GetFixedWidth();
    sz.cx += page;
    SetScrollOffset(sz);
}

void CContainerUI::ScrollToLeftEnd()
{
    SIZE sz = GetScrollOffset();
    sz.cx = 0;
    SetScrollOffset(sz);
}

void CContainerUI::ScrollToRightEnd()
{
    SIZE sz = GetScrollOffset();
    sz.cx = GetScrollExtent().cx;
    SetScrollOffset(sz);
}

// Creates or destroys bars until they match the two flags. A bar that already exists and is still
// wanted is kept as it is, and calling without arguments removes both.
void CContainerUI::ConfigureScrollBars(bool vertical, bool horizontal)
{
    if (vertical && !m_verticalScrollBar) {
        m_verticalScrollBar = new CScrollBarUI;  // owned by this container
        m_verticalScrollBar->SetRange(0);
        m_verticalScrollBar->SetOwner(this);
        m_verticalScrollBar->AttachManager(m_manager, this, false);
        if (m_manager) {
            if (LPCWSTR defaults = m_manager->GetClassDefaults(L"VScrollBar"))
                m_verticalScrollBar->ApplyAttributeList(defaults);
        }
    } else if (!vertical && m_verticalScrollBar) {
        // The member is cleared before Destroy, so that code run during the destruction does not
        // reach the dying bar through this container.
        CControlUI* bar = m_verticalScrollBar;
        m_verticalScrollBar = nullptr;
        bar->Destroy();
    }
    if (horizontal && !m_horizontalScrollBar) {
        m_horizontalScrollBar = new CScrollBarUI;  // owned by this container
        m_horizontalScrollBar->SetRange(0);
        m_horizontalScrollBar->SetHorizontal(true);
        m_horizontalScrollBar->SetOwner(this);
        m_horizontalScrollBar->AttachManager(m_manager, this, false);
        if (m_manager) {
            if (LPCWSTR defaults = m_manager->GetClassDefaults(L"HScrollBar"))
                m_horizontalScrollBar->ApplyAttributeList(defaults);
        }
    } else if (!horizontal && m_horizontalScrollBar) {
        CControlUI* bar = m_horizontalScrollBar;
        m_horizontalScrollBar = nullptr;
        bar->Destroy();
    }
    // Adding or removing a bar can change the room left for the children.
    MarkLayoutDirty();
}

CScrollBarUI* CContainerUI::GetVerticalScrollBar() const { return m_verticalScrollBar; }

CScrollBarUI* CContainerUI::GetHorizontalScrollBar() const { return m_horizontalScrollBar; }

void CContainerUI::Relayout(bool redraw)
{
    // SetBounds adds the parent's origin for a floating control, so it needs the relative
    // rectangle. With the parent at 100 and this control at 120, passing 20 keeps it in place
    // while passing 120 would shift it to 220.
    SetBounds(IsFloat() ? GetRelativeBounds() : GetBounds(), redraw);
}

// Expects rc without the thickness of the bars visible at the time of the call, because bars are
// placed along its outer edges. Showing or hiding a bar changes that room, so the container is
// laid out again, which can lead back into this method.
void CContainerUI::FitScrollBars(RECT rc, int cxRequired, int cyRequired)
{
    CScrollBarUI* vbar = m_verticalScrollBar;
    CScrollBarUI* hbar = m_horizontalScrollBar;
    if (!vbar && !hbar)
        return;

    // One bar: the same steps along either axis.
    if (!vbar || !hbar) {
        CScrollBarUI* bar = vbar ? vbar : hbar;
        const bool vertical = bar == vbar;
        const int required = vertical ? cyRequired : cxRequired;
        const int extent = vertical ? rc.bottom - rc.top : rc.right - rc.left;
        if (required > extent && !bar->IsVisible()) {
            bar->SetVisible(true);
            // Content of 500 in an extent of 300 gives a range of 200.
            bar->SetRange(required - extent);
            bar->SetScrollPosition(0, true);
            // The nested layout may find that the content now fits. The flag stops it from hiding
            // the bar just shown, which could make the two states alternate without end.
            m_fittingScrollBars = true;
            Relayout(true);
            m_fittingScrollBars = false;
            return;
        }
        if (!bar->IsVisible())
            return;
        const int r = required - extent;
        if (r < 1 && !m_fittingScrollBars) {
            bar->SetVisible(false);
            bar->SetScrollPosition(0, true);
            bar->SetRange(0);
            Relayout(true);
            return;
        }
        if (vertical)
            bar->SetBounds(RECT{rc.right, rc.top, rc.right + bar->GetFixedWidth(), rc.bottom}, false);
        else
            bar->SetBounds(RECT{rc.left, rc.bottom, rc.right, rc.bottom + bar->GetFixedHeight()}, false);
        if (bar->GetRange() != r) {
            const int oldPos = bar->GetScrollPosition();
            bar->SetRange(std::abs(r));
            if (bar->GetRange() == 0) {
                bar->SetVisible(false);
                bar->SetScrollPosition(0, true);
            }
            // A smaller range can pull the position back. The children were placed with the old
            // offset, so they must be placed again.
            if (bar->GetScrollPosition() < oldPos)
                Relayout(false);
        }
        return;
    }

    // Both bars: the horizontal one first, then the vertical one in what is left.
    const int hh = hbar->GetFixedHeight();
    bool hChanged = false;
    if (cxRequired > rc.right - rc.left) {
        if (!hbar->IsVisible()) {
            hbar->SetVisible(true);
            hbar->SetScrollPosition(0, true);
            // The caller measured rc while this bar was hidden, so its height is taken off here. A
            // bar that was already visible is not subtracted twice.
            rc.bottom -= hh;
        }
        hbar->SetBounds(RECT{rc.left, rc.bottom, rc.right, rc.bottom + hh}, false);
        const int range = cxRequired - (rc.right - rc.left);
        hChanged = hbar->GetRange() != range;
        if (hChanged)
            hbar->SetRange(range);
    } else if (hbar->IsVisible()) {
        // Hiding the bar also takes its offset back: the children were placed
        // scrolled, and nothing would scroll them back once the bar is gone.
        hbar->SetVisible(false);
        rc.bottom += hh;
        // Must be worked out before the two resets below, which would wipe out the difference.
        hChanged = hbar->GetScrollPosition() != 0 || hbar->GetRange() != 0;
        hbar->SetScrollPosition(0, true);
        hbar->SetRange(0);
    }

    // Taken only now, because the horizontal bar may just have claimed or released some height.
    const int height = rc.bottom - rc.top;
    const int vw = vbar->GetFixedWidth();
    if (cyRequired > height && !vbar->IsVisible()) {
        vbar->SetVisible(true);
        vbar->SetRange(cyRequired - height);
        vbar->SetScrollPosition(0, true);
        if (hbar->IsVisible()) {
            hbar->SetBounds(RECT{rc.left, rc.bottom, rc.right - vw, rc.bottom + hh}, false);
            // The vertical bar narrows the view, so the horizontal range grows: content of 500 in
            // a width of 400 with a bar of 16 goes from 100 to 116.
            hbar->SetRange(cxRequired - (rc.right - vw - rc.left));
        }
        m_fittingScrollBars = true;
        Relayout(true);
        m_fittingScrollBars = false;
        return;
    }
    if (!vbar->IsVisible()) {
        // No vertical bar is involved, but the horizontal one changed the room or the offset the
        // children were placed with.
        if (hChanged)
            Relayout(true);
        return;
    }
    const int r = cyRequired - height;
    if (r < 1 && !m_fittingScrollBars) {
        vbar->SetVisible(false);
        vbar->SetScrollPosition(0, true);
        vbar->SetRange(0);
        if (hbar->IsVisible()) {
            hbar->SetBounds(RECT{rc.left, rc.bottom, rc.right + vw, rc.bottom + hh}, false);
            // The reverse of the showing case: the width of the vertical bar is given back, so the
            // horizontal range shrinks by it.
            hbar->SetRange(cxRequired - (rc.right + vw - rc.left));
        }
        Relayout(true);
        return;
    }
    vbar->SetBounds(RECT{rc.right, rc.top, rc.right + vw, rc.bottom}, false);
    bool positionFell = false;
    if (vbar->GetRange() != r) {
        const int oldPos = vbar->GetScrollPosition();
        vbar->SetRange(std::abs(r));
        if (vbar->GetRange() == 0) {
            vbar->SetVisible(false);
            vbar->SetScrollPosition(0, true);
        }
        positionFell = vbar->GetScrollPosition() < oldPos;
    }
    // Either change leaves children at places worked out from an offset or range that no longer
    // holds.
    if (positionFell || hChanged)
        Relayout(false);
}

}  // namespace SkinUI
