#pragma once
// The update server's answer. Texts are UTF-8.
#include <string>

struct VersionInfo {
    bool manual = false;  // the argument of the check that produced it
    std::string appintro;
    std::string platform;
    std::string version;      // empty: nothing offered
    std::string downloadUrl;  // what downloadPackage fetches (= url)
    std::string url;
    int updatetype = 0;  // 0 silent at start-up, 1 offer once, 2 always offer, 3 forced
    bool autoupdate = false;
    bool declined = false;  // set by the windows; cleared by each check
};

// A plain version text ("1.23.12001"): one to four groups of 1 to 9 digits separated
// by dots. Anything else never becomes part of a file name.
bool IsPlainVersion(const std::string& version);
