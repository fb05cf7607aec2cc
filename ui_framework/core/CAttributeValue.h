#pragma once
#include <windows.h>

namespace SkinUI {

// Readers for the texts of skin attributes, shared by the manager and every
// control: number lists ("size", "pos", "padding", "inset", "bordersize", ...),
// ARGB colours and flags. They never read past the end of the text.
class CAttributeValue {
public:
    // Reads up to `count` decimal numbers (wcstol), each starting one character
    // after the previous one stopped, so any single separator works ("400,300").
    // A number missing because the text ended is 0. Returns how many numbers
    // the text held (at most `count`).
    static int ReadIntList(LPCWSTR text, int* values, int count);
    static SIZE ReadSize(LPCWSTR text);
    static POINT ReadPoint(LPCWSTR text);
    static RECT ReadRect(LPCWSTR text);
    // Hexadecimal AARRGGBB with an optional leading "#"; 0 for null.
    static DWORD ReadColor(LPCWSTR text);
    // The same after leading blanks (characters below 0x21), as most colour
    // attributes of the controls are read.
    static DWORD ReadColorAfterBlanks(LPCWSTR text);
    // Decimal number; `fallback` for null or empty text.
    static int ReadInt(LPCWSTR text, int fallback = 0);
    // A flag is on only for exactly "true".
    static bool IsTrue(LPCWSTR text);
    // ... or for "true" in any case (window settings).
    static bool IsTrueNoCase(LPCWSTR text);

private:
    CAttributeValue() = delete;
};

}  // namespace SkinUI
