// Method and scheme names of the storage client's HTTP model. Constant tables; any thread.
#include "object_storage/HttpTypes.h"

namespace CloudStore {

const char* httpMethodName(HttpMethod method)
{
    static const char* const names[] = {"GET",     "HEAD",    "POST",  "PUT",  "DELETE",
                                        "CONNECT", "OPTIONS", "PATCH", "TRACE"};
    int i = static_cast<int>(method);
    return (i >= 0 && i < 9) ? names[i] : "GET";
}

std::string httpSchemeName(HttpScheme scheme)
{
    return scheme == HttpSchemeHttps ? "https" : "http";
}

}  // namespace CloudStore
