// Scripted steps for modal loops: a thread timer polls for the modal window
// and then posts input to it, so the input goes through the loop as a
// person's would. Test (UI) thread only.
#include "tests/ui_harness/ModalScript.h"

#include <map>
#include <string>

#include "ui_framework/core/CControlUI.h"

namespace UiTest {

namespace {

// A thread timer's callback receives only the timer id, so this map leads from the id back to the
// step. It holds plain pointers: a step must take itself out before it dies.
std::map<UINT_PTR, ScriptedStep*>& Steps()
{
    static std::map<UINT_PTR, ScriptedStep*> steps;
    return steps;
}

bool IsShown(SkinUI::CSkinManager* manager)
{
    HWND hwnd = manager->GetHostWindow();
    return hwnd && ::IsWindow(hwnd) && ::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd) &&
           ::GetWindowThreadProcessId(hwnd, nullptr) == ::GetCurrentThreadId() &&
           manager->GetRootControl() && manager->GetOffscreenBitmap() && !manager->IsInPaint();
}

// The newest visible, enabled skinned window of this thread, painted or not.
HWND NewestEnabledSkinnedWindow()
{
    // Asks for less than IsShown: a window with no root control or bitmap still counts, so a
    // time-out can close one that was never painted.
    const CUiPtrArray& managers = SkinUI::CSkinManager::GetManagers();
    for (int i = managers.GetSize() - 1; i >= 0; --i) {
        HWND hwnd = static_cast<SkinUI::CSkinManager*>(managers[i])->GetHostWindow();
        if (hwnd && ::IsWindow(hwnd) && ::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd) &&
            ::GetWindowThreadProcessId(hwnd, nullptr) == ::GetCurrentThreadId())
            return hwnd;
    }
    return nullptr;
}

// A window that lacks the control, or has it hidden or disabled, does not end the search; the next
// older window is tried.
SkinUI::CControlUI* FindShownControl(const wchar_t* name)
{
    const CUiPtrArray& managers = SkinUI::CSkinManager::GetManagers();
    for (int i = managers.GetSize() - 1; i >= 0; --i) {
        auto* manager = static_cast<SkinUI::CSkinManager*>(managers[i]);
        if (!IsShown(manager))
            continue;
        SkinUI::CControlUI* control = manager->FindControlByName(name);
        if (control && control->IsVisible() && control->IsEnabled())
            return control;
    }
    return nullptr;
}

BOOL CALLBACK FindSystemBoxProc(HWND hwnd, LPARAM found)
{
    wchar_t name[16] = {};
    // A longer class name is cut to 15 characters, which still cannot equal the six of "#32770".
    if (::GetClassNameW(hwnd, name, 16) && wcscmp(name, L"#32770") == 0 && ::IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        // FALSE stops the enumeration at the first match. FindSystemBox therefore ignores the
        // result of EnumThreadWindows and goes by the handle alone.
        return FALSE;
    }
    return TRUE;
}

// Gives an empty string for a null handle, such as a button the box does not have, and cuts text
// after 1023 characters.
std::wstring TextOfWindow(HWND hwnd)
{
    if (!hwnd)
        return std::wstring();
    wchar_t text[1024] = {};
    ::GetWindowTextW(hwnd, text, 1024);
    return text;
}

}  // namespace

HWND FindSystemBox()
{
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindSystemBoxProc, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The step keeps the `seen` pointer and writes through it from the timer, so the object must live
// until the step has run or is destroyed.
std::unique_ptr<ScriptedStep> AnswerSystemBox(int buttonId, SystemBoxSeen* seen, DWORD timeoutMs,
                                              std::function<void()> atBox)
{
    return std::make_unique<ScriptedStep>(
        [] { return FindSystemBox() != nullptr; },
        [buttonId, seen, atBox] {
            HWND box = FindSystemBox();
            if (!box)
                return;
            if (seen) {
                seen->owner = ::GetWindow(box, GW_OWNER);
                seen->caption = TextOfWindow(box);
                seen->text = TextOfWindow(::GetDlgItem(box, 0xFFFF));  // the box's static text
                seen->okText = TextOfWindow(::GetDlgItem(box, IDOK));
                seen->cancelText = TextOfWindow(::GetDlgItem(box, IDCANCEL));
            }
            // Runs after `seen` is filled and before the answer is posted, so the box is still up.
            // The answer is posted, not sent, so the box's own loop handles it once this callback
            // has returned.
            if (atBox)
                atBox();
            ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(box, buttonId)));
        },
        timeoutMs);
}

// The time-out counts from here, not from when the awaited window appears.
ScriptedStep::ScriptedStep(std::function<bool()> ready, std::function<void()> act, DWORD timeoutMs)
    : m_ready(std::move(ready)), m_act(std::move(act)), m_start(::GetTickCount()), m_timeoutMs(timeoutMs)
{
    // With no window the system picks the id and returns it; zero means there is no timer, and
    // such a step is never polled.
    m_timer = ::SetTimer(nullptr, 0, 10, &ScriptedStep::OnTimer);
    if (m_timer)
        Steps()[m_timer] = this;
}

ScriptedStep::~ScriptedStep() { Disarm(); }

// Can be called again without effect, as happens when the destructor follows a Poll that has
// already disarmed the step.
void ScriptedStep::Disarm()
{
    if (!m_timer)
        return;
    ::KillTimer(nullptr, m_timer);
    Steps().erase(m_timer);
    m_timer = 0;
}

void CALLBACK ScriptedStep::OnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // KillTimer does not remove a WM_TIMER already in the queue, so a late one may arrive for a
    // step that is gone; its id is then no longer in the map.
    auto it = Steps().find(id);
    if (it != Steps().end())
        it->second->Poll();
}

void ScriptedStep::Poll()
{
    // Readiness is tested before the time, so a step that becomes ready by a late tick still runs
    // instead of timing out.
    if (m_ready()) {
        Disarm();  // first: the step may open a loop of its own
        m_ran = true;
        m_act();
        return;
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    if (::GetTickCount() - m_start < m_timeoutMs)
        return;
    // Disarmed first, so a step gives up once and ends a single loop: after cancelling a system
    // box it leaves the skinned windows alone.
    Disarm();
    m_timedOut = true;
    // A system box first: it is always the innermost loop when it is up.
    if (HWND box = FindSystemBox()) {
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    }
    // The innermost modal window is the newest enabled one (its owner is disabled).
    if (HWND hwnd = NewestEnabledSkinnedWindow())
        ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

SkinUI::CSkinManager* TopSkinManager()
{
    const CUiPtrArray& managers = SkinUI::CSkinManager::GetManagers();
    // A newer window that does not pass IsShown yet is passed over, so the result can be an older
    // window that does.
    for (int i = managers.GetSize() - 1; i >= 0; --i) {
        auto* manager = static_cast<SkinUI::CSkinManager*>(managers[i]);
        if (IsShown(manager))
            return manager;
    }
    return nullptr;
}

std::unique_ptr<ScriptedStep> ClickWhenShown(const wchar_t* name, DWORD timeoutMs)
{
    return ClickWhenShown(name, nullptr, timeoutMs);
}

std::unique_ptr<ScriptedStep> ClickWhenShown(const wchar_t* name, std::function<void(SkinUI::CSkinManager&)> look,
                                             DWORD timeoutMs)
{
    // Copied because the lambdas run from the timer, when the caller's string may be gone.
    const std::wstring target = name;
    return std::make_unique<ScriptedStep>(
        [target] { return FindShownControl(target.c_str()) != nullptr; },
        [target, look] {
            SkinUI::CControlUI* control = FindShownControl(target.c_str());
            if (!control)
                return;
            // `look` must leave the control alive, since its manager and bounds are read
            // afterwards.
            if (look)
                look(*control->GetManager());
            HWND hwnd = control->GetManager()->GetHostWindow();
            const RECT rc = control->GetBounds();
            // Mouse messages carry the point packed in one value: bounds from 10 to 50 across give
            // x = 30.
            const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
            ::PostMessageW(hwnd, WM_MOUSEMOVE, 0, at);
            ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
            ::PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
        },
        timeoutMs);
}

std::unique_ptr<ScriptedStep> PressWhenShown(WORD vk, HWND window, DWORD timeoutMs)
{
    // Used both as the readiness test and to find the window again when the keys are posted, so
    // both go by the same rule. A given window that has a manager must pass IsShown.
    auto target = [window]() -> HWND {
        if (window) {
            const CUiPtrArray& managers = SkinUI::CSkinManager::GetManagers();
            for (int i = 0; i < managers.GetSize(); ++i) {
                auto* manager = static_cast<SkinUI::CSkinManager*>(managers[i]);
                if (manager->GetHostWindow() == window)
                    return IsShown(manager) ? window : nullptr;
            }
            // Not a skinned window: visible and enabled is all it takes.
            return ::IsWindowVisible(window) && ::IsWindowEnabled(window) ? window : nullptr;
        }
        SkinUI::CSkinManager* top = TopSkinManager();
        return top ? top->GetHostWindow() : nullptr;
    };
    return std::make_unique<ScriptedStep>([target] { return target() != nullptr; },
                                          [target, vk] {
                                              // The key-down's 1 is a repeat count of one; the
                                              // key-up also sets the top two bits, which mark a
                                              // key that was down and is now released.
                                              HWND hwnd = target();
                                              ::PostMessageW(hwnd, WM_KEYDOWN, vk, 1);
                                              ::PostMessageW(hwnd, WM_KEYUP, vk, 0xC0000001);
                                          },
                                          timeoutMs);
}

}  // namespace UiTest
