// Transport base: the disabled switch and the wait between attempts. The wait runs on the
// thread that makes the attempts; disable() may come from any thread.
#include "object_storage/HttpClient.h"

#include <chrono>

namespace CloudStore {

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

void HttpClient::disable()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_disabled = true;
    }
    m_wakeup.notify_all();
}

void HttpClient::enable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_disabled = false;
}

void HttpClient::waitForRetry(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wakeup.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_disabled.load(); });
}

}  // namespace CloudStore
