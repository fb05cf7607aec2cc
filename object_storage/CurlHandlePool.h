#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

typedef void CURL;

namespace CloudStore {

// libcurl easy handles, made lazily and reused last-in first-out, so open connections
// are kept; never more than `limit` handles exist.
class CurlHandlePool {
public:
    CurlHandlePool(int limit, int requestTimeoutMs, int connectTimeoutMs);
    ~CurlHandlePool();  // waits until every handle is back, then frees them all

    // A handle with the default options; null only when no handle exists or can be made.
    CURL* acquire();
    // Back into the pool: reset (keeps connections), replaced by a fresh handle after a
    // failed transfer, given the defaults again.
    void release(CURL* handle, bool transferFailed);
    void applyDefaults(CURL* handle) const;

    int created() const;
    int idleCount() const;

private:
    void grow();

    std::vector<CURL*> m_idle;
    mutable std::mutex m_mutex;
    std::condition_variable m_wakeup;
    std::atomic<bool> m_stopping{false};
    int m_limit;
    int m_requestTimeoutMs;
    int m_connectTimeoutMs;
    int m_created = 0;
    std::mutex m_growMutex;
};

}  // namespace CloudStore
