#pragma once
#include "ui_framework/controls/IListUI.h"

namespace SkinUI {

class CContainerUI;

// Helpers shared by the owners of list items (list, combo box) and by the
// items themselves: the look's attributes, the row background, the text
// colour, the clipped redraw of a row and the painting of a column of rows.
namespace ListItemLook {

// The text-style words "align", "valign", "endellipsis" and "multiline" applied
// to DrawText flags; false when `word` is none of them.
bool ApplyTextStyleAttribute(UINT& style, LPCWSTR word, LPCWSTR value);

// Applies one "item..." attribute (or "multiexpanding") to `look`; false when
// the name is not one of them. `owner` is redrawn or laid out as the name asks.
bool ApplyAttribute(TListItemLook& look, CControlUI& owner, LPCWSTR name, LPCWSTR value);

// The item's background: colour by state, then the first image that draws.
void DrawBackground(HDC hdc, CControlUI& item, TListItemLook& look, int rowIndex, bool hot, bool selected);

// The text colour of an item in the given state.
DWORD TextColor(const TListItemLook& look, bool hot, bool selected, bool enabled);

// Redraws the part of `item` its parent container and further ancestors show.
void RedrawListItem(CControlUI* item);

// The owner of an item control, asked through "IListOwner"; null when none.
IListOwnerUI* OwnerOf(CControlUI* control);
IListItemUI* ItemOf(CControlUI* control);

// A solid vertical line between columns: at x, from top to bottom.
void DrawColumnLine(HDC hdc, CControlUI& item, const TListItemLook& look, int x, int top, int bottom);

// Paints `body` as a list body does: the container's own layers, the rows in
// order (numbering the visible list items' rows and drawing the line under
// each row when the look asks for it), then the scroll bars.
bool PaintRows(CContainerUI& body, HDC hdc, const RECT& area, CControlUI* stopControl, const TListItemLook* look);

}  // namespace ListItemLook

}  // namespace SkinUI
