// CVerticalLayoutUI: the vertical box layout (see CBoxLayoutUI). UI thread only.
#include "ui_framework/controls/CVerticalLayoutUI.h"

#include <cwchar>

namespace SkinUI {

CVerticalLayoutUI::CVerticalLayoutUI() : CBoxLayoutUI(true) {}

CVerticalLayoutUI::~CVerticalLayoutUI() = default;

LPCWSTR CVerticalLayoutUI::GetClassTag() const { return L"VerticalLayout"; }

LPVOID CVerticalLayoutUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"VerticalLayout") == 0)
        return static_cast<CVerticalLayoutUI*>(this);
    return CContainerUI::QueryInterfaceByName(name);
}

}  // namespace SkinUI
