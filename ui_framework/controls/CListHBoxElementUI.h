#pragma once
#include "ui_framework/controls/CListContainerElementUI.h"

namespace SkinUI {

// A container row whose children are placed one per column of the list's
// header ("ListHBoxElement"). UI thread only.
class CListHBoxElementUI : public CListContainerElementUI {
public:
    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void SetBounds(RECT rc, bool redraw = true) override;
    bool PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl) override;
};

}  // namespace SkinUI
