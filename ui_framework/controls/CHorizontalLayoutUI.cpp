// CHorizontalLayoutUI: the horizontal box layout. Only the placement of the
// children differs from the container base. Owned like any container; UI thread.
#include "ui_framework/controls/CHorizontalLayoutUI.h"

#include <cwchar>

#include "ui_framework/controls/BoxLayoutPass.h"

namespace SkinUI {

CHorizontalLayoutUI::CHorizontalLayoutUI() = default;

CHorizontalLayoutUI::~CHorizontalLayoutUI() = default;

LPCWSTR CHorizontalLayoutUI::GetClassTag() const { return L"HorizontalLayout"; }

LPVOID CHorizontalLayoutUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"HorizontalLayout") == 0)
        return static_cast<CHorizontalLayoutUI*>(this);
    return CContainerUI::QueryInterfaceByName(name);
}

void CHorizontalLayoutUI::SetBounds(RECT rc, bool redraw)
{
    CControlUI::SetBounds(rc, redraw);
    LayOutBoxChildren(*this, false);
}

}  // namespace SkinUI
