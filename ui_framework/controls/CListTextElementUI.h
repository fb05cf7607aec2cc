#pragma once
#include "ui_framework/controls/CListLabelElementUI.h"
#include "ui_framework/core/CUiPtrArray.h"
#include "ui_framework/core/CUiString.h"

namespace SkinUI {

// A row with one text per column ("ListTextElement"): the list's text provider
// when it has one, else the row's column texts (or its own text without
// columns). Keeps the rectangles of up to 8 links and sends "link" when one is
// clicked. UI thread only.
class CListTextElementUI : public CListLabelElementUI {
public:
    static constexpr int kMaxLinks = 8;

    CListTextElementUI();
    ~CListTextElementUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    UINT GetBehaviourFlags() const override;
    void HandleEvent(TUiEvent& event) override;
    SIZE MeasureSize(SIZE available) override;

    void SetListOwner(CControlUI* owner) override;
    void ClearListOwner() override;
    void DrawItemText(HDC hdc, const RECT& rc) override;

    // The texts of the columns (without a text provider).
    void SetColumnText(int column, LPCWSTR text);
    LPCWSTR GetColumnText(int column) const;
    int GetLinkCount() const { return m_linkCount; }
    RECT GetLinkRect(int index) const;

private:
    CUiString CellText(int column) const;
    void DrawCell(HDC hdc, RECT cell, LPCWSTR text, DWORD color, const TListItemLook& look);

    int m_linkCount = 0;
    RECT m_linkRects[kMaxLinks] = {};
    CUiString m_linkTexts[kMaxLinks];
    int m_hotLink = -1;
    IListUI* m_list = nullptr;
    CUiPtrArray m_columnTexts;  // owned CUiString*
    CUiString m_measuredText;
    int m_measuredSpan = 0;
};

}  // namespace SkinUI
