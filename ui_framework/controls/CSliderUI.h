#pragma once
#include "ui_framework/controls/CProgressUI.h"

namespace SkinUI {

// A progress bar with a thumb the user drags, clicks or moves with the wheel
// ("Slider"); reports "valuechanged". UI thread only.
class CSliderUI : public CProgressUI {
public:
    enum : UINT {
        ThumbHot = 0x08,
        ThumbPressed = 0x40,
    };

    CSliderUI();
    ~CSliderUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    UINT GetBehaviourFlags() const override;
    void SetEnabled(bool enabled = true) override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    void PaintStateImage(HDC hdc) override;

    SIZE GetThumbSize() const { return m_thumbSize; }
    void SetThumbSize(int cx, int cy) { m_thumbSize = SIZE{cx, cy}; }
    int GetStep() const { return m_step; }
    void SetStep(int step) { m_step = step; }
    bool IsImmediate() const { return m_immediate; }
    void SetImmediate(bool immediate) { m_immediate = immediate; }
    UINT GetThumbState() const { return m_thumbState; }
    void SetThumbImage(LPCWSTR description) { ReplaceImage(m_thumbImage, description); }
    void SetThumbHotImage(LPCWSTR description) { ReplaceImage(m_thumbHotImage, description); }
    void SetThumbPushedImage(LPCWSTR description) { ReplaceImage(m_thumbPushedImage, description); }
    // The thumb in window client coordinates.
    RECT GetThumbRect();

private:
    // The value a press, release or drag at `pt` stands for.
    int ValueAtPoint(POINT pt);

    SIZE m_thumbSize = {10, 10};
    UINT m_thumbState = 0;
    int m_step = 1;
    bool m_immediate = false;
    TUiImageDraw m_thumbImage;
    TUiImageDraw m_thumbHotImage;
    TUiImageDraw m_thumbPushedImage;
};

}  // namespace SkinUI
