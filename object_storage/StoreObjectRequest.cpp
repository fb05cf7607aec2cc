// Object level of the storage request chain. Caller's thread.
#include "object_storage/StoreObjectRequest.h"

#include "object_storage/ModelErrors.h"

namespace CloudStore {

StoreObjectRequest::StoreObjectRequest() = default;
StoreObjectRequest::StoreObjectRequest(const std::string& bucket, const std::string& key)
    : StoreRequest(bucket, key)
{
}
StoreObjectRequest::~StoreObjectRequest() = default;

int StoreObjectRequest::validate() const
{
    // The bucket is tested first, so when both names are bad its code is the one reported. A
    // result of 0 lets the request go on.
    if (!isValidBucketName(bucket()))
        return ARG_ERROR_BUCKET_NAME;
    if (!isValidObjectKey(key()))
        return ARG_ERROR_OBJECT_NAME;
    return 0;
}

HeaderCollection StoreObjectRequest::specialHeaders() const
{
    HeaderCollection headers;
    // Only Requester produces a header, with the value "requester"; for NotSet and BucketOwner
    // none is sent.
    if (m_requestPayer == RequestPayer::Requester)
        headers["x-oss-request-payer"] = lowerCase(requestPayerName(m_requestPayer));
    return headers;
}

}  // namespace CloudStore
