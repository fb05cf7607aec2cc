#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

namespace CloudStore {

enum HttpMethod : int32_t {
    Get = 0,
    Head = 1,
    Post = 2,
    Put = 3,
    Delete = 4,
    Connect = 5,
    Options = 6,
    Patch = 7,
    Trace = 8,
};

enum HttpScheme : int32_t {
    HttpSchemeHttp = 0,
    HttpSchemeHttps = 1,
};

// Wire name of a method ("GET", "PUT", ...); "GET" for a value outside the table.
const char* httpMethodName(HttpMethod method);
std::string httpSchemeName(HttpScheme scheme);

// Well-known header names, used instead of literals throughout the client.
namespace Http {
inline constexpr const char* ACCEPT = "Accept";
inline constexpr const char* ACCEPT_CHARSET = "Accept-Charset";
inline constexpr const char* ACCEPT_ENCODING = "Accept-Encoding";
inline constexpr const char* ACCEPT_LANGUAGE = "Accept-Language";
inline constexpr const char* AUTHORIZATION = "Authorization";
inline constexpr const char* CACHE_CONTROL = "Cache-Control";
inline constexpr const char* CONTENT_DISPOSITION = "Content-Disposition";
inline constexpr const char* CONTENT_ENCODING = "Content-Encoding";
inline constexpr const char* CONTENT_LENGTH = "Content-Length";
inline constexpr const char* CONTENT_MD5 = "Content-MD5";
inline constexpr const char* CONTENT_RANGE = "Content-Range";
inline constexpr const char* CONTENT_TYPE = "Content-Type";
inline constexpr const char* DATE = "Date";
inline constexpr const char* EXPECT = "Expect";
inline constexpr const char* EXPIRES = "Expires";
inline constexpr const char* ETAG = "ETag";
inline constexpr const char* LAST_MODIFIED = "Last-Modified";
inline constexpr const char* RANGE = "Range";
inline constexpr const char* USER_AGENT = "User-Agent";
}  // namespace Http

// Header-name order: byte by byte after lower-casing in the "C" locale, bytes taken as
// signed, so a name and its capitalised form are one key.
struct headerNameLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; ++i) {
            int x = lower(static_cast<signed char>(a[i]));
            int y = lower(static_cast<signed char>(b[i]));
            if (x != y)
                return x < y;
        }
        return a.size() < b.size();
    }
    static int lower(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
};

// Insert with operator[] or setHeader-like code: the first spelling of a name is kept,
// later inserts in other letter case only replace the value.
using HeaderCollection = std::map<std::string, std::string, headerNameLess>;
using ParameterCollection = std::map<std::string, std::string>;

using IOStreamPtr = std::shared_ptr<std::iostream>;
using IOStreamFactory = std::function<IOStreamPtr()>;

// (bytes of this step, bytes so far, total or -1, user data)
using TransferProgressHandler = std::function<void(size_t, int64_t, int64_t, void*)>;
struct TransferProgress {
    TransferProgressHandler handler;
    void* userData = nullptr;
};

}  // namespace CloudStore
