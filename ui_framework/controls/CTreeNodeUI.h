#pragma once
#include "ui_framework/controls/CListContainerElementUI.h"
#include "ui_framework/core/CUiPtrArray.h"
#include "ui_framework/core/ITreeNodeUI.h"

namespace SkinUI {

class CHorizontalLayoutUI;
class CLabelUI;
class CCheckBoxUI;
class COptionUI;
class CTreeViewUI;

// A row of a tree view ("TreeNode"): a list container row holding a row layout
// of an indentation line, a folder button (selected = collapsed), a check box
// and the item button with the node's text. Child nodes are rows of the same
// tree placed after their parent; the node records them in order. UI thread
// only.
class CTreeNodeUI : public CListContainerElementUI, public ITreeNodeUI {
public:
    static constexpr int kIndent = 16;

    explicit CTreeNodeUI(CTreeNodeUI* parent = nullptr);
    ~CTreeNodeUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    bool AddChild(CControlUI* child) override;
    bool InsertChild(CControlUI* child, int index) override;
    bool SelectItem(bool select, bool takeFocus = false) override;

    IContainerUI* GetRowContainer() override;

    bool AppendChildNode(CTreeNodeUI* child);
    // Forgets `child` (it left the tree); false when it is not a child.
    bool ForgetChildNode(CTreeNodeUI* child);
    CTreeNodeUI* GetChildNodeAt(int index) const;
    int GetChildNodeCount() const { return m_childNodes.GetSize(); }
    bool HasChildNodes() const { return !m_childNodes.IsEmpty(); }
    CUiPtrArray CopyChildNodes() const { return m_childNodes; }
    CUiString GetNodeText() const;
    CTreeNodeUI* GetParentNode() const { return m_parentNode; }
    void SetOwnerNode(CTreeNodeUI* parent) { m_parentNode = parent; }
    CTreeViewUI* GetOwnerTree() const { return m_tree; }
    void SetOwnerTree(CTreeViewUI* tree) { m_tree = tree; }
    int GetRowIndexInTree() const;
    CTreeNodeUI* GetDeepestLastNode();
    // Depth of the node below the top level (0 for a top node).
    int GetLevel() const;

    void SetNodeTextColor(DWORD argb);
    void SetNodeHotTextColor(DWORD argb);
    void SetSelectedNodeTextColor(DWORD argb);
    void SetSelectedNodeHotTextColor(DWORD argb);
    DWORD GetNodeTextColor() const { return m_textColor; }
    DWORD GetNodeHotTextColor() const { return m_hotTextColor; }
    DWORD GetSelectedNodeTextColor() const { return m_selectedTextColor; }
    DWORD GetSelectedNodeHotTextColor() const { return m_selectedHotTextColor; }

    CHorizontalLayoutUI* GetRowLayout() const { return m_row; }
    CCheckBoxUI* GetFolderButton() const { return m_folder; }
    CLabelUI* GetIndentLine() const { return m_indent; }
    CCheckBoxUI* GetCheckBox() const { return m_checkBox; }
    COptionUI* GetItemButton() const { return m_itemButton; }

private:
    void AdoptChildNode(CTreeNodeUI* child);

    DWORD m_textColor = 0;
    DWORD m_hotTextColor = 0;
    DWORD m_selectedTextColor = 0;
    DWORD m_selectedHotTextColor = 0;
    CTreeViewUI* m_tree = nullptr;  // not owned
    CHorizontalLayoutUI* m_row;     // the node's child; owns the four below
    CCheckBoxUI* m_folder;
    CLabelUI* m_indent;
    CCheckBoxUI* m_checkBox;
    COptionUI* m_itemButton;
    CTreeNodeUI* m_parentNode = nullptr;  // not owned
    CUiPtrArray m_childNodes;             // not owned: the tree's list owns the rows
};

}  // namespace SkinUI
