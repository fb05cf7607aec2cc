// CPaintClip: a clip region held for the length of a paint step. Made on the
// stack by the painting control; owns its two regions. UI thread only.
#include "ui_framework/core/CPaintClip.h"

namespace SkinUI {

namespace {
// Intersects the DC's clip with `own` and keeps the result in `own`, so that
// selecting the inner region later never widens the clip beyond the outer one.
void SelectIntersection(HDC hdc, HRGN own)
{
    ::ExtSelectClipRgn(hdc, own, RGN_AND);
    ::GetClipRgn(hdc, own);
}
}  // namespace

CPaintClip::~CPaintClip()
{
    Restore();
}

void CPaintClip::Restore()
{
    if (m_hDC && m_hOldRgn)
        ::SelectClipRgn(m_hDC, m_hOldRgn);
    if (m_hOldRgn)
        ::DeleteObject(m_hOldRgn);
    if (m_hRgn)
        ::DeleteObject(m_hRgn);
    m_hOldRgn = nullptr;
    m_hRgn = nullptr;
    m_hDC = nullptr;
}

void CPaintClip::ClipToRect(HDC hdc, const RECT& rc, CPaintClip& clip)
{
    clip.Restore();  // a clip object used twice gives its first region back first
    if (!hdc)
        return;
    RECT box = {0, 0, 0, 0};
    ::GetClipBox(hdc, &box);
    clip.m_hOldRgn = ::CreateRectRgnIndirect(&box);
    clip.m_hRgn = ::CreateRectRgnIndirect(&rc);
    clip.m_hDC = hdc;
    clip.m_rcItem = rc;
    if (clip.m_hRgn)
        SelectIntersection(hdc, clip.m_hRgn);
}

void CPaintClip::ClipToRoundRect(HDC hdc, const RECT& rc, const RECT& roundRect, int cornerWidth,
                                 int cornerHeight, CPaintClip& clip)
{
    clip.Restore();
    if (!hdc)
        return;
    RECT box = {0, 0, 0, 0};
    ::GetClipBox(hdc, &box);
    clip.m_hOldRgn = ::CreateRectRgnIndirect(&box);
    clip.m_hRgn = ::CreateRectRgnIndirect(&rc);
    clip.m_hDC = hdc;
    clip.m_rcItem = rc;
    HRGN round = ::CreateRoundRectRgn(roundRect.left, roundRect.top, roundRect.right + 1, roundRect.bottom + 1,
                                      cornerWidth, cornerHeight);
    if (clip.m_hRgn && round)
        ::CombineRgn(clip.m_hRgn, clip.m_hRgn, round, RGN_AND);
    if (round)
        ::DeleteObject(round);
    if (clip.m_hRgn)
        SelectIntersection(hdc, clip.m_hRgn);
}

void CPaintClip::SelectOuterRegion(HDC hdc, CPaintClip& clip)
{
    if (hdc && clip.m_hOldRgn)
        ::SelectClipRgn(hdc, clip.m_hOldRgn);
}

void CPaintClip::SelectInnerRegion(HDC hdc, CPaintClip& clip)
{
    if (hdc && clip.m_hRgn)
        ::SelectClipRgn(hdc, clip.m_hRgn);
}

}  // namespace SkinUI
