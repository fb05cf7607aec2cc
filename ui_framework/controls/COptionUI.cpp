// COptionUI: a button with a selected state, alone (toggling) or in a named
// group of the window (radio buttons). The group table lives in the window's
// CSkinManager; an option joins when its group is set or when it is attached
// to its window, and leaves when it changes group or is destroyed. Owned by
// its parent container. UI thread only.
#include "ui_framework/controls/COptionUI.h"

#include <cwchar>
#include <vector>

#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

COptionUI::COptionUI() = default;

COptionUI::~COptionUI()
{
    if (!m_group.IsEmpty())
        LeaveGroup();
}

LPCWSTR COptionUI::GetClassTag() const { return L"Option"; }

LPVOID COptionUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"Option") == 0)
        return static_cast<COptionUI*>(this);
    return CButtonUI::QueryInterfaceByName(name);
}

void COptionUI::JoinGroup(CSkinManager* manager)
{
    if (m_groupManager && m_groupManager != manager)
        LeaveGroup();
    manager->JoinOptionGroup(m_group, this);  // false when already listed
    m_groupManager = manager;
}

// Leaves the group table of the manager that lists this option, when that
// manager still lives (a control may outlive a window it was built for).
void COptionUI::LeaveGroup()
{
    CSkinManager* manager = m_groupManager;
    m_groupManager = nullptr;
    if (!manager)
        return;
    if (manager != m_manager && CSkinManager::GetManagers().Find(manager) < 0)
        return;
    manager->LeaveOptionGroup(m_group, this);
}

void COptionUI::SetGroup(LPCWSTR group)
{
    const CUiString name(group ? group : L"");
    if (m_group == name)
        return;
    if (!m_group.IsEmpty())
        LeaveGroup();
    m_group = name;
    if (!m_group.IsEmpty() && m_manager)
        JoinGroup(m_manager);
    Select(m_selected, true);  // unchanged: nothing happens
}

void COptionUI::AttachManager(CSkinManager* manager, CControlUI* parent, bool init)
{
    CButtonUI::AttachManager(manager, parent, init);
    if (init && !m_group.IsEmpty() && m_manager)
        JoinGroup(m_manager);
}

void COptionUI::Select(bool selected, bool notify)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    if (m_selected)
        m_state |= StateSelected;
    else
        m_state &= ~StateSelected;

    if (m_manager) {
        if (m_group.IsEmpty()) {
            if (notify)
                m_manager->SendNotification(this, L"selectchanged");
        } else if (m_selected) {
            // A copy: the members' own handling may change the table.
            std::vector<CControlUI*> others;
            if (CUiPtrArray* members = m_manager->GetOptionGroupMembers(m_group)) {
                for (int i = 0; i < members->GetSize(); ++i) {
                    auto* member = static_cast<CControlUI*>(members->GetAt(i));
                    if (member && member != this)
                        others.push_back(member);
                }
            }
            for (CControlUI* member : others) {
                if (auto* option = static_cast<COptionUI*>(member->QueryInterfaceByName(L"Option")))
                    option->Select(false, notify);
            }
            if (notify)
                m_manager->SendNotification(this, L"selectchanged");
        }
    }
    Redraw();
}

bool COptionUI::Trigger()
{
    if (!CButtonUI::Trigger())
        return false;
    if (m_group.IsEmpty())
        Select(!m_selected, true);
    else
        Select(true, true);
    return true;
}

void COptionUI::SetEnabled(bool enabled)
{
    CButtonUI::SetEnabled(enabled);
    if (!IsEnabled())
        m_state = m_selected ? StateSelected : 0;
}

void COptionUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    if (wcscmp(name, L"group") == 0)
        SetGroup(value);
    else if (wcscmp(name, L"selected") == 0)
        Select(CAttributeValue::IsTrue(value), true);
    else if (wcscmp(name, L"selectedimage") == 0)
        SetSelectedImage(value);
    else if (wcscmp(name, L"selectedhotimage") == 0)
        SetSelectedHotImage(value);
    else if (wcscmp(name, L"foreimage") == 0)
        SetOptionForeImage(value);
    else if (wcscmp(name, L"selectedbkcolor") == 0)
        SetSelectedBkColor(CAttributeValue::ReadColorAfterBlanks(value));
    else if (wcscmp(name, L"selectedtextcolor") == 0)
        SetSelectedTextColor(CAttributeValue::ReadColorAfterBlanks(value));
    else
        CButtonUI::ApplyAttribute(name, value);
}

// Selected: the selected hot image (while hot), else the selected image, else
// the selected background colour. Otherwise the button's images, never its
// pushed one. The option's foreground image goes over either.
void COptionUI::PaintStateImage(HDC hdc)
{
    if (m_selected) {
        if (((m_state & StateHot) && DrawSkinImage(hdc, m_selectedHotImage)) ||
            DrawSkinImage(hdc, m_selectedImage)) {
            DrawSkinImage(hdc, m_optionForeImage);
            return;
        }
        if (m_selectedBkColor != 0) {
            CSkinPainter::FillColor(hdc, m_paintRect, AdjustColorByHsl(m_selectedBkColor));
            DrawSkinImage(hdc, m_optionForeImage);
            return;
        }
    }
    const bool pushed = (m_state & StatePushed) != 0;
    m_state &= ~StatePushed;
    CButtonUI::PaintStateImage(hdc);
    if (pushed)
        m_state |= StatePushed;
    DrawSkinImage(hdc, m_optionForeImage);
}

// Selected text is drawn in the selected text colour (when set); the hot,
// pushed and focused colours of the button are not used then.
void COptionUI::PaintTextLayer(HDC hdc)
{
    if (!m_selected) {
        const bool pushed = (m_state & StatePushed) != 0;
        m_state &= ~StatePushed;
        CButtonUI::PaintTextLayer(hdc);
        if (pushed)
            m_state |= StatePushed;
        return;
    }
    if (!m_manager)
        return;
    ResolveDefaultColors();
    if (m_text.IsEmpty())
        return;
    const DWORD normal = m_selectedTextColor != 0 ? m_selectedTextColor : m_textColor;
    RECT rc = TextRect();
    DrawLabelText(hdc, rc, IsEnabled() ? normal : m_disabledTextColor, m_textStyle);
}

}  // namespace SkinUI
