#pragma once
#include "ui_framework/controls/CBoxLayoutUI.h"

namespace SkinUI {

// The vertical box layout of the skins ("VerticalLayout", "VBox"): places its
// children top to bottom; its separator is "sepheight". UI thread only.
class CVerticalLayoutUI : public CBoxLayoutUI {
public:
    CVerticalLayoutUI();
    ~CVerticalLayoutUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
};

}  // namespace SkinUI
