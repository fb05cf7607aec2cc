#pragma once
// A task bar where the system would have one: a visible window of the class
// "Shell_TrayWnd" with an empty title at the given screen rectangle (Wine's own tray
// window is hidden and empty). Windows that keep clear of the task bar find it by class.
#include <windows.h>

namespace UiTest {

class FakeTaskbar {
public:
    explicit FakeTaskbar(RECT rc);
    ~FakeTaskbar();
    FakeTaskbar(const FakeTaskbar&) = delete;
    FakeTaskbar& operator=(const FakeTaskbar&) = delete;

    HWND Hwnd() const { return m_hwnd; }

private:
    HWND m_hwnd = nullptr;
};

}  // namespace UiTest
