/*
 * Finds and dismisses a process's message boxes from a background thread. Run repeatedly lists the
 * matching top-level windows, records the caption and text of those not seen before and posts an
 * OK press. The records are shared with the test's thread under m_lock; Boxes hands out a copy,
 * which WaitForBoxes polls.
 */
#include "tests/web_engine/BoxWatcher.h"

#include <algorithm>

namespace {
struct Search {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectBoxes(HWND hwnd, LPARAM lParam)
{
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    if (pid == search->pid && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(hwnd))
        search->found.push_back(hwnd);
    return TRUE;
}

BOOL CALLBACK LongestStatic(HWND hwnd, LPARAM lParam)
{
    auto* text = reinterpret_cast<std::wstring*>(lParam);
    wchar_t cls[16] = {};
    GetClassNameW(hwnd, cls, 16);
    if (_wcsicmp(cls, L"Static") == 0) {
        wchar_t buf[512] = {};
        GetWindowTextW(hwnd, buf, 512);
        // A box may hold an icon static besides its message; the longest text is taken as the
        // message.
        if (wcslen(buf) > text->size())
            *text = buf;
    }
    return TRUE;
}
}  // namespace

BoxWatcher::BoxWatcher(DWORD pid) : m_pid(pid ? pid : GetCurrentProcessId())
{
    m_thread = std::thread([this] { Run(); });
}

BoxWatcher::~BoxWatcher()
{
    // Set before the join, which would otherwise wait forever for the loop in Run.
    m_stop = true;
    m_thread.join();
}

void BoxWatcher::Run()
{
    while (!m_stop) {
        Search search{m_pid, {}};
        EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&search));
        for (HWND box : search.found) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                // The OK press is handled later, so a box can still be listed on the next pass;
                // without this check it would be recorded twice.
                if (std::find(m_closed.begin(), m_closed.end(), box) != m_closed.end())
                    continue;
            }
            Box seen;
            wchar_t caption[256] = {};
            GetWindowTextW(box, caption, 256);
            seen.caption = caption;
            EnumChildWindows(box, LongestStatic, reinterpret_cast<LPARAM>(&seen.text));
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_boxes.push_back(seen);
                m_closed.push_back(box);
            }
            // Posted only after recording, so a test that runs on once this press closes the box
            // finds it in the list.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        Sleep(20);
    }
}

std::vector<BoxWatcher::Box> BoxWatcher::Boxes() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_boxes;
}

bool BoxWatcher::WaitForBoxes(size_t count, int ms) const
{
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        if (Boxes().size() >= count)
            return true;
        Sleep(10);
    }
    // Catches a box that came during the last sleep.
    return Boxes().size() >= count;
}

std::wstring HostPathToWindows(const char* path)
{
    std::wstring out;
    for (const char* p = path; *p; ++p)
        out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    // /tmp/a becomes Z:\tmp\a, while a relative path only has its slashes turned.
    if (!out.empty() && out[0] == L'/')
        out = L"Z:" + out;
    std::replace(out.begin(), out.end(), L'/', L'\\');
    return out;
}
