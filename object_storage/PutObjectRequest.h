#pragma once
#include <string>

#include "object_storage/ObjectMeta.h"
#include "object_storage/StoreObjectRequest.h"

namespace CloudStore {

// Upload of one object: the content stream is shared with the caller, not copied.
class PutObjectRequest : public StoreObjectRequest {
public:
    PutObjectRequest(const std::string& bucket, const std::string& key, const IOStreamPtr& content);
    ~PutObjectRequest() override;

    IOStreamPtr body() const override;
    int validate() const override;
    HeaderCollection specialHeaders() const override;
    ParameterCollection specialParameters() const override;

    ObjectMeta& metaData() { return m_metaData; }
    const ObjectMeta& metaData() const { return m_metaData; }

private:
    IOStreamPtr m_content;
    ObjectMeta m_metaData;
};

}  // namespace CloudStore
