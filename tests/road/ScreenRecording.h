#pragma once
// What the X screen of the test showed, picture by picture, from before a program starts:
// the host's X client screen_frames (built beside the test program, screen_frames.c)
// takes the screen's picture again and again and records every picture that differs
// from the one before. The test reads the pictures as they come, in order.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui_harness/UiHarness.h"

class ScreenRecording {
public:
    // One picture of the screen as recorded.
    struct Picture {
        uint32_t number = 0;  // among all the pictures taken (most equal their predecessor)
        double ms = 0;        // since the first picture
        RECT changed = {};    // what differs from the picture before
    };

    // A top-level X window mapped during the recording.
    struct Mapped {
        unsigned long long xid = 0;
        double ms = 0;  // since the first picture
        RECT at = {};
    };

    // Starts the recorder on the test's screen (its DISPLAY).
    ScreenRecording();
    // Stops the recorder (ended when it does not stop in time) and removes its files.
    ~ScreenRecording();
    ScreenRecording(const ScreenRecording&) = delete;
    ScreenRecording& operator=(const ScreenRecording&) = delete;

    // Waits until the recorder has written its first picture, the whole screen: from
    // then on every picture that differs is recorded. False when it did not within `ms`
    // (What() says what it said).
    bool WaitRecording(int ms);
    // Reads the pictures recorded since the last call, one by one: each is put on the
    // screen kept here (Screen()) and handed to `look`; a `look` that returns true stops
    // the reading after its picture (the next call goes on from there). True when
    // `look` stopped it.
    bool ReadOn(const std::function<bool(const Picture&)>& look);
    // The screen as the last picture read showed it, in `rect` (screen coordinates).
    UiTest::Pixels Screen(const RECT& rect) const;
    // Counts in the last picture read: pixels of `rect` within `tolerance` of `rgb`.
    int CountNear(const RECT& rect, uint32_t rgb, int tolerance = 8) const;
    // Asks the recorder to stop and waits for its end (up to `ms`): it takes one more
    // picture, and says how many it took and the longest time between two (What()).
    bool Stop(int ms);
    // The top-level X windows mapped in what was read so far, in order.
    const std::vector<Mapped>& MappedWindows() const { return m_mapped; }
    // What the recording was: the pictures taken and recorded, the longest time between
    // two pictures (once stopped), and whatever the recorder said on its error output.
    std::string What() const;

private:
    bool ReadMore();

    std::wstring m_output;  // the recorder's file of pictures
    std::wstring m_stop;    // made to stop it
    std::wstring m_errors;  // its error output
    std::string m_pid;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::vector<uint8_t> m_pending;  // read, not yet taken as a whole record
    size_t m_pendingAt = 0;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_screen;
    std::vector<Mapped> m_mapped;
    uint32_t m_lastNumber = 0;
    uint32_t m_recorded = 0;
    double m_lastMs = 0;
    bool m_done = false;
    uint32_t m_taken = 0;       // from the last record
    double m_longestGapMs = 0;  // from the last record
};
