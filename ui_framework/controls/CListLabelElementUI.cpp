// CListLabelElementUI: a one-text row. A press sends "itemclick" and then
// selects the row through its owner; hot tracking follows the shared
// mouse-leave rule.
#include "ui_framework/controls/CListLabelElementUI.h"

#include <cwchar>

#include "ui_framework/controls/ControlStates.h"
#include "ui_framework/controls/ListItemLook.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

// Measures and paints a row with one text, taking font, style and padding from the owner's look.
// Without an owner or a look it measures as 0 by 0 and paints no text. The setters for text, fixed
// size and owner mark the measurement stale, and MeasureText redoes it on a later request. It also
// remembers the look values it used, so a changed look is noticed without any call. Events go to
// the shared row core first and reach the base class when the core leaves them.
CListLabelElementUI::CListLabelElementUI() = default;
CListLabelElementUI::~CListLabelElementUI() = default;

LPCWSTR CListLabelElementUI::GetClassTag() const { return L"ListLabelElement"; }

LPVOID CListLabelElementUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && std::wcscmp(name, L"ListLabelElement") == 0)
        return this;
    return CListElementUI::QueryInterfaceByName(name);
}

void CListLabelElementUI::SetText(LPCWSTR text)
{
    m_needsMeasure = true;
    CListElementUI::SetText(text);
}

void CListLabelElementUI::SetFixedWidth(int cx)
{
    m_needsMeasure = true;
    CListElementUI::SetFixedWidth(cx);
}

void CListLabelElementUI::SetFixedHeight(int cy)
{
    m_needsMeasure = true;
    CListElementUI::SetFixedHeight(cy);
}

void CListLabelElementUI::SetListOwner(CControlUI* owner)
{
    m_needsMeasure = true;
    CListElementUI::SetListOwner(owner);
}

void CListLabelElementUI::HandleEvent(TUiEvent& event)
{
    // With its mouse input disabled, the row lets mouse events through to the owner and neither
    // hovers nor selects.
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        PassToOwner(event);
        return;
    }
    if (!m_item.HandlePressAndHover(event))
        CListElementUI::HandleEvent(event);
}

SIZE CListLabelElementUI::MeasureSize(SIZE available) { return MeasureText(available, m_text, m_fixedSize.cx); }

SIZE CListLabelElementUI::MeasureText(SIZE available, LPCWSTR text, int width)
{
    TListItemLook* look = m_item.owner ? m_item.owner->GetItemLook() : nullptr;
    if (!look)
        return SIZE{0, 0};
    // A known width with a known height needs no text measuring, and the row's own fixed height
    // wins over the look's. With width 200, fixed height 0 and itemHeight 24 the answer is 200 by
    // 24, and the cache is left alone.
    if (width > 0) {
        if (m_fixedSize.cy > 0)
            return SIZE{width, m_fixedSize.cy};
        if (look->itemHeight != 0)
            return SIZE{width, look->itemHeight};
    }
    const bool multiLine = (look->textStyle & DT_SINGLELINE) == 0;
    const bool lookChanged = look->itemHeight != m_cachedItemHeight || look->fontIndex != m_cachedFont ||
                             look->textStyle != m_cachedStyle ||
                             !::EqualRect(&look->textPadding, &m_cachedPadding);
    const bool sizeChanged = available.cx != m_measuredFor.cx || available.cy != m_measuredFor.cy;
    // The available size matters only to wrapped text; a single line keeps its cached size when
    // the space around it changes.
    if (!m_needsMeasure && !lookChanged && !(multiLine && sizeChanged))
        return m_measured;

    m_needsMeasure = false;
    m_measuredFor = available;
    m_cachedItemHeight = look->itemHeight;
    m_cachedFont = look->fontIndex;
    m_cachedStyle = look->textStyle;
    m_cachedPadding = look->textPadding;
    SIZE size = {width, m_fixedSize.cy};
    if (size.cy == 0)
        size.cy = look->itemHeight;
    const RECT& pad = look->textPadding;
    // Centred or right-aligned text is measured as left-aligned, so that the rectangle gives its
    // extent from the left edge. DT_CALCRECT asks for the rectangle instead of a drawing.
    const UINT style = (look->textStyle & ~static_cast<UINT>(DT_CENTER | DT_RIGHT)) | DT_CALCRECT;
    auto measure = [&](RECT& rc) {
        if (look->showHtml) {
            int links = 0;
            CSkinPainter::DrawMarkupText(m_manager->GetHostDC(), m_manager, rc, text, 0, nullptr, nullptr, links,
                                         look->fontIndex, style);
        } else {
            CSkinPainter::DrawPlainText(m_manager->GetHostDC(), m_manager, rc, text, 0, look->fontIndex, style);
        }
    };
    if (!multiLine) {
        // With no height from the row or the look, the font's height plus 8 and the vertical
        // padding is taken: tmHeight 16 with padding 2 above and below gives 16 + 8 + 4 = 28.
        if (size.cy == 0 && m_manager) {
            TUiFont* font = m_manager->GetFontEntry(look->fontIndex);
            size.cy = (font ? font->tm.tmHeight : 0) + 8 + pad.top + pad.bottom;
        }
        if (size.cx == 0 && m_manager) {
            RECT rc = {0, 0, 9999, size.cy};
            measure(rc);
            size.cx = rc.right - rc.left + pad.left + pad.right;
        }
    } else {
        if (size.cx == 0)
            size.cx = available.cx;
        if (m_manager) {
            // Text wraps inside the horizontal padding: width 200 with padding 4 on each side
            // leaves 192. The measured height then replaces a fixed or look height taken above.
            RECT rc = {pad.left, 0, size.cx - pad.right, 9999};
            measure(rc);
            size.cy = rc.bottom - rc.top + pad.top + pad.bottom;
        }
    }
    m_measured = size;
    return m_measured;
}

bool CListLabelElementUI::PaintSelf(HDC hdc, const RECT&, CControlUI*)
{
    m_item.DrawBackground(hdc);
    DrawItemText(hdc, m_itemRect);
    return true;
}

void CListLabelElementUI::DrawItemText(HDC hdc, const RECT& rc)
{
    TListItemLook* look = m_item.owner ? m_item.owner->GetItemLook() : nullptr;
    if (m_text.IsEmpty() || !look)
        return;
    RECT text = ControlStates::Deflate(rc, look->textPadding);
    const DWORD color = ListItemLook::TextColor(*look, IsHot(), m_item.selected, IsEnabled());
    if (look->showHtml) {
        int links = 0;
        CSkinPainter::DrawMarkupText(hdc, m_manager, text, m_text, color, nullptr, nullptr, links, look->fontIndex,
                                     look->textStyle);
    } else {
        CSkinPainter::DrawPlainText(hdc, m_manager, text, m_text, color, look->fontIndex, look->textStyle);
    }
}

}  // namespace SkinUI
