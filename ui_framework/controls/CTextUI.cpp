// CTextUI: a multi-line label with clickable links in its tagged text. The
// link rectangles come from the last paint; clicks are reported as "link"
// notifications carrying the link's index. Owned by its parent container.
// UI thread only.
#include "ui_framework/controls/CTextUI.h"

#include <cwchar>

#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

CTextUI::CTextUI()
{
    m_textStyle = DT_WORDBREAK;
    m_textPadding = RECT{2, 0, 2, 0};
}

CTextUI::~CTextUI() = default;

LPCWSTR CTextUI::GetClassTag() const { return L"Text"; }

LPVOID CTextUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"Text") == 0)
        return static_cast<CTextUI*>(this);
    return CLabelUI::QueryInterfaceByName(name);
}

UINT CTextUI::GetBehaviourFlags() const
{
    return (IsEnabled() && m_linkCount >= 1) ? BehaviourSetCursor : 0;
}

RECT CTextUI::GetLinkRect(int index) const
{
    return (index >= 0 && index < m_linkCount) ? m_linkRects[index] : RECT{};
}

CUiString CTextUI::GetLinkTarget(int index) const
{
    return (index >= 0 && index < m_linkCount) ? m_linkTargets[index] : CUiString();
}

int CTextUI::LinkAt(POINT pt) const
{
    if (!m_showHtml)
        return -1;
    for (int i = 0; i < m_linkCount; ++i) {
        if (::PtInRect(&m_linkRects[i], pt))
            return i;
    }
    return -1;
}

void CTextUI::HandleEvent(TUiEvent& event)
{
    if (!IsMouseEnabled() && IsMouseEvent(event.Type)) {
        if (m_parent)
            m_parent->HandleEvent(event);
        else
            CLabelUI::HandleEvent(event);
        return;
    }
    const POINT pt = event.ptMouse;
    switch (event.Type) {
    case TUiEventType::SetCursor:
        if (LinkAt(pt) >= 0) {
            ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
            return;
        }
        break;
    case TUiEventType::ButtonDown:
    case TUiEventType::DoubleClick:
        if (IsEnabled() && LinkAt(pt) >= 0) {
            Redraw();
            return;
        }
        break;
    case TUiEventType::ButtonUp:
        if (IsEnabled()) {
            const int link = LinkAt(pt);
            if (link >= 0) {
                if (m_manager)
                    m_manager->SendNotification(this, L"link", static_cast<WPARAM>(link));
                return;
            }
        }
        break;
    case TUiEventType::ContextMenu:
        return;
    case TUiEventType::MouseMove:
        if (IsEnabled() && m_linkCount > 0) {
            const int hot = LinkAt(pt);
            if (hot != m_hotLink) {
                m_hotLink = hot;
                Redraw();
                return;
            }
        }
        break;
    case TUiEventType::MouseLeave:
        if (IsEnabled() && m_linkCount > 0 && m_hotLink >= 0) {
            if (m_hotLink < m_linkCount && ::PtInRect(&m_linkRects[m_hotLink], pt)) {
                // Something lies over the link; its own leave comes later.
                if (m_manager)
                    m_manager->AddMouseLeaveWatcher(this);
                return;
            }
            m_hotLink = -1;
            Redraw();
            if (m_manager)
                m_manager->RemoveMouseLeaveWatcher(this);
        }
        break;
    default:
        break;
    }
    CLabelUI::HandleEvent(event);
}

// Links are collected only when the text is drawn with its tags; a plain
// drawing (or an empty text) leaves none, so links of an earlier drawing can
// never be hit after "showhtml" is switched off.
void CTextUI::PaintTextLayer(HDC hdc)
{
    if (m_text.IsEmpty()) {
        m_linkCount = 0;
        m_hotLink = -1;
        return;
    }
    if (!m_manager)
        return;
    ResolveDefaultColors();
    RECT rc = TextRect();
    const DWORD color = IsEnabled() ? m_textColor : m_disabledTextColor;
    if (m_showHtml && !IsEnabled()) {
        // A disabled text draws its links as text: none is collected, so none
        // is highlighted or clickable.
        int none = 0;
        m_linkCount = 0;
        CSkinPainter::DrawMarkupText(hdc, m_manager, rc, m_text, color, nullptr, nullptr, none, m_font,
                                     m_textStyle);
    } else if (m_showHtml) {
        m_linkCount = MaxLinks;
        CSkinPainter::DrawMarkupText(hdc, m_manager, rc, m_text, color, m_linkRects, m_linkTargets, m_linkCount,
                                     m_font, m_textStyle);
    } else {
        m_linkCount = 0;
        CSkinPainter::DrawPlainText(hdc, m_manager, rc, m_text, color, m_font, m_textStyle);
    }
    if (m_hotLink >= m_linkCount)
        m_hotLink = -1;
}

}  // namespace SkinUI
