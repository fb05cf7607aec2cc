#pragma once
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CUiPtrArray.h"

namespace SkinUI {

class CScrollBarUI;

// The child-list operations of a control that holds children.
class IContainerUI {
public:
    virtual CControlUI* GetChildAt(int index) const = 0;
    virtual int IndexOfChild(CControlUI* child) const = 0;
    virtual bool MoveChildTo(CControlUI* child, int newIndex) = 0;
    virtual bool MoveChildrenTo(CControlUI* firstChild, int count, int newIndex) = 0;
    virtual int GetChildCount() const = 0;
    virtual bool AddChild(CControlUI* child) = 0;
    virtual bool InsertChild(CControlUI* child, int index) = 0;
    virtual bool RemoveChild(CControlUI* child, bool keepAlive = false) = 0;
    virtual bool RemoveChildAt(int index, bool keepAlive = false) = 0;
    virtual void RemoveAllChildren() = 0;

protected:
    ~IContainerUI() = default;
};

// A control that owns a list of children: it attaches them to its manager,
// places them (the base puts every child over the whole client area; layouts
// override the placement), hands hit tests and searches down the tree, paints
// the children clipped to its client area and owns up to two scroll bars
// (CContainerUIScroll.cpp). Children are owned and deleted on removal unless
// told otherwise. UI thread only.
class CContainerUI : public CControlUI, public IContainerUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    // IContainerUI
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

    // CControlUI
    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void AttachManager(CSkinManager* manager, CControlUI* parent, bool init = true) override;
    RECT GetClientBounds() const override;
    void SetBounds(RECT rc, bool redraw = true) override;
    void MoveBy(int dx, int dy, bool redraw = true) override;
    void SetVisible(bool visible = true) override;
    void SetParentVisible(bool visible = true) override;
    void SetMouseEnabled(bool enabled = true) override;
    CControlUI* FindControlBy(FINDCONTROLPROC proc, LPVOID data, UINT flags) override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    bool PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl) override;

    // New operations.
    virtual RECT GetInset() const;
    virtual void SetInset(RECT inset);
    virtual int GetChildPadding() const;
    virtual void SetChildPadding(int padding);
    virtual UINT GetChildAlign() const;
    virtual void SetChildAlign(UINT align);
    virtual UINT GetChildVAlign() const;
    virtual void SetChildVAlign(UINT align);
    virtual bool OwnsChildren() const;
    virtual void SetOwnsChildren(bool owns);
    virtual bool DefersChildDeletion() const;
    virtual void SetDefersChildDeletion(bool defers);
    virtual bool IsMouseChildEnabled() const;
    virtual void SetMouseChildEnabled(bool enabled = true);
    virtual int FindSelectableChild(int index, bool forward = true) const;

    // Scrolling (CContainerUIScroll.cpp).
    virtual SIZE GetScrollOffset() const;
    virtual SIZE GetScrollExtent() const;
    virtual void SetScrollOffset(SIZE offset);
    virtual void ScrollLineUp();
    virtual void ScrollLineDown();
    virtual void ScrollPageUp();
    virtual void ScrollPageDown();
    virtual void ScrollToTop();
    virtual void ScrollToBottom();
    virtual void ScrollLineLeft();
    virtual void ScrollLineRight();
    virtual void ScrollPageLeft();
    virtual void ScrollPageRight();
    virtual void ScrollToLeftEnd();
    virtual void ScrollToRightEnd();
    virtual void ConfigureScrollBars(bool vertical = false, bool horizontal = false);
    virtual CScrollBarUI* GetVerticalScrollBar() const;
    virtual CScrollBarUI* GetHorizontalScrollBar() const;
    // Scrolls so that `rc` (window coordinates) lies in the visible part (the
    // rectangle less the inset and the shown bars); a rectangle larger than that
    // part shows its top and left edges. Nothing without a shown bar.
    void ScrollRectIntoView(const RECT& rc);

    virtual void SetFloatChildBounds(int index);
    virtual void FitScrollBars(RECT rc, int cxRequired, int cyRequired);

    CControlUI* FindChildByName(LPCWSTR name) const;

protected:
    // Item rectangle less the inset and the visible bars' thickness.
    RECT GetChildArea() const;
    // Lays the container out again at its current rectangle.
    void Relayout(bool redraw);
    int VerticalLineStep() const;
    int HorizontalLineStep() const;

    CUiPtrArray m_children;
    RECT m_inset = {};
    int m_childPadding = 0;
    UINT m_childAlign = 0;   // DT_LEFT, DT_CENTER, DT_RIGHT
    UINT m_childVAlign = 0;  // DT_TOP, DT_VCENTER, DT_BOTTOM
    bool m_ownsChildren = true;
    bool m_defersChildDeletion = true;
    bool m_mouseChildEnabled = true;
    bool m_fittingScrollBars = false;
    CScrollBarUI* m_verticalScrollBar = nullptr;    // owned
    CScrollBarUI* m_horizontalScrollBar = nullptr;  // owned
};

}  // namespace SkinUI
