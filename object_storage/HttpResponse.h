#pragma once
#include <memory>
#include <string>

#include "object_storage/HttpMessage.h"
#include "object_storage/HttpRequest.h"

namespace CloudStore {

// What came back for one attempt: the HTTP status, or 200000 plus the libcurl result
// code when the transfer itself failed (then statusMsg says why).
class HttpResponse : public HttpMessage {
public:
    explicit HttpResponse(const std::shared_ptr<HttpRequest>& request);
    ~HttpResponse() override;

    const std::shared_ptr<HttpRequest>& request() const { return m_request; }
    int statusCode() const { return m_statusCode; }
    void setStatusCode(int code) { m_statusCode = code; }
    std::string statusMsg() const { return m_statusMsg; }
    void setStatusMsg(const std::string& msg) { m_statusMsg = msg; }
    void setStatusMsg(const char* msg) { m_statusMsg = msg ? msg : ""; }

private:
    std::shared_ptr<HttpRequest> m_request;
    int m_statusCode = -1;
    std::string m_statusMsg;
};

}  // namespace CloudStore
