#pragma once
#include "ui_framework/controls/IListUI.h"
#include "ui_framework/core/CControlUI.h"

namespace SkinUI {

// Base of the text rows of a list or combo box: index, display row, selected
// and hot state, owner; selection, hiding and disabling keep the owner right.
// Its subclasses draw the text (DrawItemText). UI thread only.
class CListElementUI : public CControlUI, public IListItemUI {
public:
    CListElementUI();
    ~CListElementUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    UINT GetBehaviourFlags() const override;
    bool Trigger() override;
    void SetVisible(bool visible = true) override;
    void SetEnabled(bool enabled = true) override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;

    // IListItemUI
    int GetItemIndex() const override { return m_index; }
    void SetItemIndex(int index) override { m_index = index; }
    int GetRowIndex() const override { return m_row; }
    void SetRowIndex(int row) override { m_row = row; }
    IListOwnerUI* GetListOwner() const override { return m_owner; }
    void SetListOwner(CControlUI* owner) override;
    void ClearListOwner() override;
    bool IsItemSelected() const override { return m_selected; }
    bool SelectItem(bool select, bool takeFocus = false) override;
    bool IsItemExpanded() const override { return false; }
    bool ExpandItem(bool) override { return false; }

    bool IsHot() const { return (m_state & 0x08) != 0; }

protected:
    // Hands an event the item does not use to its owner.
    void PassToOwner(TUiEvent& event);
    void DrawItemBackground(HDC hdc);

    int m_index = -1;
    int m_row = 0;
    bool m_selected = false;
    UINT m_state = 0;  // 0x08 hot
    IListOwnerUI* m_owner = nullptr;
};

}  // namespace SkinUI
