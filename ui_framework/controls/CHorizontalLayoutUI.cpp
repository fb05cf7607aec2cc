// CHorizontalLayoutUI: the horizontal box layout (see CBoxLayoutUI). UI thread only.
#include "ui_framework/controls/CHorizontalLayoutUI.h"

#include <cwchar>

namespace SkinUI {

CHorizontalLayoutUI::CHorizontalLayoutUI() : CBoxLayoutUI(false) {}

CHorizontalLayoutUI::~CHorizontalLayoutUI() = default;

LPCWSTR CHorizontalLayoutUI::GetClassTag() const { return L"HorizontalLayout"; }

LPVOID CHorizontalLayoutUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"HorizontalLayout") == 0)
        return static_cast<CHorizontalLayoutUI*>(this);
    return CContainerUI::QueryInterfaceByName(name);
}

}  // namespace SkinUI
