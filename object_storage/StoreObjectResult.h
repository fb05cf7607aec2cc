/*
 * Holds the version id taken from a reply's headers, beside the request id kept by the base class;
 * it stays empty if the reply has none.
 */
#pragma once
#include "object_storage/StoreResult.h"

namespace CloudStore {

// Adds the object's version id.
class StoreObjectResult : public StoreResult {
public:
    StoreObjectResult();
    explicit StoreObjectResult(const HeaderCollection& headers);
    ~StoreObjectResult() override;
    const std::string& versionId() const { return m_versionId; }

private:
    std::string m_versionId;
};

}  // namespace CloudStore
