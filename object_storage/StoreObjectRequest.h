/*
 * Adds name checks and an optional payer header to requests that act on one object. Both work
 * through virtual methods of the base class: validate is called before any attempt, and the
 * special headers are merged in by StoreRequest::headers.
 */
#pragma once
#include <string>

#include "object_storage/StorageUtils.h"
#include "object_storage/StoreRequest.h"

namespace CloudStore {

// Object-level checks and headers (bucket and key names, request payer).
class StoreObjectRequest : public StoreRequest {
public:
    StoreObjectRequest();
    StoreObjectRequest(const std::string& bucket, const std::string& key);
    ~StoreObjectRequest() override;

    int validate() const override;
    HeaderCollection specialHeaders() const override;

    RequestPayer requestPayer() const { return m_requestPayer; }
    void setRequestPayer(RequestPayer payer) { m_requestPayer = payer; }
    const std::string& versionId() const { return m_versionId; }
    void setVersionId(const std::string& versionId) { m_versionId = versionId; }

private:
    // The default adds no header to the request.
    RequestPayer m_requestPayer = RequestPayer::NotSet;
    std::string m_versionId;
};

}  // namespace CloudStore
