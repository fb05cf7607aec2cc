/*
 * Supplies the credentials for storage requests through one interface, whose getCredentials
 * answers by value; the simple implementation keeps the set given at construction and hands out a
 * copy of it on each call.
 */
#pragma once
#include "object_storage/StorageCredentials.h"

namespace CloudStore {

class CredentialsProvider {
public:
    virtual ~CredentialsProvider() = default;
    virtual StorageCredentials getCredentials() = 0;
};

// Always answers the key pair it was made with.
class SimpleCredentialsProvider : public CredentialsProvider {
public:
    SimpleCredentialsProvider(const std::string& accessKeyId, const std::string& accessKeySecret,
                              const std::string& securityToken = std::string())
        : m_credentials(accessKeyId, accessKeySecret, securityToken)
    {
    }
    StorageCredentials getCredentials() override { return m_credentials; }

private:
    StorageCredentials m_credentials;
};

}  // namespace CloudStore
