#pragma once
#include <memory>
#include <string>

#include "object_storage/CurlHandlePool.h"
#include "object_storage/HttpClient.h"
#include "object_storage/StorageClientConfig.h"

namespace CloudStore {

class RateLimiter;

// The storage client's HTTP(S) transport over libcurl's easy interface, with a pool of
// handles so that concurrent requests each get one and connections are reused.
class CurlHttpClient : public HttpClient {
public:
    explicit CurlHttpClient(const StorageClientConfig& config);
    ~CurlHttpClient() override;

    std::shared_ptr<HttpResponse> makeRequest(const std::shared_ptr<HttpRequest>& request) override;

    const std::shared_ptr<RateLimiter>& sendRateLimiter() const { return m_sendRateLimiter; }
    const std::shared_ptr<RateLimiter>& recvRateLimiter() const { return m_recvRateLimiter; }
    CurlHandlePool& pool() { return *m_pool; }

private:
    std::unique_ptr<CurlHandlePool> m_pool;
    std::string m_userAgent;
    HttpScheme m_proxyScheme;
    std::string m_proxyHost;
    int m_proxyPort;
    std::string m_proxyUserName;
    std::string m_proxyPassword;
    bool m_verifySsl;
    std::string m_caPath;
    std::string m_caFile;
    std::string m_networkInterface;
    std::shared_ptr<RateLimiter> m_sendRateLimiter;
    std::shared_ptr<RateLimiter> m_recvRateLimiter;
};

}  // namespace CloudStore
