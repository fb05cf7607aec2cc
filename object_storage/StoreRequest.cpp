// Bucket-and-key level of the storage request chain. Caller's thread.
#include "object_storage/StoreRequest.h"

#include <sstream>

namespace CloudStore {

StoreRequest::StoreRequest() = default;
StoreRequest::StoreRequest(const std::string& bucket, const std::string& key) : m_bucket(bucket), m_key(key) {}
StoreRequest::~StoreRequest() = default;

HeaderCollection StoreRequest::headers() const
{
    HeaderCollection headers = specialHeaders();
    // The default applies only when the derived class named no content type, so an override of
    // specialHeaders can set its own.
    if (headers.empty() || headers.find(Http::CONTENT_TYPE) == headers.end())
        headers[Http::CONTENT_TYPE] = "application/xml";
    return headers;
}

ParameterCollection StoreRequest::parameters() const { return specialParameters(); }

// Builds a new stream on each call, so every caller reads the payload from its start. An empty
// payload gives null, which buildRequest treats as a request without a body.
IOStreamPtr StoreRequest::body() const
{
    std::string content = payload();
    if (content.empty())
        return nullptr;
    auto stream = std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
    *stream << content;
    return stream;
}

// The defaults accept the request and add nothing; derived classes override just the parts they
// need.
int StoreRequest::validate() const { return 0; }
std::string StoreRequest::payload() const { return std::string(); }
HeaderCollection StoreRequest::specialHeaders() const { return HeaderCollection(); }
ParameterCollection StoreRequest::specialParameters() const { return ParameterCollection(); }

}  // namespace CloudStore
