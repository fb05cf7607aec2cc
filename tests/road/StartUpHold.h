#pragma once
// What the tests of the login window's first showing set up around a start of the program:
// the stand-in web engine's start held, and the screen's DPI as a user sets it.
#include <windows.h>

#include <memory>
#include <string>

class Program;

// The stand-in engine's start held in the program started next: the program sets "held"
// as its start reaches the engine's, and waits for "release" (or for this object's end).
class EngineStartHold {
public:
    EngineStartHold();
    ~EngineStartHold();
    EngineStartHold(const EngineStartHold&) = delete;
    EngineStartHold& operator=(const EngineStartHold&) = delete;

    bool Made() const { return m_held && m_release; }
    // The program's environment entry that asks for the hold.
    std::wstring Variable() const;
    bool WaitHeld(int ms) const { return WaitForSingleObject(m_held, ms) == WAIT_OBJECT_0; }
    void Release() { SetEvent(m_release); }

private:
    static int s_count;
    std::wstring m_name;
    HANDLE m_held;
    HANDLE m_release;
};

// The screen's DPI for the programs started while it lives, as a user sets it
// (HKCU\Control Panel\Desktop, LogPixels: a program reads it as it starts); the value
// before is put back at the end. The test holds its screen, and the screen's Wine
// prefix, alone.
class ScreenDpi {
public:
    explicit ScreenDpi(DWORD dpi);
    ~ScreenDpi();
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;

    bool Set();

private:
    DWORD m_dpi;
    HKEY m_key = nullptr;
    DWORD m_before = 0;
    bool m_had = false;
};

// A start of the program with its settings in `appData`, at the screen's DPI `dpi`, held at
// the web engine's start (`hold`): once `error` is empty the program's thread is held, and
// its login window and the loading spinner that the window's first paint showed are
// visible. `error` says what went wrong otherwise (within `boundMs` for each wait).
struct HeldStart {
    std::unique_ptr<Program> program;
    HWND login = nullptr;
    HWND spinner = nullptr;
    std::string error;
};
HeldStart StartHeld(const std::wstring& appData, DWORD dpi, const EngineStartHold& hold, int boundMs);

// "left,top-right,bottom", for a failure message.
std::string RectText(const RECT& r);
