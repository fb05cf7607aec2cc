// CListTextElementUI: the multi-column text row. Each cell spans its column of
// the header; vertical lines part the columns when the look asks for them;
// links in markup cells are hot-tracked and clicked.
#include "ui_framework/controls/CListTextElementUI.h"

#include <cwchar>

#include "ui_framework/controls/ControlStates.h"
#include "ui_framework/controls/ListItemLook.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

// Draws one cell per column and makes the links in markup cells clickable. CellText picks each
// text from the list's provider, the row's own text or the stored column texts. DrawItemText
// rebuilds the link rectangles as it paints, and HandleEvent tests the pointer against those of
// the last paint. Column positions come from columnBounds in the owner's look, which has to be
// filled before rows are measured or painted. Without m_list, looked up when an owner is set, the
// row measures as empty and draws no text.
CListTextElementUI::CListTextElementUI() = default;

CListTextElementUI::~CListTextElementUI()
{
    // The array holds plain pointers, so the strings SetColumnText created are freed here one by
    // one.
    for (int i = 0; i < m_columnTexts.GetSize(); ++i)
        delete static_cast<CUiString*>(m_columnTexts[i]);
}

LPCWSTR CListTextElementUI::GetClassTag() const { return L"ListTextElement"; }

LPVOID CListTextElementUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && std::wcscmp(name, L"ListTextElement") == 0)
        return this;
    return CListLabelElementUI::QueryInterfaceByName(name);
}

UINT CListTextElementUI::GetBehaviourFlags() const
{
    return (IsEnabled() && m_linkCount > 0) ? 0x6 : 0x4;
}

void CListTextElementUI::SetListOwner(CControlUI* owner)
{
    CListLabelElementUI::SetListOwner(owner);
    if (owner)
        m_list = static_cast<IListUI*>(owner->QueryInterfaceByName(L"IList"));
}

// A row let go by its list may outlive it: it keeps no way to reach it.
void CListTextElementUI::ClearListOwner()
{
    CListLabelElementUI::ClearListOwner();
    m_list = nullptr;
}

void CListTextElementUI::SetColumnText(int column, LPCWSTR text)
{
    if (column < 0)
        return;
    // Gaps are filled with empty strings: setting column 2 of a row without texts creates entries
    // 0, 1 and 2.
    while (m_columnTexts.GetSize() <= column)
        m_columnTexts.Add(new CUiString());
    *static_cast<CUiString*>(m_columnTexts[column]) = text ? text : L"";
    m_needsMeasure = true;
    ListItemLook::RedrawListItem(this);
}

LPCWSTR CListTextElementUI::GetColumnText(int column) const
{
    auto* text = static_cast<CUiString*>(m_columnTexts.GetAt(column));
    return text ? text->GetData() : L"";
}

RECT CListTextElementUI::GetLinkRect(int index) const
{
    return (index >= 0 && index < kMaxLinks) ? m_linkRects[index] : RECT{};
}

CUiString CListTextElementUI::CellText(int column) const
{
    // A provider has the last word: its null becomes an empty text, and the row's own texts are
    // not consulted.
    if (m_list) {
        if (IListTextProvider* provider = m_list->GetTextProvider()) {
            LPCWSTR text = provider->GetItemText(const_cast<CListTextElementUI*>(this), m_item.Index(), column);
            return CUiString(text ? text : L"");
        }
    }
    TListItemLook* look = m_item.owner ? m_item.owner->GetItemLook() : nullptr;
    if ((!look || look->columnCount == 0) && m_columnTexts.IsEmpty())
        return m_text;
    return CUiString(GetColumnText(column));
}

void CListTextElementUI::HandleEvent(TUiEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_item.owner)
            m_item.owner->HandleEvent(event);
        else
            CListLabelElementUI::HandleEvent(event);
        return;
    }
    if (event.Type == TUiEventType::SetCursor) {
        for (int i = 0; i < m_linkCount; ++i) {
            if (::PtInRect(&m_linkRects[i], event.ptMouse)) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                return;
            }
        }
    }
    // A click on a link counts at the release, which ends here; the notification carries the
    // link's index. The press before it has taken the row's normal path of selection.
    if (event.Type == TUiEventType::ButtonUp && IsEnabled()) {
        for (int i = 0; i < m_linkCount; ++i) {
            if (::PtInRect(&m_linkRects[i], event.ptMouse)) {
                if (m_manager)
                    m_manager->SendNotification(this, L"link", i);
                return;
            }
        }
    }
    if (event.Type == TUiEventType::MouseMove && m_linkCount > 0) {
        int hot = -1;
        for (int i = 0; i < m_linkCount; ++i) {
            if (::PtInRect(&m_linkRects[i], event.ptMouse)) {
                hot = i;
                break;
            }
        }
        if (hot != m_hotLink) {
            m_hotLink = hot;
            ListItemLook::RedrawListItem(this);
        }
    }
    if (event.Type == TUiEventType::MouseLeave && m_linkCount > 0 && m_hotLink >= 0) {
        if (::PtInRect(&m_linkRects[m_hotLink], event.ptMouse)) {
            if (m_manager)
                m_manager->AddMouseLeaveWatcher(this);
            return;
        }
        // The pointer is off the link but perhaps still on the row. The event therefore goes on to
        // the shared handling, which arms the watcher again inside the row and otherwise ends the
        // hot state.
        m_hotLink = -1;
        ListItemLook::RedrawListItem(this);
        if (m_manager)
            m_manager->RemoveMouseLeaveWatcher(this);
    }
    CListLabelElementUI::HandleEvent(event);
}

SIZE CListTextElementUI::MeasureSize(SIZE available)
{
    TListItemLook* look = m_item.owner ? m_item.owner->GetItemLook() : nullptr;
    if (!m_list || !look)
        return SIZE{0, 0};
    int width = m_fixedSize.cx;
    if (width == 0 && look->columnCount > 0) {
        // Columns at 0 to 100 and 100 to 250 give a span of 250. A changed span has to mark the
        // cache stale, because MeasureText does not compare widths.
        const int span = look->columnBounds[look->columnCount - 1].right - look->columnBounds[0].left;
        if (span != m_measuredSpan) {
            m_measuredSpan = span;
            m_needsMeasure = true;
        }
        width = span;
    }
    // A provider can return a new text without any setter being called, so the first cell's text
    // is compared at each measurement. The other cells have no say in the size.
    CUiString text = CellText(0);
    if (text != m_measuredText.GetData()) {
        m_measuredText = text;
        m_needsMeasure = true;
    }
    return MeasureText(available, text, width);
}

void CListTextElementUI::DrawCell(HDC hdc, RECT cell, LPCWSTR text, DWORD color, const TListItemLook& look)
{
    if (look.showHtml) {
        // The count goes in as free slots and comes back as links found: with 3 kept, 5 is passed,
        // and 2 found make 5 in total.
        int links = kMaxLinks - m_linkCount;
        CSkinPainter::DrawMarkupText(hdc, m_manager, cell, text, color, &m_linkRects[m_linkCount],
                                     &m_linkTexts[m_linkCount], links, look.fontIndex, look.textStyle);
        m_linkCount += links;
    } else {
        CSkinPainter::DrawPlainText(hdc, m_manager, cell, text, color, look.fontIndex, look.textStyle);
    }
}

void CListTextElementUI::DrawItemText(HDC hdc, const RECT& rc)
{
    TListItemLook* look = m_item.owner ? m_item.owner->GetItemLook() : nullptr;
    if (!m_list || !look)
        return;
    const DWORD color = ListItemLook::TextColor(*look, IsHot(), m_item.selected, IsEnabled());
    m_linkCount = 0;
    if (look->columnCount <= 0) {
        DrawCell(hdc, ControlStates::Deflate(rc, look->textPadding), CellText(0), color, *look);
    } else {
        for (int c = 0; c < look->columnCount; ++c) {
            RECT cell = {look->columnBounds[c].left, rc.top, look->columnBounds[c].right, rc.bottom};
            // The line takes its width from the cell: a right edge of 100 with vLineSize 2 draws
            // at 99 and ends the cell at 98. The last column has no line.
            if (look->vLineSize > 0 && c != look->columnCount - 1) {
                const int x = look->columnBounds[c].right - look->vLineSize / 2;
                ListItemLook::DrawColumnLine(hdc, *this, *look, x, rc.top, rc.bottom);
                cell.right -= look->vLineSize;
            }
            DrawCell(hdc, ControlStates::Deflate(cell, look->textPadding), CellText(c), color, *look);
        }
    }
    // Entries past the count are emptied, so an m_hotLink left from an earlier paint with more
    // links tests an empty rectangle and hits nothing.
    for (int i = m_linkCount; i < kMaxLinks; ++i) {
        m_linkRects[i] = RECT{};
        m_linkTexts[i].Empty();
    }
}

}  // namespace SkinUI
