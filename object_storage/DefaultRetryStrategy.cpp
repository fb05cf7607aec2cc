// The retry policy of the storage client. Immutable after construction; shared between
// clients and threads.
#include "object_storage/RetryStrategy.h"

namespace CloudStore {

RetryStrategy::~RetryStrategy() = default;

DefaultRetryStrategy::DefaultRetryStrategy(int maxRetries, int scaleFactorMs)
    : m_scaleFactorMs(scaleFactorMs), m_maxRetries(maxRetries)
{
}

bool DefaultRetryStrategy::shouldRetry(const AttemptError& error, int attemptedRetries) const
{
    if (attemptedRetries >= m_maxRetries)
        return false;
    int status = error.status;
    if (status == 403)
        return error.message.find("RequestTimeTooSkewed") != std::string::npos;
    if (status >= 500 && status <= 598)
        return true;
    switch (status) {
    case 200007:  // could not connect
    case 200018:  // partial file
    case 200023:  // write error
    case 200028:  // timed out
    case 200052:  // got nothing
    case 200055:  // send error
    case 200056:  // receive error
        return true;
    default:
        return false;
    }
}

int DefaultRetryStrategy::retryDelayMs(const AttemptError& error, int attemptedRetries) const
{
    (void)error;
    if (attemptedRetries < 0 || attemptedRetries > 20)
        return attemptedRetries < 0 ? m_scaleFactorMs : (m_scaleFactorMs << 20);
    return m_scaleFactorMs << attemptedRetries;
}

}  // namespace CloudStore
