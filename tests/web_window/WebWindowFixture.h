#pragma once
// What the web window tests share: the stand-in engine started once, the English
// texts, a page served by the fake back end, and a web window opened as its owners
// open one (a pop-up they then place).
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "fake_servers/backend/FakeBackend.h"
#include "meeting/WebWindow.h"
#include "tests/web_panel/WebPanelFixture.h"

namespace WebWindowTest {

class WebWindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Serves `body` at `route` with `status`; the page's full address.
    std::string Page(const std::string& route, const std::string& body, int status = 200);
    // A web window for `url`, created hidden as a pop-up, then shown at (x, y) with the
    // client size given. Kept in `window` (a handle: the window deletes itself).
    WebWindow* OpenWebWindow(const std::string& url, int x, int y, int width, int height, bool show = true,
                             float scale = 1.0f);
    // The window's view (null without one).
    static wkeWebView ViewOf(WebWindow* window);
    // Whether the window's loading animation is on the screen.
    static bool LoadingShown(WebWindow* window);

    WebPanelTest::NodeControl node;
    fake_backend::FakeBackend backend;
    WebWindowRef window;
};

// "x,y WxH".
std::string RectText(const RECT& rc);

// Saves what the screen shows of `hwnd` as a BMP in "pictures" beside the test program
// (to be looked at) and answers its path.
std::wstring SavePicture(const std::wstring& name, HWND hwnd);

}  // namespace WebWindowTest
