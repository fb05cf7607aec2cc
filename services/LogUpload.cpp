// The log upload task: one object store client per upload, made, used and destroyed on
// the pool worker that runs the task; nothing survives between uploads. While an upload
// that knows when the program closes runs, a watcher thread of its own bounds it at exit.
#include "services/LogUpload.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "object_storage/CurlHttpClient.h"
#include "object_storage/StorageUrl.h"
#include "object_storage/StorageUtils.h"
#include "object_storage/StoreClient.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

namespace {

// The default retries, none once the program is closing.
class RetryUnlessStopping : public CloudStore::DefaultRetryStrategy {
public:
    explicit RetryUnlessStopping(std::function<bool()> stopping) : m_stopping(std::move(stopping)) {}
    bool shouldRetry(const CloudStore::AttemptError& error, int attemptedRetries) const override
    {
        return !m_stopping() && DefaultRetryStrategy::shouldRetry(error, attemptedRetries);
    }

private:
    std::function<bool()> m_stopping;
};

// The bound of an upload at exit. While the program runs an upload keeps the storage
// client's own time-outs, which only end a transfer that stops moving; a store that
// keeps trickling would hold a closing program for ever. From the moment `stopping`
// answers true the upload has kExitGrace to finish, then its transport is disabled,
// which ends the transfer at libcurl's next progress call (about a second at most).
class ExitBound {
public:
    static constexpr std::chrono::milliseconds kExitGrace{2000};

    ExitBound(std::shared_ptr<CloudStore::HttpClient> transport, std::function<bool()> stopping)
        : m_transport(std::move(transport)), m_stopping(std::move(stopping)), m_thread([this] { Watch(); })
    {
    }
    ~ExitBound()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wakeup.notify_all();
        m_thread.join();
    }
    ExitBound(const ExitBound&) = delete;
    ExitBound& operator=(const ExitBound&) = delete;

private:
    void Watch()
    {
        constexpr std::chrono::milliseconds kPoll{100};  // how soon the close is noticed
        using Clock = std::chrono::steady_clock;
        bool closing = false;
        Clock::time_point cutAt;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wakeup.wait_for(lock, kPoll, [this] { return m_done; })) {
            if (!closing && m_stopping()) {
                closing = true;
                cutAt = Clock::now() + kExitGrace;
            }
            if (closing && Clock::now() >= cutAt) {
                LOG_INFO(L"log upload cut: the program is closing");
                m_transport->disable();
                return;
            }
        }
    }

    std::shared_ptr<CloudStore::HttpClient> m_transport;
    std::function<bool()> m_stopping;
    std::mutex m_mutex;
    std::condition_variable m_wakeup;
    bool m_done = false;
    std::thread m_thread;  // last: it starts once everything above exists
};

}  // namespace

namespace log_upload {

Settings ReadSettings()
{
    Settings s;
    s.endpoint = Utility::getValue<std::string>(kEndpointKey, kDefaultEndpoint);
    if (s.endpoint.find("://") == std::string::npos)
        s.endpoint = "https://" + s.endpoint;  // a bare host still goes over TLS
    s.accessKeyId = Utility::getValue<std::string>(kAccessKeyIdKey, kDefaultAccessKeyId);
    s.accessKeySecret = Utility::getValue<std::string>(kAccessKeySecretKey, kDefaultAccessKeySecret);
    s.bucket = Utility::getValue<std::string>(kBucketKey, kDefaultBucket);
    s.caFile = Utility::getValue<std::string>(kCaFileKey, "");
    return s;
}

CloudStore::StorageClientConfig MakeConfig(const Settings& settings, std::function<bool()> stopping)
{
    CloudStore::StorageClientConfig config;
    config.maxConnections = 20;
    config.requestTimeoutMs = 8000;
    config.connectTimeoutMs = 8000;
    config.verifySsl = true;
    config.caFile = settings.caFile;
    if (stopping)
        config.retryStrategy = std::make_shared<RetryUnlessStopping>(std::move(stopping));
    return config;
}

std::string ObjectUrl(const Settings& settings, const std::string& key)
{
    CloudStore::StorageUrl url(settings.endpoint);
    std::string host = CloudStore::bucketHostUrl(settings.endpoint, settings.bucket, false);
    if (CloudStore::isIpv4Host(url.host()))
        host += "/" + settings.bucket;
    return host + "/" + key;
}

void UploadWith(const Settings& settings, const CloudStore::StorageClientConfig& config, const std::string& filePath,
                const std::string& objectName, const IClient::UploadResultCallback& onResult)
{
    std::string key = std::string(kKeyPrefix) + objectName;
    std::string url = ObjectUrl(settings, key);

    CloudStore::PutObjectOutcome outcome;
    // Whatever fails, the caller hears of it: the crash service's chain (dump upload,
    // crash record) goes on from the result.
    auto thrown = [&outcome](const std::string& what) {
        LOG_ERROR(L"log upload failed: " << Utf8ToWide(what));
        outcome = CloudStore::StorageErrorInfo(kUploadErrorCode, "The upload failed: " + what);
    };
    try {
        CloudStore::StoreClient client(settings.endpoint, settings.accessKeyId, settings.accessKeySecret, config);
        // Binary: a dump must arrive byte for byte, and the length sent is the file's size.
        auto content = std::make_shared<std::fstream>(filePath, std::ios::in | std::ios::binary);
        CloudStore::PutObjectRequest request(settings.bucket, key, content);
        outcome = client.PutObject(request);
    } catch (const std::exception& e) {
        thrown(e.what());
    } catch (...) {
        thrown("unknown exception");
    }
    // The file is closed before the caller hears of it: the crash service deletes an
    // uploaded dump in its callback, which an open handle would prevent.
    if (!onResult)
        return;
    if (outcome.isSuccess()) {
        onResult(outcome.error().code(), url);
        return;
    }
    // An empty code means "stored" to the caller: a store error without a code must
    // not read as a success.
    std::string code = outcome.error().code();
    if (code.empty())
        code = "UnknownError";
    onResult(code, outcome.error().message());
}

}  // namespace log_upload

void UploadLogs(const std::string& filePath, const std::string& objectName,
                const IClient::UploadResultCallback& onResult, const std::function<bool()>& stopping)
{
    log_upload::Settings settings = log_upload::ReadSettings();
    CloudStore::StorageClientConfig config = log_upload::MakeConfig(settings, stopping);
    std::unique_ptr<ExitBound> bound;
    if (stopping) {
        auto transport = std::make_shared<CloudStore::CurlHttpClient>(config);
        config.httpClient = transport;
        try {
            bound = std::make_unique<ExitBound>(transport, stopping);
        } catch (const std::exception& e) {
            LOG_ERROR(L"log upload without its bound at exit: " << Utf8ToWide(e.what()));
        }
    }
    log_upload::UploadWith(settings, config, filePath, objectName, onResult);
}
