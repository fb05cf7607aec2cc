// URL record of the storage client: parse and format, no encoding. Value type; any thread.
#include "object_storage/StorageUrl.h"

#include <cstdlib>

namespace CloudStore {
namespace {

// Changes only A to Z, whatever the locale; other bytes stay as they are.
std::string toLowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return s;
}

}  // namespace

StorageUrl::StorageUrl() = default;

StorageUrl::StorageUrl(const std::string& text) { fromString(text); }

void StorageUrl::clear()
{
    m_scheme.clear();
    m_userName.clear();
    m_password.clear();
    m_host.clear();
    m_path.clear();
    m_port = -1;
    m_query.clear();
    m_fragment.clear();
}

void StorageUrl::setScheme(const std::string& scheme) { m_scheme = toLowerAscii(scheme); }
void StorageUrl::setHost(const std::string& host) { m_host = toLowerAscii(host); }

void StorageUrl::fromString(const std::string& text)
{
    clear();
    if (text.empty())
        return;
    std::string s = text;
    std::string scheme;
    if (s.size() >= 3) {
        size_t pos = s.find("://");
        if (pos != std::string::npos) {
            scheme = s.substr(0, pos);
            s.erase(0, pos + 3);
        }
    }
    std::string fragment, query, path;
    // The order matters: with the fragment gone first, a '?' inside it does not start a query, and
    // with the query gone before the path search, a '/' inside it does not start a path.
    size_t pos = s.find('#');
    if (pos != std::string::npos) {
        fragment = s.substr(pos + 1);
        s.erase(pos);
    }
    pos = s.find('?');
    if (pos != std::string::npos) {
        query = s.substr(pos + 1);
        s.erase(pos);
    }
    pos = s.find('/');
    if (pos != std::string::npos) {
        path = s.substr(pos);
        s.erase(pos);
    } else {
        path = "/";
    }
    m_scheme = toLowerAscii(scheme);
    setAuthority(s);
    m_path = path;
    m_query = query;
    m_fragment = fragment;
}

// Replaces user, password, host and port together, so a part that is absent from the text is reset
// and does not keep its old value.
void StorageUrl::setAuthority(const std::string& authority)
{
    if (authority.empty()) {
        m_userName.clear();
        m_password.clear();
        m_host.clear();
        m_port = -1;
        return;
    }
    std::string userInfo, rest;
    size_t at = authority.find('@');
    if (at != std::string::npos) {
        userInfo = authority.substr(0, at);
        rest = authority.substr(at + 1);
    } else {
        rest = authority;
    }
    std::string host, portText;
    size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        host = rest.substr(0, colon);
        portText = rest.substr(colon + 1);
    } else {
        host = rest;
    }
    if (!userInfo.empty()) {
        size_t c = userInfo.find(':');
        if (c != std::string::npos) {
            m_userName = userInfo.substr(0, c);
            m_password = userInfo.substr(c + 1);
        } else {
            m_userName = userInfo;
            m_password.clear();
        }
    } else {
        m_userName.clear();
        m_password.clear();
    }
    m_host = toLowerAscii(host);
    // -1 marks "no port given"; both "h" and "h:" end up with it.
    m_port = portText.empty() ? -1 : std::atoi(portText.c_str());
}

// A URL needs a host, and a password needs a user name in front of it. If either rule is broken,
// authority() and toString() return an empty string.
bool StorageUrl::unformattable() const
{
    bool allEmpty = m_scheme.empty() && m_userName.empty() && m_password.empty() && m_host.empty() &&
                    m_path.empty() && m_query.empty() && m_fragment.empty() && m_port == -1;
    return allEmpty || m_host.empty() || (m_userName.empty() && !m_password.empty());
}

std::string StorageUrl::authority() const
{
    if (unformattable())
        return std::string();
    std::string out;
    std::string userInfo = m_userName;
    if (!m_password.empty())
        userInfo += ":" + m_password;
    if (!userInfo.empty())
        out += userInfo + "@";
    out += m_host;
    // A port that was set is written even if it is the scheme's usual one: 80 gives "h:80".
    if (m_port != -1)
        out += ":" + std::to_string(m_port);
    return out;
}

std::string StorageUrl::toString() const
{
    if (unformattable())
        return std::string();
    std::string out;
    if (!m_scheme.empty())
        out += m_scheme + "://";
    out += authority();
    out += m_path.empty() ? std::string("/") : m_path;
    if (!m_query.empty())
        out += "?" + m_query;
    if (!m_fragment.empty())
        out += "#" + m_fragment;
    return out;
}

}  // namespace CloudStore
