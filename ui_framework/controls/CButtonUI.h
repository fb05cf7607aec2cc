#pragma once
#include "ui_framework/controls/CLabelUI.h"

namespace SkinUI {

// The clickable control of the skins ("Button"): a label that tracks the
// mouse and keyboard, paints an image per state and sends "click" when it is
// triggered. (The hot-image fade and the five-slice image are not part of it
// yet.) UI thread only.
class CButtonUI : public CLabelUI {
public:
    enum : UINT {
        StateFocused = 0x01,
        StateDisabled = 0x04,
        StateHot = 0x08,
        StatePushed = 0x10,
        StateCaptured = 0x40,
    };

    CButtonUI();
    ~CButtonUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    UINT GetBehaviourFlags() const override;
    bool Trigger() override;
    void SetEnabled(bool enabled = true) override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    SIZE MeasureSize(SIZE available) override;
    void PaintStateImage(HDC hdc) override;
    void PaintTextLayer(HDC hdc) override;

    UINT GetState() const { return m_state; }
    void SetNormalImage(LPCWSTR description) { SetImage(m_normalImage, description); }
    void SetHotImage(LPCWSTR description) { SetImage(m_hotImage, description); }
    void SetPushedImage(LPCWSTR description) { SetImage(m_pushedImage, description); }
    void SetFocusedImage(LPCWSTR description) { SetImage(m_focusedImage, description); }
    void SetDisabledImage(LPCWSTR description) { SetImage(m_disabledImage, description); }
    void SetForeImage(LPCWSTR description) { SetImage(m_foreImage, description); }
    void SetHotForeImage(LPCWSTR description) { SetImage(m_hotForeImage, description); }
    void SetHotBkColor(DWORD argb) { m_hotBkColor = argb; }
    void SetHotTextColor(DWORD argb) { m_hotTextColor = argb; }
    void SetPushedTextColor(DWORD argb) { m_pushedTextColor = argb; }
    void SetFocusedTextColor(DWORD argb) { m_focusedTextColor = argb; }

protected:
    DWORD CurrentTextColor() const override;
    void SetImage(TUiImageDraw& draw, LPCWSTR description);
    void UpdateFocusAndDisabledBits();

    UINT m_state = 0;
    DWORD m_hotBkColor = 0;
    DWORD m_hotTextColor = 0;
    DWORD m_pushedTextColor = 0;
    DWORD m_focusedTextColor = 0;
    TUiImageDraw m_normalImage;
    TUiImageDraw m_hotImage;
    TUiImageDraw m_hotForeImage;
    TUiImageDraw m_pushedImage;
    TUiImageDraw m_pushedForeImage;
    TUiImageDraw m_focusedImage;
    TUiImageDraw m_disabledImage;
};

}  // namespace SkinUI
