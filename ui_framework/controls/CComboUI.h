#pragma once
#include "ui_framework/controls/IListUI.h"
#include "ui_framework/core/CContainerUI.h"

namespace SkinUI {

class CComboWnd;

// The drop-down list box of the skins ("Combo", "ComboBox"): a closed box that
// shows the selected item's text; triggered, it opens a pop-up window (CComboWnd)
// into which its items move until the pop-up closes. It owns the items, their
// selection and their look. UI thread only.
class CComboUI : public CContainerUI, public IListOwnerUI {
public:
    enum : UINT {
        StateFocused = 0x01,
        StateDisabled = 0x04,
        StateHot = 0x08,
        StatePushed = 0x10,  // the pop-up is open
        StateCaptured = 0x40,
    };

    CComboUI();
    ~CComboUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    UINT GetBehaviourFlags() const override;
    bool Trigger() override;
    CUiString GetText() const override;
    void SetBounds(RECT rc, bool redraw = true) override;
    void MoveBy(int dx, int dy, bool redraw = true) override;
    void SetEnabled(bool enabled = true) override;
    // A combo taken out of its window (kept) or moved to another closes its
    // pop-up first: the items go home, then leave with the combo.
    void AttachManager(CSkinManager* manager, CControlUI* parent, bool init = true) override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    SIZE MeasureSize(SIZE available) override;
    bool PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl) override;
    void PaintStateImage(HDC hdc) override;
    void PaintTextLayer(HDC hdc) override;

    bool MoveChildTo(CControlUI* child, int newIndex) override;
    bool MoveChildrenTo(CControlUI* firstChild, int count, int newIndex) override;
    bool AddChild(CControlUI* child) override;
    bool InsertChild(CControlUI* child, int index) override;
    bool RemoveChild(CControlUI* child, bool keepAlive = false) override;
    bool RemoveChildAt(int index, bool keepAlive = false) override;
    void RemoveAllChildren() override;

    // IListOwnerUI
    TListItemLook* GetItemLook() override { return &m_look; }
    int GetSelectedIndex() const override { return m_selected; }
    bool SelectItemAt(int index, bool takeFocus = false, bool notify = true) override;
    bool ExpandItemAt(int, bool) override { return false; }
    int GetExpandedIndex() const override { return -1; }

    CUiString GetPopupListAttributes() const { return m_dropBoxAttributes; }
    void SetPopupListAttributes(LPCWSTR list) { m_dropBoxAttributes = list ? list : L""; }
    SIZE GetPopupSize() const { return m_dropBoxSize; }
    void SetPopupSize(SIZE size) { m_dropBoxSize = size; }
    void SetTextShown(bool shown);
    void SetTextInset(RECT inset);
    void SetCloseOnSelect(bool close) { m_closeOnSelect = close; }
    void SetNormalStateImage(LPCWSTR description);
    void SetHotStateImage(LPCWSTR description);
    void SetPushedStateImage(LPCWSTR description);
    void SetFocusedStateImage(LPCWSTR description);
    void SetDisabledStateImage(LPCWSTR description);
    UINT GetState() const { return m_state; }

    // The open pop-up, or null.
    CComboWnd* GetPopup() const { return m_window; }

private:
    friend class CComboWnd;

    void SetImage(TUiImageDraw& draw, LPCWSTR description);
    void Renumber(int from, int to);
    void SelectKeepingPopup(int index);
    // The pop-up is gone: it stops referring to it and redraws unpressed.
    void PopupClosed();

    CComboWnd* m_window = nullptr;  // owns itself
    int m_selected = -1;
    bool m_showText = true;
    bool m_closeOnSelect = true;
    RECT m_textPadding = {};
    CUiString m_dropBoxAttributes;
    SIZE m_dropBoxSize = {0, 150};
    UINT m_state = 0;
    TUiImageDraw m_normalImage;
    TUiImageDraw m_hotImage;
    TUiImageDraw m_pushedImage;
    TUiImageDraw m_focusedImage;
    TUiImageDraw m_disabledImage;
    TListItemLook m_look;
};

}  // namespace SkinUI
