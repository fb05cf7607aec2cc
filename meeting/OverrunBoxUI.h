#pragma once
// The companion window's time-out box: the program's message box (kind 1, no shadow)
// shown without a modal loop, so the countdown runs on behind it. Allocated with new;
// frees itself when its native window is gone (handles read null from then). UI
// thread only.
#include "windows/MessageBoxUI.h"
#include "windows/WindowRef.h"

class OverrunBoxUI : public MessageBoxUI {
public:
    OverrunBoxUI();
    ~OverrunBoxUI() override;

    void OnFinalMessage(HWND hwnd) override;
    WindowLifetime& Lifetime() { return m_lifetime; }

    // A new box as a top-level pop-up, filled with the time-out texts and shown with
    // the focus; null when the window cannot be made.
    static OverrunBoxUI* Open();

private:
    WindowLifetime m_lifetime{this};
};
