#pragma once
// A watch on which window is active: a thread of its own samples, every millisecond,
// the active window of one thread (GetGUIThreadInfo) and the foreground window. Under
// Wine no WinEvent reports a change of activation, and a window that is active for a
// moment (between the end of one modal loop and the next) is seen only by polling.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace UiTest {

class ActivationWatch {
public:
    struct Sample {
        ULONGLONG ms = 0;  // since the watch started
        HWND active = nullptr;      // the watched thread's active window
        HWND foreground = nullptr;  // the system's foreground window
    };

    // Starts sampling at once the active window of `threadId` (the calling thread's
    // when 0).
    explicit ActivationWatch(DWORD threadId = 0);
    // Stops sampling (joins the thread).
    ~ActivationWatch();
    ActivationWatch(const ActivationWatch&) = delete;
    ActivationWatch& operator=(const ActivationWatch&) = delete;

    void Stop();
    // Whether `hwnd` was ever seen as the active or the foreground window.
    bool EverActive(HWND hwnd) const;
    // Every sample that differs from the one before it (the first included).
    std::vector<Sample> Changes() const;
    // "0 ms: active 0x1234 (Velmora) foreground 0x1234 (Velmora); ..." for failure
    // messages (at most `limit` changes).
    std::string Describe(size_t limit = 40) const;

private:
    void Run();

    DWORD m_threadId;
    ULONGLONG m_start = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<Sample> m_changes;
    // The class name of each window seen, read while it lived.
    std::vector<std::pair<HWND, std::wstring>> m_names;
    std::thread m_thread;
};

}  // namespace UiTest
