#pragma once
#include "ui_framework/controls/COptionUI.h"

namespace SkinUI {

// A check box ("CheckBox"): an option under its own class word, usually
// without a group.
class CCheckBoxUI : public COptionUI {
public:
    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;

    bool GetCheck() const { return IsSelected(); }
};

}  // namespace SkinUI
