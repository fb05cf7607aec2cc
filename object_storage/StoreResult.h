#pragma once
#include <string>

#include "object_storage/HttpTypes.h"

namespace CloudStore {

// Typed fields of a successful reply: the request id.
class StoreResult {
public:
    StoreResult();
    explicit StoreResult(const HeaderCollection& headers);
    virtual ~StoreResult();
    const std::string& requestId() const { return m_requestId; }

private:
    std::string m_requestId;
};

}  // namespace CloudStore
