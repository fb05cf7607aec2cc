// Result classes built from a successful reply's headers. Values owned by the caller.
#include <iostream>

#include "object_storage/PutObjectResult.h"
#include "object_storage/StorageUtils.h"

namespace CloudStore {
namespace {

std::string headerOr(const HeaderCollection& headers, const char* name)
{
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

}  // namespace

StoreResult::StoreResult() = default;
StoreResult::StoreResult(const HeaderCollection& headers) : m_requestId(headerOr(headers, "x-oss-request-id")) {}
StoreResult::~StoreResult() = default;

StoreObjectResult::StoreObjectResult() = default;
StoreObjectResult::StoreObjectResult(const HeaderCollection& headers)
    : StoreResult(headers), m_versionId(headerOr(headers, "x-oss-version-id"))
{
}
StoreObjectResult::~StoreObjectResult() = default;

PutObjectResult::PutObjectResult() = default;

PutObjectResult::PutObjectResult(const HeaderCollection& headers, const IOStreamPtr& content)
    : StoreObjectResult(headers)
{
    auto etag = headers.find(Http::ETAG);
    if (etag != headers.end())
        m_eTag = trimQuotes(etag->second);
    auto crc = headers.find("x-oss-hash-crc64ecma");
    if (crc != headers.end())
        m_crc64 = parseUnsigned64(crc->second);
    if (content && content->peek() != std::char_traits<char>::eof())
        m_content = content;
    else if (content)
        content->clear();  // the peek at the end set eof; leave the caller's stream usable
}

PutObjectResult::~PutObjectResult() = default;

}  // namespace CloudStore
