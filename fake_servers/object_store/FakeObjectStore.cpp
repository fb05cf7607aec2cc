// Loopback fake of the object store for tests. The object is owned by the test (or by
// FakeObjectStore.exe's main); cpp-httplib's server threads run the handlers, so every
// piece of shared state is guarded by State::mutex. Nothing here shares code with the
// client in object_storage/: the signature, CRC-64 and key decoding are its own.
#include "fake_servers/object_store/FakeObjectStore.h"

// Uploads of tens of MiB arrive in few large reads rather than thousands of 4 KiB ones.
#ifndef CPPHTTPLIB_RECV_BUFSIZ
#define CPPHTTPLIB_RECV_BUFSIZ size_t(256u * 1024u)
#endif
#include <httplib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/md5.h>
#include <openssl/pem.h>

namespace FakeStore {

// Everything the handlers and the owner share. The mutex guards the fields from stopping down.
// Those above it are set by the constructor, start() and stop() on the owner's side; handlers read
// options without the lock, which holds as long as nobody changes it while the server runs.
struct FakeObjectStore::State {
    Options options;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    bool running = false;

    mutable std::mutex mutex;
    // Signalled when a request has been recorded and when the store stops. It is mutable, like the
    // mutex, because the const wait methods use it.
    mutable std::condition_variable changed;
    bool stopping = false;
    std::deque<Fault> faults;
    std::vector<ReceivedRequest> requests;
    std::vector<StoredObject> objects;
    int64_t clockOffset = 0;
    int nextId = 0;
};

namespace {

using json = nlohmann::json;

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string base64(const unsigned char* data, size_t n)
{
    // Four characters for each started group of three bytes, plus the zero that EVP_EncodeBlock
    // appends: a 16-byte MD5 needs 4 * 6 + 1 = 25, and the resize drops the zero to leave 24.
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, static_cast<int>(n));
    out.resize(static_cast<size_t>(len));
    return out;
}

// The signature is the Base64 of the raw digest, not of its hex form: 20 bytes become 28
// characters.
std::string hmacSha1Base64(const std::string& key, const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), digest, &len);
    return base64(digest, len);
}

void md5Of(const std::string& bytes, unsigned char digest[MD5_DIGEST_LENGTH])
{
    MD5(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
}

std::string hexUpper(const unsigned char* data, size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

bool isIpv4(const std::string& host)
{
    int a, b, c, d;
    char tail;
    return std::sscanf(host.c_str(), "%d.%d.%d.%d%c", &a, &b, &c, &d, &tail) == 4;
}

// Seconds since 1970 of an RFC 1123 date ("Wed, 01 Jan 2020 00:00:00 GMT"); -1 if not one.
int64_t parseHttpDate(const std::string& text)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char day[4] = {0}, month[4] = {0}, zone[4] = {0};
    int mday, year, hour, minute, second;
    // Eight fields must be read, and the zone must be GMT. The weekday is read but not compared
    // with the date.
    if (std::sscanf(text.c_str(), "%3s, %d %3s %d %d:%d:%d %3s", day, &mday, month, &year, &hour, &minute, &second,
                    zone) != 8 ||
        std::string(zone) != "GMT")
        return -1;
    int mon = -1;
    for (int i = 0; i < 12; ++i)
        if (std::string(month) == months[i])
            mon = i;
    if (mon < 0)
        return -1;
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so January 2020 is stored as 120 and 0.
    tm.tm_year = year - 1900;
    tm.tm_mon = mon;
    tm.tm_mday = mday;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Reads the fields as UTC, whatever the machine's time zone; mktime would shift the result by
    // the local offset.
    return static_cast<int64_t>(_mkgmtime64(&tm));
}

// For example, 1577836800 gives "2020-01-01T00:00:00.000Z". The milliseconds are a fixed text
// because the input holds whole seconds.
std::string iso8601(int64_t seconds)
{
    __time64_t t = seconds;
    std::tm tm{};
    _gmtime64_s(&tm, &t);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.000Z", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// Covers what element text needs. Quotes pass unchanged, so the result is not meant for attribute
// values.
std::string xmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string errorXml(const std::string& code, const std::string& message, const std::string& requestId,
                     const std::string& extra = std::string())
{
    // code and message are escaped here, but extra goes in as ready-made XML, so callers escape
    // whatever they put in it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>\n  <Code>" + xmlEscape(code) + "</Code>\n  <Message>" +
           xmlEscape(message) + "</Message>\n  <RequestId>" + requestId + "</RequestId>\n  <HostId>fake-store.local</HostId>\n" +
           extra + "</Error>\n";
}

// Query parameters that the store signs with the resource.
const std::set<std::string>& subResources()
{
    static const std::set<std::string> names = {
        "acl",      "uploads", "uploadId", "partNumber", "versionId", "versioning", "versions", "append",
        "position", "tagging", "symlink",  "restore",    "location",  "logging",    "website",  "cors",
        "lifecycle", "delete", "security-token", "x-oss-process", "callback", "callback-var", "objectMeta",
        "response-content-type", "response-cache-control", "response-content-disposition",
        "response-content-encoding", "response-content-language", "response-expires"};
    return names;
}

std::string headerValue(const httplib::Request& req, const char* name)
{
    return req.has_header(name) ? req.get_header_value(name) : std::string();
}

// Rebuilds the text the client should have signed: method, three headers, the x-oss- headers, then
// the resource with its signed parameters. bucket and key come in decoded. The result must match
// the client's text byte for byte, so any change in order or separators here makes valid uploads
// fail.
std::string canonicalString(const httplib::Request& req, const std::string& bucket, const std::string& key,
                            const std::string& rawQuery)
{
    std::string s = req.method + "\n" + headerValue(req, "Content-MD5") + "\n" + headerValue(req, "Content-Type") +
                    "\n" + headerValue(req, "Date") + "\n";
    // The map sorts the names, as the signature requires, whatever order the headers arrived in.
    // Values of a repeated header are joined with a comma.
    std::map<std::string, std::string> oss;
    for (const auto& h : req.headers) {
        std::string name = lower(trimmed(h.first));
        if (name.rfind("x-oss-", 0) == 0) {
            std::string& v = oss[name];
            v = v.empty() ? trimmed(h.second) : v + "," + trimmed(h.second);
        }
    }
    for (const auto& h : oss)
        s += h.first + ":" + h.second + "\n";
    s += "/" + bucket + "/" + key;
    std::map<std::string, std::string> params;
    size_t pos = 0;
    while (pos <= rawQuery.size() && !rawQuery.empty()) {
        size_t amp = rawQuery.find('&', pos);
        std::string pair = rawQuery.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        size_t eq = pair.find('=');
        std::string name = percentDecode(pair.substr(0, eq));
        std::string value = eq == std::string::npos ? std::string() : percentDecode(pair.substr(eq + 1));
        // Parameters outside the list are left out of the signed text. The query
        // "uploadId=7&foo=1&partNumber=2" adds "?partNumber=2&uploadId=7": foo is dropped and the
        // rest is sorted by name.
        if (subResources().count(name))
            params[name] = value;
        if (amp == std::string::npos)
            break;
        pos = amp + 1;
    }
    bool first = true;
    for (const auto& p : params) {
        s += first ? "?" : "&";
        first = false;
        s += p.first;
        // A parameter without a value is signed as its bare name, so "?uploads" gets no equals
        // sign.
        if (!p.second.empty())
            s += "=" + p.second;
    }
    return s;
}

// These names appear in the request log and are the ones faultFromJson() accepts, so a new kind
// has to be added in both places.
const char* faultName(FaultKind kind)
{
    switch (kind) {
    case FaultKind::XmlError: return "xml";
    case FaultKind::NonXmlBody: return "nonxml";
    case FaultKind::TimeTooSkewed: return "skewed";
    case FaultKind::ServerError: return "500";
    case FaultKind::WrongCrc: return "wrongcrc";
    case FaultKind::DropConnection: return "drop";
    case FaultKind::SlowBody: return "slow";
    }
    return "";
}

// Fills a fault from the control interface's JSON. Only "kind" is required; an unknown or absent
// kind gives false and leaves fault untouched.
bool faultFromJson(const json& j, Fault& fault)
{
    static const std::map<std::string, FaultKind> kinds = {
        {"xml", FaultKind::XmlError},       {"nonxml", FaultKind::NonXmlBody},
        {"skewed", FaultKind::TimeTooSkewed}, {"500", FaultKind::ServerError},
        {"wrongcrc", FaultKind::WrongCrc},  {"drop", FaultKind::DropConnection},
        {"slow", FaultKind::SlowBody}};
    auto it = kinds.find(j.value("kind", std::string()));
    if (it == kinds.end())
        return false;
    fault.kind = it->second;
    // An "xml" fault stands for a refused request and defaults to 400, the other kinds to 500.
    // "skewed", "drop", "wrongcrc" and "slow" do not use this status.
    fault.status = j.value("status", fault.kind == FaultKind::XmlError ? 400 : 500);
    fault.code = j.value("code", std::string());
    fault.message = j.value("message", std::string());
    fault.body = j.value("body", std::string());
    fault.delayMs = j.value("delayMs", 0);
    fault.chunkBytes = j.value("chunkBytes", 1);
    fault.repeat = j.value("repeat", 1);
    fault.keyPrefix = j.value("keyPrefix", std::string());
    return true;
}

// One instance serves all worker threads at once. It holds nothing but the reference to the shared
// state; what belongs to one request lives in local variables. Methods that touch guarded fields
// take the mutex themselves, so they must not be called with it held.
class Handler {
public:
    explicit Handler(FakeObjectStore::State& state) : s(state) {}

    void handle(const httplib::Request& req, httplib::Response& res)
    {
        // Works on the raw target, not the decoded path, so an escaped "%3F" or "%2F" inside a key
        // is not mistaken for a separator.
        std::string rawPath = req.target;
        std::string rawQuery;
        size_t q = rawPath.find('?');
        if (q != std::string::npos) {
            rawQuery = rawPath.substr(q + 1);
            rawPath.erase(q);
        }
        std::string host = headerValue(req, "Host");
        std::string hostName = host.substr(0, host.find(':'));
        // An address or localhost has no room for a bucket in the host name, so the bucket is then
        // the first part of the path. Any other host carries it as its first label.
        bool pathStyle = isIpv4(hostName) || lower(hostName) == "localhost";
        // Control paths exist only under path-style hosts; with a bucket host, a key starting with
        // "__fake/" is an ordinary object. The prefix is 8 characters long, so "/__fake/objects"
        // becomes "objects".
        if (pathStyle && rawPath.rfind("/__fake/", 0) == 0) {
            control(req, res, rawPath.substr(8));
            return;
        }
        storeRequest(req, res, rawPath, rawQuery, host, hostName, pathStyle);
    }

private:
    std::string newRequestId()
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        char buf[32];
        // The counter keeps ids distinct even for requests in the same millisecond. The parts make
        // 4 + 8 + 12 = 24 characters, which fit the buffer.
        std::snprintf(buf, sizeof buf, "5FA0%08X%012llX", ++s.nextId, static_cast<unsigned long long>(nowMs()));
        return buf;
    }

    void answerError(httplib::Response& res, int status, const std::string& code, const std::string& message,
                     const std::string& requestId, const std::string& extra = std::string())
    {
        res.status = status;
        res.set_header("x-oss-request-id", requestId);
        res.set_content(errorXml(code, message, requestId, extra), "application/xml");
    }

    // Finds the oldest queued fault whose prefix fits the key and uses up one of its repeats. An
    // empty prefix fits every key.
    bool takeFault(const std::string& key, Fault& fault)
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (auto it = s.faults.begin(); it != s.faults.end(); ++it) {
            if (key.compare(0, it->keyPrefix.size(), it->keyPrefix) != 0)
                continue;
            fault = *it;
            // A repeat of 2 serves two requests and is then erased. Zero or less is not counted
            // down and stays until clearFaults(). The copy above is made first because erase
            // destroys the entry.
            if (it->repeat > 0 && --it->repeat == 0)
                s.faults.erase(it);
            return true;
        }
        return false;
    }

    // Sleeps unless the store stops first; false when it stops.
    bool pause(int ms)
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        // The wait releases the mutex, so other requests go on meanwhile. The condition also wakes
        // for each recorded request; the predicate sends it back to sleep unless the store is
        // stopping.
        return !s.changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return s.stopping; });
    }

    // Handles one request to the store: work out bucket and key, check the signature, take a
    // fault, choose one answer, then log the request. The log entry is made on every path,
    // including refusals, so tests can see what the client really sent.
    void storeRequest(const httplib::Request& req, httplib::Response& res, const std::string& rawPath,
                      const std::string& rawQuery, const std::string& host, const std::string& hostName,
                      bool pathStyle)
    {
        ReceivedRequest rec;
        rec.timeMs = nowMs();
        rec.method = req.method;
        rec.target = req.target;
        rec.host = host;
        for (const auto& h : req.headers)
            rec.headers.emplace_back(h.first, h.second);
        rec.bodySize = req.body.size();
        if (pathStyle) {
            size_t slash = rawPath.find('/', 1);
            // For "/photos/dir/a.txt" the second slash is at 7, giving the bucket "photos" and the
            // key "dir/a.txt". Splitting comes before decoding, and only the first slash after the
            // bucket counts.
            rec.bucket = percentDecode(rawPath.substr(1, slash == std::string::npos ? std::string::npos : slash - 1));
            rec.key = slash == std::string::npos ? std::string() : percentDecode(rawPath.substr(slash + 1));
        } else {
            rec.bucket = lower(hostName.substr(0, hostName.find('.')));
            rec.key = percentDecode(rawPath.size() > 1 ? rawPath.substr(1) : std::string());
        }
        // Uses the same "/bucket/key" form for both address styles, so it needs the bucket and key
        // found above.
        rec.canonicalString = canonicalString(req, rec.bucket, rec.key, rawQuery);
        std::string requestId = newRequestId();
        int64_t serverNow;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            serverNow = static_cast<int64_t>(std::time(nullptr)) + s.clockOffset;
        }

        std::string auth = headerValue(req, "Authorization");
        std::string expected = "OSS " + s.options.accessKeyId + ":" +
                               hmacSha1Base64(s.options.accessKeySecret, rec.canonicalString);
        // Worked out before any fault is applied, so the log tells whether the client signed
        // correctly even when the answer is an injected error.
        rec.signatureValid = auth == expected;

        Fault fault;
        // The fault is used up here, before the checks below. WrongCrc and SlowBody change only a
        // successful answer, so if the request is refused they are spent and logged without
        // effect.
        bool faulted = takeFault(rec.key, fault);
        if (faulted)
            rec.fault = faultName(fault.kind);
        int64_t date = parseHttpDate(headerValue(req, "Date"));

        // The order of these branches decides which error wins. Injected errors come first, then
        // the clock, the method, the date, the key id, the signature and the names; an upload is
        // stored only when all of them pass.
        if (faulted && fault.kind == FaultKind::XmlError) {
            answerError(res, fault.status, fault.code.empty() ? "InvalidArgument" : fault.code,
                        fault.message.empty() ? "Injected error." : fault.message, requestId);
        } else if (faulted && fault.kind == FaultKind::NonXmlBody) {
            res.status = fault.status;
            res.set_header("x-oss-request-id", requestId);
            res.set_content(fault.body, "text/html");
        } else if (faulted && fault.kind == FaultKind::ServerError) {
            answerError(res, fault.status, "InternalError", "We encountered an internal error. Please try again.",
                        requestId);
        } else if (faulted && fault.kind == FaultKind::DropConnection) {
            res.status = 200;
            res.set_header("x-oss-request-id", requestId);
            // Promises 100 bytes and then delivers none: the client gets status 200 and the
            // headers, and the connection ends before the body.
            res.set_content_provider(100, "application/xml", [](size_t, size_t, httplib::DataSink&) { return false; });
        } else if ((faulted && fault.kind == FaultKind::TimeTooSkewed) ||
                   (date >= 0 && std::llabs(date - serverNow) > s.options.maxSkewSeconds)) {
            // Sent for an injected fault or for a clock too far off; a difference equal to the
            // limit is still accepted. A missing or unreadable date skips the clock test, and an
            // injected fault then leaves RequestTime empty. A limit of 900 seconds is reported as
            // 900000 milliseconds.
            answerError(res, 403, "RequestTimeTooSkewed",
                        "The difference between the request time and the current time is too large.", requestId,
                        "  <RequestTime>" + (date >= 0 ? iso8601(date) : std::string()) + "</RequestTime>\n  <ServerTime>" +
                            iso8601(serverNow) + "</ServerTime>\n  <MaxAllowedSkewMilliseconds>" +
                            std::to_string(s.options.maxSkewSeconds * 1000LL) + "</MaxAllowedSkewMilliseconds>\n");
        } else if (req.method != "PUT") {
            answerError(res, 405, "MethodNotAllowed", "The specified method is not allowed against this resource.",
                        requestId);
        } else if (date < 0) {
            answerError(res, 403, "AccessDenied", "OSS authentication requires a valid Date.", requestId);
        } else if (auth.rfind("OSS " + s.options.accessKeyId + ":", 0) != 0) {
            // The key id is compared before the signature so that a wrong id and a wrong secret
            // get different errors. A missing Authorization header ends here too.
            answerError(res, 403, "InvalidAccessKeyId", "The OSS Access Key Id you provided does not exist in our records.",
                        requestId);
        } else if (!rec.signatureValid) {
            // Returns the text the signature was computed from, so it can be compared with the
            // client's own. It may contain "&" from the query, hence the escaping.
            answerError(res, 403, "SignatureDoesNotMatch", "The request signature we calculated does not match the signature you provided.",
                        requestId, "  <StringToSign>" + xmlEscape(rec.canonicalString) + "</StringToSign>\n");
        } else if (rec.bucket.empty() || rec.key.empty()) {
            answerError(res, 400, "InvalidObjectName", "The specified object is not valid.", requestId);
        } else {
            unsigned char digest[MD5_DIGEST_LENGTH];
            md5Of(req.body, digest);
            std::string contentMd5 = headerValue(req, "Content-MD5");
            // The header is optional. When present it must be the Base64 of the body's MD5, or
            // nothing is stored.
            if (!contentMd5.empty() && contentMd5 != base64(digest, MD5_DIGEST_LENGTH)) {
                answerError(res, 400, "InvalidDigest", "The Content-MD5 you specified is not valid.", requestId);
            } else {
                StoredObject obj;
                obj.bucket = rec.bucket;
                obj.key = rec.key;
                obj.body = req.body;
                obj.contentType = headerValue(req, "Content-Type");
                obj.eTag = hexUpper(digest, MD5_DIGEST_LENGTH);
                obj.crc64 = fakeCrc64(req.body);
                uint64_t answeredCrc = obj.crc64;
                if (faulted && fault.kind == FaultKind::WrongCrc)
                    answeredCrc += 1;
                res.status = 200;
                res.set_header("x-oss-request-id", requestId);
                res.set_header("ETag", "\"" + obj.eTag + "\"");
                res.set_header("x-oss-hash-crc64ecma", std::to_string(answeredCrc));
                res.set_header("x-oss-version-id", "CAEQ" + requestId);
                res.set_header("Content-MD5", base64(digest, MD5_DIGEST_LENGTH));
                if (faulted && fault.kind == FaultKind::SlowBody) {
                    // The server asks for the body after this method has returned, when fault no
                    // longer exists, so the text is held by a shared pointer that the callback
                    // keeps.
                    auto body = std::make_shared<std::string>(fault.body.empty() ? std::string("slow") : fault.body);
                    int delay = fault.delayMs;
                    // At least one byte per piece: a size of zero would make no progress. The
                    // brackets around std::max keep a macro of that name from windows.h out of the
                    // way.
                    size_t chunk = static_cast<size_t>((std::max)(1, fault.chunkBytes));
                    res.set_content_provider(body->size(), "text/plain",
                                             [this, body, delay, chunk](size_t offset, size_t length, httplib::DataSink& sink) {
                                                 // The first piece at once, then a pause before each next one.
                                                 if (offset > 0 && !pause(delay))
                                                     return false;
                                                 // length is what remains, so the last piece may be
                                                 // shorter. "slow" with one byte per piece and a
                                                 // delay of 100 ms takes four writes and three
                                                 // pauses, about 300 ms.
                                                 size_t n = (std::min)(chunk, length);
                                                 return sink.write(body->data() + offset, n);
                                             });
                }
                // This lock ends with the enclosing block. It has to, because the same mutex,
                // which is not recursive, is taken again below.
                std::lock_guard<std::mutex> lock(s.mutex);
                auto same = std::find_if(s.objects.begin(), s.objects.end(), [&](const StoredObject& o) {
                    return o.bucket == obj.bucket && o.key == obj.key;
                });
                if (same != s.objects.end())
                    s.objects.erase(same);
                // A repeated upload replaces the earlier object and moves to the end, so there is
                // one entry per bucket and key and the newest comes last.
                s.objects.push_back(std::move(obj));
            }
        }
        rec.status = res.status;
        std::lock_guard<std::mutex> lock(s.mutex);
        // Numbers start at 1 and follow the order in which requests were logged, which can differ
        // from arrival when several run at once; timeMs holds the time of arrival.
        rec.sequence = static_cast<int>(s.requests.size()) + 1;
        s.requests.push_back(std::move(rec));
        // Wakes both waitForRequests() and waitForObjects(): the object was stored above without a
        // signal of its own. The body has not been sent yet, so a slow or dropped reply is already
        // counted.
        s.changed.notify_all();
    }

    // The side door for tests in another process. These calls are not logged as requests and take
    // no faults.
    void control(const httplib::Request& req, httplib::Response& res, const std::string& what)
    {
        if (what == "requests") {
            json list = json::array();
            std::lock_guard<std::mutex> lock(s.mutex);
            for (const auto& r : s.requests) {
                json headers = json::object();
                for (const auto& h : r.headers)
                    headers[h.first] = h.second;
                list.push_back({{"sequence", r.sequence}, {"timeMs", r.timeMs}, {"method", r.method},
                                {"target", r.target}, {"bucket", r.bucket}, {"key", r.key}, {"headers", headers},
                                {"bodySize", r.bodySize}, {"signatureValid", r.signatureValid},
                                {"status", r.status}, {"fault", r.fault}});
            }
            res.set_content(list.dump(), "application/json");
        } else if (what == "objects") {
            json list = json::array();
            std::lock_guard<std::mutex> lock(s.mutex);
            // The checksum goes out as text because many JSON readers keep numbers as doubles,
            // which are exact only up to 2^53.
            for (const auto& o : s.objects)
                list.push_back({{"bucket", o.bucket}, {"key", o.key}, {"size", o.body.size()},
                                {"crc64", std::to_string(o.crc64)}, {"contentType", o.contentType}, {"eTag", o.eTag}});
            res.set_content(list.dump(), "application/json");
        } else if (what == "object") {
            std::string bucket = req.get_param_value("bucket");
            std::string key = req.get_param_value("key");
            std::lock_guard<std::mutex> lock(s.mutex);
            for (const auto& o : s.objects)
                if (o.bucket == bucket && o.key == key) {
                    res.set_content(o.body, "application/octet-stream");
                    return;
                }
            res.status = 404;
        } else if (what == "fault" && req.method == "POST") {
            Fault fault;
            // With exceptions switched off, malformed JSON comes back as a discarded value and is
            // answered with 400.
            json j = json::parse(req.body, nullptr, false);
            if (j.is_discarded() || !faultFromJson(j, fault)) {
                res.status = 400;
                return;
            }
            std::lock_guard<std::mutex> lock(s.mutex);
            s.faults.push_back(fault);
        } else if (what == "clock" && req.method == "POST") {
            std::lock_guard<std::mutex> lock(s.mutex);
            // The offset is in seconds and replaces the old one rather than adding to it. A
            // missing parameter reads as 0, which puts the clock right again.
            s.clockOffset = std::atoll(req.get_param_value("offset").c_str());
        } else if (what == "quit" && req.method == "POST") {
            res.set_content("bye", "text/plain");
            // Runs on a thread of its own so that this handler can return and its reply be sent
            // without waiting for the shutdown.
            std::thread([server = s.server.get()] { server->stop(); }).detach();
        } else {
            // A known name sent with the wrong method, such as GET for "quit", ends here as well.
            res.status = 404;
        }
    }

    FakeObjectStore::State& s;
};

}  // namespace

// Undoes URL escaping: "a%20b" becomes "a b". A percent sign without two hex digits after it is
// kept as it stands, and "+" is not turned into a space.
std::string percentDecode(const std::string& text)
{
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            // For "%2F" this is 2 * 16 + 15 = 47, the slash. The index then skips the two digits,
            // so the decoded character is not decoded a second time.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Table-driven CRC-64 that takes the lowest bit first. The register starts with all bits set and
// is inverted at the end, so empty input gives 0.
uint64_t fakeCrc64(const std::string& bytes)
{
    // Built on the first call; C++ guarantees that a local static is initialised once even when
    // several server threads arrive together.
    static const auto table = [] {
        std::array<uint64_t, 256> t{};
        for (uint64_t i = 0; i < 256; ++i) {
            uint64_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ ((c & 1) ? 0xC96C5795D7870F42ULL : 0);
            t[i] = c;
        }
        return t;
    }();
    uint64_t crc = ~0ULL;
    for (unsigned char b : bytes)
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

FakeObjectStore::FakeObjectStore(const Options& options) : m_state(std::make_shared<State>())
{
    m_state->options = options;
    // Copied out of the options because tests may change the offset while the server runs, and
    // this copy is guarded by the mutex.
    m_state->clockOffset = options.clockOffsetSeconds;
}

FakeObjectStore::~FakeObjectStore() { stop(); }

// Returns once the server is accepting connections, so a client may connect straight away. A
// second call while running does nothing and returns true; false means an unusable certificate or
// key, or a port that could not be bound.
bool FakeObjectStore::start()
{
    State& s = *m_state;
    if (s.running)
        return true;
    // HTTPS needs both texts; with either one empty the store serves plain HTTP, matching what
    // tls() reports.
    if (!s.options.tlsCertPem.empty() && !s.options.tlsKeyPem.empty()) {
        BIO* certBio = BIO_new_mem_buf(s.options.tlsCertPem.data(), static_cast<int>(s.options.tlsCertPem.size()));
        BIO* keyBio = BIO_new_mem_buf(s.options.tlsKeyPem.data(), static_cast<int>(s.options.tlsKeyPem.size()));
        X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        BIO_free(certBio);
        BIO_free(keyBio);
        if (cert && key)
            s.server = std::make_unique<httplib::SSLServer>(cert, key);
        // The server context holds its own references to the certificate and key, so these are
        // released on success and failure alike.
        X509_free(cert);
        EVP_PKEY_free(key);
        if (!s.server || !s.server->is_valid()) {
            s.server.reset();
            return false;
        }
    } else {
        s.server = std::make_unique<httplib::Server>();
    }
    // The routes share ownership of the handler, which therefore lives until stop() destroys the
    // server, and that includes bodies still being sent.
    auto handler = std::make_shared<Handler>(s);
    auto route = [handler](const httplib::Request& req, httplib::Response& res) { handler->handle(req, res); };
    // The methods all lead to one handler, so that a wrong one gets the store's own 405 answer and
    // a log entry rather than the library's 404.
    s.server->Get(".*", route);
    s.server->Put(".*", route);
    s.server->Post(".*", route);
    s.server->Delete(".*", route);
    s.server->Patch(".*", route);
    s.server->Options(".*", route);
    s.server->set_keep_alive_timeout(5);
    // Clients keep their connections open between requests: every one holds a thread.
    s.server->new_task_queue = [] { return new httplib::ThreadPool(64); };
    if (s.options.port > 0) {
        if (!s.server->bind_to_port("127.0.0.1", s.options.port))
            return false;
        s.port = s.options.port;
    } else {
        // Port 0 lets the system pick a free one, which port() and endpoint() then report.
        s.port = s.server->bind_to_any_port("127.0.0.1");
        if (s.port <= 0)
            return false;
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Left set by an earlier stop(); unless cleared, a slow body would break off at its first
        // pause after a restart.
        s.stopping = false;
    }
    httplib::Server* server = s.server.get();
    // Set when the listen call returns, so the loop below also ends if the server fails at once
    // and is_running() does not become true.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    s.thread = std::thread([server, finished] {
        server->listen_after_bind();
        *finished = true;
    });
    // stop() before the server runs would be lost and leave it listening for ever.
    while (!server->is_running() && !*finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s.running = true;
    return true;
}

// Blocks until the listening thread ends, for instance after a "quit" request. stop() is still
// needed afterwards to release the server.
void FakeObjectStore::wait()
{
    if (m_state->thread.joinable())
        m_state->thread.join();
}

// Can be called more than once, and the destructor relies on that. Recorded requests and stored
// objects stay readable afterwards.
void FakeObjectStore::stop()
{
    State& s = *m_state;
    if (!s.server)
        return;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Must come before the join: a worker pausing in a slow body wakes and gives up, where
        // otherwise the join would wait for its delay to run out.
        s.stopping = true;
    }
    s.changed.notify_all();
    s.server->stop();
    if (s.thread.joinable())
        s.thread.join();
    // Destroyed after the join because the listening thread uses this server through a raw
    // pointer.
    s.server.reset();
    s.running = false;
}

int FakeObjectStore::port() const { return m_state->port; }

bool FakeObjectStore::tls() const
{
    return !m_state->options.tlsCertPem.empty() && !m_state->options.tlsKeyPem.empty();
}

std::string FakeObjectStore::endpoint() const
{
    return std::string(tls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

// Faults are tried in the order they were pushed, and each applies to later requests whose key
// fits its prefix.
void FakeObjectStore::pushFault(const Fault& fault)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->faults.push_back(fault);
}

void FakeObjectStore::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->faults.clear();
}

// Shifts the time that request dates are compared with. Beyond maxSkewSeconds in either direction,
// a correctly dated request is refused as too skewed.
void FakeObjectStore::setClockOffset(int64_t seconds)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->clockOffset = seconds;
}

// Returns a copy, so the caller can read it without the lock while requests keep arriving.
std::vector<ReceivedRequest> FakeObjectStore::requests() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->requests;
}

std::vector<StoredObject> FakeObjectStore::objects() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->objects;
}

// Copies the object, body included, into out; out is left unchanged when there is no such object.
bool FakeObjectStore::object(const std::string& bucket, const std::string& key, StoredObject& out) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    for (const auto& o : m_state->objects)
        if (o.bucket == bucket && o.key == key) {
            out = o;
            return true;
        }
    return false;
}

// count is the total since the store was made, not the number of new requests, so the call returns
// at once if that many are already logged. False means the time ran out.
bool FakeObjectStore::waitForRequests(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_state->requests.size() >= count; });
}

// Counts distinct objects: uploading the same bucket and key again does not raise the number, so
// use waitForRequests() to wait for an overwrite.
bool FakeObjectStore::waitForObjects(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_state->objects.size() >= count; });
}

}  // namespace FakeStore
