// The upload request: content stream, metadata, MIME type. Built on the caller's stack,
// read by the client on the same thread.
#include "object_storage/PutObjectRequest.h"

#include <iostream>

#include "object_storage/ModelErrors.h"

namespace CloudStore {

PutObjectRequest::PutObjectRequest(const std::string& bucket, const std::string& key, const IOStreamPtr& content)
    : StoreObjectRequest(bucket, key), m_content(content)
{
    setFlags(flags() | CheckCrc64);
}

PutObjectRequest::~PutObjectRequest() = default;

IOStreamPtr PutObjectRequest::body() const { return m_content; }

int PutObjectRequest::validate() const
{
    int code = StoreObjectRequest::validate();
    if (code != 0)
        return code;
    if (!m_content)
        return ARG_ERROR_REQUEST_BODY_NULLPTR;
    if (m_content->bad())
        return ARG_ERROR_REQUEST_BODY_BAD_STATE;
    if (m_content->fail())
        return ARG_ERROR_REQUEST_BODY_FAIL_STATE;
    return 0;
}

HeaderCollection PutObjectRequest::specialHeaders() const
{
    HeaderCollection headers = m_metaData.toHeaders();
    if (headers.find(Http::CONTENT_TYPE) == headers.end())
        headers[Http::CONTENT_TYPE] = mimeTypeForName(key());
    for (const auto& entry : StoreObjectRequest::specialHeaders())
        headers.emplace(entry.first, entry.second);  // an existing header keeps its value
    return headers;
}

ParameterCollection PutObjectRequest::specialParameters() const
{
    ParameterCollection params;
    if (!versionId().empty())
        params["versionId"] = versionId();
    return params;
}

}  // namespace CloudStore
