#pragma once
#include <windows.h>

#include <string>

// The overlay's pipe: the main program opens it for each message, writes narrow text
// (ANSI code page) without a terminator and closes its end. Nothing is sent back.
constexpr wchar_t kCountdownPipeName[] = L"\\\\.\\Pipe\\client";
// A message is shorter than this; longer ones are no message at all.
constexpr size_t kCountdownMessageLimit = 1024;

// One message, as read from the pipe.
struct CountdownPipeProtocol {
    enum class Kind {
        Close,   // exactly "close"
        Start,   // any text holding "start"
        Number,  // anything else: the seconds, possibly negative
    };
    Kind kind = Kind::Number;
    // Start: true with exactly three ":" parts ("start:600:target"); then `seconds`
    // and one of the two targets are set. Number: `seconds` always.
    bool hasCount = false;
    int seconds = 0;
    HWND targetWindow = nullptr;         // a decimal window handle
    std::wstring targetDisplayName;      // a display device name (holds "DISPLAY")

    static CountdownPipeProtocol Parse(const std::string& text);
};
