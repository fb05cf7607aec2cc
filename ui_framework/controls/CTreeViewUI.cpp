// CTreeViewUI: the tree as a flat list of node rows. Every operation that adds,
// inserts or removes a node does so for its whole sub-tree, so that rows never
// refer to a parent that left the tree and no child is lost; a node that
// leaves the tree keeps no handler or owner that would call back into it.
#include "ui_framework/controls/CTreeViewUI.h"

#include <cwchar>

#include "ui_framework/controls/CListHeaderUI.h"
#include "ui_framework/controls/CTreeNodeUI.h"
#include "ui_framework/controls/CCheckBoxUI.h"
#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CDelegate.h"

namespace SkinUI {

namespace {

// Keeps a tree as a flat list of rows in parent-first order, while the nodes themselves hold the
// parent and child links. Adding and inserting hook each row up through Prepare and then take in
// its child nodes; RemoveChild takes the sub-tree out first and unhooks each node through Release.
// The hooked handlers turn notifications from a row, its folder button or its check box into
// changes of the whole sub-tree. Collapsing only hides rows, so the list and its indexes stay the
// same. Settings for all rows run through ForEachRow.
bool Is(LPCWSTR a, LPCWSTR b) { return std::wcscmp(a, b) == 0; }

CTreeNodeUI* NodeOf(CControlUI* control)
{
    return control ? static_cast<CTreeNodeUI*>(control->QueryInterfaceByName(L"TreeNode")) : nullptr;
}

}  // namespace

CTreeViewUI::CTreeViewUI()
{
    if (GetListHeader())
        GetListHeader()->SetVisible(false);
}

CTreeViewUI::~CTreeViewUI() = default;

LPCWSTR CTreeViewUI::GetClassTag() const { return L"TreeView"; }

LPVOID CTreeViewUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && Is(name, L"TreeView"))
        return this;
    return CListUI::QueryInterfaceByName(name);
}

void CTreeViewUI::Notify(tagTNotifyUI&) {}

// ---- Joining and leaving -------------------------------------------------------------

bool CTreeViewUI::OnCheckBoxNotify(void* msg) { return HandleCheckBoxNotify(*static_cast<tagTNotifyUI*>(msg)); }
bool CTreeViewUI::OnFolderNotify(void* msg) { return HandleFolderNotify(*static_cast<tagTNotifyUI*>(msg)); }
bool CTreeViewUI::OnNodeNotify(void* msg) { return HandleNodeNotify(*static_cast<tagTNotifyUI*>(msg)); }

void CTreeViewUI::Prepare(CTreeNodeUI* node)
{
    // Release has to undo each of these three registrations, so a handler added here needs its
    // counterpart there.
    node->NotifyDelegates.Add(MakeDelegate(this, &CTreeViewUI::OnNodeNotify));
    node->GetFolderButton()->NotifyDelegates.Add(MakeDelegate(this, &CTreeViewUI::OnFolderNotify));
    node->GetCheckBox()->NotifyDelegates.Add(MakeDelegate(this, &CTreeViewUI::OnCheckBoxNotify));
    // Rows that join later get the current settings here; rows already present got them from
    // ForEachRow.
    node->GetFolderButton()->SetVisible(m_folderButtonsVisible);
    node->GetCheckBox()->SetVisible(m_checkBoxesVisible);
    // A width of 0 means no common minimum, and the node keeps its own.
    if (m_nodeMinWidth != 0)
        node->SetMinWidth(m_nodeMinWidth);
}

void CTreeViewUI::Release(CTreeNodeUI* node)
{
    // The delegates are made anew for removal, so object and method must be the same as in
    // Prepare. Otherwise the row would go on calling this tree after leaving it.
    node->NotifyDelegates.Remove(MakeDelegate(this, &CTreeViewUI::OnNodeNotify));
    node->GetFolderButton()->NotifyDelegates.Remove(MakeDelegate(this, &CTreeViewUI::OnFolderNotify));
    node->GetCheckBox()->NotifyDelegates.Remove(MakeDelegate(this, &CTreeViewUI::OnCheckBoxNotify));
    node->SetOwnerTree(nullptr);
}

bool CTreeViewUI::AddChild(CControlUI* child)
{
    CTreeNodeUI* node = NodeOf(child);
    if (!node)
        return false;
    Prepare(node);
    if (!CListUI::AddChild(node))
        return false;
    // Each child is appended with its own sub-tree before the next one, so A with children B and
    // D, where B has C, gives the rows A, B, C, D.
    for (int i = 0; i < node->GetChildNodeCount(); ++i)
        AddChild(node->GetChildNodeAt(i));
    node->SetOwnerTree(this);
    return true;
}

int CTreeViewUI::InsertSubtree(CTreeNodeUI* node, int index)
{
    Prepare(node);
    if (!CListUI::InsertChild(node, index))
        return -1;
    node->SetOwnerTree(this);
    // Tracks the row after everything inserted so far. A node with two leaf children inserted at 4
    // fills rows 4 to 6 and returns 7; a failure below returns -1 and ends the loop.
    int next = index + 1;
    for (int i = 0; i < node->GetChildNodeCount() && next >= 0; ++i)
        next = InsertSubtree(node->GetChildNodeAt(i), next);
    return next;
}

int CTreeViewUI::InsertNodeAt(CControlUI* control, int index)
{
    CTreeNodeUI* node = NodeOf(control);
    // The index must name an existing row; appending at the end is the task of AddChild.
    if (!node || !GetChildAt(index))
        return -1;
    return InsertSubtree(node, index);
}

bool CTreeViewUI::InsertNodeBefore(CControlUI* node, CControlUI* reference)
{
    if (!node || !reference)
        return false;
    const int index = IndexOfChild(reference);
    if (index < 0)
        return false;
    return InsertNodeAt(node, index) >= 0;
}

bool CTreeViewUI::InsertChild(CControlUI* child, int index)
{
    // Only nodes can be inserted; any other control is refused.
    return NodeOf(child) && InsertNodeAt(child, index) >= 0;
}

bool CTreeViewUI::RemoveChild(CControlUI* child, bool keepAlive)
{
    CTreeNodeUI* node = NodeOf(child);
    if (!node)
        return CListUI::RemoveChild(child, keepAlive);
    if (IndexOfChild(node) < 0)
        return false;
    // The rows below it go first (they belong to the node's sub-tree), each
    // leaving the tree before it is removed.
    for (int i = node->GetChildNodeCount() - 1; i >= 0; --i) {
        CTreeNodeUI* below = node->GetChildNodeAt(i);
        if (IndexOfChild(below) >= 0) {
            // Without its parent link the removal keeps this node's record of
            // it: a kept sub-tree stays whole.
            below->SetOwnerNode(nullptr);
            // Without keepAlive the row may no longer exist after this call, so the parent link is
            // restored only for a kept row.
            RemoveChild(below, keepAlive);
            if (keepAlive)
                below->SetOwnerNode(node);
        }
    }
    // In the nested calls the parent link is already cleared, so only the node the caller named is
    // struck from its parent's record.
    if (CTreeNodeUI* parent = node->GetParentNode()) {
        parent->ForgetChildNode(node);
        node->SetOwnerNode(nullptr);
    }
    // Has to come before the list removes the row, since the node may be destroyed there.
    Release(node);
    return CListUI::RemoveChild(node, keepAlive);
}

bool CTreeViewUI::RemoveChildAt(int index, bool keepAlive)
{
    CControlUI* row = GetChildAt(index);
    if (!row)
        return false;
    // A node row takes its sub-tree with it; any other row is removed alone.
    return NodeOf(row) ? RemoveChild(row, keepAlive) : CListUI::RemoveChild(row, keepAlive);
}

void CTreeViewUI::RemoveAllChildren() { CListUI::RemoveAllChildren(); }

// ---- Handlers -------------------------------------------------------------------------

namespace {

// The node whose row holds `button` (row layout -> node).
CTreeNodeUI* NodeOfButton(CControlUI* button)
{
    CControlUI* row = button ? button->GetParent() : nullptr;
    return NodeOf(row ? row->GetParent() : nullptr);
}

COptionUI* ToggleOf(CControlUI* control)
{
    // The folder button and the check box have to answer to "Option"; for a sender that does not,
    // the handlers below do nothing.
    return control ? static_cast<COptionUI*>(control->QueryInterfaceByName(L"Option")) : nullptr;
}

}  // namespace

bool CTreeViewUI::HandleCheckBoxNotify(tagTNotifyUI& msg)
{
    COptionUI* box = ToggleOf(msg.pSender);
    if (box && msg.sType == L"selectchanged") {
        CTreeNodeUI* node = NodeOfButton(box);
        // Only the row's own check box counts, not another option inside the row. Its state has
        // already changed, so just the descendants are brought in line.
        if (node && node->GetCheckBox() == box)
            SetSubtreeChecked(box->IsSelected(), node);
    }
    return true;
}

bool CTreeViewUI::HandleFolderNotify(tagTNotifyUI& msg)
{
    COptionUI* folder = ToggleOf(msg.pSender);
    if (folder && msg.sType == L"selectchanged") {
        CTreeNodeUI* node = NodeOfButton(folder);
        // A selected folder button means collapsed, hence the negation.
        if (node && node->GetFolderButton() == folder)
            SetSubtreeExpanded(!folder->IsSelected(), node);
    }
    return true;
}

bool CTreeViewUI::HandleNodeNotify(tagTNotifyUI& msg)
{
    CTreeNodeUI* node = NodeOf(msg.pSender);
    if (!node || msg.sType != L"itemdbclick")
        return false;
    CCheckBoxUI* folder = node->GetFolderButton();
    // The folder button is switched first, so that the next call reads the new state: a collapsed
    // node (selected) becomes unselected and its sub-tree is shown. If the notification has
    // already led to HandleFolderNotify, the same visibility is simply set again.
    folder->Select(!folder->IsSelected(), true);
    SetSubtreeExpanded(!folder->IsSelected(), node);
    return true;
}

bool CTreeViewUI::SetSubtreeChecked(bool checked, CTreeNodeUI* node)
{
    // A null node stands for the whole tree: every node row is set, top nodes included. With a
    // node given, its own box is left alone and only its descendants change.
    if (!node) {
        for (int i = 0; i < GetChildCount(); ++i)
            if (CTreeNodeUI* row = NodeOf(GetChildAt(i)))
                row->GetCheckBox()->Select(checked, true);
        return true;
    }
    for (int i = 0; i < node->GetChildNodeCount(); ++i) {
        CTreeNodeUI* child = node->GetChildNodeAt(i);
        child->GetCheckBox()->Select(checked, true);
        if (child->HasChildNodes())
            SetSubtreeChecked(checked, child);
    }
    return true;
}

void CTreeViewUI::SetSubtreeExpanded(bool expanded, CTreeNodeUI* node)
{
    // For the whole tree only rows with a parent node change, so top nodes stay visible even when
    // everything is collapsed.
    if (!node) {
        for (int i = 0; i < GetChildCount(); ++i)
            if (CTreeNodeUI* row = NodeOf(GetChildAt(i)))
                if (row->GetParentNode())
                    row->SetVisible(expanded);
        return;
    }
    for (int i = 0; i < node->GetChildNodeCount(); ++i) {
        CTreeNodeUI* child = node->GetChildNodeAt(i);
        child->SetVisible(expanded);
        // The rows below a collapsed child are left as they are. If A holds a collapsed B with
        // child C, expanding A shows B while C stays hidden until B is opened.
        if (child->HasChildNodes() && !child->GetFolderButton()->IsSelected())
            SetSubtreeExpanded(expanded, child);
    }
}

// ---- Settings of every row ------------------------------------------------------------

void CTreeViewUI::ForEachRow(void (*apply)(CTreeNodeUI*, void*), void* data)
{
    // The setters pass the address of their own parameter as data. That is enough because each
    // call is finished before the loop returns, but `apply` must not keep the pointer.
    for (int i = 0; i < GetChildCount(); ++i)
        if (CTreeNodeUI* row = NodeOf(GetChildAt(i)))
            apply(row, data);
}

void CTreeViewUI::SetFolderButtonsVisible(bool visible)
{
    // Kept in the tree as well, so that Prepare can give the same state to rows added later.
    m_folderButtonsVisible = visible;
    ForEachRow([](CTreeNodeUI* row, void* on) { row->GetFolderButton()->SetVisible(*static_cast<bool*>(on)); },
               &visible);
}

void CTreeViewUI::SetCheckBoxesVisible(bool visible)
{
    m_checkBoxesVisible = visible;
    ForEachRow([](CTreeNodeUI* row, void* on) { row->GetCheckBox()->SetVisible(*static_cast<bool*>(on)); },
               &visible);
}

void CTreeViewUI::SetNodeMinWidth(int width)
{
    m_nodeMinWidth = width;
    // A width of 0 does reach the present rows and clears their minimum, unlike in Prepare, where
    // 0 leaves a new row untouched.
    ForEachRow([](CTreeNodeUI* row, void* cx) { row->SetMinWidth(*static_cast<int*>(cx)); }, &width);
    Redraw();
}

void CTreeViewUI::SetNodeTextColor(DWORD argb)
{
    // The tree does not store the node colours: this and the three setters below reach only the
    // rows present now, and rows added later keep their own.
    ForEachRow([](CTreeNodeUI* row, void* c) { row->SetNodeTextColor(*static_cast<DWORD*>(c)); }, &argb);
}

void CTreeViewUI::SetNodeHotTextColor(DWORD argb)
{
    ForEachRow([](CTreeNodeUI* row, void* c) { row->SetNodeHotTextColor(*static_cast<DWORD*>(c)); }, &argb);
}

void CTreeViewUI::SetSelectedNodeTextColor(DWORD argb)
{
    ForEachRow([](CTreeNodeUI* row, void* c) { row->SetSelectedNodeTextColor(*static_cast<DWORD*>(c)); }, &argb);
}

void CTreeViewUI::SetSelectedNodeHotTextColor(DWORD argb)
{
    ForEachRow([](CTreeNodeUI* row, void* c) { row->SetSelectedNodeHotTextColor(*static_cast<DWORD*>(c)); }, &argb);
}

void CTreeViewUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    // The colour names here are the same ones a single node accepts; on the tree they apply to all
    // present rows at once.
    if (Is(name, L"visiblefolderbtn"))
        SetFolderButtonsVisible(CAttributeValue::IsTrue(value));
    else if (Is(name, L"visiblecheckbtn"))
        SetCheckBoxesVisible(CAttributeValue::IsTrue(value));
    else if (Is(name, L"itemminwidth"))
        SetNodeMinWidth(CAttributeValue::ReadInt(value));
    else if (Is(name, L"itemtextcolor"))
        SetNodeTextColor(CAttributeValue::ReadColor(value));
    else if (Is(name, L"itemhottextcolor"))
        SetNodeHotTextColor(CAttributeValue::ReadColor(value));
    else if (Is(name, L"selitemtextcolor"))
        SetSelectedNodeTextColor(CAttributeValue::ReadColor(value));
    else if (Is(name, L"selitemhottextcolor"))
        SetSelectedNodeHotTextColor(CAttributeValue::ReadColor(value));
    else
        CListUI::ApplyAttribute(name, value);
}

}  // namespace SkinUI
