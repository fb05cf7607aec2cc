// The script bridge of the web panel over the stand-in engine: page calls with 0 to 5
// arguments through the handler chain, the "value" property, the exact jsCall text,
// function records that outlive their object, bad input from pages, and the origin
// check (the opened address after its redirects, allowed origins, other pages refused).
#include <gtest/gtest.h>


#include <memory>
#include <string>

#include "fake_servers/backend/FakeBackend.h"
#include "meeting/BridgeOriginPolicy.h"
#include "meeting/JsBridgeObject.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/web_panel/WebPanelFixture.h"
#include "utils/TextFunctions.h"
#include "utils/UrlRedaction.h"

using namespace WebPanelTest;

namespace {

const char* const kPageRoute = "web/panel/index.html";
// A page that calls "hello" through the bridge while it loads.
const char* const kHelloPage =
    "<html><script type=\"application/x-client-calls\">[[\"hello\"]]</script></html>";

// One report of the engine about the main frame, fed to a policy.
struct Step {
    char kind;  // 'o' opened, 'n' navigation ("other"), 'k' navigation by a link, 'u' address changed, 'l' loaded
    const wchar_t* url;
};

void Replay(BridgeOriginPolicy& policy, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        switch (step.kind) {
        case 'o': policy.OnOpen(step.url); break;
        case 'n': policy.OnNavigation(step.url, BridgeOriginPolicy::NavigationKind::Other); break;
        case 'k': policy.OnNavigation(step.url, BridgeOriginPolicy::NavigationKind::PageOwn); break;
        case 'u': policy.OnUrlChanged(step.url); break;
        default: policy.OnMainFrameLoaded(); break;
        }
    }
}

class WebPanelBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        BridgeOriginPolicy::SetAllowedOrigins({});
        ASSERT_TRUE(StartEngine(&node));
        ASSERT_TRUE(backend.Start());
        backend.SetScenario(kPageRoute, fake_backend::Scenario::Raw("<html><title>Panel</title></html>"));
        window = std::make_unique<PanelWindow>(PanelMarkup());
        ASSERT_TRUE(window->Create(kWindowWidth, kWindowHeight));
        ASSERT_TRUE(UiTest::PumpUntil([&] { return window->Painted(); }));
        panel = dynamic_cast<CWkeWebkitUI*>(window->GetManager().FindControlByName(L"web_panel"));
        ASSERT_NE(panel, nullptr);
        view = panel->GetView();
        ASSERT_NE(view, nullptr);
        panel->JsCallEvent.Add(MakeDelegate(&recorder, &CallRecorder::OnJsCall));
        panel->LoadDoneEvent.Add(MakeDelegate(&recorder, &CallRecorder::OnLoadDone));
    }

    void TearDown() override
    {
        if (window && window->GetWindowHandle())
            ::DestroyWindow(window->GetWindowHandle());
        UiTest::PumpPending();
        BridgeOriginPolicy::SetAllowedOrigins({});
    }

    // Opens the address in the panel and waits for its load to finish.
    bool Load(const std::string& url)
    {
        const size_t before = recorder.loads.size();
        panel->Navigate(Utf8ToWide(url));
        return UiTest::PumpUntil([&] { return recorder.loads.size() > before; }, 15000);
    }

    std::string PageUrl() const { return backend.Root() + kPageRoute; }

    // The page moves (by itself) to `url`, as the engine reports it.
    void PageMovesTo(const std::wstring& url)
    {
        node.fireNavigation(view, url.c_str());
        node.fireUrlChanged(view, url.c_str());
    }

    NodeControl node;
    fake_backend::FakeBackend backend;
    std::unique_ptr<PanelWindow> window;
    CWkeWebkitUI* panel = nullptr;
    wkeWebView view = nullptr;
    CallRecorder recorder;
};

}  // namespace

TEST_F(WebPanelBridge, ClientCallWithNoneToFiveArgumentsReachesTheHandler)
{
    ASSERT_TRUE(Load(PageUrl()));
    EXPECT_EQ(recorder.loads, std::vector<int>{0});
    struct Case {
        std::vector<std::string> args;
        std::string name;
        nlohmann::json params;
        std::string arg3;
        std::string arg4;
    };
    const Case cases[] = {
        {{}, "", nullptr, "", ""},
        {{"x"}, "x", nullptr, "", ""},
        {{"x", ""}, "x", nlohmann::json::object(), "", ""},
        {{"x", "{\"a\":1}"}, "x", {{"a", 1}}, "", ""},
        {{"getUserInfo", "[1,\"two\"]", "c"}, "getUserInfo", {1, "two"}, "c", ""},
        {{"y", "{}", "c", "d"}, "y", nlohmann::json::object(), "c", "d"},
        {{"z", "2", "c", "d", "ignored"}, "z", 2, "c", "d"},
        {{"\xE5\x90\x8D", "{\"s\":\"\xE2\x80\xA8\"}"}, "\xE5\x90\x8D", {{"s", "\xE2\x80\xA8"}}, "", ""},
    };
    for (const Case& c : cases) {
        recorder.calls.clear();
        EXPECT_EQ(PageCall(node, view, c.args), 0);
        ASSERT_EQ(recorder.calls.size(), 1u) << c.args.size() << " arguments";
        EXPECT_EQ(recorder.calls[0].name, c.name);
        EXPECT_EQ(recorder.calls[0].params, c.params) << recorder.calls[0].params.dump();
        EXPECT_EQ(recorder.calls[0].arg3, c.arg3);
        EXPECT_EQ(recorder.calls[0].arg4, c.arg4);
    }
}

TEST_F(WebPanelBridge, TheHandlerChainStopsAtTheFirstFalseAndThePageAlwaysGetsZero)
{
    ASSERT_TRUE(Load(PageUrl()));
    panel->JsCallEvent.Add(MakeDelegate(&recorder, &CallRecorder::OnJsCallToo));
    EXPECT_EQ(PageCall(node, view, {"a"}), 0);
    recorder.firstAnswer = false;
    EXPECT_EQ(PageCall(node, view, {"b"}), 0);
    EXPECT_EQ(recorder.order, (std::vector<std::string>{"first:a", "second:a", "first:b"}));

    // Without handlers a call does nothing and still answers 0.
    panel->JsCallEvent.Remove(MakeDelegate(&recorder, &CallRecorder::OnJsCall));
    panel->JsCallEvent.Remove(MakeDelegate(&recorder, &CallRecorder::OnJsCallToo));
    EXPECT_EQ(PageCall(node, view, {"c"}), 0);
    EXPECT_EQ(recorder.order.size(), 3u);
}

TEST_F(WebPanelBridge, CallsListedByThePageArriveInOrderWhileItLoads)
{
    backend.SetScenario(kPageRoute, fake_backend::Scenario::Raw(
                                        "<html><title>Calls</title><script type=\"application/x-client-calls\">"
                                        "[[\"getUserInfo\", \"{\\\"a\\\":1}\"], [\"ready\"]]</script></html>"));
    ASSERT_TRUE(Load(PageUrl()));
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].name, "getUserInfo");
    EXPECT_EQ(recorder.calls[0].params, (nlohmann::json{{"a", 1}}));
    EXPECT_EQ(recorder.calls[1].name, "ready");
    EXPECT_TRUE(recorder.calls[1].params.is_null());
}

TEST_F(WebPanelBridge, ValueIsKeptPerDocumentAndOtherPropertiesAreUndefined)
{
    ASSERT_TRUE(Load(PageUrl()));
    EXPECT_EQ(Property(node, view, "value"), "0");
    EXPECT_EQ(node.setProperty(view, "value", 7), 1);
    EXPECT_EQ(Property(node, view, "value"), "7");
    EXPECT_EQ(node.setProperty(view, "other", 3), 0);
    EXPECT_EQ(Property(node, view, "other"), "undefined");
    EXPECT_EQ(Property(node, view, "Value"), "undefined");
    EXPECT_EQ(Property(node, view, "clientCall"), "function () { [native code] }");
    // A new document has a new bridge that starts at 0.
    ASSERT_TRUE(Load(PageUrl()));
    EXPECT_EQ(Property(node, view, "value"), "0");
}

// Values reach the page as JSON literals: a string is a string, never run as script.
TEST_F(WebPanelBridge, CallJsRunsTheExactJsCallText)
{
    ASSERT_TRUE(Load(PageUrl()));
    struct Case {
        std::string name;
        nlohmann::json value;
        std::string arg3;
        std::string arg4;
        std::string script;
    };
    const Case cases[] = {
        {"x", 90, "", "", "jsCall(\"x\", 90, \"\", \"\")"},
        {"setLocalStorage", "hi", "", "", "jsCall(\"setLocalStorage\", \"hi\", \"\", \"\")"},
        {"x", "alert(1)", "", "", "jsCall(\"x\", \"alert(1)\", \"\", \"\")"},
        {"share", {{"a", 1}, {"b", "\xC3\xA9"}}, "p", "q",
         "jsCall(\"share\", {\"a\":1,\"b\":\"\xC3\xA9\"}, \"p\", \"q\")"},
        {"x", nlohmann::json::array({true, nullptr}), "", "", "jsCall(\"x\", [true,null], \"\", \"\")"},
        // Texts that would break the script are escaped.
        {"a\"b\\c", "line\xE2\x80\xA8" "end\xE2\x80\xA9", "x\ny", "</script>",
         "jsCall(\"a\\\"b\\\\c\", \"line\\u2028end\\u2029\", \"x\\ny\", \"</script>\")"},
    };
    int index = node.scriptCount(view);
    for (const Case& c : cases) {
        EXPECT_EQ(CWkeWebkitUI::BuildJsCallScript(c.name, c.value, c.arg3, c.arg4), c.script);
        panel->CallJs(c.name, c.value, c.arg3, c.arg4);
        const std::string script = ScriptAt(node, view, index++);
        EXPECT_EQ(script, c.script);
        EXPECT_EQ(script.find("eval"), std::string::npos) << script;
    }
    // A value holding invalid UTF-8 drops the call.
    panel->CallJs("x", std::string("bad\xFF"), "", "");
    panel->CallJs("bad\xC3", 1, "", "");
    EXPECT_EQ(node.scriptCount(view), index);
}

TEST_F(WebPanelBridge, HandlersMayCallThePageBackInsideTheCall)
{
    ASSERT_TRUE(Load(PageUrl()));
    struct Echo {
        CWkeWebkitUI* panel;
        bool On(void* param)
        {
            auto* call = static_cast<sCmdParam*>(param);
            panel->CallJs(call->name, call->params, "", "");
            return true;
        }
    } echo{panel};
    panel->JsCallEvent.Add(MakeDelegate(&echo, &Echo::On));
    const int before = node.scriptCount(view);
    EXPECT_EQ(PageCall(node, view, {"ping", "{\"n\":1}"}), 0);
    EXPECT_EQ(ScriptAt(node, view, before), "jsCall(\"ping\", {\"n\":1}, \"\", \"\")");
}

TEST_F(WebPanelBridge, BadInputFromThePageNeverReachesHandlersNorEndsTheProgram)
{
    ASSERT_TRUE(Load(PageUrl()));
    const std::vector<std::vector<std::string>> bad = {
        {"x", "{bad"},
        {"x", "{\"a\":1} trailing"},
        {"x", "\"\xFF\""},
        {"\xFF\xFE", "{}"},
        {"x", "{}", "\xC0\x80"},
        {"x", "{}", "c", "\xED\xA0\x80"},  // a lone surrogate
    };
    for (const auto& args : bad)
        EXPECT_EQ(PageCall(node, view, args), 0);
    EXPECT_TRUE(recorder.calls.empty());

    // A handler that throws: the page still gets 0 and the next call works.
    struct Thrower {
        bool On(void* param)
        {
            return static_cast<sCmdParam*>(param)->params.at("missing").get<int>() > 0;
        }
    } thrower;
    panel->JsCallEvent.Add(MakeDelegate(&thrower, &Thrower::On));
    EXPECT_EQ(PageCall(node, view, {"x", "{}"}), 0);
    panel->JsCallEvent.Remove(MakeDelegate(&thrower, &Thrower::On));
    EXPECT_EQ(PageCall(node, view, {"ok", "{}"}), 0);
    EXPECT_EQ(recorder.calls.back().name, "ok");
}

// Parameters nested deeper than the bridge's bound are refused before any handler
// runs: handlers copy and serialise them recursively, and 100,000 levels would
// overflow the stack. Brackets inside strings do not count.
TEST_F(WebPanelBridge, ParametersNestedTooDeeplyReachNoHandler)
{
    ASSERT_TRUE(Load(PageUrl()));
    auto arrays = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    auto objects = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "{\"a\":";
        return text + "1" + std::string(depth, '}');
    };
    const struct {
        std::string json;
        bool delivered;
    } cases[] = {
        {arrays(100000), false},
        {objects(100000), false},
        {arrays(kMaxBridgeNesting + 1), false},
        {"{\"a\":[" + arrays(kMaxBridgeNesting - 1) + "]}", false},
        {arrays(kMaxBridgeNesting), true},
        {objects(kMaxBridgeNesting), true},
        {"[\"" + std::string(1000, '[') + "\\\"{\"]", true},
    };
    for (const auto& c : cases) {
        recorder.calls.clear();
        EXPECT_EQ(PageCall(node, view, {"deep", c.json}), 0);
        EXPECT_EQ(recorder.calls.size(), c.delivered ? 1u : 0u) << c.json.substr(0, 80);
    }
    // The program goes on: the next call arrives.
    recorder.calls.clear();
    EXPECT_EQ(PageCall(node, view, {"after", "{}"}), 0);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].name, "after");
}

TEST_F(WebPanelBridge, AKeptFunctionOutlivesItsObjectRecordSafely)
{
    ASSERT_TRUE(Load(PageUrl()));
    ASSERT_EQ(node.holdClientCall(view), 1);
    const int finalised = node.finalizedRecords();
    ASSERT_EQ(node.dropGlobal(view, "qtCmdHandler"), 1);  // the object record goes back first
    EXPECT_EQ(node.finalizedRecords(), finalised + 1);
    const char* argv[] = {"later", "{}"};
    EXPECT_EQ(node.callHeld(view, 2, argv), 0);
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back().name, "later");
    node.releaseHeld(view);
    EXPECT_EQ(node.finalizedRecords(), finalised + 2);
}

TEST_F(WebPanelBridge, AKeptFunctionReachesNothingOnceThePanelIsGone)
{
    ASSERT_TRUE(Load(PageUrl()));
    ASSERT_EQ(node.holdClientCall(view), 1);
    // A record whose panel has gone (its link cleared) calls nothing.
    JsBridgeLink gone;
    sCmdParam param;
    FireJsCall(gone, &param);
    EXPECT_TRUE(recorder.calls.empty());
    // The panel goes with its window: its view hands back the object and the kept
    // function, and nothing of the page reaches the recorder afterwards.
    const int finalised = node.finalizedRecords();
    ::DestroyWindow(window->GetWindowHandle());
    window.reset();
    UiTest::PumpPending();
    EXPECT_GE(node.finalizedRecords(), finalised + 2);
    EXPECT_EQ(node.callHeld(view, 0, nullptr), -1);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(WebPanelBridge, TrustFollowsTheOpenedAddressThroughHttpsRedirects)
{
    SecureServers secure(2);
    ASSERT_TRUE(secure.Started());
    secure[1].SetScenario(kPageRoute, fake_backend::Scenario::Raw(kHelloPage));
    ASSERT_TRUE(Load(secure[0].Root() + "web/redirect?to=" + secure[1].Root() + kPageRoute));
    EXPECT_EQ(panel->Origins().TrustedOrigin(), BridgeOriginPolicy::OriginOf(Utf8ToWide(secure[1].Root())));
    ASSERT_EQ(recorder.calls.size(), 1u);  // the page's own call during its load
    EXPECT_EQ(recorder.calls[0].name, "hello");
    EXPECT_EQ(PageCall(node, view, {"again"}), 0);
    EXPECT_EQ(recorder.calls.size(), 2u);

    // The page then moves to the address first opened: not the origin it reached.
    PageMovesTo(Utf8ToWide(secure[0].Root() + "other"));
    EXPECT_EQ(PageCall(node, view, {"refused"}), 0);
    EXPECT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(panel->RefusedBridgeCount(), 1);
}

// Trust is checked again at every redirect: an https page that ends on an http origin
// (a network on the way could have written it) gets no bridge, unless the settings
// list that origin.
TEST_F(WebPanelBridge, AnHttpsPageRedirectedToHttpGetsNoBridgeUnlessItsOriginIsAllowed)
{
    SecureServers secure(2);
    ASSERT_TRUE(secure.Started());
    backend.SetScenario(kPageRoute, fake_backend::Scenario::Raw(kHelloPage));
    // https, then https again, then http.
    const std::string opened =
        secure[0].Root() + "web/redirect?to=" + secure[1].Root() + "web/redirect%3Fto%3D" + PageUrl();
    ASSERT_TRUE(Load(opened));
    EXPECT_EQ(ViewState(node, view).url, Utf8ToWide(PageUrl()));
    EXPECT_FALSE(panel->IsBridgeTrusted());
    EXPECT_TRUE(recorder.calls.empty());              // the page's own call went nowhere
    EXPECT_EQ(PageCall(node, view, {"x"}), -1);        // it has no bridge
    EXPECT_GE(panel->RefusedBridgeCount(), 1);

    BridgeOriginPolicy::SetAllowedOrigins({backend.Root()});
    ASSERT_TRUE(Load(opened));
    EXPECT_TRUE(panel->IsBridgeTrusted());
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].name, "hello");
    EXPECT_EQ(PageCall(node, view, {"x"}), 0);
    EXPECT_EQ(recorder.calls.size(), 2u);
}

TEST_F(WebPanelBridge, PagesOfOtherOriginsGetNoBridgeUnlessTheSettingAllowsThem)
{
    ASSERT_TRUE(Load(PageUrl()));
    const std::wstring other = L"http://Other.Example:8080/x?room=1&password=s3cret";
    PageMovesTo(other);
    EXPECT_FALSE(panel->IsBridgeTrusted());
    // The old document's bridge refuses the new page's calls ...
    EXPECT_EQ(PageCall(node, view, {"x"}), 0);
    // ... and the new document gets none.
    node.fireDocumentReady(view);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(panel->RefusedBridgeCount(), 2);

    // Back on the opened origin (another path, default port written out or not).
    PageMovesTo(Utf8ToWide(PageUrl() + "?password=1"));
    EXPECT_TRUE(panel->IsBridgeTrusted());
    EXPECT_EQ(PageCall(node, view, {"back"}), 0);
    EXPECT_EQ(recorder.calls.size(), 1u);

    // An allowed origin (scheme and host compared without case, port included).
    BridgeOriginPolicy::SetAllowedOrigins({"http://other.example:8080", "https://more.example"});
    PageMovesTo(other);
    EXPECT_TRUE(panel->IsBridgeTrusted());
    node.fireDocumentReady(view);
    EXPECT_EQ(PageCall(node, view, {"allowed"}), 0);
    EXPECT_EQ(recorder.calls.back().name, "allowed");
    PageMovesTo(L"http://other.example:8081/x");
    EXPECT_FALSE(panel->IsBridgeTrusted());
    PageMovesTo(L"https://more.example:443/y");
    EXPECT_TRUE(panel->IsBridgeTrusted());
    PageMovesTo(L"about:blank");
    EXPECT_FALSE(panel->IsBridgeTrusted());
}

// A trusted page that moves itself to another https origin while the panel opens it:
// by its script once its address is reported (its load not yet finished), or by a link
// of the page shown while the panel opens the next one. Where it goes is the page's
// choice, not a redirect of what the program opened: no bridge there.
TEST_F(WebPanelBridge, APageThatMovesItselfWhileOpeningHandsNoTrustToWhereItGoes)
{
    SecureServers secure(2);
    ASSERT_TRUE(secure.Started());
    const std::string elsewhere = secure[1].Root() + kPageRoute;
    secure[1].SetScenario(kPageRoute, fake_backend::Scenario::Raw(kHelloPage));  // calls "hello" if it may
    const std::string byScript = secure[0].Root() + "web/panel/script.html";
    secure[0].SetScenario("web/panel/script.html",
                          fake_backend::Scenario::Raw("<html><script type=\"" NODE_CLIENT_CALLS_SCRIPT_TYPE
                                                      "\">[[\"first\"]]</script><script type=\"" NODE_NAVIGATE_TO_SCRIPT_TYPE
                                                      "\">" + elsewhere + "</script></html>"));
    const std::string withLink = secure[0].Root() + "web/panel/link.html";
    secure[0].SetScenario("web/panel/link.html",
                          fake_backend::Scenario::Raw("<html><a href=\"" + elsewhere + "\">on</a></html>"));
    const std::string trusted = BridgeOriginPolicy::OriginOf(Utf8ToWide(secure[0].Root()));

    // By script: the opened page had the bridge (its call went through), the next has none.
    ASSERT_TRUE(Load(byScript));
    EXPECT_EQ(ViewState(node, view).url, Utf8ToWide(elsewhere));
    EXPECT_EQ(panel->Origins().TrustedOrigin(), trusted);
    EXPECT_FALSE(panel->IsBridgeTrusted());
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].name, "first");
    EXPECT_EQ(PageCall(node, view, {"x"}), -1);

    // By a link: the page with the link is shown (trusted); the program opens it again,
    // and before that load has its page the link of the page shown is clicked.
    recorder.calls.clear();
    ASSERT_TRUE(Load(withLink));
    EXPECT_TRUE(panel->IsBridgeTrusted());
    const size_t loads = recorder.loads.size();
    panel->Navigate(Utf8ToWide(withLink));
    ASSERT_EQ(node.followLink(view), 1);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return recorder.loads.size() > loads; }, 15000));
    EXPECT_EQ(ViewState(node, view).url, Utf8ToWide(elsewhere));
    EXPECT_EQ(panel->Origins().TrustedOrigin(), trusted);
    EXPECT_FALSE(panel->IsBridgeTrusted());
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(PageCall(node, view, {"x"}), -1);
}

TEST(BridgeOriginPolicy, OriginsComeFromSchemeHostAndPort)
{
    EXPECT_EQ(BridgeOriginPolicy::OriginOf(L"HTTP://Host.Example/a?b"), "http://host.example:80");
    EXPECT_EQ(BridgeOriginPolicy::OriginOf(L"https://host.example:443/"), "https://host.example:443");
    EXPECT_EQ(BridgeOriginPolicy::OriginOf(L"https://u:p@host.example:8443"), "https://host.example:8443");
    EXPECT_EQ(BridgeOriginPolicy::OriginOf(L"file:///c:/x.html"), "");
    EXPECT_EQ(BridgeOriginPolicy::OriginOf(L"about:blank"), "");
    EXPECT_EQ(BridgeOriginPolicy::OriginOf(L"javascript:alert(1)"), "");
}

// What the engine reports of the main frame, in order, and whether the page reached
// may then use the bridge: the opened address must be https or a loopback test host,
// and trust follows its redirects only while they stay https (or on its own origin).
// A redirect is a navigation of the kind "other" before the opened load's first
// address report; later ones, and links (forms, history, reloads) at any time, are the
// page's own.
TEST(BridgeOriginPolicy, TrustNeedsHttpsOrALoopbackHostAndEndsAtARedirectToHttp)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> allowed;
        bool trusted;
    };
    const Case cases[] = {
        {"https", {{'o', L"https://a.example/"}, {'n', L"https://a.example/"}, {'u', L"https://a.example/"}}, {}, true},
        {"https redirected to https",
         {{'o', L"https://a.example/s"}, {'n', L"https://b.example/n"}, {'u', L"https://b.example/p"}, {'l', L""}},
         {}, true},
        {"http", {{'o', L"http://a.example/"}, {'u', L"http://a.example/"}}, {}, false},
        {"http, allowed", {{'o', L"http://a.example/"}, {'u', L"http://a.example/"}}, {"http://a.example"}, true},
        {"loopback http", {{'o', L"http://127.0.0.1:8080/x"}, {'u', L"http://127.0.0.1:8080/x"}}, {}, true},
        {"localhost", {{'o', L"http://LocalHost:81/"}, {'u', L"http://localhost:81/"}}, {}, true},
        {"IPv6 loopback", {{'o', L"http://[::1]:81/"}, {'u', L"http://[::1]:81/"}}, {}, true},
        {"not loopback", {{'o', L"http://127.0.0.1.example/"}, {'u', L"http://127.0.0.1.example/"}}, {}, false},
        {"https redirected to http",
         {{'o', L"https://a.example/"}, {'n', L"http://b.example/"}, {'u', L"http://b.example/"}}, {}, false},
        {"https to http and back to https",
         {{'o', L"https://a.example/"}, {'n', L"http://b.example/"}, {'n', L"https://c.example/"},
          {'u', L"https://c.example/"}}, {}, false},
        {"https to http, allowed",
         {{'o', L"https://a.example/"}, {'n', L"http://b.example/"}, {'u', L"http://b.example/"}},
         {"http://b.example"}, true},
        {"the address turns to http without a redirect reported",
         {{'o', L"https://a.example/"}, {'u', L"http://a.example/"}}, {}, false},
        {"loopback redirected to another loopback port",
         {{'o', L"http://127.0.0.1:80/"}, {'n', L"http://127.0.0.1:81/"}, {'u', L"http://127.0.0.1:81/"}}, {},
         false},
        {"loopback redirected on its own origin",
         {{'o', L"http://127.0.0.1:80/a"}, {'n', L"http://127.0.0.1/b"}, {'u', L"http://127.0.0.1/b"}}, {}, true},
        {"the page moves on by itself after its load",
         {{'o', L"https://a.example/"}, {'u', L"https://a.example/"}, {'l', L""}, {'n', L"https://c.example/"},
          {'u', L"https://c.example/"}},
         {}, false},
        {"the page's script moves it on once its address is reported, before its load ends",
         {{'o', L"https://a.example/"}, {'n', L"https://a.example/"}, {'u', L"https://a.example/"},
          {'n', L"https://c.example/"}, {'u', L"https://c.example/"}, {'l', L""}},
         {}, false},
        {"the same, to an allowed origin",
         {{'o', L"https://a.example/"}, {'u', L"https://a.example/"}, {'n', L"https://c.example/"},
          {'u', L"https://c.example/"}},
         {"https://c.example"}, true},
        {"a link followed before the opened load's page is there",
         {{'o', L"https://a.example/"}, {'k', L"https://c.example/"}, {'u', L"https://c.example/"}}, {}, false},
        {"a link followed after an https redirect",
         {{'o', L"https://a.example/"}, {'n', L"https://b.example/"}, {'k', L"https://c.example/"},
          {'u', L"https://c.example/"}, {'l', L""}},
         {}, false},
        {"a reload while opening stays on the opened origin",
         {{'o', L"https://a.example/"}, {'k', L"https://a.example/"}, {'u', L"https://a.example/"}}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BridgeOriginPolicy::SetAllowedOrigins(c.allowed);
        BridgeOriginPolicy policy;
        EXPECT_FALSE(policy.IsCurrentPageTrusted());  // nothing opened yet
        Replay(policy, c.steps);
        EXPECT_EQ(policy.IsCurrentPageTrusted(), c.trusted);
    }
    BridgeOriginPolicy::SetAllowedOrigins({});
}

// The program opens its address again (the reload after a failed load, the reconnect)
// while a page is shown. Until the reopened load's page is there, that page's script
// still runs, and what it starts comes as the kind "other", like a redirect: no such
// navigation, nor an address report, may hand trust to where the page chose. Trust
// stays on the opened origin, or goes, at the reopened load's page, to the origin the
// same address led to when the panel first opened it (no page shown then).
TEST(BridgeOriginPolicy, NoNavigationThePageShownCouldStartMovesTrustWhileReopening)
{
    // A trusted page; a link to another origin; that page's script goes to an address
    // that never answers (the page stays shown, the load fails); the reopening begins.
    const std::vector<Step> reopening = {
        {'o', L"https://a.example/"}, {'n', L"https://a.example/"}, {'u', L"https://a.example/"}, {'l', L""},
        {'k', L"https://b.example/"}, {'u', L"https://b.example/"}, {'n', L"https://gone.example/"}, {'l', L""},
        {'o', L"https://a.example/"}};
    // The first opening went through a redirect; later a link to another origin.
    const std::vector<Step> redirectedFirst = {
        {'o', L"https://a.example/"}, {'n', L"https://a.example/"}, {'n', L"https://a2.example/"},
        {'u', L"https://a2.example/"}, {'l', L""}, {'k', L"https://b.example/"}, {'u', L"https://b.example/"},
        {'o', L"https://a.example/"}, {'n', L"https://a.example/"}};
    struct Case {
        const char* what;
        std::vector<Step> before;
        std::vector<Step> steps;
        bool trusted;        // the page reached
        const char* origin;  // the trusted origin then
    };
    const Case cases[] = {
        {"the page shown moves itself by script to another https origin", reopening,
         {{'n', L"https://c.example/stolen"}, {'l', L""}, {'u', L"https://c.example/stolen"}, {'l', L""}},
         false, "https://a.example:443"},
        {"it moves itself to http: the trusted origin's pages keep the bridge", reopening,
         {{'n', L"http://c.example/"}, {'l', L""}, {'u', L"http://c.example/"}, {'l', L""},
          {'k', L"https://a.example/next"}, {'u', L"https://a.example/next"}},
         true, "https://a.example:443"},
        {"its address changes within the page", reopening, {{'u', L"https://b.example/#moved"}}, false,
         "https://a.example:443"},
        {"the reopened address goes where it went at the first opening", redirectedFirst,
         {{'n', L"https://a2.example/"}, {'u', L"https://a2.example/"}}, true, "https://a2.example:443"},
        {"the reopened address goes elsewhere this time", redirectedFirst,
         {{'n', L"https://d.example/"}, {'u', L"https://d.example/"}}, false, "https://a.example:443"},
        {"a first opening that failed before any page: redirects still move it",
         {{'o', L"https://a.example/"}, {'n', L"https://a.example/"}, {'l', L""}, {'o', L"https://a.example/"}},
         {{'n', L"https://a.example/"}, {'n', L"https://a2.example/"}, {'u', L"https://a2.example/"}}, true,
         "https://a2.example:443"},
    };
    BridgeOriginPolicy::SetAllowedOrigins({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BridgeOriginPolicy policy;
        Replay(policy, c.before);
        Replay(policy, c.steps);
        EXPECT_EQ(policy.IsCurrentPageTrusted(), c.trusted);
        EXPECT_EQ(policy.TrustedOrigin(), c.origin);
    }
}

TEST(LogRedaction, MeetingPasswordsNeverReachALogLine)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    };
    const Case cases[] = {
        {L"https://h/p?roomNum=1&password=123456&version=2", L"https://h/p?roomNum=1&password=***&version=2"},
        {L"https://h/p?Password=abc", L"https://h/p?Password=***"},
        {L"https://h/p?x=1#pwd=abc&y=2", L"https://h/p?x=1#pwd=***&y=2"},
        {L"Navigate: http://u:secret@h:80/p and http://h/q?psw=9 end",
         L"Navigate: http://u:***@h:80/p and http://h/q?psw=*** end"},
        {L"https://h/p?mypassword=keep&passwordless=1", L"https://h/p?mypassword=keep&passwordless=1"},
        {L"https://h/p?password=", L"https://h/p?password="},
        {L"no address here", L"no address here"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RedactUrlPassword(std::wstring(c.in)), std::wstring(c.out));
    EXPECT_EQ(RedactUrlPassword(std::string("http://h/?password=x")), "http://h/?password=***");
}

TEST_F(WebPanelBridge, AHandlerThatClosesThePanelsWindowEndsThePageCallSafely)
{
    ASSERT_TRUE(Load(PageUrl()));
    struct Closer {
        std::unique_ptr<PanelWindow>* window;
        bool On(void*)
        {
            ::DestroyWindow((*window)->GetWindowHandle());
            window->reset();  // the panel and its view go inside the page's call
            return true;
        }
    } closer{&window};
    panel->JsCallEvent.Add(MakeDelegate(&closer, &Closer::On));
    const wkeWebView gone = view;
    EXPECT_EQ(PageCall(node, gone, {"close"}), 0);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(recorder.calls.size(), 1u);
    UiTest::PumpPending();
    EXPECT_EQ(PageCall(node, gone, {"after"}), -1);  // no view, no bridge
}
