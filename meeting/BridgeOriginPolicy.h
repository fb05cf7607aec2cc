#pragma once
// Which pages of a web panel may use the script bridge: the page the program opened,
// after the redirects of its own load, and pages of the origins that the settings
// allow. The opened address is trusted only when it is https or a loopback test host
// (http on the network can be rewritten on the way); trust follows each redirect of
// its load only while the redirect stays https (or stays on the trusted origin), and a
// redirect anywhere else ends it for that load. A redirect is a navigation of the kind
// "other" before the opened load's first page is there (its first address report):
// once the page is there, and for a link, a form, back/forward or a reload at any time,
// a navigation is the page's (or its user's) own, and trust stays where it was.
// The engine gives a script's navigation the kind "other" too, and a page shown keeps
// running until the opened load's page replaces it: so redirects move trust only while
// the panel has shown no page yet. When the program opens an address again over a page
// (the reload after a failed load, the reconnect), trust is the opened origin, and at
// the reopened load's page it moves only to where the same address led at its first
// opening: never to where the page shown could send it. The panel feeds it what the
// engine reports of its main frame; it answers whether the current page is trusted.
// UI thread only, like the panel.
#include <string>
#include <vector>

class BridgeOriginPolicy {
public:
    // "scheme://host:port" of an absolute http or https address (scheme and host in
    // lower case, the default port written out); empty for anything else, which no
    // page is trusted with.
    static std::string OriginOf(const std::wstring& url);

    // Whether an origin (as OriginOf gives it) may be trusted as the opened address:
    // https, or http on a loopback host (127.0.0.0/8, localhost, [::1]).
    static bool MayBeOpened(const std::string& origin);

    // Further origins whose pages may use the bridge, https or not. Unless set here, they come from
    // the settings key "allowedOrigins" (origins or addresses separated by blanks,
    // commas or semicolons), read at the first use.
    static void SetAllowedOrigins(const std::vector<std::string>& origins);
    static std::vector<std::string> AllowedOrigins();
    static constexpr const char* kAllowedOriginsSetting = "allowedOrigins";

    // How a navigation came about, as the engine tells it: "other" (redirects, and what
    // scripts start), or the page's own kinds (a link, a form, back/forward, a reload).
    enum class NavigationKind { Other, PageOwn };

    // The program opens an address: until the load's first page is there, its redirects
    // (reported as navigations, or as the address of that page) may move the trusted
    // origin; over a page shown, only to where the address led at its first opening.
    void OnOpen(const std::wstring& url);
    // The main frame begins to navigate to `url`. While opening with no page shown, one
    // of the kind "other" is a redirect (over a page shown it may be that page's script,
    // and moves nothing); one of the page's own kinds ends the opening (the load it
    // opened is being replaced).
    void OnNavigation(const std::wstring& url, NavigationKind kind);
    // The main frame's document address is now `url`; the first report while opening
    // is the opened load's page, and ends the opening.
    void OnUrlChanged(const std::wstring& url);
    // The main frame's load finished (succeeded, failed or cancelled).
    void OnMainFrameLoaded();

    // The main frame's current page may use the bridge.
    bool IsCurrentPageTrusted() const;
    const std::wstring& CurrentUrl() const { return m_currentUrl; }
    // Empty when the opened address (or a redirect of it) gave no trust.
    const std::string& TrustedOrigin() const { return m_openedOrigin; }

private:
    // One more hop of the opening load: trust follows it or ends.
    void FollowRedirect(const std::string& origin);

    std::string m_openedOrigin;
    std::wstring m_openedUrl;
    bool m_opening = false;
    // The opening began with no page shown: nothing but its own load can navigate.
    bool m_redirectsMoveTrust = false;
    // An address has been reported: a page is there, and its script may run.
    bool m_pageShown = false;
    // The address of the opening that showed the first page, and the origin trust had
    // at that page (empty when none): where a reopening of that address may take it.
    std::wstring m_firstOpenedUrl;
    std::string m_firstReachedOrigin;
    std::string m_currentOrigin;
    std::wstring m_currentUrl;
};
