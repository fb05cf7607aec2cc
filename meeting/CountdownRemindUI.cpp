// CountdownRemindUI: the reminder band across the top part of the screen. Opened by the
// countdown as a top-level pop-up; closes itself after 5 seconds or at a click and
// frees itself when its window is gone. UI thread only.
#include "meeting/CountdownRemindUI.h"

#include "ui_framework/controls/CLabelUI.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

using namespace SkinUI;

CountdownRemindUI::CountdownRemindUI(std::string text) : m_text(std::move(text)) {}

CountdownRemindUI::~CountdownRemindUI() = default;

CUiString CountdownRemindUI::GetLayoutFileName()
{
    return CUiString(L"skin/countdown_remind_ui.xml");
}

int CountdownRemindUI::TopFor(int screenHeight)
{
    return static_cast<int>(static_cast<double>(screenHeight) * 0.15);
}

void CountdownRemindUI::InitWindow()
{
    ::SetTimer(m_hWnd, kCloseTimer, kCloseAfterMs, nullptr);
    m_labContent = dynamic_cast<CLabelUI*>(m_manager.FindControlByName(L"lab_content"));
    if (m_labContent && !m_text.empty())
        m_labContent->SetText(Utf8ToWide(m_text).c_str());
}

// Only the window's own timer ends it: the framework's control timers arrive as WM_TIMER
// too.
LRESULT CountdownRemindUI::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kCloseTimer) {
        ::KillTimer(m_hWnd, kCloseTimer);
        RequestClose(1);
    }
    return WindowImplBase::ProcessMessage(message, wParam, lParam);
}

LRESULT CountdownRemindUI::OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    ::KillTimer(m_hWnd, kCloseTimer);
    return BaseWindow::OnWmClose(message, wParam, lParam, handled);
}

void CountdownRemindUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType == L"windowinit") {
        scale = GetScreenWidthScale();
        ScaleControls();
        RECT rc = {};
        ::GetWindowRect(m_hWnd, &rc);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, ::GetSystemMetrics(SM_CXSCREEN), rc.bottom - rc.top,
                       SWP_NOMOVE | SWP_NOZORDER);
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, TopFor(::GetSystemMetrics(SM_CYSCREEN)), 0, 0, SWP_NOSIZE);
    } else if (msg.sType == L"click") {
        ::KillTimer(m_hWnd, kCloseTimer);
        RequestClose(1);
    }
}

void CountdownRemindUI::OnFinalMessage(HWND hwnd)
{
    m_lifetime.Forget();
    BaseWindow::OnFinalMessage(hwnd);
    delete this;  // self-owned once its window exists
}
