#pragma once
// A loopback fake of the operator's back end, web site and update server, for tests
// and for running the program here. It serves every path the client uses with
// realistic data, lets a test choose a scenario per path (error codes, odd bodies,
// HTTP errors, slow or dropped replies, truncated downloads) and records every request
// it receives. It listens on 127.0.0.1 only, over HTTP or HTTPS.
//
// Paths (relative to the server root; the back end's own paths also under "velmora/"):
//   POST velmora/api/meeting/login                     sign-in to a room
//   GET  velmora/api/program/getZoomKey                SDK key and client switches
//   POST velmora/api/meeting/mobileLogin               phone sign-in
//   GET  velmora/api/meeting/getAgendaListByToken      phone agenda by "token" header
//   GET  velmora/api/sysKorlavMeeting/getAgendaSelectorInfoForShare/{num}?displayName=&zoomId=
//   POST velmora/api/log/saveCrashInfo                 crash record
//   POST velmora/api/sms/sendCode                      text-message code (the key's mobileCodeUri)
//   GET  appupdate?WINDOWS=1&version=...&json=1        update check
//   GET  downloads/{name}                              installer and other files
//   GET  images/{name}                                 background images (PNG)
//   GET  web/meeting-panel/index.html                  the web panel page (meetingInfoURL)
//   GET  web/program/..., v2/login                     other pages of the web site
//   GET  web/redirect?to={address}                     302 to the address (pages that move)
// Control (for tests in another process): POST __fake/scenario, GET __fake/requests,
// POST __fake/reset, POST __fake/quit; holds: GET __fake/held (how many download holds
// were reached and let go, and under "replies" the same per route of held replies),
// POST __fake/release (lets the held download go on; with {"route": ROUTE}, the
// earliest held reply of that scenario's route).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class TestCertificateAuthority;

namespace fake_backend {

// Well-known account data of the fake.
constexpr const char* kPhoneNumber = "13800138000";   // registered phone number
constexpr const char* kPhoneCode = "246810";          // its text-message code
constexpr const char* kIssuedToken = "tk_4f7c2a9e81d34b6a";
constexpr const char* kAdminPassword = "888888";      // broadcast mode's admin password
constexpr const char* kClosedMeeting = "99999999999"; // a meeting number that fails sign-in
constexpr const char* kDefaultAesKey = "m3q8v1x6t9k2w7pz";
constexpr const char* kAppKey = "vQ3nR8sT1uW4xY7z";   // plain SDK key before enciphering
constexpr const char* kAppSecret = "Jk2Lm5Np8Qr1St4Uv7Wx0Yz3Ab6Cd9Ef";
constexpr const char* kOfferedVersion = "1.23.12001";

// What the fake does with the requests to one path.
struct Scenario {
    int status = 200;
    // Reply body as JSON (the whole envelope); empty = the fake's realistic reply.
    nlohmann::json body;
    bool hasBody = false;
    // Reply body sent as it stands (takes precedence), e.g. "<html>..." for a non-JSON reply.
    std::string rawBody;
    bool hasRawBody = false;
    std::string contentType;
    // Fields merged into (or, with a null value, removed from) the realistic reply's "data".
    nlohmann::json dataPatch;
    int delayMs = 0;         // wait before replying (a client with a shorter read time-out gives up)
    bool drop = false;       // send the status line and headers, then close without a body
    long long truncateAt = -1;  // downloads: close after this many body bytes (length announced in full)
    bool chunked = false;    // downloads: no Content-Length (size unknown to the client)
    int chunkDelayMs = 0;    // downloads: pause between 16 KB pieces
    // Downloads: byte offsets (ascending) where the body stops until the test lets it go
    // on (FakeBackend::ReleaseDownload): each is reached with every byte before it sent.
    std::vector<long long> holdAt;
    // Downloads: while held, one byte of what follows every this many ms (short of the
    // next hold), so that a client's read time-out does not end a long hold; 0 = none.
    // Held replies: see below.
    int holdTrickleMs = 0;
    // Replies held until the test lets them go (FakeBackend::ReleaseReply): every reply
    // of this scenario (holdReply), or the replies to the requests it serves with these
    // numbers (holdRequests; 1 = the first). A held reply is not begun: the client meets
    // its own read time-out (the product's client gives up after 5 s without a byte).
    // With holdTrickleMs, a JSON or HTML reply instead sends its status and headers and
    // then one blank (insignificant white space ahead of the body, chunked) every this
    // many ms while held, so that the client's read time-out does not end a long hold;
    // other replies are held before their headers all the same.
    bool holdReply = false;
    std::vector<int> holdRequests;
    int times = -1;          // how many requests it serves before the default returns; -1 = all

    static Scenario Envelope(int code, const std::string& msg, bool withMsg = true);
    static Scenario Json(nlohmann::json body, int status = 200);
    static Scenario Raw(std::string body, int status = 200, std::string contentType = "text/html");
    static Scenario Patch(nlohmann::json dataPatch);
    nlohmann::json ToJson() const;
    static Scenario FromJson(const nlohmann::json& j);
};

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent on the request line (still percent-encoded)
    std::string path;    // decoded path
    std::string route;   // path without the leading "/" (and without "velmora/")
    std::multimap<std::string, std::string> params;  // decoded query
    std::multimap<std::string, std::string> headers;
    std::string body;

    bool HasHeader(const std::string& name) const;
    std::string Header(const std::string& name) const;
    nlohmann::json ToJson() const;
};

struct Options {
    bool https = false;
    int port = 0;  // 0: any free port
    // Shared authority for HTTPS; made on the fly when null (the caller then reads it
    // through Authority()).
    std::shared_ptr<TestCertificateAuthority> authority;
    std::string aesKey = kDefaultAesKey;
    // Day of the agendas ("YYYY-M-D"); empty = today.
    std::string agendaDate;
    // Where background image URLs in replies point; empty = this server.
    std::string imageBase;
};

class FakeBackend {
public:
    FakeBackend();
    ~FakeBackend();
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    bool Start(const Options& options = Options());
    void Stop();
    bool IsRunning() const;
    int Port() const;
    // "http[s]://127.0.0.1:PORT/" and that + "velmora/".
    std::string Root() const;
    std::string BackendBase() const;
    // "127.0.0.1:PORT", the form the client's host settings take.
    std::string HostSetting() const;
    std::shared_ptr<TestCertificateAuthority> Authority() const;

    // route: a path without the leading "/" and without "velmora/", e.g.
    // "api/meeting/login", "appupdate", "downloads/x.exe"; a route ending in "*"
    // matches every route that begins with the rest.
    void SetScenario(const std::string& route, const Scenario& scenario);
    void ClearScenarios();
    // Content of downloads/{name}; a file not added gets generated bytes.
    void AddFile(const std::string& name, std::string bytes);
    static std::string GeneratedBytes(const std::string& name, size_t size);

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> RequestsTo(const std::string& route) const;
    void ClearRequests();
    // Waits until `count` requests to the route have arrived; false after timeoutMs.
    bool WaitForRequests(const std::string& route, size_t count, int timeoutMs = 5000) const;

    // Downloads held at their scenario's `holdAt` offsets. Holds are counted across
    // downloads from the start (or the last reset): WaitForDownloadHeld waits until the
    // `count`-th hold has been reached and the download waits there (false after
    // timeoutMs); ReleaseDownload lets the download held now go on (one release is kept
    // for a hold not reached yet). Stop and reset let every held download go on.
    bool WaitForDownloadHeld(size_t count, int timeoutMs = 5000) const;
    void ReleaseDownload();
    size_t DownloadHoldsReached() const;

    // Replies held by their scenario (holdReply, holdRequests), counted per route as the
    // scenario was set (the pattern itself for a route ending in "*") from the start:
    // WaitForReplyHeld waits until the `count`-th reply of the route is held, its request
    // recorded (false after timeoutMs); ReleaseReply lets the earliest reply of the route
    // that is still held go on (one release is kept for a hold not reached yet). Stop and
    // reset let every held reply go on.
    bool WaitForReplyHeld(const std::string& route, size_t count, int timeoutMs = 5000) const;
    void ReleaseReply(const std::string& route);
    size_t ReplyHoldsReached(const std::string& route) const;
    // The threads that serve requests: as many connections as this are served at once,
    // each on a thread of its own (a held reply keeps its thread).
    static size_t WorkerThreads();
    // Lets every held download and reply go on, as Stop and reset do (a test's end).
    void ReleaseHolds();

    // The realistic replies (the whole envelope), for comparisons in tests.
    nlohmann::json LoginReply() const;
    nlohmann::json ZoomKeyReply() const;
    nlohmann::json PhoneLoginReply() const;
    nlohmann::json AgendaByTokenReply() const;
    nlohmann::json AgendaSelectorReply() const;
    nlohmann::json UpdateReply() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace fake_backend
