// CCheckBoxUI: the option under the class word "CheckBox"; everything but its
// names is the option's. Owned by its parent container. UI thread only.
#include "ui_framework/controls/CCheckBoxUI.h"

#include <cwchar>

namespace SkinUI {

LPCWSTR CCheckBoxUI::GetClassTag() const { return L"CheckBox"; }

LPVOID CCheckBoxUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"CheckBox") == 0)
        return static_cast<CCheckBoxUI*>(this);
    return COptionUI::QueryInterfaceByName(name);
}

}  // namespace SkinUI
