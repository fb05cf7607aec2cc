/*
 * Gives requests a bucket, a key and a fixed way to assemble their parts. The public headers,
 * parameters and body methods draw on the virtual special and payload methods, so a derived class
 * normally overrides those and keeps the default content type and stream handling.
 */
#pragma once
#include <string>

#include "object_storage/ServiceRequest.h"

namespace CloudStore {

// A request addressed to a bucket and an object key.
class StoreRequest : public ServiceRequest {
public:
    StoreRequest();
    StoreRequest(const std::string& bucket, const std::string& key);
    ~StoreRequest() override;

    HeaderCollection headers() const override;
    ParameterCollection parameters() const override;
    IOStreamPtr body() const override;

    // Returns 0 when the request may be sent; another value is an error code that
    // makeStorageRequest turns into a message.
    virtual int validate() const;
    virtual std::string payload() const;
    virtual HeaderCollection specialHeaders() const;
    virtual ParameterCollection specialParameters() const;

    const std::string& bucket() const { return m_bucket; }
    const std::string& key() const { return m_key; }
    void setBucket(const std::string& bucket) { m_bucket = bucket; }
    void setKey(const std::string& key) { m_key = key; }

private:
    std::string m_bucket;
    std::string m_key;
};

}  // namespace CloudStore
