#pragma once
#include "ui_framework/core/CContainerUI.h"

namespace SkinUI {

// The page switcher of the skins ("TabLayout"): of its children only the
// current page is shown, filling the layout; selecting another page hides
// the others and sends "tabselect" (wParam the new page, lParam the previous
// one or -1). "selectedid" selects a page from markup. UI thread only.
class CTabLayoutUI : public CContainerUI {
public:
    CTabLayoutUI();
    ~CTabLayoutUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void SetBounds(RECT rc, bool redraw = true) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;

    bool AddChild(CControlUI* child) override;
    bool InsertChild(CControlUI* child, int index) override;
    bool RemoveChild(CControlUI* child, bool keepAlive = false) override;
    void RemoveAllChildren() override;

    // The current page's index, -1 when there is none.
    int GetCurrentPage() const { return m_currentPage; }
    // Makes page `index` current; false for an index outside the pages.
    bool SelectPage(int index, bool notify = true);
    bool SelectPage(CControlUI* page, bool notify = true);

private:
    int m_currentPage = -1;
};

}  // namespace SkinUI
