// Shared look handling of the list family: the attributes of TListItemLook,
// row backgrounds, text colours, the clipped row redraw and the row painter
// used by the list body and the combo box's pop-up body.
#include "ui_framework/controls/ListItemLook.h"

#include <cwchar>

#include "ui_framework/controls/CScrollBarUI.h"
#include "ui_framework/controls/ControlStates.h"
#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CPaintClip.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {
namespace ListItemLook {

namespace {

// Fills a TListItemLook from attribute text and paints list rows from it. ApplyAttribute turns a
// name and value into a field and, for some names, asks the owner for a redraw or a new layout.
// DrawBackground and TextColor then choose among those fields by the row's state, with the same
// precedence in both. PaintRows walks a body's children, giving visible list items their row
// numbers before they paint, and RedrawListItem marks only the part of a row that its ancestors
// let through.
bool Is(LPCWSTR a, LPCWSTR b) { return std::wcscmp(a, b) == 0; }

}  // namespace

// The value is searched with wcsstr, so it may hold several words, and the later test wins: "left
// right" ends as right. A known word returns true even when its value matches nothing and the
// style stays as it was. Both texts must be non-null.
bool ApplyTextStyleAttribute(UINT& style, LPCWSTR word, LPCWSTR value)
{
    if (Is(word, L"align")) {
        // DT_LEFT is 0 and cannot be set as a bit, so left means that neither DT_CENTER nor
        // DT_RIGHT is present.
        if (std::wcsstr(value, L"left"))
            style &= ~(DT_CENTER | DT_RIGHT);
        if (std::wcsstr(value, L"center")) {
            style &= ~DT_RIGHT;
            style |= DT_CENTER;
        }
        if (std::wcsstr(value, L"right")) {
            style &= ~DT_CENTER;
            style |= DT_RIGHT;
        }
    } else if (Is(word, L"valign")) {
        // DT_TOP is 0 as well, so top is reached by clearing the two other vertical flags.
        if (std::wcsstr(value, L"top"))
            style &= ~(DT_VCENTER | DT_BOTTOM);
        if (std::wcsstr(value, L"vcenter")) {
            style &= ~DT_BOTTOM;
            style |= DT_VCENTER;
        }
        if (std::wcsstr(value, L"bottom")) {
            style &= ~DT_VCENTER;
            style |= DT_BOTTOM;
        }
    } else if (Is(word, L"endellipsis")) {
        if (CAttributeValue::IsTrue(value))
            style |= DT_END_ELLIPSIS;
        else
            style &= ~static_cast<UINT>(DT_END_ELLIPSIS);
    } else if (Is(word, L"multiline")) {
        if (CAttributeValue::IsTrue(value)) {
            // DT_SINGLELINE has to go, because with it DrawText keeps the text on one line.
            style &= ~static_cast<UINT>(DT_SINGLELINE);
            style |= DT_WORDBREAK;
        } else {
            style |= DT_SINGLELINE;
        }
    } else {
        return false;
    }
    return true;
}

bool ApplyAttribute(TListItemLook& look, CControlUI& owner, LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return false;
    struct ColorField {
        LPCWSTR name;
        DWORD TListItemLook::*field;
    };
    // Each row pairs a name with a pointer to member, so one loop serves all the colours and a
    // further colour needs only a row here.
    static const ColorField kColors[] = {
        {L"itemtextcolor", &TListItemLook::textColor},
        {L"itembkcolor", &TListItemLook::bkColor},
        {L"itemselectedtextcolor", &TListItemLook::selectedTextColor},
        {L"itemselectedbkcolor", &TListItemLook::selectedBkColor},
        {L"itemhottextcolor", &TListItemLook::hotTextColor},
        {L"itemhotbkcolor", &TListItemLook::hotBkColor},
        {L"itemdisabledtextcolor", &TListItemLook::disabledTextColor},
        {L"itemdisabledbkcolor", &TListItemLook::disabledBkColor},
        {L"itemvlinecolor", &TListItemLook::vLineColor},
        {L"itemhlinecolor", &TListItemLook::hLineColor},
    };
    struct ImageField {
        LPCWSTR name;
        TUiImageDraw TListItemLook::*field;
    };
    static const ImageField kImages[] = {
        {L"itembkimage", &TListItemLook::bkImage},
        {L"itemselectedimage", &TListItemLook::selectedImage},
        {L"itemhotimage", &TListItemLook::hotImage},
        {L"itemdisabledimage", &TListItemLook::disabledImage},
    };
    // The text-style test in this chain drops the first four letters, so "itemalign" arrives there
    // as "align". "itemtextpadding" becomes "textpadding", is refused there and goes on to its own
    // branch below.
    if (Is(name, L"multiexpanding")) {
        look.multiExpanding = CAttributeValue::IsTrue(value);
    } else if (Is(name, L"itemheight")) {
        look.itemHeight = CAttributeValue::ReadInt(value);
    } else if (Is(name, L"itemfont")) {
        look.fontIndex = CAttributeValue::ReadInt(value);
    } else if (std::wcsncmp(name, L"item", 4) == 0 && ApplyTextStyleAttribute(look.textStyle, name + 4, value)) {
        // "itemalign", "itemvalign", "itemendellipsis", "itemmultiline"
    } else if (Is(name, L"itemtextpadding")) {
        look.textPadding = CAttributeValue::ReadRect(value);
        // Padding changes the room left for the text, so a redraw alone would not do.
        owner.MarkLayoutDirty();
    } else if (Is(name, L"itemaltbk")) {
        look.alternateBk = CAttributeValue::IsTrue(value);
        owner.Redraw();
    } else if (Is(name, L"itemvlinesize")) {
        look.vLineSize = CAttributeValue::ReadInt(value);
        owner.Redraw();
    } else if (Is(name, L"itemhlinesize")) {
        look.hLineSize = CAttributeValue::ReadInt(value);
        owner.Redraw();
    } else if (Is(name, L"itemshowhtml")) {
        bool show = CAttributeValue::IsTrue(value);
        // Only a real change marks the layout, so setting the same value again costs nothing.
        if (show != look.showHtml) {
            look.showHtml = show;
            owner.MarkLayoutDirty();
        }
    } else {
        for (const ColorField& row : kColors) {
            if (Is(name, row.name)) {
                // The member pointer is taken from the row first and then applied to look. A value
                // of "#FF102030" is stored as 0xFF102030.
                look.*row.field = CAttributeValue::ReadColorAfterBlanks(value);
                owner.Redraw();
                return true;
            }
        }
        for (const ImageField& row : kImages) {
            if (Is(name, row.name)) {
                // The redraw depends on what Replace returns, but the name counts as handled
                // either way.
                if ((look.*row.field).Replace(value))
                    owner.Redraw();
                return true;
            }
        }
        return false;
    }
    return true;
}

// One colour is filled first and at most one image goes over it. A disabled state beats selected,
// selected beats hot, and hot beats the base look.
void DrawBackground(HDC hdc, CControlUI& item, TListItemLook& look, int rowIndex, bool hot, bool selected)
{
    // With alternateBk set, rows 1, 3 and 5 get neither the base colour nor the base image, while
    // rows 0, 2 and 4 keep both.
    const bool odd = look.alternateBk && (rowIndex % 2) != 0;
    const bool enabled = item.IsEnabled();
    DWORD color = odd ? 0 : look.bkColor;
    if (hot)
        color = look.hotBkColor;
    if (selected)
        color = look.selectedBkColor;
    if (!enabled)
        color = look.disabledBkColor;
    // A colour of 0 means no fill. The choice above does not fall back, so a selected row whose
    // selectedBkColor is 0 stays unfilled even when it is hot and hotBkColor is set.
    if (color != 0)
        CSkinPainter::FillColor(hdc, item.GetBounds(), item.AdjustColorByHsl(color));

    // Images do fall back, unlike colours: when DrawSkinImage returns false the next state is
    // tried, so a disabled and selected row can still show selectedImage.
    if (!enabled && item.DrawSkinImage(hdc, look.disabledImage))
        return;
    if (selected && item.DrawSkinImage(hdc, look.selectedImage))
        return;
    if (hot && item.DrawSkinImage(hdc, look.hotImage))
        return;
    // The row's own image comes before the shared base image and is drawn on odd rows too. It is
    // wrapped in a temporary because DrawSkinImage takes a TUiImageDraw.
    if (item.GetBkImage() && *item.GetBkImage()) {
        TUiImageDraw own;
        own.description = item.GetBkImage();
        if (item.DrawSkinImage(hdc, own))
            return;
    }
    if (!odd)
        item.DrawSkinImage(hdc, look.bkImage);
}

// Later tests overwrite earlier ones, so a row that is hot and selected gets selectedTextColor.
// Zero has no special meaning here and is returned like any other colour.
DWORD TextColor(const TListItemLook& look, bool hot, bool selected, bool enabled)
{
    DWORD color = look.textColor;
    if (hot)
        color = look.hotTextColor;
    if (selected)
        color = look.selectedTextColor;
    if (!enabled)
        color = look.disabledTextColor;
    return color;
}

void RedrawListItem(CControlUI* item)
{
    if (!item || !item->IsVisible())
        return;
    CControlUI* parent = item->GetParent();
    // Without a container as parent there is no client area to clip to, so the control redraws
    // itself whole.
    if (!parent || !parent->QueryInterfaceByName(L"Container")) {
        item->Redraw();
        return;
    }
    RECT rc = item->GetBounds();
    RECT client = parent->GetClientBounds();
    // A row {0,90,200,120} in a client area {0,0,180,100} is cut to {0,90,180,100}. A row scrolled
    // out of view leaves nothing and marks nothing.
    if (!::IntersectRect(&rc, &rc, &client))
        return;
    // The ancestors further up clip by their full bounds, not by their client areas.
    for (CControlUI* up = parent->GetParent(); up; up = up->GetParent()) {
        if (!::IntersectRect(&rc, &rc, &up->GetBounds()))
            return;
    }
    if (CSkinManager* manager = item->GetManager())
        manager->MarkDirty(rc);
}

// The answer comes back as an untyped pointer, so the cast is right only if the control returned
// exactly an IListOwnerUI pointer under this name.
IListOwnerUI* OwnerOf(CControlUI* control)
{
    return control ? static_cast<IListOwnerUI*>(control->QueryInterfaceByName(L"IListOwner")) : nullptr;
}

// The same rule holds for IListItemUI. Null marks a child that is no list item, which PaintRows
// leaves unnumbered.
IListItemUI* ItemOf(CControlUI* control)
{
    return control ? static_cast<IListItemUI*>(control->QueryInterfaceByName(L"IListItem")) : nullptr;
}

void DrawColumnLine(HDC hdc, CControlUI& item, const TListItemLook& look, int x, int top, int bottom)
{
    RECT line = {x, top, x, bottom};
    CSkinPainter::StrokeLine(hdc, line, look.vLineSize, item.AdjustColorByHsl(look.vLineColor));
}

// False means that stopControl was reached and the caller must stop painting too; having nothing
// to paint is true. A null look leaves out the lines but not the row numbers.
bool PaintRows(CContainerUI& body, HDC hdc, const RECT& area, CControlUI* stopControl, const TListItemLook* look)
{
    const RECT& bounds = body.GetBounds();
    RECT outer;
    if (!::IntersectRect(&outer, &area, &bounds))
        return true;
    CPaintClip clip;
    CPaintClip::ClipToRect(hdc, outer, clip);
    // The qualified call paints the plain control's layers only. CContainerUI::PaintSelf would
    // also paint the children, which is the job of the loop below.
    body.CControlUI::PaintSelf(hdc, area, stopControl);

    const int count = body.GetChildCount();
    if (count > 0) {
        const RECT client = body.GetClientBounds();
        RECT inner;
        RECT tmp;
        if (::IntersectRect(&inner, &area, &client)) {
            CPaintClip childClip;
            CPaintClip::ClipToRect(hdc, inner, childClip);
            // Counts visible, non-floating list items only. With the second of three items hidden
            // the others get 0 and 1, so alternate backgrounds stay regular.
            int row = 0;
            for (int i = 0; i < count; ++i) {
                CControlUI* child = body.GetChildAt(i);
                if (child == stopControl)
                    return false;
                if (!child->IsVisible())
                    continue;
                const RECT& rc = child->GetBounds();
                if (!child->IsFloat()) {
                    // Numbering comes before the test against area. If rows outside it were
                    // skipped first, a partial repaint would start counting at the wrong row.
                    if (IListItemUI* item = ItemOf(child))
                        item->SetRowIndex(row++);
                    if (look && look->hLineSize > 0) {
                        // The line lies below the row and its bottom padding. With rc.bottom 50,
                        // padding 2 and hLineSize 3 the band runs from 52 to 55 and the line is
                        // drawn at 53.
                        RECT band = {rc.left, rc.bottom + child->GetPadding().bottom, rc.right, 0};
                        band.bottom = band.top + look->hLineSize;
                        // The band has its own test because the area may touch the line without
                        // touching the row.
                        if (::IntersectRect(&tmp, &area, &band)) {
                            const int y = band.top + look->hLineSize / 2;
                            RECT line = {band.left, y, band.right, y};
                            CSkinPainter::StrokeLine(hdc, line, look->hLineSize,
                                                     body.AdjustColorByHsl(look->hLineColor));
                        }
                    }
                }
                if (!::IntersectRect(&tmp, &area, &rc))
                    continue;
                if (child->IsFloat()) {
                    if (!::IntersectRect(&tmp, &bounds, &rc))
                        continue;
                    // A floating child may reach beyond the client area, so it is painted under
                    // the outer clip. The inner one is selected again before the result is
                    // checked, so later rows stay confined.
                    CPaintClip::SelectOuterRegion(hdc, childClip);
                    const bool go = child->Paint(hdc, area, stopControl);
                    CPaintClip::SelectInnerRegion(hdc, childClip);
                    if (!go)
                        return false;
                } else {
                    if (!::IntersectRect(&tmp, &client, &rc))
                        continue;
                    if (!child->Paint(hdc, area, stopControl))
                        return false;
                }
            }
        } else {
            // The area meets the body only outside its client area, where just floating children
            // can show. Rows keep the numbers they already have.
            for (int i = 0; i < count; ++i) {
                CControlUI* child = body.GetChildAt(i);
                if (child == stopControl)
                    return false;
                if (!child->IsVisible() || !child->IsFloat())
                    continue;
                if (!::IntersectRect(&tmp, &area, &child->GetBounds()) ||
                    !::IntersectRect(&tmp, &bounds, &child->GetBounds()))
                    continue;
                if (!child->Paint(hdc, area, stopControl))
                    return false;
            }
        }
    }
    // The bars come last and so lie over the rows.
    CControlUI* bars[2] = {body.GetVerticalScrollBar(), body.GetHorizontalScrollBar()};
    for (CControlUI* bar : bars) {
        if (!bar)
            continue;
        if (bar == stopControl)
            return false;
        RECT tmp;
        if (bar->IsVisible() && ::IntersectRect(&tmp, &area, &bar->GetBounds()) && !bar->Paint(hdc, area, stopControl))
            return false;
    }
    return true;
}

}  // namespace ListItemLook
}  // namespace SkinUI
