#pragma once
#include "app/IInterface.h"

const char* GetPhoneServiceName();

class IPhoneService : public IInterface {
public:
    static const char* ServiceName() { return GetPhoneServiceName(); }
};

// Skeleton: filled in with the service's requests and events.
class PhoneService : public IPhoneService {
public:
    ~PhoneService() override = default;
};
