#pragma once
#include "ui_framework/controls/CListItemCore.h"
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
    int GetItemIndex() const override { return m_item.Index(); }
    void SetItemIndex(int index) override { m_item.SetIndex(index); }
    int GetRowIndex() const override { return m_item.row; }
    void SetRowIndex(int row) override { m_item.row = row; }
    IListOwnerUI* GetListOwner() const override { return m_item.owner; }
    void SetListOwner(CControlUI* owner) override { m_item.SetOwner(owner); }
    void ClearListOwner() override { m_item.ClearOwner(); }
    bool IsItemSelected() const override { return m_item.selected; }
    bool SelectItem(bool select, bool takeFocus = false) override { return m_item.Select(select, takeFocus); }
    bool IsItemExpanded() const override { return false; }
    bool ExpandItem(bool) override { return false; }

    bool IsHot() const { return m_item.IsHot(); }

protected:
    // Hands an event the item does not use to its owner.
    void PassToOwner(TUiEvent& event);

    CListItemCore m_item{*this};
};

}  // namespace SkinUI
