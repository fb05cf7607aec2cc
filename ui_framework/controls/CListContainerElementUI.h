/*
 * Lets a container of arbitrary controls act as a list row by joining the control interface to the
 * row interface. Both sides work on one shared core object, which keeps index, display row,
 * selection and owner, so a change made through either is seen by the other. Expansion is the
 * exception: its two flags live in the row itself. An owner has to be set before the row can
 * expand.
 */
#pragma once
#include "ui_framework/controls/CListItemCore.h"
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
    int GetItemIndex() const override { return m_item.Index(); }
    void SetItemIndex(int index) override { m_item.SetIndex(index); }
    int GetRowIndex() const override { return m_item.row; }
    void SetRowIndex(int row) override { m_item.row = row; }
    IListOwnerUI* GetListOwner() const override { return m_item.owner; }
    void SetListOwner(CControlUI* owner) override { m_item.SetOwner(owner); }
    void ClearListOwner() override { m_item.ClearOwner(); }
    bool IsItemSelected() const override { return m_item.selected; }
    bool SelectItem(bool select, bool takeFocus = false) override { return m_item.Select(select, takeFocus); }
    bool IsItemExpanded() const override { return m_expanded; }
    // Fails without an owner or when the owner refuses, and then the flag returns to its former
    // value. A row that is not expandable just stores the flag, without asking the owner or
    // sending a notification.
    bool ExpandItem(bool expand) override;
    void DrawItemText(HDC hdc, const RECT& rc) override;

    bool IsExpandable() const { return m_expandable; }
    // Changes only the permission; a row that is already expanded stays so.
    void SetExpandable(bool expandable) { m_expandable = expandable; }
    bool IsHot() const { return m_item.IsHot(); }

protected:
    CListItemCore m_item{*this};
    bool m_expandable = false;
    bool m_expanded = false;
};

}  // namespace SkinUI
