// Response of the storage client's HTTP model; made by the transport per attempt.
#include "object_storage/HttpResponse.h"

namespace CloudStore {

HttpResponse::HttpResponse(const std::shared_ptr<HttpRequest>& request) : m_request(request) {}
HttpResponse::~HttpResponse() = default;

}  // namespace CloudStore
