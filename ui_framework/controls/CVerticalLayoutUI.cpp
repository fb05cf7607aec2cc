// CVerticalLayoutUI: the vertical box layout. Only the placement of the
// children differs from the container base. Owned like any container; UI thread.
#include "ui_framework/controls/CVerticalLayoutUI.h"

#include <cwchar>

#include "ui_framework/controls/BoxLayoutPass.h"

namespace SkinUI {

CVerticalLayoutUI::CVerticalLayoutUI() = default;

CVerticalLayoutUI::~CVerticalLayoutUI() = default;

LPCWSTR CVerticalLayoutUI::GetClassTag() const { return L"VerticalLayout"; }

LPVOID CVerticalLayoutUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"VerticalLayout") == 0)
        return static_cast<CVerticalLayoutUI*>(this);
    return CContainerUI::QueryInterfaceByName(name);
}

void CVerticalLayoutUI::SetBounds(RECT rc, bool redraw)
{
    CControlUI::SetBounds(rc, redraw);
    LayOutBoxChildren(*this, true);
}

}  // namespace SkinUI
