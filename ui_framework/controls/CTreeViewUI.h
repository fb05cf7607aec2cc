#pragma once
#include "ui_framework/controls/CListUI.h"
#include "ui_framework/core/INotifyUI.h"

namespace SkinUI {

class CTreeNodeUI;

// A tree shown as a flat list ("TreeView", "Tree"): its rows are CTreeNodeUI,
// each node followed by its whole sub-tree, indented per level. Folder
// buttons collapse and expand sub-trees, check boxes check or clear them.
// Adding, inserting and removing a node always moves its whole sub-tree. UI
// thread only.
class CTreeViewUI : public CListUI, public INotifyUI {
public:
    CTreeViewUI();
    ~CTreeViewUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    bool AddChild(CControlUI* child) override;
    bool InsertChild(CControlUI* child, int index) override;
    bool RemoveChild(CControlUI* child, bool keepAlive = false) override;
    bool RemoveChildAt(int index, bool keepAlive = false) override;
    void RemoveAllChildren() override;
    void Notify(tagTNotifyUI& msg) override;

    // Inserts `node` (and its sub-tree after it) at row `index`; the row after
    // the last one inserted, or -1 for a non-node or an index with no row.
    int InsertNodeAt(CControlUI* node, int index);
    bool InsertNodeBefore(CControlUI* node, CControlUI* reference);

    virtual bool HandleCheckBoxNotify(tagTNotifyUI& msg);
    virtual bool HandleFolderNotify(tagTNotifyUI& msg);
    virtual bool HandleNodeNotify(tagTNotifyUI& msg);
    virtual bool SetSubtreeChecked(bool checked, CTreeNodeUI* node);
    virtual void SetSubtreeExpanded(bool expanded, CTreeNodeUI* node);
    virtual void SetFolderButtonsVisible(bool visible);
    virtual bool AreFolderButtonsVisible() const { return m_folderButtonsVisible; }
    virtual void SetCheckBoxesVisible(bool visible);
    virtual bool AreCheckBoxesVisible() const { return m_checkBoxesVisible; }
    virtual void SetNodeMinWidth(int width);
    virtual int GetNodeMinWidth() const { return m_nodeMinWidth; }
    virtual void SetNodeTextColor(DWORD argb);
    virtual void SetNodeHotTextColor(DWORD argb);
    virtual void SetSelectedNodeTextColor(DWORD argb);
    virtual void SetSelectedNodeHotTextColor(DWORD argb);

private:
    bool OnCheckBoxNotify(void* msg);
    bool OnFolderNotify(void* msg);
    bool OnNodeNotify(void* msg);
    // Binds the handlers and applies the tree's settings to a node joining it.
    void Prepare(CTreeNodeUI* node);
    // The node leaves the tree: no handler, no owner left that calls back.
    void Release(CTreeNodeUI* node);
    // The row index after `node`'s sub-tree once it is inserted at `index`.
    int InsertSubtree(CTreeNodeUI* node, int index);
    void ForEachRow(void (*apply)(CTreeNodeUI*, void*), void* data);

    int m_nodeMinWidth = 0;
    bool m_folderButtonsVisible = true;
    bool m_checkBoxesVisible = false;
};

}  // namespace SkinUI
