// CompanionPage: the page address with its query, the page's local storage, the preset
// backgrounds and the room image's path, as pure functions for the companion window.
// Nothing here keeps state; safe on any thread.
#include "meeting/CompanionPage.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cwchar>

#include <nlohmann/json.hpp>

#include "services/LoginInfo.h"
#include "services/RoomService.h"
#include "utils/TextFunctions.h"

const char* const kPageQueryKeys[7] = {"userType", "displayName", "zoomId", "roomNum",
                                       "password", "version",     "platform"};
const char* const kPageVersion = "1_22_11071";

namespace {

bool IsAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHostChar(char c)
{
    return IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// The digits as a port; false past 65535.
bool ReadPort(const std::string& digits, uint16_t* port)
{
    unsigned long value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535)
            return false;
    }
    *port = static_cast<uint16_t>(value);
    return true;
}

// The text as valid UTF-8: a broken sequence becomes U+FFFD (a JSON writer refuses
// broken text).
std::string ValidUtf8(const std::string& text)
{
    if (text.empty())
        return text;
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return std::string();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return WideToUtf8(wide);
}

}  // namespace

bool UrlParts::Parse(const std::string& address)
{
    *this = UrlParts();
    std::string buffer;  // the authority until it is known to be a user or a host
    std::string digits;  // after "name:": a port or the start of a password
    int state = 0;
    auto fail = [this] {
        *this = UrlParts();
        valid = false;
        return false;
    };
    for (char c : address) {
        switch (state) {
        case 0:
            if (IsAlnum(c) || c == '+' || c == '-' || c == '.')
                scheme += c;
            else if (c == ':')
                state = 1;
            else
                return fail();
            break;
        case 1:
            if (c == '/') {
                state = 2;
            } else if (IsAlnum(c)) {
                buffer += c;
                state = 3;
            } else {
                return fail();
            }
            break;
        case 2:
            if (c != '/')
                return fail();
            state = 3;
            break;
        case 3:
            if (IsHostChar(c) || c == '%') {
                buffer += c;
            } else if (c == ':') {
                state = 7;
            } else if (c == '@') {
                user = buffer;
                buffer.clear();
                state = 5;
            } else if (c == '/') {
                host = buffer;
                buffer.clear();
                state = 9;
            } else {
                return fail();
            }
            break;
        case 4:
            if (IsAlnum(c) || c == '%')
                password += c;
            else if (c == '@')
                state = 5;
            else
                return fail();
            break;
        case 5:
            if (IsHostChar(c) || c == '%')
                host += c;
            else if (c == ':')
                state = 8;
            else if (c == '/')
                state = 9;
            else  // "[" starts a bracketed host, which is not read
                return fail();
            break;
        case 7:
            if (IsDigit(c)) {
                digits += c;
            } else if (c == '/') {
                host = buffer;
                buffer.clear();
                portText = digits;
                if (!ReadPort(portText, &port))
                    return fail();
                state = 9;
            } else if (IsAlnum(c) || c == '%') {
                user = buffer;
                buffer.clear();
                password = digits + c;
                state = 4;
            } else {
                return fail();
            }
            break;
        case 8:
            if (IsDigit(c)) {
                portText += c;
            } else if (c == '/') {
                if (!ReadPort(portText, &port))
                    return fail();
                state = 9;
            } else {
                return fail();
            }
            break;
        case 9:
            if (c == '?')
                state = 10;
            else if (c == '#')
                state = 11;
            else
                path += c;
            break;
        case 10:
            if (c == '#')
                state = 11;
            else if (c != '?')
                query += c;
            break;
        default:
            fragment += c;
            break;
        }
    }
    if (state == 0)
        return fail();  // no ":" after the scheme
    if (state == 7) {
        // "scheme://host:port" without a path
        portText = digits;
        if (!ReadPort(portText, &port))
            return fail();
    }
    if (state == 8 && !ReadPort(portText, &port))
        return fail();
    if (!buffer.empty())
        host = buffer;
    return valid;
}

std::string PercentEncodeQueryValue(const std::string& value)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsAlnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

PageQueryValues PageQueryValuesFrom(const LoginInfo& login, const std::string& zoomId, const std::string& password)
{
    PageQueryValues values;
    values.userType = login.userType;
    values.displayName = login.displayName;
    values.zoomId = zoomId;
    values.roomNum = login.channelNum;
    values.password = password;
    return values;
}

std::string PageUrlWithQuery(const std::string& address, const PageQueryValues& values)
{
    if (address.empty())
        return address;
    UrlParts parts;
    if (!parts.Parse(address))
        return address;
    // The reader sends every "#" it accepts into the fragment, so the first one starts it.
    const size_t hash = address.find('#');
    std::string head = hash == std::string::npos ? address : address.substr(0, hash);
    const std::string tail = hash == std::string::npos ? std::string() : address.substr(hash);
    if (parts.query.empty() && head.find('?') == std::string::npos)
        head += "?";
    const std::string texts[7] = {std::to_string(values.userType), values.displayName, values.zoomId, values.roomNum,
                                  values.password, kPageVersion, "0"};
    for (int i = 0; i < 7; ++i) {
        if (parts.query.find(kPageQueryKeys[i]) != std::string::npos)
            continue;
        head += "&";
        head += kPageQueryKeys[i];
        head += "=";
        head += PercentEncodeQueryValue(texts[i]);
    }
    return head + tail;
}

nlohmann::json LocalStorageObject(const std::string& displayName, int speakerTimeSeconds,
                                  const std::string& selectedSpeakerId)
{
    nlohmann::json object = nlohmann::json::object();
    object["name"] = ValidUtf8(displayName);
    object["defaultShareTime"] = speakerTimeSeconds;
    object["agendaOptions"] = ValidUtf8(selectedSpeakerId);
    return object;
}

std::vector<std::string> PresetBackgroundFiles(const std::wstring& programFolder, bool* found)
{
    std::vector<std::string> files;
    const std::wstring folder = programFolder + L"\\background\\";
    WIN32_FIND_DATAW data = {};
    HANDLE search = ::FindFirstFileW((folder + L"*.*").c_str(), &data);
    if (found)
        *found = search != INVALID_HANDLE_VALUE;
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L".." || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        const std::string path = WideToUtf8(folder + name);
        if (!path.empty())
            files.push_back(path);
    } while (::FindNextFileW(search, &data));
    ::FindClose(search);
    return files;
}

std::wstring ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 32768)
            return std::wstring();
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::string RoomBackgroundPath(const std::string& virtualBgDir, const std::string& bgUrl)
{
    return virtualBgDir + RoomService::BackgroundFileName(bgUrl);
}

float ScaleForClientHeight(int clientHeight)
{
    if (clientHeight <= 0)
        return 1.0f;
    return static_cast<float>(clientHeight) / 873.0f;
}

std::wstring ReplaceNumberPlaceholder(const std::wstring& text, long long number)
{
    const std::wstring digits = std::to_wstring(number);
    std::wstring out;
    out.reserve(text.size() + digits.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L'd') {
            out += digits;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
