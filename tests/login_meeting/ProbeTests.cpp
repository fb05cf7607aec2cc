// Support-host probes: the reply rule on its own, and real probe threads with a pinger
// whose answers the test releases one by one, in the order the pings finish.
#include <windows.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "stand_ins/meeting_sdk/StandInControl.h"
#include "tests/login_meeting/LoginMeetingFixture.h"
#include "ui_framework/core/CSkinManager.h"
#include "utils/TextFunctions.h"
#include "windows/SupportProbe.h"

using namespace LoginMeetingTest;

namespace {

// A pinger whose every ping waits until the test releases its host, then answers the
// host's round trip. Counts the pings and the most that ran at once.
class GatedPinger {
public:
    explicit GatedPinger(std::map<std::string, int> roundTrips) : rtts(std::move(roundTrips))
    {
        for (auto& entry : rtts)
            gates[entry.first] = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    // Uninstalls and lets every ping still waiting finish. The object itself stays
    // (detached probe threads may still be inside Ping).
    void Done()
    {
        SetSupportPinger(nullptr);
        for (auto& entry : gates)
            ::SetEvent(entry.second);
    }
    void Install()
    {
        SetSupportPinger([this](const std::string& url) { return Ping(url); });
    }
    void Release(const std::string& url) { ::SetEvent(gates.at(url)); }
    int Started()
    {
        std::lock_guard<std::mutex> hold(lock);
        return started;
    }
    int MostAtOnce()
    {
        std::lock_guard<std::mutex> hold(lock);
        return mostAtOnce;
    }

private:
    int Ping(const std::string& url)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            ++started;
            mostAtOnce = std::max(mostAtOnce, ++running);
        }
        auto gate = gates.find(url);
        if (gate != gates.end())
            ::WaitForSingleObject(gate->second, 20000);
        std::lock_guard<std::mutex> hold(lock);
        --running;
        auto rtt = rtts.find(url);
        return rtt == rtts.end() ? 0 : rtt->second;
    }

    std::map<std::string, int> rtts;
    std::map<std::string, HANDLE> gates;
    std::mutex lock;
    int started = 0;
    int running = 0;
    int mostAtOnce = 0;
};

// Never freed: detached probe threads may outlive a test.
GatedPinger* MakePinger(std::map<std::string, int> rtts)
{
    return new GatedPinger(std::move(rtts));
}

std::string Host(int rtt)
{
    return "https://rtt" + std::to_string(rtt) + ".example";
}

}  // namespace

TEST(SupportProbeRule, OnlyRoundTripsStrictlyBetweenTenAndOneThousandPick)
{
    const struct {
        int rtt;
        bool picks;
    } cases[] = {{0, false}, {5, false}, {10, false}, {11, true}, {40, true}, {300, true}, {999, true}, {1000, false},
                 {-40, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtt);
        SupportProbeBatch batch;
        const unsigned id = batch.Begin({"https://only.example"});
        bool picked = true;
        std::string url;
        // A single host decides with its one reply, picked or not.
        ASSERT_TRUE(batch.OnReply(MakeProbeReplyParam(0, id), static_cast<LPARAM>(c.rtt), &picked, &url));
        EXPECT_EQ(picked, c.picks);
        if (c.picks)
            EXPECT_EQ(url, "https://only.example");
        EXPECT_FALSE(batch.Probing());
    }
}

TEST(SupportProbeRule, StrayRepliesChangeNothing)
{
    SupportProbeBatch batch;
    const unsigned old = batch.Begin({"a", "b", "c"});
    const unsigned id = batch.Begin({"x", "y"});
    ASSERT_NE(old, id);
    bool picked = false;
    std::string url;
    const struct {
        const char* what;
        WPARAM wParam;
        LPARAM rtt;
    } strays[] = {
        {"an index past the list", MakeProbeReplyParam(2, id), 50},
        {"an index far out", MakeProbeReplyParam(0xFFFF, id), 50},
        {"a reply of the older batch", MakeProbeReplyParam(0, old), 50},
        {"a made-up batch", MakeProbeReplyParam(1, id + 7), 50},
    };
    for (const auto& stray : strays) {
        SCOPED_TRACE(stray.what);
        EXPECT_FALSE(batch.OnReply(stray.wParam, stray.rtt, &picked, &url));
        EXPECT_EQ(batch.Replies(), 0);
        EXPECT_TRUE(batch.Probing());
    }
    // The same probe answering twice counts once: the batch waits for "y".
    EXPECT_FALSE(batch.OnReply(MakeProbeReplyParam(0, id), 0, &picked, &url));
    EXPECT_FALSE(batch.OnReply(MakeProbeReplyParam(0, id), 0, &picked, &url));
    EXPECT_EQ(batch.Replies(), 1);
    EXPECT_TRUE(batch.OnReply(MakeProbeReplyParam(1, id), 0, &picked, &url));
    EXPECT_FALSE(picked);
    // Decided: even a good reply is ignored now.
    EXPECT_FALSE(batch.OnReply(MakeProbeReplyParam(0, id), 50, &picked, &url));
}

class SupportProbes : public LoginMeetingFixture {
protected:
    // Key reply naming these hosts (and a support address of its own).
    void FireHosts(const std::vector<std::string>& hosts)
    {
        std::string list;
        for (size_t i = 0; i < hosts.size(); ++i)
            list += (i ? "," : "") + hosts[i];
        FireKey({{"code", "0"}, {"SupportUrl", "https://support.example"}, {"SupportUrlList", list}});
    }
    // Lets one host's ping finish and waits until its reply has reached the window.
    void Finish(GatedPinger* pinger, const std::string& host)
    {
        const int before = login->probeMessages;
        pinger->Release(host);
        ASSERT_TRUE(Pump([&] { return login->probeMessages > before; })) << host;
    }
};

TEST_F(SupportProbes, TheFirstQualifyingPingToFinishWinsAndTheSdkStartsOnce)
{
    const std::vector<int> rtts = {0, 5, 10, 40, 300, 1000};
    const struct {
        std::vector<int> finishOrder;
        std::string domain;  // the SDK's web domain afterwards
    } cases[] = {
        {{0, 5, 10, 1000, 300, 40}, Host(300)},
        {{40, 300, 0, 5, 10, 1000}, Host(40)},
        {{5, 300, 40, 0, 10, 1000}, Host(300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.domain);
        std::map<std::string, int> table;
        std::vector<std::string> hosts;
        for (int rtt : rtts) {
            table[Host(rtt)] = rtt;
            hosts.push_back(Host(rtt));
        }
        GatedPinger* pinger = MakePinger(table);
        pinger->Install();
        ASSERT_NE(Open(), nullptr);
        FireHosts(hosts);
        ASSERT_EQ(login->GetProbes().Count(), 6);
        ASSERT_TRUE(Pump([&] { return pinger->Started() == 6; }));
        EXPECT_EQ(login->initSdkCalls, 0);  // nothing starts before a reply decides
        for (int rtt : c.finishOrder)
            Finish(pinger, Host(rtt));
        ASSERT_TRUE(Pump([&] { return login->initSdkCalls > 0 && login->FormEnabled(); }));
        EXPECT_EQ(login->initSdkCalls, 1);
        EXPECT_EQ(WideToUtf8(login->GetSdkDomain()), c.domain);
        const std::vector<std::string> inits = CallsOf("InitSDK(");
        ASSERT_EQ(inits.size(), 1u);
        EXPECT_NE(inits[0].find("\"" + c.domain + "\""), std::string::npos) << inits[0];
        pinger->Done();
        Close();
        StandIn_Reset();
    }
}

TEST_F(SupportProbes, WhenNoHostQualifiesTheLastReplyStartsTheSdkWithTheSupportAddress)
{
    GatedPinger* pinger = MakePinger({{Host(0), 0}, {Host(1000), 1000}, {Host(5), 5}});
    pinger->Install();
    ASSERT_NE(Open(), nullptr);
    FireHosts({Host(0), Host(1000), Host(5)});
    ASSERT_TRUE(Pump([&] { return pinger->Started() == 3; }));
    Finish(pinger, Host(1000));
    Finish(pinger, Host(0));
    EXPECT_EQ(login->initSdkCalls, 0);
    Finish(pinger, Host(5));
    pinger->Done();
    ASSERT_TRUE(Pump([&] { return login->initSdkCalls > 0; }));
    EXPECT_EQ(login->initSdkCalls, 1);
    EXPECT_EQ(login->GetSdkDomain(), L"https://support.example");
}

TEST_F(SupportProbes, ProbeThreadsAreBoundedAndAnOlderBatchIsIgnored)
{
    std::map<std::string, int> table;
    std::vector<std::string> many;
    for (int i = 0; i < 12; ++i) {
        many.push_back("https://h" + std::to_string(i) + ".example");
        table[many.back()] = 50;
    }
    table["https://new.example"] = 0;
    GatedPinger* pinger = MakePinger(table);
    pinger->Install();
    ASSERT_NE(Open(), nullptr);
    FireHosts(many);
    EXPECT_EQ(login->GetProbes().Count(), static_cast<int>(kMaxSupportProbes));
    ASSERT_TRUE(Pump([&] { return pinger->Started() == static_cast<int>(kMaxSupportProbes); }));
    // A second key reply starts a new batch while the first one's pings still run.
    FireHosts({"https://new.example"});
    ASSERT_TRUE(Pump([&] { return pinger->Started() == static_cast<int>(kMaxSupportProbes) + 1; }));
    EXPECT_LE(pinger->MostAtOnce(), static_cast<int>(kMaxSupportProbes) + 1);
    // The old batch answers in time: it picks nothing and starts nothing.
    for (int i = 0; i < static_cast<int>(kMaxSupportProbes); ++i)
        Finish(pinger, many[i]);
    EXPECT_EQ(login->initSdkCalls, 0);
    Finish(pinger, "https://new.example");
    ASSERT_TRUE(Pump([&] { return login->initSdkCalls > 0; }));
    EXPECT_EQ(login->initSdkCalls, 1);
    EXPECT_EQ(login->GetSdkDomain(), L"https://support.example");
    EXPECT_EQ(pinger->Started(), static_cast<int>(kMaxSupportProbes) + 1);
    pinger->Done();
}

TEST_F(SupportProbes, AReplyPostedByAnyoneWithABadIndexIsIgnored)
{
    GatedPinger* pinger = MakePinger({{Host(40), 40}});
    pinger->Install();
    ASSERT_NE(Open(), nullptr);
    FireHosts({Host(40)});
    const unsigned batch = login->GetProbes().Batch();
    for (int index : {1, 5, 0xFFFF}) {
        ::SendMessageW(hwnd, LoginUI::WM_SUPPORT_URL_PROBED, MakeProbeReplyParam(index, batch), 50);
        ::PostMessageW(hwnd, LoginUI::WM_SUPPORT_URL_PROBED, static_cast<WPARAM>(index), 50);
    }
    ASSERT_TRUE(Pump([&] { return login->probeMessages == 6; }));
    EXPECT_TRUE(login->GetProbes().Probing());
    EXPECT_EQ(login->initSdkCalls, 0);
    Finish(pinger, Host(40));
    ASSERT_TRUE(Pump([&] { return login->initSdkCalls > 0; }));
    EXPECT_EQ(login->GetSdkDomain(), Utf8ToWide(Host(40)));
    pinger->Done();
}

TEST_F(SupportProbes, AKeyReplyFromAWorkerStartsTheProbesOnlyOnTheUiThread)
{
    GatedPinger* pinger = MakePinger({{"https://a.example", 0}, {"", 0}, {"https://c.example", 40}});
    pinger->Install();
    ASSERT_NE(Open(), nullptr);
    std::thread([] {
        nlohmann::json reply = {{"code", "0"},
                                {"SupportUrl", "https://support.example"},
                                {"SupportUrlList", "https://a.example,,https://c.example,"}};
        room->zoomKeyResultEvent.Fire(&reply);
    }).join();
    // The worker only handed a copy over: nothing of the window has changed yet.
    EXPECT_EQ(login->GetProbes().Count(), 0);
    EXPECT_EQ(login->GetSdkDomain(), L"");
    ASSERT_TRUE(Pump([&] { return pinger->Started() == 3; }));
    // The empty piece between two commas is probed too; nothing follows the last comma.
    const std::vector<std::string> expected = {"https://a.example", "", "https://c.example"};
    EXPECT_EQ(login->GetProbes().Urls(), expected);
    EXPECT_EQ(login->GetSdkDomain(), L"https://support.example");
    Finish(pinger, "");
    Finish(pinger, "https://c.example");
    ASSERT_TRUE(Pump([&] { return login->initSdkCalls > 0; }));
    EXPECT_EQ(login->GetSdkDomain(), L"https://c.example");
    pinger->Done();
}
