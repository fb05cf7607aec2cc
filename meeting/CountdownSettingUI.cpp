// CountdownSettingUI: the speaking-time dialog opened by the countdown tile. A
// top-level pop-up; frees itself when its window goes. OK sends the typed minutes as
// seconds to the companion window; every click closes it, and the keyboard goes back
// to the meeting window. UI thread only.
#include "meeting/CountdownSettingUI.h"

#include <cwctype>

#include "kernel/AppMessages.h"
#include "meeting/CountdownState.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/TextFunctions.h"

using namespace SkinUI;

CountdownSettingUI::CountdownSettingUI(HWND ownerWindow, __int64 minutes) : m_owner(ownerWindow), m_minutes(minutes)
{
    SetShadow(false, true);
}

CountdownSettingUI::~CountdownSettingUI() = default;

CUiString CountdownSettingUI::GetLayoutFileName()
{
    return CUiString(L"skin/countdown_setting_ui.xml");
}

void CountdownSettingUI::InitWindow()
{
    m_edit = m_manager.FindControlByName(L"edit_meetingnumber");
    m_btnOk = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"btn_ok"));
    m_btnNo = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"btn_no"));
    if (m_edit)
        m_edit->SetText(Int64ToWide(m_minutes).c_str());
    SetEscapeControl(m_btnNo);
}

// Return in the minutes edit is OK, as in a dialog; a button holding the keyboard
// takes Return itself and never comes here, and Return anywhere else does nothing.
LRESULT CountdownSettingUI::HandleDefaultKey(WPARAM key)
{
    if (key == VK_RETURN && m_edit && m_btnOk && m_manager.GetFocusControl() == m_edit)
        return m_btnOk->Trigger() ? 1 : 0;
    return BaseWindow::HandleDefaultKey(key);
}

int CountdownSettingUI::SecondsFromText(const std::wstring& text)
{
    // Like _wtoi (blanks, a sign, digits), read without overflow.
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        negative = text[i++] == L'-';
    long long minutes = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        minutes = minutes * 10 + (text[i] - L'0');
        if (minutes > CountdownState::kMaxSeconds)
            break;
    }
    return CountdownState::MinutesToSeconds(negative ? -minutes : minutes);
}

void CountdownSettingUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType == L"click") {
        if (msg.pSender && msg.pSender == m_btnOk && m_edit) {
            const int seconds = SecondsFromText(m_edit->GetText().GetData());
            if (m_owner && ::IsWindow(m_owner))
                ::SendMessageW(m_owner, WM_SET_SPEAKER_TIME, static_cast<WPARAM>(seconds), 0);
        }
        RequestClose(1);
    } else if (msg.sType == L"windowinit") {
        ScaleControls();
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    }
}

// The dialog has no owner: gone while active, it would leave the next window in the Z
// order active, the top-most countdown overlay of a share for one. The keyboard goes
// back to the meeting window before the dialog goes.
LRESULT CountdownSettingUI::OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (m_hWnd && ::GetForegroundWindow() == m_hWnd && m_returnTo && ::IsWindow(m_returnTo) &&
        ::IsWindowVisible(m_returnTo) && ::IsWindowEnabled(m_returnTo))
        ::SetForegroundWindow(m_returnTo);
    return BaseWindow::OnWmClose(message, wParam, lParam, handled);
}

void CountdownSettingUI::OnFinalMessage(HWND hwnd)
{
    m_lifetime.Forget();
    BaseWindow::OnFinalMessage(hwnd);
    delete this;  // self-owned once its window exists
}
