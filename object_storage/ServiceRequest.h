#pragma once
#include <cstdint>
#include <string>

#include "object_storage/HttpTypes.h"

namespace CloudStore {

// Bits of a request's flags word.
enum RequestFlags : uint32_t {
    ContentMd5 = 1,       // compute "Content-MD5" for a body
    ParamsInPath = 2,     // path is a complete, already signed URL
    CheckCrc64 = 4,       // verify the upload's CRC-64 against the reply
    SaveClientCrc64 = 8,  // record the client's CRC-64 in the result's headers
};

// A new, empty in-memory stream for a response body.
IOStreamPtr defaultResponseStream();

// A call to the store before any HTTP exists: what the operation contributes.
class ServiceRequest {
public:
    ServiceRequest();
    virtual ~ServiceRequest();
    virtual HeaderCollection headers() const = 0;
    virtual ParameterCollection parameters() const = 0;
    virtual IOStreamPtr body() const = 0;

    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }
    const std::string& path() const { return m_path; }
    void setPath(const std::string& path) { m_path = path; }
    const IOStreamFactory& responseStreamFactory() const { return m_responseStreamFactory; }
    void setResponseStreamFactory(const IOStreamFactory& factory) { m_responseStreamFactory = factory; }
    const TransferProgress& transferProgress() const { return m_transferProgress; }
    void setTransferProgress(const TransferProgress& progress) { m_transferProgress = progress; }

private:
    uint32_t m_flags = 0;
    std::string m_path = "/";
    IOStreamFactory m_responseStreamFactory;
    TransferProgress m_transferProgress;
};

}  // namespace CloudStore
