#pragma once
#include "app/IInterface.h"

const char* CrashServiceName();

class ICrashService : public IInterface {
public:
    static const char* ServiceName() { return CrashServiceName(); }
};

// Skeleton: filled in with the service's requests and events.
class CrashService : public ICrashService {
public:
    ~CrashService() override = default;
};
