// BridgeOriginPolicy: the origin check of the script bridge. One per web panel
// control, owned by it; UI thread only. The allowed-origins list is process-wide.
#include "meeting/BridgeOriginPolicy.h"

#include <algorithm>
#include <mutex>

#include "utils/TextFunctions.h"
#include "utils/Url.h"
#include "utils/Utility.h"

namespace {

std::mutex g_allowedLock;
bool g_allowedKnown = false;
std::vector<std::string> g_allowed;

std::string LowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// An entry of the setting as an origin: a whole address or an origin alone.
std::string NormaliseEntry(const std::string& entry)
{
    return BridgeOriginPolicy::OriginOf(Utf8ToWide(entry));
}

// 127.0.0.0/8 written as four decimal parts.
bool IsLoopbackIPv4(const std::string& host)
{
    if (host.compare(0, 4, "127.") != 0)
        return false;
    int parts = 0;
    size_t at = 0;
    while (at <= host.size()) {
        const size_t dot = host.find('.', at);
        const std::string part = host.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        if (dot == std::string::npos)
            break;
        at = dot + 1;
    }
    return parts == 4;
}

std::vector<std::string> ParseList(const std::string& text)
{
    std::vector<std::string> out;
    std::string item;
    auto flush = [&]() {
        const std::string origin = NormaliseEntry(item);
        if (!origin.empty())
            out.push_back(origin);
        item.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == ',' || c == ';' || c == '\t' || c == '\r' || c == '\n')
            flush();
        else
            item += c;
    }
    flush();
    return out;
}

}  // namespace

std::string BridgeOriginPolicy::OriginOf(const std::wstring& url)
{
    Url parsed;
    if (!parsed.Parse(WideToUtf8(url)))
        return std::string();
    const std::string scheme = LowerAscii(parsed.GetScheme());
    std::string port = parsed.GetPort();
    if (scheme == "http") {
        if (port.empty())
            port = "80";
    } else if (scheme == "https") {
        if (port.empty())
            port = "443";
    } else {
        return std::string();
    }
    // "0080" and "80" are one port.
    port = std::to_string(std::stoi(port));
    return scheme + "://" + LowerAscii(parsed.GetHost()) + ":" + port;
}

bool BridgeOriginPolicy::MayBeOpened(const std::string& origin)
{
    if (origin.compare(0, 8, "https://") == 0)
        return true;
    if (origin.compare(0, 7, "http://") != 0)
        return false;
    // "http://host:port", the host in lower case (an IPv6 literal in brackets).
    const std::string host = origin.substr(7, origin.rfind(':') - 7);
    return host == "localhost" || host == "[::1]" || IsLoopbackIPv4(host);
}

void BridgeOriginPolicy::SetAllowedOrigins(const std::vector<std::string>& origins)
{
    std::vector<std::string> normalised;
    for (const std::string& origin : origins) {
        const std::string one = NormaliseEntry(origin);
        if (!one.empty())
            normalised.push_back(one);
    }
    std::lock_guard<std::mutex> lock(g_allowedLock);
    g_allowed = normalised;
    g_allowedKnown = true;
}

std::vector<std::string> BridgeOriginPolicy::AllowedOrigins()
{
    std::lock_guard<std::mutex> lock(g_allowedLock);
    if (!g_allowedKnown) {
        g_allowed = ParseList(Utility::getValue<std::string>(kAllowedOriginsSetting, std::string()));
        g_allowedKnown = true;
    }
    return g_allowed;
}

void BridgeOriginPolicy::OnOpen(const std::wstring& url)
{
    const std::string origin = OriginOf(url);
    m_openedOrigin = MayBeOpened(origin) ? origin : std::string();
    m_openedUrl = url;
    m_opening = true;
    // A page shown runs on until the opened load's page replaces it, and the engine gives
    // what its script starts the same kind as a redirect: while there is one, no
    // navigation can be told to be the opened load's own.
    m_redirectsMoveTrust = !m_pageShown;
}

void BridgeOriginPolicy::OnNavigation(const std::wstring& url, NavigationKind kind)
{
    if (!m_opening)
        return;  // the page's own navigation: trust stays where it is
    // A redirect of the opened address is checked like the address itself. A link, a
    // form, back/forward or a reload is no redirect, whatever the page (the one still
    // shown, or the one just opened): the opened load is over, and the page it leads to
    // is trusted only on the trusted origin or an allowed one.
    if (kind != NavigationKind::Other)
        m_opening = false;
    else if (m_redirectsMoveTrust)
        FollowRedirect(OriginOf(url));
    // Over a page shown, "other" may be that page's script: it neither moves nor ends
    // trust, and the opening goes on (the opened load's page is judged on its own).
}

void BridgeOriginPolicy::OnUrlChanged(const std::wstring& url)
{
    m_currentUrl = url;
    m_currentOrigin = OriginOf(url);
    m_pageShown = true;
    if (!m_opening)
        return;
    m_opening = false;
    // The opened load's page is there. An engine that reports a redirect only through
    // this address: the same check. What the page does from here on is its own.
    if (m_redirectsMoveTrust) {
        FollowRedirect(m_currentOrigin);
        m_firstOpenedUrl = m_openedUrl;
        m_firstReachedOrigin = m_openedOrigin;
        return;
    }
    // Opened again over a page: this report may be of a page the old one sent itself
    // to (or of the old one itself). Trust goes only where this address went before,
    // with nothing else able to navigate; anywhere else it stays on the opened origin.
    if (!m_firstReachedOrigin.empty() && m_openedUrl == m_firstOpenedUrl && m_currentOrigin == m_firstReachedOrigin)
        m_openedOrigin = m_firstReachedOrigin;
}

void BridgeOriginPolicy::FollowRedirect(const std::string& origin)
{
    if (m_openedOrigin.empty() || origin == m_openedOrigin)
        return;  // no trust to move, or it stays where it is
    // Only https keeps it: a redirect to http (even to a loopback host) ends it.
    if (origin.compare(0, 8, "https://") == 0)
        m_openedOrigin = origin;
    else
        m_openedOrigin.clear();
}

void BridgeOriginPolicy::OnMainFrameLoaded()
{
    m_opening = false;
}

bool BridgeOriginPolicy::IsCurrentPageTrusted() const
{
    if (m_currentOrigin.empty())
        return false;
    if (m_currentOrigin == m_openedOrigin)
        return true;
    const std::vector<std::string> allowed = AllowedOrigins();
    return std::find(allowed.begin(), allowed.end(), m_currentOrigin) != allowed.end();
}
