// CListElementUI: the shared behaviour of the text rows of lists and combo
// boxes (selection through the owner, hiding, disabling, Return and double
// click activation, the row background).
#include "ui_framework/controls/CListElementUI.h"

#include <cwchar>


namespace SkinUI {

CListElementUI::CListElementUI() = default;
CListElementUI::~CListElementUI() = default;

LPCWSTR CListElementUI::GetClassTag() const { return L"ListElement"; }

// The cast matters: the row has two base classes, so its IListItemUI part can lie at another
// address than the object itself, and the caller gets an untyped pointer it must be able to use as
// that interface.
LPVOID CListElementUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && std::wcscmp(name, L"IListItem") == 0)
        return static_cast<IListItemUI*>(this);
    if (name && std::wcscmp(name, L"ListElement") == 0)
        return this;
    return CControlUI::QueryInterfaceByName(name);
}

UINT CListElementUI::GetBehaviourFlags() const { return 0x4; }

// The base class decides first whether the row may be triggered; if it refuses, no activation is
// sent.
bool CListElementUI::Trigger()
{
    if (!CControlUI::Trigger())
        return false;
    m_item.SendActivate();
    return true;
}

// The base call comes first so that the core, which keeps the owner right, already sees the new
// visibility. SetEnabled follows the same order.
void CListElementUI::SetVisible(bool visible)
{
    CControlUI::SetVisible(visible);
    m_item.AfterVisibilityChange();
}

void CListElementUI::SetEnabled(bool enabled)
{
    CControlUI::SetEnabled(enabled);
    m_item.AfterEnableChange();
}

void CListElementUI::PassToOwner(TUiEvent& event)
{
    if (m_item.owner)
        m_item.owner->HandleEvent(event);
    else
        CControlUI::HandleEvent(event);
}

// Mouse events of a row with the mouse switched off skip the activation test and go straight to
// the owner. Other events go there only if activation did not use them.
void CListElementUI::HandleEvent(TUiEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        PassToOwner(event);
        return;
    }
    if (!m_item.HandleActivation(event))
        PassToOwner(event);
}

void CListElementUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (name && std::wcscmp(name, L"selected") == 0)
        SelectItem(true, true);
    else
        CControlUI::ApplyAttribute(name, value);
}

}  // namespace SkinUI
