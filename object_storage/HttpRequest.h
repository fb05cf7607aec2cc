/*
 * Carries the inputs of one HTTP exchange on top of the headers and body kept by HttpMessage, and
 * its results too. The method is fixed at construction; the other fields have plain setters
 * without locking, so threads sharing a request must synchronise themselves.
 */
#pragma once
#include <cstdint>

#include "object_storage/HttpMessage.h"
#include "object_storage/StorageUrl.h"

namespace CloudStore {

// One request as the transport sends it. The request builder fills it; the transport
// writes crc64Result and transferredBytes back.
class HttpRequest : public HttpMessage {
public:
    explicit HttpRequest(HttpMethod method = Get);
    ~HttpRequest() override;

    HttpMethod method() const { return m_method; }
    // Returns a copy, so changes to it reach the request only through setUrl.
    StorageUrl url() const { return m_url; }
    void setUrl(const StorageUrl& url) { m_url = url; }

    // Empty until set; calling an empty std::function throws std::bad_function_call, so test it
    // first.
    const IOStreamFactory& responseStreamFactory() const { return m_responseStreamFactory; }
    void setResponseStreamFactory(const IOStreamFactory& factory) { m_responseStreamFactory = factory; }

    const TransferProgress& transferProgress() const { return m_transferProgress; }
    void setTransferProgress(const TransferProgress& progress) { m_transferProgress = progress; }

    bool checkCrc64() const { return m_checkCrc64; }
    void setCheckCrc64(bool on) { m_checkCrc64 = on; }
    uint64_t crc64Result() const { return m_crc64Result; }
    void setCrc64Result(uint64_t crc) { m_crc64Result = crc; }
    int64_t transferredBytes() const { return m_transferredBytes; }
    void setTransferredBytes(int64_t bytes) { m_transferredBytes = bytes; }

private:
    HttpMethod m_method;
    StorageUrl m_url;
    IOStreamFactory m_responseStreamFactory;
    TransferProgress m_transferProgress;
    bool m_checkCrc64 = false;
    uint64_t m_crc64Result = 0;
    int64_t m_transferredBytes = 0;
};

}  // namespace CloudStore
