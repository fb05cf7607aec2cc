// Free text helpers: code-page conversions, number formatting, replacing, splitting and
// URL decoding. Stateless; called from every thread.
#include "utils/TextFunctions.h"

#include <cstdlib>
#include <cstring>

namespace {

// Converts the whole text (embedded NULs included) with a counted length, as the
// system reports it; a second pass that disagrees with the first gives nothing.
std::wstring toWideCounted(const std::string& text, UINT codePage)
{
    if (text.empty() || text.size() > 0x7fffffff) {
        return std::wstring();
    }
    int length = static_cast<int>(text.size());
    int needed = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (needed <= 0) {
        return std::wstring();
    }
    std::wstring out(static_cast<size_t>(needed), L'\0');
    int written = MultiByteToWideChar(codePage, 0, text.data(), length, &out[0], needed);
    if (written != needed) {
        return std::wstring();
    }
    return out;
}

std::string fromWideCounted(const std::wstring& text, UINT codePage)
{
    if (text.empty() || text.size() > 0x7fffffff) {
        return std::string();
    }
    int length = static_cast<int>(text.size());
    int needed = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return std::string();
    }
    std::string out(static_cast<size_t>(needed), '\0');
    int written = WideCharToMultiByte(codePage, 0, text.data(), length, &out[0], needed, nullptr, nullptr);
    if (written != needed) {
        return std::string();
    }
    return out;
}

// The text up to its first NUL, as the NUL-terminated conversions see it.
std::wstring toWideTerminated(const char* text, UINT codePage)
{
    if (text == nullptr || *text == '\0') {
        return std::wstring();
    }
    return toWideCounted(std::string(text), codePage);
}

std::string fromWideTerminated(const wchar_t* text, UINT codePage)
{
    if (text == nullptr || *text == L'\0') {
        return std::string();
    }
    return fromWideCounted(std::wstring(text), codePage);
}

// Digits of value in radix 2..36 into buffer[0..size); "" when they do not fit. As the
// C run time does, only radix 10 writes a minus sign; other radices show the value's
// two's-complement bits.
template <typename Char>
void formatInt(int value, Char* buffer, int radix, size_t size)
{
    if (buffer == nullptr || size == 0) {
        return;
    }
    buffer[0] = 0;
    if (radix < 2 || radix > 36) {
        return;
    }
    bool negative = radix == 10 && value < 0;
    unsigned int magnitude = negative ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    Char digits[40];
    size_t count = 0;
    do {
        unsigned int d = magnitude % static_cast<unsigned int>(radix);
        digits[count++] = static_cast<Char>(d < 10 ? '0' + d : 'a' + (d - 10));
        magnitude /= static_cast<unsigned int>(radix);
    } while (magnitude != 0);
    size_t total = count + (negative ? 1 : 0);
    if (total + 1 > size) {
        return;
    }
    size_t pos = 0;
    if (negative) {
        buffer[pos++] = static_cast<Char>('-');
    }
    while (count > 0) {
        buffer[pos++] = digits[--count];
    }
    buffer[pos] = 0;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string WideToUtf8(std::wstring text)
{
    return fromWideTerminated(text.c_str(), CP_UTF8);
}

std::wstring Utf8ToWide(std::string text)
{
    return toWideTerminated(text.c_str(), CP_UTF8);
}

std::string WideToAnsi(std::wstring text)
{
    return fromWideCounted(text, CP_ACP);
}

std::wstring AnsiToWide(std::string text)
{
    return toWideCounted(text, CP_ACP);
}

std::string WideCStrToUtf8(const wchar_t* text)
{
    return fromWideTerminated(text, CP_UTF8);
}

std::string WideCStrToAnsi(const wchar_t* text)
{
    return fromWideTerminated(text, CP_ACP);
}

std::wstring CodePageToWide(std::string text, UINT codePage)
{
    return toWideCounted(text, codePage);
}

std::string WideToCodePage(std::wstring text, UINT codePage)
{
    return fromWideCounted(text, codePage);
}

void IntToChars(int value, char* buffer, int radix, size_t bufferSize)
{
    formatInt(value, buffer, radix, bufferSize);
}

void IntToWideChars(int value, wchar_t* buffer, int radix, size_t bufferSize)
{
    formatInt(value, buffer, radix, bufferSize);
}

std::string IntToString(int value)
{
    return std::to_string(value);
}

std::wstring IntToWide(int value)
{
    return std::to_wstring(value);
}

std::string Int64ToString(__int64 value)
{
    return std::to_string(static_cast<long long>(value));
}

std::wstring Int64ToWide(__int64 value)
{
    return std::to_wstring(static_cast<long long>(value));
}

__int64 StringToInt64(std::string text)
{
    return static_cast<__int64>(std::atoll(text.c_str()));
}

int ReplaceAll(std::string& text, std::string from, std::string to)
{
    // Searched as C strings: the text ends at its first NUL.
    const char* source = text.c_str();
    if (*source == '\0' || from.empty()) {
        return 0;
    }
    std::string result;
    int count = 0;
    const char* cursor = source;
    const char* match;
    while ((match = std::strstr(cursor, from.c_str())) != nullptr) {
        result.append(cursor, static_cast<size_t>(match - cursor));
        result.append(to);
        cursor = match + from.size();
        ++count;
    }
    result.append(cursor);
    text.swap(result);
    return count;
}

int Split(std::string text, std::vector<std::string>* out, std::string delimiter, bool skipEmpty)
{
    if (out == nullptr) {
        return 0;
    }
    out->clear();
    if (text.empty() || delimiter.empty()) {
        if (!text.empty()) {
            out->push_back(text);
        }
        return static_cast<int>(out->size());
    }
    size_t position = 0;
    for (;;) {
        size_t match = text.find(delimiter, position);
        std::string piece = text.substr(position, match == std::string::npos ? std::string::npos : match - position);
        if (!(skipEmpty && piece.empty())) {
            out->push_back(piece);
        }
        if (match == std::string::npos) {
            break;
        }
        position = match + delimiter.size();
        if (position >= text.size()) {
            break;
        }
        // Callers split short host lists; the pause keeps the historic pacing.
        Sleep(1);
    }
    return static_cast<int>(out->size());
}

std::string UrlDecode(std::string text)
{
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < n && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool IsValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence and the range of its second byte (which rules out
        // overlong forms, surrogates and code points above U+10FFFF).
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (text.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}
