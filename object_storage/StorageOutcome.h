#pragma once
#include <utility>

namespace CloudStore {

// Either a result (success) or an error; only the side named by the flag is meaningful.
template <typename E, typename R>
class StorageOutcome {
public:
    StorageOutcome() : m_success(true) {}
    StorageOutcome(const R& result) : m_success(true), m_result(result) {}          // NOLINT
    StorageOutcome(R&& result) : m_success(true), m_result(std::move(result)) {}    // NOLINT
    StorageOutcome(const E& error) : m_success(false), m_error(error) {}            // NOLINT
    StorageOutcome(E&& error) : m_success(false), m_error(std::move(error)) {}      // NOLINT

    bool isSuccess() const { return m_success; }
    const E& error() const { return m_error; }
    const R& result() const { return m_result; }
    R& result() { return m_result; }

private:
    bool m_success;
    E m_error;
    R m_result;
};

}  // namespace CloudStore
