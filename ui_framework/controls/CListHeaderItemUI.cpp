// CListHeaderItemUI: a column of a list header. A press on the separator
// starts a drag that sets the column's fixed width (the list lays out again on
// every accepted step); a press elsewhere sends "headerclick".
#include "ui_framework/controls/CListHeaderItemUI.h"

#include <cwchar>

#include "ui_framework/controls/ControlStates.h"
#include "ui_framework/controls/ListItemLook.h"
#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

namespace {
// Both strings must be non-null; the callers test for that first.
bool Is(LPCWSTR a, LPCWSTR b) { return std::wcscmp(a, b) == 0; }
}  // namespace

// Dragging keeps the column wider than this minimum unless another one is set.
CListHeaderItemUI::CListHeaderItemUI() { SetMinWidth(16); }

CListHeaderItemUI::~CListHeaderItemUI() = default;

LPCWSTR CListHeaderItemUI::GetClassTag() const { return L"ListHeaderItem"; }

LPVOID CListHeaderItemUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && Is(name, L"ListHeaderItem"))
        return this;
    return CControlUI::QueryInterfaceByName(name);
}

// Asks for cursor events only while enabled and with a separator, since the resize cursor is all
// they are used for here.
UINT CListHeaderItemUI::GetBehaviourFlags() const
{
    return (IsEnabled() && m_sepWidth != 0) ? BehaviourSetCursor : 0;
}

void CListHeaderItemUI::SetEnabled(bool enabled)
{
    CControlUI::SetEnabled(enabled);
    // Clears all state bits at once, so a drag or press in progress ends and its button release
    // does nothing.
    if (!IsEnabled())
        m_state = 0;
}

void CListHeaderItemUI::SetDraggable(bool draggable)
{
    m_draggable = draggable;
    // Ends a drag in progress; the width reached so far stays.
    if (!m_draggable)
        m_state &= ~static_cast<UINT>(StateCaptured);
}

// The sign of the width picks the edge. For an item from 100 to 200, a width of 4 gives 196 to
// 200, and -4 gives 100 to 104.
RECT CListHeaderItemUI::GetSeparatorRect() const
{
    RECT rc = m_itemRect;
    if (m_sepWidth >= 0)
        rc.left = rc.right - m_sepWidth;
    else
        rc.right = rc.left - m_sepWidth;
    return rc;
}

// A press starts either a drag (StateCaptured) or a click (StatePushed), and the later moves and
// release act on that bit. Cases that return have dealt with the event; those that break also pass
// it to the base class.
void CListHeaderItemUI::HandleEvent(TUiEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_parent)
            m_parent->HandleEvent(event);
        else
            CControlUI::HandleEvent(event);
        return;
    }
    switch (event.Type) {
    case TUiEventType::SetFocus:
    case TUiEventType::KillFocus:
        // The focused bit is refreshed only while painting, so a focus change needs a repaint to
        // show.
        Redraw();
        break;
    case TUiEventType::ButtonDown:
    case TUiEventType::DoubleClick: {
        if (!IsEnabled())
            return;
        RECT sep = GetSeparatorRect();
        // A press on the separator never counts as a header click, even when dragging is switched
        // off.
        if (::PtInRect(&sep, event.ptMouse)) {
            if (m_draggable) {
                m_state |= StateCaptured;
                m_lastDrag = event.ptMouse;
            }
            return;
        }
        m_state |= StatePushed;
        if (m_manager)
            m_manager->SendNotification(this, L"headerclick");
        Redraw();
        return;
    }
    case TUiEventType::ButtonUp:
        // The end of a drag asks for one more layout pass; a plain press only has to be repainted
        // without its pushed image.
        if (m_state & StateCaptured) {
            m_state &= ~static_cast<UINT>(StateCaptured);
            if (m_parent)
                m_parent->MarkParentLayoutDirty();
        } else if (m_state & StatePushed) {
            m_state &= ~static_cast<UINT>(StatePushed);
            Redraw();
        }
        return;
    case TUiEventType::MouseMove:
        if (m_state & StateCaptured) {
            // The width the last accepted step asked for: several moves can
            // come before the layout pass that applies it.
            int width = m_fixedSize.cx > 0 ? m_fixedSize.cx : m_itemRect.right - m_itemRect.left;
            // The step is measured from the last accepted point. With a width of 100, a move 10 to
            // the right gives 110; with the separator at the left edge the sign turns and it gives
            // 90.
            const int dx = event.ptMouse.x - m_lastDrag.x;
            width += m_sepWidth >= 0 ? dx : -dx;
            // A refused step leaves m_lastDrag alone, so the column does not drift from the
            // pointer. At width 20 and minimum 16, a move to -10 is refused (10); coming back to
            // +5 from the same point gives 25. The minimum itself is refused too.
            if (width > GetMinWidth()) {
                m_fixedSize.cx = width;
                m_lastDrag = event.ptMouse;
                if (m_parent)
                    m_parent->MarkParentLayoutDirty();
            }
        }
        return;
    case TUiEventType::SetCursor: {
        RECT sep = GetSeparatorRect();
        // Returning here keeps the base class from handling the cursor event after the resize
        // cursor has been set.
        if (IsEnabled() && m_draggable && ::PtInRect(&sep, event.ptMouse)) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
            return;
        }
        break;
    }
    case TUiEventType::MouseEnter:
        // Testing the hot bit avoids a repaint when the item is already hot.
        if (::PtInRect(&m_itemRect, event.ptMouse) && IsEnabled() && !(m_state & StateHot)) {
            m_state |= StateHot;
            Redraw();
        }
        break;
    case TUiEventType::MouseLeave:
        if (!ControlStates::HandleMouseLeave(*this, event.ptMouse, m_state))
            return;
        break;
    default:
        break;
    }
    CControlUI::HandleEvent(event);
}

void CListHeaderItemUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    // The comparisons and readers below are given both strings, so a null name or value is ignored
    // here.
    if (!name || !value)
        return;
    TUiImageDraw* image = nullptr;
    if (Is(name, L"dragable")) {
        SetDraggable(CAttributeValue::IsTrue(value));
    } else if (ListItemLook::ApplyTextStyleAttribute(m_textStyle, name, value)) {
        // "align", "valign", "endellipsis", "multiline": no redraw
    } else if (Is(name, L"font")) {
        m_font = CAttributeValue::ReadInt(value);
    } else if (Is(name, L"textcolor")) {
        m_textColor = CAttributeValue::ReadColorAfterBlanks(value);
        Redraw();
    } else if (Is(name, L"textpadding")) {
        m_textPadding = CAttributeValue::ReadRect(value);
        Redraw();
    } else if (Is(name, L"showhtml")) {
        bool show = CAttributeValue::IsTrue(value);
        if (show != m_showHtml) {
            m_showHtml = show;
            Redraw();
        }
    } else if (Is(name, L"normalimage")) {
        image = &m_normalImage;
    } else if (Is(name, L"hotimage")) {
        image = &m_hotImage;
    } else if (Is(name, L"pushedimage")) {
        image = &m_pushedImage;
    } else if (Is(name, L"focusedimage")) {
        image = &m_focusedImage;
    } else if (Is(name, L"sepwidth")) {
        m_sepWidth = CAttributeValue::ReadInt(value);
    } else if (Is(name, L"sepcolor")) {
        m_sepColor = CAttributeValue::ReadColorAfterBlanks(value);
        Redraw();
    } else if (Is(name, L"sepimage")) {
        image = &m_sepImage;
    } else {
        CControlUI::ApplyAttribute(name, value);
    }
    // The image attributes meet here: a repaint follows only if Replace reports true.
    if (image && image->Replace(value))
        Redraw();
}

// Without a fixed height the item is as high as the default font plus 8, so a font height of 13
// gives 21, and 8 is left when there is no font. The width is the fixed width, which a drag
// changes; 0 means none is set.
SIZE CListHeaderItemUI::MeasureSize(SIZE available)
{
    if (m_fixedSize.cy != 0)
        return CControlUI::MeasureSize(available);
    TUiFont* font = m_manager ? m_manager->GetDefaultFontEntry() : nullptr;
    return SIZE{m_fixedSize.cx, (font ? font->tm.tmHeight : 0) + 8};
}

void CListHeaderItemUI::PaintStateImage(HDC hdc)
{
    // Focus is taken from the control at each paint, while the other bits come from the event
    // handler.
    if (IsFocused())
        m_state |= StateFocused;
    else
        m_state &= ~static_cast<UINT>(StateFocused);
    TUiImageDraw* chosen = nullptr;
    // Pushed goes before hot and hot before focused, so a pressed item under the mouse shows its
    // pushed image.
    if (m_state & StatePushed)
        chosen = &m_pushedImage;
    else if (m_state & StateHot)
        chosen = &m_hotImage;
    else if (m_state & StateFocused)
        chosen = &m_focusedImage;
    // The normal image also stands in when the chosen state's image cannot be drawn.
    if (!chosen || !DrawSkinImage(hdc, *chosen))
        DrawSkinImage(hdc, m_normalImage);

    if (m_sepWidth <= 0)
        return;
    RECT sep = GetSeparatorRect();
    // The target is relative to the item's corner: a separator from 196 to 200 in an item starting
    // at 100 becomes 96 to 100.
    m_sepImage.dest = RECT{sep.left - m_itemRect.left, sep.top - m_itemRect.top, sep.right - m_itemRect.left,
                           sep.bottom - m_itemRect.top};
    if (DrawSkinImage(hdc, m_sepImage))
        return;
    if (m_sepColor != 0) {
        // The stroke is centred on x, so a separator starting at 196 with width 4 is drawn at 198.
        // The colour is used only if no separator image was drawn, and 0 means no line.
        const int x = sep.left + m_sepWidth / 2;
        RECT line = {x, sep.top, x, sep.bottom};
        CSkinPainter::StrokeLine(hdc, line, m_sepWidth, AdjustColorByHsl(m_sepColor));
    }
}

void CListHeaderItemUI::PaintTextLayer(HDC hdc)
{
    // A colour of 0 counts as not set. The manager's base colour is stored in the item at the
    // first paint, even when the text is empty, and is kept from then on.
    if (m_textColor == 0 && m_manager)
        m_textColor = m_manager->GetBaseTextColor();
    if (m_text.IsEmpty())
        return;
    RECT rc = ControlStates::Deflate(m_itemRect, m_textPadding);
    if (m_showHtml) {
        int links = 0;
        CSkinPainter::DrawMarkupText(hdc, m_manager, rc, m_text, m_textColor, nullptr, nullptr, links, m_font,
                                     m_textStyle);
    } else {
        CSkinPainter::DrawPlainText(hdc, m_manager, rc, m_text, m_textColor, m_font, m_textStyle);
    }
}

}  // namespace SkinUI
