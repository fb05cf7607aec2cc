#pragma once
// The phone sign-in's result: the user's agenda flattened into periods, and the names.
#include <map>
#include <string>
#include <vector>

#include "services/AgendaInfo.h"

struct PhoneLoginResult {
    std::vector<AgendaPeriodInfo> periods;
    std::string realname;      // UTF-8
    std::string hospitalname;  // UTF-8

    void reset()
    {
        periods.clear();
        realname.clear();
        hospitalname.clear();
    }
};

// Argument of the phone service's events: "code" -> int, "error" -> std::string.
using PhoneResultMap = std::map<std::string, void*>;
