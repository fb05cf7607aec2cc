#pragma once
#include <string>

namespace CloudStore {

// What a failed storage call reports: code and message texts, the store's request id and host.
class StorageErrorInfo {
public:
    StorageErrorInfo() = default;
    StorageErrorInfo(const std::string& code, const std::string& message)
        : m_code(code), m_message(message)
    {
    }
    const std::string& code() const { return m_code; }
    const std::string& message() const { return m_message; }
    const std::string& requestId() const { return m_requestId; }
    const std::string& host() const { return m_host; }
    void setCode(const std::string& code) { m_code = code; }
    void setMessage(const std::string& message) { m_message = message; }
    void setRequestId(const std::string& id) { m_requestId = id; }
    void setHost(const std::string& host) { m_host = host; }

private:
    std::string m_code;
    std::string m_message;
    std::string m_requestId;
    std::string m_host;
};

}  // namespace CloudStore
