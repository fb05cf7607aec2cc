#include "services/RoomService.h"

const char* RoomServiceName()
{
    return "RoomService";
}
