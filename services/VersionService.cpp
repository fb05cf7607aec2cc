#include "services/VersionService.h"

const char* GetVersionServiceName()
{
    return "VersionService";
}
