#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kernel/IInterface.h"

class IKernel;

const char* GetClientServiceName();

// The one way the program talks HTTP to its back end. Every request runs as a task on
// the kernel's worker pool; every callback runs on that worker, never on the UI thread.
class IClient : public IInterface {
public:
    static const char* ServiceName() { return GetClientServiceName(); }

    // Receives the whole reply envelope {"code":0, "msg":..., "data":...}.
    using SuccessCallback = std::function<void(nlohmann::json reply)>;
    // code: the back end's non-zero code, or kLocalFailure (-1) for a local failure.
    using FailureCallback = std::function<void(std::uint32_t code, std::string message)>;
    // Same shapes as cpp-httplib's ContentReceiver and Progress.
    using ContentReceiver = std::function<bool(const char* data, std::size_t length)>;
    using Progress = std::function<bool(std::uint64_t current, std::uint64_t total)>;
    using DoneCallback = std::function<void(bool ok)>;
    // (code, text): an empty code means stored and text is the object's address;
    // otherwise code and text are the object store's error code and message.
    using UploadResultCallback = std::function<void(std::string code, std::string text)>;

    static constexpr std::uint32_t kLocalFailure = 0xFFFFFFFFu;

    // path: relative to the back end's base address unless it begins with "http".
    virtual void GetJson(std::string path, SuccessCallback onSuccess, FailureCallback onFailure) = 0;
    // url: used unchanged; the success callback gets the body as a JSON string value.
    virtual void GetRaw(std::string url, SuccessCallback onSuccess, FailureCallback onFailure) = 0;
    virtual void PostJson(std::string path, nlohmann::json body, SuccessCallback onSuccess,
                          FailureCallback onFailure) = 0;
    // Streams the body to receiver; done(true) only for a complete reply with status 200.
    virtual void Download(std::string path, ContentReceiver receiver, Progress progress, DoneCallback done) = 0;
    // Uploads a local file to the object store as "pelmeet/logs/" + objectName on a
    // worker. The receiver is accepted and never called.
    virtual void UploadLog(std::string filePath, std::string objectName, ContentReceiver receiver,
                           UploadResultCallback onResult) = 0;
    virtual void SetHeader(std::string name, std::string value) = 0;
    virtual void RemoveHeader(std::string name) = 0;
};

// The registered "Client" service of the kernel (null when absent).
IClient* GetClientService(IKernel* kernel);

// Header names compare without regard to case, as cpp-httplib's do.
struct HeaderNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using HeaderMap = std::multimap<std::string, std::string, HeaderNameLess>;

class Client : public IClient {
public:
    Client();
    ~Client() override;

    // From Start on, a request that is still waiting for a worker when the kernel stops
    // is dropped unsent (no callback), so that closing the program does not wait for
    // every queued request; the ones already sending end within their time-outs.
    void Start() override { m_started = true; }
    void Stop() override { Reset(); }
    bool OnBroadcast(std::uintptr_t) override { return true; }
    // Back to the single default header "version"; the base address stays.
    void Reset() override;

    void GetJson(std::string path, SuccessCallback onSuccess, FailureCallback onFailure) override;
    void GetRaw(std::string url, SuccessCallback onSuccess, FailureCallback onFailure) override;
    void PostJson(std::string path, nlohmann::json body, SuccessCallback onSuccess,
                  FailureCallback onFailure) override;
    void Download(std::string path, ContentReceiver receiver, Progress progress, DoneCallback done) override;
    void UploadLog(std::string filePath, std::string objectName, ContentReceiver receiver,
                   UploadResultCallback onResult) override;
    void SetHeader(std::string name, std::string value) override;
    void RemoveHeader(std::string name) override;

    // Switches between the test and the production back end, tells the user (see
    // SetNoticeHandler) and stores "test" (and "debug" when persist). UI thread.
    virtual void OpenTestServer(bool test, bool persist);

    // The base address relative paths are put behind.
    std::string GetBaseUrl() const;
    // The default headers; "cpuid" only once its lookup has finished (never waits).
    HeaderMap GetHeaders();

    // Shows the switch notice (title, text, button) modally and returns when the user
    // has closed it. The window layer installs it at start-up (services show no
    // windows themselves); without one the switch happens silently.
    using NoticeHandler = std::function<void(const std::string& title, const std::string& text,
                                             const std::string& button)>;
    static void SetNoticeHandler(NoticeHandler handler);

    // Transport time-outs in seconds: connect kConnectTimeoutSeconds, read and write 5
    // (cpp-httplib's). A host that does not answer fails within the connect time-out,
    // so a closing program never waits long for a request in flight. For tests that
    // exercise slow peers.
    void SetTimeouts(int connectSeconds, int readSeconds, int writeSeconds);
    static constexpr int kConnectTimeoutSeconds = 5;

    // Where the processor id comes from (Utility::getCpuId by default); it runs beside
    // start-up, on a thread of its own, when the client is made. For tests.
    using CpuIdSource = std::function<bool(std::string& out)>;
    static void SetCpuIdSource(CpuIdSource source);

    struct Request;

private:
    void Submit(Request* request);
    void SetHeaderLocked(const std::string& name, const std::string& value);
    void TakeCpuIdIfReadyLocked();
    bool Dropped() const;

    mutable std::mutex m_mutex;
    HeaderMap m_headers;
    std::shared_future<std::string> m_cpuId;  // the processor id lookup started by the constructor
    bool m_cpuIdPending = false;              // its result is not in m_headers yet
    std::atomic<bool> m_started{false};
    std::string m_baseUrl;
    int m_connectTimeout;
    int m_readTimeout;
    int m_writeTimeout;
};

// Factory used at start-up.
IClient* CreateClient();
