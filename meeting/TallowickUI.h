#pragma once
// The program's own countdown tile, standing in the work panel when there is no web
// panel: the speaker time in minutes; a click opens the setting dialog. Made by the
// companion window; frees itself when its native window is gone. UI thread only.
#include <windows.h>

#include "windows/BaseWindow.h"
#include "windows/WindowRef.h"

class CountdownSettingUI;

namespace SkinUI {
class CButtonUI;
class CLabelUI;
}  // namespace SkinUI

class TallowickUI : public BaseWindow {
public:
    // `ownerWindow`: the window that receives WM_SET_SPEAKER_TIME (the meeting window).
    TallowickUI(HWND ownerWindow, int minutes);
    ~TallowickUI() override;

    LPCWSTR GetWndClassName() const override { return L"meeting_detail"; }
    CUiString GetLayoutFileName() override;
    void InitWindow() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    void OnFinalMessage(HWND hwnd) override;
    LRESULT OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;

    // Shows the translated "%[%d min]" with `minutes`.
    void SetMinutes(int minutes);
    int GetMinutes() const { return m_minutes; }
    // Asks the open setting dialog (the newest) to close and forgets it.
    void CloseSettingWindow();
    // Opens the setting dialog as a click on the tile does.
    void OpenSettingWindow();
    CountdownSettingUI* GetSettingWindow() const;
    SkinUI::CLabelUI* GetTimeLabel() const { return m_labTime; }

    WindowLifetime& Lifetime() { return m_lifetime; }

private:
    HWND m_owner = nullptr;
    SkinUI::CButtonUI* m_btnCountdown = nullptr;
    SkinUI::CLabelUI* m_labTime = nullptr;
    WindowRef<CountdownSettingUI> m_setting;
    int m_minutes = 0;
    WindowLifetime m_lifetime{this};
};
