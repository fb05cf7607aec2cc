// Client: the back-end HTTP client service ("Client"). Created once at start-up and
// owned by the kernel. Requests are queued as tasks on the kernel's worker pool; each
// task makes its own cpp-httplib client and calls back on that worker. The default
// headers and the base address are guarded by one lock, since tasks are submitted
// from any thread while the UI thread may switch servers.
#include "services/Client.h"

#include <future>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

#include "kernel/IKernel.h"
#include "services/BackendHosts.h"
#include "services/LogUpload.h"
#include "utils/Log.h"
#include "utils/Url.h"
#include "utils/Utility.h"
#include "utils/Version.h"

using nlohmann::json;

namespace {

// The user agent the back end has always seen from this client.
constexpr const char* kUserAgent = "cpp-httplib/0.10.3";
// Headers that identify the user or the machine: sent to the back end's own origin only.
constexpr const char* kPrivateHeaders[] = {"token", "cpuid"};

std::mutex g_noticeMutex;
Client::NoticeHandler g_noticeHandler;

std::mutex g_cpuIdSourceMutex;
Client::CpuIdSource g_cpuIdSource;

bool isPrivateHeader(const std::string& name)
{
    for (const char* p : kPrivateHeaders) {
        if (_stricmp(p, name.c_str()) == 0)
            return true;
    }
    return false;
}

// The full address of a request: the base in front of a relative path.
std::string fullUrl(const std::string& base, const std::string& path)
{
    return path.compare(0, 4, "http") == 0 ? path : base + path;
}

}  // namespace

bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

const char* GetClientServiceName()
{
    return "Client";
}

IClient* GetClientService(IKernel* kernel)
{
    return kernel ? dynamic_cast<IClient*>(kernel->GetService(GetClientServiceName())) : nullptr;
}

IClient* CreateClient()
{
    return new Client();
}

enum class RequestKind { GetJson, GetRaw, PostJson, Download };

struct Client::Request {
    RequestKind kind = RequestKind::GetJson;
    std::string url;
    std::string body;
    httplib::Headers headers;
    SuccessCallback onSuccess;
    FailureCallback onFailure;
    ContentReceiver receiver;
    Progress progress;
    DoneCallback done;
    // The processor id for the "cpuid" header when its lookup had not finished at
    // submission: the worker waits for it, never the caller.
    std::shared_future<std::string> pendingCpuId;
    int connectTimeout = Client::kConnectTimeoutSeconds;
    int readTimeout = CPPHTTPLIB_READ_TIMEOUT_SECOND;
    int writeTimeout = CPPHTTPLIB_WRITE_TIMEOUT_SECOND;
};

namespace {

using Request = Client::Request;

void report(const Request& r, std::uint32_t code, const std::string& message)
{
    if (!r.onFailure)
        return;
    try {
        r.onFailure(code, message);
    } catch (const std::exception& e) {
        LOG_ERROR(L"failure callback threw: " << Utf8ToWide(e.what()));
    } catch (...) {
        LOG_ERROR(L"failure callback threw");
    }
}

// No reply, or one whose status is not 200: failure(-1) with the HTTP library's word
// for it ("Read", "Connection", ...; "Success" for a status other than 200), which is
// for the log, not for the user: the log says what happened.
void reportTransportFailure(const Request& r, const httplib::Result& res)
{
    const std::string word = httplib::to_string(res.error());
    if (res)
        LOG_ERROR(L"HTTP status " << res->status << L" from " << Utf8ToWide(r.url));
    else
        LOG_ERROR(L"no reply from " << Utf8ToWide(r.url) << L": " << Utf8ToWide(word));
    report(r, IClient::kLocalFailure, word);
}

// Reads the envelope and calls back. A reply that is not JSON, a "code" or "msg" of
// the wrong type, and any exception out of a callback become failure(-1, text): a
// worker thread never sees an exception.
void handleResponse(const Request& r, const httplib::Result& res)
{
    if (!res || res->status != 200) {
        reportTransportFailure(r, res);
        return;
    }
    try {
        json reply = json::parse(res->body);
        if (reply.is_object() && reply.contains("code")) {
            int code = reply["code"].get<int>();
            if (code == 0) {
                if (r.onSuccess)
                    r.onSuccess(reply);
            } else {
                std::string message;
                auto msg = reply.find("msg");
                if (msg != reply.end() && !msg->is_null())
                    message = msg->get<std::string>();
                if (r.onFailure)
                    r.onFailure(static_cast<std::uint32_t>(code), message);
            }
        } else if (r.onFailure) {
            r.onFailure(IClient::kLocalFailure, "could not find code!");
        }
    } catch (const std::exception& e) {
        report(r, IClient::kLocalFailure, e.what());
    } catch (...) {
        report(r, IClient::kLocalFailure, "unknown error");
    }
}

void handleRawResponse(const Request& r, const httplib::Result& res)
{
    if (!res || res->status != 200) {
        reportTransportFailure(r, res);
        return;
    }
    try {
        if (r.onSuccess)
            r.onSuccess(json(res->body));
    } catch (const std::exception& e) {
        report(r, IClient::kLocalFailure, e.what());
    } catch (...) {
        report(r, IClient::kLocalFailure, "unknown error");
    }
}

std::unique_ptr<httplib::ClientImpl> makeClient(const Url& url)
{
    std::string host = url.GetHost();
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    bool tls = url.GetScheme() == "https";
    int port = tls ? 443 : 80;
    if (!url.GetPort().empty())
        port = std::atoi(url.GetPort().c_str());
    if (tls) {
        // Server certificates are verified against the system's root store (cpp-httplib
        // loads it), including the host name.
        auto client = std::make_unique<httplib::SSLClient>(host, port);
        client->enable_server_certificate_verification(true);
        return client;
    }
    return std::make_unique<httplib::ClientImpl>(host, port);
}

void runRequest(Request& r)
{
    if (r.pendingCpuId.valid())
        r.headers.emplace("cpuid", r.pendingCpuId.get());
    Url url;
    if (!url.Parse(r.url)) {
        LOG_ERROR(L"not a URL: " << Utf8ToWide(r.url));
        return;  // nothing to call back: the address was never a request
    }
    if (url.GetScheme() != "http" && url.GetScheme() != "https") {
        LOG_ERROR(L"unsupported scheme: " << Utf8ToWide(url.GetScheme()));
        if (r.kind == RequestKind::Download) {
            if (r.done)
                r.done(false);
        } else {
            report(r, IClient::kLocalFailure, "unsupported scheme: " + url.GetScheme());
        }
        return;
    }
    std::unique_ptr<httplib::ClientImpl> client = makeClient(url);
    client->set_connection_timeout(r.connectTimeout, 0);
    client->set_read_timeout(r.readTimeout, 0);
    client->set_write_timeout(r.writeTimeout, 0);

    std::string target = url.GetPath();
    if (r.kind != RequestKind::PostJson)
        target += "?" + url.GetQuery();

    switch (r.kind) {
    case RequestKind::PostJson: {
        httplib::Result res = client->Post(target.c_str(), r.headers, r.body, "application/json");
        handleResponse(r, res);
        break;
    }
    case RequestKind::GetJson: {
        httplib::Result res = client->Get(target.c_str(), r.headers);
        handleResponse(r, res);
        break;
    }
    case RequestKind::GetRaw: {
        httplib::Result res = client->Get(target.c_str(), r.headers);
        handleRawResponse(r, res);
        break;
    }
    case RequestKind::Download: {
        httplib::ContentReceiver receiver = [&r](const char* data, size_t length) {
            return r.receiver ? r.receiver(data, length) : true;
        };
        httplib::Progress progress = [&r](uint64_t current, uint64_t total) {
            return r.progress ? r.progress(current, total) : true;
        };
        httplib::Result res = client->Get(target.c_str(), r.headers, receiver, progress);
        bool ok = res && res->status == 200;
        if (r.done)
            r.done(ok);
        break;
    }
    }
}

}  // namespace

Client::Client()
    : m_connectTimeout(kConnectTimeoutSeconds),
      m_readTimeout(CPPHTTPLIB_READ_TIMEOUT_SECOND),
      m_writeTimeout(CPPHTTPLIB_WRITE_TIMEOUT_SECOND)
{
    SetHeader("version", kBrisvaneVersion);
    SetHeader("platform", "0");
    std::string token = Utility::getValue<std::string>("token", "");
    if (!token.empty())
        SetHeader("token", token);
    // Asking wmic for the processor id takes a few hundred milliseconds: it runs beside
    // start-up and the header is added before the first request goes out.
    CpuIdSource source;
    {
        std::lock_guard<std::mutex> lock(g_cpuIdSourceMutex);
        source = g_cpuIdSource;
    }
    if (!source)
        source = &Utility::getCpuId;
    m_cpuId = std::async(std::launch::async, [source] {
        std::string cpuId;
        if (!source(cpuId))
            LOG_ERROR(L"get cpuid failed");
        return cpuId;
    });
    m_cpuIdPending = true;

    std::string base = backend_hosts::ProductionBase();
    if (Utility::getValue<int>("debug", 0) > 0)
        base = backend_hosts::TestBase();
    else
        Utility::setValue<int>("debug", 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_baseUrl = base;
}

Client::~Client() = default;

// Adds the processor id header once its lookup has finished; never waits for it.
// Nothing is added after a Reset.
void Client::TakeCpuIdIfReadyLocked()
{
    if (!m_cpuIdPending || m_cpuId.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    m_cpuIdPending = false;
    SetHeaderLocked("cpuid", m_cpuId.get());
}

void Client::SetCpuIdSource(CpuIdSource source)
{
    std::lock_guard<std::mutex> lock(g_cpuIdSourceMutex);
    g_cpuIdSource = std::move(source);
}

// A request that reaches a worker after the kernel has stopped is not sent.
bool Client::Dropped() const
{
    return m_started && m_kernel && !m_kernel->IsRunning();
}

void Client::SetHeaderLocked(const std::string& name, const std::string& value)
{
    m_headers.emplace(name, value);
}

void Client::SetHeader(std::string name, std::string value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SetHeaderLocked(name, value);
}

void Client::RemoveHeader(std::string name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_headers.erase(name);
}

void Client::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cpuIdPending = false;
    m_headers.clear();
    SetHeaderLocked("version", kBrisvaneVersion);
}

std::string Client::GetBaseUrl() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_baseUrl;
}

HeaderMap Client::GetHeaders()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    TakeCpuIdIfReadyLocked();
    return m_headers;
}

void Client::SetNoticeHandler(NoticeHandler handler)
{
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    g_noticeHandler = std::move(handler);
}

void Client::SetTimeouts(int connectSeconds, int readSeconds, int writeSeconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connectTimeout = connectSeconds;
    m_readTimeout = readSeconds;
    m_writeTimeout = writeSeconds;
}

// Completes the request from the current settings (full address, headers, time-outs)
// and queues it on the worker pool. Takes ownership of the request.
void Client::Submit(Request* request)
{
    std::unique_ptr<Request> owned(request);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (request->kind != RequestKind::GetRaw)
            request->url = fullUrl(m_baseUrl, request->url);
        if (request->kind != RequestKind::GetRaw) {
            TakeCpuIdIfReadyLocked();
            bool ownOrigin = backend_hosts::OriginOf(request->url) == backend_hosts::OriginOf(m_baseUrl) &&
                             !backend_hosts::OriginOf(request->url).empty();
            // The first requests may go out before the lookup has finished (it takes up
            // to a few seconds): the caller, often the UI thread, does not wait for it.
            if (ownOrigin && m_cpuIdPending)
                request->pendingCpuId = m_cpuId;
            for (const auto& header : m_headers) {
                if (!ownOrigin && isPrivateHeader(header.first))
                    continue;
                request->headers.emplace(header.first, header.second);
            }
        }
        request->connectTimeout = m_connectTimeout;
        request->readTimeout = m_readTimeout;
        request->writeTimeout = m_writeTimeout;
    }
    if (request->headers.find("User-Agent") == request->headers.end())
        request->headers.emplace("User-Agent", kUserAgent);
    if (!m_kernel) {
        LOG_ERROR(L"client is not registered with the kernel");
        return;
    }
    std::shared_ptr<Request> shared(owned.release());
    m_kernel->Invoke(
        [this, shared]() {
            if (Dropped()) {
                LOG_INFO(L"request dropped at shutdown: " << Utf8ToWide(shared->url));
                return;
            }
            try {
                runRequest(*shared);
            } catch (const std::exception& e) {
                LOG_ERROR(L"request task failed: " << Utf8ToWide(e.what()));
            } catch (...) {
                LOG_ERROR(L"request task failed");
            }
        },
        false);
}

void Client::GetJson(std::string path, SuccessCallback onSuccess, FailureCallback onFailure)
{
    auto* r = new Request;
    r->kind = RequestKind::GetJson;
    r->url = std::move(path);
    r->onSuccess = std::move(onSuccess);
    r->onFailure = std::move(onFailure);
    Submit(r);
}

void Client::GetRaw(std::string url, SuccessCallback onSuccess, FailureCallback onFailure)
{
    auto* r = new Request;
    r->kind = RequestKind::GetRaw;
    r->url = std::move(url);
    r->onSuccess = std::move(onSuccess);
    r->onFailure = std::move(onFailure);
    Submit(r);
}

void Client::PostJson(std::string path, json body, SuccessCallback onSuccess, FailureCallback onFailure)
{
    auto* r = new Request;
    r->kind = RequestKind::PostJson;
    r->url = std::move(path);
    // Compact, keys in order, UTF-8 kept as it is; invalid UTF-8 is replaced rather
    // than thrown at the caller.
    r->body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    r->onSuccess = std::move(onSuccess);
    r->onFailure = std::move(onFailure);
    Submit(r);
}

void Client::Download(std::string path, ContentReceiver receiver, Progress progress, DoneCallback done)
{
    auto* r = new Request;
    r->kind = RequestKind::Download;
    r->url = std::move(path);
    r->receiver = std::move(receiver);
    r->progress = std::move(progress);
    r->done = std::move(done);
    Submit(r);
}

void Client::UploadLog(std::string filePath, std::string objectName, ContentReceiver receiver,
                       UploadResultCallback onResult)
{
    (void)receiver;  // accepted and never called
    if (!m_kernel) {
        LOG_ERROR(L"client is not registered with the kernel");
        return;
    }
    m_kernel->Invoke(
        [this, filePath, objectName, onResult]() {
            if (Dropped()) {
                LOG_INFO(L"log upload dropped at shutdown: " << Utf8ToWide(objectName));
                return;
            }
            try {
                UploadLogs(filePath, objectName, onResult, [this] { return Dropped(); });
            } catch (const std::exception& e) {
                LOG_ERROR(L"log upload failed: " << Utf8ToWide(e.what()));
            } catch (...) {
                LOG_ERROR(L"log upload failed");
            }
        },
        false);
}

void Client::OpenTestServer(bool test, bool persist)
{
    LOG_INFO(L"");
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_baseUrl = test ? backend_hosts::TestBase() : backend_hosts::ProductionBase();
    }
    NoticeHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_noticeMutex);
        handler = g_noticeHandler;
    }
    if (handler)
        handler("提示", test ? "已切换到测试库" : "已切换到正式库", "确定");
    Utility::setValue<int>("test", test ? 1 : 0);
    if (persist)
        Utility::setValue<int>("debug", test ? 1 : 0);
}
