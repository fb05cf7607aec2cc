// The overlay's display: the counter (counted by the clock from the moment it was set)
// as four digits and the alert state of the frame (normal, reminder, blinking overtime),
// and the pipe messages that change them.
// UI thread only.
#include <climits>
#include <string>
#include <utility>

#include "countdown_overlay/CountdownMessages.h"
#include "countdown_overlay/CountdownPipeProtocol.h"
#include "countdown_overlay/CountdownUI.h"
#include "ui_framework/core/CControlUI.h"

using namespace SkinUI;

void CountdownUI::StartCountTimer() { ::SetTimer(m_hWnd, kCountTimerId, 1000, nullptr); }

void CountdownUI::StopCountTimers()
{
    ::KillTimer(m_hWnd, kCountTimerId);
    ::KillTimer(m_hWnd, kBlinkTimerId);
}

namespace {

// A timer due on the second may come a clock step early; it still counts that second.
constexpr ULONGLONG kClockSlackMs = 50;

}  // namespace

void CountdownUI::SetClockForTesting(std::function<ULONGLONG()> clock)
{
    m_clock = std::move(clock);
}

ULONGLONG CountdownUI::ClockMs() const
{
    return m_clock ? m_clock() : ::GetTickCount64();
}

void CountdownUI::SetCounter(int seconds)
{
    m_state.remainingSeconds = seconds;
    m_state.countBase = seconds;
    m_state.countSetAt = ClockMs();
}

void CountdownUI::SetRemainingSeconds(int seconds)
{
    SetCounter(seconds);
    ShowRemaining(seconds);
}

void CountdownUI::CountTick()
{
    const ULONGLONG now = ClockMs();
    const ULONGLONG passedMs = now > m_state.countSetAt ? now - m_state.countSetAt : 0;
    const long long counter =
        static_cast<long long>(m_state.countBase) - static_cast<long long>((passedMs + kClockSlackMs) / 1000);
    m_state.remainingSeconds = counter < INT_MIN ? INT_MIN : static_cast<int>(counter);
    ShowRemaining(m_state.remainingSeconds);
}

// Shows at most 99:59; without overtime mode nothing below 00:00; overtime shows the
// amount over, without a sign.
void CountdownUI::ShowRemaining(int seconds)
{
    int v = seconds > 5999 ? 5999 : seconds;
    if (!minus && v < 0)
        v = 0;
    SetAlertState(v < 0 ? 2 : v < remindSeconds ? 1 : 0);

    const long long a = v < 0 ? -static_cast<long long>(v) : v;
    const long long digits[4] = {(a / 60) / 10, (a / 60) % 10, (a % 60) / 10, (a % 60) % 10};
    CControlUI* labels[4] = {labelMin1, labelMin2, labelSec1, labelSec2};
    for (int i = 0; i < 4; ++i) {
        if (labels[i])
            labels[i]->SetText(std::to_wstring(digits[i]).c_str());
    }
}

void CountdownUI::SetAlertState(int state)
{
    switch (state) {
    case 0: SetNormalState(); break;
    case 1: SetRemindState(); break;
    case 2: SetOvertimeState(); break;
    default: break;
    }
}

void CountdownUI::SetNormalState()
{
    ::KillTimer(m_hWnd, kBlinkTimerId);
    m_state.blinking = false;
    if (box)
        box->SetBorderColor(kNormalBorder);
}

void CountdownUI::SetRemindState()
{
    ::KillTimer(m_hWnd, kBlinkTimerId);
    m_state.blinking = false;
    if (box)
        box->SetBorderColor(kRemindBorder);
}

// A blink already running goes on undisturbed by the count ticks.
void CountdownUI::SetOvertimeState()
{
    if (m_state.blinking)
        return;
    ::SetTimer(m_hWnd, kBlinkTimerId, 300, nullptr);
    m_state.blinking = true;
    if (box)
        box->SetBorderColor(kOvertimeBorder);
}

void CountdownUI::ToggleBlink()
{
    if (m_state.blinkPhase == 0) {
        if (box)
            box->SetBorderColor(kOvertimeBorder);
        m_state.blinkPhase = 1;
    } else {
        if (box)
            box->SetBorderColor(kRemindBorder);
        m_state.blinkPhase = 0;
    }
}

// One pipe message, handed over by the listener in the order it arrived.
void CountdownUI::HandlePipeMessage(const std::string& text)
{
    const CountdownPipeProtocol message = CountdownPipeProtocol::Parse(text);
    switch (message.kind) {
    case CountdownPipeProtocol::Kind::Quit:
        // The meeting this overlay was started for is over: the next one starts an
        // overlay of its own, with its own settings. Ends quietly, whatever it followed.
        HandlePipeMessage("close");
        running = false;
        RequestClose(1);
        break;
    case CountdownPipeProtocol::Kind::Close:
        ShowNative(false, false);
        SetRemainingSeconds(0);
        StopCountTimers();
        m_state.targetWindow = nullptr;
        m_state.attachedTarget = nullptr;
        m_state.targetDisplayName.clear();
        // A start that the watchdog has not taken up yet is cancelled with the rest:
        // it would show the overlay again and track a share that has ended.
        m_state.startPending = 0;
        m_state.tracking = false;
        break;
    case CountdownPipeProtocol::Kind::Start:
        m_state.targetWindow = nullptr;
        m_state.attachedTarget = nullptr;
        m_state.targetDisplayName.clear();
        m_state.startPending = 1;
        if (message.hasCount) {
            SetRemainingSeconds(message.seconds);
            m_state.targetWindow = message.targetWindow;
            m_state.targetDisplayName = message.targetDisplayName;
        }
        StartCountTimer();
        break;
    case CountdownPipeProtocol::Kind::Number:
        // The display catches up at the next count tick.
        SetCounter(message.seconds);
        break;
    }
}
