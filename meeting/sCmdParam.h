#pragma once
// One call of a page through the script bridge ("qtCmdHandler.clientCall"), as the
// window handlers of a web panel's JsCallEvent receive it. Made for one call, valid
// only while the handlers run; UI thread.
#include <string>

#include <nlohmann/json.hpp>

struct sCmdParam {
    std::string name;        // the first argument (UTF-8)
    nlohmann::json params;   // the second, parsed as JSON; {} for an empty text; null when absent
    std::string arg3;        // the third, empty when absent
    std::string arg4;        // the fourth, empty when absent
};
