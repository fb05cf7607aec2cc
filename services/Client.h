#pragma once
#include "app/IInterface.h"

const char* GetClientServiceName();

class IClient : public IInterface {
public:
    static const char* ServiceName() { return GetClientServiceName(); }
};

// Skeleton: filled in with the service's requests and events.
class Client : public IClient {
public:
    ~Client() override = default;
};
