#pragma once
#include <set>
#include <string>

#include "object_storage/HttpTypes.h"

namespace CloudStore {

// Query parameters that take part in the signature (exact, case-sensitive names).
const std::set<std::string>& signedSubResources();

// The text that a request's signature covers: method, Content-MD5, Content-Type, date,
// the "x-oss-" headers and the resource with its signed sub-resources.
class CanonicalStringBuilder {
public:
    explicit CanonicalStringBuilder(const std::string& signerVersion) : m_version(signerVersion) {}

    void build(HttpMethod method, const std::string& resource, const std::string& date,
               const HeaderCollection& headers, const ParameterCollection& parameters);
    const std::string& canonicalString() const { return m_canonical; }

private:
    std::string m_version;
    std::string m_canonical;
};

}  // namespace CloudStore
