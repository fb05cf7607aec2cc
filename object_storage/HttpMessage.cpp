// Header and body holder of the storage client's HTTP messages. Used by one thread at a time.
#include "object_storage/HttpMessage.h"

namespace CloudStore {

HttpMessage::~HttpMessage() = default;

void HttpMessage::setHeader(const std::string& name, const std::string& value)
{
    m_headers[name] = value;
}

std::string HttpMessage::header(const std::string& name) const
{
    auto it = m_headers.find(name);
    return it == m_headers.end() ? std::string() : it->second;
}

bool HttpMessage::hasHeader(const std::string& name) const
{
    return m_headers.find(name) != m_headers.end();
}

void HttpMessage::removeHeader(const std::string& name)
{
    m_headers.erase(name);
}

}  // namespace CloudStore
