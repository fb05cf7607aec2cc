#pragma once
#include <string>

#include "object_storage/HttpTypes.h"

namespace CloudStore {

// Why one attempt failed: the HTTP status, a transport status (200000 + libcurl code),
// 100001 after a CRC-64 mismatch, or 0; the code and message texts; the reply's headers.
struct AttemptError {
    int status = 0;
    std::string code;
    std::string message;
    HeaderCollection headers;
};

}  // namespace CloudStore
