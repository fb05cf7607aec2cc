// Request of the storage client's HTTP model; built by the client, read by the transport.
#include "object_storage/HttpRequest.h"

namespace CloudStore {

HttpRequest::HttpRequest(HttpMethod method) : m_method(method) {}
HttpRequest::~HttpRequest() = default;

}  // namespace CloudStore
