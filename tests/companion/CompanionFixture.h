#pragma once
// What the companion tests share: the English texts, the screen factor pinned to 1, a
// plain window standing for the meeting window (it records the companion messages it
// receives), waiting for a small window's first paint, and screenshots.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/core/WindowImplBase.h"

namespace CompanionTest {

// A visible top-level window at (x, y) that records every WM_APP + n message it gets.
class OwnerWindow {
public:
    OwnerWindow(int x = 200, int y = 150, int width = 900, int height = 600);
    ~OwnerWindow();
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;

    HWND Hwnd() const { return m_hwnd; }
    // (message, wParam) in arrival order.
    const std::vector<std::pair<UINT, WPARAM>>& Received() const;
    void Clear();

private:
    HWND m_hwnd = nullptr;
};

class CompanionWindows : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    WindowsBaseTest::ScopedScreenScale screenScale{1.0f};
};

// Pumps until the window has painted once (its "windowinit" has run).
bool WaitPainted(SkinUI::WindowImplBase* window);
// Pumps until no self-freeing small window is left.
bool WaitAllFreed();
// Screen rectangle of `hwnd`.
RECT WindowRect(HWND hwnd);
// Saves what the screen shows of `hwnd` (with its children and pop-ups) as
// pictures\<name>.png beside the test program.
// `alone`: the window without its pop-ups (a drop shadow, layered, would cover it).
void SavePicture(const std::wstring& name, HWND hwnd, bool alone = false);

}  // namespace CompanionTest
