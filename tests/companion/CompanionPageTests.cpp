// The web panel's address and query, the page's local storage, the preset backgrounds,
// the room image's file, the scale reference and the number placeholder: pure
// functions, no window.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "meeting/CompanionPage.h"
#include "services/LoginInfo.h"
#include "tests/ui_harness/TempFolder.h"
#include "utils/TextFunctions.h"

namespace {

struct ParseCase {
    const char* address;
    bool valid;
    const char* scheme;
    const char* user;
    const char* password;
    const char* host;
    int port;
    const char* path;
    const char* query;
    const char* fragment;
};

TEST(UrlParts, ReadsEachPartOrRejectsTheAddress)
{
    const ParseCase cases[] = {
        {"https://meet.example.com/p?a=1#top", true, "https", "", "", "meet.example.com", 0, "/p", "a=1", "top"},
        {"http://127.0.0.1:8080/page/x", true, "http", "", "", "127.0.0.1", 8080, "/page/x", "", ""},
        {"http://host:8080", true, "http", "", "", "host", 8080, "/", "", ""},
        {"http://user:pw1@host:81/", true, "http", "user", "pw1", "host", 81, "/", "", ""},
        {"http://bob@host/p", true, "http", "bob", "", "host", 0, "/p", "", ""},
        {"http://host", true, "http", "", "", "host", 0, "/", "", ""},
        {"http://host/p?x=1?y=2", true, "http", "", "", "host", 0, "/p", "x=1y=2", ""},
        {"ht tp://host/p", false, "", "", "", "", 0, "/", "", ""},
        {"http://[::1]/p", false, "", "", "", "", 0, "/", "", ""},
        {"http://ho st/p", false, "", "", "", "", 0, "/", "", ""},
        {"http://host:99999/p", false, "", "", "", "", 0, "/", "", ""},
        {"no-colon-at-all", false, "", "", "", "", 0, "/", "", ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.address);
        UrlParts parts;
        EXPECT_EQ(parts.Parse(c.address), c.valid);
        EXPECT_EQ(parts.valid, c.valid);
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_EQ(parts.user, c.user);
        EXPECT_EQ(parts.password, c.password);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.path, c.path);
        EXPECT_EQ(parts.query, c.query);
        EXPECT_EQ(parts.fragment, c.fragment);
    }
}

TEST(UrlParts, ReadingAgainStartsFresh)
{
    UrlParts parts;
    ASSERT_TRUE(parts.Parse("http://a:1/x?q#f"));
    ASSERT_TRUE(parts.Parse("http://b/"));
    EXPECT_EQ(parts.host, "b");
    EXPECT_EQ(parts.port, 0);
    EXPECT_EQ(parts.query, "");
    EXPECT_EQ(parts.fragment, "");
}

TEST(PageAddress, QueryValuesArePercentEncodedAsUtf8)
{
    const struct {
        std::string value;
        const char* encoded;
    } cases[] = {
        {"Ann", "Ann"},
        {"Ann Lee", "Ann%20Lee"},
        {"a&b=c#d", "a%26b%3Dc%23d"},
        {"x+y/z?%", "x%2By%2Fz%3F%25"},
        {"-._~", "-._~"},
        {WideToUtf8(L"李雷"), "%E6%9D%8E%E9%9B%B7"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(PercentEncodeQueryValue(c.value), c.encoded);
    }
}

TEST(PageAddress, AddsEachMissingKeyInOrder)
{
    PageQueryValues v;
    v.userType = 1;
    v.displayName = "Ann Lee & Co";
    v.zoomId = "16778240";
    v.roomNum = "123456789";
    v.password = "p#1=";
    const std::string all =
        "&userType=1&displayName=Ann%20Lee%20%26%20Co&zoomId=16778240&roomNum=123456789&password=p%231%3D"
        "&version=1_22_11071&platform=0";
    const struct {
        const char* address;
        std::string expected;
    } cases[] = {
        {"https://h.example/p", "https://h.example/p?" + all},
        {"https://h.example/p?room=7", "https://h.example/p?room=7" + all},
        {"https://h.example/p?", "https://h.example/p?" + all},
        // a version pair already there is not added again
        {"https://h.example/p?version=9",
         "https://h.example/p?version=9&userType=1&displayName=Ann%20Lee%20%26%20Co&zoomId=16778240"
         "&roomNum=123456789&password=p%231%3D&platform=0"},
        // the key's name anywhere in the query counts (plain text search)
        {"https://h.example/p?myplatformX=1",
         "https://h.example/p?myplatformX=1&userType=1&displayName=Ann%20Lee%20%26%20Co&zoomId=16778240"
         "&roomNum=123456789&password=p%231%3D&version=1_22_11071"},
        // the pairs go into the query, before the fragment
        {"https://h.example/p?a=1#part", "https://h.example/p?a=1" + all + "#part"},
        {"https://h.example/p#part", "https://h.example/p?" + all + "#part"},
        // unreadable and empty addresses come back unchanged
        {"ht tp://h.example/p", "ht tp://h.example/p"},
        {"http://[::1]/p", "http://[::1]/p"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(PageUrlWithQuery(c.address, v), c.expected);
    }
}

TEST(PageAddress, ANameWithSeparatorsStaysOneValue)
{
    LoginInfo login;
    login.displayName = "a&userType=5#x y";
    login.channelNum = "42";
    login.userType = 0;
    const std::string url = PageUrlWithQuery("http://h/p", PageQueryValuesFrom(login, "7", "pw"));
    UrlParts parts;
    ASSERT_TRUE(parts.Parse(url));
    EXPECT_EQ(parts.fragment, "");
    // exactly one userType pair, and the name decodes back whole
    EXPECT_EQ(parts.query.find("userType=0"), 1u);
    EXPECT_EQ(parts.query.find("userType=", 2), std::string::npos);
    const size_t at = parts.query.find("&displayName=") + 13;
    EXPECT_EQ(UrlDecode(parts.query.substr(at, parts.query.find('&', at) - at)), "a&userType=5#x y");
}

TEST(PageData, LocalStorageObject)
{
    const nlohmann::json object = LocalStorageObject("Ann \"A\"", 900, "sp-7");
    EXPECT_EQ(object.dump(), "{\"agendaOptions\":\"sp-7\",\"defaultShareTime\":900,\"name\":\"Ann \\\"A\\\"\"}");
    // Broken UTF-8 in a name is replaced, so the object can always be written.
    const nlohmann::json broken = LocalStorageObject(std::string("A\xC3", 2), 0, "");
    EXPECT_NO_THROW(broken.dump());
    EXPECT_EQ(broken["defaultShareTime"], 0);
}

TEST(PresetBackgrounds, FilesOnlyWithoutDotEntriesAsUtf8)
{
    UiTest::TempFolder program;
    const std::wstring folder = program.Path() + L"\\background";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    program.Write(L"background\\sea.png", std::string("png"));
    program.Write(L"background\\山.jpg", std::string("jpg"));
    ASSERT_TRUE(::CreateDirectoryW((folder + L"\\old").c_str(), nullptr));
    program.Write(L"background\\old\\inner.png", std::string("png"));

    bool found = false;
    std::vector<std::string> files = PresetBackgroundFiles(program.Path(), &found);
    EXPECT_TRUE(found);
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected = {WideToUtf8(folder + L"\\sea.png"), WideToUtf8(folder + L"\\山.jpg")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
}

TEST(PresetBackgrounds, NoFolderNoFiles)
{
    UiTest::TempFolder program;
    bool found = true;
    EXPECT_TRUE(PresetBackgroundFiles(program.Path(), &found).empty());
    EXPECT_FALSE(found);
}

TEST(RoomBackground, UsesTheRoomServiceSafeName)
{
    const struct {
        const char* url;
        const char* path;
    } cases[] = {
        {"https://cdn.example/bg/sea.png", "C:/vbg/sea.png"},
        {"https://cdn.example/bg/sea.png?v=2", "C:/vbg/sea.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(RoomBackgroundPath("C:/vbg/", c.url), c.path);
    }
    // whatever a URL holds, the name never leaves the folder
    for (const char* url : {"https://x/..", "https://x/a/..%5C..%5Cevil.png", "C:\\Windows\\win.ini", "nul"}) {
        SCOPED_TRACE(url);
        const std::string path = RoomBackgroundPath("C:/vbg/", url);
        ASSERT_EQ(path.rfind("C:/vbg/", 0), 0u);
        const std::string name = path.substr(7);
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(name.find_first_of("/\\:"), std::string::npos);
        EXPECT_NE(name, "..");
    }
}

TEST(CompanionScale, ClientHeightZeroGivesOne)
{
    EXPECT_FLOAT_EQ(ScaleForClientHeight(873), 1.0f);
    EXPECT_FLOAT_EQ(ScaleForClientHeight(1746), 2.0f);
    EXPECT_FLOAT_EQ(ScaleForClientHeight(0), 1.0f);
    EXPECT_FLOAT_EQ(ScaleForClientHeight(-20), 1.0f);
}

TEST(NumberPlaceholder, OnlyItsOwnNumberIsSubstituted)
{
    EXPECT_EQ(ReplaceNumberPlaceholder(L"%d min", 25), L"25 min");
    EXPECT_EQ(ReplaceNumberPlaceholder(L"%d分钟", 15), L"15分钟");
    // a translation holding other format marks is shown as it stands, never read as a format
    EXPECT_EQ(ReplaceNumberPlaceholder(L"%s%n %d %x%", 7), L"%s%n 7 %x%");
    EXPECT_EQ(ReplaceNumberPlaceholder(L"no number", 7), L"no number");
}

}  // namespace
