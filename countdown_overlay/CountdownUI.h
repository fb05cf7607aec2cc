#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "countdown_overlay/PipeInbox.h"
#include "ui_framework/core/WindowImplBase.h"

namespace SkinUI {
class CControlUI;
}

// What the overlay counts and follows. Only the UI thread reads and writes it: the
// pipe listener hands every message to the window's inbox (PipeInbox.h).
struct CountdownState {
    float overlayScale = 1.0f;
    int remainingSeconds = 0;         // the counter as last read from the clock
    int countBase = 0;                // the counter as last set (a start or a bare number) ...
    ULONGLONG countSetAt = 0;         // ... at this moment of the clock
    HWND targetWindow = nullptr;      // the shared window, null for a display
    HWND attachedTarget = nullptr;    // the shared window the overlay is placed on (never its parent)
    RECT lastTargetRect = {};         // the target's rectangle when last placed on it
    RECT controlBarRect = {};         // the control bar's rectangle when a start was taken up
    int startPending = 0;             // a start waits for the control bar
    bool tracking = false;            // the overlay follows a target and may be shown
    bool blinking = false;            // the blink timer runs
    int blinkPhase = 0;               // which blink colour comes next
    std::wstring targetDisplayName;   // the shared display's device name, empty for a window
};

// The countdown overlay window: an always-on-top tool window with four digit labels
// in a framed box, shown beside the shared content while the meeting's control bar
// is visible. It never takes activation or the keyboard, and only a WM_CLOSE ends it.
// Lives on WinMain's stack; UI thread only.
class CountdownUI : public SkinUI::WindowImplBase {
public:
    CountdownUI(HWND mainWindow, float scale, bool minus, int remindSeconds);

    LPCWSTR GetWndClassName() const override;
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hwnd) override;
    void InitWindow() override;
    CUiString GetSkinDirectory() override;
    CUiString GetLayoutFileName() override;
    LRESULT HandleDefaultKey(WPARAM key) override;
    SkinUI::SkinSourceKind GetSkinSourceKind() override;
    CUiString GetSkinZipName() override;
    CUiResId GetSkinResourceId() override;
    LRESULT OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT OnWmSysCommand(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT OnWmNcHitTest(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;

    // Creates the native window with the overlay's class, title and styles.
    HWND Create();

    // The pipe this window's listener serves (tests run in-process windows on a pipe
    // of their own); set before Create. Empty: no listener.
    void SetPipeName(const std::wstring& name) { m_pipeName = name; }

    // Applies the scale to the window and to every control of the skin.
    void ScaleControlsByClass();

    // Display and alert states. The counter counts from the moment it was last set, by
    // the clock: the count timer only reads it, so a late or lost timer message never
    // slows the digits down.
    void StartCountTimer();
    void StopCountTimers();
    void SetRemainingSeconds(int seconds);
    // The count timer's work: the counter from the clock, shown.
    void CountTick();
    // The clock the counter reads (GetTickCount64 unless a test gives its own).
    void SetClockForTesting(std::function<ULONGLONG()> clock);
    void ShowRemaining(int seconds);
    void SetAlertState(int state);
    void ToggleBlink();

    // Pipe messages, on the UI thread in the order they arrived.
    void HandlePipeMessage(const std::string& text);
    // Handles what waits in the inbox (on WM_COUNTDOWN_PIPE_WAKE).
    void TakePipeMessages();

    // Placement and watchdog.
    void OnWatchdogTick();
    void TrackShareTarget();
    void PlaceOnDisplay(HWND window, const std::wstring& displayName);
    // Top right of the target's 4:3 box (target in screen coordinates).
    void PlaceOnWindow(const RECT& target);

    const CountdownState& State() const { return m_state; }
    bool IsRunning() const { return running; }

    // The border colours of the alert states.
    static constexpr DWORD kNormalBorder = 0xFF3A5A86;
    static constexpr DWORD kRemindBorder = 0xFFFFA502;
    static constexpr DWORD kOvertimeBorder = 0xFFFF4757;

private:
    void SetNormalState();
    void SetRemindState();
    void SetOvertimeState();
    void ScaleFont(SkinUI::CControlUI* control, int& font);
    // The counter set: it counts from now on.
    void SetCounter(int seconds);
    ULONGLONG ClockMs() const;
    // A drag by the mouse; true when the message was the drag's.
    bool HandleDrag(UINT message, WPARAM wParam);
    // The overlay was activated: the activation goes on to another window.
    void PassActivationOn(HWND previous);
    // Whether the user is in another program now, as the program's processes share it
    // (the main program watches the user): nothing the overlay does by itself brings a
    // window forward meanwhile.
    static bool UserInAnotherProgram();

    SkinUI::CControlUI* labelMin1 = nullptr;
    SkinUI::CControlUI* labelMin2 = nullptr;
    SkinUI::CControlUI* labelSec1 = nullptr;
    SkinUI::CControlUI* labelSec2 = nullptr;
    SkinUI::CControlUI* box = nullptr;
    HWND mainWindow = nullptr;
    bool minus = false;
    int remindSeconds = 0;
    bool running = true;
    bool m_dragging = false;
    bool m_passingActivation = false;
    POINT m_dragOffset = {};  // the pointer's place in the window when the drag began
    CountdownState m_state;
    std::wstring m_pipeName;
    std::shared_ptr<PipeInbox> m_inbox;  // shared with the listener's thread
    std::function<ULONGLONG()> m_clock;
};

// Pure helpers of the placement.
RECT FitFourByThree(int left, int top, int right, int bottom);
bool SameRect(const RECT& a, const RECT& b);
