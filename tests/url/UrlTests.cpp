#include <gtest/gtest.h>

#include <string>

#include "utils/Url.h"

namespace {

struct Parts {
    const char* text;
    const char* scheme;
    const char* host;
    const char* port;
    const char* path;
    const char* query;
};

void PrintTo(const Parts& p, std::ostream* os)
{
    *os << '"' << p.text << '"';
}

class UrlSplits : public ::testing::TestWithParam<Parts> {};

}  // namespace

TEST(Url, StartsEmpty)
{
    Url url;
    EXPECT_EQ(url.GetScheme(), "");
    EXPECT_EQ(url.GetHost(), "");
    EXPECT_EQ(url.GetPort(), "");
    EXPECT_EQ(url.GetPath(), "");
    EXPECT_EQ(url.GetQuery(), "");
}

TEST_P(UrlSplits, IntoSchemeHostPortPathAndQuery)
{
    const Parts& p = GetParam();
    Url url;
    ASSERT_TRUE(url.Parse(p.text));
    EXPECT_EQ(url.GetScheme(), p.scheme);
    EXPECT_EQ(url.GetHost(), p.host);
    EXPECT_EQ(url.GetPort(), p.port);
    EXPECT_EQ(url.GetPath(), p.path);
    EXPECT_EQ(url.GetQuery(), p.query);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlSplits,
    ::testing::Values(
        Parts{"https://api.example.com/velmora/api/meeting/login", "https", "api.example.com", "",
              "/velmora/api/meeting/login", ""},
        Parts{"http://127.0.0.1:7001/velmora/api/x?a=1&b=2", "http", "127.0.0.1", "7001", "/velmora/api/x", "a=1&b=2"},
        Parts{"https://example.com", "https", "example.com", "", "/", ""},
        Parts{"https://example.com?x=1", "https", "example.com", "", "/", "x=1"},
        Parts{"https://example.com/", "https", "example.com", "", "/", ""},
        Parts{"https://example.com/p?", "https", "example.com", "", "/p", ""},
        Parts{"https://example.com/a?b?c", "https", "example.com", "", "/a", "b?c"},
        Parts{"https://example.com/a#frag?not", "https", "example.com", "", "/a", ""},
        Parts{"https://example.com/a?q=1#frag", "https", "example.com", "", "/a", "q=1"},
        Parts{"HTTPS://Example.COM/Path", "https", "Example.COM", "", "/Path", ""},
        Parts{"http://host:/p", "http", "host", "", "/p", ""},
        Parts{"http://user:secret@host:8080/p", "http", "host", "8080", "/p", ""},
        Parts{"http://[::1]:8080/p?x", "http", "[::1]", "8080", "/p", "x"},
        Parts{"http://[fe80::1]/", "http", "[fe80::1]", "", "/", ""},
        Parts{"https://h/path with blank/%E4%BD%A0?q=a b", "https", "h", "", "/path with blank/%E4%BD%A0", "q=a b"},
        Parts{"https://h//double//slash", "https", "h", "", "//double//slash", ""},
        Parts{"http://h:65535", "http", "h", "65535", "/", ""},
        Parts{"https://velmoradev.oss.example.com/pelmeet/logs/2022/11/x.log", "https", "velmoradev.oss.example.com",
              "", "/pelmeet/logs/2022/11/x.log", ""}));

TEST(Url, RefusesWhatItCannotSplitAndIsEmptyAfterwards)
{
    const char* bad[] = {
        "",
        "example.com/path",
        "://example.com/",
        "1http://example.com/",
        "ht tp://example.com/",
        "http://",
        "http:///path",
        "http://:80/",
        "http://user@/p",
        "http://host:0/",
        "http://host:65536/",
        "http://host:123456/",
        "http://host:8o/",
        "http://host:-1/",
        "http://ho st/",
        "http://host\\evil/",
        "http://[::1/",
        "http://[]/",
        "http://[::1]x/",
        "http://ho[st]/",
        "http://host/a\r\nInjected: 1",
        "http://host/\x01",
        "http://host\t/",
    };
    for (const char* text : bad) {
        Url url;
        ASSERT_TRUE(url.Parse("https://before.example:1/p?q"));
        EXPECT_FALSE(url.Parse(text)) << '"' << text << '"';
        EXPECT_EQ(url.GetScheme(), "") << text;
        EXPECT_EQ(url.GetHost(), "") << text;
        EXPECT_EQ(url.GetPort(), "") << text;
        EXPECT_EQ(url.GetPath(), "") << text;
        EXPECT_EQ(url.GetQuery(), "") << text;
    }
}

TEST(Url, ParsingAgainReplacesEveryPart)
{
    Url url;
    ASSERT_TRUE(url.Parse("http://a:1/x?y"));
    ASSERT_TRUE(url.Parse("https://b"));
    EXPECT_EQ(url.GetScheme(), "https");
    EXPECT_EQ(url.GetHost(), "b");
    EXPECT_EQ(url.GetPort(), "");
    EXPECT_EQ(url.GetPath(), "/");
    EXPECT_EQ(url.GetQuery(), "");
}

TEST(Url, OriginFromThePartsIsAValidOriginAgain)
{
    // The HTTP client builds scheme://host[:port] from the parts; that text must parse
    // back to the same host and port, IPv6 literals included.
    for (const char* text : {"http://[::1]:8080/a", "https://h.example:443/b", "http://h/c"}) {
        Url url;
        ASSERT_TRUE(url.Parse(text));
        std::string origin = url.GetScheme() + "://" + url.GetHost();
        if (!url.GetPort().empty())
            origin += ":" + url.GetPort();
        Url again;
        ASSERT_TRUE(again.Parse(origin)) << origin;
        EXPECT_EQ(again.GetHost(), url.GetHost());
        EXPECT_EQ(again.GetPort(), url.GetPort());
    }
}

// Only this machine's own addresses count as this machine: a name that begins with
// "127." is a name like any other.
TEST(Url, LoopbackHostsAreReadAsAddresses)
{
    const struct {
        const char* host;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true},         {"127.255.255.254", true},   {"127.1.2.3", true},
        {"localhost", true},         {"LocalHost", true},         {"[::1]", true},
        {"127.attacker.example", false}, {"127.0.0.1.attacker.example", false}, {"127.0.0.256", false},
        {"127.1", false},            {"0127.0.0.1", false},       {"127.0.0.01", false},
        {"128.0.0.1", false},        {"127..0.1", false},         {"127.0.0.1.", false},
        {"1270.0.0.1", false},       {"localhost.example", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Url::IsLoopbackHost(c.host), c.loopback) << c.host;
}
