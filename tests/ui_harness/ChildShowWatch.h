#pragma once
// A watch on the child windows that the calling thread makes under windows of one
// class: hooks on the thread's messages (those sent to a window and those it takes from
// its queue) note, for each such child, the first message it received while it counted
// as shown (IsWindowVisible). A child made visible and hidden once made counts as shown
// for the moment of its making; under Wine no WinEvent reports that, and a thread that
// polls the window list may miss it, but the messages of its making see it.
#include <windows.h>

#include <map>
#include <string>

namespace UiTest {

class ChildShowWatch {
public:
    struct Shown {
        bool shown = false;
        UINT message = 0;  // the first message received while shown
        ULONGLONG ms = 0;  // since the watch started
    };

    // Starts watching the children of windows of `parentClass` on the calling thread.
    // One watch at a time per thread.
    explicit ChildShowWatch(const wchar_t* parentClass);
    // Stops watching (unhooks).
    ~ChildShowWatch();
    ChildShowWatch(const ChildShowWatch&) = delete;
    ChildShowWatch& operator=(const ChildShowWatch&) = delete;

    // The first moment `child` was seen shown (`shown` false when it never was).
    Shown FirstShown(HWND child) const;
    // "never shown" or "shown at message 0x0018 2 ms after the watch started", for a
    // failure's message.
    std::string Describe(HWND child) const;
    // How many children of such windows the hooks have seen receive messages.
    size_t ChildrenSeen() const { return m_children.size(); }

private:
    static LRESULT CALLBACK OnSent(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK OnTaken(int code, WPARAM wParam, LPARAM lParam);
    void Note(HWND hwnd, UINT message);

    std::wstring m_parentClass;
    ULONGLONG m_start = 0;
    HHOOK m_sent = nullptr;
    HHOOK m_taken = nullptr;
    std::map<HWND, Shown> m_children;  // every child seen
};

}  // namespace UiTest
