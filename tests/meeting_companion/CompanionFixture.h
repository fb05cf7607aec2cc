#pragma once
// The companion window on the stand-in SDK's meeting, in process: a private data
// folder, the real room service and client against the fake back end, the meeting
// wrapper over the stand-in sdk.dll (started and authenticated once), the stand-in web
// engine, and a companion made for each entered meeting as the login window makes it
// (without a login window). What the companion asks of the machine and the overlay is
// replaced by recording stand-ins unless a test asks for the real ones.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_servers/backend/FakeBackend.h"
#include "meeting/MeetingWarp.h"
#include "meeting/OverlayDriver.h"
#include "services/RoomService.h"
#include "tests/web_panel/WebPanelFixture.h"

namespace CompanionTest {

class CompanionFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

public:  // the helpers and records, also for checks written as lambdas

    // Enters the stand-in's meeting and makes the companion for its window with this
    // page address (empty: no web panel), then runs InitWindow. The room's records are
    // whatever the test set before.
    MeetingWarp* Enter(const std::string& webUrl);
    // The room's image at `url`, already downloaded into the image folder `folder` (UTF-8),
    // set in the room's record as the background to use; its file's path.
    std::string SeedRoomImage(const std::string& url, const std::string& folder);
    // The real overlay driver (launcher, pipe, visibility) instead of the recording one,
    // but for what `env` sets (a launch only recorded, a send watched).
    void UseRealOverlay(MeetingWarp::Environment env = MeetingWarp::Environment());
    // The page the fake back end serves for the web panel.
    std::string PageUrl() const;
    // Ends the meeting (the stand-in destroys its windows) and waits for the companion's end.
    void EndMeeting();
    // A companion accompanies a meeting window (it ends by clearing that).
    static bool CompanionAlive();
    // Pumps (kernel UI tasks too) until `done` holds.
    static bool Pump(const std::function<bool()>& done, DWORD timeoutMs = 10000);
    static void PumpFor(DWORD ms);
    // Pumps until everything under way has been delivered: the stand-in SDK has no
    // callback left to make, and a pump after that found nothing posted to this thread
    // (the kernel's hops to it are posted messages). False after the safety bound.
    static bool Settle(DWORD timeoutMs = 60000);

    // The web panel's view, and the scripts the companion ran in it ("jsCall(...)").
    wkeWebView View() const;
    std::vector<std::string> Scripts() const;
    // Forgets the scripts run so far (Scripts() lists only newer ones).
    void ClearScripts();
    // Scripts that call the page function `function`.
    std::vector<std::string> ScriptsCalling(const std::string& function) const;
    // Sends a page command through the bridge as the page would.
    int PageCommand(const std::string& name, const std::string& argumentsJson);
    // Lines of the stand-in SDK's call log starting with the prefix.
    static std::vector<std::string> CallsOf(const std::string& prefix);
    static void ClearCalls();

    static fake_backend::FakeBackend* backend;
    static RoomService* room;
    static WebPanelTest::NodeControl node;
    static std::string dataRoot;  // UTF-8

    bool joinWithCameraOff = false;  // the join's close-camera flag
    MeetingWarp* warp = nullptr;
    int scriptBase = 0;
    HWND meeting = nullptr;
    // The recording environment.
    std::vector<std::string> sent;         // overlay messages
    bool sendResult = true;                // what the recorded send answers
    std::vector<OverlayLaunch> launches;   // overlay starts
    std::vector<std::wstring> monitors{L"\\\\.\\DISPLAY1"};
    std::vector<POINT> screens{{1920, 1080}};
    std::string gpu = "[0] Test Adapter ";
    std::wstring displayDevice = L"\\\\.\\DISPLAY1";
    bool overlayVisible = false;
    int altKeys = 0;
};

// The window of the overlay's class (of whatever program made it), or null.
HWND OverlayWindow();

// The login window the overlay watches (by its title), and the overlay process ended
// with it: the overlay ends itself once the login window is gone, and is ended by its
// id when it has not after a while (a box of its own may hold it).
class LoginStandIn {
public:
    LoginStandIn();
    ~LoginStandIn();
    LoginStandIn(const LoginStandIn&) = delete;
    LoginStandIn& operator=(const LoginStandIn&) = delete;
    HWND Hwnd() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

// "x,y WxH" of a window rectangle.
std::string RectText(const RECT& rc);
// Saves the screen's picture of `rect` as <test folder>\pictures\<name>.png.
std::wstring SaveScreenPicture(const std::wstring& name, const RECT& rect);

}  // namespace CompanionTest
