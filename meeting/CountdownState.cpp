// CountdownState: the companion window's speaking-time countdown and keep times, read
// from the host's monotonic clock. Owned by the companion window, which feeds it timer 1
// (OnTick), timer 2 (SaveKeepTimes) and its custom messages. The banner and the time-out box it opens free themselves; it
// keeps weak handles on them. UI thread only.
#include "meeting/CountdownState.h"

#include <algorithm>
#include <climits>

#include "meeting/CountdownRemindUI.h"
#include "meeting/OverrunBoxUI.h"
#include "meeting/TallowickUI.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

void ICountdownHost::StoreCrashNumber(const std::string& key, int value)
{
    Utility::setCrash<int>(key, value);
}

ULONGLONG ICountdownHost::ClockMs()
{
    return ::GetTickCount64();
}

namespace {

// Clock milliseconds as whole seconds of a keep time (to the nearest second, so that a
// timer a few milliseconds early or late writes the same number).
int KeepSeconds(ULONGLONG ms)
{
    const ULONGLONG seconds = (ms + 500) / 1000;
    return seconds > static_cast<ULONGLONG>(INT_MAX) ? INT_MAX : static_cast<int>(seconds);
}

}  // namespace

CountdownState::CountdownState(ICountdownHost& host) : m_host(host) {}

CountdownState::~CountdownState() = default;

int CountdownState::MinutesToSeconds(long long minutes)
{
    const long long limit = kMaxSeconds / 60;
    return static_cast<int>(std::max(0LL, std::min(minutes, limit)) * 60);
}

void CountdownState::SetTile(TallowickUI* tile)
{
    m_tile = WindowRef<TallowickUI>(tile);
}

void CountdownState::SetSpeakerTime(int seconds)
{
    LOG_INFO(L"SetSpeakerTime:" << seconds);
    m_speakerTime = std::max(0, std::min(seconds, kMaxSeconds));
    if (TallowickUI* tile = m_tile.Get())
        tile->SetMinutes(m_speakerTime / 60);
}

int CountdownState::Remaining() const
{
    if (!m_counting)
        return m_base;
    const ULONGLONG now = m_host.ClockMs();
    const ULONGLONG passedMs = now > m_baseAt ? now - m_baseAt : 0;
    const long long left = static_cast<long long>(m_base) - static_cast<long long>((passedMs + kClockSlackMs) / 1000);
    // The overrun stops at its floor (a count set below it stays where it was set).
    return left >= kMinRemaining ? static_cast<int>(left) : std::min(m_base, kMinRemaining);
}

void CountdownState::SetRemaining(int seconds)
{
    m_base = seconds;
    m_baseAt = m_host.ClockMs();
    m_nextToLook = seconds;
}

void CountdownState::StartCounting()
{
    if (m_counting)
        return;
    m_baseAt = m_host.ClockMs();
    m_nextToLook = m_base;
    m_counting = true;
}

void CountdownState::StopCountdown()
{
    m_counting = false;
    m_base = kNoCountdown;
    m_nextToLook = kNoCountdown;
}

void CountdownState::ResetCountdownTime(int seconds)
{
    LOG_INFO(L"ResetCountdownTime:" << seconds);
    const int value = seconds < 0 ? m_speakerTime : std::min(seconds, kMaxSeconds);
    SetRemaining(value);
    if (m_host.IsOverlayVisible()) {
        // The overlay counts the number it is sent from the moment it takes it: the
        // second that begins with `value` left is taken as counted already.
        m_base = value - 1;
        LookAtPassedSeconds();
    }
    m_host.SendCountdown(std::to_string(Remaining()));
}

bool CountdownState::OnTick()
{
    LOG_INFO(L"");
    if (m_counting)
        LookAtPassedSeconds();
    return true;
}

// A second is passed once the count is below it: the banner of the remind minute and
// the box of 0 come with the second after them on the overlay, as with a tick that
// takes one second each. A tick that comes late passes several seconds at once: what
// falls among them opens once. Of the two, the banner wins its own second (remindTime
// 0: the banner at 0, no box).
void CountdownState::LookAtPassedSeconds()
{
    const long long now = Remaining();
    if (m_nextToLook <= now)
        return;
    const RoomSettings settings = m_host.GetRoomSettings();
    const int interval = settings.timeOutInterval;
    bool banner = false;
    bool box = false;
    for (long long second = m_nextToLook; second > now && !(banner && box); --second) {
        const long long minutes = second / 60;  // toward zero: -59..-1 seconds count as minute 0
        const bool wholeMinute = second % 60 == 0;
        if (minutes == settings.remindTime && wholeMinute) {
            banner = true;
        } else {
            const bool repeated = interval > 0 && minutes < 0 && minutes % interval == 0 && wholeMinute;
            if (repeated || second == 0)
                box = true;
        }
    }
    m_nextToLook = now;
    if (banner)
        OpenRemindWindow(settings.remindContent);
    if (box)
        OpenOverrunBox();
}

void CountdownState::StartKeepTimes()
{
    m_keepStart = m_lastKeepAt = m_host.ClockMs();
    m_keepStarted = true;
}

bool CountdownState::SaveKeepTimes()
{
    if (!m_keepStarted)
        StartKeepTimes();
    const ULONGLONG now = m_host.ClockMs();
    const ULONGLONG sinceLast = now > m_lastKeepAt ? now - m_lastKeepAt : 0;
    m_lastKeepAt = std::max(now, m_lastKeepAt);
    m_loginKeepTime = KeepSeconds(now > m_keepStart ? now - m_keepStart : 0);
    m_host.StoreCrashNumber("loginKeepTime", m_loginKeepTime);
    if (m_host.IsOverlayVisible()) {
        // The time since the last keep tick counts as shared when the overlay shows now.
        m_sharedMs += sinceLast;
        m_sharedKeepTime = KeepSeconds(m_sharedMs);
        m_host.StoreCrashNumber("sharedKeepTime", m_sharedKeepTime);
    }
    return true;
}

CountdownRemindUI* CountdownState::RemindWindow() const
{
    return m_remind.Get();
}

OverrunBoxUI* CountdownState::OverrunBox() const
{
    return m_overrun.Get();
}

void CountdownState::CloseWindows()
{
    m_remind.Close(1);
    m_overrun.Close(1);
}

void CountdownState::OpenRemindWindow(const std::string& content)
{
    m_remind.Close(1);
    auto* remind = new CountdownRemindUI(content);
    if (!remind->CreateNativeWindow(nullptr, L"remind",
                                    WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU,
                                    WS_EX_WINDOWEDGE)) {
        LOG_ERROR(L"no reminder window, error " << ::GetLastError());
        delete remind;  // never had a window, so it cannot free itself
        return;
    }
    m_remind = WindowRef<CountdownRemindUI>(remind);
    remind->ShowNative(true, true);
}

void CountdownState::OpenOverrunBox()
{
    m_overrun.Close(1);
    m_overrun = WindowRef<OverrunBoxUI>(OverrunBoxUI::Open());
}
