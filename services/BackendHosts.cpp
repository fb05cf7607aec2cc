// Host configuration of the back end, web site and update server: defaults here,
// overrides in the settings store. Read on whatever thread asks (the store locks).
#include "services/BackendHosts.h"

#include <cctype>

#include "utils/Url.h"
#include "utils/Utility.h"

namespace backend_hosts {

namespace {

// A host name or IPv4 address, optionally followed by ":port"; nothing that could
// change the URL's path or authority.
bool isPlainHost(const std::string& value)
{
    // The length limit covers the whole value, port included.
    if (value.empty() || value.size() > 253)
        return false;
    // The first colon splits the value; without one, substr takes it all. A second colon lands in
    // the port and fails the digit test, and "::1" fails on its empty host.
    size_t colon = value.find(':');
    std::string host = value.substr(0, colon);
    if (host.empty())
        return false;
    for (char c : host) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'))
            return false;
    }
    if (colon != std::string::npos) {
        std::string port = value.substr(colon + 1);
        // At most five digits keeps std::stol from throwing on overflow; "99999" gets through here
        // and is refused by the range check.
        if (port.empty() || port.size() > 5)
            return false;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        }
        long n = std::stol(port);
        if (n < 1 || n > 65535)
            return false;
    }
    return true;
}

bool hasPort(const std::string& host)
{
    return host.find(':') != std::string::npos;
}

}  // namespace

// A bad value is replaced whole, never repaired: "myhost:99999" yields the default host, not
// "myhost".
std::string HostSetting(const char* key, const char* defaultHost)
{
    std::string value = Utility::getValue<std::string>(key, defaultHost);
    return isPlainHost(value) ? value : std::string(defaultHost);
}

std::string ProductionBase()
{
    return "https://" + HostSetting(kBackendHostKey, kDefaultBackendHost) + "/velmora/";
}

std::string TestBase()
{
    std::string host = HostSetting(kBackendTestHostKey, kDefaultBackendTestHost);
    return "http://" + host + (hasPort(host) ? "" : ":7001") + "/velmora/";
}

std::string WebRoot()
{
    return "https://" + HostSetting(kWebHostKey, kDefaultWebHost) + "/";
}

std::string UpdateTestRoot()
{
    std::string host = HostSetting(kUpdateTestHostKey, kDefaultUpdateTestHost);
    return "http://" + host + (hasPort(host) ? "" : ":8999") + "/";
}

// Client compares two of these texts to decide whether the token and cpuid headers go out, so
// equal origins must give equal strings. Two unusable URLs both give an empty text, which is why a
// caller must also test for empty.
std::string OriginOf(const std::string& url)
{
    Url parts;
    if (!parts.Parse(url))
        return std::string();
    const std::string& scheme = parts.GetScheme();
    if (scheme != "http" && scheme != "https")
        return std::string();
    std::string host = parts.GetHost();
    for (char& c : host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string origin = scheme + "://" + host;
    const std::string& port = parts.GetPort();
    bool defaultPort = (scheme == "http" && port == "80") || (scheme == "https" && port == "443");
    if (!port.empty() && !defaultPort)
        origin += ":" + port;
    return origin;
}

}  // namespace backend_hosts
