#pragma once
// The speaking-time countdown of the companion window: the speaker time, the seconds
// that remain, the once-a-second tick that opens the reminder banner and the time-out
// box, the numbers the overlay receives, and the 5-second keep times written for the
// crash service. The companion window owns one and feeds it its timers and messages;
// the overlay and the stores are reached through ICountdownHost. UI thread only.
#include <windows.h>

#include <string>

#include "services/RoomSettings.h"
#include "windows/WindowRef.h"

class CountdownRemindUI;
class OverrunBoxUI;
class TallowickUI;

// What the countdown needs of the window that owns it.
class ICountdownHost {
public:
    virtual ~ICountdownHost() = default;
    // The overlay program's window exists and is visible.
    virtual bool IsOverlayVisible() = 0;
    // Sends a bare number of seconds (decimal text) to the overlay's pipe.
    virtual void SendCountdown(const std::string& text) = 0;
    // The room's countdown settings now (a copy).
    virtual RoomSettings GetRoomSettings() = 0;
    // Writes an integer into the crash-information store (Utility::setCrash by default).
    virtual void StoreCrashNumber(const std::string& key, int value);
};

class CountdownState {
public:
    static constexpr int kDefaultSpeakerTime = 900;
    static constexpr int kNoCountdown = -1;
    // The longest speaker time and countdown accepted (24 hours); longer ones are cut.
    static constexpr int kMaxSeconds = 24 * 60 * 60;
    // The overrun stops counting here instead of running into the 32-bit edge.
    static constexpr int kMinRemaining = -kMaxSeconds * 10;

    explicit CountdownState(ICountdownHost& host);
    ~CountdownState();
    CountdownState(const CountdownState&) = delete;
    CountdownState& operator=(const CountdownState&) = delete;

    // Seconds, cut to 0..kMaxSeconds; the tile (when there is one) shows whole minutes.
    void SetSpeakerTime(int seconds);
    // `seconds` below 0 takes the speaker time; above kMaxSeconds is cut. With the
    // overlay visible one tick runs at once; then the remaining seconds go to the overlay.
    void ResetCountdownTime(int seconds);
    // One tick: the banner at the remind minute, the time-out box at 0 and every
    // timeOutInterval overrun minutes, then one second less. Returns true.
    bool OnTick();
    // Every 5 seconds: "loginKeepTime" always, "sharedKeepTime" while the overlay shows.
    bool SaveKeepTimes();

    // The own share started (shared keep time from 0) or stopped.
    void ResetSharedTicks() { m_sharedTicks = 0; }
    void StopCountdown() { m_remaining = kNoCountdown; }

    // The own countdown tile that SetSpeakerTime tells (none by default).
    void SetTile(TallowickUI* tile);

    int SpeakerTime() const { return m_speakerTime; }
    int Remaining() const { return m_remaining; }
    void SetRemaining(int seconds) { m_remaining = seconds; }
    int LoginTicks() const { return m_loginTicks; }
    int SharedTicks() const { return m_sharedTicks; }
    // The open banner and time-out box (null once they are gone).
    CountdownRemindUI* RemindWindow() const;
    OverrunBoxUI* OverrunBox() const;
    // Closes the banner and the box when open (the companion window's end).
    void CloseWindows();

    // Minutes x 60, cut to 0..kMaxSeconds (for minutes typed or sent by pages).
    static int MinutesToSeconds(long long minutes);

private:
    void OpenRemindWindow(const std::string& content);
    void OpenOverrunBox();

    ICountdownHost& m_host;
    int m_speakerTime = kDefaultSpeakerTime;
    int m_remaining = kNoCountdown;
    int m_loginTicks = 0;
    int m_sharedTicks = 0;
    WindowRef<TallowickUI> m_tile;
    WindowRef<CountdownRemindUI> m_remind;
    WindowRef<OverrunBoxUI> m_overrun;
};
