// Builds the canonical string of one signing step. Short-lived, one thread; the set of
// signed sub-resources is built before main and only read afterwards.
#include "object_storage/CanonicalStringBuilder.h"

#include "object_storage/StorageUtils.h"

namespace CloudStore {
namespace {

const std::set<std::string> kSignedSubResources = {
    "acl", "location", "bucketInfo", "stat", "referer", "cors", "website", "restore", "logging",
    "symlink", "qos", "uploadId", "uploads", "partNumber", "response-content-type",
    "response-content-language", "response-expires", "response-cache-control",
    "response-content-disposition", "response-content-encoding", "append", "position", "lifecycle",
    "delete", "live", "status", "comp", "vod", "startTime", "endTime", "x-oss-process",
    "security-token", "objectMeta", "callback", "callback-var", "tagging", "policy", "requestPayment",
    "x-oss-traffic-limit", "encryption", "qosInfo", "versioning", "versionId", "versions",
    "x-oss-request-payer", "sequential", "inventory", "inventoryId", "continuation-token", "worm",
    "wormId", "wormExtend",
};

// An absent header gives an empty text, so its line in the canonical string stays, but blank. A
// request without Content-MD5 thus still has an empty second line, and the later lines keep their
// places.
std::string headerOr(const HeaderCollection& headers, const char* name)
{
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

}  // namespace

const std::set<std::string>& signedSubResources() { return kSignedSubResources; }

void CanonicalStringBuilder::build(HttpMethod method, const std::string& resource, const std::string& date,
                                   const HeaderCollection& headers, const ParameterCollection& parameters)
{
    std::string s;
    s += httpMethodName(method);
    s += "\n";
    s += headerOr(headers, Http::CONTENT_MD5);
    s += "\n";
    s += headerOr(headers, Http::CONTENT_TYPE);
    s += "\n";
    s += date;
    s += "\n";
    // Nothing is sorted here: the lines come out in the collection's own iteration order. Names
    // are lower-cased and trimmed before the prefix test, so "X-Oss-Meta-A" gives a line starting
    // with "x-oss-meta-a:".
    for (const auto& header : headers) {
        std::string name = trim(lowerCase(header.first));
        if (name.compare(0, 6, "x-oss-") == 0 && name.size() >= 6) {
            s += name;
            s += ":";
            s += trim(header.second);
            s += "\n";
        }
    }
    s += resource;
    bool first = true;
    // Unsigned parameters are skipped without using up the "?". With resource "/b/k" and, in this
    // order, acl (empty), prefix=a and uploadId=7, the result is "/b/k?acl&uploadId=7"; an empty
    // value drops the "=" as well.
    for (const auto& param : parameters) {
        if (kSignedSubResources.count(param.first) == 0)
            continue;
        s += first ? "?" : "&";
        first = false;
        s += param.first;
        if (!param.second.empty()) {
            s += "=";
            s += param.second;
        }
    }
    // Replaces the text of an earlier build, so nothing carries over when the object is used
    // again.
    m_canonical = s;
}

}  // namespace CloudStore
