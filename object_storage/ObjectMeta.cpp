// Object metadata to request headers. Value type; caller's thread.
#include "object_storage/ObjectMeta.h"

namespace CloudStore {

HeaderCollection ObjectMeta::toHeaders() const
{
    HeaderCollection headers;
    for (const auto& entry : m_metaData)
        headers[entry.first] = entry.second;
    for (const auto& entry : m_userMetaData)
        headers["x-oss-meta-" + entry.first] = entry.second;
    return headers;
}

}  // namespace CloudStore
