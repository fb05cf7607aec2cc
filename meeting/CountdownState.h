#pragma once
// The speaking-time countdown of the companion window: the speaker time, the seconds
// that remain, the once-a-second tick that opens the reminder banner and the time-out
// box, the numbers the overlay receives, and the keep times written every 5 seconds
// for the crash service. The seconds are read from a monotonic clock: a tick only looks
// at it, so a late or lost timer message never slows the count. The companion window
// owns one and feeds it its timers and messages; the overlay, the stores and the clock
// are reached through ICountdownHost. UI thread only.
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
    // Milliseconds of a monotonic clock (GetTickCount64 by default).
    virtual ULONGLONG ClockMs();
};

class CountdownState {
public:
    static constexpr int kDefaultSpeakerTime = 900;
    static constexpr int kNoCountdown = -1;
    // The longest speaker time and countdown accepted (24 hours); longer ones are cut.
    static constexpr int kMaxSeconds = 24 * 60 * 60;
    // The overrun stops counting here instead of running into the 32-bit edge.
    static constexpr int kMinRemaining = -kMaxSeconds * 10;
    // A timer due on the second may come a clock step early; it still counts that second.
    static constexpr ULONGLONG kClockSlackMs = 50;

    explicit CountdownState(ICountdownHost& host);
    ~CountdownState();
    CountdownState(const CountdownState&) = delete;
    CountdownState& operator=(const CountdownState&) = delete;

    // Seconds, cut to 0..kMaxSeconds; the tile (when there is one) shows whole minutes.
    void SetSpeakerTime(int seconds);
    // `seconds` below 0 takes the speaker time; above kMaxSeconds is cut. With the
    // overlay visible the first second is counted at once (its banner or box with it);
    // then the remaining seconds go to the overlay.
    void ResetCountdownTime(int seconds);
    // The count runs from now on (a share began); a running count goes on as it is.
    void StartCounting();
    bool IsCounting() const { return m_counting; }
    // One tick: reads the clock, and opens the banner once when the count has gone past
    // the remind minute, and the time-out box once when it has gone past 0 or a
    // timeOutInterval overrun minute, however many seconds passed since the last tick.
    // Returns true.
    bool OnTick();
    // The keep times are counted from now (the companion's start).
    void StartKeepTimes();
    // Every 5 seconds: "loginKeepTime" always, "sharedKeepTime" while the overlay shows,
    // in whole seconds of the clock.
    bool SaveKeepTimes();

    // The own share started (shared keep time from 0) or stopped.
    void ResetSharedTime()
    {
        m_sharedMs = 0;
        m_sharedKeepTime = 0;
    }
    void StopCountdown();

    // The own countdown tile that SetSpeakerTime tells (none by default).
    void SetTile(TallowickUI* tile);

    int SpeakerTime() const { return m_speakerTime; }
    // The seconds that remain now, by the clock while the count runs.
    int Remaining() const;
    // The seconds that remain now; a running count goes on from them.
    void SetRemaining(int seconds);
    int LoginKeepTime() const { return m_loginKeepTime; }
    int SharedKeepTime() const { return m_sharedKeepTime; }
    // The open banner and time-out box (null once they are gone).
    CountdownRemindUI* RemindWindow() const;
    OverrunBoxUI* OverrunBox() const;
    // Closes the banner and the box when open (the companion window's end).
    void CloseWindows();

    // Minutes x 60, cut to 0..kMaxSeconds (for minutes typed or sent by pages).
    static int MinutesToSeconds(long long minutes);

private:
    // Opens the banner and the box for the seconds the count has gone past since the
    // last look (each at most once).
    void LookAtPassedSeconds();
    void OpenRemindWindow(const std::string& content);
    void OpenOverrunBox();

    ICountdownHost& m_host;
    int m_speakerTime = kDefaultSpeakerTime;
    // The count: `m_base` seconds remained at clock `m_baseAt`; while it runs the clock
    // takes seconds off.
    int m_base = kNoCountdown;
    ULONGLONG m_baseAt = 0;
    bool m_counting = false;
    // The highest second not looked at yet for the banner and the box.
    long long m_nextToLook = kNoCountdown;
    // Keep times.
    bool m_keepStarted = false;
    ULONGLONG m_keepStart = 0;
    ULONGLONG m_lastKeepAt = 0;
    ULONGLONG m_sharedMs = 0;
    int m_loginKeepTime = 0;
    int m_sharedKeepTime = 0;
    WindowRef<TallowickUI> m_tile;
    WindowRef<CountdownRemindUI> m_remind;
    WindowRef<OverrunBoxUI> m_overrun;
};
