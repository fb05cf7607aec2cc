#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The overlay's one argument, "hwnd=%d&apphwnd=%d&scale=%f&minus=%d&remind=%d": pairs
// of key "=" value joined by "&". Missing or malformed keys keep their defaults.
struct CountdownCommandLine {
    HWND mainWindow = nullptr;  // "hwnd": the meeting window of the main program
    HWND appWindow = nullptr;   // "apphwnd": read, not used
    float scale = 1.0f;         // "scale": 1.0 when missing, zero or not a number
    bool minus = false;         // "minus": non-zero turns overtime mode on
    int remindSeconds = 0;      // "remind": minutes on the command line, seconds here

    static CountdownCommandLine Parse(const std::string& argument);
};

// The pieces of `text` between the delimiters; the last piece is kept even when
// empty ("a&b&" gives "a", "b", ""; an empty text gives one empty piece).
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter);

// atoi without its undefined overflow: leading blanks, a sign and digits, anything
// after them ignored, 0 when there are no digits, clamped to the int range.
int ReadDecimal(const std::string& text);

// Scales outside this range are taken as its nearest bound.
constexpr float kMinOverlayScale = 0.5f;
constexpr float kMaxOverlayScale = 4.0f;
