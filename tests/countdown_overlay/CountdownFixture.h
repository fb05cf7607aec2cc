#pragma once
// Helpers of the overlay tests: the overlay window in-process, digits read back from
// pixels, and the real Tallowick.exe with its helper windows and pipe client.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "countdown_overlay/CountdownUI.h"
#include "tests/ui_harness/UiHarness.h"

// The overlay window in this process, without a pipe listener and without its
// watchdog (nothing here plays the main program's login window). Built from the
// test executable's resource ZIPRES 101; scaled as it is created, and hidden (nothing
// shows it but a test).
class LocalOverlay {
public:
    LocalOverlay(float scale, bool minus, int remindSeconds);
    // A window of a class derived from the overlay's (another skin, for instance).
    explicit LocalOverlay(std::unique_ptr<CountdownUI> ui);
    ~LocalOverlay();
    CountdownUI& Ui() { return *m_ui; }
    HWND Hwnd() const { return m_hwnd; }
    SkinUI::CControlUI* Find(const wchar_t* name) { return m_ui->GetManager().FindControlByName(name); }
    // The four digit labels' texts, "1000" for 10:00.
    std::wstring DigitTexts();
    DWORD BorderColor();
    UiTest::Pixels Print() { return UiTest::PrintClient(m_hwnd); }
    // Client rectangles of the four digit labels.
    std::vector<RECT> DigitRects();
    // The counter reads a clock that only the test moves from here on.
    void UseManualClock();
    void AdvanceClock(ULONGLONG ms) { m_clockMs += ms; }
    // One count-timer message, as the timer delivers it.
    void CountTick();

private:
    std::unique_ptr<CountdownUI> m_ui;
    HWND m_hwnd = nullptr;
    ULONGLONG m_clockMs = 7000000;
};

// Reads the four digits that `image` shows (an image of the overlay's client area
// at the scale of `glyphs`) by comparing each digit label with reference glyphs
// rendered in-process; "????" where none matches.
class DigitReader {
public:
    explicit DigitReader(float scale);
    std::string Read(const UiTest::Pixels& image) const;
    // The shown value as seconds (minutes * 60 + seconds); -1 when unreadable.
    int Seconds(const UiTest::Pixels& image) const;

private:
    std::vector<RECT> m_rects;
    std::vector<std::vector<uint32_t>> m_glyphs;  // 0..9
};

std::vector<uint32_t> Crop(const UiTest::Pixels& image, const RECT& rc);

// Polls `condition` every 10 ms, pumping this thread's messages, until it holds or
// `ms` pass.
bool WaitFor(const std::function<bool()>& condition, int ms = 60000);

// Top-level helper windows of this process with a given title (the main program's
// login window, the meeting's control bar, a shared window).
class HelperWindow {
public:
    HelperWindow(const wchar_t* title, const RECT& rc, bool visible = true);
    ~HelperWindow();
    HWND Hwnd() const { return m_hwnd; }
    void Show(bool show);
    void Destroy();

private:
    HWND m_hwnd = nullptr;
};

// The main program's login window (away from where the overlay goes) and a 40-pixel
// control bar at the top of the screen, found by the overlay by their titles.
struct MeetingWindows {
    HelperWindow login{L"翠岭星桥登录", RECT{0, 700, 200, 760}};
    HelperWindow bar{L"会议控制栏", RECT{760, 0, 1160, 40}};
};

RECT WindowRect(HWND hwnd);

// Waits until the window has its scaled size and is hidden (the window is found while
// it is still being created, with no size yet).
bool ScaledAndHidden(HWND hwnd, int width, int height);

// The real Tallowick.exe with one argument; ended (if still running) when destroyed.
class OverlayProcess {
public:
    explicit OverlayProcess(const std::string& argument);
    ~OverlayProcess();
    bool Running() const;
    // Its exit code once it has ended (STILL_ACTIVE when it outlives `ms`, a safety bound).
    DWORD WaitForExit(int ms = 60000);
    DWORD Pid() const { return m_pi.dwProcessId; }
    // Its overlay window, waiting for it; null when it does not come.
    HWND WaitForWindow(int ms = 15000);
    HWND Window() const { return m_window; }
    // A window of the process by class and title; null when none.
    HWND FindOwn(const wchar_t* className, const wchar_t* title) const;
    // The overlay window's client area as the screen shows it.
    UiTest::Pixels Capture() const;

private:
    PROCESS_INFORMATION m_pi = {};
    HWND m_window = nullptr;
};

// One message to the overlay as the main program sends it: open, write, close.
// False when the pipe could not be opened within `ms` or the write failed.
bool SendToOverlay(const std::string& text, int ms = 5000);

// A path of the build (a Linux path) as Wine's programs name it.
std::wstring WindowsPath(const std::string& buildPath);

// The device name of the first display (what a shared display is named by).
std::wstring FirstDisplayName();
std::string Narrow(const std::wstring& text);
