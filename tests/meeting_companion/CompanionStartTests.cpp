// The companion's start on the stand-in's meeting window: it takes the window over and
// keeps the product's title on it, lays the web window along its left edge, opens the
// countdown tile instead when there is no page, picks the room background, and applies
// the adapter and frame-rate rules.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "meeting/MeetingWarp.h"
#include "meeting/MeetingDetailUI.h"
#include "meeting/TallowickUI.h"
#include "stand_ins/meeting_sdk/StandInControl.h"
#include "tests/meeting_companion/CompanionFixture.h"
#include "ui_framework/core/CWindowWnd.h"
#include "utils/Utility.h"

using namespace CompanionTest;

namespace {

RECT ClientOf(HWND hwnd)
{
    RECT rc = {};
    ::GetClientRect(hwnd, &rc);
    return rc;
}

std::wstring TitleOf(HWND hwnd)
{
    wchar_t title[128] = {};
    ::GetWindowTextW(hwnd, title, 128);
    return title;
}

}  // namespace

class CompanionStartTest : public CompanionFixture {};

TEST_F(CompanionStartTest, SubclassesTheMeetingWindowAndKeepsTheProductTitle)
{
    ASSERT_NE(Enter(PageUrl()), nullptr);
    EXPECT_EQ(warp->GetWindowHandle(), meeting);
    // The SDK's window keeps its own object.
    EXPECT_EQ(::GetWindowLongPtrW(meeting, GWLP_USERDATA), StandIn_WindowData(meeting));
    EXPECT_EQ(::GetWindowLongPtrW(warp->GetContentLeftPanel(), GWLP_USERDATA),
              StandIn_WindowData(warp->GetContentLeftPanel()));
    EXPECT_EQ(MeetingWarp::MeetingWindow(), meeting);
    EXPECT_EQ(TitleOf(meeting), MeetingWarp::kAppTitle);
    for (const wchar_t* text : {L"Zoom 会议", L"", L"Meeting 86123456789"}) {
        ::SetWindowTextW(meeting, text);
        EXPECT_EQ(TitleOf(meeting), MeetingWarp::kAppTitle);
    }
    EXPECT_NE(warp->GetContentLeftPanel(), nullptr);
    EXPECT_NE(warp->GetControlPanel(), nullptr);
    // A second InitWindow does nothing: one overlay start only.
    warp->InitWindow();
    EXPECT_EQ(launches.size(), 1u);
}

TEST_F(CompanionStartTest, WebWindowTakesAQuarterOfTheWidthAndTheFullHeightWhichFollowsResizes)
{
    ASSERT_NE(Enter(PageUrl()), nullptr);
    const RECT client = ClientOf(meeting);
    WebWindow* web = warp->GetWebWindow();
    ASSERT_NE(web, nullptr);
    HWND webHwnd = web->GetWindowHandle();
    EXPECT_EQ(::GetParent(webHwnd), meeting);
    EXPECT_EQ(TitleOf(webHwnd), L"WebWindow");
    const int width = static_cast<int>(client.right * 0.25);
    EXPECT_EQ(warp->GetWebPanelWidth(), width);
    ASSERT_TRUE(Pump([&] { return ClientOf(webHwnd).bottom == client.bottom; }));
    EXPECT_EQ(ClientOf(webHwnd).right, width);
    ASSERT_NE(warp->GetDetailWindow(), nullptr);
    HWND detail = warp->GetDetailWindow()->GetWindowHandle();
    EXPECT_EQ(::GetParent(detail), warp->GetContentLeftPanel());
    EXPECT_TRUE(::IsWindowVisible(detail));
    EXPECT_TRUE(::IsWindowVisible(webHwnd));
    EXPECT_EQ(warp->GetCountdownWindow(), nullptr);
    EXPECT_NE(View(), nullptr);

    // Taller and wider: the height follows, the width stays.
    RECT outer = {};
    ::GetWindowRect(meeting, &outer);
    ::SetWindowPos(meeting, nullptr, 0, 0, outer.right - outer.left + 200, outer.bottom - outer.top + 120,
                   SWP_NOMOVE | SWP_NOZORDER);
    const RECT bigger = ClientOf(meeting);
    ASSERT_TRUE(Pump([&] { return ClientOf(webHwnd).bottom == bigger.bottom; }));
    EXPECT_EQ(ClientOf(webHwnd).right, width);
    // The meeting window's own procedure saw the size change too.
    EXPECT_EQ(ClientOf(warp->GetContentLeftPanel()).bottom > 0, true);

    // The SDK lays its content panel out again: the work panel makes room for the web window.
    HWND panel = warp->GetContentLeftPanel();
    ::SetWindowPos(panel, nullptr, 0, 0, bigger.right, bigger.bottom, SWP_NOZORDER);
    RECT panelRect = {};
    ::GetWindowRect(panel, &panelRect);
    ::MapWindowPoints(nullptr, meeting, reinterpret_cast<POINT*>(&panelRect), 2);
    EXPECT_EQ(panelRect.left, ClientOf(webHwnd).right);
    PumpFor(300);
    ::GetWindowRect(meeting, &outer);
    SaveScreenPicture(L"meeting_with_companion", outer);
}

TEST_F(CompanionStartTest, WithoutAPageAddressTheCountdownTileStandsInTheWorkPanel)
{
    ASSERT_NE(Enter(""), nullptr);
    EXPECT_EQ(warp->GetWebWindow(), nullptr);
    EXPECT_EQ(warp->GetDetailWindow(), nullptr);
    TallowickUI* tile = warp->GetCountdownWindow();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(::GetParent(tile->GetWindowHandle()), warp->GetContentLeftPanel());
    EXPECT_TRUE(::IsWindowVisible(tile->GetWindowHandle()));
    EXPECT_EQ(View(), nullptr);
    RECT outer = {};
    ::GetWindowRect(meeting, &outer);
    PumpFor(200);
    SaveScreenPicture(L"meeting_with_countdown_tile", outer);
}

TEST_F(CompanionStartTest, RoomBackgroundByMode)
{
    const std::string folder = Utility::getVirtualBgDirUtf8();
    const std::string present = backend->Root() + "images/room-present.jpg";
    const std::string presentPath = folder + MeetingWarp::RoomBackgroundFile(present);
    {
        HANDLE f = ::CreateFileW(Utf8ToWide(presentPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        ::CloseHandle(f);
    }
    const std::string absent = backend->Root() + "images/room-absent.jpg";
    const std::string absentPath = folder + MeetingWarp::RoomBackgroundFile(absent);
    ::DeleteFileW(Utf8ToWide(absentPath).c_str());
    // Names a page could try to escape the folder with end up as one safe name.
    const std::string escaping = backend->Root() + "images/..%2F..%2Fescape.jpg";

    struct Case {
        int mode;
        std::string url;
        std::string vbgPath;
        std::string downloadedTo;  // the file the download leaves (empty: none asked for)
    } cases[] = {
        {1, present, presentPath, ""},
        {1, absent, "", absentPath},
        {1, escaping, "", folder + MeetingWarp::RoomBackgroundFile(escaping)},
        {2, present, "Blur", ""},
        {0, present, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.url);
        room->updateLoginResult([&c](LoginResult& r) {
            r.bgMode = c.mode;
            r.bgURL = c.url;
        });
        ASSERT_NE(Enter(""), nullptr);
        EXPECT_EQ(warp->GetVbgPath(), c.vbgPath);
        if (!c.downloadedTo.empty()) {
            EXPECT_EQ(c.downloadedTo.substr(folder.size()).find_first_of("/\\"), std::string::npos);
            EXPECT_TRUE(Pump([&] {
                return ::GetFileAttributesW(Utf8ToWide(c.downloadedTo).c_str()) != INVALID_FILE_ATTRIBUTES;
            }));
        }
        EndMeeting();
    }
}

TEST_F(CompanionStartTest, AdapterCountAndFrameRateRules)
{
    struct AdapterCase {
        const char* text;
        int count;
    } adapters[] = {{"", 0}, {"Unknow", 0}, {"[0] A ", 1}, {"[0] A [1] B ", 2}, {"[1] B ", 0}, {"[0] A [1] B [2] C ", 2}};
    for (const auto& a : adapters)
        EXPECT_EQ(MeetingWarp::CountAdapters(a.text), a.count) << a.text;

    LoginResult result;
    result.limitFPSWhenShare = 7;
    result.limitFPSWhenShareInHD = 6;
    EXPECT_EQ(MeetingWarp::ShareFpsLimit(result, {{1920, 1080}}), 7);
    EXPECT_EQ(MeetingWarp::ShareFpsLimit(result, {{1920, 1081}}), 6);
    EXPECT_EQ(MeetingWarp::ShareFpsLimit(result, {{1920, 1080}, {2560, 1440}}), 6);
    EXPECT_EQ(MeetingWarp::ShareFpsLimit(result, {}), 7);

    // Through the start-up: two adapters switch hardware encoding, one never does; the
    // frame-rate limit follows the screens.
    struct StartCase {
        std::string gpu;
        int encode;
        int screenHeight;
        const char* encodeCall;  // expected "context11.7(...)" or none
        const char* fpsCall;
    } starts[] = {
        {"[0] A [1] B ", 1, 1080, "context11.7(1)", "context11.16(7)"},
        {"[0] A [1] B ", 2, 1081, "context11.7(0)", "context11.16(6)"},
        {"[0] A ", 1, 1081, nullptr, "context11.16(6)"},
    };
    for (const StartCase& s : starts) {
        SCOPED_TRACE(s.gpu + " " + std::to_string(s.screenHeight));
        gpu = s.gpu;
        screens = {{1920, s.screenHeight}};
        room->updateLoginResult([&s](LoginResult& r) { r.isOpenHardwareEncode = s.encode; });
        ClearCalls();
        ASSERT_NE(Enter(""), nullptr);
        const auto encode = CallsOf("context11.7(");
        if (s.encodeCall) {
            ASSERT_EQ(encode.size(), 1u);
            EXPECT_EQ(encode[0], s.encodeCall);
        } else {
            EXPECT_TRUE(encode.empty());
        }
        const auto fps = CallsOf("context11.16(");
        ASSERT_EQ(fps.size(), 1u);
        EXPECT_EQ(fps[0], s.fpsCall);
        EndMeeting();
    }
}

// A meeting window whose client area has no height yet gives the scale 1, not 0.
TEST_F(CompanionStartTest, AWindowWithoutClientHeightGivesScaleOne)
{
    HWND flat = ::CreateWindowExW(0, L"STATIC", L"flat", WS_POPUP, 10, 10, 300, 0, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(flat, nullptr);
    auto* companion = static_cast<MeetingWarp*>(MeetingWarp::Create(flat, nullptr, true, ""));
    ASSERT_NE(companion, nullptr);
    companion->InitWindow();
    EXPECT_FLOAT_EQ(GetScaleToReference(), 1.0f);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_DOUBLE_EQ(launches[0].scale, 1.0);
    ::DestroyWindow(flat);
    EXPECT_FALSE(CompanionAlive());
}

// Once started, the companion's windows settle: the meeting window's queue runs dry, so
// its timers come (the keep-time tick writes "loginKeepTime" every 5 seconds, the
// clock's seconds since the start: 5 at the first tick when it comes on time).
TEST_F(CompanionStartTest, TheWindowsSettleAndTheKeepTimeTickComes)
{
    ASSERT_NE(Enter(PageUrl()), nullptr);
    ASSERT_TRUE(Pump([&] { return warp->Countdown().LoginKeepTime() > 0; }, 10000));
    const int first = Utility::getCrash<int>("loginKeepTime", 0);
    EXPECT_EQ(first, warp->Countdown().LoginKeepTime());
    EXPECT_GE(first, 5);
    EXPECT_LT(first, 10);
}

// The meeting window stays the SDK's: its own timers 1, 2 and 42 keep ticking and its
// own WM_APP messages come back to it while the companion is attached; the companion's
// countdown ticks on a window of its own.
TEST_F(CompanionStartTest, TheMeetingWindowsTimersAndMessagesStayItsOwnAndTheCountdownTicksApart)
{
    ASSERT_NE(Enter(""), nullptr);
    const UINT_PTR timers[] = {1, 2, 42};
    int before[3] = {};
    for (int i = 0; i < 3; ++i)
        before[i] = StandIn_MeetingWindowTimerTicks(timers[i]);
    int postedBefore = 0, receivedBefore = 0;
    StandIn_MeetingWindowMessages(&postedBefore, &receivedBefore);
    EXPECT_NE(warp->GetCompanionWindow(), meeting);

    StandIn_StartShare(true);  // the share starts the countdown (timer 1 of the companion)
    ASSERT_TRUE(Pump([&] { return warp->GetRemaining() >= 0; }));
    const int remaining = warp->GetRemaining();
    ASSERT_TRUE(Pump([&] {
        for (int i = 0; i < 3; ++i)
            if (StandIn_MeetingWindowTimerTicks(timers[i]) < before[i] + 8)
                return false;
        return warp->GetRemaining() <= remaining - 2;
    })) << StandIn_MeetingWindowTimerTicks(1) - before[0] << " " << StandIn_MeetingWindowTimerTicks(2) - before[1]
        << " " << StandIn_MeetingWindowTimerTicks(42) - before[2] << " ticks; remaining " << warp->GetRemaining();
    int posted = 0, received = 0;
    StandIn_MeetingWindowMessages(&posted, &received);
    EXPECT_GE(posted - postedBefore, 8);
    EXPECT_GE(received, posted - 1);  // the last one may still be on its way
    EXPECT_EQ(warp->GetSpeakerTime(), 900);  // none of them reached the companion
}
