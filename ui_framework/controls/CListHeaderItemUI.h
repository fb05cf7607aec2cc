#pragma once
#include "ui_framework/core/CControlUI.h"

namespace SkinUI {

// One column of a list header ("ListHeaderItem"): a text over four state
// images with a separator at one edge. Dragging the separator changes the
// column's width (never down to its minimum width); a press elsewhere sends
// "headerclick". UI thread only.
class CListHeaderItemUI : public CControlUI {
public:
    enum : UINT {
        StateFocused = 0x01,
        StateHot = 0x08,
        StatePushed = 0x10,
        StateCaptured = 0x40,
    };

    CListHeaderItemUI();
    ~CListHeaderItemUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    UINT GetBehaviourFlags() const override;
    void SetEnabled(bool enabled = true) override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    SIZE MeasureSize(SIZE available) override;
    void PaintStateImage(HDC hdc) override;
    void PaintTextLayer(HDC hdc) override;

    // The separator's area: the right edge for a width >= 0, the left for < 0.
    RECT GetSeparatorRect() const;
    bool IsDraggable() const { return m_draggable; }
    void SetDraggable(bool draggable);
    int GetSeparatorWidth() const { return m_sepWidth; }
    void SetSeparatorWidth(int width) { m_sepWidth = width; }
    UINT GetState() const { return m_state; }
    UINT GetTextStyle() const { return m_textStyle; }
    DWORD GetTextColor() const { return m_textColor; }

private:
    POINT m_lastDrag = {};
    bool m_draggable = true;
    UINT m_state = 0;
    int m_sepWidth = 4;
    DWORD m_textColor = 0;
    DWORD m_sepColor = 0;
    int m_font = -1;
    UINT m_textStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    bool m_showHtml = false;
    RECT m_textPadding = {2, 0, 2, 0};
    TUiImageDraw m_normalImage;
    TUiImageDraw m_hotImage;
    TUiImageDraw m_pushedImage;
    TUiImageDraw m_focusedImage;
    TUiImageDraw m_sepImage;
};

}  // namespace SkinUI
