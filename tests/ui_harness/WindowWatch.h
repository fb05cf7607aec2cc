#pragma once
// A watch on a top-level window that another process (or another thread) makes: a
// thread of its own samples it every millisecond. Under Wine WinEvent hooks deliver no
// show, hide or foreground event, and WaitForInputIdle returns seconds late, so a
// window's first moments are seen only by polling.
#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace UiTest {

// The first top-level window of `className` (and `title`, when not null) owned by
// `owner` (any owner when null): a box of one window among other windows of its class.
HWND FindOwnedWindow(const wchar_t* className, const wchar_t* title, HWND owner);

class WindowWatch {
public:
    // What one sample saw. `window` is null while no window of the class exists.
    struct Sample {
        ULONGLONG ms = 0;  // since the watch started
        HWND window = nullptr;
        bool visible = false;
        bool foreground = false;  // the window is the foreground window
        RECT rect = {};
    };

    // Starts sampling at once: windows of `className` (and `title`, when not null; and
    // owned by `owner`, when not null: a box of one window among other windows of its
    // class). Start it before whatever makes the window.
    WindowWatch(const wchar_t* className, const wchar_t* title, HWND owner = nullptr);
    // Stops sampling (joins the thread).
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    void Stop();
    // Milliseconds since the watch started.
    ULONGLONG Elapsed() const;
    // Milliseconds left until `ms` after the window was first seen (0 when past; `ms`
    // when it has not been seen yet).
    int LeftUntilAfterFirstSeen(int ms) const;

    // Every sample that differs from the one before it (the first included).
    std::vector<Sample> Changes() const;
    // Samples taken and the longest gap between two of them, in ms (a loaded machine
    // stretches the gaps; a test may want to know).
    size_t SampleCount() const;
    ULONGLONG LongestGap() const;
    bool EverSeen() const;
    // The first sample for which `condition` holds; false when none did.
    bool FirstWhere(const std::function<bool(const Sample&)>& condition, Sample* first = nullptr) const;
    // "0 ms: none; 212 ms: 0x1234 hidden 0,0 170x60; 240 ms: ... foreground; ..." for
    // failure messages (at most `limit` changes).
    std::string Describe(size_t limit = 40) const;
    static std::string Describe(const Sample& sample);

private:
    void Run();

    std::wstring m_className;
    std::wstring m_title;
    bool m_hasTitle = false;
    HWND m_owner = nullptr;
    ULONGLONG m_start = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<Sample> m_changes;
    size_t m_samples = 0;
    ULONGLONG m_longestGap = 0;
    ULONGLONG m_firstSeen = 0;
    bool m_seen = false;
    std::thread m_thread;
};

}  // namespace UiTest
