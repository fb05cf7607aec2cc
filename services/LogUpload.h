#pragma once
// The log upload behind IClient::UploadLog: puts one local file into the object store
// under "pelmeet/logs/" + objectName and reports (code, text) through onResult, which
// may be empty. Runs synchronously on the calling pool worker; Client queues it there.
// While stopping() answers true (the program is closing) a failed attempt is not tried
// again, and an upload still running is cut 2 s after the close began (failure reported
// as "ClientError:..."), so a closing program never waits on a stalled store.
#include <functional>
#include <string>

#include "object_storage/StorageClientConfig.h"
#include "services/Client.h"

void UploadLogs(const std::string& filePath, const std::string& objectName,
                const IClient::UploadResultCallback& onResult, const std::function<bool()>& stopping = {});

// Where uploads go and with which key pair. Each value is a settings key ("cfg.json")
// with the built-in default below; the key pair is never written to the log.
namespace log_upload {

constexpr const char* kEndpointKey = "StoreEndpoint";          // URL or host of the object store
constexpr const char* kAccessKeyIdKey = "StoreAccessKeyId";
constexpr const char* kAccessKeySecretKey = "StoreAccessKeySecret";
constexpr const char* kBucketKey = "StoreBucket";
// PEM file of an extra certificate authority to trust besides the system's store (tests).
constexpr const char* kCaFileKey = "StoreCaFile";

constexpr const char* kDefaultEndpoint = "https://oss.velmora.cn";
constexpr const char* kDefaultAccessKeyId = "YCLY7AoYm0YxFs7MaNs3QjMx";
constexpr const char* kDefaultAccessKeySecret = "Hq7RtLm2XwPz9NcVb4KdYs6FgJ3aUe";
constexpr const char* kDefaultBucket = "velmoradev";
constexpr const char* kKeyPrefix = "pelmeet/logs/";
// Result code of an upload that ended in an exception instead of a storage outcome.
constexpr const char* kUploadErrorCode = "UploadError";

struct Settings {
    std::string endpoint;  // always with a scheme: "https://" is put in front of a bare host
    std::string accessKeyId;
    std::string accessKeySecret;
    std::string bucket;
    std::string caFile;
};

Settings ReadSettings();
// The storage client's defaults with 20 connections and 8000 ms time-outs; certificate verification stays on. Failed attempts are retried as
// the storage client's default does, unless stopping() (when given) answers true.
CloudStore::StorageClientConfig MakeConfig(const Settings& settings, std::function<bool()> stopping = {});
// The address reported for a stored object: scheme, bucket host (or IPv4 host and the
// bucket as first path segment) and the key as it is.
std::string ObjectUrl(const Settings& settings, const std::string& key);

// The task body with the settings and storage configuration given (UploadLogs reads and
// makes them; tests give a transport of their own through the configuration).
void UploadWith(const Settings& settings, const CloudStore::StorageClientConfig& config, const std::string& filePath,
                const std::string& objectName, const IClient::UploadResultCallback& onResult);

}  // namespace log_upload
