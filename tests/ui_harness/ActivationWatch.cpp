/*
 * Records which window is active on one thread and which is in the foreground, from a background
 * thread that polls about once a millisecond. The constructor starts the polling, and Stop or the
 * destructor ends it. Only changes are stored, stamped with the time since construction, and a
 * lock lets other threads query the list while polling goes on. Class names are saved when a
 * window is first seen, so a description can still name one that has since been destroyed.
 */
#include "tests/ui_harness/ActivationWatch.h"

#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace UiTest {

namespace {

ULONGLONG NowMs()
{
    return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count());
}

}  // namespace

// A threadId of 0 means the constructing thread. It is resolved here because in Run the current
// thread would be the poller itself.
ActivationWatch::ActivationWatch(DWORD threadId)
    : m_threadId(threadId ? threadId : ::GetCurrentThreadId()), m_start(NowMs())
{
    m_thread = std::thread([this] { Run(); });
}

ActivationWatch::~ActivationWatch() { Stop(); }

// May be called again, as the destructor does after an explicit Stop: the thread is no longer
// joinable then.
void ActivationWatch::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void ActivationWatch::Run()
{
    // A timer resolution of 1 ms, so that a sleep of 1 ms is one.
    ::timeBeginPeriod(1);
    while (!m_stop) {
        Sample sample;
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        // If the query fails, the sample keeps its default active window. Both queries run before
        // the lock is taken, so they do not hold up readers.
        if (::GetGUIThreadInfo(m_threadId, &info))
            sample.active = info.hwndActive;
        sample.foreground = ::GetForegroundWindow();
        sample.ms = NowMs() - m_start;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // The first sample is stored because the list is empty. A change that comes and goes
            // between two polls is not seen.
            if (m_changes.empty() || m_changes.back().active != sample.active ||
                m_changes.back().foreground != sample.foreground) {
                m_changes.push_back(sample);
                for (HWND hwnd : {sample.active, sample.foreground}) {
                    if (!hwnd || std::any_of(m_names.begin(), m_names.end(),
                                             [hwnd](const auto& n) { return n.first == hwnd; }))
                        continue;
                    wchar_t name[64] = {};
                    ::GetClassNameW(hwnd, name, 64);
                    m_names.emplace_back(hwnd, name);
                }
            }
        }
        ::Sleep(1);
    }
    ::timeEndPeriod(1);
}

bool ActivationWatch::EverActive(HWND hwnd) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return std::any_of(m_changes.begin(), m_changes.end(),
                       [hwnd](const Sample& s) { return s.active == hwnd || s.foreground == hwnd; });
}

std::vector<ActivationWatch::Sample> ActivationWatch::Changes() const
{
    // Returns a copy, since the poller may still append to the list after the lock is released.
    std::lock_guard<std::mutex> hold(m_lock);
    return m_changes;
}

// Writes at most limit changes, oldest first, and adds "..." if more exist.
std::string ActivationWatch::Describe(size_t limit) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto name = [this](HWND hwnd) {
        std::string text;
        char handle[32];
        std::snprintf(handle, sizeof handle, "%p", static_cast<void*>(hwnd));
        text = hwnd ? handle : "none";
        for (const auto& n : m_names) {
            if (n.first == hwnd) {
                text += " (";
                for (wchar_t c : n.second)
                    text += c < 128 ? static_cast<char>(c) : '?';
                text += ")";
            }
        }
        return text;
    };
    std::string out;
    for (size_t i = 0; i < m_changes.size() && i < limit; ++i) {
        const Sample& s = m_changes[i];
        out += std::to_string(s.ms) + " ms: active " + name(s.active) + ", foreground " + name(s.foreground) + "; ";
    }
    if (m_changes.size() > limit)
        out += "...";
    return out;
}

}  // namespace UiTest
