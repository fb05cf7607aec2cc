/*
 * Start fills the process information the other methods work from: Window looks for a visible
 * window of that process id, Text reads the edit control inside that window, and InFront compares
 * the foreground window's process with it. The window may show only some time after Start returns.
 */
#pragma once
// Wine's Notepad as another program of the test's screen and prefix: started when asked,
// ended with the object.
#include <windows.h>

#include <string>

#include "tests/support/StartProcess.h"

class Notepad {
public:
    Notepad() = default;
    ~Notepad()
    {
        // Null when nothing was started. TerminateProcess only begins the ending, so the wait, ten
        // seconds at most, gives the process time to be gone.
        if (m_pi.hProcess) {
            ::TerminateProcess(m_pi.hProcess, 0);
            ::WaitForSingleObject(m_pi.hProcess, 10000);
            ::CloseHandle(m_pi.hProcess);
            ::CloseHandle(m_pi.hThread);
        }
    }
    // A copy would hold the same handles, and both destructors would close them.
    Notepad(const Notepad&) = delete;
    Notepad& operator=(const Notepad&) = delete;

    // False (GetLastError says why) when it could not be started.
    bool Start()
    {
        wchar_t system[MAX_PATH] = {};
        ::GetSystemDirectoryW(system, MAX_PATH);
        const std::wstring command = L"\"" + std::wstring(system) + L"\\notepad.exe\"";
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        return StartTestProcess(nullptr, command, FALSE, 0, nullptr, &si, &m_pi) != FALSE;
    }
    DWORD Pid() const { return m_pi.dwProcessId; }
    // Its main window, once it shows; null until then.
    HWND Window() const
    {
        struct Search {
            DWORD pid;
            HWND found;
        } search = {m_pi.dwProcessId, nullptr};
        ::EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                DWORD pid = 0;
                ::GetWindowThreadProcessId(window, &pid);
                wchar_t name[16] = {};
                ::GetClassNameW(window, name, 16);
                // Process id, visibility and class must all match; TRUE goes on to the next
                // window, FALSE below ends the search.
                if (pid != s->pid || !::IsWindowVisible(window) || wcscmp(name, L"Notepad") != 0)
                    return TRUE;
                s->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // What its edit holds.
    std::wstring Text() const
    {
        const HWND window = Window();
        const HWND edit = window ? ::FindWindowExW(window, nullptr, L"Edit", nullptr) : nullptr;
        if (!edit)
            return std::wstring();
        // WM_GETTEXTLENGTH leaves out the terminator, WM_GETTEXT needs room for it and returns the
        // count without it: "abc" gets a buffer of 4, then is cut to 3.
        std::wstring text(static_cast<size_t>(::SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
        text.resize(static_cast<size_t>(::SendMessageW(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]))));
        return text;
    }
    // Its window is the foreground window.
    bool InFront() const
    {
        DWORD pid = 0;
        const HWND front = ::GetForegroundWindow();
        return m_pi.hProcess && front && ::GetWindowThreadProcessId(front, &pid) && pid == m_pi.dwProcessId;
    }

private:
    PROCESS_INFORMATION m_pi = {};
};
