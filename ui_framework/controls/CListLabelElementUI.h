#pragma once
#include "ui_framework/controls/CListElementUI.h"

namespace SkinUI {

// A row showing one text ("ListLabelElement"), measured and painted from the
// owner's look. The measured size is cached until something it depends on
// changes. UI thread only.
class CListLabelElementUI : public CListElementUI {
public:
    CListLabelElementUI();
    ~CListLabelElementUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void SetText(LPCWSTR text) override;
    void SetFixedWidth(int cx) override;
    void SetFixedHeight(int cy) override;
    void HandleEvent(TUiEvent& event) override;
    SIZE MeasureSize(SIZE available) override;
    bool PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl) override;

    void SetListOwner(CControlUI* owner) override;
    void DrawItemText(HDC hdc, const RECT& rc) override;

protected:
    // The measuring algorithm for `text` with `width` standing in for the
    // fixed width (the text element passes its column span).
    SIZE MeasureText(SIZE available, LPCWSTR text, int width);

    SIZE m_measured = {};
    bool m_needsMeasure = true;
    SIZE m_measuredFor = {};
    int m_cachedItemHeight = 0;
    int m_cachedFont = -1;
    UINT m_cachedStyle = 0;
    RECT m_cachedPadding = {};
};

}  // namespace SkinUI
