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

// A copy of a PhoneResultMap that outlives the firing, for subscribers that take the
// phone events on the UI thread (kernel/UiDelegate.h):
//   phone->phoneLoginResultEvent += MakeUiDelegate<PhoneResult, PhoneResultMap>(this, &W::OnLogin, m_lifetime);
// The handler then gets a PhoneResult*.
struct PhoneResult {
    bool hasCode = false;
    int code = 0;
    bool hasError = false;
    std::string error;

    PhoneResult() = default;
    explicit PhoneResult(const PhoneResultMap& map)
    {
        auto c = map.find("code");
        if (c != map.end() && c->second) {
            hasCode = true;
            code = *static_cast<const int*>(c->second);
        }
        auto e = map.find("error");
        if (e != map.end() && e->second) {
            hasError = true;
            error = *static_cast<const std::string*>(e->second);
        }
    }
};
