#pragma once
#include <map>
#include <string>

#include "object_storage/HttpTypes.h"

namespace CloudStore {

// Standard and user metadata of an object; user entries travel as "x-oss-meta-" headers.
class ObjectMeta {
public:
    std::map<std::string, std::string>& userMetaData() { return m_userMetaData; }
    const std::map<std::string, std::string>& userMetaData() const { return m_userMetaData; }
    HeaderCollection& httpMetaData() { return m_metaData; }
    const HeaderCollection& httpMetaData() const { return m_metaData; }

    HeaderCollection toHeaders() const;

private:
    std::map<std::string, std::string> m_userMetaData;
    HeaderCollection m_metaData;
};

}  // namespace CloudStore
