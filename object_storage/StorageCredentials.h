#pragma once
#include <string>

namespace CloudStore {

// The access key pair and the optional security token the signer reads per request.
class StorageCredentials {
public:
    StorageCredentials() = default;
    StorageCredentials(const std::string& accessKeyId, const std::string& accessKeySecret,
                       const std::string& securityToken = std::string())
        : m_accessKeyId(accessKeyId), m_accessKeySecret(accessKeySecret), m_securityToken(securityToken)
    {
    }
    const std::string& accessKeyId() const { return m_accessKeyId; }
    const std::string& accessKeySecret() const { return m_accessKeySecret; }
    const std::string& securityToken() const { return m_securityToken; }

private:
    std::string m_accessKeyId;
    std::string m_accessKeySecret;
    std::string m_securityToken;
};

}  // namespace CloudStore
