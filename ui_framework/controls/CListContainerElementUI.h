#pragma once
#include "ui_framework/controls/IListUI.h"
#include "ui_framework/core/CContainerUI.h"

namespace SkinUI {

// A row that holds any controls ("ListContainerElement"); it can be expanded
// when "expandable" is set. Selection, hiding and disabling keep the owner
// right as the text rows do. UI thread only.
class CListContainerElementUI : public CContainerUI, public IListItemUI {
public:
    CListContainerElementUI();
    ~CListContainerElementUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    UINT GetBehaviourFlags() const override;
    bool Trigger() override;
    void SetVisible(bool visible = true) override;
    void SetEnabled(bool enabled = true) override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    SIZE MeasureSize(SIZE available) override;
    bool PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl) override;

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
    bool IsItemExpanded() const override { return m_expanded; }
    bool ExpandItem(bool expand) override;
    void DrawItemText(HDC hdc, const RECT& rc) override;

    bool IsExpandable() const { return m_expandable; }
    void SetExpandable(bool expandable) { m_expandable = expandable; }
    bool IsHot() const { return (m_state & 0x08) != 0; }

protected:
    void PassToOwner(TUiEvent& event);
    void DrawItemBackground(HDC hdc);

    int m_index = -1;
    int m_row = 0;
    bool m_selected = false;
    bool m_expandable = false;
    bool m_expanded = false;
    UINT m_state = 0;  // 0x08 hot
    IListOwnerUI* m_owner = nullptr;
};

}  // namespace SkinUI
