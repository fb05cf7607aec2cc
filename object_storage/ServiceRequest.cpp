// Base of every storage request: flags, path, response-stream factory and progress
// handler. Built on the caller's stack and read by the client on the same thread.
#include "object_storage/ServiceRequest.h"

#include <sstream>

namespace CloudStore {

IOStreamPtr defaultResponseStream()
{
    return std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
}

ServiceRequest::ServiceRequest() : m_responseStreamFactory(defaultResponseStream) {}
ServiceRequest::~ServiceRequest() = default;

}  // namespace CloudStore
