#include "services/Client.h"

const char* GetClientServiceName()
{
    return "Client";
}
