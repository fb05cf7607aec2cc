// Reading one pipe message (pure function, any thread).
#include "countdown_overlay/CountdownPipeProtocol.h"

#include <cstdint>
#include <vector>

#include "countdown_overlay/CountdownCommandLine.h"

namespace {

// Converts in two passes: the first call only measures, the second fills a string of that size.
// Text that is empty or cannot be measured gives an empty string.
std::wstring FromAnsi(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    // The source length is passed explicitly, so n counts no terminating null.
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

}  // namespace

CountdownPipeProtocol CountdownPipeProtocol::Parse(const std::string& text)
{
    CountdownPipeProtocol message;
    if (text == "close") {
        message.kind = Kind::Close;
        return message;
    }
    if (text == "quit") {
        message.kind = Kind::Quit;
        return message;
    }
    // Matches anywhere in the text, so this test must come before the number fallback.
    if (text.find("start") != std::string::npos) {
        message.kind = Kind::Start;
        const std::vector<std::string> parts = SplitString(text, ":");
        if (parts.size() == 3) {
            message.hasCount = true;
            message.seconds = ReadDecimal(parts[1]);
            // The case-sensitive search picks the one target to set: "start:600:1234" gives window
            // handle 1234 and leaves the display name empty.
            if (parts[2].find("DISPLAY") == std::string::npos)
                message.targetWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(ReadDecimal(parts[2])));
            else
                message.targetDisplayName = FromAnsi(parts[2]);
        }
        return message;
    }
    message.kind = Kind::Number;
    message.hasCount = true;
    message.seconds = ReadDecimal(text);
    return message;
}
