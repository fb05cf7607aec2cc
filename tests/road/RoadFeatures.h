#pragma once
// Steps of the road, each switched on here once the road walks it; until then the road
// skips it and says why. BRISVANE_ROAD_ALL=1 in the environment runs every step regardless (to try
// a merge).
#include <windows.h>

namespace Road {

struct Feature {
    bool merged;
    const char* why;  // what the step waits for
};

// In the meeting: the companion's web panel (the stand-in page), detail tab and welcome
// banner, and Tallowick started with the meeting.
constexpr Feature kCompanionWindows = {true, "the companion window's web panel and small windows"};
// The page's bridge commands (a hint, the speaker time), the overlay shown beside the
// control bar on a share, counting down and reset over its pipe; hidden at the end.
constexpr Feature kOverlayOnShare = {true, "the companion's page commands and overlay driving"};
// The login window's page switch to the phone sign-in, the lesson window's card join.
constexpr Feature kPhonePage = {false, "a walk to the phone page through the settings panel's login-type option (the road still looks for the page switch that the settings hide)"};
// The update window, its download with progress, the signed installer verified and started.
constexpr Feature kUpdateWindow = {false, "the signed installer fixture handed to the road (BRISVANE_ROAD_INSTALLER)"};

// A crash: the dump is written and the process ends, and the next start reports it.
constexpr Feature kCrashDump = {true, "the crash dump and its report at the next start"};

inline bool Enabled(const Feature& feature)
{
    char all[8] = {};
    return feature.merged || (GetEnvironmentVariableA("BRISVANE_ROAD_ALL", all, sizeof(all)) > 0 && all[0] == '1');
}

}  // namespace Road

// Skips the calling test while the feature's work is not merged.
#define ROAD_REQUIRE(feature)                                              \
    do {                                                                   \
        if (!::Road::Enabled(feature))                                     \
            GTEST_SKIP() << "waits for " << (feature).why;                 \
    } while (0)
