// CTreeToggleUI: the selectable button of tree rows.
#include "ui_framework/controls/CTreeToggleUI.h"

#include <cwchar>

#include "ui_framework/controls/ControlStates.h"
#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CUiPtrArray.h"

namespace SkinUI {

// Adds a selected state to a button and lets the members of a named group exclude each other.
// Clicks and the "selected" attribute both end in Select, which changes the state, clears the
// other members found through the manager, notifies and redraws. The manager keeps the member
// lists, so a toggle has to leave its group before it is renamed or destroyed.
CTreeToggleUI::CTreeToggleUI() = default;

CTreeToggleUI::~CTreeToggleUI()
{
    if (!m_group.IsEmpty() && m_manager)
        m_manager->LeaveOptionGroup(m_group, this);
}

LPCWSTR CTreeToggleUI::GetClassTag() const { return L"TreeToggle"; }

LPVOID CTreeToggleUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && std::wcscmp(name, L"TreeToggle") == 0)
        return this;
    return CButtonUI::QueryInterfaceByName(name);
}

bool CTreeToggleUI::Trigger()
{
    if (!CButtonUI::Trigger())
        return false;
    // A group member can only be switched on by a click; clicking the selected one changes
    // nothing, as Select returns early.
    Select(m_group.IsEmpty() ? !m_selected : true, true);
    return true;
}

void CTreeToggleUI::SetGroup(LPCWSTR group)
{
    CUiString name(group ? group : L"");
    if (name == m_group.GetData())
        return;
    // Must run while m_group still holds the old name.
    if (!m_group.IsEmpty() && m_manager)
        m_manager->LeaveOptionGroup(m_group, this);
    m_group = name;
    if (!m_group.IsEmpty() && m_manager)
        m_manager->JoinOptionGroup(m_group, this);
}

void CTreeToggleUI::Select(bool selected, bool notify)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (m_manager) {
        if (!m_group.IsEmpty() && selected) {
            if (CUiPtrArray* members = m_manager->GetOptionGroupMembers(m_group)) {
                for (int i = 0; i < members->GetSize(); ++i) {
                    auto* other = static_cast<CControlUI*>(members->GetAt(i));
                    auto* toggle = other ? static_cast<CTreeToggleUI*>(other->QueryInterfaceByName(L"TreeToggle")) : nullptr;
                    // The nested call passes false and so skips this loop, which keeps the
                    // recursion one level deep.
                    if (toggle && toggle != this)
                        toggle->Select(false, notify);
                }
            }
        }
        // A member that loses the selection stays silent: moving from A to B sends one
        // notification, from B, after A is cleared.
        if (notify && (m_group.IsEmpty() || selected))
            m_manager->SendNotification(this, L"selectchanged");
    }
    Redraw();
}

void CTreeToggleUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (name && std::wcscmp(name, L"group") == 0)
        SetGroup(value);
    else if (name && std::wcscmp(name, L"selected") == 0)
        Select(CAttributeValue::IsTrue(value), true);
    else if (name && std::wcscmp(name, L"selectedimage") == 0) {
        if (ControlStates::ReplaceImage(m_selectedImage, value))
            Redraw();
    } else {
        CButtonUI::ApplyAttribute(name, value);
    }
}

void CTreeToggleUI::PaintStateImage(HDC hdc)
{
    // Falls back to the button's own state images when the selected image cannot be drawn.
    if (m_selected && DrawSkinImage(hdc, m_selectedImage))
        return;
    CButtonUI::PaintStateImage(hdc);
}

}  // namespace SkinUI
