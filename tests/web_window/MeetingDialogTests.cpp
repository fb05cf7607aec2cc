// The web dialog: its place on the screen by position word and taskbar, the close
// button and the reconnect box placed in the page, reloads of a failed page and the
// reconnect box after them, the page's "closeDialog", its end, and pictures.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "meeting/CWkeWebkitUI.h"
#include "meeting/MeetingDialogUI.h"
#include "stand_ins/web_engine/NodeTestControl.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/web_window/WebWindowFixture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/TextFunctions.h"
#include "windows/GifLoadingUI.h"

using namespace WebWindowTest;

namespace {

LRESULT CALLBACK TrayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// A taskbar where the system would have one (Wine's tray window is hidden and empty).
class Taskbar {
public:
    explicit Taskbar(RECT rc)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = TrayProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = L"Shell_TrayWnd";
        ::RegisterClassW(&wc);
        m_hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"Shell_TrayWnd", L"", WS_POPUP, rc.left, rc.top,
                                   rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
        ::ShowWindow(m_hwnd, SW_SHOWNOACTIVATE);
    }
    ~Taskbar() { ::DestroyWindow(m_hwnd); }
    Taskbar(const Taskbar&) = delete;
    Taskbar& operator=(const Taskbar&) = delete;

private:
    HWND m_hwnd = nullptr;
};

class MeetingDialogTests : public WebWindowFixture {
protected:
    void SetUp() override
    {
        WebWindowFixture::SetUp();
        // The program's first language: the box's sizes are made for its texts.
        ASSERT_TRUE(WindowsBaseTest::LoadLanguage(0));
        g_nPageLoadCount = 0;
        RECT none = {};
        ASSERT_FALSE(MeetingDialogUI::FindTaskbar(&none)) << "the tests bring their own taskbar";
    }
    // Opens the dialog as its openers do: the native window, then the page's place and
    // size, then shown; waits for its first paint (which places it).
    MeetingDialogUI* Open(const std::string& url, const std::string& position, int width = 500, int height = 600,
                          bool* flag = nullptr)
    {
        auto* dialog = flag ? new MeetingDialogUI(url, flag, 1.0f) : new MeetingDialogUI(url, 1.0f);
        window = dialog->Ref();
        if (!dialog->CreateNativeWindow(nullptr, L"dialog", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW)) {
            ADD_FAILURE() << "no dialog window";
            return nullptr;
        }
        dialog->SetPage(position, width, height);
        dialog->ShowNative(true, false);
        if (!UiTest::PumpUntil([&] { return dialog->GetManager().GetOffscreenBitmap() != nullptr; }, 60000)) {
            ADD_FAILURE() << "the dialog never painted";
            return nullptr;
        }
        return dialog;
    }
    static SkinUI::CControlUI* Find(MeetingDialogUI* dialog, const wchar_t* name)
    {
        return dialog->GetManager().FindControlByName(name);
    }
    // A person's click at the middle of a control.
    static void Click(MeetingDialogUI* dialog, const wchar_t* name)
    {
        const RECT rc = Find(dialog, name)->GetBounds();
        const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        HWND hwnd = dialog->GetWindowHandle();
        ::PostMessageW(hwnd, WM_MOUSEMOVE, 0, at);
        ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
    }
    static bool ReconnectShown(MeetingDialogUI* dialog) { return Find(dialog, L"box_reconnect")->IsVisible(); }
    NodeTestViewState State(MeetingDialogUI* dialog) { return WebPanelTest::ViewState(node, ViewOf(dialog)); }
};

}  // namespace

TEST(MeetingDialogPlace, ThePositionWordAndTheTaskbarPickThePlace)
{
    const RECT bottomBar = {0, 1040, 1920, 1080};
    const RECT topBar = {0, 0, 1920, 40};
    const RECT leftBar = {0, 0, 60, 1080};
    const RECT rightBar = {1860, 0, 1920, 1080};
    const RECT emptyBar = {0, 0, 0, 0};  // Wine's tray window
    const struct {
        const char* position;
        int width, height;
        float scale;
        const RECT* taskbar;
        POINT at;
    } cases[] = {
        {"RB", 500, 600, 1.0f, &bottomBar, {1420, 440}},
        {"C", 500, 600, 1.0f, &bottomBar, {710, 220}},
        {"LT", 500, 600, 1.0f, &bottomBar, {0, 0}},
        {"LB", 500, 600, 1.0f, &bottomBar, {0, 440}},
        {"RT", 500, 600, 1.0f, &bottomBar, {1420, 0}},
        {"RB", 500, 600, 1.0f, &rightBar, {1360, 480}},
        {"C", 500, 600, 1.0f, &rightBar, {680, 240}},
        {"C", 500, 600, 1.0f, &leftBar, {710, 240}},   // a bar at the left takes no room
        {"RB", 500, 600, 1.0f, &topBar, {1420, 480}},  // nor one at the top
        {"RB", 500, 600, 1.0f, nullptr, {1420, 480}},
        {"RB", 500, 600, 1.0f, &emptyBar, {1420, 480}},
        {"C", 1080, 876, 1.0f, nullptr, {420, 102}},
        {"C", 501, 601, 1.0f, nullptr, {709, 239}},    // halves cut towards zero
        {"RB", 333, 333, 1.5f, nullptr, {1420, 580}},  // 499.5 wide: 1420.5 cut to 1420
        {"rb", 500, 600, 1.0f, nullptr, {710, 240}},   // words are compared exactly; others centre
        {"", 500, 600, 1.0f, nullptr, {710, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.width << "x" << c.height << " at " << c.scale
                                        << (c.taskbar ? " with a bar" : ""));
        const POINT at = MeetingDialogUI::PlaceOnScreen(c.position, c.width, c.height, c.scale, 1920, 1080, c.taskbar);
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
    }
}

TEST_F(MeetingDialogTests, OpensInItsPlaceWithTheCloseButtonAndReconnectBoxPlaced)
{
    const std::string url = Page("web/dialog/ok.html", "<html><title>Lessons</title></html>");
    const struct {
        const char* position;
        RECT bar;  // empty: no taskbar
        const char* windowRect;
    } cases[] = {
        {"RB", {0, 1040, 1920, 1080}, "1420,440 500x600"},
        {"C", {0, 0, 60, 1080}, "710,240 500x600"},
        {"LT", {}, "0,0 500x600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        std::unique_ptr<Taskbar> taskbar;
        if (!::IsRectEmpty(&c.bar))
            taskbar = std::make_unique<Taskbar>(c.bar);
        g_nPageLoadCount = 3;
        MeetingDialogUI* dialog = Open(url, c.position);
        ASSERT_NE(dialog, nullptr);
        HWND hwnd = dialog->GetWindowHandle();
        RECT rc = {};
        ::GetWindowRect(hwnd, &rc);
        EXPECT_EQ(RectText(rc), c.windowRect);
        EXPECT_EQ(std::wstring(dialog->GetWndClassName()), L"Velmora");
        EXPECT_EQ(RectText(Find(dialog, L"btn_close")->GetBounds()), "467,10 18x18");
        EXPECT_EQ(RectText(Find(dialog, L"box_reconnect")->GetBounds()), "75,290 350x20");
        EXPECT_FALSE(ReconnectShown(dialog));
        HWND shadow = dialog->GetShadow().GetShadowWindow();
        EXPECT_TRUE(shadow && ::IsWindowVisible(shadow)) << "the dialog casts its shadow";
        // A good load stops the animation and leaves the failure count alone.
        ASSERT_TRUE(UiTest::PumpUntil([&] { return State(dialog).loadsFinished == 1; }, 15000));
        UiTest::PumpPending();
        EXPECT_FALSE(LoadingShown(dialog));
        EXPECT_EQ(g_nPageLoadCount, 3);
        EXPECT_EQ(State(dialog).loadsStarted, 1);
        if (std::string(c.position) == "RB") {
            // The corner of the screen as a person sees it, the page loaded (the loading
            // animation stopped) and painted: the dialog above the taskbar.
            const UiTest::Pixels corner = UiTest::CaptureScreen(RECT{1300, 380, 1920, 1080});
            ::CreateDirectoryW((UiTest::ModuleFolder() + L"pictures").c_str(), nullptr);
            corner.SaveBmp(UiTest::ModuleFolder() + L"pictures\\web_dialog_corner.bmp");
        }
        ::DestroyWindow(hwnd);
        UiTest::PumpPending();
        EXPECT_FALSE(window);
    }
}

TEST_F(MeetingDialogTests, ReloadsAFailedPageFiveTimesThenOffersToReconnect)
{
    const std::string route = "web/dialog/flaky.html";
    const struct {
        int failuresBefore;  // counted earlier, by this or the companion's panel
        int loadsUntilTheBox;
    } cases[] = {{0, 6}, {4, 2}, {5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.failuresBefore << " failures before");
        const std::string url = Page(route, "<html><title>down</title></html>", 500);
        g_nPageLoadCount = c.failuresBefore;
        MeetingDialogUI* dialog = Open(url, "C");
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(UiTest::PumpUntil([&] { return ReconnectShown(dialog); }, 30000));
        UiTest::PumpPending();
        EXPECT_EQ(State(dialog).loadsStarted, c.loadsUntilTheBox);
        EXPECT_EQ(State(dialog).loadsFinished, c.loadsUntilTheBox);
        EXPECT_EQ(g_nPageLoadCount, 0) << "set back when the box shows";
        EXPECT_FALSE(LoadingShown(dialog));
        if (c.failuresBefore == 0) {
            ::RedrawWindow(dialog->GetWindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            UiTest::PumpPending();
            SavePicture(L"web_dialog_reconnect.bmp", dialog->GetWindowHandle());
            const UiTest::Pixels shown = UiTest::CaptureWindow(dialog->GetWindowHandle());
            // The reconnect button's blue text in the middle of the page.
            EXPECT_GT(shown.CountNear(Find(dialog, L"btn_reconnect")->GetBounds(), 0x1E90FF, 60), 5);
        }

        // Reconnecting hides the box and loads again, now with success.
        Page(route, "<html><title>up</title></html>", 200);
        Click(dialog, L"btn_reconnect");
        ASSERT_TRUE(UiTest::PumpUntil([&] { return !ReconnectShown(dialog); }));
        EXPECT_EQ(State(dialog).loadsStarted, c.loadsUntilTheBox + 1);
        EXPECT_TRUE(LoadingShown(dialog));
        ASSERT_TRUE(UiTest::PumpUntil([&] { return State(dialog).loadsFinished == c.loadsUntilTheBox + 1; }, 15000));
        UiTest::PumpPending();
        EXPECT_FALSE(LoadingShown(dialog));
        EXPECT_FALSE(ReconnectShown(dialog));
        EXPECT_EQ(std::wstring(State(dialog).title), L"up");
        ::DestroyWindow(dialog->GetWindowHandle());
        UiTest::PumpPending();
    }
}

TEST_F(MeetingDialogTests, ALoadThatEndsBeforeTheFirstPaintIsNotMissed)
{
    const std::string url = Page("web/dialog/early.html", "<html><title>down</title></html>", 500);
    g_nPageLoadCount = MeetingDialogUI::kReloadLimit;
    auto* dialog = new MeetingDialogUI(url, 1.0f);
    window = dialog->Ref();
    ASSERT_TRUE(dialog->CreateNativeWindow(nullptr, L"dialog", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW));
    dialog->SetPage("C", 500, 600);
    // Not shown yet: no paint, so no "windowinit", while the load ends.
    ASSERT_TRUE(UiTest::PumpUntil([&] { return State(dialog).loadsFinished == 1; }, 15000));
    UiTest::PumpPending();
    EXPECT_TRUE(ReconnectShown(dialog));
    EXPECT_EQ(g_nPageLoadCount, 0);
    EXPECT_FALSE(LoadingShown(dialog));
}

TEST_F(MeetingDialogTests, AFailingSubFrameNeitherReloadsNorCounts)
{
    const std::string url = Page("web/dialog/frames.html", "<html><title>frames</title></html>");
    MeetingDialogUI* dialog = Open(url, "C");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return State(dialog).loadsFinished == 1; }, 15000));
    g_nPageLoadCount = 5;
    node.fireLoadingFinish(ViewOf(dialog), 1, 0);
    UiTest::PumpPending();
    EXPECT_EQ(State(dialog).loadsStarted, 1);
    EXPECT_EQ(g_nPageLoadCount, 5);
    EXPECT_FALSE(ReconnectShown(dialog));
    // The same failure of the main frame does count.
    node.fireLoadingFinish(ViewOf(dialog), 1, 1);
    UiTest::PumpPending();
    EXPECT_TRUE(ReconnectShown(dialog));
    EXPECT_EQ(g_nPageLoadCount, 0);
}

// After a failed load the dialog opens its page again. The page still shown then is one
// of another origin, reached by a link from the trusted page, whose own move went to an
// address where nothing listens; while the reopened page's request is under way, its
// script moves it on. Where it goes gets no bridge: its "closeDialog" reaches no
// handler. The trusted origin's pages keep theirs.
TEST_F(MeetingDialogTests, APageThatMovesItselfWhileThePageReopensGetsNoBridge)
{
    WebPanelTest::SecureServers secure(2);
    ASSERT_TRUE(secure.Started());
    const std::string again = Page("web/dialog/again.html", "<html><title>again</title></html>");
    const std::string stolen = secure[1].Root() + "web/panel/stolen.html";
    secure[1].SetScenario("web/panel/stolen.html",
                          fake_backend::Scenario::Raw(
                              "<html><title>stolen</title><script type=\"" NODE_CLIENT_CALLS_SCRIPT_TYPE
                              "\">[[\"closeDialog\", \"{}\"]]</script><a href=\"" + again + "\">back</a></html>"));
    const std::string other = secure[0].Root() + "web/panel/other.html";
    secure[0].SetScenario("web/panel/other.html",
                          fake_backend::Scenario::Raw(
                              "<html><title>other</title><script type=\"" NODE_NAVIGATE_TO_SCRIPT_TYPE
                              "\">http://127.0.0.1:1/gone</script></html>"));
    const std::string trustedRoute = "web/dialog/trusted.html";
    const std::string trustedPage = "<html><title>trusted</title><a href=\"" + other + "\">on</a></html>";
    const std::string url = Page(trustedRoute, trustedPage);

    MeetingDialogUI* dialog = Open(url, "C");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return State(dialog).loadsFinished == 1; }, 60000));
    const wkeWebView view = ViewOf(dialog);
    CWkeWebkitUI* panel = dialog->GetWebControl();
    WebPanelTest::CallRecorder recorder;  // after the dialog's handler: sees the loads it lets through
    panel->LoadDoneEvent.Add(MakeDelegate(&recorder, &WebPanelTest::CallRecorder::OnLoadDone));
    const std::string trusted = BridgeOriginPolicy::OriginOf(Utf8ToWide(url));
    ASSERT_EQ(panel->Origins().TrustedOrigin(), trusted);
    ASSERT_TRUE(panel->IsBridgeTrusted());

    // The trusted page, asked for again, is held: its reopening stays under way (the
    // engine's read time-out does not end it) until the test ends.
    fake_backend::Scenario late = fake_backend::Scenario::Raw(trustedPage);
    late.holdReply = true;
    late.holdTrickleMs = 1000;
    late.times = 1;
    backend.SetScenario(trustedRoute, late);
    const size_t held = backend.ReplyHoldsReached(trustedRoute);
    ASSERT_EQ(node.followLink(view), 1);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return backend.ReplyHoldsReached(trustedRoute) > held; }, 60000))
        << "the dialog never opened its page again";
    ASSERT_EQ(backend.RequestsTo(trustedRoute).size(), 2u);
    ASSERT_EQ(std::wstring(State(dialog).url), Utf8ToWide(other)) << "the other page is no longer shown";
    const int refused = panel->RefusedBridgeCount();
    ASSERT_EQ(node.scriptNavigate(view, Utf8ToWide(stolen).c_str()), 1);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return recorder.loads.size() == 1; }, 60000));
    UiTest::PumpPending();
    ASSERT_TRUE(window) << "the page that moved itself closed the dialog through the bridge";
    EXPECT_EQ(recorder.loads, std::vector<int>{0});
    EXPECT_EQ(std::wstring(State(dialog).url), Utf8ToWide(stolen));
    EXPECT_FALSE(panel->IsBridgeTrusted());
    EXPECT_EQ(panel->Origins().TrustedOrigin(), trusted);
    EXPECT_GT(panel->RefusedBridgeCount(), refused);
    EXPECT_EQ(WebPanelTest::PageCall(node, view, {"closeDialog", "{}"}), -1);

    // A page of the trusted origin, reached by that page's link, has the bridge: its
    // "closeDialog" closes the dialog.
    ASSERT_EQ(node.followLink(view), 1);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return recorder.loads.size() == 2; }, 60000));
    EXPECT_EQ(std::wstring(State(dialog).url), Utf8ToWide(again));
    EXPECT_TRUE(panel->IsBridgeTrusted());
    EXPECT_EQ(WebPanelTest::PageCall(node, view, {"closeDialog", "{}"}), 0);
    EXPECT_TRUE(UiTest::PumpUntil([&] { return !window; }, 60000));
}

TEST_F(MeetingDialogTests, ClosesFromItsButtonOrThePagesCloseDialogOnly)
{
    const std::string url = Page("web/dialog/close.html", "<html><title>close</title></html>");
    const struct {
        const char* how;
        bool closes;
    } cases[] = {{"closeDialog", true}, {"closedialog", false}, {"openDialog", false}, {"button", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        bool flag = true;
        MeetingDialogUI* dialog = Open(url, "C", 500, 600, &flag);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->GetFlag());
        ASSERT_TRUE(UiTest::PumpUntil([&] { return State(dialog).loadsFinished == 1; }, 15000));
        if (std::string(c.how) == "button")
            Click(dialog, L"btn_close");
        else
            EXPECT_EQ(WebPanelTest::PageCall(node, ViewOf(dialog), {c.how, "{}"}), 0);
        if (c.closes) {
            EXPECT_TRUE(UiTest::PumpUntil([&] { return !window; }));
        } else {
            UiTest::PumpPending();
            ASSERT_TRUE(window);
            ::DestroyWindow(dialog->GetWindowHandle());
            UiTest::PumpPending();
        }
    }
}

// Pictures of the dialog with its page and in its reconnect state, in Chinese and
// English at the screen factors 1.0 and 1.5, left in "pictures" to be looked at; the
// dialog lies on the screen and the reconnect box's texts fit. One row per picture.
namespace {

struct DialogPicture {
    size_t look;   // of WindowsBaseTest::PictureLooks()
    bool failing;  // the page fails: the reconnect state
};

void PrintTo(const DialogPicture& p, std::ostream* out)
{
    const std::wstring suffix = WindowsBaseTest::PictureLooks()[p.look].Suffix();
    *out << (p.failing ? "reconnecting" : "with the page") << ", " << std::string(suffix.begin(), suffix.end());
}

std::string DialogPictureName(const testing::TestParamInfo<DialogPicture>& info)
{
    const std::wstring suffix = WindowsBaseTest::PictureLooks()[info.param.look].Suffix();
    return (info.param.failing ? "Reconnecting_" : "WithThePage_") + std::string(suffix.begin(), suffix.end());
}

std::vector<DialogPicture> DialogPictures()
{
    std::vector<DialogPicture> pictures;
    for (size_t look = 0; look < WindowsBaseTest::PictureLooks().size(); ++look)
        for (bool failing : {false, true})
            pictures.push_back({look, failing});
    return pictures;
}

class Pictures : public MeetingDialogTests, public testing::WithParamInterface<DialogPicture> {};

}  // namespace

TEST_P(Pictures, WithThePageAndReconnectingInBothLanguagesAtBothScales)
{
    const std::string good = Page("web/dialog/picture.html", "<html><title>Lessons</title></html>");
    const std::string down = Page("web/dialog/picture-down.html", "<html><title>down</title></html>", 500);
    const WindowsBaseTest::PictureLook& look = WindowsBaseTest::PictureLooks()[GetParam().look];
    const bool failing = GetParam().failing;
    WindowsBaseTest::ScopedPictureLook pinned(look);
    ASSERT_TRUE(pinned.Loaded());
    const std::wstring suffix = L"_" + look.Suffix() + L".bmp";
    SCOPED_TRACE(std::string(suffix.begin(), suffix.end()));
    g_nPageLoadCount = failing ? MeetingDialogUI::kReloadLimit : 0;
    MeetingDialogUI* dialog = Open(failing ? down : good, "C");
    ASSERT_NE(dialog, nullptr);
    if (failing)
        ASSERT_TRUE(UiTest::PumpUntil([&] { return ReconnectShown(dialog); }, 15000));
    else
        ASSERT_TRUE(UiTest::PumpUntil([&] { return State(dialog).loadsFinished == 1; }, 15000));
    UiTest::PumpPending();
    RECT rc = {};
    ::GetWindowRect(dialog->GetWindowHandle(), &rc);
    EXPECT_EQ(rc.right - rc.left, static_cast<int>(500 * look.scale));
    EXPECT_TRUE(rc.left >= 0 && rc.top >= 0 && rc.right <= ::GetSystemMetrics(SM_CXSCREEN) &&
                rc.bottom <= ::GetSystemMetrics(SM_CYSCREEN))
        << RectText(rc);
    const auto faults = UiTest::TextFaults(dialog->GetManager(), dialog->GetWindowHandle());
    EXPECT_TRUE(faults.empty()) << UiTest::JoinLines(faults);
    if (failing) {
        // The reconnect box stands in the middle of the page at every scale.
        RECT client = {};
        ::GetClientRect(dialog->GetWindowHandle(), &client);
        const RECT box = Find(dialog, L"box_reconnect")->GetBounds();
        EXPECT_NEAR((box.left + box.right) / 2, client.right / 2, 1) << RectText(box);
        EXPECT_NEAR((box.top + box.bottom) / 2, client.bottom / 2, 1) << RectText(box);
    }
    ::RedrawWindow(dialog->GetWindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    UiTest::PumpPending();
    SavePicture((failing ? L"web_dialog_reconnect" : L"web_dialog") + suffix, dialog->GetWindowHandle());
    ::DestroyWindow(dialog->GetWindowHandle());
    UiTest::PumpPending();
}

INSTANTIATE_TEST_SUITE_P(MeetingDialogTests, Pictures, testing::ValuesIn(DialogPictures()), DialogPictureName);
