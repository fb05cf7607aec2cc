#pragma once
// A window of "another program" for activation tests: a plain top-level window made
// and served by a thread of its own. That thread has an input queue of its own, so
// activating the window takes the foreground and the keyboard from the test's windows
// as another program's window would, and the system may activate it when a window of
// the test goes (the next window in the Z order it may activate).
#include <windows.h>

#include <atomic>
#include <thread>

namespace UiTest {

class OtherProgramWindow {
public:
    // Shows the window at `rc` without activating it; Hwnd() is null when it could not
    // be made.
    explicit OtherProgramWindow(const RECT& rc);
    // Destroys the window and ends its thread.
    ~OtherProgramWindow();
    OtherProgramWindow(const OtherProgramWindow&) = delete;
    OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

    HWND Hwnd() const { return m_hwnd; }
    DWORD ThreadId() const { return m_threadId; }
    // Asks the window's own thread to bring it to the foreground, as the user clicking
    // it would; returns at once (the caller waits for GetForegroundWindow).
    void ComeToFront() const;

private:
    std::atomic<HWND> m_hwnd{nullptr};
    std::atomic<DWORD> m_threadId{0};
    HANDLE m_ready = nullptr;
    std::thread m_thread;
};

}  // namespace UiTest
