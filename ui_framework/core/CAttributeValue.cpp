// Text readers for skin attribute values; stateless, callable from any thread
// (in practice the UI thread, while layouts are built).
#include "ui_framework/core/CAttributeValue.h"

#include <cwchar>
#include <cwctype>

namespace SkinUI {

// Reads numbers, colours and flags from attribute text. The size, point and rectangle readers take
// their fields in order from this number list reader, while colours are parsed as hexadecimal.
int CAttributeValue::ReadIntList(LPCWSTR text, int* values, int count) {
    int present = 0;
    const wchar_t* p = text;
    for (int i = 0; i < count; ++i) {
        values[i] = 0;
        // The loop runs on after the text ends so that each value is set: "5,6" read as four
        // numbers gives 5, 6, 0, 0.
        if (!p || !*p) continue;
        wchar_t* end = nullptr;
        long v = std::wcstol(p, &end, 10);
        // No digits here leaves 0 uncounted, yet one character is still stepped over, so ",7"
        // gives 0, 7 and returns 1.
        if (end != p) {
            values[i] = static_cast<int>(v);
            ++present;
        }
        // Step over the one separator, but never over the terminator.
        p = *end ? end + 1 : end;
    }
    return present;
}

SIZE CAttributeValue::ReadSize(LPCWSTR text) {
    int v[2];
    ReadIntList(text, v, 2);
    return SIZE{v[0], v[1]};
}

POINT CAttributeValue::ReadPoint(LPCWSTR text) {
    int v[2];
    ReadIntList(text, v, 2);
    return POINT{v[0], v[1]};
}

RECT CAttributeValue::ReadRect(LPCWSTR text) {
    int v[4];
    ReadIntList(text, v, 4);
    return RECT{v[0], v[1], v[2], v[3]};
}

DWORD CAttributeValue::ReadColor(LPCWSTR text) {
    if (!text) return 0;
    if (*text == L'#') ++text;
    wchar_t* end = nullptr;
    return static_cast<DWORD>(std::wcstoul(text, &end, 16));
}

DWORD CAttributeValue::ReadColorAfterBlanks(LPCWSTR text) {
    if (!text) return 0;
    while (*text > 0 && *text < 0x21) ++text;
    return ReadColor(text);
}

int CAttributeValue::ReadInt(LPCWSTR text, int fallback) {
    if (!text || !*text) return fallback;
    // The fallback does not cover text without digits, which gives 0.
    return static_cast<int>(std::wcstol(text, nullptr, 10));
}

bool CAttributeValue::IsTrue(LPCWSTR text) { return text && std::wcscmp(text, L"true") == 0; }

bool CAttributeValue::IsTrueNoCase(LPCWSTR text) { return text && _wcsicmp(text, L"true") == 0; }

}  // namespace SkinUI
