// The companion's handlers of the meeting's and the room's events, fired through the
// stand-in SDK and the room service against the fake back end; each checked through
// the stores, the SDK's call log, the page calls and the overlay messages.
#include <windows.h>

#include <gtest/gtest.h>

#include "kernel/AppMessages.h"
#include "meeting/MeetingDialogUI.h"
#include "meeting/MeetingWarp.h"
#include "sdk/MeetingApp.h"
#include "stand_ins/meeting_sdk/StandInControl.h"
#include "tests/meeting_companion/CompanionFixture.h"
#include "tests/ui_harness/ModalScript.h"
#include "utils/Utility.h"

using namespace CompanionTest;

class CompanionEventTest : public CompanionFixture {
protected:
    // The own participant of the stand-in's meeting.
    static unsigned int SelfId() { return static_cast<unsigned int>(std::stoul(MeetingApp::GetInstance()->GetSelfUserId())); }
};

TEST_F(CompanionEventTest, OwnShareStartAndStopReachTheStoresThePageAndTheOverlay)
{
    ASSERT_NE(Enter(PageUrl()), nullptr);
    ClearScripts();
    Utility::setCrash<std::string>("sharedEndTime", "before");

    StandIn_StartShare(true);
    ASSERT_TRUE(Pump([&] { return !sent.empty() && !ScriptsCalling("shareStart").empty(); }));
    EXPECT_TRUE(warp->IsSharing());
    EXPECT_FALSE(Utility::getCrash<std::string>("sharedStartTime", "").empty());
    EXPECT_EQ(Utility::getCrash<std::string>("sharedEndTime", "x"), "");
    EXPECT_TRUE(Utility::getCrash<bool>("isme", false));
    EXPECT_EQ(sent[0].compare(0, 10, "start:900:"), 0) << sent[0];
    EXPECT_EQ(warp->GetRemaining(), 900);
    const std::string start = ScriptsCalling("shareStart")[0];
    EXPECT_NE(start.find("\"zoomId\":\"" + std::to_string(SelfId()) + "\""), std::string::npos) << start;
    EXPECT_NE(start.find("\"timestamp\":"), std::string::npos) << start;
    // The page learnt the local storage before the overlay started counting.
    EXPECT_FALSE(ScriptsCalling("setLocalStorage").empty());

    sent.clear();
    StandIn_StopShare();
    ASSERT_TRUE(Pump([&] { return !ScriptsCalling("shareStop").empty(); }));
    EXPECT_FALSE(warp->IsSharing());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "close");
    EXPECT_EQ(warp->GetRemaining(), -1);
    EXPECT_FALSE(Utility::getCrash<std::string>("sharedEndTime", "").empty());
    EXPECT_EQ(Utility::getCrash<int>("sharedKeepTime", -1), 0);
}

TEST_F(CompanionEventTest, AnotherParticipantsShareWritesTheStoresButLeavesPageAndCountdownAlone)
{
    StandIn_SetUser(8, L"王芳", false);
    ASSERT_NE(Enter(PageUrl()), nullptr);
    ClearScripts();
    Utility::setCrash<std::string>("sharedUser", "");
    // Each change has reached the companion once the meeting's events are all delivered.
    const auto delivered = [] { return StandIn_PendingCallbacks() == 0; };
    StandIn_StartShare(false);
    ASSERT_TRUE(Pump(delivered, 60000)) << "the share's start was never delivered";
    EXPECT_TRUE(ScriptsCalling("shareStart").empty());
    EXPECT_FALSE(Utility::getCrash<std::string>("sharedStartTime", "").empty());
    StandIn_StopShare();
    ASSERT_TRUE(Pump(delivered, 60000)) << "the share's end was never delivered";
    EXPECT_TRUE(ScriptsCalling("shareStop").empty());
    EXPECT_EQ(Utility::getCrash<int>("sharedKeepTime", -1), 0);
    for (const std::string& m : sent)
        EXPECT_NE(m, "close");
}

TEST_F(CompanionEventTest, OwnNameChangeGoesToTheRecordTheSettingsAndThePage)
{
    ASSERT_NE(Enter(PageUrl()), nullptr);
    ClearScripts();
    StandIn_FireUserNameChanged(SelfId(), L"李明明");
    ASSERT_TRUE(Pump([&] { return !ScriptsCalling("updateOwnDisplayName").empty(); }));
    EXPECT_EQ(room->getLoginResult().displayName, "李明明");
    EXPECT_EQ(Utility::getValue<std::string>("disname", ""), "李明明");
    EXPECT_NE(ScriptsCalling("updateOwnDisplayName")[0].find("\"newName\":\"李明明\""), std::string::npos);
}

// The sign-in's "close camera" option: the companion leaves the own video as asked.
TEST_F(CompanionEventTest, TheOwnCameraFollowsTheCloseCameraOption)
{
    for (bool closeCamera : {true, false}) {
        SCOPED_TRACE(closeCamera);
        joinWithCameraOff = closeCamera;
        room->updateLoginResult([closeCamera](LoginResult& r) { r.closeCamera = closeCamera; });
        ASSERT_NE(Enter(""), nullptr);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(StandIn_SelfVideoOn(), !closeCamera);
        EndMeeting();
    }
}

TEST_F(CompanionEventTest, BackgroundsAreAppliedOnceAtTheFirstVideoOn)
{
    room->updateLoginResult([](LoginResult& r) {
        r.bgMode = 2;
        r.useVirtualBackground = true;
    });
    ASSERT_NE(Enter(""), nullptr);
    ClearCalls();
    StandIn_FireUserVideoStatus(SelfId(), 0);
    ASSERT_TRUE(Pump([&] { return warp->IsVideoOn(); }));
    EXPECT_TRUE(warp->IsVbgApplied());
    EXPECT_EQ(CallsOf("vb.10("), std::vector<std::string>{"vb.10(\"Blur\")"});
    EXPECT_EQ(StandIn_SelectedBackground(), 1);
    StandIn_FireUserVideoStatus(SelfId(), 1);
    StandIn_FireUserVideoStatus(SelfId(), 0);
    ASSERT_TRUE(Settle()) << "the video events were never delivered";
    EXPECT_EQ(CallsOf("vb.10(").size(), 1u);
}

// The room's image arrives after the first video-on has passed: applied at once (the
// video is on), not kept for a video-on that already came.
TEST_F(CompanionEventTest, ADownloadFinishedWhileVideoIsOnAppliesTheRoomBackground)
{
    room->updateLoginResult([](LoginResult& r) { r.useVirtualBackground = true; });
    ASSERT_NE(Enter(""), nullptr);
    StandIn_FireUserVideoStatus(SelfId(), 0);
    ASSERT_TRUE(Pump([&] { return warp->IsVideoOn(); }));
    EXPECT_TRUE(warp->IsVbgApplied());  // nothing to apply yet, but the moment has passed
    std::string path = Utility::getVirtualBgDirUtf8() + "room.jpg";
    {
        HANDLE f = ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        ::CloseHandle(f);
    }
    ClearCalls();
    room->backgroundDownloadedEvent.Fire(&path);
    ASSERT_TRUE(Pump([&] { return warp->GetVbgPath() == path; }, 60000)) << "the download was never applied";
    ASSERT_TRUE(Settle());
    EXPECT_EQ(warp->GetVbgPath(), path);
    EXPECT_EQ(CallsOf("vb.7("), std::vector<std::string>{"vb.7(\"" + path + "\")"});
    EXPECT_EQ(CallsOf("vb.10("), std::vector<std::string>{"vb.10(\"room\")"});
    EXPECT_EQ(StandIn_SelectedBackground(), StandIn_BackgroundCount() - 1);
    // Null payloads do nothing.
    EXPECT_FALSE(warp->OnDownloadBgFinish(nullptr));
    EXPECT_FALSE(warp->OnSelfVideoChanged(nullptr));
    EXPECT_FALSE(warp->OnSelfNameChanged(nullptr));
    EXPECT_FALSE(warp->OnUserJoined(nullptr));
    EXPECT_FALSE(warp->OnAddBgImg(nullptr));
    unsigned int user = 8;
    EXPECT_TRUE(warp->OnUserJoined(&user));
    EXPECT_EQ(CallsOf("chat.3(").size(), 1u);
}

// The room's image in a data folder whose name the ANSI code page writes differently
// from UTF-8 ("José" on code page 1252): the SDK is given the file that is there, and
// the image is selected at the first video-on.
TEST_F(CompanionEventTest, ARoomImageInANonAsciiDataFolderReachesTheSdkAndIsApplied)
{
    ASSERT_EQ(::GetACP(), 1252u) << "the case needs the code page of a Western European user";
    const std::string folder = Utility::getVirtualBgDirUtf8();
    ASSERT_NE(folder.find("Jos\xC3\xA9"), std::string::npos) << folder;
    const std::string url = backend->BackendBase() + "images/room-jose.jpg";
    const std::string path = SeedRoomImage(url, folder);
    ASSERT_NE(Enter(""), nullptr);
    EXPECT_EQ(warp->GetVbgPath(), path);
    ClearCalls();
    StandIn_FireUserVideoStatus(SelfId(), 0);
    ASSERT_TRUE(Pump([&] { return warp->IsVbgApplied(); }));
    EXPECT_EQ(CallsOf("vb.7("), std::vector<std::string>{"vb.7(\"" + path + "\")"});
    EXPECT_EQ(StandIn_SelectedBackground(), StandIn_BackgroundCount() - 1);
    EXPECT_EQ(CallsOf("vb.10("), std::vector<std::string>{"vb.10(\"room-jose\")"});
}

// Where the share button leads: the meeting's chooser, or straight to the one monitor.
TEST_F(CompanionEventTest, ChooserOrDirectShareByMonitorsAndTheCrashMark)
{
    ASSERT_NE(Enter(""), nullptr);
    struct Case {
        const char* name;
        int selectWindow;
        std::vector<std::wstring> monitors;
        bool hasShareCrashed;
        int startResult;
        size_t starts;
        size_t choosers;
    } cases[] = {
        {"chooser asked for", 1, {L"\\\\.\\DISPLAY1"}, false, 0, 0, 1},
        {"no monitor", 0, {}, false, 0, 0, 1},
        {"one monitor", 0, {L"\\\\.\\DISPLAY1"}, false, 0, 1, 0},
        {"one monitor, crashed before", 0, {L"\\\\.\\DISPLAY1"}, true, 0, 0, 1},
        {"one monitor, refused", 0, {L"\\\\.\\DISPLAY1"}, false, 1, 1, 1},
        {"two monitors", 0, {L"\\\\.\\DISPLAY1", L"\\\\.\\DISPLAY2"}, false, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        room->updateLoginResult([&c](LoginResult& r) { r.isShowSharingAppSelectWnd = c.selectWindow; });
        monitors = c.monitors;
        Utility::setValue<bool>("HasShareCrashed", c.hasShareCrashed);
        StandIn_Set("StartMonitorShare", c.startResult);
        ClearCalls();
        // The share button's message goes to the companion's own window.
        ::SendMessageW(warp->GetCompanionWindow(), WM_SHOW_SHARING_APP_SELECT, 0, 0);
        EXPECT_EQ(CallsOf("share.5(").size(), c.choosers);
        ASSERT_EQ(CallsOf("share.2(").size(), c.starts);
        if (c.starts) {
            EXPECT_EQ(CallsOf("share.2(")[0], "share.2(\"\\\\.\\DISPLAY1\")");
        }
    }
}

// The share button with the overlay hidden asks the back end for the agenda; the reply
// (on a worker) opens the agenda window on the UI thread, and the chooser follows once
// it has closed. A second click while the reply is on its way does nothing.
TEST_F(CompanionEventTest, AgendaReplyFromTheBackEndOpensTheAgendaThenTheChooser)
{
    ASSERT_NE(Enter(""), nullptr);
    room->getAgendaInfo().selectorEnabled = true;
    room->getAgendaInfo().channelNum = "86123456789";
    monitors = {L"\\\\.\\DISPLAY1", L"\\\\.\\DISPLAY2"};
    ClearCalls();
    bool sawAgenda = false;
    DWORD agendaThread = 0;
    UiTest::ScriptedStep close(
        [&] {
            HWND agenda = ::FindWindowW(nullptr, L"Agenda");
            return agenda && ::IsWindowVisible(agenda) && warp->IsAgendaOpen();
        },
        [&] {
            HWND agenda = ::FindWindowW(nullptr, L"Agenda");
            sawAgenda = true;
            agendaThread = ::GetWindowThreadProcessId(agenda, nullptr);
            EXPECT_FALSE(::IsWindowEnabled(meeting));
            ::PostMessageW(agenda, WM_CLOSE, 1, 0);
        },
        10000);
    StandIn_FireStartShareClicked();
    ASSERT_TRUE(Pump([&] { return warp->IsShareClicked(); }, 2000));
    StandIn_FireStartShareClicked();  // the reply is not back yet
    ASSERT_TRUE(Pump([&] { return close.Ran() && CallsOf("share.5(").size() == 1; }));
    EXPECT_TRUE(sawAgenda);
    EXPECT_EQ(agendaThread, ::GetCurrentThreadId());
    EXPECT_FALSE(warp->IsShareClicked());
    EXPECT_FALSE(warp->IsAgendaOpen());
    EXPECT_EQ(backend->RequestsTo("api/sysKorlavMeeting/getAgendaSelectorInfoForShare/*").size(), 1u);
}

TEST_F(CompanionEventTest, AFailedAgendaReplyOpensTheChooserAtOnce)
{
    ASSERT_NE(Enter(""), nullptr);
    room->getAgendaInfo().selectorEnabled = true;
    monitors = {};
    ClearCalls();
    AgendaFailure failure{7, "failed"};
    room->agendaResultEvent.Fire(&failure);
    ASSERT_TRUE(Pump([&] { return CallsOf("share.5(").size() == 1; }));
    EXPECT_EQ(::FindWindowW(nullptr, L"Agenda"), nullptr);
}

// The program always registers a client service; a room service without one (here:
// its kernel taken away) fails the agenda request at once and says so, so the click
// is over, the chooser opens and the next click works as well.
TEST_F(CompanionEventTest, WithoutAClientServiceTheAgendaRequestFailsAndTheShareButtonKeepsWorking)
{
    ASSERT_NE(Enter(""), nullptr);
    room->getAgendaInfo().selectorEnabled = true;
    monitors = {};
    struct NoClient {
        IKernel* kept = CompanionFixture::room->m_kernel;
        NoClient() { CompanionFixture::room->m_kernel = nullptr; }
        ~NoClient() { CompanionFixture::room->m_kernel = kept; }
    } noClient;
    ClearCalls();
    for (size_t click = 1; click <= 2; ++click) {
        StandIn_FireStartShareClicked();
        ASSERT_TRUE(Pump([&] { return CallsOf("share.5(").size() == click; }, 5000)) << "click " << click;
        EXPECT_FALSE(warp->IsShareClicked());
    }
    EXPECT_EQ(::FindWindowW(nullptr, L"Agenda"), nullptr);
}

TEST_F(CompanionEventTest, AtMostTenPageReloadsInARun)
{
    ASSERT_NE(Enter(PageUrl()), nullptr);
    const wkeWebView view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Pump([&] { return WebPanelTest::ViewState(node, view).loadsStarted >= 1; }));
    const int before = WebPanelTest::ViewState(node, view).loadsStarted;
    for (int i = 0; i < 12; ++i) {
        node.fireLoadingFinish(view, 1, 1);
        PumpFor(10);
    }
    EXPECT_EQ(WebPanelTest::ViewState(node, view).loadsStarted - before, MeetingWarp::kPageLoadRetries);
    EXPECT_EQ(g_nPageLoadCount, MeetingWarp::kPageLoadRetries);
    // A load that succeeds pushes the local storage.
    ClearScripts();
    node.fireLoadingFinish(view, 0, 1);
    PumpFor(10);
    EXPECT_FALSE(ScriptsCalling("setLocalStorage").empty());
}
