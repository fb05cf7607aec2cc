#pragma once
// Closes the message boxes (system dialogs, class "#32770") of one process as they come
// and records their captions and texts in order, so that a box never holds up a test.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BoxWatcher {
public:
    struct Box {
        std::wstring caption;
        std::wstring text;
    };

    // Watches the boxes of the process `pid` (0: this process) until destroyed.
    explicit BoxWatcher(DWORD pid = 0);
    ~BoxWatcher();
    BoxWatcher(const BoxWatcher&) = delete;
    BoxWatcher& operator=(const BoxWatcher&) = delete;

    std::vector<Box> Boxes() const;
    // Polls until `count` boxes were closed; false after `ms`.
    bool WaitForBoxes(size_t count, int ms = 20000) const;

private:
    void Run();

    DWORD m_pid;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<Box> m_boxes;
    std::vector<HWND> m_closed;
    std::thread m_thread;
};

// A build path of the Linux host as Wine sees it ("Z:\...").
std::wstring HostPathToWindows(const char* path);
