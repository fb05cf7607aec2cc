// MeetingDetailUI: the tab at the work panel's edge that shows and hides the web panel.
// A child of the work panel's window made by the companion window; frees itself when
// that window goes. UI thread only.
#include "meeting/MeetingDetailUI.h"

#include "kernel/AppMessages.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "utils/Utility.h"

using namespace SkinUI;

MeetingDetailUI::MeetingDetailUI(HWND ownerWindow) : m_owner(ownerWindow) {}

MeetingDetailUI::~MeetingDetailUI() = default;

CUiString MeetingDetailUI::GetLayoutFileName()
{
    return CUiString(L"skin/meeting_detail_ui.xml");
}

void MeetingDetailUI::InitWindow()
{
    m_btnArrow = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"btn_arrow"));
    m_horBox = dynamic_cast<CContainerUI*>(m_manager.FindControlByName(L"hor_box"));
    m_horText = dynamic_cast<CContainerUI*>(
        m_manager.FindControlByName(Utility::isChineseLocale() ? L"hor_text_cn" : L"hor_text_en"));
    if (m_horText)
        m_horText->SetVisible(true);
}

void MeetingDetailUI::Toggle()
{
    m_expanded = !m_expanded;
    if (m_owner && ::IsWindow(m_owner))
        ::SendMessageW(m_owner, WM_SHOW_WEB_PANEL, m_expanded ? 1 : 0, 0);
    if (m_btnArrow)
        m_btnArrow->SetText(m_expanded ? L"<" : L">");
}

void MeetingDetailUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType == L"click") {
        Toggle();
    } else if (msg.sType == L"windowinit") {
        ScaleControls();
        if (!m_horBox)
            return;
        // The controls are scaled already: the tab takes the box's size as it stands.
        const int width = m_horBox->GetFixedWidth() > 0 ? m_horBox->GetFixedWidth() : m_horBox->GetWidth();
        const int height = m_horBox->GetFixedHeight() > 0 ? m_horBox->GetFixedHeight() : m_horBox->GetHeight();
        ::SetWindowPos(m_hWnd, nullptr, 0, 50, width, height, SWP_NOZORDER);
        if (m_horText) {
            RECT padding = m_horText->GetPadding();
            padding.top = static_cast<LONG>((height - m_horText->GetFixedHeight()) * 0.5);
            if (padding.top < 0)
                padding.top = 0;
            m_horText->SetPadding(padding);
        }
    }
}

void MeetingDetailUI::OnFinalMessage(HWND hwnd)
{
    m_lifetime.Forget();
    BaseWindow::OnFinalMessage(hwnd);
    delete this;  // self-owned once its window exists
}
