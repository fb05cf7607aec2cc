/*
 * Carries the parts of a reply, namely request id, body stream, headers and status, through plain
 * setters and getters that do not check or relate the values.
 */
#pragma once
#include <string>

#include "object_storage/HttpTypes.h"

namespace CloudStore {

// A successful reply as the client hands it to an operation's result builder.
class ServiceResult {
public:
    virtual ~ServiceResult() = default;

    const std::string& requestId() const { return m_requestId; }
    void setRequestId(const std::string& id) { m_requestId = id; }
    const IOStreamPtr& payload() const { return m_payload; }
    // Shares the stream rather than copying its bytes, so reading it through one holder moves the
    // read position for the others.
    void setPayload(const IOStreamPtr& payload) { m_payload = payload; }
    const HeaderCollection& headerCollection() const { return m_headers; }
    void setHeaderCollection(const HeaderCollection& headers) { m_headers = headers; }
    int responseCode() const { return m_responseCode; }
    void setResponseCode(int code) { m_responseCode = code; }

private:
    std::string m_requestId;
    IOStreamPtr m_payload;
    HeaderCollection m_headers;
    // Stays 0 until a status is set.
    int m_responseCode = 0;
};

}  // namespace CloudStore
