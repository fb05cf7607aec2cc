// Pool of libcurl easy handles for the storage transport. Owned by one CurlHttpClient;
// acquire/release run on any thread that sends, guarded by the pool's mutex.
#include "object_storage/CurlHandlePool.h"

#include <algorithm>

#include <curl/curl.h>

namespace CloudStore {

CurlHandlePool::CurlHandlePool(int limit, int requestTimeoutMs, int connectTimeoutMs)
    : m_limit(limit), m_requestTimeoutMs(requestTimeoutMs), m_connectTimeoutMs(connectTimeoutMs)
{
}

CurlHandlePool::~CurlHandlePool()
{
    std::vector<CURL*> handles;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopping = true;
        // Handles still lent out are missing from m_idle, so this blocks until release has brought
        // back the last one. A handle that is not released would keep the destructor here for
        // good.
        m_wakeup.wait(lock, [this] { return static_cast<int>(m_idle.size()) >= m_created; });
        handles.swap(m_idle);
    }
    for (CURL* handle : handles)
        curl_easy_cleanup(handle);
}

void CurlHandlePool::applyDefaults(CURL* handle) const
{
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(handle, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    // There is no limit on the total time, so long transfers may run on. A stalled one is ended by
    // the low-speed pair below: under 1 byte per second for the request timeout in whole seconds
    // (5500 ms gives 5).
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(static_cast<unsigned>(m_requestTimeoutMs) / 1000u));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
}

// Creates handles in growing batches: with a limit of 25 and no failures, the total goes 0, 2, 6,
// 18, 25. m_growMutex admits one grower at a time, so the count read at the start stays true.
// curl_easy_init runs outside m_mutex, so acquire and release are not held up by it.
void CurlHandlePool::grow()
{
    std::lock_guard<std::mutex> growLock(m_growMutex);
    int created;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        created = m_created;
    }
    if (created >= m_limit)
        return;
    int count = (std::min)(m_limit - created, 2 * (std::max)(created, 1));
    int made = 0;
    for (int i = 0; i < count; ++i) {
        CURL* handle = curl_easy_init();
        if (!handle)
            break;
        applyDefaults(handle);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Handle and count change under one lock; the destructor compares the two and must not
            // see one without the other.
            m_idle.push_back(handle);
            ++m_created;
        }
        m_wakeup.notify_one();
        ++made;
    }
    (void)made;
}

CURL* CurlHandlePool::acquire()
{
    bool needGrow;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        needGrow = m_idle.empty() || m_stopping;
    }
    if (needGrow)
        grow();
    std::unique_lock<std::mutex> lock(m_mutex);
    // No handle exists and none could be made: waiting would never end.
    if (m_created == 0)
        return nullptr;
    // Another thread may have taken the handles that grow just made, so the condition is tested
    // again under the lock.
    m_wakeup.wait(lock, [this] { return !m_idle.empty() || m_stopping; });
    if (m_idle.empty())
        return nullptr;
    CURL* handle = m_idle.back();
    m_idle.pop_back();
    return handle;
}

void CurlHandlePool::release(CURL* handle, bool transferFailed)
{
    // The options still point at locals of the finished makeRequest, such as its state and error
    // buffer; the reset drops them before anyone else gets the handle.
    curl_easy_reset(handle);
    if (transferFailed) {
        // A fresh handle leaves the failed one's connections behind. If none can be made the old
        // one is kept; either way one handle goes back, so m_created stays as it is.
        if (CURL* fresh = curl_easy_init()) {
            curl_easy_cleanup(handle);
            handle = fresh;
        }
    }
    applyDefaults(handle);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_idle.push_back(handle);
    }
    m_wakeup.notify_all();  // a waiter for a handle, or the destructor waiting for all
}

int CurlHandlePool::created() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_created;
}

int CurlHandlePool::idleCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_idle.size());
}

}  // namespace CloudStore
