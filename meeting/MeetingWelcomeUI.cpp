// MeetingWelcomeUI: the welcome banner over the work panel when the meeting is entered.
// A pop-up owned by the work panel's window; it closes itself after 6 seconds (or at
// the companion's end) and frees itself when its window is gone. UI thread only.
#include "meeting/MeetingWelcomeUI.h"

#include "ui_framework/controls/CLabelUI.h"
#include "utils/TextFunctions.h"

using namespace SkinUI;

MeetingWelcomeUI::MeetingWelcomeUI(RECT target, std::string text) : m_target(target), m_text(std::move(text)) {}

MeetingWelcomeUI::~MeetingWelcomeUI() = default;

CUiString MeetingWelcomeUI::GetLayoutFileName()
{
    return CUiString(L"skin/meeting_welcome_ui.xml");
}

void MeetingWelcomeUI::InitWindow()
{
    m_labWord = dynamic_cast<CLabelUI*>(m_manager.FindControlByName(L"lab_word"));
    if (m_labWord)
        m_labWord->SetText(Utf8ToWide(m_text).c_str());
    ::SetTimer(m_hWnd, kCloseTimer, kCloseAfterMs, nullptr);
}

LRESULT MeetingWelcomeUI::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kCloseTimer) {
        ::KillTimer(m_hWnd, kCloseTimer);
        RequestClose(1);
    }
    return WindowImplBase::ProcessMessage(message, wParam, lParam);
}

LRESULT MeetingWelcomeUI::OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    ::KillTimer(m_hWnd, kCloseTimer);
    return BaseWindow::OnWmClose(message, wParam, lParam, handled);
}

POINT MeetingWelcomeUI::PlaceOver(const RECT& target, int width)
{
    return POINT{target.left + (target.right - target.left - width) / 2, target.top + 160};
}

void MeetingWelcomeUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType != L"windowinit")
        return;
    ScaleControls();
    m_manager.SetWindowOpacity(200);

    // The whole text on one line in the label's own font (the font the banner draws it
    // in, so that it is never cut), with the label's side padding.
    const std::wstring text = Utf8ToWide(m_text);
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, m_manager.GetFontHandle(m_labWord ? m_labWord->GetFont() : -1));
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    const int padding = m_labWord ? m_labWord->GetTextPadding().left : 0;
    // The font and the padding are scaled already (ScaleControls): the width is not
    // scaled again.
    const int width = static_cast<int>(size.cx + 2 * padding);

    if (m_labWord)
        m_labWord->SetFixedWidth(width);
    RECT rc = {};
    ::GetWindowRect(m_hWnd, &rc);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, width, rc.bottom - rc.top, SWP_NOMOVE);
    const POINT at = PlaceOver(m_target, width);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE);
}

void MeetingWelcomeUI::OnFinalMessage(HWND hwnd)
{
    m_lifetime.Forget();
    BaseWindow::OnFinalMessage(hwnd);
    delete this;  // self-owned once its window exists
}
