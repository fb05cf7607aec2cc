// CountdownState: the companion window's speaking-time countdown and keep times. Owned
// by the companion window, which feeds it timer 1 (OnTick), timer 2 (SaveKeepTimes) and
// its custom messages. The banner and the time-out box it opens free themselves; it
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

void CountdownState::ResetCountdownTime(int seconds)
{
    LOG_INFO(L"ResetCountdownTime:" << seconds);
    m_remaining = seconds < 0 ? m_speakerTime : std::min(seconds, kMaxSeconds);
    if (m_host.IsOverlayVisible())
        OnTick();
    m_host.SendCountdown(std::to_string(m_remaining));
}

bool CountdownState::OnTick()
{
    LOG_INFO(L"");
    const int minutes = m_remaining / 60;  // toward zero: -59..-1 seconds count as minute 0
    const bool wholeMinute = m_remaining % 60 == 0;
    const RoomSettings settings = m_host.GetRoomSettings();
    if (minutes == settings.remindTime && wholeMinute) {
        OpenRemindWindow(settings.remindContent);
    } else {
        const int interval = settings.timeOutInterval;
        const bool repeated = interval > 0 && minutes < 0 && minutes % interval == 0 && wholeMinute;
        if (repeated || m_remaining == 0)
            OpenOverrunBox();
    }
    if (m_remaining > kMinRemaining)
        --m_remaining;
    return true;
}

bool CountdownState::SaveKeepTimes()
{
    // The counters stop where five times them would no longer fit.
    constexpr int kMaxTicks = INT_MAX / 5;
    if (m_loginTicks < kMaxTicks)
        ++m_loginTicks;
    m_host.StoreCrashNumber("loginKeepTime", m_loginTicks * 5);
    if (m_host.IsOverlayVisible()) {
        if (m_sharedTicks < kMaxTicks)
            ++m_sharedTicks;
        m_host.StoreCrashNumber("sharedKeepTime", m_sharedTicks * 5);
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
