// The box layouts' placement pass (see BoxLayoutPass.h). Works on the public
// operations of the container and its children only; written once for the
// horizontal direction with the axes swapped for the vertical one. UI thread.
#include "ui_framework/controls/BoxLayoutPass.h"

#include <algorithm>

#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/core/CContainerUI.h"

namespace SkinUI {

namespace {

// A view of sizes along the layout's main and cross axes.
struct Axes {
    bool vertical;
    int Main(const SIZE& s) const { return vertical ? s.cy : s.cx; }
    int Cross(const SIZE& s) const { return vertical ? s.cx : s.cy; }
    // The inverse of Main and Cross: Make(30, 80) gives cx 30, cy 80 in a horizontal layout and cx
    // 80, cy 30 in a vertical one.
    SIZE Make(int main, int cross) const { return vertical ? SIZE{cross, main} : SIZE{main, cross}; }
    int MainBefore(const RECT& r) const { return vertical ? r.top : r.left; }
    int MainAfter(const RECT& r) const { return vertical ? r.bottom : r.right; }
    int CrossBefore(const RECT& r) const { return vertical ? r.left : r.top; }
    int CrossAfter(const RECT& r) const { return vertical ? r.right : r.bottom; }
    int Fixed(CControlUI* c) const { return vertical ? c->GetFixedHeight() : c->GetFixedWidth(); }
    int FixedCross(CControlUI* c) const { return vertical ? c->GetFixedWidth() : c->GetFixedHeight(); }
    int Min(CControlUI* c) const { return vertical ? c->GetMinHeight() : c->GetMinWidth(); }
    int Max(CControlUI* c) const { return vertical ? c->GetMaxHeight() : c->GetMaxWidth(); }
    int MinCross(CControlUI* c) const { return vertical ? c->GetMinWidth() : c->GetMinHeight(); }
    int MaxCross(CControlUI* c) const { return vertical ? c->GetMaxWidth() : c->GetMaxHeight(); }
};

// The upper limit is applied last, so it wins when lo is greater than hi.
int Clamp(int v, int lo, int hi) { return (std::min)((std::max)(v, lo), hi); }

bool Shown(const CScrollBarUI* bar) { return bar && bar->IsVisible(); }

}  // namespace

// Runs over the children twice. The first pass measures them to find the total of fixed sizes,
// gaps and paddings and the number of adjustable children; the second needs both to size the
// adjustable ones while it sets the bounds. Both passes must skip the same children and use the
// same limits, or the running totals no longer match what was counted.
void LayOutBoxChildren(CContainerUI& box, bool vertical)
{
    const Axes ax{vertical};
    CScrollBarUI* vbar = box.GetVerticalScrollBar();
    CScrollBarUI* hbar = box.GetHorizontalScrollBar();
    // The scroll bar along the main axis shifts the run; the other one the
    // cross alignment.
    CScrollBarUI* mainBar = vertical ? vbar : hbar;
    CScrollBarUI* crossBar = vertical ? hbar : vbar;

    const RECT inset = box.GetInset();
    RECT rc = box.GetBounds();
    rc.left += inset.left;
    rc.top += inset.top;
    rc.right -= inset.right;
    rc.bottom -= inset.bottom;
    // Visible bars take their strip off the inner rectangle first, so rc is the visible area from
    // here on, both for aligning children and for FitScrollBars.
    if (Shown(vbar))
        rc.right -= vbar->GetFixedWidth();
    if (Shown(hbar))
        rc.bottom -= hbar->GetFixedHeight();

    const int count = box.GetChildCount();
    if (count == 0) {
        // An empty box still reports a content size of zero, so that the bars are fitted to it as
        // well.
        box.FitScrollBars(rc, 0, 0);
        return;
    }

    // The room to share out is the whole scrollable content, not just the visible part: a visible
    // height of 200 with a vertical range of 100 gives 300.
    SIZE avail = {rc.right - rc.left, rc.bottom - rc.top};
    if (Shown(hbar))
        avail.cx += hbar->GetRange();
    if (Shown(vbar))
        avail.cy += vbar->GetRange();
    const int availMain = ax.Main(avail);
    const int availCross = ax.Cross(avail);
    const int gap = box.GetChildPadding();

    // First pass: what the fixed children take, how many share the rest, and
    // how much room the widest (highest) child needs across.
    int adjustables = 0;
    int fixedTotal = 0;
    int placedCount = 0;
    int crossNeeded = 0;
    for (int i = 0; i < count; ++i) {
        CControlUI* child = box.GetChildAt(i);
        // Hidden and floating children take no room in the run and add no gap, so they stay out of
        // placedCount.
        if (!child->IsVisible() || child->IsFloat())
            continue;
        ++placedCount;
        const RECT pad = child->GetPadding();
        const int padMain = ax.MainBefore(pad) + ax.MainAfter(pad);
        const int padCross = ax.CrossBefore(pad) + ax.CrossAfter(pad);
        // A fixed size of 1 or more replaces the maximum as the limit offered to the child.
        const int limitMain = ax.Fixed(child) >= 1 ? ax.Fixed(child) : ax.Max(child);
        const int limitCross = ax.FixedCross(child) >= 1 ? ax.FixedCross(child) : ax.MaxCross(child);
        int main = 0;
        int cross = 0;
        if (!vertical && ax.Fixed(child) == 0) {
            // A horizontal layout never asks a child without a width.
            ++adjustables;
            cross = ax.FixedCross(child);
        } else {
            const SIZE s = ax.Make((std::min)(availMain, limitMain), (std::min)(availCross - padCross, limitCross));
            const SIZE m = child->MeasureSize(s);
            // A measured main size of 0 marks the child as adjustable. Its main stays 0, so only
            // its padding enters fixedTotal.
            if (ax.Main(m) == 0)
                ++adjustables;
            else
                main = Clamp(ax.Main(m), ax.Min(child), ax.Max(child));
            cross = ax.Cross(m);
        }
        fixedTotal += main + padMain;
        cross = Clamp((std::max)(cross, 0), ax.MinCross(child), ax.MaxCross(child));
        crossNeeded = (std::max)(crossNeeded, cross + padCross);
    }
    if (placedCount > 0)
        fixedTotal += (placedCount - 1) * gap;

    int share = 0;
    // Integer division drops the remainder, and content larger than the room gives 0 rather than a
    // negative share. With 200 available, three adjustable children and gaps of 5, fixedTotal is
    // 10 and the share is 190 / 3 = 63.
    if (adjustables > 0)
        share = (std::max)((availMain - fixedTotal) / adjustables, 0);

    // Second pass: place them.
    const int rcMainStart = vertical ? rc.top : rc.left;
    const int rcCrossStart = vertical ? rc.left : rc.top;
    const int rcCrossEnd = vertical ? rc.right : rc.bottom;
    // Scrolling forward moves the whole run back by the scroll position.
    int pos = rcMainStart - (Shown(mainBar) ? mainBar->GetScrollPosition() : 0);
    int remaining = availMain;
    const int remainingCross = availCross;
    int remainingFixed = fixedTotal;
    int needed = 0;
    int placed = 0;
    int adjustSeen = 0;
    const UINT crossAlign = vertical ? box.GetChildAlign() : box.GetChildVAlign();
    const bool crossCentre = vertical ? (crossAlign == DT_CENTER) : (crossAlign == DT_VCENTER);
    const bool crossEnd = vertical ? (crossAlign == DT_RIGHT) : (crossAlign == DT_BOTTOM);

    for (int i = 0; i < count; ++i) {
        CControlUI* child = box.GetChildAt(i);
        if (!child->IsVisible())
            continue;
        if (child->IsFloat()) {
            // The container places floating children itself; pos and the remaining totals stay as
            // they are.
            box.SetFloatChildBounds(i);
            continue;
        }
        const RECT pad = child->GetPadding();
        const int padBefore = ax.MainBefore(pad);
        const int padAfter = ax.MainAfter(pad);
        const int padCross = ax.CrossBefore(pad) + ax.CrossAfter(pad);
        remaining -= padBefore;
        const int limitMain = ax.Fixed(child) >= 1 ? ax.Fixed(child) : ax.Max(child);
        const int limitCross = ax.FixedCross(child) >= 1 ? ax.FixedCross(child) : ax.MaxCross(child);
        const SIZE s = ax.Make((std::min)(remaining, limitMain), (std::min)(remainingCross - padCross, limitCross));
        // remainingFixed is what the children after this one still need in fixed sizes, paddings
        // and gaps. This child's own padding goes here, with the gap before it, and a measured
        // size follows below.
        remainingFixed -= padBefore + padAfter;
        if (placed > 0)
            remainingFixed -= gap;

        const SIZE m = child->MeasureSize(s);
        int size;
        // Must agree with the first pass, where a horizontal child without a fixed width was
        // counted without being measured; here its measured width is ignored.
        const bool adjustable = vertical ? ax.Main(m) == 0 : (ax.Fixed(child) == 0 || ax.Main(m) == 0);
        if (adjustable) {
            ++adjustSeen;
            size = share;
            // The last adjustable child takes all that is left after the fixed remainder. In the
            // example of 200 with gaps of 5, two children take 63 each and the third gets 200 - 68
            // - 68 = 64. Room that earlier children gave up through their maximum also ends here,
            // within this child's own limits.
            if (adjustSeen == adjustables)
                size = (std::max)(0, remaining - padAfter - remainingFixed);  // rounding leftovers land here
            size = Clamp(size, ax.Min(child), ax.Max(child));
        } else {
            size = Clamp(ax.Main(m), ax.Min(child), ax.Max(child));
            remainingFixed -= size;
        }

        int cross = ax.MaxCross(child);
        if (cross == 0)
            cross = availCross - padCross;
        cross = (std::max)(cross, 0);
        // The limit in s already holds a fixed cross size: with a maximum of 500, a fixed size of
        // 40 and 100 available, the child gets 40. The minimum comes last and may push the child
        // past the available room.
        cross = (std::min)(cross, ax.Cross(s));
        cross = (std::max)(cross, ax.MinCross(child));

        int crossFrom;
        if (crossCentre) {
            int centre = (rcCrossStart + rcCrossEnd) / 2;
            // Half the range moves from the middle of the visible area to the middle of the
            // content, then the scroll position is taken off. With a visible width of 200, a range
            // of 100 and a position of 50, the centre is 100 + 50 - 50 = 100.
            if (Shown(crossBar))
                centre += crossBar->GetRange() / 2 - crossBar->GetScrollPosition();
            crossFrom = centre - cross / 2;
        } else if (crossEnd) {
            int end = rcCrossEnd - ax.CrossAfter(pad);
            // The far edge of the content lies a full range beyond the visible one, so it meets
            // rcCrossEnd only when scrolled to the end.
            if (Shown(crossBar))
                end += crossBar->GetRange() - crossBar->GetScrollPosition();
            crossFrom = end - cross;
        } else {
            crossFrom = rcCrossStart + ax.CrossBefore(pad);
            if (Shown(crossBar))
                crossFrom -= crossBar->GetScrollPosition();
        }

        const int mainFrom = pos + padBefore;
        RECT r = vertical ? RECT{crossFrom, mainFrom, crossFrom + cross, mainFrom + size}
                          : RECT{mainFrom, crossFrom, mainFrom + size, crossFrom + cross};
        child->SetBounds(r, false);

        // pos also moves past a gap after the last child; needed leaves gaps out here and adds the
        // exact number after the loop.
        pos += size + gap + padBefore + padAfter;
        needed += size + padBefore + padAfter;
        remaining -= size + gap + padAfter;
        ++placed;
    }
    if (placedCount > 0)
        needed += (placedCount - 1) * gap;

    // FitScrollBars takes width before height, so the main and cross totals change places.
    if (vertical)
        box.FitScrollBars(rc, crossNeeded, needed);
    else
        box.FitScrollBars(rc, needed, crossNeeded);
}

}  // namespace SkinUI
