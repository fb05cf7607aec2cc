#pragma once
#include "ui_framework/controls/CButtonUI.h"

namespace SkinUI {

// A button with a selected state ("Option"). Alone it toggles on each click;
// with a "group" name it is a radio button among the options of its window
// that carry the same name. Sends "selectchanged" when its selection changes
// (after the button's "click" when a click changed it). UI thread only.
class COptionUI : public CButtonUI {
public:
    enum : UINT { StateSelected = 0x02 };

    COptionUI();
    ~COptionUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    bool Trigger() override;
    void AttachManager(CSkinManager* manager, CControlUI* parent, bool init = true) override;
    void SetEnabled(bool enabled = true) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    void PaintStateImage(HDC hdc) override;
    void PaintTextLayer(HDC hdc) override;

    // Selects or deselects the option. Selecting a grouped option deselects
    // the other members of its group, which send nothing; the option itself
    // sends "selectchanged" when `notify` is true. Deselecting a grouped
    // option sends nothing.
    virtual void Select(bool selected, bool notify = true);

    bool IsSelected() const { return m_selected; }
    const CUiString& GetGroup() const { return m_group; }
    void SetGroup(LPCWSTR group);
    LPCWSTR GetSelectedImage() const { return m_selectedImage.description; }
    void SetSelectedImage(LPCWSTR description) { SetImage(m_selectedImage, description); }
    LPCWSTR GetSelectedHotImage() const { return m_selectedHotImage.description; }
    void SetSelectedHotImage(LPCWSTR description) { SetImage(m_selectedHotImage, description); }
    LPCWSTR GetOptionForeImage() const { return m_optionForeImage.description; }
    void SetOptionForeImage(LPCWSTR description) { SetImage(m_optionForeImage, description); }
    DWORD GetSelectedBkColor() const { return m_selectedBkColor; }
    void SetSelectedBkColor(DWORD argb) { m_selectedBkColor = argb; }
    DWORD GetSelectedTextColor() const { return m_selectedTextColor; }
    void SetSelectedTextColor(DWORD argb) { m_selectedTextColor = argb; }

protected:
    bool DrawsTextEffects() const override { return false; }

private:
    void JoinGroup(CSkinManager* manager);
    void LeaveGroup();

    bool m_selected = false;
    CUiString m_group;
    DWORD m_selectedBkColor = 0;
    DWORD m_selectedTextColor = 0;
    TUiImageDraw m_selectedImage;
    TUiImageDraw m_selectedHotImage;
    TUiImageDraw m_optionForeImage;
    // The manager whose group table lists this option (it may be detached
    // from it for a while, as the skin builder does between elements).
    CSkinManager* m_groupManager = nullptr;
};

}  // namespace SkinUI
