#pragma once
#include <memory>
#include <string>

#include "object_storage/HttpTypes.h"
#include "object_storage/RetryStrategy.h"

namespace CloudStore {

class RateLimiter;
class Executor;
class HttpClient;

// Everything a storage client is made from. Copying shares the objects behind the
// shared fields; nobody changes a configuration after a client was made from it.
class StorageClientConfig {
public:
    StorageClientConfig();

    std::string userAgent;
    HttpScheme scheme = HttpSchemeHttp;
    int maxConnections = 16;
    int requestTimeoutMs = 10000;
    int connectTimeoutMs = 5000;
    std::shared_ptr<RetryStrategy> retryStrategy;
    HttpScheme proxyScheme = HttpSchemeHttp;
    std::string proxyHost;
    int proxyPort = 0;
    std::string proxyUserName;
    std::string proxyPassword;
    bool verifySsl = true;
    std::string caPath;
    std::string caFile;
    bool isCname = false;
    bool enableCrc64 = true;
    bool enableDateSkewAdjustment = true;
    std::shared_ptr<RateLimiter> sendRateLimiter;
    std::shared_ptr<RateLimiter> recvRateLimiter;
    std::string networkInterface;
    std::shared_ptr<Executor> executor;
    std::shared_ptr<HttpClient> httpClient;
};

// "cloudstore-sdk-cpp/1.9.0 (Windows)"
std::string defaultUserAgent();

}  // namespace CloudStore
