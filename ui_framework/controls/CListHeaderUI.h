#pragma once
#include "ui_framework/controls/CHorizontalLayoutUI.h"

namespace SkinUI {

// The column header of a list ("ListHeader"): a row of CListHeaderItemUI, one
// per column, whose laid-out rectangles the list copies into its column bounds.
// UI thread only.
class CListHeaderUI : public CHorizontalLayoutUI {
public:
    CListHeaderUI();
    ~CListHeaderUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    SIZE MeasureSize(SIZE available) override;
};

}  // namespace SkinUI
