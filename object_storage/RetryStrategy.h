#pragma once
#include "object_storage/AttemptError.h"

namespace CloudStore {

// Decides after each failed attempt whether to try again and how long to wait first.
class RetryStrategy {
public:
    virtual ~RetryStrategy();
    virtual bool shouldRetry(const AttemptError& error, int attemptedRetries) const = 0;
    virtual int retryDelayMs(const AttemptError& error, int attemptedRetries) const = 0;
};

// Retries server errors 500-598, the transient transport failures and a clock-skew 403,
// waiting scaleFactorMs << attemptedRetries between attempts.
class DefaultRetryStrategy : public RetryStrategy {
public:
    explicit DefaultRetryStrategy(int maxRetries = 3, int scaleFactorMs = 300);
    bool shouldRetry(const AttemptError& error, int attemptedRetries) const override;
    int retryDelayMs(const AttemptError& error, int attemptedRetries) const override;

    int scaleFactorMs() const { return m_scaleFactorMs; }
    int maxRetries() const { return m_maxRetries; }

private:
    int m_scaleFactorMs;
    int m_maxRetries;
};

}  // namespace CloudStore
