// RedactUrlPassword: hides meeting passwords in the texts of log lines. No state.
#include "utils/UrlRedaction.h"

#include <cwctype>

namespace {

template <class Char>
Char Lower(Char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <class Char>
bool IsBlankOrQuote(Char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '<' || c == '>';
}

// Ends a query value: the next parameter, the fragment, or the end of the address.
template <class Char>
bool EndsValue(Char c)
{
    return c == '&' || c == '#' || c == ';' || IsBlankOrQuote(c);
}

template <class Char>
bool KeyAt(const std::basic_string<Char>& text, size_t at, const char* key)
{
    size_t i = 0;
    for (; key[i]; ++i)
        if (at + i >= text.size() || Lower(text[at + i]) != static_cast<Char>(key[i]))
            return false;
    return at + i < text.size() && text[at + i] == '=';
}

template <class Char>
void RedactQueryValues(std::basic_string<Char>& text)
{
    static const char* const kKeys[] = {"password", "pwd", "psw"};
    for (size_t i = 0; i < text.size(); ++i) {
        const Char c = text[i];
        if (c != '?' && c != '&' && c != '#' && c != ';')
            continue;
        for (const char* key : kKeys) {
            if (!KeyAt(text, i + 1, key))
                continue;
            const size_t from = i + 1 + std::char_traits<char>::length(key) + 1;
            size_t to = from;
            while (to < text.size() && !EndsValue(text[to]))
                ++to;
            if (to > from) {
                static const Char kMask[] = {'*', '*', '*', 0};
                text.replace(from, to - from, kMask);
            }
            break;
        }
    }
}

template <class Char>
void RedactUserParts(std::basic_string<Char>& text)
{
    static const Char kSeparator[] = {':', '/', '/', 0};
    for (size_t at = text.find(kSeparator); at != std::basic_string<Char>::npos; at = text.find(kSeparator, at + 3)) {
        const size_t start = at + 3;
        size_t end = start;
        while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#' &&
               !IsBlankOrQuote(text[end]))
            ++end;
        const size_t atSign = text.rfind(static_cast<Char>('@'), end == 0 ? 0 : end - 1);
        if (atSign == std::basic_string<Char>::npos || atSign < start || atSign >= end)
            continue;
        const size_t colon = text.find(static_cast<Char>(':'), start);
        if (colon == std::basic_string<Char>::npos || colon >= atSign || colon + 1 == atSign)
            continue;
        static const Char kMask[] = {'*', '*', '*', 0};
        text.replace(colon + 1, atSign - colon - 1, kMask);
    }
}

template <class Char>
std::basic_string<Char> Redact(std::basic_string<Char> text)
{
    RedactUserParts(text);
    RedactQueryValues(text);
    return text;
}

}  // namespace

std::wstring RedactUrlPassword(const std::wstring& text)
{
    return Redact(text);
}

std::string RedactUrlPassword(const std::string& text)
{
    return Redact(text);
}
