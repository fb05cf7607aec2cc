// CControlUI, painting half: a control paints itself in five layers
// (background colour, background image, state image, text, border) inside the
// manager's paint pass; subclasses override single layers and keep the order.
// UI thread only.
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CPaintClip.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

bool CControlUI::Paint(HDC hdc, const RECT& area, CControlUI* stopControl)
{
    if (stopControl == this)
        return false;
    if (!::IntersectRect(&m_paintRect, &area, &m_itemRect))
        return true;
    if (PaintDelegates.HasDelegates() && !PaintDelegates.Fire(this))
        return true;
    if (!PaintSelf(hdc, area, stopControl))
        return false;
    // A hidden cover is not painted: covers are laid out and hit-tested only
    // while visible, and painting one that is not would show a stale overlay.
    if (m_cover && m_cover->IsVisible())
        return m_cover->Paint(hdc, area, nullptr);
    return true;
}

bool CControlUI::PaintSelf(HDC hdc, const RECT& /*area*/, CControlUI* /*stopControl*/)
{
    if (m_borderRound.cx < 1 && m_borderRound.cy < 1) {
        PaintBackgroundColor(hdc);
        PaintBackgroundImage(hdc);
        PaintStateImage(hdc);
        PaintTextLayer(hdc);
        PaintBorder(hdc);
        return true;
    }
    CPaintClip clip;
    CPaintClip::ClipToRoundRect(hdc, m_paintRect, m_itemRect, m_borderRound.cx, m_borderRound.cy, clip);
    PaintBackgroundColor(hdc);
    PaintBackgroundImage(hdc);
    PaintStateImage(hdc);
    PaintTextLayer(hdc);
    PaintBorder(hdc);
    return true;
}

void CControlUI::PaintBackgroundColor(HDC hdc)
{
    if (m_bkColor == 0)
        return;
    const DWORD c1 = AdjustColorByHsl(m_bkColor);
    if (m_bkColor2 == 0) {
        CSkinPainter::FillColor(hdc, c1 < 0xFF000000 ? m_itemRect : m_paintRect, c1);
        return;
    }
    const DWORD c2 = AdjustColorByHsl(m_bkColor2);
    if (m_bkColor3 != 0) {
        const DWORD c3 = AdjustColorByHsl(m_bkColor3);
        const int middle = (m_itemRect.top + m_itemRect.bottom) / 2;
        RECT upper = m_itemRect;
        upper.bottom = middle;
        CSkinPainter::FillGradient(hdc, upper, c1, c2, true, 8);
        RECT lower = m_itemRect;
        lower.top = middle;
        CSkinPainter::FillGradient(hdc, lower, c2, c3, true, 8);
    } else {
        CSkinPainter::FillGradient(hdc, m_itemRect, c1, c2, true, 16);
    }
}

void CControlUI::PaintBackgroundImage(HDC hdc) { DrawSkinImage(hdc, m_bkImage); }

void CControlUI::PaintStateImage(HDC /*hdc*/) {}

void CControlUI::PaintTextLayer(HDC /*hdc*/) {}

void CControlUI::PaintBorder(HDC hdc)
{
    // The left width gates the whole border.
    if (m_borderSizes.left < 1)
        return;
    if (m_borderColor == 0 && m_focusBorderColor == 0)
        return;
    // The focus border is a focus mark: it shows only while the window holds the
    // keyboard, and never on a disabled control.
    const bool marked = m_focusBorderColor != 0 && m_manager && m_manager->ShowsFocusMark(this);
    DWORD color = marked ? m_focusBorderColor : m_borderColor;
    // A control with only a focus border has no border while it is unfocused
    // (colour 0 means "not set", it is not black).
    if (color == 0)
        return;
    color = AdjustColorByHsl(color);

    const RECT& rc = m_itemRect;
    const RECT& w = m_borderSizes;
    if (m_borderRound.cx > 0 || m_borderRound.cy > 0) {
        CSkinPainter::DrawRoundRectFrame(hdc, rc, w.left, m_borderRound.cx, m_borderRound.cy, color, m_borderStyle);
        return;
    }
    if (w.left == w.top && w.left == w.right && w.left == w.bottom) {
        CSkinPainter::DrawRectFrame(hdc, rc, w.left, color, m_borderStyle);
        return;
    }
    if (w.left > 0) {
        const int x = rc.left + w.left / 2;
        CSkinPainter::StrokeLine(hdc, RECT{x, rc.top, x, rc.bottom}, w.left, color, m_borderStyle);
    }
    if (w.top > 0) {
        const int y = rc.top + w.top / 2;
        CSkinPainter::StrokeLine(hdc, RECT{rc.left + w.left, y, rc.right - w.right, y}, w.top, color, m_borderStyle);
    }
    if (w.right > 0) {
        const int x = rc.right - w.right / 2;
        CSkinPainter::StrokeLine(hdc, RECT{x, rc.top, x, rc.bottom}, w.right, color, m_borderStyle);
    }
    if (w.bottom > 0) {
        const int y = rc.bottom - w.bottom / 2;
        CSkinPainter::StrokeLine(hdc, RECT{rc.left + w.left, y, rc.right - w.right, y}, w.bottom, color,
                                 m_borderStyle);
    }
}

bool CControlUI::FinishPaint(HDC /*hdc*/, const RECT& /*area*/)
{
    if (PostPaintDelegates.HasDelegates())
        return PostPaintDelegates.Fire(this);
    return false;
}

}  // namespace SkinUI
