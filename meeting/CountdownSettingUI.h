#pragma once
// The dialog in which the user types the speaking time in minutes; OK (or Return in
// the edit) sends it to the companion window as seconds (WM_SET_SPEAKER_TIME); Cancel
// (or Escape) sends nothing. Opened by the countdown tile;
// frees itself when its native window is gone. UI thread only.
#include <windows.h>

#include "windows/BaseWindow.h"
#include "windows/WindowRef.h"

namespace SkinUI {
class CButtonUI;
class CControlUI;
}  // namespace SkinUI

class CountdownSettingUI : public BaseWindow {
public:
    CountdownSettingUI(HWND ownerWindow, __int64 minutes);
    ~CountdownSettingUI() override;

    LPCWSTR GetWndClassName() const override { return L"Velmora"; }
    CUiString GetLayoutFileName() override;
    void InitWindow() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    void OnFinalMessage(HWND hwnd) override;
    // Escape is Cancel; Return in the minutes edit is OK.
    LRESULT HandleDefaultKey(WPARAM key) override;
    LRESULT OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

    // The window that gets the keyboard back when the dialog closes while it has it
    // (the meeting window the tile stands in).
    void SetReturnWindow(HWND window) { m_returnTo = window; }

    SkinUI::CControlUI* GetEdit() const { return m_edit; }
    SkinUI::CButtonUI* GetOkButton() const { return m_btnOk; }
    SkinUI::CButtonUI* GetCancelButton() const { return m_btnNo; }
    WindowLifetime& Lifetime() { return m_lifetime; }

    // The seconds that a typed text stands for: its leading decimal number (0 when there
    // is none, negative ones too) times 60, cut to the longest speaker time.
    static int SecondsFromText(const std::wstring& text);

private:
    HWND m_owner = nullptr;
    HWND m_returnTo = nullptr;
    SkinUI::CButtonUI* m_btnOk = nullptr;
    SkinUI::CButtonUI* m_btnNo = nullptr;
    SkinUI::CControlUI* m_edit = nullptr;
    __int64 m_minutes = 0;
    WindowLifetime m_lifetime{this};
};
