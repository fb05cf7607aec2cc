#pragma once

namespace CloudStore {

// A transfer speed limit the transport reads before and during a transfer.
class RateLimiter {
public:
    virtual ~RateLimiter() = default;
    virtual int rate() const = 0;  // KiB per second
};

}  // namespace CloudStore
