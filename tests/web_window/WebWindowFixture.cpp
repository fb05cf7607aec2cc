// The web window tests' shared set-up.
#include "tests/web_window/WebWindowFixture.h"

#include "meeting/CWkeWebkitUI.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "windows/GifLoadingUI.h"

namespace WebWindowTest {

// Gives each test a running page engine, the language texts and a fake back end, and opens web
// windows onto pages which that back end serves. A test hands the address from Page to
// OpenWebWindow, then follows the window through the `window` handle, which TearDown also uses to
// close it. RectText and SavePicture turn a rectangle and a window's screen image into something a
// test can compare or keep.
void WebWindowFixture::SetUp()
{
    ASSERT_TRUE(WebPanelTest::StartEngine(&node));
    ASSERT_TRUE(WindowsBaseTest::LoadLanguage(1));
    ASSERT_TRUE(backend.Start());
}

void WebWindowFixture::TearDown()
{
    // Null when the test has already destroyed its window, so it is not destroyed twice.
    if (WebWindow* open = window.Get())
        ::DestroyWindow(open->GetWindowHandle());
    UiTest::PumpPending();
    EXPECT_FALSE(window) << "the window deletes itself with its native window";
}

std::string WebWindowFixture::Page(const std::string& route, const std::string& body, int status)
{
    backend.SetScenario(route, fake_backend::Scenario::Raw(body, status));
    return backend.Root() + route;
}

WebWindow* WebWindowFixture::OpenWebWindow(const std::string& url, int x, int y, int width, int height, bool show,
                                           float scale)
{
    auto* web = new WebWindow(url, scale);
    window = web->Ref();
    if (!web->CreateNativeWindow(nullptr, L"web", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, x, y, 10, 10)) {
        // ASSERT_ macros need a function returning void, so the failure is recorded here and the
        // caller asserts on the null.
        ADD_FAILURE() << "no web window";
        return nullptr;
    }
    ::SetWindowPos(web->GetWindowHandle(), HWND_TOP, x, y, width, height, SWP_NOACTIVATE);
    if (show)
        ::ShowWindow(web->GetWindowHandle(), SW_SHOWNOACTIVATE);
    return web;
}

wkeWebView WebWindowFixture::ViewOf(WebWindow* web)
{
    return web && web->GetWebControl() ? web->GetWebControl()->GetView() : nullptr;
}

bool WebWindowFixture::LoadingShown(WebWindow* web)
{
    GifLoadingUI* loading = web ? web->GetLoadingWindow() : nullptr;
    return loading && ::IsWindowVisible(loading->GetWindowHandle());
}

std::string RectText(const RECT& rc)
{
    // {60, 40, 360, 440} gives "60,40 300x400".
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + " " + std::to_string(rc.right - rc.left) + "x" +
           std::to_string(rc.bottom - rc.top);
}

std::wstring SavePicture(const std::wstring& name, HWND hwnd)
{
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    // The screen is copied, so anything lying over the window's rectangle is in the picture too.
    const UiTest::Pixels shot = UiTest::CaptureScreen(rc);
    const std::wstring folder = UiTest::ModuleFolder() + L"pictures\\";  // gathered by scripts/pictures.py
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + name;
    shot.SaveBmp(path);
    return path;
}

}  // namespace WebWindowTest
