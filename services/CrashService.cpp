#include "services/CrashService.h"

const char* CrashServiceName()
{
    return "CrashService";
}
