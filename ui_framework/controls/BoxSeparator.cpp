// CBoxSeparator: the drag band of the box layouts (see BoxSeparator.h). The
// rules are written once for the horizontal direction; the vertical layout
// swaps the axes. UI thread only.
#include "ui_framework/controls/BoxSeparator.h"

#include <algorithm>

#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

namespace {

// Colour of the tracker band: black at alpha 0xAA.
const DWORD kTrackerColor = 0xAA000000;

// System cursors of the horizontal and vertical layouts' bands.
const WORD kSizeWestEastCursor = 32644;
const WORD kSizeNorthSouthCursor = 32645;

}  // namespace

// Must compare against the old mode before storing the new one: only a tracked drag has registered
// the owner for after-paint.
void CBoxSeparator::SetImmediate(CControlUI& owner, bool immediate)
{
    if (m_immediate == immediate)
        return;
    // A tracked drag that changes mode stops painting its tracker.
    if (IsDragging() && !m_immediate && owner.GetManager())
        owner.GetManager()->RemoveAfterPaintControl(&owner);
    m_immediate = immediate;
}

// The sign of m_size picks the edge. With a size of 4 and a bottom of 100 the vertical band runs
// from 96 to 100; with -4 and a top of 10 it runs from 10 to 14. The vertical band is also cut to
// rc, so a layout lower than the thickness is all band.
RECT CBoxSeparator::BandOf(const RECT& rc) const
{
    RECT band = rc;
    if (m_vertical) {
        if (m_size < 0)
            band.bottom = (std::min)(rc.top - m_size, rc.bottom);
        else
            band.top = (std::max)(rc.bottom - m_size, rc.top);
    } else {
        if (m_size < 0)
            band.right = rc.left - m_size;
        else
            band.left = rc.right - m_size;
    }
    return band;
}

UINT CBoxSeparator::BehaviourFlags(const CControlUI& owner) const
{
    return owner.IsEnabled() && m_size != 0 ? BehaviourSetCursor : 0;
}

// Moves the edge by the pointer's step since the last event, not to the pointer itself.
// m_lastMouse is updated even when the move is then ignored, so ignored steps are not made up
// later.
bool CBoxSeparator::TrackMove(CControlUI& owner, POINT pt)
{
    const int delta = m_vertical ? pt.y - m_lastMouse.y : pt.x - m_lastMouse.x;
    m_lastMouse = pt;
    const int p = m_vertical ? pt.y : pt.x;

    RECT rc = m_tracker;
    LONG& low = m_vertical ? rc.top : rc.left;
    LONG& high = m_vertical ? rc.bottom : rc.right;
    const int trackedLength = static_cast<int>(high - low);
    // How far past the moving edge the pointer must be before the edge
    // follows (the vertical layout counts the band's thickness outwards, the
    // horizontal one inwards).
    const int shift = m_vertical ? m_size : -m_size;
    const bool lowEdge = m_size < 0;
    // Once the pointer has run ahead of an edge stopped by a limit, the edge waits for it to come
    // back. In a horizontal layout with size 4 and a right edge at 200, a move to the left counts
    // only from 200 downwards, a move to the right only from 196 upwards.
    if (lowEdge) {
        if ((delta > 0 && p < low) || (delta < 0 && p > low + shift))
            return false;
        low += delta;
    } else {
        if ((delta > 0 && p < high + shift) || (delta < 0 && p > high))
            return false;
        high += delta;
    }

    const int minLength = m_vertical ? owner.GetMinHeight() : owner.GetMinWidth();
    const int maxLength = m_vertical ? owner.GetMaxHeight() : owner.GetMaxWidth();
    const int length = static_cast<int>(high - low);
    int wanted = length;
    // A step that crosses a limit is cut to land on it, and further steps the same way are
    // ignored. With a minimum of 100, a length of 120 and a step of -30, wanted becomes 100
    // instead of 90.
    if (length <= minLength) {
        if (trackedLength <= minLength)
            return false;
        wanted = minLength;
    } else if (length >= maxLength) {
        if (trackedLength >= maxLength)
            return false;
        wanted = maxLength;
    }
    // The opposite edge stays where it is; only the dragged one is put back to the limited length.
    if (lowEdge)
        low = high - wanted;
    else
        high = low + wanted;

    m_tracker = rc;
    // The fixed size changes on every accepted move in both modes, because a box parent's layout
    // pass reads it to size this control.
    if (m_vertical)
        owner.SetFixedHeight(wanted);
    else
        owner.SetFixedWidth(wanted);
    return true;
}

// Only the button press has to hit the band. Moves and the release depend on the dragging state
// alone, so a drag goes on when the pointer leaves the band.
bool CBoxSeparator::HandleEvent(CControlUI& owner, RECT& itemRect, const TUiEvent& event)
{
    if (m_size == 0)
        return false;
    CSkinManager* manager = owner.GetManager();
    switch (event.Type) {
    case TUiEventType::ButtonDown: {
        if (!owner.IsEnabled())
            return false;
        const RECT band = BandOf(itemRect);
        if (!::PtInRect(&band, event.ptMouse))
            return false;
        m_state |= kDragging;
        m_lastMouse = event.ptMouse;
        // The drag works on a copy, so in tracked mode the layout's own rectangle stays unchanged
        // until release.
        m_tracker = itemRect;
        if (!m_immediate && manager)
            manager->AddAfterPaintControl(&owner);
        return true;
    }
    case TUiEventType::MouseMove: {
        if (!IsDragging())
            return false;
        // Taken before TrackMove replaces the tracker, since the old band has to be repainted too.
        const RECT oldBand = BandOf(m_tracker);
        // An ignored move is still consumed, so the container does not act on it in the middle of
        // a drag.
        if (!TrackMove(owner, event.ptMouse))
            return true;
        if (m_immediate) {
            itemRect = m_tracker;
            owner.MarkParentLayoutDirty();
        } else if (manager) {
            // The repaint area joins the band's new, previous and resting positions, so that no
            // trace of the old tracker is left.
            RECT dirty = BandOf(m_tracker);
            ::UnionRect(&dirty, &dirty, &oldBand);
            const RECT resting = BandOf(itemRect);
            ::UnionRect(&dirty, &dirty, &resting);
            manager->MarkDirty(dirty);
        }
        return true;
    }
    case TUiEventType::ButtonUp: {
        if (!IsDragging())
            return false;
        m_state &= ~kDragging;
        // The final rectangle is taken over before the parent is asked for a new layout.
        itemRect = m_tracker;
        if (!m_immediate && manager)
            manager->RemoveAfterPaintControl(&owner);
        owner.MarkParentLayoutDirty();
        return true;
    }
    case TUiEventType::SetCursor: {
        if (!owner.IsEnabled())
            return false;
        const RECT band = BandOf(itemRect);
        if (!::PtInRect(&band, event.ptMouse))
            return false;
        const WORD cursor = m_vertical ? kSizeNorthSouthCursor : kSizeWestEastCursor;
        ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(cursor)));
        return true;
    }
    default:
        return false;
    }
}

void CBoxSeparator::PaintTracker(HDC hdc) const
{
    if (!IsDragging() || m_immediate)
        return;
    CSkinPainter::FillColor(hdc, BandOf(m_tracker), kTrackerColor);
}

}  // namespace SkinUI
