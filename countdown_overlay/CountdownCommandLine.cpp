// Reading the overlay's command line (pure functions, any thread).
#include "countdown_overlay/CountdownCommandLine.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter)
{
    std::vector<std::string> pieces;
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(delimiter, start);
        if (at == std::string::npos)
            break;
        pieces.push_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

int ReadDecimal(const std::string& text)
{
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;  // stays saturated
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

namespace {

// "scale": a missing, zero, negative or non-numeric value means 1.0 (a zero scale
// would collapse the window and every font); others are clamped to a sane range.
float ReadScale(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(value) || value <= 0.0)
        return 1.0f;
    if (value < kMinOverlayScale)
        return kMinOverlayScale;
    if (value > kMaxOverlayScale)
        return kMaxOverlayScale;
    return static_cast<float>(value);
}

HWND ReadWindow(const std::string& text)
{
    // Window handles travel as decimal numbers; they fit 32 bits on either width.
    return reinterpret_cast<HWND>(static_cast<intptr_t>(ReadDecimal(text)));
}

}  // namespace

CountdownCommandLine CountdownCommandLine::Parse(const std::string& argument)
{
    std::string text = argument;
    // A caller that quoted the one argument gets the same result as one that did not.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);

    std::map<std::string, std::string> values;
    for (const std::string& piece : SplitString(text, "&")) {
        if (piece.find('=') == std::string::npos)
            continue;
        const std::vector<std::string> parts = SplitString(piece, "=");
        values[parts[0]] = parts.size() > 1 ? parts[1] : std::string();
    }
    auto value = [&values](const char* key) {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    };

    CountdownCommandLine line;
    line.mainWindow = ReadWindow(value("hwnd"));
    line.appWindow = ReadWindow(value("apphwnd"));
    line.scale = ReadScale(value("scale"));
    line.minus = ReadDecimal(value("minus")) != 0;
    // Minutes beyond what fits in seconds are clamped rather than overflowing.
    const int minutes = ReadDecimal(value("remind"));
    line.remindSeconds = minutes > INT_MAX / 60 ? INT_MAX / 60 * 60
                         : minutes < INT_MIN / 60 ? INT_MIN / 60 * 60
                                                  : minutes * 60;
    return line;
}
