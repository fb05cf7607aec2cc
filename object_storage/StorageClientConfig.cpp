// Defaults of the storage client's configuration record. Value type; any thread.
#include "object_storage/StorageClientConfig.h"

namespace CloudStore {

std::string defaultUserAgent()
{
    return std::string("cloudstore-sdk-cpp/") + "1.9.0" + " (" + "Windows" + ")";
}

StorageClientConfig::StorageClientConfig()
    : userAgent(defaultUserAgent()), retryStrategy(std::make_shared<DefaultRetryStrategy>(3, 300))
{
}

}  // namespace CloudStore
