#pragma once
#include <memory>

#include "ui_framework/core/CControlUI.h"
#include "ui_framework/controls/GdiplusSession.h"

namespace SkinUI {

struct TLabelEffectCache;
struct TLabelEffectKey;

// Offset of a label's text shadow and glow, in pixels.
struct TShadowOffset {
    float dx = 0;
    float dy = 0;
};

// Shows one text in a rectangle: aligned in both directions, single-line or
// word-wrapped, plain or with inline tags, optionally with an end ellipsis,
// and sizes itself to its text when the layout leaves a dimension free. With
// "enabledeffect" the text is drawn through GDI+ instead: a colour gradient,
// an outline, a drop shadow and a soft glow. The base of buttons, texts,
// edits and the other text controls. UI thread only.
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

    // Text effects (drawn through GDI+ while "enabledeffect" is on).
    bool IsEffectEnabled() const { return m_effectsOn; }
    // The memory kept for the rendered effects (0 for a label too large to
    // keep an image of them, which draws them at each paint).
    size_t CachedEffectBytes() const;
    void SetEffectEnabled(bool on);
    bool IsLuminousEnabled() const { return m_luminousOn; }
    void SetLuminousEnabled(bool on);
    float GetLuminousFuzzy() const { return m_luminousFuzzy; }
    void SetLuminousFuzzy(float fuzzy);  // values below 0.0001 are ignored
    bool IsStrokeEnabled() const { return m_strokeOn; }
    void SetStrokeEnabled(bool on);
    bool IsShadowEnabled() const { return m_shadowOn; }
    void SetShadowEnabled(bool on);
    int GetGradientLength() const { return m_gradientLength; }
    void SetGradientLength(int length);
    int GetGradientAngle() const { return m_gradientAngle; }
    void SetGradientAngle(int startX);
    DWORD GetTextColor1() const { return m_textColor1; }
    void SetTextColor1(DWORD argb);
    DWORD GetTextShadowColorA() const { return m_shadowColorA; }
    void SetTextShadowColorA(DWORD argb);
    DWORD GetTextShadowColorB() const { return m_shadowColorB; }
    void SetTextShadowColorB(DWORD argb);
    DWORD GetStrokeColor() const { return m_strokeColor; }
    void SetStrokeColor(DWORD argb);
    TShadowOffset GetShadowOffset() const { return m_shadowOffset; }
    // `offset` pixels in the direction given by `angle` (degrees, -180..180;
    // other angles are ignored). See the definition for the signs.
    void SetShadowOffset(int offset, int angle);

protected:
    // Draws (or with DT_CALCRECT measures) the text in the label's font.
    void DrawLabelText(HDC hdc, RECT& rc, DWORD argb, UINT style);
    // The colour the text is painted in now (subclasses add their states).
    virtual DWORD CurrentTextColor() const;
    // Whether this kind of control draws the GDI+ effects when they are on.
    // Labels do; controls that keep their own text colours per state (buttons,
    // options) answer false and always draw plain text.
    virtual bool DrawsTextEffects() const { return true; }
    // The text rectangle: the control's rectangle less the text padding.
    RECT TextRect() const;
    // Replaces a 0 text or disabled colour by the window's for good.
    void ResolveDefaultColors();

    DWORD m_textColor = 0;          // 0: the window's text colour
    DWORD m_disabledTextColor = 0;  // 0: the window's disabled colour
    int m_font = -1;
    UINT m_textStyle = DT_VCENTER | DT_SINGLELINE;
    RECT m_textPadding = {};
    bool m_showHtml = false;
    SIZE m_lastAvailable = {};
    SIZE m_measured = {};
    bool m_sizeStale = true;

private:
    // GDI+ drawing of the text with its effects (CLabelUIEffects.cpp). The
    // effects are rendered once into an image of the control's size that is
    // kept until something that changes them changes, then blended.
    void PaintTextEffects(HDC hdc);
    bool RenderEffects(HDC hdc, TLabelEffectCache& cache);
    bool PaintEffectsStraight(HDC hdc, const TLabelEffectKey& key);

    float m_luminousFuzzy = 3.0f;
    int m_gradientLength = 0;  // 0: the text rectangle's height
    int m_gradientAngle = 0;   // x of the gradients' start point
    bool m_effectsOn = false;
    bool m_luminousOn = false;
    bool m_strokeOn = false;
    bool m_shadowOn = false;
    DWORD m_textColor1 = 0xFFFFFFFF;    // 0xFFFFFFFF: no gradient
    DWORD m_shadowColorA = 0xFF000000;
    DWORD m_shadowColorB = 0xFFFFFFFF;  // 0xFFFFFFFF: colour A
    DWORD m_strokeColor = 0;            // 0: no outline
    TShadowOffset m_shadowOffset;
    GdiplusSession m_gdiplus;
    std::unique_ptr<TLabelEffectCache> m_effectCache;
};

}  // namespace SkinUI
