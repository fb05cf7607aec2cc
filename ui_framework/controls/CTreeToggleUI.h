#pragma once
#include "ui_framework/controls/CButtonUI.h"

namespace SkinUI {

// The selectable buttons of a tree row (folder button, check box, item button):
// a button with a selected state that toggles when clicked (or, in a group,
// selects itself and clears the group's other members) and sends
// "selectchanged". It stands in for the option and check box controls until
// those are part of the library; the tree reaches it only through IsSelected
// and Select. UI thread only.
class CTreeToggleUI : public CButtonUI {
public:
    CTreeToggleUI();
    ~CTreeToggleUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    bool Trigger() override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    void PaintStateImage(HDC hdc) override;

    bool IsSelected() const { return m_selected; }
    // Nothing when unchanged; "selectchanged" when notify is set.
    void Select(bool selected, bool notify = true);
    const CUiString& GetGroup() const { return m_group; }
    void SetGroup(LPCWSTR group);

private:
    bool m_selected = false;
    CUiString m_group;
    TUiImageDraw m_selectedImage;
};

}  // namespace SkinUI
