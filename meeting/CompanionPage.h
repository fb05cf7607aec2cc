#pragma once
// What the companion window tells its web page and the meeting SDK about the meeting:
// the page address with its query, the page's local-storage object, the preset
// background images beside the program, and the room's background image file. Pure
// functions over what the caller hands in; safe on any thread.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct LoginInfo;

// A URL read character by character (scheme://user:password@host:port/path?query#fragment).
struct UrlParts {
    bool valid = true;
    std::string scheme;
    std::string user;
    std::string password;
    std::string host;
    std::string portText;
    std::string path = "/";
    std::string query;
    std::string fragment;
    uint16_t port = 0;

    // Resets the record and reads `address`; returns `valid`. A character that the
    // reader cannot place leaves the record at its start values with `valid` false;
    // bracketed (IPv6) hosts are not read.
    bool Parse(const std::string& address);
};

// One query value: UTF-8 bytes percent-encoded except letters, digits and "-._~"
// (a space becomes "%20").
std::string PercentEncodeQueryValue(const std::string& value);

// What the page learns about its viewer.
struct PageQueryValues {
    int userType = 0;
    std::string displayName;  // UTF-8
    std::string zoomId;       // own participant id
    std::string roomNum;      // meeting number
    std::string password;     // meeting password
};

// The query keys, in the order they are added.
extern const char* const kPageQueryKeys[7];
// The version the pages receive ("1_22_11071").
extern const char* const kPageVersion;

// The web panel's address: `address` with "&key=value" added for every key whose name
// the address's query does not already contain ("?" first when there is no query).
// Values are percent-encoded. The pairs go before a fragment ("#..."), so the page
// finds them in its query. An empty or unreadable address comes back unchanged.
std::string PageUrlWithQuery(const std::string& address, const PageQueryValues& values);
PageQueryValues PageQueryValuesFrom(const LoginInfo& login, const std::string& zoomId, const std::string& password);

// The page's local-storage object: {"name", "defaultShareTime", "agendaOptions"}.
nlohmann::json LocalStorageObject(const std::string& displayName, int speakerTimeSeconds,
                                  const std::string& selectedSpeakerId);

// The preset backgrounds: every file (not folder) in `programFolder` + "\background\",
// as full paths in UTF-8, in the order the search returns them; "." and ".." never.
// `found` (when given) tells whether the folder could be searched at all.
std::vector<std::string> PresetBackgroundFiles(const std::wstring& programFolder, bool* found = nullptr);
// This program's folder (of the module's file), without a trailing backslash.
std::wstring ProgramFolder();

// The room image of background mode 1: `virtualBgDir` followed by the safe file name
// the room service stores `bgUrl` under.
std::string RoomBackgroundPath(const std::string& virtualBgDir, const std::string& bgUrl);

// The companion's scale reference: client height / 873, and 1 for a window whose
// client height is 0 or less (never 0).
float ScaleForClientHeight(int clientHeight);

// A translated text with its "%d" replaced by `number` (every "%d"; nothing else of
// the text is read as a format, so a stray "%s" stays as it is).
std::wstring ReplaceNumberPlaceholder(const std::wstring& text, long long number);
