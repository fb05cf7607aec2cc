#pragma once
#include <windows.h>

#include "ui_framework/core/TUiEvent.h"

namespace SkinUI {

class CControlUI;

// The draggable band along one edge of a box layout ("sepwidth" of the
// horizontal layout, "sepheight" of the vertical one), with which the user
// resizes the layout itself. The layout owns one, forwards its events and
// after-paint pass to it and lends it its item rectangle, which a drag
// replaces. Without "sepimm" the drag shows a dark tracker band and the
// layout takes its new size on release; with it the layout follows live.
// UI thread only.
class CBoxSeparator {
public:
    explicit CBoxSeparator(bool vertical) : m_vertical(vertical) {}

    // Thickness: 0 = no separator, negative = along the left (top) edge,
    // positive = along the right (bottom) edge.
    int GetSize() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    bool IsImmediate() const { return m_immediate; }
    // Switching live relayout off during a tracked drag first withdraws the
    // tracker painting.
    void SetImmediate(CControlUI& owner, bool immediate);
    bool IsDragging() const { return (m_state & kDragging) != 0; }

    // The band of `rc` (of the tracker while a tracked drag is painted).
    RECT BandOf(const RECT& rc) const;
    // Behaviour flags the layout adds: set-cursor events over the band.
    UINT BehaviourFlags(const CControlUI& owner) const;
    // Handles the separator's share of the layout's events; false for every
    // event that the container should handle instead. `itemRect` is the
    // layout's own rectangle.
    bool HandleEvent(CControlUI& owner, RECT& itemRect, const TUiEvent& event);
    // Paints the tracker band while a tracked drag is under way.
    void PaintTracker(HDC hdc) const;

private:
    static const UINT kDragging = 0x40;

    // Applies one pointer move to the tracker; false when the move is ignored.
    bool TrackMove(CControlUI& owner, POINT pt);

    bool m_vertical;
    int m_size = 0;
    UINT m_state = 0;
    POINT m_lastMouse = {};
    RECT m_tracker = {};
    bool m_immediate = false;
};

}  // namespace SkinUI
