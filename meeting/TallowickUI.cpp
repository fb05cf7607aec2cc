// TallowickUI: the countdown tile in the work panel. Made by the companion window as a
// child of the work panel's window; frees itself when that window goes. It opens the
// setting dialog and closes the newest one it opened. UI thread only.
#include "meeting/TallowickUI.h"

#include "meeting/CompanionPage.h"
#include "meeting/CountdownSettingUI.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "utils/Log.h"
#include "utils/Utility.h"

using namespace SkinUI;

TallowickUI::TallowickUI(HWND ownerWindow, int minutes) : m_owner(ownerWindow), m_minutes(minutes) {}

TallowickUI::~TallowickUI()
{
    CloseSettingWindow();
}

CUiString TallowickUI::GetLayoutFileName()
{
    return CUiString(L"skin/tallowick_ui.xml");
}

void TallowickUI::InitWindow()
{
    m_btnCountdown = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"btn_countdown"));
    m_labTime = dynamic_cast<CLabelUI*>(m_manager.FindControlByName(L"lab_time"));
    // The minutes it was made with, not the skin's fixed "15": the companion told the
    // speaker time before the tile existed.
    SetMinutes(m_minutes);
}

void TallowickUI::SetMinutes(int minutes)
{
    m_minutes = minutes;
    if (m_labTime)
        m_labTime->SetText(ReplaceNumberPlaceholder(Utility::translate(L"%[%d min]"), minutes).c_str());
}

CountdownSettingUI* TallowickUI::GetSettingWindow() const
{
    return m_setting.Get();
}

void TallowickUI::CloseSettingWindow()
{
    m_setting.Close(1);
}

void TallowickUI::OpenSettingWindow()
{
    // An open dialog stays; the tile remembers (and later closes) the newest.
    auto* setting = new CountdownSettingUI(m_owner, m_minutes);
    if (!setting->CreateNativeWindow(nullptr, L"",
                                     WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU,
                                     WS_EX_WINDOWEDGE)) {
        LOG_ERROR(L"no setting dialog, error " << ::GetLastError());
        delete setting;
        return;
    }
    m_setting = WindowRef<CountdownSettingUI>(setting);
    // The tile stands in the meeting window: the keyboard goes back there.
    setting->SetReturnWindow(::GetAncestor(m_hWnd, GA_ROOT));
    setting->CenterOnOwner();
}

void TallowickUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType == L"click") {
        OpenSettingWindow();
    } else if (msg.sType == L"windowinit") {
        ScaleControls();
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
        ::SetWindowPos(m_hWnd, nullptr, 50, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
}

LRESULT TallowickUI::OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    CloseSettingWindow();
    return BaseWindow::OnWmClose(message, wParam, lParam, handled);
}

void TallowickUI::OnFinalMessage(HWND hwnd)
{
    m_lifetime.Forget();
    BaseWindow::OnFinalMessage(hwnd);
    delete this;  // self-owned once its window exists
}
