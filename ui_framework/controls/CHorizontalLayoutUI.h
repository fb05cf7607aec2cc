#pragma once
#include "ui_framework/core/CContainerUI.h"

namespace SkinUI {

// The horizontal box layout of the skins ("HorizontalLayout"): places its
// children one after the other, fixed sizes first and the rest shared out.
// (The draggable separator is not part of it yet.) UI thread only.
class CHorizontalLayoutUI : public CContainerUI {
public:
    CHorizontalLayoutUI();
    ~CHorizontalLayoutUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void SetBounds(RECT rc, bool redraw = true) override;
};

}  // namespace SkinUI
