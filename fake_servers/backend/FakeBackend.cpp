// FakeBackend: loopback fake of the back end, web site and update server. Owned by
// the test (or FakeBackend.exe) that starts it. The server runs on its own thread and
// answers on cpp-httplib's worker threads; scenarios, files and the request record
// are guarded by one lock.
#include "fake_servers/backend/FakeBackend.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fake_servers/backend/FakeBackendData.h"
#include "fake_servers/common/TestCertificateAuthority.h"
#include "utils/Utility.h"

using nlohmann::json;

namespace fake_backend {

// ----------------------------------------------------------------------------------
// Scenario and RecordedRequest
// ----------------------------------------------------------------------------------

Scenario Scenario::Envelope(int code, const std::string& msg, bool withMsg)
{
    // Without msg the key is absent from the body, not empty, so a reply that lacks the field can
    // be played as well.
    Scenario s;
    s.body = {{"code", code}};
    if (withMsg)
        s.body["msg"] = msg;
    s.hasBody = true;
    return s;
}

// Replaces the built-in reply as a whole. hasBody marks it, not the content, so a JSON null is a
// body too and is sent as the text null.
Scenario Scenario::Json(json body, int status)
{
    Scenario s;
    s.body = std::move(body);
    s.hasBody = true;
    s.status = status;
    return s;
}

// Reply() looks at the raw body before the JSON one, and hasRawBody lets an empty text be sent as
// an empty reply. An empty contentType becomes text/plain there.
Scenario Scenario::Raw(std::string body, int status, std::string contentType)
{
    Scenario s;
    s.rawBody = std::move(body);
    s.hasRawBody = true;
    s.status = status;
    s.contentType = std::move(contentType);
    return s;
}

// Keeps the built-in reply and has Reply() merge dataPatch into its "data" object. It takes effect
// on routes answered by DefaultReply(), and a body set in the same scenario wins over it.
Scenario Scenario::Patch(json dataPatch)
{
    Scenario s;
    s.dataPatch = std::move(dataPatch);
    return s;
}

// The optional fields are written only when set. FromJson() reads a missing key as the default, so
// what is written here reads back as the same scenario.
json Scenario::ToJson() const
{
    json j = {{"status", status},   {"delayMs", delayMs},   {"drop", drop},
              {"truncateAt", truncateAt}, {"chunked", chunked}, {"chunkDelayMs", chunkDelayMs},
              {"times", times}};
    if (!holdAt.empty())
        j["holdAt"] = holdAt;
    if (holdTrickleMs > 0)
        j["holdTrickleMs"] = holdTrickleMs;
    if (holdReply)
        j["holdReply"] = true;
    if (!holdRequests.empty())
        j["holdRequests"] = holdRequests;
    if (hasBody)
        j["body"] = body;
    if (hasRawBody)
        j["rawBody"] = rawBody;
    if (!contentType.empty())
        j["contentType"] = contentType;
    if (!dataPatch.is_null())
        j["dataPatch"] = dataPatch;
    return j;
}

// Expects an object: value() of the JSON library throws on anything else, which is why
// HandleControl() checks first. Entries of the hold lists that are not integers are skipped.
Scenario Scenario::FromJson(const json& j)
{
    Scenario s;
    s.status = j.value("status", 200);
    if (j.contains("body")) {
        s.body = j["body"];
        s.hasBody = true;
    }
    if (j.contains("rawBody")) {
        s.rawBody = j["rawBody"].get<std::string>();
        s.hasRawBody = true;
    }
    s.contentType = j.value("contentType", std::string());
    if (j.contains("dataPatch"))
        s.dataPatch = j["dataPatch"];
    s.delayMs = j.value("delayMs", 0);
    s.drop = j.value("drop", false);
    // -1 means no cut. 0 is a real cut, before the first byte, so ServeDownload() tests for >= 0.
    s.truncateAt = j.value("truncateAt", -1LL);
    s.chunked = j.value("chunked", false);
    s.chunkDelayMs = j.value("chunkDelayMs", 0);
    // TakeScenario() counts down only from a positive number, so -1 and 0 both leave the scenario
    // in place until it is replaced or cleared.
    s.times = j.value("times", -1);
    if (j.contains("holdAt") && j["holdAt"].is_array()) {
        for (const auto& at : j["holdAt"]) {
            if (at.is_number_integer())
                s.holdAt.push_back(at.get<long long>());
        }
    }
    s.holdTrickleMs = j.value("holdTrickleMs", 0);
    s.holdReply = j.value("holdReply", false);
    if (j.contains("holdRequests") && j["holdRequests"].is_array()) {
        for (const auto& n : j["holdRequests"]) {
            if (n.is_number_integer())
                s.holdRequests.push_back(n.get<int>());
        }
    }
    return s;
}

// Tells a header that was sent empty from one that was not sent, which Header() cannot: it returns
// an empty string for both. Names compare without regard to case, as HTTP wants.
bool RecordedRequest::HasHeader(const std::string& name) const
{
    for (const auto& h : headers) {
        if (_stricmp(h.first.c_str(), name.c_str()) == 0)
            return true;
    }
    return false;
}

std::string RecordedRequest::Header(const std::string& name) const
{
    for (const auto& h : headers) {
        if (_stricmp(h.first.c_str(), name.c_str()) == 0)
            return h.second;
    }
    return std::string();
}

json RecordedRequest::ToJson() const
{
    // Headers become an array of [name, value] pairs, which has room for a name that comes twice.
    // The parameters below become an object, where a repeated name would keep its last value.
    json h = json::array();
    for (const auto& e : headers)
        h.push_back({e.first, e.second});
    json p = json::object();
    for (const auto& e : params)
        p[e.first] = e.second;
    return {{"method", method}, {"target", target}, {"path", path}, {"route", route},
            {"params", p},      {"headers", h},     {"body", body}};
}

// ----------------------------------------------------------------------------------
// Server
// ----------------------------------------------------------------------------------

struct FakeBackend::Impl {
    Options options;
    // Either handed in with the options or made by Start(). Stop() leaves it in place, so
    // Authority() still returns it afterwards.
    std::shared_ptr<TestCertificateAuthority> authority;
    // The listening thread uses this object through a raw pointer, so it may be replaced or reset
    // only after that thread is joined.
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    bool https = false;

    // Guards the scenarios, the served counts, the files, the requests, the hold counters and
    // `stopping`. The options, the port and the https flag are not under it: Start() writes them
    // before the listening thread exists.
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    // Keyed by route, or by a prefix ending in '*'. The map's order decides which of several
    // matching prefixes TakeScenario() picks.
    std::map<std::string, Scenario> scenarios;
    // Requests served by each route's scenario since it was set (held replies are named
    // by these numbers).
    std::map<std::string, int> served;
    std::map<std::string, std::string> files;
    std::vector<RecordedRequest> requests;
    // Download holds (Scenario::holdAt): the holds reached and the releases given since
    // the start; a download at the n-th hold goes on once n releases were given, or when
    // the server stops.
    mutable std::condition_variable holdChanged;
    size_t holdsReached = 0;
    size_t holdsReleased = 0;
    // Held replies, per route of their scenario: the holds reached and the releases
    // given; the n-th held reply of a route goes on once n releases were given.
    struct HoldCount {
        size_t reached = 0;
        size_t released = 0;
    };
    std::map<std::string, HoldCount> replyHolds;
    // Set by Stop() and cleared by the next Start(). While it is set, each wait for a release
    // returns Stopped at once.
    bool stopping = false;

    // On the download's worker thread: marks a hold reached; its number.
    size_t ReachHold()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Numbers start at 1, which leaves 0 free to mean "not held" in ServeDownload().
        const size_t mine = ++holdsReached;
        // Workers waiting for a release and tests waiting for a hold to be reached share this
        // condition variable with different conditions, so waking just one thread could wake the
        // wrong one.
        holdChanged.notify_all();
        return mine;
    }
    // On the reply's worker thread: marks a reply of the scenario's route held; its number.
    size_t ReachReplyHold(const std::string& key)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const size_t mine = ++replyHolds[key].reached;
        holdChanged.notify_all();
        return mine;
    }
    enum class HoldWait { Released, Stopped, StillHeld };
    // Waits until `released` holds (called under the lock), at most `ms` (0: as long as
    // it takes).
    template <typename Released>
    HoldWait WaitUntilReleased(Released released, int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Releases are compared as counts, so one given before its hold is reached is not lost:
        // the hold then passes without waiting.
        const auto done = [&] { return released() || stopping; };
        if (ms > 0)
            holdChanged.wait_for(lock, std::chrono::milliseconds(ms), done);
        else
            holdChanged.wait(lock, done);
        // Looked at before the release, because Stop() also raises the release counts. In the
        // other order a download would take the stop for a release and go on sending.
        if (stopping)
            return HoldWait::Stopped;
        return released() ? HoldWait::Released : HoldWait::StillHeld;
    }
    // Waits for the release of download hold `mine`.
    HoldWait WaitForRelease(size_t mine, int ms)
    {
        return WaitUntilReleased([&] { return holdsReleased >= mine; }, ms);
    }
    // Waits for the release of the `mine`-th held reply of a route.
    HoldWait WaitForReplyRelease(const std::string& key, size_t mine, int ms)
    {
        return WaitUntilReleased([&] { return replyHolds[key].released >= mine; }, ms);
    }
    // Raises each release count to the number of holds reached, but does not lower one that is
    // ahead: reached 3, released 1 becomes 3, while reached 1, released 2 stays 2 and still lets
    // the next hold pass.
    void ReleaseAllHolds()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            holdsReleased = (std::max)(holdsReleased, holdsReached);
            for (auto& held : replyHolds)
                held.second.released = (std::max)(held.second.released, held.second.reached);
        }
        holdChanged.notify_all();
    }
    void ReleaseReply(const std::string& key)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Creates the route's entry when there is none yet, so a release may come before the
            // first held reply.
            ++replyHolds[key].released;
        }
        holdChanged.notify_all();
    }

    std::string Root() const
    {
        return std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + "/";
    }

    // Built anew for each reply, so an empty agendaDate follows the current day, and the addresses
    // in the replies carry the port bound by the latest Start().
    DataContext Context() const
    {
        DataContext c;
        c.root = Root();
        c.imageBase = options.imageBase.empty() ? Root() + "images/" : options.imageBase;
        c.date = options.agendaDate.empty() ? TodayText() : options.agendaDate;
        c.aesKey = options.aesKey;
        return c;
    }

    // Finds the scenario of a route and uses up one of its requests; `key`: the route
    // it was set for, `number`: which of its requests this is (from 1).
    bool TakeScenario(const std::string& route, Scenario* out, std::string* key, int* number)
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto match = scenarios.find(route);
        if (match == scenarios.end()) {
            for (auto it = scenarios.begin(); it != scenarios.end(); ++it) {
                const std::string& key = it->first;
                if (!key.empty() && key.back() == '*' && route.compare(0, key.size() - 1, key, 0, key.size() - 1) == 0) {
                    match = it;
                    break;
                }
            }
        }
        if (match == scenarios.end())
            return false;
        *out = match->second;
        *key = match->first;
        *number = ++served[match->first];
        // The caller already has its copy when the scenario goes. With times 2 the first request
        // leaves 1, the second leaves 0 and erases it, and the third falls to another matching key
        // or to the built-in reply.
        if (match->second.times > 0 && --match->second.times == 0)
            scenarios.erase(match);
        return true;
    }

    // The record is put together before the lock is taken, so the lock is held just for the
    // append. The wake-up then lets WaitForRequests() count again.
    void Record(const httplib::Request& req, const std::string& route)
    {
        RecordedRequest r;
        r.method = req.method;
        r.target = req.target;
        r.path = req.path;
        r.route = route;
        for (const auto& p : req.params)
            r.params.emplace(p.first, p.second);
        for (const auto& h : req.headers)
            r.headers.emplace(h.first, h.second);
        r.body = req.body;
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.push_back(std::move(r));
        }
        arrived.notify_all();
    }

    void Handle(const httplib::Request& req, httplib::Response& res);
    // `chosen` tells whether a scenario was found for the route. Without one, `scenario` is a
    // default-made object whose status must not be used in place of the built-in one.
    void Reply(const std::string& route, const httplib::Request& req, const Scenario& scenario, bool chosen,
               httplib::Response& res);
    void HoldReply(const std::string& key, size_t mine, int trickleMs, httplib::Response& res);
    // True means the request was a control request and `res` is complete, also when the answer is
    // 400 or 404.
    bool HandleControl(const std::string& route, const httplib::Request& req, httplib::Response& res);
    json DefaultReply(const std::string& route, const httplib::Request& req, int* status);
    void ServeDownload(const std::string& name, const Scenario& scenario, httplib::Response& res);
};

namespace {

// The form in which scenarios and records name a route: "/velmora/api/meeting/login" and
// "/api/meeting/login" both become "api/meeting/login".
std::string routeOf(const std::string& path)
{
    std::string route = path;
    if (!route.empty() && route[0] == '/')
        route.erase(0, 1);
    if (route.compare(0, 8, "velmora/") == 0)
        route.erase(0, 8);
    return route;
}

// Parses without exceptions. Malformed text gives a null value, which the callers' is_object()
// checks then turn down.
json parseBody(const std::string& body)
{
    json j = json::parse(body, nullptr, false);
    return j.is_discarded() ? json() : j;
}

// Empty when the key is missing, when its value is not a string and when `j` is no object, so
// callers can compare the result without checking the body first.
std::string textOf(const json& j, const char* key)
{
    if (!j.is_object() || !j.contains(key) || !j[key].is_string())
        return std::string();
    return j[key].get<std::string>();
}

bool isDigits(const std::string& s, size_t n)
{
    if (s.size() != n)
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

}  // namespace

// Refusals of the known routes travel in the envelope's code under HTTP status 200, and just an
// unknown route sets 404. The request method is not looked at.
json FakeBackend::Impl::DefaultReply(const std::string& route, const httplib::Request& req, int* status)
{
    DataContext c = Context();
    *status = 200;
    if (route == "api/meeting/login") {
        json body = parseBody(req.body);
        // Must come before body.value() below, which throws on anything but an object.
        if (!body.is_object())
            return Envelope(400, "参数错误");
        if (textOf(body, "channelNum") == kClosedMeeting)
            return Envelope(10009, "会议不存在或已结束");
        // A missing userType counts as 0, and then the password is not asked for. With userType 1
        // a missing password reads as empty and is compared like any other.
        if (body.value("userType", 0) == 1 && textOf(body, "adminPassword") != kAdminPassword)
            return Envelope(10009, "主持人密码错误");
        return MakeLoginReply(c);
    }
    if (route == "api/program/getZoomKey")
        return MakeZoomKeyReply(c);
    if (route == "api/meeting/mobileLogin") {
        json body = parseBody(req.body);
        std::string mobile = textOf(body, "mobile");
        if (mobile != kPhoneNumber)
            return Envelope(10010, "该手机号未注册");
        if (textOf(body, "code") != kPhoneCode)
            return Envelope(10011, "验证码错误或已过期");
        return MakePhoneLoginReply(c);
    }
    if (route == "api/meeting/getAgendaListByToken") {
        if (req.get_header_value("token") != kIssuedToken)
            return Envelope(10012, "登录已失效，请重新登录");
        return MakeAgendaByTokenReply(c);
    }
    static const std::string selector = "api/sysKorlavMeeting/getAgendaSelectorInfoForShare/";
    if (route.compare(0, selector.size(), selector) == 0)
        return MakeAgendaSelectorReply(c, route.substr(selector.size()));
    if (route == "api/log/saveCrashInfo")
        return Envelope(0, "success");
    if (route == "api/sms/sendCode") {
        // The number arrives encrypted under the key from the options and in Base64. A missing
        // field is not decrypted; it stays empty and fails the check for 11 digits below.
        std::string cipher = textOf(parseBody(req.body), "mobile");
        std::string mobile = cipher.empty() ? std::string() : Utility::decryptFromBase64(cipher.c_str(), c.aesKey.c_str());
        if (!isDigits(mobile, 11))
            return Envelope(400, "手机号格式错误");
        if (mobile != kPhoneNumber)
            return Envelope(10010, "该手机号未注册");
        return Envelope(0, "验证码已发送");
    }
    if (route == "appupdate") {
        if (req.get_param_value("WINDOWS") != "1" || req.get_param_value("json") != "1")
            return Envelope(400, "参数错误");
        return MakeUpdateReply(c);
    }
    *status = 404;
    return Envelope(404, "not found");
}

void FakeBackend::Impl::ServeDownload(const std::string& name, const Scenario& scenario, httplib::Response& res)
{
    std::string bytes;
    {
        // The bytes are copied under the lock, so an AddFile() for the same name does not change a
        // download already under way.
        std::lock_guard<std::mutex> lock(mutex);
        auto it = files.find(name);
        if (it != files.end())
            bytes = it->second;
    }
    // A name with no file, or with an empty one, gets 256 KB made from the name, the same on each
    // request.
    if (bytes.empty())
        bytes = FakeBackend::GeneratedBytes(name, 256 * 1024);
    // The library calls the content provider after this method has returned, so the bytes and the
    // hold state live in shared pointers that the lambdas keep alive.
    auto data = std::make_shared<std::string>(std::move(bytes));
    size_t limit = scenario.truncateAt >= 0 ? static_cast<size_t>(scenario.truncateAt) : data->size();
    limit = (std::min)(limit, data->size());
    int pause = scenario.chunkDelayMs;
    // The holds inside the body, in order, the next one not reached yet and the hold the
    // download waits at (its number, 0 while it is not held).
    struct Holds {
        std::vector<size_t> at;
        size_t next = 0;
        size_t waitingFor = 0;
    };
    auto holds = std::make_shared<Holds>();
    for (long long at : scenario.holdAt) {
        // Keeps positions that lie within the limit and rise strictly. With limit 1000, the list
        // 100, 50, 100, 600, 2000 becomes 100, 600. The code below relies on this order to find
        // the next stop.
        if (at >= 0 && static_cast<size_t>(at) <= limit && (holds->at.empty() || static_cast<size_t>(at) > holds->at.back()))
            holds->at.push_back(static_cast<size_t>(at));
    }
    const int trickle = scenario.holdTrickleMs;
    Impl* self = this;
    // Writes the next piece from `offset`: at most 16 KB, never past the limit or the
    // next hold. At a hold it waits for the release; with a trickle it sends one byte of
    // what follows at each pause meanwhile (short of the next hold), as a slow server
    // would. False: stop (the server stops, or the client went).
    auto piece = [data, limit, pause, holds, trickle, self](size_t offset, size_t length, httplib::DataSink& sink) {
        Holds& h = *holds;
        // A hold is entered once: `next` moves past it and waitingFor keeps its number over later
        // calls, since a trickle returns to the library and comes back here while the hold still
        // lasts.
        if (h.waitingFor == 0 && h.next < h.at.size() && h.at[h.next] <= offset) {
            ++h.next;
            h.waitingFor = self->ReachHold();
        }
        // Where this call has to end. While held at 100 with the next hold at 200, the trickle may
        // send bytes 100 to 198; byte 199 stays back, so that hold 200 is not reached before hold
        // 100 is released.
        const size_t stop = h.next < h.at.size() ? h.at[h.next] : limit;
        if (h.waitingFor != 0) {
            // A trickle of 0 waits without a time limit, so StillHeld comes back only when a
            // trickle is set.
            switch (self->WaitForRelease(h.waitingFor, trickle)) {
            case Impl::HoldWait::Stopped:
                return false;
            case Impl::HoldWait::StillHeld:
                // One byte, while one more stays before the next hold (or the end).
                return offset + 1 >= stop || sink.write(data->data() + offset, 1);
            case Impl::HoldWait::Released:
                h.waitingFor = 0;
                break;
            }
        }
        // The smallest of three bounds: at offset 90000 with the next hold at 100000 and enough
        // length left, n is 10000 and not 16384.
        size_t n = (std::min)((std::min)(length, static_cast<size_t>(16 * 1024)), stop - offset);
        if (n == 0)
            return true;  // at the next hold: held at the next call
        if (pause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        return sink.write(data->data() + offset, n);
    };
    const char* type = "application/octet-stream";
    if (scenario.chunked) {
        // The offset is counted here: the sink of a chunked reply does not give it.
        auto offset = std::make_shared<size_t>(0);
        res.set_chunked_content_provider(type, [data, limit, offset, piece](size_t, httplib::DataSink& sink) {
            // Tested before the limit, because an uncut download has limit equal to the size: it
            // must end with done(). A cut one reaches the limit first and returns false, so the
            // connection ends without the closing chunk.
            if (*offset >= data->size()) {
                sink.done();
                return true;
            }
            if (*offset >= limit)
                return false;
            // Stands in for the real sink so that the offset moves by what was really written, for
            // whole pieces and trickled bytes alike. Just write and is_writable are set, so
            // `piece` must not use the sink's other calls.
            httplib::DataSink counting;
            counting.write = [&sink, offset](const char* d, size_t l) {
                const bool ok = sink.write(d, l);
                if (ok)
                    *offset += l;
                return ok;
            };
            counting.is_writable = sink.is_writable;
            return piece(*offset, data->size() - *offset, counting);
        });
    } else {
        // Announces the full size even when the download is cut, so that the client can tell that
        // bytes are missing.
        res.set_content_provider(data->size(), type,
                                 [limit, piece](size_t offset, size_t length, httplib::DataSink& sink) {
                                     if (offset >= limit)
                                         return false;  // close early: the announced length is never reached
                                     return piece(offset, length, sink);
                                 });
    }
}

// Runs ahead of everything else in Handle(), so control requests are not recorded and use up no
// scenario. Requests that change state must be POST; branches that do not return fall through to
// the common "{}" answer.
bool FakeBackend::Impl::HandleControl(const std::string& route, const httplib::Request& req, httplib::Response& res)
{
    if (route.compare(0, 7, "__fake/") != 0)
        return false;
    if (route == "__fake/scenario" && req.method == "POST") {
        json body = parseBody(req.body);
        if (!body.is_object() || !body.contains("route") || !body["route"].is_string()) {
            res.status = 400;
            return true;
        }
        std::lock_guard<std::mutex> lock(mutex);
        const std::string key = body["route"].get<std::string>();
        // The count starts again with the new scenario, so that its holdRequests numbers count
        // from 1. A body without a scenario object removes the route's scenario.
        served.erase(key);
        if (body.contains("scenario") && body["scenario"].is_object())
            scenarios[key] = Scenario::FromJson(body["scenario"]);
        else
            scenarios.erase(key);
    } else if (route == "__fake/requests") {
        json all = json::array();
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& r : requests)
            all.push_back(r.ToJson());
        res.set_content(all.dump(), "application/json");
        return true;
    } else if (route == "__fake/reset" && req.method == "POST") {
        {
            // The block ends before ReleaseAllHolds(), which takes the same mutex; locking it
            // twice on one thread would hang. The files and the hold counters are kept, so tests
            // must count holds on from the current values.
            std::lock_guard<std::mutex> lock(mutex);
            scenarios.clear();
            served.clear();
            requests.clear();
        }
        ReleaseAllHolds();
    } else if (route == "__fake/held") {
        std::lock_guard<std::mutex> lock(mutex);
        json replies = json::object();
        for (const auto& held : replyHolds)
            replies[held.first] = {{"reached", held.second.reached}, {"released", held.second.released}};
        res.set_content(json{{"reached", holdsReached}, {"released", holdsReleased}, {"replies", replies}}.dump(),
                        "application/json");
        return true;
    } else if (route == "__fake/release" && req.method == "POST") {
        const json body = parseBody(req.body);
        // With a route, one held reply of that scenario is released; without one, one download
        // hold.
        if (body.is_object() && body.contains("route")) {
            if (!body["route"].is_string()) {
                res.status = 400;
                return true;
            }
            ReleaseReply(body["route"].get<std::string>());
        } else {
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++holdsReleased;
            }
            holdChanged.notify_all();
        }
    } else if (route == "__fake/quit" && req.method == "POST") {
        res.set_content("{}", "application/json");
        httplib::Server* s = server.get();
        // Stopped from another thread, so that this worker can go on to send its answer.
        // `stopping` is not set here: held replies and downloads stay held until they are released
        // or Stop() runs, and Stop() is also what joins the listening thread.
        std::thread([s] { s->stop(); }).detach();
        return true;
    } else {
        res.status = 404;
        return true;
    }
    res.set_content("{}", "application/json");
    return true;
}

// A held reply: made, not begun. With a trickle a JSON or HTML reply sends its status
// and headers at once and then, chunked, a blank at every pause until the release (the
// body's own meaning does not change); any other reply waits here, before its headers.
void FakeBackend::Impl::HoldReply(const std::string& key, size_t mine, int trickleMs, httplib::Response& res)
{
    const std::string type = res.get_header_value("Content-Type");
    // Blanks may go ahead of JSON or HTML text, but they would corrupt binary data, and a reply
    // with a content provider has no finished body to put them before. Comparing just the start of
    // the type lets "; charset=utf-8" follow.
    const bool blanks = trickleMs > 0 && !res.content_provider_ && !res.body.empty() &&
                        (type.compare(0, 16, "application/json") == 0 || type.compare(0, 9, "text/html") == 0);
    if (!blanks) {
        WaitForReplyRelease(key, mine, 0);  // released, or the server stops: the reply goes
        return;
    }
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    // The call below adds a Content-Type of its own. The headers can hold a name twice, so the old
    // one has to go first.
    auto types = res.headers.equal_range("Content-Type");
    res.headers.erase(types.first, types.second);
    Impl* self = this;
    res.set_chunked_content_provider(type, [self, key, mine, trickleMs, body](size_t, httplib::DataSink& sink) {
        switch (self->WaitForReplyRelease(key, mine, trickleMs)) {
        // Ends the connection without the closing chunk, so the client sees a broken reply and not
        // one made of blanks.
        case Impl::HoldWait::Stopped:
            return false;
        case Impl::HoldWait::StillHeld:
            return sink.write(" ", 1);
        case Impl::HoldWait::Released:
            break;
        }
        if (!sink.write(body->data(), body->size()))
            return false;
        sink.done();
        return true;
    });
}

void FakeBackend::Impl::Handle(const httplib::Request& req, httplib::Response& res)
{
    std::string route = routeOf(req.path);
    if (HandleControl(route, req, res))
        return;
    // Recorded before the delay and before a hold, so a test can wait for a request whose answer
    // is still on its way.
    Record(req, route);

    Scenario scenario;
    std::string key;
    int number = 0;
    const bool chosen = TakeScenario(route, &scenario, &key, &number);
    if (scenario.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(scenario.delayMs));
    // The reply is made before it is held: a scenario set or a file added during the hold does not
    // change it.
    Reply(route, req, scenario, chosen, res);
    // `number` counts from 1, so holdRequests {2} lets the first request through and holds the
    // second. holdReply holds each request the scenario serves.
    const bool held = chosen && (scenario.holdReply || std::find(scenario.holdRequests.begin(),
                                                                 scenario.holdRequests.end(),
                                                                 number) != scenario.holdRequests.end());
    if (held)
        HoldReply(key, ReachReplyHold(key), scenario.holdTrickleMs, res);
}

// The first match decides: a dropped connection, a raw body, a JSON body, then the built-in answer
// for the route. In the built-in answers the scenario still sets the status, and in downloads the
// cuts, pauses and holds.
void FakeBackend::Impl::Reply(const std::string& route, const httplib::Request& req, const Scenario& scenario,
                              bool chosen, httplib::Response& res)
{
    if (scenario.drop) {
        // Status line and headers go out, then the connection closes with no body.
        res.status = scenario.status;
        // Announces 64 bytes and then refuses to supply any.
        res.set_content_provider(64, "application/json",
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    if (chosen && scenario.hasRawBody) {
        res.status = scenario.status;
        res.set_content(scenario.rawBody, scenario.contentType.empty() ? "text/plain" : scenario.contentType.c_str());
        return;
    }
    if (chosen && scenario.hasBody) {
        res.status = scenario.status;
        res.set_content(scenario.body.dump(), "application/json; charset=utf-8");
        return;
    }
    if (route.compare(0, 10, "downloads/") == 0) {
        res.status = chosen ? scenario.status : 200;
        ServeDownload(route.substr(10), scenario, res);
        return;
    }
    if (route.compare(0, 7, "images/") == 0) {
        res.status = chosen ? scenario.status : 200;
        res.set_content(MakePng(route.substr(7)), "image/png");
        return;
    }
    // With a scenario that has no body, this route is not redirected but falls through to
    // DefaultReply().
    if (route == "web/redirect" && !chosen) {
        res.set_redirect(req.get_param_value("to"), 302);
        return;
    }
    if (route == "web/meeting-panel/index.html" || route.compare(0, 12, "web/program/") == 0 || route == "v2/login") {
        res.status = chosen ? scenario.status : 200;
        res.set_content(MeetingPanelPage(), "text/html; charset=utf-8");
        return;
    }
    int status = 200;
    json reply = DefaultReply(route, req, &status);
    // The merge is one level deep. A null removes the key and any other value replaces it whole:
    // {"a": null, "b": 2} over {"a": 1, "c": 3} gives {"b": 2, "c": 3}. A reply without a "data"
    // object stays as it is.
    if (chosen && !scenario.dataPatch.is_null() && reply.contains("data") && reply["data"].is_object()) {
        for (auto it = scenario.dataPatch.begin(); it != scenario.dataPatch.end(); ++it) {
            if (it.value().is_null() && scenario.dataPatch.is_object())
                reply["data"].erase(it.key());
            else
                reply["data"][it.key()] = it.value();
        }
    }
    res.status = chosen ? scenario.status : status;
    res.set_content(reply.dump(), "application/json; charset=utf-8");
}

// ----------------------------------------------------------------------------------
// FakeBackend
// ----------------------------------------------------------------------------------

FakeBackend::FakeBackend() : m_impl(new Impl) {}

// The workers use m_impl, so the server must be stopped and its thread joined before the members
// go.
FakeBackend::~FakeBackend()
{
    Stop();
}

// A running server is stopped first, so this also restarts. Scenarios, files, recorded requests
// and hold counters carry over from the earlier run. On false no server is listening.
bool FakeBackend::Start(const Options& options)
{
    Stop();
    Impl& d = *m_impl;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        // Has to follow Stop(), which sets it; left set, each hold of the new run would end at
        // once.
        d.stopping = false;
    }
    d.options = options;
    d.https = options.https;
    if (options.https) {
        d.authority = options.authority ? options.authority : std::make_shared<TestCertificateAuthority>();
        if (!d.authority->IsValid())
            return false;
        d.server.reset(new httplib::SSLServer(d.authority->ServerCertificate(), d.authority->ServerKey()));
    } else {
        d.server.reset(new httplib::Server());
    }
    if (!d.server->is_valid())
        return false;
    // Captures `this`, so the object must stay at its address while the server runs. The patterns
    // below match any path, which leaves all routing to Handle().
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { m_impl->Handle(req, res); };
    d.server->Get(".*", handler);
    d.server->Post(".*", handler);
    d.server->Put(".*", handler);
    d.server->Delete(".*", handler);
    d.server->set_keep_alive_max_count(100);
    // Binding happens on the caller's thread, ahead of listening, so the port is known and a
    // failure can be returned. With port 0 the system picks a free one.
    if (options.port > 0) {
        if (!d.server->bind_to_port("127.0.0.1", options.port))
            return false;
        d.port = options.port;
    } else {
        d.port = d.server->bind_to_any_port("127.0.0.1");
        if (d.port <= 0)
            return false;
    }
    httplib::Server* server = d.server.get();
    // Shared with the thread, which sets it long after this method has returned. It also ends the
    // wait below when listening fails at once and is_running() would not become true.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    d.thread = std::thread([server, finished] {
        server->listen_after_bind();
        *finished = true;
    });
    // Until its thread runs it: a stop() before that would be lost and leave the server
    // listening for ever (a busy machine may take long to start a thread).
    while (!server->is_running() && !*finished)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return !*finished;
}

// The order matters: holds are let go, the server is stopped, the thread is joined and then the
// server is destroyed. Joining first would wait on workers that are still held. Without a server
// the later steps do nothing, so a repeated call is fine.
void FakeBackend::Stop()
{
    Impl& d = *m_impl;
    {
        // A held download ends and a held reply goes, so that the server's workers can
        // finish; a hold of a later start is not let go by a release of this one's.
        std::lock_guard<std::mutex> lock(d.mutex);
        d.stopping = true;
    }
    d.ReleaseAllHolds();
    if (d.server)
        d.server->stop();
    if (d.thread.joinable())
        d.thread.join();
    d.server.reset();
}

// The server object also exists after a quit request or a failed Start(), so the pointer alone
// does not answer this.
bool FakeBackend::IsRunning() const
{
    return m_impl->server && m_impl->server->is_running();
}

int FakeBackend::Port() const
{
    return m_impl->port;
}

std::string FakeBackend::Root() const
{
    return m_impl->Root();
}

// routeOf() strips this prefix again, so scenarios and recorded routes are named without it.
std::string FakeBackend::BackendBase() const
{
    return Root() + "velmora/";
}

std::string FakeBackend::HostSetting() const
{
    return "127.0.0.1:" + std::to_string(m_impl->port);
}

std::shared_ptr<TestCertificateAuthority> FakeBackend::Authority() const
{
    return m_impl->authority;
}

// The route must be in the form routeOf() gives, or a prefix ending in '*'. Requests already being
// answered keep their copy of the old scenario. The served count restarts, while the route's reply
// hold count runs on.
void FakeBackend::SetScenario(const std::string& route, const Scenario& scenario)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->scenarios[route] = scenario;
    m_impl->served.erase(route);
}

void FakeBackend::ClearScenarios()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->scenarios.clear();
    m_impl->served.clear();
}

// The name is the part of the route after "downloads/". An existing file is replaced, and neither
// ClearScenarios() nor a reset request removes files.
void FakeBackend::AddFile(const std::string& name, std::string bytes)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->files[name] = std::move(bytes);
}

// An FNV-1a hash of the name seeds a xorshift generator, so a test can compute the expected bytes
// of a download by itself. From size 2 up, a shorter result is the beginning of a longer one for
// the same name.
std::string FakeBackend::GeneratedBytes(const std::string& name, size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 2166136261u;
    for (char c : name)
        x = (x ^ static_cast<unsigned char>(c)) * 16777619u;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x & 0xFF);
    }
    // "MZ" is how a Windows executable begins, so the bytes pass a check of that signature, though
    // nothing after it is a program.
    if (size >= 2) {
        bytes[0] = 'M';
        bytes[1] = 'Z';
    }
    return bytes;
}

std::vector<RecordedRequest> FakeBackend::Requests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->requests;
}

namespace {
bool routeMatches(const std::string& pattern, const std::string& route)
{
    bool prefix = !pattern.empty() && pattern.back() == '*';
    return prefix ? route.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0 : route == pattern;
}
}  // namespace

std::vector<RecordedRequest> FakeBackend::RequestsTo(const std::string& route) const
{
    std::vector<RecordedRequest> matching;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    for (const auto& r : m_impl->requests) {
        if (routeMatches(route, r.route))
            matching.push_back(r);
    }
    return matching;
}

void FakeBackend::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->requests.clear();
}

// Counts the requests recorded since the last clear, also those from before this call, so it may
// return true at once. To wait for a new one, clear the requests first or raise the count by those
// already there.
bool FakeBackend::WaitForRequests(const std::string& route, size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        size_t n = 0;
        for (const auto& r : m_impl->requests) {
            if (routeMatches(route, r.route))
                ++n;
        }
        return n >= count;
    });
}

// `count` is a total over the life of this object, which neither Start() nor a reset sets back.
// For the next hold, pass DownloadHoldsReached() taken beforehand plus 1.
bool FakeBackend::WaitForDownloadHeld(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->holdChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                        [&] { return m_impl->holdsReached >= count; });
}

// Lets one more hold pass, in the order in which holds were reached. Given early, it is kept for
// the next one.
void FakeBackend::ReleaseDownload()
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        ++m_impl->holdsReleased;
    }
    m_impl->holdChanged.notify_all();
}

size_t FakeBackend::DownloadHoldsReached() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->holdsReached;
}

// The route is the key the scenario was set under, '*' included. It is looked up with find(), so
// waiting for an unknown route adds no entry.
bool FakeBackend::WaitForReplyHeld(const std::string& route, size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->holdChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        auto it = m_impl->replyHolds.find(route);
        return it != m_impl->replyHolds.end() && it->second.reached >= count;
    });
}

void FakeBackend::ReleaseReply(const std::string& route)
{
    m_impl->ReleaseReply(route);
}

void FakeBackend::ReleaseHolds()
{
    m_impl->ReleaseAllHolds();
}

// A held reply or download blocks its worker while it waits. A test that holds this many at once
// leaves no worker for further requests, those under __fake/ included.
size_t FakeBackend::WorkerThreads()
{
    return CPPHTTPLIB_THREAD_POOL_COUNT;  // the server's own task queue is left as it makes it
}

size_t FakeBackend::ReplyHoldsReached(const std::string& route) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    auto it = m_impl->replyHolds.find(route);
    return it == m_impl->replyHolds.end() ? 0 : it->second.reached;
}

// These give the built-in replies as the routes would send them, without any scenario's changes.
// They contain the server's address, so call them after Start(), when the port is known.
json FakeBackend::LoginReply() const { return MakeLoginReply(m_impl->Context()); }
json FakeBackend::ZoomKeyReply() const { return MakeZoomKeyReply(m_impl->Context()); }
json FakeBackend::PhoneLoginReply() const { return MakePhoneLoginReply(m_impl->Context()); }
json FakeBackend::AgendaByTokenReply() const { return MakeAgendaByTokenReply(m_impl->Context()); }
json FakeBackend::AgendaSelectorReply() const { return MakeAgendaSelectorReply(m_impl->Context(), std::string()); }
json FakeBackend::UpdateReply() const { return MakeUpdateReply(m_impl->Context()); }

}  // namespace fake_backend
