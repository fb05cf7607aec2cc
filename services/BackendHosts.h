#pragma once
// Where the back end, the product web site and the update server live. The host
// names are configuration: each has a built-in default here and a settings key
// ("cfg.json") that overrides it. A value is "host" or "host:port"; without a port
// the scheme's default applies (production and web site: HTTPS on 443; test back
// end: HTTP on 7001; test update server: HTTP on 8999).
#include <string>

namespace backend_hosts {

// Settings keys.
constexpr const char* kBackendHostKey = "BackendHost";          // production back end
constexpr const char* kBackendTestHostKey = "BackendTestHost";  // test back end ("debug" > 0)
constexpr const char* kWebHostKey = "WebHost";                  // product web site, update check
constexpr const char* kUpdateTestHostKey = "UpdateTestHost";    // test update server ("test" != 0)

// Built-in defaults.
constexpr const char* kDefaultBackendHost = "meeting.velmora.cn";
constexpr const char* kDefaultBackendTestHost = "test.velmora.cn";
constexpr const char* kDefaultWebHost = "www.velmora.cn";
constexpr const char* kDefaultUpdateTestHost = "test.velmora.cn";

// "https://<host>/velmora/"
std::string ProductionBase();
// "http://<host>:7001/velmora/" (the port from the setting when it names one)
std::string TestBase();
// "https://<host>/": the product web site's root
std::string WebRoot();
// "http://<host>:8999/": the test update server's root
std::string UpdateTestRoot();

// The host value read from the settings store, or the default when the key is absent
// or holds something that is not a plain host[:port].
std::string HostSetting(const char* key, const char* defaultHost);

// "scheme://host[:port]" of an absolute URL, with the scheme's default port left out;
// empty when it is not an http or https URL.
std::string OriginOf(const std::string& url);

}  // namespace backend_hosts
