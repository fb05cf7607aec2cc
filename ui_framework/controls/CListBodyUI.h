#pragma once
#include "ui_framework/controls/CVerticalLayoutUI.h"

namespace SkinUI {

class CListUI;

// The scrolled part of a list that holds its rows. Lays the rows out one under
// the other (as wide as the columns when the list has any), moves the header's
// columns along when it scrolls sideways, hands input to the list and numbers
// the visible rows while painting. Made by CListUI; UI thread only.
class CListBodyUI : public CVerticalLayoutUI {
public:
    explicit CListBodyUI(CListUI* owner);
    ~CListBodyUI() override;

    void SetBounds(RECT rc, bool redraw = true) override;
    void HandleEvent(TUiEvent& event) override;
    bool PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl) override;
    void SetScrollOffset(SIZE offset) override;

    CListUI* GetOwnerList() const { return m_owner; }

private:
    CListUI* m_owner;  // not owned; may be null
};

}  // namespace SkinUI
