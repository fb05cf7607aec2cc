#pragma once
// The reminder band across the screen that the countdown opens at the remind minute:
// the room's reminder text, closed after 5 seconds or at a click. Frees itself when
// its native window is gone. UI thread only.
#include <windows.h>

#include <string>

#include "windows/BaseWindow.h"
#include "windows/WindowRef.h"

namespace SkinUI {
class CLabelUI;
}  // namespace SkinUI

class CountdownRemindUI : public BaseWindow {
public:
    static constexpr UINT_PTR kCloseTimer = 2;
    static constexpr UINT kCloseAfterMs = 5000;

    // `text`: UTF-8; empty keeps the skin's own reminder.
    explicit CountdownRemindUI(std::string text);
    ~CountdownRemindUI() override;

    LPCWSTR GetWndClassName() const override { return L"Velmora"; }
    CUiString GetLayoutFileName() override;
    void InitWindow() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    void OnFinalMessage(HWND hwnd) override;

    SkinUI::CLabelUI* GetContentLabel() const { return m_labContent; }
    WindowLifetime& Lifetime() { return m_lifetime; }

    // The band's top on a screen `screenHeight` pixels high (15 %, truncated).
    static int TopFor(int screenHeight);

private:
    std::string m_text;
    SkinUI::CLabelUI* m_labContent = nullptr;
    WindowLifetime m_lifetime{this};
};
