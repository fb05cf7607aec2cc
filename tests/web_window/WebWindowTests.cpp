// The web window: one page over its whole client area, the loading animation while the
// page loads, the page's script calls, the window's end (it deletes itself and its
// handles read null), and pictures.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "meeting/CWkeWebkitUI.h"
#include "stand_ins/web_engine/NodeTestControl.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/web_window/WebWindowFixture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/TextFunctions.h"
#include "windows/GifLoadingUI.h"

using namespace WebWindowTest;

namespace {

// Stops the loading animation when the page has loaded, as the windows that show a
// web window do, and counts the reports.
struct LoadStopper {
    // `param` points to the load's result, an int, which is copied during the call. The window is
    // reached through its handle, so a report that finds it gone is still counted but stops
    // nothing. The event holds a pointer to this object, so the object must outlive the
    // subscription or be removed from the event.
    bool OnLoadDone(void* param)
    {
        results.push_back(*static_cast<int*>(param));
        if (WebWindow* web = window.Get())
            web->ShowLoading(false);
        return true;
    }
    WebWindowRef window;
    std::vector<int> results;
};

class WebWindowTests : public WebWindowFixture {};

}  // namespace

TEST_F(WebWindowTests, ShowsItsPageUnderTheLoadingAnimationUntilTheLoadIsReported)
{
    const std::string url = Page("web/window/index.html", "<html><title>Work panel</title><p>x</p></html>");
    WebWindow* web = OpenWebWindow(url, 60, 40, 300, 400, false);
    ASSERT_NE(web, nullptr);
    // Created, it went to 0,0 and made its panel and animation, and asked for the page.
    RECT rc = {};
    ::GetWindowRect(web->GetWindowHandle(), &rc);
    ASSERT_NE(web->GetWebControl(), nullptr);
    GifLoadingUI* loading = web->GetLoadingWindow();
    ASSERT_NE(loading, nullptr);
    HWND loadingHwnd = loading->GetWindowHandle();
    EXPECT_EQ(::GetParent(loadingHwnd), web->GetWindowHandle());
    // The high word must be exactly WS_CHILD (0x40000000), WS_VISIBLE (0x10000000),
    // WS_CLIPSIBLINGS (0x04000000) and WS_CLIPCHILDREN (0x02000000), which add up to 0x56000000.
    // The mask leaves out the low word, where the styles particular to a window class are.
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongPtrW(loadingHwnd, GWL_STYLE)) & 0xFFFF0000u, 0x56000000u);
    // The style bit is read because IsWindowVisible also looks at the parents, and the web window
    // is still hidden here.
    EXPECT_TRUE(::GetWindowLongPtrW(loadingHwnd, GWL_STYLE) & WS_VISIBLE) << "running while the page loads";

    LoadStopper stopper{web->Ref()};
    // Subscribed before this test pumps any messages, so the first load's report is not missed.
    web->GetWebControl()->LoadDoneEvent.Add(MakeDelegate(&stopper, &LoadStopper::OnLoadDone));
    ::SetWindowPos(web->GetWindowHandle(), HWND_TOP, 200, 150, 300, 400, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    web->CenterLoading();
    ASSERT_TRUE(UiTest::PumpUntil([&] { return !stopper.results.empty(); }, 15000));
    EXPECT_EQ(stopper.results, std::vector<int>{0});
    EXPECT_FALSE(LoadingShown(web)) << "stopped once the load is reported";

    wkeWebView view = ViewOf(web);
    const NodeTestViewState state = WebPanelTest::ViewState(node, view);
    // Showing and sizing the window after its creation must not load the page a second time.
    EXPECT_EQ(state.loadsStarted, 1);
    EXPECT_EQ(std::wstring(state.url), Utf8ToWide(url));
    // The pop-up has no border, so the view gets the window's full 300 by 400.
    EXPECT_EQ(state.width, 300);
    EXPECT_EQ(state.height, 400);
    ::RedrawWindow(web->GetWindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    UiTest::PumpPending();
    SavePicture(L"web_window_page.bmp", web->GetWindowHandle());
    const UiTest::Pixels shown = UiTest::CaptureWindow(web->GetWindowHandle());
    ASSERT_FALSE(shown.Empty());
    // Three points are sampled: near the top right, at the left edge, and five pixels in from the
    // bottom right corner. A view left at a smaller size would miss the last one. The mask keeps
    // the low 24 bits of the colour.
    EXPECT_TRUE(UiTest::PixelIs(shown, 280, 10, kNodeBandColor & 0xFFFFFF, 4)) << "the page fills the window";
    EXPECT_TRUE(UiTest::PixelIs(shown, 5, 70, kNodeCheckerLight & 0xFFFFFF, 4));
    EXPECT_TRUE(UiTest::PixelIs(shown, 295, 395, kNodeCheckerDark & 0xFFFFFF, 4));

    // A reload runs the same animation again, and the next report stops it.
    web->LoadPage();
    EXPECT_EQ(web->GetLoadingWindow(), loading);
    EXPECT_TRUE(LoadingShown(web));
    // OnLoadDone records the result and stops the animation in the same call, so once the second
    // result is in and the call has returned, the animation must be hidden.
    ASSERT_TRUE(UiTest::PumpUntil([&] { return stopper.results.size() == 2; }, 15000));
    EXPECT_FALSE(LoadingShown(web));
    EXPECT_EQ(WebPanelTest::ViewState(node, view).loadsStarted, 2);
    // `stopper` is a local and the window lives on until TearDown, so the event must not keep a
    // delegate that points to it.
    web->GetWebControl()->LoadDoneEvent.Remove(MakeDelegate(&stopper, &LoadStopper::OnLoadDone));
}

TEST_F(WebWindowTests, RunsPageCallsOnlyThroughItsPanel)
{
    // Before its native window (and so its panel) exists, a call reaches nothing.
    {
        // A web window may stand on the stack only as long as it gets no native window, since with
        // one it deletes itself.
        WebWindow early("about:blank", 1.0f);
        EXPECT_EQ(early.GetWebControl(), nullptr);
        early.CallJs("meetingInfo", nlohmann::json{{"a", 1}}, "x", "y");
        early.ShowLoading(true);
        early.CenterLoading();
        // Asking for the animation does not create it; it comes with the native window.
        EXPECT_EQ(early.GetLoadingWindow(), nullptr);
    }
    const std::string url = Page("web/window/calls.html", "<html><title>calls</title></html>");
    WebWindow* web = OpenWebWindow(url, 100, 100, 200, 200, true, 1.25f);
    ASSERT_NE(web, nullptr);
    wkeWebView view = ViewOf(web);
    ASSERT_NE(view, nullptr);
    EXPECT_FLOAT_EQ(WebPanelTest::ViewState(node, view).zoom, 1.25f) << "the page zooms by the window's scale";
    // Counted from here, so scripts run while the window opened do not matter. Scripts are
    // numbered from 0: with `before` at 2, the new one makes the count 3 and has index 2.
    const int before = node.scriptCount(view);
    web->CallJs("meetingInfo", nlohmann::json{{"number", "123"}}, "third", "fourth");
    ASSERT_EQ(node.scriptCount(view), before + 1);
    // The expected text comes from the panel's own script builder, so this checks that the four
    // arguments arrive unchanged and in order, not how the script is written.
    EXPECT_EQ(WebPanelTest::ScriptAt(node, view, before),
              CWkeWebkitUI::BuildJsCallScript("meetingInfo", nlohmann::json{{"number", "123"}}, "third", "fourth"));
}

TEST_F(WebWindowTests, WithoutAWebPanelItLoadsNothingAndTheAnimationRunsUntilStopped)
{
    // A web window whose skin has no "web_panel".
    class PlainWebWindow : public WebWindow {
    public:
        PlainWebWindow() : WebWindow("http://127.0.0.1:9/never", 1.0f) {}
        CUiString GetLayoutFileName() override
        {
            // The layout is given as markup in place of a file name, and no control in it is
            // called "web_panel".
            return CUiString(L"<Window size=\"200,200\"><HorizontalLayout bkcolor=\"#FFFFFFFF\"/></Window>");
        }
        SkinUI::SkinSourceKind GetSkinSourceKind() override { return SkinUI::SkinSourceKind::Folder; }
    };
    // Not deleted here: the object goes with its native window, which TearDown destroys through
    // `window`.
    auto* web = new PlainWebWindow;
    window = web->Ref();
    // Visible from the start, because LoadingShown answers false for an animation inside a hidden
    // window.
    ASSERT_TRUE(web->CreateNativeWindow(nullptr, L"plain", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 100, 100, 200, 200));
    EXPECT_EQ(web->GetWebControl(), nullptr);
    web->CallJs("meetingInfo", nlohmann::json::object(), "", "");
    UiTest::PumpPending();
    // With no panel there is no load to be reported, so the animation is still running after the
    // pending messages and only the explicit call ends it.
    EXPECT_TRUE(LoadingShown(web));
    web->ShowLoading(false);
    EXPECT_FALSE(LoadingShown(web));
}

TEST_F(WebWindowTests, MakesAWebPanelForItsTagInAnyCaseAndNothingElse)
{
    WebWindow web("about:blank", 1.5f);
    // "WebPanelX" would expose a comparison of the beginning only, and the empty tag one that
    // accepts anything without a difference.
    const struct {
        const wchar_t* tag;
        bool panel;
    } cases[] = {{L"WebPanel", true}, {L"webpanel", true}, {L"WEBPANEL", true},
                 {L"Label", false}, {L"WebPanelX", false}, {L"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << WideToUtf8(c.tag));
        // The control belongs to the caller, and the unique_ptr deletes it at the end of each
        // pass.
        std::unique_ptr<SkinUI::CControlUI> control(web.CreateCustomControl(c.tag));
        EXPECT_EQ(control != nullptr, c.panel);
        if (control)
            EXPECT_NE(dynamic_cast<CWkeWebkitUI*>(control.get()), nullptr);
    }
}

TEST_F(WebWindowTests, HandlesReadNullOnceTheWindowHasGone)
{
    const std::string url = Page("web/window/gone.html", "<html><title>gone</title></html>");
    WebWindow* web = OpenWebWindow(url, 100, 100, 200, 200);
    ASSERT_NE(web, nullptr);
    WebWindowRef first = web->Ref();
    // Copied from a handle and not taken from the window, to show that copies read null as well.
    WebWindowRef second = first;
    EXPECT_EQ(first.Get(), web);
    EXPECT_TRUE(second);
    // A holder that subscribed is told, once, while its handle already reads null.
    struct Holder {
        bool OnClosed(void* param)
        {
            closed.push_back(param);
            handleAtClose = ref.Get();
            return true;
        }
        WebWindowRef ref;
        std::vector<void*> closed;
        // Starts as a value that is neither null nor a real window, so a null found later proves
        // that OnClosed ran and read the handle.
        WebWindow* handleAtClose = reinterpret_cast<WebWindow*>(1);
    } holder{first};
    // Never removed: the event goes with the window, while `holder` is still alive.
    web->ClosedEvent.Add(MakeDelegate(&holder, &Holder::OnClosed));
    // Both native handles are read beforehand, since `web` must not be followed once DestroyWindow
    // has returned.
    HWND hwnd = web->GetWindowHandle();
    HWND loadingHwnd = web->GetLoadingWindow()->GetWindowHandle();
    ::DestroyWindow(hwnd);
    // DestroyWindow takes the child windows along and delivers its messages before it returns, so
    // the checks need no pumping.
    EXPECT_FALSE(::IsWindow(loadingHwnd));
    // Only the address is compared; the object behind it is gone.
    EXPECT_EQ(holder.closed, std::vector<void*>{web});
    EXPECT_EQ(holder.handleAtClose, nullptr);
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_FALSE(second);
    EXPECT_FALSE(window);
}

// Pictures of a web window with its page in Chinese and English at the factors 1.0 and
// 1.5 (its own and the screen's), left in "pictures" to be looked at.
TEST_F(WebWindowTests, PicturesInBothLanguagesAtBothScales)
{
    const std::string url = Page("web/window/picture.html", "<html><title>Lessons</title><p>x</p></html>");
    for (const WindowsBaseTest::PictureLook& look : WindowsBaseTest::PictureLooks()) {
        WindowsBaseTest::ScopedPictureLook pinned(look);
        ASSERT_TRUE(pinned.Loaded());
        const std::wstring suffix = L"_" + look.Suffix() + L".bmp";
        SCOPED_TRACE(std::string(suffix.begin(), suffix.end()));
        // At 1.5 the window is 450 by 600, and the same factor goes to the web window as its own
        // scale.
        const int width = static_cast<int>(300 * look.scale);
        const int height = static_cast<int>(400 * look.scale);
        WebWindow* web = OpenWebWindow(url, 200, 150, width, height, false, look.scale);
        ASSERT_NE(web, nullptr);
        LoadStopper stopper{web->Ref()};
        // No removal at the end of the pass is needed, because the window and its event are
        // destroyed before `stopper` goes out of scope.
        web->GetWebControl()->LoadDoneEvent.Add(MakeDelegate(&stopper, &LoadStopper::OnLoadDone));
        ::SetWindowPos(web->GetWindowHandle(), HWND_TOP, 200, 150, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        web->CenterLoading();
        ASSERT_TRUE(UiTest::PumpUntil([&] { return !stopper.results.empty(); }, 15000));
        ::RedrawWindow(web->GetWindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        UiTest::PumpPending();
        SavePicture(L"web_window" + suffix, web->GetWindowHandle());
        const UiTest::Pixels shown = UiTest::CaptureWindow(web->GetWindowHandle());
        ASSERT_FALSE(shown.Empty());
        // Measured from the right edge, so x is 280 at 1.0 and 430 at 1.5; a page that did not
        // grow with the window would miss it.
        EXPECT_TRUE(UiTest::PixelIs(shown, width - 20, 10, kNodeBandColor & 0xFFFFFF, 4)) << "the page fills the window";
        ::DestroyWindow(web->GetWindowHandle());
        UiTest::PumpPending();
        // The handle must be empty again before the next pass stores another window in it.
        EXPECT_FALSE(window);
    }
}
