#pragma once
#include "ui_framework/core/CContainerUI.h"

namespace SkinUI {

// The vertical box layout of the skins ("VerticalLayout"): places its
// children one after the other, fixed sizes first and the rest shared out.
// (The draggable separator is not part of it yet.) UI thread only.
class CVerticalLayoutUI : public CContainerUI {
public:
    CVerticalLayoutUI();
    ~CVerticalLayoutUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void SetBounds(RECT rc, bool redraw = true) override;
};

}  // namespace SkinUI
