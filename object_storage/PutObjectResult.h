#pragma once
#include <cstdint>

#include "object_storage/StoreObjectResult.h"

namespace CloudStore {

// Result of an upload: entity tag, the store's CRC-64 and the reply body (if any).
class PutObjectResult : public StoreObjectResult {
public:
    PutObjectResult();
    PutObjectResult(const HeaderCollection& headers, const IOStreamPtr& content);
    ~PutObjectResult() override;

    const std::string& eTag() const { return m_eTag; }
    uint64_t crc64() const { return m_crc64; }
    const IOStreamPtr& content() const { return m_content; }

private:
    std::string m_eTag;
    uint64_t m_crc64 = 0;
    IOStreamPtr m_content;
};

}  // namespace CloudStore
