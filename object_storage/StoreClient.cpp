// Facade of the object store client. Owned by its caller (the log upload makes one per
// upload); PutObject runs on the caller's thread.
#include "object_storage/StoreClient.h"

#include "object_storage/StoreClientImpl.h"

namespace CloudStore {

StoreClient::StoreClient(const std::string& endpoint, const std::string& accessKeyId,
                         const std::string& accessKeySecret, const StorageClientConfig& config)
    : StoreClient(endpoint, std::make_shared<SimpleCredentialsProvider>(accessKeyId, accessKeySecret, ""), config)
{
}

StoreClient::StoreClient(const std::string& endpoint, const std::shared_ptr<CredentialsProvider>& credentials,
                         const StorageClientConfig& config)
    : m_impl(std::make_shared<StoreClientImpl>(endpoint, credentials, config))
{
}

StoreClient::~StoreClient() = default;

PutObjectOutcome StoreClient::PutObject(const PutObjectRequest& request) const
{
    return m_impl->PutObject(request);
}

}  // namespace CloudStore
