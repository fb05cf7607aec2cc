// Url: splits an absolute URL into scheme, host, port, path and query for the HTTP
// client's request tasks. A plain value object with no shared state: each task owns
// its own, on whichever thread it runs.
#include "utils/Url.h"

#include <cctype>

namespace {

bool IsSchemeChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Control characters and blanks never belong to the authority; they would let a
// caller smuggle a second header line or host name into the request.
bool IsForbiddenInAuthority(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F || c == '\\';
}

}  // namespace

Url::Url()
{
    Clear();
}

void Url::Clear()
{
    m_scheme.clear();
    m_host.clear();
    m_port.clear();
    m_path.clear();
    m_query.clear();
}

bool Url::Parse(const std::string& text)
{
    Clear();

    // A control character (a CR or LF above all) would end the request line early.
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
    }

    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    std::string scheme = text.substr(0, schemeEnd);
    for (char& c : scheme) {
        if (!IsSchemeChar(c))
            return false;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }

    // The authority runs to the first "/", "?" or "#".
    const size_t authorityBegin = schemeEnd + 3;
    size_t authorityEnd = text.find_first_of("/?#", authorityBegin);
    if (authorityEnd == std::string::npos)
        authorityEnd = text.size();
    std::string authority = text.substr(authorityBegin, authorityEnd - authorityBegin);
    for (char c : authority) {
        if (IsForbiddenInAuthority(c))
            return false;
    }

    // A user part ("user:password@") is not sent as part of the host.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);

    std::string host;
    std::string port;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos || close == 1)
            return false;
        host = authority.substr(0, close + 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return false;
            port = rest.substr(1);
        }
    } else {
        const size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string::npos)
            port = authority.substr(colon + 1);
        if (host.find('[') != std::string::npos || host.find(']') != std::string::npos)
            return false;
    }
    if (host.empty())
        return false;

    // "host:" names no port; anything else after the colon must be a port number.
    if (!port.empty()) {
        if (port.size() > 5)
            return false;
        long value = 0;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535)
            return false;
    }

    // Path and query; the fragment never reaches the server.
    std::string rest = text.substr(authorityEnd);
    const size_t hash = rest.find('#');
    if (hash != std::string::npos)
        rest.erase(hash);
    const size_t question = rest.find('?');
    std::string path = rest.substr(0, question);
    std::string query = question == std::string::npos ? std::string() : rest.substr(question + 1);
    if (path.empty())
        path = "/";

    m_scheme = std::move(scheme);
    m_host = std::move(host);
    m_port = std::move(port);
    m_path = std::move(path);
    m_query = std::move(query);
    return true;
}

bool Url::IsLoopbackHost(const std::string& host)
{
    std::string lower = host;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "localhost" || lower == "[::1]")
        return true;
    // Four dotted decimal parts; anything else (a name, a short form such as
    // "127.1", octal-looking parts) is not read as an address here.
    int parts = 0;
    int first = -1;
    size_t at = 0;
    for (;;) {
        const size_t start = at;
        int value = 0;
        while (at < lower.size() && lower[at] >= '0' && lower[at] <= '9' && at - start < 3) {
            value = value * 10 + (lower[at] - '0');
            ++at;
        }
        const size_t length = at - start;
        if (length == 0 || value > 255 || (length > 1 && lower[start] == '0'))
            return false;
        if (parts++ == 0)
            first = value;
        if (at == lower.size())
            break;
        if (lower[at] != '.' || parts == 4)
            return false;
        ++at;
    }
    return parts == 4 && first == 127;
}
