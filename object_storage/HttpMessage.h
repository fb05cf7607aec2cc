#pragma once
#include <string>

#include "object_storage/HttpTypes.h"

namespace CloudStore {

// Headers and body shared by requests and responses.
class HttpMessage {
public:
    virtual ~HttpMessage();

    // Inserts the header, or replaces the value of one whose name matches ignoring case.
    void setHeader(const std::string& name, const std::string& value);
    void addHeader(const std::string& name, const std::string& value) { setHeader(name, value); }
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    void removeHeader(const std::string& name);
    const HeaderCollection& headers() const { return m_headers; }
    HeaderCollection& headers() { return m_headers; }

    void setBody(const IOStreamPtr& body) { m_body = body; }
    const IOStreamPtr& body() const { return m_body; }

private:
    HeaderCollection m_headers;
    IOStreamPtr m_body;
};

}  // namespace CloudStore
