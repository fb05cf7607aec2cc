#pragma once
#include "ui_framework/core/CContainerUI.h"

namespace SkinUI {

// The grid layout of the skins ("TileLayout"): its children fill equal cells
// ("itemsize") row by row, as many columns as fit (or "columns"), the spare
// width spread between the columns when no child padding is set, rows apart
// by "childvpadding". A hidden child keeps its cell empty. Children are not
// asked for their size. UI thread only.
class CTileLayoutUI : public CContainerUI {
public:
    CTileLayoutUI();
    ~CTileLayoutUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void SetBounds(RECT rc, bool redraw = true) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;

    SIZE GetItemSize() const { return m_itemSize; }
    void SetItemSize(SIZE size);
    // Columns 0 = as many as fit; negative values are ignored.
    int GetFixedColumns() const { return m_fixedColumns; }
    void SetFixedColumns(int columns);
    int GetChildVPadding() const { return m_childVPadding; }
    void SetChildVPadding(int padding);
    // Columns and rows of the last layout pass, and the gap between columns
    // it used.
    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    int GetColumnGap() const { return m_columnGap; }

private:
    SIZE m_itemSize = {80, 80};
    int m_columns = 1;
    int m_rows = 0;
    int m_fixedColumns = 0;
    int m_childVPadding = 0;
    int m_columnGap = 0;
};

}  // namespace SkinUI
