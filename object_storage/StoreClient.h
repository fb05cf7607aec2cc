#pragma once
#include <memory>
#include <string>

#include "object_storage/CredentialsProvider.h"
#include "object_storage/PutObjectRequest.h"
#include "object_storage/PutObjectResult.h"
#include "object_storage/StorageClientConfig.h"
#include "object_storage/StorageErrorInfo.h"
#include "object_storage/StorageOutcome.h"

namespace CloudStore {

class StoreClientImpl;
using PutObjectOutcome = StorageOutcome<StorageErrorInfo, PutObjectResult>;

// The object store client that the rest of the program uses. Construction touches no
// network; PutObject blocks the calling thread until the upload succeeded or failed for
// good (retries and waits included). One thread at a time per client.
class StoreClient {
public:
    StoreClient(const std::string& endpoint, const std::string& accessKeyId, const std::string& accessKeySecret,
                const StorageClientConfig& config);
    StoreClient(const std::string& endpoint, const std::shared_ptr<CredentialsProvider>& credentials,
                const StorageClientConfig& config);
    virtual ~StoreClient();

    PutObjectOutcome PutObject(const PutObjectRequest& request) const;

private:
    std::shared_ptr<StoreClientImpl> m_impl;
};

}  // namespace CloudStore
