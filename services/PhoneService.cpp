#include "services/PhoneService.h"

const char* GetPhoneServiceName()
{
    return "PhoneService";
}
