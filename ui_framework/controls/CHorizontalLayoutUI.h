#pragma once
#include "ui_framework/controls/CBoxLayoutUI.h"

namespace SkinUI {

// The horizontal box layout of the skins ("HorizontalLayout", "HBox"): places its
// children left to right; its separator is "sepwidth". UI thread only.
class CHorizontalLayoutUI : public CBoxLayoutUI {
public:
    CHorizontalLayoutUI();
    ~CHorizontalLayoutUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
};

}  // namespace SkinUI
