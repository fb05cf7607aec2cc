/*
 * Polls for a top-level window from a background thread and keeps a history of how its state
 * changed. Construction starts the thread, which looks the window up about every millisecond,
 * compares its state with the last one recorded and stores it only when something differs. The
 * history, the counters and the time of the first sighting are shared under one mutex, so the
 * queries can be called while sampling still runs. Stopping sets an atomic flag and joins the
 * thread; the destructor does the same.
 */
#include "tests/ui_harness/WindowWatch.h"

#include <mmsystem.h>

#include <chrono>
#include <cstdio>

namespace UiTest {

namespace {

// A steady clock does not run backwards, so the unsigned differences taken from it cannot wrap.
// Its starting point is arbitrary; only differences mean something.
ULONGLONG NowMs()
{
    return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count());
}

// Leaves out `ms`, which would make nearly every sample look like a change.
bool Same(const WindowWatch::Sample& a, const WindowWatch::Sample& b)
{
    return a.window == b.window && a.visible == b.visible && a.foreground == b.foreground &&
           a.rect.left == b.rect.left && a.rect.top == b.rect.top && a.rect.right == b.rect.right &&
           a.rect.bottom == b.rect.bottom;
}

}  // namespace

HWND FindOwnedWindow(const wchar_t* className, const wchar_t* title, HWND owner)
{
    HWND window = nullptr;
    do {
        // Each search resumes behind the previous hit, so windows with another owner are passed
        // over until one matches or the search returns null.
        window = ::FindWindowExW(nullptr, window, className, title);
    } while (window && owner && ::GetWindow(window, GW_OWNER) != owner);
    return window;
}

WindowWatch::WindowWatch(const wchar_t* className, const wchar_t* title, HWND owner)
    : m_className(className ? className : L""), m_title(title ? title : L""), m_hasTitle(title != nullptr),
      m_owner(owner), m_start(NowMs())
{
    // Started in the body, once the initialisers have set the names, the owner and the start time
    // that Run reads.
    m_thread = std::thread([this] { Run(); });
}

WindowWatch::~WindowWatch() { Stop(); }

void WindowWatch::Stop()
{
    m_stop = true;
    // Makes a second call harmless, as when the destructor follows an explicit Stop.
    if (m_thread.joinable())
        m_thread.join();
}

void WindowWatch::Run()
{
    // A timer resolution of 1 ms, so that a sleep of 1 ms is one.
    ::timeBeginPeriod(1);
    ULONGLONG last = 0;
    bool first = true;
    while (!m_stop) {
        Sample sample;
        // Null means no restriction to FindWindowExW. `m_hasTitle` keeps "no title given" apart
        // from an empty title, which is a condition of its own.
        HWND window = FindOwnedWindow(m_className.empty() ? nullptr : m_className.c_str(),
                                      m_hasTitle ? m_title.c_str() : nullptr, m_owner);
        sample.window = window;
        if (window) {
            sample.visible = ::IsWindowVisible(window) != FALSE;
            sample.foreground = ::GetForegroundWindow() == window;
            ::GetWindowRect(window, &sample.rect);
        }
        const ULONGLONG now = NowMs();
        sample.ms = now - m_start;
        {
            // Held only for the bookkeeping: the window queries and the sleep stay outside, so
            // readers wait briefly.
            std::lock_guard<std::mutex> hold(m_lock);
            // The first pass has no predecessor, and measuring from a `last` of 0 would give a
            // huge gap.
            if (!first && now - last > m_longestGap)
                m_longestGap = now - last;
            ++m_samples;
            // Seen means that the window exists, even if hidden. The time is kept on the NowMs
            // clock, not relative to the start.
            if (window && !m_seen) {
                m_seen = true;
                m_firstSeen = now;
            }
            if (m_changes.empty() || !Same(m_changes.back(), sample))
                m_changes.push_back(sample);
        }
        first = false;
        last = now;
        ::Sleep(1);
    }
    ::timeEndPeriod(1);
}

ULONGLONG WindowWatch::Elapsed() const { return NowMs() - m_start; }

int WindowWatch::LeftUntilAfterFirstSeen(int ms) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_seen)
        return ms;
    // First seen at 5000 with `ms` at 300, the end is 5300; at 5120 that leaves 180.
    const ULONGLONG end = m_firstSeen + static_cast<ULONGLONG>(ms);
    const ULONGLONG now = NowMs();
    return now >= end ? 0 : static_cast<int>(end - now);
}

std::vector<WindowWatch::Sample> WindowWatch::Changes() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_changes;
}

size_t WindowWatch::SampleCount() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_samples;
}

ULONGLONG WindowWatch::LongestGap() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_longestGap;
}

bool WindowWatch::EverSeen() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_seen;
}

bool WindowWatch::FirstWhere(const std::function<bool(const Sample&)>& condition, Sample* first) const
{
    // Every sample equals the change before it: the changes stand for all of them.
    for (const Sample& sample : Changes()) {
        // Changes returned a copy, so `condition` runs without the lock and may itself query the
        // watch.
        if (condition(sample)) {
            if (first)
                *first = sample;
            return true;
        }
    }
    return false;
}

std::string WindowWatch::Describe(const Sample& sample)
{
    char text[160];
    if (!sample.window) {
        std::snprintf(text, sizeof(text), "%llu ms: none", static_cast<unsigned long long>(sample.ms));
    } else {
        std::snprintf(text, sizeof(text), "%llu ms: %p %s %ld,%ld %ldx%ld%s", static_cast<unsigned long long>(sample.ms),
                      static_cast<void*>(sample.window), sample.visible ? "visible" : "hidden", sample.rect.left,
                      sample.rect.top, sample.rect.right - sample.rect.left, sample.rect.bottom - sample.rect.top,
                      sample.foreground ? " foreground" : "");
    }
    return text;
}

std::string WindowWatch::Describe(size_t limit) const
{
    const std::vector<Sample> changes = Changes();
    std::string text;
    for (size_t i = 0; i < changes.size() && i < limit; ++i) {
        if (!text.empty())
            text += "; ";
        text += Describe(changes[i]);
    }
    // With 45 changes and a limit of 40 this adds "(5 more)".
    if (changes.size() > limit)
        text += "; ... (" + std::to_string(changes.size() - limit) + " more)";
    char tail[96];
    // SampleCount and LongestGap each take the lock, which is not recursive, so it must not be
    // held here. While sampling runs, these figures may be newer than the list before them.
    std::snprintf(tail, sizeof(tail), " [%zu samples, longest gap %llu ms]", SampleCount(),
                  static_cast<unsigned long long>(LongestGap()));
    return text + tail;
}

}  // namespace UiTest
