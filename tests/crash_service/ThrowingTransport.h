#pragma once
// A storage transport that fails the way a broken one would: by throwing.
#include <memory>
#include <stdexcept>

#include "object_storage/HttpClient.h"

class ThrowingTransport : public CloudStore::HttpClient {
public:
    std::shared_ptr<CloudStore::HttpResponse> makeRequest(const std::shared_ptr<CloudStore::HttpRequest>&) override
    {
        throw std::runtime_error("transport exploded");
    }
};
