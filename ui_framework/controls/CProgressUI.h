#pragma once
#include "ui_framework/controls/CLabelUI.h"

namespace SkinUI {

// A value between a minimum and a maximum shown by a fore image drawn over
// the part of the control the value fills ("Progress"): from the left when
// horizontal, from the bottom when vertical. The label's text is drawn on top,
// centred on one line by default. UI thread only.
class CProgressUI : public CLabelUI {
public:
    CProgressUI();
    ~CProgressUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    void PaintStateImage(HDC hdc) override;

    bool IsHorizontal() const { return m_horizontal; }
    void SetHorizontal(bool horizontal);
    int GetMinValue() const { return m_min; }
    // A maximum not above the minimum is raised to minimum + 1 by both
    // setters, so the range is never empty.
    void SetMinValue(int min);
    int GetMaxValue() const { return m_max; }
    void SetMaxValue(int max);
    int GetValue() const { return m_value; }
    // Clamped to [minimum, maximum].
    void SetValue(int value);
    LPCWSTR GetForeImage() const { return m_foreImageDraw.description; }
    void SetForeImage(LPCWSTR description);

protected:
    // Raises a maximum that is not above the minimum and clamps the value.
    void NormaliseRange();
    static int ClampToInt(long long value);
    // Draws `draw` into `dest` (relative to the control), replacing any
    // "dest" of its description; false when the image is not drawn.
    bool DrawImageAt(HDC hdc, TUiImageDraw& draw, const RECT& dest);

    bool m_horizontal = true;
    int m_max = 100;
    int m_min = 0;
    int m_value = 0;
    TUiImageDraw m_foreImageDraw;
};

}  // namespace SkinUI
