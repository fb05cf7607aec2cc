#pragma once
#include "ui_framework/controls/CLabelUI.h"

namespace SkinUI {

// The clickable control of the skins ("Button"): a label that tracks the
// mouse and keyboard, paints an image per state (normal, hot, pushed,
// focused, disabled, plus foreground images), can cross-fade between its
// normal and hot images, colours its text per state and sends "click" when it
// is triggered. Options and check boxes derive from it. UI thread only.
class CButtonUI : public CLabelUI {
public:
    enum : UINT {
        StateFocused = 0x01,
        StateDisabled = 0x04,
        StateHot = 0x08,
        StatePushed = 0x10,
        StateCaptured = 0x40,
    };
    // Own id of the fade timer (CSkinManager::SetControlTimer) and its period.
    static constexpr UINT FadeTimerId = 11;
    static constexpr UINT FadeTimerPeriod = 30;

    CButtonUI();
    ~CButtonUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    UINT GetBehaviourFlags() const override;
    bool Trigger() override;
    void SetEnabled(bool enabled = true) override;
    void AttachManager(CSkinManager* manager, CControlUI* parent, bool init = true) override;
    void DoInit() override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    SIZE MeasureSize(SIZE available) override;
    void PaintStateImage(HDC hdc) override;
    void PaintTextLayer(HDC hdc) override;

    UINT GetState() const { return m_state; }

    LPCWSTR GetNormalImage() const { return m_normalImage.description; }
    void SetNormalImage(LPCWSTR description) { SetImage(m_normalImage, description); }
    LPCWSTR GetHotImage() const { return m_hotImage.description; }
    void SetHotImage(LPCWSTR description) { SetImage(m_hotImage, description); }
    LPCWSTR GetHotForeImage() const { return m_hotForeImage.description; }
    void SetHotForeImage(LPCWSTR description) { SetImage(m_hotForeImage, description); }
    LPCWSTR GetPushedImage() const { return m_pushedImage.description; }
    void SetPushedImage(LPCWSTR description) { SetImage(m_pushedImage, description); }
    LPCWSTR GetFocusedImage() const { return m_focusedImage.description; }
    void SetFocusedImage(LPCWSTR description) { SetImage(m_focusedImage, description); }
    LPCWSTR GetDisabledImage() const { return m_disabledImage.description; }
    void SetDisabledImage(LPCWSTR description) { SetImage(m_disabledImage, description); }
    LPCWSTR GetForeImage() const { return m_foreImage.description; }
    void SetForeImage(LPCWSTR description) { SetImage(m_foreImage, description); }
    // One image of five equal slices side by side: normal, pushed, hot,
    // focused, disabled.
    void SetFiveStatusImage(LPCWSTR description);

    DWORD GetHotBkColor() const { return m_hotBkColor; }
    void SetHotBkColor(DWORD argb) { m_hotBkColor = argb; }
    DWORD GetHotTextColor() const { return m_hotTextColor; }
    void SetHotTextColor(DWORD argb) { m_hotTextColor = argb; }
    DWORD GetPushedTextColor() const { return m_pushedTextColor; }
    void SetPushedTextColor(DWORD argb) { m_pushedTextColor = argb; }
    DWORD GetFocusedTextColor() const { return m_focusedTextColor; }
    void SetFocusedTextColor(DWORD argb) { m_focusedTextColor = argb; }

    // The fade step: how much of the normal image's opacity each tick of the
    // fade timer moves; 0 switches images at once. Only the low 8 bits count.
    BYTE GetFadeDelta() const { return m_fadeDelta; }
    void SetFadeDelta(UINT delta) { m_fadeDelta = static_cast<BYTE>(delta & 0xFF); }
    // Opacity of the normal image while fading (255: normal only, 0: hot only).
    BYTE GetFadeAlpha() const { return m_fadeAlpha; }

    // The height of a single text line in `font` plus 8 when `control` has no
    // fixed height (the width is the fixed width), else the base measure.
    // Buttons, options, check boxes and edits size themselves this way.
    static SIZE MeasureOneLineBox(CControlUI& control, int font, SIZE available);

protected:
    DWORD CurrentTextColor() const override;
    // The button paints its own text layer in the state colour: never the label's effects.
    bool DrawsTextEffects() const override { return false; }
    void SetImage(TUiImageDraw& draw, LPCWSTR description);
    void UpdateFocusAndDisabledBits();
    // Draws `draw` at opacity `alpha` (the record keeps its own fade after).
    bool DrawImageFaded(HDC hdc, TUiImageDraw& draw, BYTE alpha);
    // Loads the five-slice image into the five state records and cuts them;
    // false while there is no manager to load it with.
    bool CutFiveStatusImage();
    void TickFade();

    UINT m_state = 0;
    DWORD m_hotBkColor = 0;
    DWORD m_hotTextColor = 0;
    DWORD m_pushedTextColor = 0;
    DWORD m_focusedTextColor = 0;
    BYTE m_fadeAlpha = 255;
    BYTE m_fadeDelta = 0;
    TUiImageDraw m_normalImage;
    TUiImageDraw m_hotImage;
    TUiImageDraw m_hotForeImage;
    TUiImageDraw m_pushedImage;
    TUiImageDraw m_pushedForeImage;  // set by subclasses; painted over the pushed image
    TUiImageDraw m_focusedImage;
    TUiImageDraw m_disabledImage;
    bool m_fiveStatusPending = false;  // "fivestatusimage" set before a manager was there
    bool m_spaceDown = false;          // Space went down here: its release presses the button
};

}  // namespace SkinUI
