#pragma once
#include <windows.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

// What the pipe listener hands to the overlay window: the texts clients wrote, in the
// order they came, and the listener's end. The listener adds on its own thread; the
// window takes everything on the UI thread when woken by WM_COUNTDOWN_PIPE_WAKE, which
// carries nothing: no pointer ever travels in a window message. Shared by both (the
// listener's thread is detached and may outlive the window).
class PipeInbox {
public:
    explicit PipeInbox(HWND window) : m_window(window) {}

    // Listener thread. False when the window is gone (nothing will take it).
    bool Add(std::string text);
    // Listener thread: the pipe cannot be served any more (`error` says why).
    bool AddEnd(DWORD error);

    struct Batch {
        std::vector<std::string> texts;
        bool ended = false;
        DWORD error = 0;
    };
    // UI thread: everything waiting; a later Add wakes the window again.
    Batch Take();

private:
    bool WakeWindow();

    const HWND m_window;
    std::mutex m_lock;
    std::deque<std::string> m_texts;
    bool m_ended = false;
    DWORD m_error = 0;
    bool m_wakePending = false;  // a wake is posted and not yet taken
};
