#pragma once
#include "ui_framework/core/CControlUI.h"

namespace SkinUI {

// Shows one text in a rectangle: aligned in both directions, single-line or
// word-wrapped, plain or with inline tags, and sizes itself to its text when
// the layout leaves a dimension free. The base of buttons and other text
// controls. (The text effects drawn through GDI+ are not part of it yet.)
// UI thread only.
class CLabelUI : public CControlUI {
public:
    CLabelUI();
    ~CLabelUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void SetText(LPCWSTR text) override;
    void SetFixedWidth(int cx) override;
    void SetFixedHeight(int cy) override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    SIZE MeasureSize(SIZE available) override;
    void PaintTextLayer(HDC hdc) override;

    int GetFont() const { return m_font; }
    void SetFont(int index);
    DWORD GetTextColor() const { return m_textColor; }
    void SetTextColor(DWORD argb);
    DWORD GetDisabledTextColor() const { return m_disabledTextColor; }
    void SetDisabledTextColor(DWORD argb);
    UINT GetTextStyle() const { return m_textStyle; }
    RECT GetTextPadding() const { return m_textPadding; }
    void SetTextPadding(RECT padding);
    bool IsMultiLine() const { return (m_textStyle & DT_SINGLELINE) == 0; }
    void SetMultiLine(bool multiLine);
    bool IsShowHtml() const { return m_showHtml; }
    void SetShowHtml(bool show);

protected:
    // Draws (or with DT_CALCRECT measures) the text in the label's font.
    void DrawLabelText(HDC hdc, RECT& rc, DWORD argb, UINT style);
    // The colour the text is painted in now (subclasses add their states).
    virtual DWORD CurrentTextColor() const;

    DWORD m_textColor = 0;          // 0: the window's text colour
    DWORD m_disabledTextColor = 0;  // 0: the window's disabled colour
    int m_font = -1;
    UINT m_textStyle = DT_VCENTER | DT_SINGLELINE;
    RECT m_textPadding = {};
    bool m_showHtml = false;
    SIZE m_lastAvailable = {};
    SIZE m_measured = {};
    bool m_sizeStale = true;
};

}  // namespace SkinUI
