#pragma once
#include "ui_framework/controls/CVerticalLayoutUI.h"

namespace SkinUI {

class CComboUI;

// The list inside a combo box's pop-up: a vertical layout that numbers the
// visible items' rows and draws the look's lines under them. It never owns the
// items (they belong to the combo box). UI thread only.
class CComboBodyUI : public CVerticalLayoutUI {
public:
    explicit CComboBodyUI(CComboUI* owner);
    ~CComboBodyUI() override;

    bool PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl) override;

private:
    CComboUI* m_owner;  // not owned
};

}  // namespace SkinUI
