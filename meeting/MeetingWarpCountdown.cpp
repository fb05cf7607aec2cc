// MeetingWarp: its side of the speaking-time countdown and of the overlay program.
// The countdown itself (speaker time, remaining seconds, banner, time-out box, keep
// times) is CountdownState; this file feeds it the companion's timers and messages,
// starts the overlay's countdown when a share begins, stops it when the companion ends,
// and writes the pipe messages.
// The pipe writer waits a bounded time, so the UI thread never hangs on the overlay.
// UI thread only.
#include "meeting/MeetingWarp.h"

#include "kernel/AppMessages.h"
#include "kernel/CKernel.h"
#include "meeting/OverlayDriver.h"
#include "meeting/TallowickUI.h"
#include "sdk/MeetingApp.h"
#include "services/RoomService.h"
#include "utils/Log.h"
#include "utils/Utility.h"

const MeetingWarp::Environment& MeetingWarpEnvironment();

bool MeetingWarp::IsOverlayVisible()
{
    return MeetingWarpEnvironment().overlayVisible();
}

void MeetingWarp::SendCountdown(const std::string& text)
{
    sendCountdown(text);
}

RoomSettings MeetingWarp::GetRoomSettings()
{
    IRoomService* room = GetRoomService(CKernel::instance());
    return room ? room->getRoomSettings() : RoomSettings();
}

void MeetingWarp::SetSpeakerTime(int seconds)
{
    LOG_INFO("SetSpeakerTime:" << seconds);
    m_countdown.SetSpeakerTime(seconds);
}

void MeetingWarp::ResetCountdownTime(int seconds)
{
    LOG_INFO(seconds);
    m_countdown.ResetCountdownTime(seconds);
}

// The countdown's tick; while a share runs whose start the overlay has not taken yet
// (it was not listening then: it is started on a thread as the meeting is entered), the
// start goes again at a tick when its pipe takes a client at once. An overlay window
// whose pipe does not (still starting, stopped, or no overlay of ours) costs the tick a
// look only, never the writer's bound. A start that was written is never sent again:
// each one brings the shared window to the front.
bool MeetingWarp::OnTallowickCall(WPARAM, LPARAM)
{
    LOG_INFO(L"");
    const bool result = m_countdown.OnTick();
    if (m_bStartUnsent && MeetingWarpEnvironment().overlayListening()) {
        if (SendShareStart())
            m_bStartUnsent = false;
    }
    return result;
}

bool MeetingWarp::SaveKeepTimes()
{
    return m_countdown.SaveKeepTimes();
}

bool MeetingWarp::sendCountdown(std::string message)
{
    LOG_INFO(L"");
    return MeetingWarpEnvironment().sendToOverlay(message);
}

bool MeetingWarp::onShareContentNotification(void* param)
{
    LOG_INFO(L"");
    const RoomSettings settings = GetRoomSettings();
    if (settings.isOpenCountDown == 0)
        return false;
    std::string target = param ? *static_cast<const std::string*>(param) : std::string();
    // May run page calls and reach into this object's windows; this object stays.
    ::SendMessageW(GetCompanionWindow(), WM_SET_LOCAL_STORAGE, 0, 0);
    if (m_countdown.Remaining() < 0)
        m_countdown.SetRemaining(m_countdown.SpeakerTime());
    if (target.empty())
        target = WideToAnsi(MeetingWarpEnvironment().displayDevice());
    m_countdown.StartCounting();
    m_sStartTarget = target;
    m_bOverlayStarted = true;  // also when the write failed: the overlay may have read it
    m_bStartUnsent = !SendShareStart();
    if (m_bStartUnsent)
        LOG_ERROR("StartCountdown Failed; sent again once the overlay runs");
    ::SetTimer(GetCompanionWindow(), kCountdownTimer, 1000, nullptr);
    return true;
}

bool MeetingWarp::SendShareStart()
{
    return sendCountdown("start:" + std::to_string(m_countdown.Remaining()) + ":" + m_sStartTarget);
}

bool MeetingWarp::onStartShareBtnClicked(void*)
{
    LOG_INFO(L"");
    if (IsOverlayVisible()) {
        ::PostMessageW(GetCompanionWindow(), WM_SHOW_SHARING_APP_SELECT, 0, 0);
        return true;
    }
    if (m_bShareClicked)
        return false;
    m_bShareClicked = true;
    if (IRoomService* room = GetRoomService(CKernel::instance()))
        room->getAgendaSelectorInfo();
    return true;
}

// Any share's content starts the overlay, but only the end of an own share stops it
// (and keeps it for the meeting's next share): after another participant's share, or an
// own one that the meeting's end cut short, the overlay would still follow it when the
// login window goes, and take the program's normal end for a crash (its warning box).
// The overlay is this meeting's, started with its settings: it ends with the meeting,
// so that the next meeting's launch starts one with the next meeting's settings. The
// login window is still there when this runs (it ends the companion before it goes).
void MeetingWarp::CloseOverlay()
{
    m_bStartUnsent = false;
    if (!m_bOverlayStarted && !MeetingWarpEnvironment().overlayRunning())
        return;
    LOG_INFO(L"");
    if (sendCountdown("quit"))
        m_bOverlayStarted = false;
    else
        LOG_ERROR("the overlay was not told the meeting's end");
}
