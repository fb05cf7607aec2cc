#pragma once
#include "ui_framework/controls/BoxSeparator.h"
#include "ui_framework/core/CContainerUI.h"

namespace SkinUI {

// What the horizontal and vertical box layouts share: the placement of the
// children one after the other along the main axis (fixed sizes first, the
// rest shared out, aligned across) and the draggable separator band
// ("sepwidth" / "sepheight", "sepimm") with which the user resizes the
// layout itself. Made only through its two subclasses. UI thread only.
class CBoxLayoutUI : public CContainerUI {
public:
    ~CBoxLayoutUI() override;

    UINT GetBehaviourFlags() const override;
    void SetBounds(RECT rc, bool redraw = true) override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    bool FinishPaint(HDC hdc, const RECT& area) override;

    bool IsVerticalBox() const { return m_vertical; }
    // Thickness of the band: 0 = none, negative = along the left (top) edge,
    // positive = along the right (bottom) edge.
    int GetSeparatorSize() const { return m_separator.GetSize(); }
    void SetSeparatorSize(int size) { m_separator.SetSize(size); }
    bool IsSeparatorImmediate() const { return m_separator.IsImmediate(); }
    void SetSeparatorImmediate(bool immediate) { m_separator.SetImmediate(*this, immediate); }
    bool IsSeparatorDragging() const { return m_separator.IsDragging(); }
    // The band in window client coordinates.
    RECT GetSeparatorBand() const { return m_separator.BandOf(m_itemRect); }

protected:
    explicit CBoxLayoutUI(bool vertical);

private:
    bool m_vertical;
    CBoxSeparator m_separator;
};

}  // namespace SkinUI
