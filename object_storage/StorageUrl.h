/*
 * Holds a URL as separate parts that can be parsed from text, changed one by one and joined again.
 * fromString replaces all parts at once, while each setter changes a single part and leaves the
 * rest alone. toString builds the text anew from the current parts on each call, so nothing needs
 * refreshing after a change.
 */
#pragma once
#include <string>

namespace CloudStore {

// The parts of a request URL. Parsing and formatting never percent-encode: paths and
// queries are stored as the caller encoded them. Scheme and host are kept lower-case.
class StorageUrl {
public:
    StorageUrl();
    explicit StorageUrl(const std::string& text);

    void fromString(const std::string& text);
    std::string toString() const;
    std::string authority() const;

    std::string scheme() const { return m_scheme; }
    std::string userName() const { return m_userName; }
    std::string password() const { return m_password; }
    std::string host() const { return m_host; }
    const std::string& path() const { return m_path; }
    int port() const { return m_port; }
    std::string query() const { return m_query; }
    const std::string& fragment() const { return m_fragment; }

    void setScheme(const std::string& scheme);
    void setHost(const std::string& host);
    void setPath(const std::string& path) { m_path = path; }
    // Expects the query without its leading '?', which toString adds; setFragment likewise takes
    // its text without the '#'.
    void setQuery(const std::string& query) { m_query = query; }
    void setPort(int port) { m_port = port; }
    void setUserName(const std::string& name) { m_userName = name; }
    void setPassword(const std::string& password) { m_password = password; }
    void setFragment(const std::string& fragment) { m_fragment = fragment; }

private:
    void clear();
    void setAuthority(const std::string& authority);
    bool unformattable() const;

    std::string m_scheme;
    std::string m_userName;
    std::string m_password;
    std::string m_host;
    std::string m_path;
    // -1 means that no port is set.
    int m_port = -1;
    std::string m_query;
    std::string m_fragment;
};

}  // namespace CloudStore
