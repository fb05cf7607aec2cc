#pragma once
// The parts of an absolute URL, as the back-end HTTP client needs them to build an
// origin and a request target:
//
//   https://user@api.example.com:8443/velmora/api/x?a=1&b=2#top
//   scheme "https", host "api.example.com", port "8443",
//   path "/velmora/api/x", query "a=1&b=2" (the user part and the fragment are dropped)
//
// Texts are narrow (UTF-8 or ASCII); nothing is percent-decoded or encoded.
#include <string>

class Url {
public:
    // An empty URL: every part empty.
    Url();

    // Splits `text`; false (and every part empty again) when it is not an absolute
    // URL "scheme://host[:port][/path][?query][#fragment]": no "://", a scheme that
    // is empty or not letters/digits/"+-.", an empty host, a port that is not 1 to
    // 65535, a blank or backslash before the path, or a control character anywhere.
    bool Parse(const std::string& text);

    // Lower case ("http", "https").
    const std::string& GetScheme() const { return m_scheme; }
    // As written; an IPv6 literal keeps its brackets ("[::1]") so that
    // scheme + "://" + host + ":" + port stays a valid origin.
    const std::string& GetHost() const { return m_host; }
    // Decimal digits, empty when the URL names no port.
    const std::string& GetPort() const { return m_port; }
    // With its leading "/"; "/" when the URL has no path.
    const std::string& GetPath() const { return m_path; }
    // Without the "?"; empty when there is none.
    const std::string& GetQuery() const { return m_query; }

    // A host that names this machine, read as an address: "localhost", an IPv4
    // address of 127.0.0.0/8 in its plain form (four decimal parts, 0 to 255, no
    // leading zeros) or "[::1]"; case is ignored. A name that only begins with "127."
    // ("127.attacker.example") is any other name.
    static bool IsLoopbackHost(const std::string& host);

private:
    void Clear();

    std::string m_scheme;
    std::string m_host;
    std::string m_port;
    std::string m_path;
    std::string m_query;
};
