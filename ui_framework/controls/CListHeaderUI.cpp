// CListHeaderUI: the column header of a list. Measures as the sum of its items'
// widths and at least one line of the default font high.
#include "ui_framework/controls/CListHeaderUI.h"

#include <cwchar>

#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

CListHeaderUI::CListHeaderUI() = default;
CListHeaderUI::~CListHeaderUI() = default;

LPCWSTR CListHeaderUI::GetClassTag() const { return L"ListHeader"; }

LPVOID CListHeaderUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && std::wcscmp(name, L"ListHeader") == 0)
        return this;
    return CHorizontalLayoutUI::QueryInterfaceByName(name);
}

SIZE CListHeaderUI::MeasureSize(SIZE available)
{
    SIZE size = {0, m_fixedSize.cy};
    int tallest = 0;
    for (int i = 0; i < GetChildCount(); ++i) {
        SIZE child = GetChildAt(i)->MeasureSize(available);
        size.cx += child.cx;
        if (child.cy > tallest)
            tallest = child.cy;
    }
    if (size.cy == 0 && m_manager) {
        TUiFont* font = m_manager->GetDefaultFontEntry();
        const int line = (font ? font->tm.tmHeight : 0) + 8;
        size.cy = tallest > line ? tallest : line;
    }
    return size;
}

}  // namespace SkinUI
