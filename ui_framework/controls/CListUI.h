#pragma once
#include <climits>

#include "ui_framework/controls/CVerticalLayoutUI.h"
#include "ui_framework/controls/IListUI.h"

namespace SkinUI {

class CListBodyUI;
class CListHeaderUI;

// The list box of the skins ("List"): a column header over a scrolled body of
// rows. Everything added to the list itself is routed: a header replaces the
// empty one, header items go to the header, rows to the body. The list keeps
// one selection and one expanded row as indices that follow every insert,
// remove and move, and owns the look all its rows read. UI thread only.
class CListUI : public CVerticalLayoutUI, public IListUI {
public:
    CListUI();
    ~CListUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    UINT GetBehaviourFlags() const override;
    void SetBounds(RECT rc, bool redraw = true) override;
    void MoveBy(int dx, int dy, bool redraw = true) override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;

    int GetChildPadding() const override;
    void SetChildPadding(int padding) override;
    int FindSelectableChild(int index, bool forward = true) const override;
    SIZE GetScrollOffset() const override;
    SIZE GetScrollExtent() const override;
    void SetScrollOffset(SIZE offset) override;
    void ScrollLineUp() override;
    void ScrollLineDown() override;
    void ScrollPageUp() override;
    void ScrollPageDown() override;
    void ScrollToTop() override;
    void ScrollToBottom() override;
    void ScrollLineLeft() override;
    void ScrollLineRight() override;
    void ScrollPageLeft() override;
    void ScrollPageRight() override;
    void ScrollToLeftEnd() override;
    void ScrollToRightEnd() override;
    void ConfigureScrollBars(bool vertical = false, bool horizontal = false) override;
    CScrollBarUI* GetVerticalScrollBar() const override;
    CScrollBarUI* GetHorizontalScrollBar() const override;

    // IContainerUI: rows are the body's children.
    CControlUI* GetChildAt(int index) const override;
    int IndexOfChild(CControlUI* child) const override;
    bool MoveChildTo(CControlUI* child, int newIndex) override;
    bool MoveChildrenTo(CControlUI* firstChild, int count, int newIndex) override;
    int GetChildCount() const override;
    bool AddChild(CControlUI* child) override;
    bool InsertChild(CControlUI* child, int index) override;
    bool RemoveChild(CControlUI* child, bool keepAlive = false) override;
    bool RemoveChildAt(int index, bool keepAlive = false) override;
    void RemoveAllChildren() override;

    // IListUI
    TListItemLook* GetItemLook() override { return &m_look; }
    int GetSelectedIndex() const override { return m_selected; }
    bool SelectItemAt(int index, bool takeFocus = false, bool notify = true) override;
    bool ExpandItemAt(int index, bool expand) override;
    int GetExpandedIndex() const override { return m_expanded; }
    void RefreshItemIndices() override;
    CListHeaderUI* GetListHeader() const override { return m_header; }
    CListBodyUI* GetListBody() const override { return m_body; }
    IListTextProvider* GetTextProvider() const override { return m_provider; }
    void SetTextProvider(IListTextProvider* provider) override { m_provider = provider; }

    void EnsureItemVisible(int index);
    void ScrollBy(int dx, int dy);
    bool IsScrollSelect() const { return m_scrollSelect; }
    void SetScrollSelect(bool on) { m_scrollSelect = on; }

    // Called by the body after it scrolled sideways: the columns follow by
    // `dx`. Only sideways: the header stays above the rows whatever the rows'
    // vertical offset.
    void ShiftColumns(int dx);

private:
    bool IsHeaderItem(CControlUI* control) const;
    bool AdoptHeader(CControlUI* header);
    void RefreshColumnCount();
    void PlaceColumns(int left, int right, bool placeHeader);
    void Renumber(int from, int to);
    // The rows from `position` on may carry old indices until the next read.
    void MarkIndicesStale(int position);
    bool RemoveRowAt(int index, bool keepAlive);
    void MoveSelectionTo(int index);
    void FollowMovedRows(CControlUI* selected, CControlUI* expanded);

    bool m_scrollSelect = false;
    int m_selected = -1;
    int m_expanded = -1;
    bool m_expanding = false;  // an expansion is under way (items call back)
    // The first row whose index may be out of date (INT_MAX: none). Removing
    // rows one by one from a long list would otherwise renumber the rest of
    // the list each time.
    int m_staleFrom = INT_MAX;
    IListTextProvider* m_provider = nullptr;
    CListBodyUI* m_body = nullptr;      // a child of the list
    CListHeaderUI* m_header = nullptr;  // a child of the list; null once removed
    TListItemLook m_look;
};

}  // namespace SkinUI
