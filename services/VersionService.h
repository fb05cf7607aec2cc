#pragma once
#include "app/IInterface.h"

const char* GetVersionServiceName();

class IVersionService : public IInterface {
public:
    static const char* ServiceName() { return GetVersionServiceName(); }
};

// Skeleton: filled in with the service's requests and events.
class VersionService : public IVersionService {
public:
    ~VersionService() override = default;
};
