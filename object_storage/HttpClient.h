#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "object_storage/HttpRequest.h"
#include "object_storage/HttpResponse.h"

namespace CloudStore {

// The transport interface: one complete exchange per call, plus the wait between attempts.
class HttpClient {
public:
    HttpClient();
    virtual ~HttpClient();

    // Never throws for transfer errors: they come back in the response's status.
    virtual std::shared_ptr<HttpResponse> makeRequest(const std::shared_ptr<HttpRequest>& request) = 0;

    bool isEnable() const { return !m_disabled.load(std::memory_order_relaxed); }
    // Stops every wait and makes the client refuse further attempts.
    void disable();
    void enable();
    // Waits the time, or until the client is disabled. Returns at once for 0 or less.
    void waitForRetry(int milliseconds);

private:
    std::atomic<bool> m_disabled{false};
    std::mutex m_mutex;
    std::condition_variable m_wakeup;
};

}  // namespace CloudStore
