#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "ui_framework/core/CSkinManager.h"

namespace UiTest {

// One step of a script played from inside a modal loop (RunModal, a message
// box, a control's own loop): a thread timer, which every loop dispatches,
// polls `ready` every 10 ms and runs `act` once when it holds. When
// `timeoutMs` passes first the step gives up and closes the newest visible,
// enabled skinned window (the innermost modal one: its owner is disabled), so
// the loop ends and the test fails on Ran() instead of hanging. Disarmed when
// destroyed. Test (UI) thread only.
class ScriptedStep {
public:
    ScriptedStep(std::function<bool()> ready, std::function<void()> act, DWORD timeoutMs = 5000);
    ~ScriptedStep();
    ScriptedStep(const ScriptedStep&) = delete;
    ScriptedStep& operator=(const ScriptedStep&) = delete;

    bool Ran() const { return m_ran; }
    bool TimedOut() const { return m_timedOut; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);
    void Poll();
    void Disarm();

    std::function<bool()> m_ready;
    std::function<void()> m_act;
    DWORD m_start;
    DWORD m_timeoutMs;
    UINT_PTR m_timer = 0;
    bool m_ran = false;
    bool m_timedOut = false;
};

// The manager of the newest skinned window of this thread that is visible,
// enabled and painted (a modal window's owner is disabled, so this is the
// modal one); null when there is none.
SkinUI::CSkinManager* TopSkinManager();

// Clicks (posted mouse move, button down and up at its centre) the visible,
// enabled control `name` of the newest skinned window that has one, once it
// is painted.
std::unique_ptr<ScriptedStep> ClickWhenShown(const wchar_t* name, DWORD timeoutMs = 5000);
// The same, calling `look` with the window's manager just before the click (to read
// what the window shows).
std::unique_ptr<ScriptedStep> ClickWhenShown(const wchar_t* name, std::function<void(SkinUI::CSkinManager&)> look,
                                             DWORD timeoutMs = 5000);
// Presses `vk` (posted key down and up) in `window`, or in TopSkinManager()'s
// window when null, once that window is visible, enabled and painted.
std::unique_ptr<ScriptedStep> PressWhenShown(WORD vk, HWND window = nullptr, DWORD timeoutMs = 5000);

// What a system message box (class "#32770", MessageBoxW and its kin) showed.
struct SystemBoxSeen {
    HWND owner = nullptr;
    std::wstring caption;
    std::wstring text;
    std::wstring okText;      // the caption of its IDOK button
    std::wstring cancelText;  // the caption of its IDCANCEL button
};
// The visible system message box of this thread (class "#32770"), or null.
HWND FindSystemBox();
// Answers the next system message box of this thread with button `buttonId` (IDOK,
// IDCANCEL), after noting what it showed in `seen` (may be null) and running `atBox`
// (may be null: what else stands while the box shows). A step that times out ends a
// system box with IDCANCEL before it tries the skinned windows.
std::unique_ptr<ScriptedStep> AnswerSystemBox(int buttonId, SystemBoxSeen* seen, DWORD timeoutMs = 5000,
                                              std::function<void()> atBox = nullptr);

}  // namespace UiTest
