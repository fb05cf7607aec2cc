// The back-end HTTP client against the fake back end: reply envelope, headers, request
// targets, origins, certificates, downloads, the server switch, and what stopping does to
// requests and uploads still running.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "fake_servers/common/TestCertificateAuthority.h"
#include "fake_servers/common/UnansweringHost.h"
#include "fake_servers/object_store/FakeObjectStore.h"
#include "services/BackendHosts.h"
#include "services/LogUpload.h"
#include "tests/services/ServiceTestEnv.h"
#include "utils/Utility.h"

using fake_backend::Scenario;
using nlohmann::json;
using namespace service_tests;

namespace {

// What a request's callbacks reported.
struct Outcome {
    // Callbacks write the fields below on workers while the test thread polls Calls(). Once
    // Calls() has counted a callback under this lock, its other fields are complete and the tests
    // read them directly.
    std::mutex mutex;
    int successes = 0;
    int failures = 0;
    std::uint32_t code = 0;
    std::string message;
    json reply;
    // Sticky: one callback on the UI thread keeps it true whatever thread a later one uses.
    bool onUiThread = false;

    // The callback keeps a pointer to this object, so an Outcome must outlive its request.
    IClient::SuccessCallback Success(DWORD uiThread)
    {
        return [this, uiThread](json r) {
            std::lock_guard<std::mutex> lock(mutex);
            ++successes;
            reply = r;
            onUiThread = onUiThread || GetCurrentThreadId() == uiThread;
        };
    }
    IClient::FailureCallback Failure(DWORD uiThread)
    {
        return [this, uiThread](std::uint32_t c, std::string m) {
            std::lock_guard<std::mutex> lock(mutex);
            ++failures;
            code = c;
            message = m;
            onUiThread = onUiThread || GetCurrentThreadId() == uiThread;
        };
    }
    // Counts both kinds together, so a request that reported a success and then a failure gives 2
    // and fails a check for exactly one call.
    int Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return successes + failures;
    }
};

// Starts the services during set-up, so each test begins with a running client. A test that must
// act before the client exists derives from ServiceTest instead and calls StartServices itself.
class ClientTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        StartServices();
    }
};

}  // namespace

// Sends one request per case to the same route, with the fake's scenario swapped in between, and
// checks that exactly one callback came, on which thread, and with what code and text.
TEST_F(ClientTest, EveryReplyEnvelopeBecomesOneCallbackOnAWorker)
{
    client->SetTimeouts(5, 1, 1);
    struct Case {
        const char* name;
        Scenario scenario;
        bool success;
        // Compared for failures only; the success row's 0 is not looked at.
        std::uint32_t code;
        const char* message;  // exact, or nullptr: any non-empty text
    };
    // Held until the client has given up (its read time-out, 1 s here).
    Scenario late = Scenario::Envelope(0, "");
    late.holdReply = true;
    Scenario dropped;
    dropped.drop = true;
    // The rows fall into three groups. Code 0 is a success. Another numeric code is passed on with
    // its msg, or with an empty text when msg is absent or null. Anything else, such as a wrong
    // type, a body that is no JSON object, a bad HTTP status or a broken connection, becomes
    // kLocalFailure. The HTTP 500 row fails although its body says code 0, and its text is
    // "Success" because httplib reports no transport error there.
    Case cases[] = {
        {"code 0", Scenario::Json({{"code", 0}, {"data", {{"x", 1}}}}), true, 0, ""},
        {"code with msg", Scenario::Envelope(5, "房间已满"), false, 5, "房间已满"},
        {"code without msg", Scenario::Envelope(5, "", false), false, 5, ""},
        {"msg null", Scenario::Json({{"code", 7}, {"msg", nullptr}}), false, 7, ""},
        {"missing code", Scenario::Json({{"msg", "x"}}), false, IClient::kLocalFailure, "could not find code!"},
        {"code as text", Scenario::Json({{"code", "0"}}), false, IClient::kLocalFailure, nullptr},
        {"msg as number", Scenario::Json({{"code", 3}, {"msg", 12}}), false, IClient::kLocalFailure, nullptr},
        {"array", Scenario::Json(json::array({1, 2})), false, IClient::kLocalFailure, "could not find code!"},
        {"http 500", Scenario::Json({{"code", 0}}, 500), false, IClient::kLocalFailure, "Success"},
        {"not json", Scenario::Raw("<html><body>502 Bad Gateway</body></html>"), false, IClient::kLocalFailure,
         nullptr},
        {"empty body", Scenario::Raw("", 200, "application/json"), false, IClient::kLocalFailure, nullptr},
        {"dropped", dropped, false, IClient::kLocalFailure, "Read"},
        {"time-out", late, false, IClient::kLocalFailure, "Read"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.SetScenario("api/probe", c.scenario);
        Outcome o;
        client->GetJson("api/probe", o.Success(uiThread), o.Failure(uiThread));
        ASSERT_TRUE(PumpUntil([&] { return o.Calls() > 0; }, 60000)) << "no callback";
        // Only the time-out case has a reply held by now; letting it go frees the fake before the
        // next case.
        fake.ReleaseHolds();
        // Leaves time for a wrong second callback to arrive before the calls are counted.
        PumpFor(50);
        EXPECT_EQ(1, o.Calls());
        EXPECT_FALSE(o.onUiThread);
        EXPECT_EQ(c.success ? 1 : 0, o.successes);
        if (c.success) {
            EXPECT_EQ(1, o.reply["data"]["x"].get<int>());  // the whole envelope
        } else {
            EXPECT_EQ(c.code, o.code);
            if (c.message) {
                EXPECT_EQ(c.message, o.message);
            } else {
                EXPECT_FALSE(o.message.empty());
            }
        }
    }
}

// The fake's held replies as the client meets them: the n-th request's reply comes only
// when the test lets it go, the replies of two routes in the order the test lets them
// go; while held, a trickled reply outlasts the client's read time-out (1 s here) and an
// untrickled one meets it.
TEST_F(ClientTest, AHeldReplyComesWhenLetGoAndOnlyATrickledOneOutlastsTheReadTimeOut)
{
    client->SetTimeouts(5, 1, 1);
    const struct {
        const char* name;
        int trickleMs;
    } cases[] = {{"trickled", 100}, {"not trickled", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario probe = Scenario::Json({{"code", 0}, {"data", {{"x", 1}}}});
        // Requests are numbered from 1, so the first is answered at once and the second is held.
        // Both rounds of the loop expect this, so the numbering has to start afresh with each
        // SetScenario.
        probe.holdRequests = {2};
        probe.holdTrickleMs = c.trickleMs;
        Scenario other = Scenario::Json({{"code", 0}, {"data", {{"x", 2}}}});
        other.holdReply = true;
        other.holdTrickleMs = c.trickleMs;
        fake.SetScenario("api/probe", probe);
        fake.SetScenario("api/other", other);
        // Taken as a base so that the waits below ask for one hold more than there were; a fixed 1
        // could be met by a hold from the round before.
        const size_t probesHeld = fake.ReplyHoldsReached("api/probe");
        const size_t othersHeld = fake.ReplyHoldsReached("api/other");

        // The first request to the route is not held.
        Outcome first;
        client->GetJson("api/probe", first.Success(uiThread), first.Failure(uiThread));
        ASSERT_TRUE(PumpUntil([&] { return first.Calls() > 0; }, 60000)) << "the first reply never came";
        EXPECT_EQ(1, first.successes);

        Outcome second, third;
        client->GetJson("api/probe", second.Success(uiThread), second.Failure(uiThread));
        client->GetJson("api/other", third.Success(uiThread), third.Failure(uiThread));
        // Both requests must have reached the fake before the timing below means anything;
        // otherwise a missing reply could just be a request still on its way.
        ASSERT_TRUE(fake.WaitForReplyHeld("api/probe", probesHeld + 1, 60000)) << "the second request's reply";
        ASSERT_TRUE(fake.WaitForReplyHeld("api/other", othersHeld + 1, 60000)) << "the other route's reply";
        if (c.trickleMs == 0) {
            // Nothing comes: the client gives up on both while they are held.
            ASSERT_TRUE(PumpUntil([&] { return second.Calls() > 0 && third.Calls() > 0; }, 60000))
                << "the client never gave up on a held reply";
            EXPECT_EQ("Read", second.message);
            EXPECT_EQ("Read", third.message);
            EXPECT_EQ(0, second.successes + third.successes);
            // The client has given up, but the fake still holds both replies, so they are let go
            // before the round ends.
            fake.ReleaseHolds();
            continue;
        }
        // Held for more than twice the client's read time-out: neither reply has come,
        // nor has the client given up.
        PumpFor(2500);
        EXPECT_EQ(0, second.Calls() + third.Calls()) << second.message << third.message;
        // Let go in the other order than they were asked for.
        fake.ReleaseReply("api/other");
        ASSERT_TRUE(PumpUntil([&] { return third.Calls() > 0; }, 60000)) << "the let-go reply never came";
        EXPECT_EQ(1, third.successes);
        EXPECT_EQ(2, third.reply["data"]["x"].get<int>());
        // The other route's reply has arrived by now, so this shows that ReleaseReply frees one
        // route and leaves the rest held.
        EXPECT_EQ(0, second.Calls()) << "a reply still held came";
        fake.ReleaseReply("api/probe");
        ASSERT_TRUE(PumpUntil([&] { return second.Calls() > 0; }, 60000)) << "the let-go reply never came";
        EXPECT_EQ(1, second.successes);
        EXPECT_EQ(1, second.reply["data"]["x"].get<int>());
    }
}

// Checks three forms of target. A GET without a query gets a bare question mark at its end, a GET
// with a query goes out as written, and a POST loses its query altogether.
TEST_F(ClientTest, SendsTheDefaultHeadersAndTargetsEndingInAQuestionMark)
{
    Outcome get, post, query;
    client->GetJson("api/program/getZoomKey", get.Success(uiThread), get.Failure(uiThread));
    client->GetJson("api/probe?a=1&b=%E4%B8%AD", query.Success(uiThread), query.Failure(uiThread));
    // The keys are given as b, a on purpose of the body check below: nlohmann's json sorts object
    // keys, so a comes first on the wire.
    client->PostJson("api/log/saveCrashInfo?ignored=1", json{{"b", 1}, {"a", "中文"}}, post.Success(uiThread),
                     post.Failure(uiThread));
    ASSERT_TRUE(PumpUntil([&] { return get.Calls() && post.Calls() && query.Calls(); }));
    EXPECT_EQ(1, get.successes);
    EXPECT_EQ(1, post.successes);

    auto keys = fake.RequestsTo("api/program/getZoomKey");
    ASSERT_EQ(1u, keys.size());
    EXPECT_EQ("/velmora/api/program/getZoomKey?", keys[0].target);
    EXPECT_EQ(kBrisvaneVersion, keys[0].Header("version"));
    EXPECT_EQ("0", keys[0].Header("platform"));
    EXPECT_TRUE(keys[0].HasHeader("cpuid"));
    EXPECT_FALSE(keys[0].HasHeader("token"));  // no token stored
    // This is httplib's own default text, so moving to another version of the library changes the
    // expected value.
    EXPECT_EQ("cpp-httplib/0.10.3", keys[0].Header("User-Agent"));
    std::string cpuId;
    // The header must be there in either case, but its value can be compared only where the lookup
    // works on this machine.
    if (Utility::getCpuId(cpuId)) {
        EXPECT_EQ(cpuId, keys[0].Header("cpuid"));
    }

    auto probes = fake.RequestsTo("api/probe");
    ASSERT_EQ(1u, probes.size());
    // The escaped characters arrive as they were given; encoding them a second time would turn %E4
    // into %25E4.
    EXPECT_EQ("/velmora/api/probe?a=1&b=%E4%B8%AD", probes[0].target);

    auto posts = fake.RequestsTo("api/log/saveCrashInfo");
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ("/velmora/api/log/saveCrashInfo", posts[0].target);
    EXPECT_EQ("application/json", posts[0].Header("Content-Type"));
    EXPECT_EQ(u8"{\"a\":\"中文\",\"b\":1}", posts[0].body);
}

TEST_F(ClientTest, AfterResetOnlyTheVersionHeaderIsSent)
{
    // Comes before the first request, so the single request recorded below shows the headers just
    // as Reset left them.
    client->Reset();
    Outcome o;
    client->GetJson("api/program/getZoomKey", o.Success(uiThread), o.Failure(uiThread));
    ASSERT_TRUE(PumpUntil([&] { return o.Calls() > 0; }));
    auto r = fake.RequestsTo("api/program/getZoomKey");
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(kBrisvaneVersion, r[0].Header("version"));
    EXPECT_FALSE(r[0].HasHeader("platform"));
    EXPECT_FALSE(r[0].HasHeader("cpuid"));
    EXPECT_FALSE(r[0].HasHeader("token"));
}

// Header names compare without regard to case, and SetHeader adds an entry instead of replacing
// one. Two spellings of one name therefore count as 2, and a single removal in a third spelling
// takes both away.
TEST_F(ClientTest, SetAndRemoveHeaderKeepEveryEntryOfAName)
{
    client->SetHeader("X-Trace", "1");
    client->SetHeader("x-trace", "2");
    EXPECT_EQ(2u, client->GetHeaders().count("X-TRACE"));
    client->RemoveHeader("x-TRACE");
    EXPECT_EQ(0u, client->GetHeaders().count("X-Trace"));
    // Removing a name that is not there must leave the others alone, which the version count below
    // confirms.
    client->RemoveHeader("absent");
    EXPECT_EQ(1u, client->GetHeaders().count("version"));
}

// Covers four kinds of address: a full URL outside the back end's base path, a relative path that
// merely contains "http", a text that starts with "http" but is no URL, and a well-formed URL
// whose scheme is unknown. The last two differ in outcome: the malformed one is dropped silently,
// the unknown scheme reports a failure.
TEST_F(ClientTest, AbsoluteAddressesAreUsedUnchangedAndOthersGetTheBase)
{
    Outcome absolute, embedded, notUrl, badScheme;
    client->GetJson(fake.Root() + "appupdate?WINDOWS=1&version=1.22.11071&json=1", absolute.Success(uiThread),
                    absolute.Failure(uiThread));
    client->GetJson("api/http/probe", embedded.Success(uiThread), embedded.Failure(uiThread));
    client->GetJson("httpnonsense", notUrl.Success(uiThread), notUrl.Failure(uiThread));
    client->GetJson("https2://127.0.0.1/x", badScheme.Success(uiThread), badScheme.Failure(uiThread));
    // notUrl is left out of this wait because it never calls back; waiting for it would run into
    // the time-out.
    ASSERT_TRUE(PumpUntil([&] { return absolute.Calls() && embedded.Calls() && badScheme.Calls(); }));
    // Silence can only be shown by waiting, so a stray callback for notUrl gets 200 ms to appear.
    PumpFor(200);
    EXPECT_EQ(1, absolute.successes);
    EXPECT_EQ(1u, fake.RequestsTo("appupdate").size());
    EXPECT_EQ(1u, fake.RequestsTo("api/http/probe").size());
    EXPECT_EQ(0, notUrl.Calls());  // not a URL: nothing is sent and nothing called back
    EXPECT_EQ(IClient::kLocalFailure, badScheme.code);
}

// Both servers run on loopback and differ in their port, so the port has to count as part of the
// origin for this test to pass.
TEST_F(ClientTest, TokenAndProcessorIdGoOnlyToTheBackEndsOwnOrigin)
{
    // Set as a default header, the token would go out with each request unless the client holds it
    // back by destination.
    client->SetHeader("token", "secret-token");
    fake_backend::FakeBackend thirdParty;
    ASSERT_TRUE(thirdParty.Start());
    Outcome own, other;
    std::atomic<int> done{0};
    client->GetJson("api/program/getZoomKey", own.Success(uiThread), own.Failure(uiThread));
    client->GetJson(thirdParty.Root() + "appupdate?WINDOWS=1&json=1", other.Success(uiThread),
                    other.Failure(uiThread));
    // Without a receiver or progress callback, completion is the one thing reported. The download
    // is here because it must withhold the headers just as GetJson does.
    client->Download(thirdParty.Root() + "images/hall.png", nullptr, nullptr, [&](bool) { ++done; });
    ASSERT_TRUE(PumpUntil([&] { return own.Calls() && other.Calls() && done == 1; }));

    auto mine = fake.RequestsTo("api/program/getZoomKey");
    ASSERT_EQ(1u, mine.size());
    EXPECT_EQ("secret-token", mine[0].Header("token"));
    EXPECT_TRUE(mine[0].HasHeader("cpuid"));
    auto theirs = thirdParty.Requests();
    // One request from GetJson and one from Download, so the loop below checks both ways of
    // sending.
    ASSERT_EQ(2u, theirs.size());
    for (const auto& r : theirs) {
        EXPECT_FALSE(r.HasHeader("token")) << r.target;
        EXPECT_FALSE(r.HasHeader("cpuid")) << r.target;
        EXPECT_EQ(kBrisvaneVersion, r.Header("version"));
    }
}

// The one case here where a request reports twice: the success callback runs, throws while reading
// the reply, and the client turns the exception into a call of the failure callback. Both counters
// therefore end at 1.
TEST_F(ClientTest, ACallbackThatRaisesATypeErrorLeadsToOneFailure)
{
    std::atomic<int> successes{0}, failures{0};
    std::string message;
    client->GetJson(
        "api/program/getZoomKey",
        [&](json reply) {
            ++successes;
            int wrong = reply["data"]["appKey"].get<int>();  // a text read as a number
            (void)wrong;
        },
        [&](std::uint32_t code, std::string m) {
            EXPECT_EQ(IClient::kLocalFailure, code);
            // Stored before the counter goes up, because the test thread reads the text as soon as
            // it sees failures at 1.
            message = m;
            ++failures;
        });
    ASSERT_TRUE(PumpUntil([&] { return failures == 1; }));
    PumpFor(50);
    EXPECT_EQ(1, successes);
    EXPECT_EQ(1, failures);
    EXPECT_NE(std::string::npos, message.find("type must be number"));
}

// Runs the same download through one good and three broken endings and checks that each completes
// once, with the right verdict and away from the UI thread.
TEST_F(ClientTest, DownloadsStreamTheBodyAndReportCompletion)
{
    std::string expected = fake_backend::FakeBackend::GeneratedBytes("pkg.bin", 200 * 1024);
    fake.AddFile("pkg.bin", expected);
    struct Run {
        const char* name;
        Scenario scenario;
        bool stopEarly;
        bool ok;
    };
    Scenario truncated;
    // Cuts the 200 KiB body after 50 KiB, so data does arrive and the completion must still report
    // false.
    truncated.truncateAt = 50 * 1024;
    Scenario missing = Scenario::Json({{"code", 404}}, 404);
    Run runs[] = {
        {"complete", Scenario(), false, true},
        {"truncated", truncated, false, false},
        {"not found", missing, false, false},
        {"receiver stops", Scenario(), true, false},
    };
    for (Run& run : runs) {
        SCOPED_TRACE(run.name);
        fake.SetScenario("downloads/pkg.bin", run.scenario);
        std::string got;
        std::mutex m;
        std::atomic<int> done{0};
        std::atomic<bool> result{false};
        std::atomic<bool> workerOnly{true};
        std::uint64_t lastTotal = 0;
        client->Download(
            "http://" + fake.HostSetting() + "/downloads/pkg.bin",
            [&](const char* data, size_t length) {
                std::lock_guard<std::mutex> lock(m);
                workerOnly = workerOnly && GetCurrentThreadId() != uiThread;
                got.append(data, length);
                // Returning false cancels the transfer, which then completes with false although
                // the server did nothing wrong.
                return !run.stopEarly;
            },
            [&](std::uint64_t, std::uint64_t total) {
                lastTotal = total;
                return true;
            },
            [&](bool ok) {
                workerOnly = workerOnly && GetCurrentThreadId() != uiThread;
                // The result is set before done goes up; in the other order the test thread could
                // see done at 1 and read the old result.
                result = ok;
                ++done;
            });
        ASSERT_TRUE(PumpUntil([&] { return done == 1; }));
        EXPECT_EQ(run.ok, result.load());
        EXPECT_TRUE(workerOnly);
        // Content and total are compared for the complete run only, where the last total must be
        // 200 * 1024 = 204800 bytes.
        if (run.ok) {
            EXPECT_TRUE(got == expected);
            EXPECT_EQ(expected.size(), lastTotal);
        }
    }
}

TEST_F(ClientTest, OpenTestServerSwitchesTheBaseAndStoresTheChoice)
{
    std::vector<std::string> notices;
    // The handler refers to the local list, so it has to be taken away before this test returns.
    Client::SetNoticeHandler([&](const std::string& title, const std::string& text, const std::string& button) {
        notices.push_back(title + "|" + text + "|" + button);
    });
    // SetUp leaves debug at 1. Starting from 0 makes it visible which of the calls below writes
    // the setting.
    Utility::setValue<int>("debug", 0);
    client->OpenTestServer(false, false);
    EXPECT_EQ(backend_hosts::ProductionBase(), client->GetBaseUrl());
    // The default of -1 tells a stored 0 from a setting that was never written.
    EXPECT_EQ(0, Utility::getValue<int>("test", -1));
    EXPECT_EQ(0, Utility::getValue<int>("debug", -1));
    client->OpenTestServer(true, false);
    EXPECT_EQ("http://" + fake.HostSetting() + "/velmora/", client->GetBaseUrl());
    EXPECT_EQ(1, Utility::getValue<int>("test", -1));
    EXPECT_EQ(0, Utility::getValue<int>("debug", -1));  // persist false leaves it
    client->OpenTestServer(true, true);
    EXPECT_EQ(1, Utility::getValue<int>("debug", -1));
    // Done ahead of the ASSERT below, which would otherwise leave the handler behind when it
    // returns early.
    Client::SetNoticeHandler(nullptr);
    // Each call gives a notice, including the third, which switches to the server already in use.
    ASSERT_EQ(3u, notices.size());
    EXPECT_EQ("提示|已切换到正式库|确定", notices[0]);
    EXPECT_EQ("提示|已切换到测试库|确定", notices[1]);
}

namespace {

// Adds a second fake that speaks HTTPS, with a certificate from an authority made for the test and
// trusted for the current user while it runs. The plain fake from ServiceTest still runs, but the
// client's base points at the secure one.
class ClientHttpsTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        authority = std::make_shared<TestCertificateAuthority>("Brisvane Client Test CA");
        ASSERT_TRUE(authority->TrustForCurrentUser());
        fake_backend::Options options;
        options.https = true;
        options.authority = authority;
        ASSERT_TRUE(secure.Start(options));
        // Follows Start, since the setting carries the address the server really got.
        Utility::setValue<std::string>(backend_hosts::kBackendHostKey, secure.HostSetting());
        // ServiceTest::SetUp chose the plain HTTP test host with debug 1. Setting 0 before the
        // client is made gives it the HTTPS base that the test checks first.
        Utility::setValue<int>("debug", 0);
        StartServices();
    }
    void TearDown() override
    {
        // The client stops while the secure server is still up, and the authority is withdrawn
        // last. SetUp may have ended early on an ASSERT, so the pointer is tested first.
        ServiceTest::TearDown();
        secure.Stop();
        if (authority)
            authority->UntrustForCurrentUser();
    }
    std::shared_ptr<TestCertificateAuthority> authority;
    fake_backend::FakeBackend secure;
};

}  // namespace

TEST_F(ClientHttpsTest, ServerCertificatesAreVerifiedAgainstTheTrustedRoots)
{
    EXPECT_EQ("https://" + secure.HostSetting() + "/velmora/", client->GetBaseUrl());
    Outcome trusted;
    client->GetJson("api/program/getZoomKey", trusted.Success(uiThread), trusted.Failure(uiThread));
    ASSERT_TRUE(PumpUntil([&] { return trusted.Calls() > 0; }));
    EXPECT_EQ(1, trusted.successes) << trusted.message;
    EXPECT_EQ(1u, secure.RequestsTo("api/program/getZoomKey").size());

    // Same host, certificate from an authority nobody trusts.
    fake_backend::Options options;
    options.https = true;
    // Differs from the trusted server only in its authority, which is never added to the user's
    // roots, so the refusal can only come from the certificate.
    options.authority = std::make_shared<TestCertificateAuthority>("Unknown Authority");
    fake_backend::FakeBackend impostor;
    ASSERT_TRUE(impostor.Start(options));
    Outcome refused;
    client->GetJson(impostor.BackendBase() + "api/program/getZoomKey", refused.Success(uiThread),
                    refused.Failure(uiThread));
    ASSERT_TRUE(PumpUntil([&] { return refused.Calls() > 0; }));
    EXPECT_EQ(0, refused.successes);
    EXPECT_EQ(IClient::kLocalFailure, refused.code);
    // This is httplib's name for the error, which tells a rejected certificate from a host that
    // could not be reached.
    EXPECT_EQ("SSLServerVerification", refused.message);
    // The handshake fails before any HTTP is sent, so neither the path nor a header reaches the
    // other server.
    EXPECT_TRUE(impostor.RequestsTo("api/program/getZoomKey").empty());
}

TEST_F(ClientTest, StoppingWithRequestsToAnUnansweringHostEndsWithinTheConnectTimeOutAndDropsTheWaitingOnes)
{
    UnansweringHost host;
    const int workers = static_cast<int>(static_cast<CKernel*>(kernel)->WorkerCount());
    // Three times as many requests as workers leaves two thirds of them queued. With 4 workers
    // that is 12 requests, of which at most 4 may call back and 8 or more must be dropped.
    const int requests = workers * 3;
    std::atomic<int> calls{0};
    for (int i = 0; i < requests; ++i) {
        client->GetJson(host.Root() + "api/probe/" + std::to_string(i), [&](json) { ++calls; },
                        [&](std::uint32_t, std::string) { ++calls; });
    }
    // Closing the program: the kernel stops while every worker is connecting.
    std::atomic<bool> stopped{false};
    // Stop blocks its caller, so it runs on a thread of its own while the test thread keeps
    // pumping the UI queue and watches the clock.
    std::thread closing([&] {
        kernel->Stop();
        stopped = true;
    });
    // A few seconds: the connect time-out, and some slack for a loaded machine.
    const bool ended = PumpUntil([&] { return stopped.load(); }, 20000);
    if (!ended) {
        closing.detach();  // the kernel is left to the process's end
        // TearDown skips Stop and destroy for a null kernel; calling them here would block the
        // test in the same way.
        kernel = nullptr;
    } else {
        closing.join();
    }
    ASSERT_TRUE(ended) << "stopping waited for requests to a host that never answers";
    EXPECT_GT(calls.load(), 0) << "the requests in flight report their failure";
    // A higher count would mean that a worker took up another queued request after the stop began.
    EXPECT_LE(calls.load(), workers) << "requests still waiting for a worker were sent anyway";
}

TEST_F(ClientTest, StoppingWithALogUploadToAStoreThatKeepsTricklingEndsWithinTheUploadsBound)
{
    // The store takes the file, then answers a byte at a time, just fast enough never
    // to trip the transfer's own time-out: the reply would take about 40 s.
    FakeStore::FakeObjectStore store;
    ASSERT_TRUE(store.start());
    FakeStore::Fault trickle;
    trickle.kind = FakeStore::FaultKind::SlowBody;
    trickle.body = std::string(60, 'x');
    // 60 bytes at 700 ms each take 42 s, far beyond the 10 s allowed below, so a stop that waited
    // for the whole reply could not pass.
    trickle.delayMs = 700;
    // Queued before the upload starts, so that the upload's first request meets the slow reply.
    store.pushFault(trickle);
    // The client is already running at this point, so the endpoint has to be read when an upload
    // starts, not when the client is made.
    Utility::setValue<std::string>(log_upload::kEndpointKey, store.endpoint());
    const std::string file = dataRoot + "\\velmora_info_1.log";
    std::ofstream(file, std::ios::binary) << "log";
    std::mutex mutex;
    // A recognisable start value: if the callback never runs, the prefix check at the end fails
    // and prints this text.
    std::string code = "(no result)";
    client->UploadLog(file, "trickle.log", nullptr, [&](std::string c, std::string) {
        std::lock_guard<std::mutex> lock(mutex);
        code = c;
    });
    // Once the store has the request, the upload is past sending, and the stop below falls into
    // the trickling reply.
    ASSERT_TRUE(store.waitForRequests(1, 20000));

    // Closing the program while the reply trickles in.
    std::atomic<bool> stopped{false};
    std::thread closing([&] {
        kernel->Stop();
        stopped = true;
    });
    // The bound (2 s), a second for the transfer to notice, and slack for a loaded machine.
    const bool ended = PumpUntil([&] { return stopped.load(); }, 10000);
    if (!ended) {
        closing.detach();  // the kernel is left to the process's end
        kernel = nullptr;
    } else {
        closing.join();
    }
    ASSERT_TRUE(ended) << "stopping waited for an upload to a store that keeps trickling";
    std::lock_guard<std::mutex> lock(mutex);
    // rfind with position 0 tests for a prefix: it gives 0 for a text that begins with
    // "ClientError:" and npos for the start value.
    EXPECT_EQ(0u, code.rfind("ClientError:", 0)) << "the cut upload reports a failure: " << code;
}

namespace {

// The processor id lookup held until the test lets it finish.
class SlowProcessorIdTest : public ServiceTest {
protected:
    // Makes the gate but leaves StartServices to the test, so the gate exists before the lookup
    // that waits on it can begin. It is a manual-reset event: once set, it stays open for any
    // later wait.
    void SetUp() override
    {
        ServiceTest::SetUp();
        gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    void BeforeClient() override
    {
        // Installed before the client is constructed, so that its first lookup already uses this
        // source.
        Client::SetCpuIdSource([this](std::string& out) {
            // The 10 s bound lets the lookup end by itself should the gate never be opened.
            WaitForSingleObject(gate, 10000);
            lookupEnded = true;
            out = "CPU-SLOW-1";
            return true;
        });
    }
    void TearDown() override
    {
        // The order matters. The gate opens first, or stopping the kernel could wait for the
        // lookup. The source, which refers to this fixture, is removed once the kernel has
        // stopped, and the handle is closed when nothing waits on it any more.
        SetEvent(gate);
        ServiceTest::TearDown();
        Client::SetCpuIdSource(nullptr);
        CloseHandle(gate);
    }
    HANDLE gate = nullptr;
    std::atomic<bool> lookupEnded{false};
};

}  // namespace

// Submits two requests while the lookup is blocked and checks that the calls return at once, that
// no reply arrives yet, and that both requests carry the id after the gate opens. The waiting is
// thus done away from the calling thread.
TEST_F(SlowProcessorIdTest, TheFirstRequestsDoNotWaitForTheProcessorIdLookupYetCarryIt)
{
    StartServices();
    Outcome first, second;
    client->GetJson("api/program/getZoomKey", first.Success(uiThread), first.Failure(uiThread));
    client->PostJson("api/meeting/login", json::object(), second.Success(uiThread), second.Failure(uiThread));
    // The gate is still closed here, so a true value would mean that submitting had blocked until
    // the lookup's own 10 s bound ran out.
    EXPECT_FALSE(lookupEnded.load()) << "submitting a request waited for the processor id lookup";
    EXPECT_EQ(0, first.Calls());

    SetEvent(gate);
    ASSERT_TRUE(PumpUntil([&] { return first.Calls() == 1 && second.Calls() == 1; }));
    for (const char* route : {"api/program/getZoomKey", "api/meeting/login"}) {
        auto requests = fake.RequestsTo(route);
        ASSERT_EQ(1u, requests.size()) << route;
        EXPECT_EQ("CPU-SLOW-1", requests[0].Header("cpuid")) << route;
        int cpuIds = 0;
        // Counts the name in any letter case, because an id added both to the waiting request and
        // through the default headers would be sent twice.
        for (const auto& h : requests[0].headers)
            cpuIds += _stricmp(h.first.c_str(), "cpuid") == 0 ? 1 : 0;
        EXPECT_EQ(1, cpuIds) << route;
    }
    // Later requests carry it from the default headers.
    Outcome third;
    client->GetJson("api/program/getZoomKey", third.Success(uiThread), third.Failure(uiThread));
    ASSERT_TRUE(PumpUntil([&] { return third.Calls() == 1; }));
    auto again = fake.RequestsTo("api/program/getZoomKey");
    // The fake still has this route's first request, so the later one is at index 1.
    ASSERT_EQ(2u, again.size());
    EXPECT_EQ("CPU-SLOW-1", again[1].Header("cpuid"));
}
