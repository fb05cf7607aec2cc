// CComboBodyUI: the combo box pop-up's list.
#include "ui_framework/controls/CComboBodyUI.h"

#include "ui_framework/controls/CComboUI.h"
#include "ui_framework/controls/ListItemLook.h"

namespace SkinUI {

CComboBodyUI::CComboBodyUI(CComboUI* owner) : m_owner(owner) {}

CComboBodyUI::~CComboBodyUI() = default;

bool CComboBodyUI::PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl)
{
    // The rows are drawn with the combo box's own look, fetched anew at each paint; without an
    // owner a null look is passed on.
    return ListItemLook::PaintRows(*this, hdc, area, stopControl, m_owner ? m_owner->GetItemLook() : nullptr);
}

}  // namespace SkinUI
