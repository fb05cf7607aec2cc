#pragma once
#include "app/IInterface.h"

const char* RoomServiceName();

class IRoomService : public IInterface {
public:
    static const char* ServiceName() { return RoomServiceName(); }
};

// Skeleton: filled in with the service's requests and events.
class RoomService : public IRoomService {
public:
    ~RoomService() override = default;
};
