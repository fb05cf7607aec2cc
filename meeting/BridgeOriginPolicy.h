#pragma once
// Which pages of a web panel may use the script bridge: the page the program opened,
// after the redirects of its own load, and pages of the origins that the settings
// allow. The panel feeds it what the engine reports of its main frame; it answers
// whether the current page is trusted. UI thread only, like the panel.
#include <string>
#include <vector>

class BridgeOriginPolicy {
public:
    // "scheme://host:port" of an absolute http or https address (scheme and host in
    // lower case, the default port written out); empty for anything else, which no
    // page is trusted with.
    static std::string OriginOf(const std::wstring& url);

    // Further origins whose pages may use the bridge. Unless set here, they come from
    // the settings key "allowedOrigins" (origins or addresses separated by blanks,
    // commas or semicolons), read at the first use.
    static void SetAllowedOrigins(const std::vector<std::string>& origins);
    static std::vector<std::string> AllowedOrigins();
    static constexpr const char* kAllowedOriginsSetting = "allowedOrigins";

    // The program opens an address: until that load finishes, the origin its
    // navigations and address changes reach is the trusted one.
    void OnOpen(const std::wstring& url);
    // The main frame begins to navigate to `url`.
    void OnNavigation(const std::wstring& url);
    // The main frame's document address is now `url`.
    void OnUrlChanged(const std::wstring& url);
    // The main frame's load finished (succeeded, failed or cancelled).
    void OnMainFrameLoaded();

    // The main frame's current page may use the bridge.
    bool IsCurrentPageTrusted() const;
    const std::wstring& CurrentUrl() const { return m_currentUrl; }
    const std::string& TrustedOrigin() const { return m_openedOrigin; }

private:
    std::string m_openedOrigin;
    bool m_opening = false;
    std::string m_currentOrigin;
    std::wstring m_currentUrl;
};
