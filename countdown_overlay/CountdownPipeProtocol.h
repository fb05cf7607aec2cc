#pragma once
#include <windows.h>

#include <string>

#include "utils/CountdownPipe.h"

// One message, as read from the pipe.
struct CountdownPipeProtocol {
    enum class Kind {
        Close,   // exactly "close": the share is over, the overlay waits for the next one
        Quit,    // exactly "quit": the meeting is over, the overlay ends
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
