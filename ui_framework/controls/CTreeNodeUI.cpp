// CTreeNodeUI: a tree row. It builds its row of small controls, records its
// child nodes in order and, when it is in a tree, places each new child after
// its own whole sub-tree.
#include "ui_framework/controls/CTreeNodeUI.h"

#include <cwchar>

#include "ui_framework/controls/CHorizontalLayoutUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/CCheckBoxUI.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/controls/CTreeViewUI.h"
#include "ui_framework/controls/ListItemLook.h"
#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"

namespace SkinUI {

namespace {

// Builds a tree row out of small controls in one horizontal layout and keeps the ordered list of
// its child nodes. The same child nodes are also rows in the flat list of the owning tree, so
// AppendChildNode and InsertChild have to keep both in step: they set the child's links,
// indentation and option group, and place its row relative to the end of this node's sub-tree.
// Without a tree only the record is made, and the rows follow when the node itself is added to
// one. Attributes are passed to the part they concern, while hover and selection show as the text
// colour of the item button.
bool Is(LPCWSTR a, LPCWSTR b) { return std::wcscmp(a, b) == 0; }

// The cast back from void* is exact because the "TreeNode" query returns the CTreeNodeUI pointer
// itself. Null for a null control or one that does not answer to that name.
CTreeNodeUI* NodeOf(CControlUI* control)
{
    return control ? static_cast<CTreeNodeUI*>(control->QueryInterfaceByName(L"TreeNode")) : nullptr;
}

// The indentation of `node` and its descendants from its place in the tree.
void RefreshIndent(CTreeNodeUI* node)
{
    // Works from the top down, since each width builds on the parent's: 2 for a top node, then 18,
    // then 34. The parent's own indentation must therefore be right before this is called.
    CTreeNodeUI* parent = node->GetParentNode();
    CLabelUI* line = node->GetIndentLine();
    if (parent) {
        line->SetVisible(true);
        line->SetFixedWidth(parent->GetIndentLine()->GetFixedWidth() + CTreeNodeUI::kIndent);
    } else {
        line->SetVisible(false);
        line->SetFixedWidth(2);
    }
    for (int i = 0; i < node->GetChildNodeCount(); ++i)
        RefreshIndent(node->GetChildNodeAt(i));
}

}  // namespace

CTreeNodeUI::CTreeNodeUI(CTreeNodeUI* parent)
{
    m_row = new CHorizontalLayoutUI();
    m_folder = new CCheckBoxUI();
    m_indent = new CLabelUI();
    m_checkBox = new CCheckBoxUI();
    m_itemButton = new COptionUI();

    SetFixedHeight(18);
    SetFixedWidth(250);
    // The height has to be set before this, because the folder button and the check box take it as
    // their width.
    m_folder->SetFixedWidth(GetFixedHeight());
    m_indent->SetFixedWidth(2);
    m_checkBox->SetFixedWidth(GetFixedHeight());
    m_itemButton->ApplyAttribute(L"align", L"left");
    m_indent->SetVisible(false);
    m_checkBox->SetVisible(false);
    m_itemButton->SetMouseEnabled(false);

    // A parent that is not a node is ignored: the node starts as a top node.
    if (parent && _wcsicmp(parent->GetClassTag(), L"TreeNode") == 0) {
        // Only the upward link is made here. The parent's list learns of the node through
        // AppendChildNode or InsertChild.
        m_indent->SetVisible(parent->IsVisible());
        m_indent->SetFixedWidth(parent->GetIndentLine()->GetFixedWidth() + kIndent);
        m_parentNode = parent;
    }
    m_row->AddChild(m_indent);
    m_row->AddChild(m_folder);
    m_row->AddChild(m_checkBox);
    m_row->AddChild(m_itemButton);
    CListContainerElementUI::AddChild(m_row);
}

CTreeNodeUI::~CTreeNodeUI() = default;

LPCWSTR CTreeNodeUI::GetClassTag() const { return L"TreeNode"; }

LPVOID CTreeNodeUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && Is(name, L"TreeNode"))
        return this;
    // With two base classes the interface part can lie at another address than the node, so the
    // cast has to come before the conversion to void*.
    if (name && Is(name, L"ITreeNode"))
        return static_cast<ITreeNodeUI*>(this);
    return CListContainerElementUI::QueryInterfaceByName(name);
}

IContainerUI* CTreeNodeUI::GetRowContainer() { return m_row; }

CUiString CTreeNodeUI::GetNodeText() const { return m_itemButton->GetText(); }

CTreeNodeUI* CTreeNodeUI::GetChildNodeAt(int index) const
{
    return static_cast<CTreeNodeUI*>(m_childNodes.GetAt(index));
}

int CTreeNodeUI::GetRowIndexInTree() const
{
    // -1 when the node is in no tree; callers that add 1 rely on this giving 0.
    return m_tree ? m_tree->IndexOfChild(const_cast<CTreeNodeUI*>(this)) : -1;
}

CTreeNodeUI* CTreeNodeUI::GetDeepestLastNode()
{
    // Following the last child at each level ends at the last row of the sub-tree, because rows
    // stand in parent-first order. If A has B and C, and C has D, the result is D; a node without
    // children returns itself.
    CTreeNodeUI* node = this;
    while (node->HasChildNodes())
        node = node->GetChildNodeAt(node->GetChildNodeCount() - 1);
    return node;
}

int CTreeNodeUI::GetLevel() const
{
    int level = 0;
    for (CTreeNodeUI* up = m_parentNode; up; up = up->GetParentNode())
        ++level;
    return level;
}

void CTreeNodeUI::AdoptChildNode(CTreeNodeUI* child)
{
    // The parent link comes first because RefreshIndent reads it. Only the child itself gets the
    // tree pointer here; its descendants get theirs when the tree takes in their rows.
    child->m_parentNode = this;
    RefreshIndent(child);
    child->m_itemButton->SetGroup(m_itemButton->GetGroup());
    child->m_tree = m_tree;
}

bool CTreeNodeUI::AppendChildNode(CTreeNodeUI* child)
{
    if (!child || child == this)
        return false;
    CTreeNodeUI* oldParent = child->m_parentNode;
    AdoptChildNode(child);
    // This runs before the child is recorded, so the deepest last node is still the old end of the
    // sub-tree. With this node at row 3 and descendants at rows 4 and 5, the child goes to row 6.
    if (m_tree) {
        // After this node's whole sub-tree; at the end of the tree when that
        // sub-tree ends it.
        const int at = GetDeepestLastNode()->GetRowIndexInTree() + 1;
        bool placed = false;
        // A position of 0 means that the deepest node has no row (-1 + 1), so nothing is placed.
        // InsertNodeAt accepts only the index of an existing row, which is why the end of the tree
        // goes through AddChild.
        if (at > 0)
            placed = at >= m_tree->GetChildCount() ? m_tree->AddChild(child) : m_tree->InsertNodeAt(child, at) >= 0;
        if (!placed) {
            child->m_parentNode = oldParent;
            RefreshIndent(child);
            return false;
        }
    }
    m_childNodes.Add(child);
    return true;
}

// Changes the record only: the child keeps its parent link and its row, which
// CTreeViewUI::RemoveChild deals with.
bool CTreeNodeUI::ForgetChildNode(CTreeNodeUI* child)
{
    const int at = m_childNodes.Find(child);
    if (at < 0)
        return false;
    m_childNodes.Remove(at);
    return true;
}

bool CTreeNodeUI::AddChild(CControlUI* child)
{
    // Nodes become child nodes with rows of their own; other controls are placed inside this row.
    if (child && _wcsicmp(child->GetClassTag(), L"TreeNode") == 0)
        return AppendChildNode(NodeOf(child));
    return CContainerUI::AddChild(child);
}

bool CTreeNodeUI::InsertChild(CControlUI* child, int index)
{
    CTreeNodeUI* node = NodeOf(child);
    if (!node || node == this)
        return false;
    // An index without a child node means appending. Otherwise the new row goes directly before
    // the row of the child now at that index.
    CTreeNodeUI* before = GetChildNodeAt(index);
    const bool appended = before == nullptr;
    // The following row must be looked up before the node is recorded; afterwards the node itself
    // would be the deepest last one, and it has no row yet.
    if (appended && m_tree) {
        // The row that follows this node's whole sub-tree (null at the end).
        before = NodeOf(m_tree->GetChildAt(GetDeepestLastNode()->GetRowIndexInTree() + 1));
    }
    if (!(appended ? m_childNodes.Add(node) : m_childNodes.InsertAt(index, node)))
        return false;
    AdoptChildNode(node);
    if (!m_tree)
        return true;
    const bool placed = before ? m_tree->InsertNodeBefore(node, before) : m_tree->AddChild(node);
    if (!placed)
        ForgetChildNode(node);
    return placed;
}

bool CTreeNodeUI::SelectItem(bool select, bool takeFocus)
{
    // The base call comes first because the colour follows the selection state that results, not
    // the requested one.
    const bool result = CListContainerElementUI::SelectItem(select, takeFocus);
    m_itemButton->SetTextColor(IsItemSelected() ? m_selectedTextColor : m_textColor);
    return result;
}

void CTreeNodeUI::HandleEvent(TUiEvent& event)
{
    // With the mouse disabled, mouse events go to the owning list and leave the colours of this
    // row alone.
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_item.owner)
            m_item.owner->HandleEvent(event);
        else
            CContainerUI::HandleEvent(event);
        return;
    }
    CListContainerElementUI::HandleEvent(event);
    switch (event.Type) {
    case TUiEventType::DoubleClick:
        if (IsEnabled()) {
            // CTreeViewUI::HandleNodeNotify answers this notification by toggling the folder
            // button.
            if (m_manager)
                m_manager->SendNotification(this, L"itemdbclick");
            ListItemLook::RedrawListItem(this);
        }
        break;
    case TUiEventType::MouseEnter:
        // A selected hot colour of 0 counts as not set, and the normal hot colour is used for a
        // selected row.
        if (!IsEnabled())
            m_itemButton->SetTextColor(m_itemButton->GetDisabledTextColor());
        else if (IsItemSelected())
            m_itemButton->SetTextColor(m_selectedHotTextColor != 0 ? m_selectedHotTextColor : m_hotTextColor);
        else
            m_itemButton->SetTextColor(m_hotTextColor);
        break;
    case TUiEventType::MouseLeave:
        if (!IsEnabled())
            m_itemButton->SetTextColor(m_itemButton->GetDisabledTextColor());
        else if (IsItemSelected()) {
            // A selected colour of 0 counts as not set: the text keeps the colour it had while
            // hovered.
            if (m_selectedTextColor != 0)
                m_itemButton->SetTextColor(m_selectedTextColor);
        } else {
            m_itemButton->SetTextColor(m_textColor);
        }
        break;
    default:
        break;
    }
}

void CTreeNodeUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    // The names ending in "attr" carry a whole attribute list for one part of the row, so a skin
    // can style each part separately.
    if (Is(name, L"text"))
        m_itemButton->SetText(value);
    else if (Is(name, L"horizattr"))
        m_row->ApplyAttributeList(value);
    else if (Is(name, L"dotlineattr"))
        m_indent->ApplyAttributeList(value);
    else if (Is(name, L"folderattr"))
        m_folder->ApplyAttributeList(value);
    else if (Is(name, L"checkboxattr"))
        m_checkBox->ApplyAttributeList(value);
    else if (Is(name, L"itemattr"))
        m_itemButton->ApplyAttributeList(value);
    else if (Is(name, L"itemtextcolor"))
        SetNodeTextColor(CAttributeValue::ReadColor(value));
    else if (Is(name, L"itemhottextcolor"))
        SetNodeHotTextColor(CAttributeValue::ReadColor(value));
    else if (Is(name, L"selitemtextcolor"))
        SetSelectedNodeTextColor(CAttributeValue::ReadColor(value));
    else if (Is(name, L"selitemhottextcolor"))
        SetSelectedNodeHotTextColor(CAttributeValue::ReadColor(value));
    else
        CListContainerElementUI::ApplyAttribute(name, value);
}

// Sets the button at once, whatever the hover or selection state. The other three colours reach
// the button later, from HandleEvent or SelectItem.
void CTreeNodeUI::SetNodeTextColor(DWORD argb)
{
    m_textColor = argb;
    m_itemButton->SetTextColor(argb);
}

void CTreeNodeUI::SetNodeHotTextColor(DWORD argb)
{
    m_hotTextColor = argb;
    ListItemLook::RedrawListItem(this);
}

void CTreeNodeUI::SetSelectedNodeTextColor(DWORD argb)
{
    m_selectedTextColor = argb;
    ListItemLook::RedrawListItem(this);
}

void CTreeNodeUI::SetSelectedNodeHotTextColor(DWORD argb)
{
    m_selectedHotTextColor = argb;
    ListItemLook::RedrawListItem(this);
}

}  // namespace SkinUI
