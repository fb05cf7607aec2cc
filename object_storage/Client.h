#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "object_storage/AttemptError.h"
#include "object_storage/HttpClient.h"
#include "object_storage/HttpRequest.h"
#include "object_storage/HttpResponse.h"
#include "object_storage/StorageClientConfig.h"
#include "object_storage/StorageOutcome.h"

namespace CloudStore {

class ServiceRequest;

using AttemptOutcome = StorageOutcome<AttemptError, std::shared_ptr<HttpResponse>>;

// Generic client base: runs a request through the transport with retries and clock-skew
// correction and turns an unsuccessful response into an AttemptError.
class Client {
public:
    Client(const std::string& serviceName, const StorageClientConfig& config);
    virtual ~Client();

    virtual std::shared_ptr<HttpRequest> buildRequest(const std::string& endpoint, const ServiceRequest& request,
                                                      HttpMethod method) const = 0;
    virtual bool isErrorResponse(const std::shared_ptr<HttpResponse>& response) const;

    AttemptOutcome attemptWithRetry(const std::string& endpoint, const ServiceRequest& request, HttpMethod method);
    AttemptOutcome attemptOnce(const std::string& endpoint, const ServiceRequest& request, HttpMethod method);
    AttemptError errorFromResponse(const std::shared_ptr<HttpResponse>& response) const;

    // Seconds to add to the local clock when dating a request.
    int64_t dateOffset() const { return m_dateOffset.load(std::memory_order_relaxed); }
    const StorageClientConfig& configuration() const { return m_config; }
    const std::shared_ptr<HttpClient>& httpClient() const { return m_httpClient; }

private:
    std::atomic<int64_t> m_dateOffset{0};
    std::string m_serviceName;
    StorageClientConfig m_config;
    std::shared_ptr<HttpClient> m_httpClient;
};

}  // namespace CloudStore
