// The stand-in web engine as the web panels use it, called through the loader's table:
// loads over HTTP from the fake back end with the notifications in an engine's order,
// a page's bridge calls, native records finalised once, the picture it paints, and the
// input, scripts, cursor and caret it records and answers.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fake_servers/backend/FakeBackend.h"
#include "fake_servers/common/TestCertificateAuthority.h"
#include "sdk/WebEngine.h"
#include "stand_ins/web_engine/NodeTestControl.h"
#include "tests/web_engine/BoxWatcher.h"

namespace {

template <class Fn>
Fn Control(const char* name)
{
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(WebEngineModule(), name)));
    EXPECT_NE(fn, nullptr) << name;
    return fn;
}

std::string Narrow(const wchar_t* text)
{
    std::string out;
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n > 1) {
        out.resize(n - 1);
        WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    }
    return out;
}

std::wstring Wide(const std::string& text)
{
    std::wstring out(text.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &out[0], static_cast<int>(out.size()));
    out.resize(n > 0 ? n - 1 : 0);
    return out;
}

// Runs the thread's messages until the condition holds; false after `ms`.
bool PumpUntil(const std::function<bool()>& condition, int ms = 15000)
{
    const ULONGLONG end = GetTickCount64() + ms;
    while (!condition()) {
        if (GetTickCount64() > end)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// ---- A page bridge as a host builds it: an object record and function records ----

std::map<int, int> g_finalizeCounts;          // by record serial
std::vector<std::vector<std::string>> g_calls;  // the calls the bridge received
int g_nextSerial = 1;

// One record type for the object and its functions; a function keeps what it needs by
// value, never a pointer to the object.
struct TestRecord {
    jsData header;
    int serial;
    int value;
};

void WKE_CALL FinalizeRecord(jsData* data)
{
    auto* record = reinterpret_cast<TestRecord*>(data);
    ++g_finalizeCounts[record->serial];
    delete record;
}

std::function<void()> g_duringCall;  // runs inside each call, as a host's handler would

jsValue WKE_CALL CallRecord(jsExecState es, jsValue object, jsValue*, int argCount)
{
    auto* self = reinterpret_cast<TestRecord*>(jsGetData(es, object));
    EXPECT_NE(self, nullptr);
    const int serial = self ? self->serial : 0;
    std::vector<std::string> args;
    for (int i = 0; i < argCount; ++i)
        args.push_back(jsToTempString(es, jsArg(es, i)));
    g_calls.push_back(args);
    if (g_duringCall)
        g_duringCall();
    EXPECT_EQ(g_finalizeCounts[serial], 0) << "the running function's record went back during its call";
    return jsInt(0);
}

jsValue WKE_CALL GetRecordProperty(jsExecState es, jsValue object, const char* name)
{
    auto* record = reinterpret_cast<TestRecord*>(jsGetData(es, object));
    if (strcmp(name, "value") == 0)
        return jsInt(record->value);
    if (strcmp(name, "clientCall") == 0) {
        auto* fn = new TestRecord{{"Function", nullptr, nullptr, FinalizeRecord, CallRecord}, g_nextSerial++, 0};
        return jsFunction(es, &fn->header);
    }
    return jsUndefined();
}

bool WKE_CALL SetRecordProperty(jsExecState es, jsValue object, const char* name, jsValue value)
{
    if (strcmp(name, "value") != 0)
        return false;
    reinterpret_cast<TestRecord*>(jsGetData(es, object))->value = jsToInt(es, value);
    return true;
}

// ---- What a view reports, in order ----

struct Recorder {
    std::vector<std::string> events;
    bool installBridge = true;
    bool allowNavigation = true;
    int navigationsAllowed = 1 << 30;  // answered true this many times, then false
    std::vector<int> objects;  // serials of the bridge records installed
    bool lastFinishWasMainFrame = false;

    int Count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& e : events)
            n += e.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
};

void WKE_CALL OnTitle(wkeWebView, void* param, const wkeString title)
{
    static_cast<Recorder*>(param)->events.push_back("title " + Narrow(wkeGetStringW(title)));
}

void WKE_CALL OnUrl(wkeWebView, void* param, const wkeString url)
{
    static_cast<Recorder*>(param)->events.push_back("url " + Narrow(wkeGetStringW(url)));
}

bool WKE_CALL OnNavigation(wkeWebView, void* param, wkeNavigationType type, wkeString url)
{
    auto* recorder = static_cast<Recorder*>(param);
    // "other" goes unnamed; a link click is written as such.
    recorder->events.push_back(std::string(type == WKE_NAVIGATION_TYPE_OTHER       ? ""
                                           : type == WKE_NAVIGATION_TYPE_LINKCLICK ? "link "
                                                                                   : "other kind ") +
                               "navigation " + Narrow(wkeGetStringW(url)));
    return recorder->allowNavigation && recorder->navigationsAllowed-- > 0;
}

void WKE_CALL OnDocumentReady(wkeWebView view, void* param)
{
    auto* recorder = static_cast<Recorder*>(param);
    recorder->events.push_back("ready");
    if (!recorder->installBridge)
        return;
    jsExecState es = wkeGlobalExec(view);
    auto* object =
        new TestRecord{{"Object", GetRecordProperty, SetRecordProperty, FinalizeRecord, nullptr}, g_nextSerial++, 0};
    recorder->objects.push_back(object->serial);
    jsSetGlobal(es, "qtCmdHandler", jsObject(es, &object->header));
}

void WKE_CALL OnLoadingFinish(wkeWebView view, void* param, const wkeString, wkeLoadingResult result, const wkeString)
{
    auto* recorder = static_cast<Recorder*>(param);
    recorder->events.push_back("finish " + std::to_string(result));
    recorder->lastFinishWasMainFrame = wkeIsMainFrame(view, wkeGetTempCallbackInfo(view)->frame);
}

void WKE_CALL OnPaint(wkeWebView, void* param, const HDC, int, int, int, int)
{
    static_cast<Recorder*>(param)->events.push_back("paint");
}

class NodeStandIn : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!WebEngineReady()) {
            SetWkeLibraryPath(HostPathToWindows(NODE_DLL));
            loadWkeApi(nullptr);
        }
    }

    void SetUp() override
    {
        ASSERT_TRUE(WebEngineReady());
        ASSERT_TRUE(backend.Start());
        g_calls.clear();
        g_duringCall = nullptr;
        g_finalizeCounts.clear();
        view = wkeCreateWebView();
        ASSERT_NE(view, nullptr);
        wkeResize(view, 400, 300);
        wkeOnTitleChanged(view, OnTitle, &recorder);
        wkeOnURLChanged(view, OnUrl, &recorder);
        wkeOnNavigation(view, OnNavigation, &recorder);
        wkeOnDocumentReady(view, OnDocumentReady, &recorder);
        wkeOnLoadingFinish(view, OnLoadingFinish, &recorder);
        wkeOnPaintUpdated(view, OnPaint, &recorder);
    }

    void TearDown() override
    {
        if (view)
            wkeDestroyWebView(view);
    }

    // Loads the address and waits for its loading-finished notification.
    bool Load(const std::string& url)
    {
        const int before = recorder.Count("finish");
        wkeLoadURLW(view, Wide(url).c_str());
        return PumpUntil([&] { return recorder.Count("finish") > before; });
    }

    // The events without the repaints (which an engine gives whenever it likes).
    std::vector<std::string> Events() const
    {
        std::vector<std::string> out;
        for (const std::string& e : recorder.events)
            if (e != "paint")
                out.push_back(e);
        return out;
    }

    std::string Page() const { return backend.Root() + "web/meeting-panel/index.html"; }

    fake_backend::FakeBackend backend;
    Recorder recorder;
    wkeWebView view = nullptr;
};

}  // namespace

TEST_F(NodeStandIn, ALoadGivesNavigationAddressTitleDocumentReadyAndFinishInOrder)
{
    ASSERT_TRUE(Load(Page()));
    const std::vector<std::string> expected = {"navigation " + Page(), "url " + Page(), "title 会议面板", "ready",
                                               "finish 0"};
    EXPECT_EQ(Events(), expected);
    EXPECT_TRUE(recorder.lastFinishWasMainFrame);
    EXPECT_TRUE(PumpUntil([&] { return recorder.Count("paint") > 0; }));
    NodeTestViewState state;
    ASSERT_EQ(Control<nodeTestViewState_fn>("nodeTestViewState")(view, &state), 1);
    EXPECT_EQ(Narrow(state.title), "会议面板");
    EXPECT_EQ(Narrow(state.url), Page());
    EXPECT_EQ(state.loadsStarted, 1);
    EXPECT_EQ(backend.RequestsTo("web/meeting-panel/index.html").size(), 1u);
}

// Each redirect is a navigation of the main frame that the host may refuse, given
// before the stand-in follows it; the document's address is the one reached.
TEST_F(NodeStandIn, ARedirectedLoadAsksBeforeEachHopAndReportsTheAddressItReached)
{
    fake_backend::FakeBackend other;
    ASSERT_TRUE(other.Start());
    const std::string reached = other.Root() + "web/meeting-panel/index.html?x=1";
    const std::string twice = other.Root() + "web/program/a.html";
    struct Case {
        const char* what;
        std::string url;
        std::vector<std::string> hops;  // the addresses redirected to, in order
    };
    const Case cases[] = {
        {"to a path on the same server", backend.Root() + "web/redirect?to=/web/meeting-panel/index.html", {Page()}},
        {"to another server", backend.Root() + "web/redirect?to=" + other.Root() + "web/meeting-panel/index.html%3Fx%3D1",
         {reached}},
        {"twice", backend.Root() + "web/redirect?to=" + other.Root() + "web/redirect%3Fto%3D/web/program/a.html",
         {other.Root() + "web/redirect?to=/web/program/a.html", twice}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.events.clear();
        ASSERT_TRUE(Load(c.url));
        std::vector<std::string> expected = {"navigation " + c.url};
        for (const std::string& hop : c.hops)
            expected.push_back("navigation " + hop);
        expected.push_back("url " + c.hops.back());
        std::vector<std::string> events = Events();
        ASSERT_GT(events.size(), expected.size());
        EXPECT_EQ(events.back(), "finish 0");
        events.resize(expected.size());
        EXPECT_EQ(events, expected);
    }
    // The host refuses the redirect: the load is cancelled where it stands.
    recorder.events.clear();
    recorder.navigationsAllowed = 1;
    ASSERT_TRUE(Load(cases[1].url));
    const std::vector<std::string> refused = {"navigation " + cases[1].url, "navigation " + reached, "finish 2"};
    EXPECT_EQ(Events(), refused);
    // The refused address was never asked for: the one request is the second case's.
    EXPECT_EQ(other.RequestsTo("web/meeting-panel/index.html").size(), 1u);
}

TEST_F(NodeStandIn, FailedAndCancelledLoadsFinishWithOneAndTwo)
{
    struct Case {
        const char* what;
        int status;            // 0: leave the page as it is
        bool allowNavigation;  // the host's answer to the navigation
        bool unreachable;
        std::vector<std::string> tail;  // the events after the navigation
    };
    const Case cases[] = {
        {"not found", 404, true, false, {"finish 1"}},
        {"server error", 500, true, false, {"finish 1"}},
        {"navigation refused", 0, false, false, {"finish 2"}},
        {"nothing listening", 0, true, true, {"finish 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.events.clear();
        recorder.allowNavigation = c.allowNavigation;
        backend.ClearScenarios();
        if (c.status)
            backend.SetScenario("web/meeting-panel/index.html", fake_backend::Scenario::Raw("<p>no</p>", c.status));
        const std::string url = c.unreachable ? "http://127.0.0.1:1/web/x.html" : Page();
        ASSERT_TRUE(Load(url));
        std::vector<std::string> expected = {"navigation " + url};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(Events(), expected);
        EXPECT_EQ(recorder.Count("ready"), 0);
    }
    // A failed page is drawn with the failure band.
    std::vector<uint32_t> pixels(400 * 300);
    wkePaint(view, pixels.data(), 0);
    backend.ClearScenarios();
    recorder.allowNavigation = true;
    backend.SetScenario("web/meeting-panel/index.html", fake_backend::Scenario::Raw("<p>no</p>", 404));
    ASSERT_TRUE(Load(Page()));
    wkePaint(view, pixels.data(), 0);
    EXPECT_EQ(pixels[2 * 400 + 396], kNodeFailedBandColor);
}

TEST_F(NodeStandIn, APageBlockOfCallsGoesThroughTheBridgeAfterDocumentReady)
{
    const std::string page =
        "<html><head><title>calls</title></head><body>"
        "<script type=\"" NODE_CLIENT_CALLS_SCRIPT_TYPE "\">"
        "[[], [\"x\"], [\"x\", \"\"], [\"x\", \"{\\\"a\\\":1}\", \"c\"], [\"x\", \"{}\", \"c\", \"d\"],"
        " [\"x\", \"[1]\", \"c\", \"d\", \"e\"], [\"中文\", 7]]"
        "</script></body></html>";
    backend.SetScenario("web/meeting-panel/index.html", fake_backend::Scenario::Raw(page));
    ASSERT_TRUE(Load(Page()));
    const std::vector<std::vector<std::string>> expected = {
        {}, {"x"}, {"x", ""}, {"x", "{\"a\":1}", "c"}, {"x", "{}", "c", "d"}, {"x", "[1]", "c", "d", "e"}, {"中文", "7"}};
    EXPECT_EQ(g_calls, expected);
    // The calls came after document-ready and before the load finished.
    EXPECT_EQ(Events().back(), "finish 0");
    // Each call read a function record that went back once it had been called.
    int functions = 0;
    for (const auto& entry : g_finalizeCounts)
        if (entry.first != recorder.objects[0]) {
            EXPECT_EQ(entry.second, 1);
            ++functions;
        }
    EXPECT_EQ(functions, 7);
    EXPECT_EQ(g_finalizeCounts.count(recorder.objects[0]), 0u);  // the global lives on
}

// A page's script moves it on once its document is ready: a navigation of the kind
// "other" before the load finishes, and the load finishes on the new page. A click on
// a page's link is a link navigation, which replaces a load under way.
TEST_F(NodeStandIn, APageMovesItselfByScriptBeforeItsLoadEndsAndByALinkWhenClicked)
{
    const std::string next = backend.Root() + "web/program/next.html";
    backend.SetScenario("web/meeting-panel/index.html",
                        fake_backend::Scenario::Raw("<html><title>first</title><script type=\"" NODE_NAVIGATE_TO_SCRIPT_TYPE
                                                    "\">/web/program/next.html</script></html>"));
    backend.SetScenario("web/program/next.html",
                        fake_backend::Scenario::Raw("<html><title>next</title><a href=\"back.html\">back</a></html>"));
    backend.SetScenario("web/program/back.html", fake_backend::Scenario::Raw("<html><title>back</title></html>"));
    auto followLink = Control<nodeTestFollowLink_fn>("nodeTestFollowLink");
    ASSERT_TRUE(Load(Page()));
    std::vector<std::string> expected = {"navigation " + Page(), "url " + Page(), "title first", "ready",
                                         "navigation " + next, "url " + next, "title next", "ready", "finish 0"};
    EXPECT_EQ(Events(), expected);

    // The link of the page shown is clicked while another load is under way.
    recorder.events.clear();
    wkeLoadURLW(view, Wide(Page()).c_str());
    ASSERT_EQ(followLink(view), 1);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count("finish 0") > 0; }));
    const std::string back = backend.Root() + "web/program/back.html";
    expected = {"link navigation " + back, "finish 2", "url " + back, "title back", "ready", "finish 0"};
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(followLink(view), 0);  // that page has no link
}

// A load that gets no reply leaves the page shown in place, its bridge and script alive:
// the script moves it on ("other"), replacing a load under way. A page that never
// loaded, or an error reply, runs no script.
TEST_F(NodeStandIn, APageStaysShownAfterALoadWithoutReplyAndItsScriptMovesItOn)
{
    auto scriptNavigate = Control<nodeTestScriptNavigate_fn>("nodeTestScriptNavigate");
    auto viewState = Control<nodeTestViewState_fn>("nodeTestViewState");
    auto clientCall = Control<nodeTestClientCall_fn>("nodeTestClientCall");
    const std::string next = backend.Root() + "web/program/next.html";
    backend.SetScenario("web/program/next.html", fake_backend::Scenario::Raw("<html><title>next</title></html>"));
    EXPECT_EQ(scriptNavigate(view, Wide(next).c_str()), 0);  // no page yet
    ASSERT_TRUE(Load(Page()));
    recorder.events.clear();
    ASSERT_TRUE(Load("http://127.0.0.1:1/web/x.html"));  // nothing listening there
    EXPECT_EQ(Events(), (std::vector<std::string>{"navigation http://127.0.0.1:1/web/x.html", "finish 1"}));
    NodeTestViewState state = {};
    ASSERT_EQ(viewState(view, &state), 1);
    EXPECT_EQ(Narrow(state.url), Page());
    EXPECT_EQ(Narrow(state.title), "会议面板");
    const char* args[] = {"still"};
    EXPECT_EQ(clientCall(view, 1, args), 0);
    EXPECT_EQ(g_calls.size(), 1u);

    // The program loads again; before its page is there, the page's script moves it on.
    recorder.events.clear();
    wkeLoadURLW(view, Wide(Page()).c_str());
    ASSERT_EQ(scriptNavigate(view, L"/web/program/next.html"), 1);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count("finish 0") > 0; }));
    EXPECT_EQ(Events(), (std::vector<std::string>{"navigation " + next, "finish 2", "url " + next, "title next",
                                                  "ready", "finish 0"}));

    // An error reply is a page of its own, without script.
    backend.SetScenario("web/program/next.html", fake_backend::Scenario::Raw("<p>no</p>", 500));
    ASSERT_TRUE(Load(next));
    EXPECT_EQ(scriptNavigate(view, Wide(Page()).c_str()), 0);
}

TEST_F(NodeStandIn, TestControlsDriveTheBridgeAndItsValueProperty)
{
    auto clientCall = Control<nodeTestClientCall_fn>("nodeTestClientCall");
    auto getProperty = Control<nodeTestGetProperty_fn>("nodeTestGetProperty");
    auto setProperty = Control<nodeTestSetProperty_fn>("nodeTestSetProperty");
    const char* args[] = {"a", "{\"k\":\"v\"}"};
    EXPECT_EQ(clientCall(view, 2, args), -1);  // no page, no bridge
    ASSERT_TRUE(Load(Page()));
    EXPECT_EQ(clientCall(view, 2, args), 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], (std::vector<std::string>{"a", "{\"k\":\"v\"}"}));
    char text[64];
    EXPECT_EQ(getProperty(view, "value", text, sizeof text), 1);
    EXPECT_STREQ(text, "0");
    EXPECT_EQ(setProperty(view, "value", 7), 1);
    EXPECT_EQ(getProperty(view, "value", text, sizeof text), 1);
    EXPECT_STREQ(text, "7");
    EXPECT_EQ(setProperty(view, "other", 7), 0);
    EXPECT_EQ(getProperty(view, "other", text, sizeof text), 1);
    EXPECT_STREQ(text, "undefined");
    // A new document has a new bridge, starting at 0; the old record went back once.
    ASSERT_TRUE(Load(Page()));
    ASSERT_EQ(recorder.objects.size(), 2u);
    EXPECT_EQ(g_finalizeCounts[recorder.objects[0]], 1);
    EXPECT_EQ(getProperty(view, "value", text, sizeof text), 1);
    EXPECT_STREQ(text, "0");
}

TEST_F(NodeStandIn, AKeptFunctionOutlivesItsObjectAndEveryRecordGoesBackOnce)
{
    ASSERT_TRUE(Load(Page()));
    auto hold = Control<nodeTestHoldClientCall_fn>("nodeTestHoldClientCall");
    auto callHeld = Control<nodeTestCallHeld_fn>("nodeTestCallHeld");
    auto dropGlobal = Control<nodeTestDropGlobal_fn>("nodeTestDropGlobal");
    ASSERT_EQ(hold(view), 1);
    ASSERT_EQ(dropGlobal(view, "qtCmdHandler"), 1);
    EXPECT_EQ(g_finalizeCounts[recorder.objects[0]], 1);  // the object first
    const char* args[] = {"late"};
    EXPECT_EQ(callHeld(view, 1, args), 0);  // the function still works
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0][0], "late");
    const int before = Control<nodeTestFinalizedRecords_fn>("nodeTestFinalizedRecords")();
    wkeDestroyWebView(view);  // takes the kept function with it
    view = nullptr;
    EXPECT_EQ(Control<nodeTestFinalizedRecords_fn>("nodeTestFinalizedRecords")(), before + 1);
    for (const auto& entry : g_finalizeCounts)
        EXPECT_EQ(entry.second, 1);
}

TEST_F(NodeStandIn, AViewDestroyedInsideACallGivesTheRunningFunctionBackAfterTheCall)
{
    ASSERT_TRUE(Load(Page()));
    g_duringCall = [this] {
        wkeDestroyWebView(view);
        view = nullptr;
    };
    const wkeWebView doomed = view;
    const char* args[] = {"close"};
    EXPECT_EQ(Control<nodeTestClientCall_fn>("nodeTestClientCall")(doomed, 1, args), 0);
    EXPECT_EQ(view, nullptr);
    ASSERT_EQ(g_finalizeCounts.size(), 2u);  // the bridge object and the one function
    for (const auto& entry : g_finalizeCounts)
        EXPECT_EQ(entry.second, 1);
}

TEST_F(NodeStandIn, ThePictureHasTheBandWithTitleAndAddressOverACheckerboard)
{
    ASSERT_TRUE(Load(Page()));
    const int w = 400, h = 300;
    std::vector<uint32_t> pixels(w * h, 0);
    wkePaint(view, pixels.data(), 0);
    EXPECT_EQ(pixels[2 * w + (w - 3)], kNodeBandColor);
    EXPECT_EQ(pixels[60 * w + 5], kNodeCheckerDark);    // (0 + 1) odd
    EXPECT_EQ(pixels[60 * w + 40], kNodeCheckerLight);  // (1 + 1) even
    EXPECT_EQ(pixels[(h - 1) * w + (w - 1)], ((w - 1) / 32 + (h - 1) / 32) & 1 ? kNodeCheckerDark : kNodeCheckerLight);
    // White text on both lines of the band.
    int titleInk = 0, addressInk = 0;
    for (int y = 0; y < kNodeBandHeight; ++y)
        for (int x = 0; x < w; ++x)
            if ((pixels[y * w + x] & 0xFFFFFF) > 0xC0C0C0 && (pixels[y * w + x] & 0xFF) > 0xC0)
                (y < 25 ? titleInk : addressInk)++;
    EXPECT_GT(titleInk, 20);
    EXPECT_GT(addressInk, 20);
    for (uint32_t p : pixels)
        ASSERT_EQ(p >> 24, 0xFFu);
    // A pitch wider than a row leaves the gap untouched; a resize paints the new size.
    std::vector<uint32_t> wide((w + 10) * h, 0x12345678u);
    wkePaint(view, wide.data(), (w + 10) * 4);
    EXPECT_EQ(wide[60 * (w + 10) + 5], kNodeCheckerDark);
    EXPECT_EQ(wide[60 * (w + 10) + w + 3], 0x12345678u);
    wkeResize(view, 100, 80);
    std::vector<uint32_t> small(100 * 80 + 1, 0x12345678u);
    wkePaint(view, small.data(), 0);
    EXPECT_EQ(small[79 * 100 + 99], kNodeCheckerDark);  // 99 / 32 + 79 / 32 = 5: odd
    EXPECT_EQ(small[100 * 80], 0x12345678u);
}

TEST_F(NodeStandIn, InputScriptsCursorAndCaretAreRecordedAndAnswered)
{
    wkeFireMouseEvent(view, 0x201, 10, 20, 0x1);
    wkeFireContextMenuEvent(view, 11, 21, 0x8);
    wkeFireMouseWheelEvent(view, 12, 22, -120, 0x4);
    wkeFireKeyDownEvent(view, 65, 0x1e0001, false);
    wkeFireKeyUpEvent(view, 65, 0xc01e0001, false);
    wkeFireKeyPressEvent(view, 97, 0x1e0001, true);
    wkeSetFocus(view);
    wkeKillFocus(view);
    const std::vector<std::string> expected = {"mouse 0x201 10 20 0x1", "contextmenu 11 21 0x8", "wheel 12 22 -120 0x4",
                                               "keydown 65 0x1e0001 0", "keyup 65 0xc01e0001 0", "keypress 97 0x1e0001 1",
                                               "focus", "killfocus"};
    auto count = Control<nodeTestInputCount_fn>("nodeTestInputCount");
    auto entry = Control<nodeTestInputEntry_fn>("nodeTestInputEntry");
    ASSERT_EQ(count(view), static_cast<int>(expected.size()));
    char line[64];
    for (int i = 0; i < count(view); ++i) {
        entry(view, i, line, sizeof line);
        EXPECT_EQ(line, expected[i]);
    }
    EXPECT_EQ(entry(view, 99, line, sizeof line), -1);

    wkeRunJS(view, "jsCall(\"x\", eval(90), \"\", \"\")");
    wkeRunJS(view, "second()");
    ASSERT_EQ(Control<nodeTestScriptCount_fn>("nodeTestScriptCount")(view), 2);
    char script[64];
    Control<nodeTestScriptText_fn>("nodeTestScriptText")(view, 0, script, sizeof script);
    EXPECT_STREQ(script, "jsCall(\"x\", eval(90), \"\", \"\")");

    EXPECT_EQ(wkeGetCursorInfoType(view), 0);
    Control<nodeTestSetCursorType_fn>("nodeTestSetCursorType")(view, 3);
    EXPECT_EQ(wkeGetCursorInfoType(view), 3);
    Control<nodeTestSetCaret_fn>("nodeTestSetCaret")(view, 5, 6, 1, 18);
    const wkeRect caret = wkeGetCaretRect(view);
    EXPECT_EQ(caret.x, 5);
    EXPECT_EQ(caret.y, 6);
    EXPECT_EQ(caret.w, 1);
    EXPECT_EQ(caret.h, 18);

    wkeSetName(view, "browser");
    wkeSetTransparent(view, false);
    wkeSetUserAgent(view, "Agent/1");
    wkeSetZoomFactor(view, 1.5f);
    wkeShowDevtools(view, L"C:\\app\\front_end\\inspector.html", nullptr, nullptr);
    NodeTestViewState state;
    ASSERT_EQ(Control<nodeTestViewState_fn>("nodeTestViewState")(view, &state), 1);
    EXPECT_STREQ(state.name, "browser");
    EXPECT_STREQ(state.userAgent, "Agent/1");
    EXPECT_EQ(state.zoom, 1.5f);
    EXPECT_EQ(state.transparent, 0);
    EXPECT_EQ(state.devtoolsOpened, 1);
    EXPECT_EQ(std::wstring(state.devtoolsPath), L"C:\\app\\front_end\\inspector.html");
    EXPECT_EQ(state.callbacksRegistered, 6);
    EXPECT_EQ(state.width, 400);
}

TEST_F(NodeStandIn, ScriptValuesAndFramesAnswerAsHostsExpect)
{
    EXPECT_EQ(jsToInt(nullptr, jsInt(-42)), -42);
    EXPECT_STREQ(jsToTempString(nullptr, jsInt(90)), "90");
    EXPECT_STREQ(jsToTempString(nullptr, jsUndefined()), "undefined");
    EXPECT_EQ(jsGetData(nullptr, jsInt(1)), nullptr);
    EXPECT_EQ(jsToInt(wkeGlobalExec(view), jsArg(wkeGlobalExec(view), 0)), 0);  // outside a call
    // A sub-frame's finish names a frame that is not the main frame.
    Control<nodeTestFireLoadingFinish_fn>("nodeTestFireLoadingFinish")(view, 1, 0);
    EXPECT_FALSE(recorder.lastFinishWasMainFrame);
    Control<nodeTestFireLoadingFinish_fn>("nodeTestFireLoadingFinish")(view, 0, 1);
    EXPECT_TRUE(recorder.lastFinishWasMainFrame);
    EXPECT_EQ(wkeNetGetFavicon(view, nullptr, nullptr), 1);
    // Notifications a page causes: the host's answers come back.
    EXPECT_EQ(Control<nodeTestFireDownload_fn>("nodeTestFireDownload")(view, "http://x/f.zip"), -1);
    wkeOnDownload(view, [](wkeWebView, void* param, const char*) -> bool { return param != nullptr; }, &recorder);
    EXPECT_EQ(Control<nodeTestFireDownload_fn>("nodeTestFireDownload")(view, "http://x/f.zip"), 1);
    wkeOnWindowClosing(view, [](wkeWebView, void*) -> bool { return false; }, nullptr);
    EXPECT_EQ(Control<nodeTestFireWindowClosing_fn>("nodeTestFireWindowClosing")(view), 0);
    wkeOnCreateView(view, [](wkeWebView, void*, wkeNavigationType, const wkeString, const void*) -> wkeWebView {
        return nullptr;
    }, nullptr);
    EXPECT_EQ(Control<nodeTestFireCreateView_fn>("nodeTestFireCreateView")(view, L"http://x/new"), nullptr);
    // Calls on a view that is gone do nothing.
    const int live = Control<nodeTestLiveViews_fn>("nodeTestLiveViews")();
    wkeWebView gone = wkeCreateWebView();
    wkeDestroyWebView(gone);
    EXPECT_EQ(Control<nodeTestLiveViews_fn>("nodeTestLiveViews")(), live);
    wkeResize(gone, 10, 10);
    wkeLoadURLW(gone, L"http://127.0.0.1:1/");
    EXPECT_EQ(wkeGlobalExec(gone), nullptr);
}

TEST_F(NodeStandIn, HttpsPagesLoadOnlyWithACertificateThatChecksOut)
{
    fake_backend::FakeBackend secure;
    fake_backend::Options options;
    options.https = true;
    ASSERT_TRUE(secure.Start(options));
    const std::string url = secure.Root() + "web/meeting-panel/index.html";
    // Not trusted by this machine: the load fails.
    SetEnvironmentVariableA("NODE_STANDIN_CA_FILE", nullptr);
    ASSERT_TRUE(Load(url));
    EXPECT_EQ(Events().back(), "finish 1");
    EXPECT_EQ(recorder.Count("ready"), 0);
    // With the test authority as the engine's trust: the page loads.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string caFile = std::string(temp) + "node_standin_ca_" + std::to_string(GetCurrentProcessId()) + ".pem";
    FILE* f = fopen(caFile.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string pem = secure.Authority()->CaPem();
    fwrite(pem.data(), 1, pem.size(), f);
    fclose(f);
    SetEnvironmentVariableA("NODE_STANDIN_CA_FILE", caFile.c_str());
    recorder.events.clear();
    ASSERT_TRUE(Load(url));
    SetEnvironmentVariableA("NODE_STANDIN_CA_FILE", nullptr);
    DeleteFileA(caFile.c_str());
    const std::vector<std::string> expected = {"navigation " + url, "url " + url, "title 会议面板", "ready", "finish 0"};
    EXPECT_EQ(Events(), expected);
}
