// From the key reply to the back-end sign-in: the SDK's start-up (once, with one box
// when it fails), authentication with its retries, and the join's checks.
#include <windows.h>

#include "kernel/CKernel.h"
#include "stand_ins/meeting_sdk/StandInControl.h"
#include "tests/login_meeting/LoginMeetingFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/COptionUI.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

using namespace LoginMeetingTest;

using StartUpRoad = LoginMeetingFixture;

TEST_F(StartUpRoad, KeyRepliesWithoutUsableHostsStillStartTheSdk)
{
    const struct {
        const char* what;
        bool payload;
        nlohmann::json reply;
        const char* domain;  // the web domain the SDK gets
    } cases[] = {
        {"no payload", false, nullptr, "https://zoom.us"},
        {"a refused key", true, {{"code", "1"}, {"SupportUrl", "https://ignored.example"}}, "https://zoom.us"},
        {"no host list", true, {{"code", "0"}, {"SupportUrl", "https://support.example"}}, "https://support.example"},
        {"an empty host list", true, {{"code", "0"}, {"SupportUrl", "https://support.example"}, {"SupportUrlList", ""}},
         "https://support.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Open(), nullptr);
        EXPECT_FALSE(login->FormEnabled());
        if (c.payload)
            FireKey(c.reply);
        else
            room->zoomKeyResultEvent.Fire(nullptr);
        ASSERT_TRUE(Pump([&] { return login->FormEnabled(); }));
        EXPECT_EQ(login->initSdkCalls, 1);
        EXPECT_EQ(login->GetSdkState(), 1);
        const std::vector<std::string> inits = CallsOf("InitSDK(");
        ASSERT_EQ(inits.size(), 1u);
        EXPECT_EQ(inits[0].find("InitSDK(\"" + std::string(c.domain) + "\""), 0u) << inits[0];
        Close();
        StandIn_Reset();
    }
}

TEST_F(StartUpRoad, AFailedStartShowsOneBoxAndClosesTheWindowOnce)
{
    ASSERT_NE(Open(), nullptr);
    StandIn_Set("InitSDK", 3);
    FireKey({{"code", "0"}});
    // The window closes itself after the box; the program would end with it.
    ASSERT_TRUE(Pump([&] { return !::IsWindow(hwnd); }, 10000));
    MSG quit;
    EXPECT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    hwnd = nullptr;
    login = nullptr;
    ASSERT_EQ(boxes->texts.size(), 1u);
    EXPECT_EQ(boxes->texts[0], L"The program is running");
}

TEST_F(StartUpRoad, AJoinBeforeTheSdkIsReadyStartsAuthenticatesAndSignsIn)
{
    ASSERT_NE(Open(), nullptr);
    // The form is usable before any key reply once the test frees it.
    login->setLoadStatus(false);
    JoinAs(L"86123456789", L"Ada");
    ASSERT_TRUE(Pump([&] { return room->logins == 1; }));
    EXPECT_EQ(room->lastLogin.channelNum, "86123456789");
    EXPECT_EQ(room->lastLogin.displayName, "Ada");
    EXPECT_EQ(login->GetSdkState(), 2);
    EXPECT_TRUE(login->IsJoinPending());
    EXPECT_EQ(CallsOf("InitSDK(").size(), 1u);
    // The application's own key pair, never the back end's.
    const std::vector<std::string> auths = CallsOf("auth.2(");
    ASSERT_EQ(auths.size(), 1u);
    EXPECT_EQ(Utility::getValue<std::string>("disname", ""), "Ada");
    EXPECT_TRUE(boxes->texts.empty());
    // Authenticated once for the window's life: a second join signs in at once.
    FireLoginResult(0);
    ASSERT_TRUE(Pump([&] { return StandIn_InMeeting(); }));
    StandIn_EndMeeting(2);
    ASSERT_TRUE(Pump([&] { return login->FormEnabled() && LoginVisible(); }));
    login->Click(L"btn_join");
    ASSERT_TRUE(Pump([&] { return room->logins == 2; }));
    EXPECT_EQ(CallsOf("auth.2(").size(), 1u);
}

TEST_F(StartUpRoad, AnEmptyNumberOrNameShowsItsBoxAndNothingElse)
{
    ASSERT_NE(OpenReady(), nullptr);
    for (const auto& form : {std::make_pair(L"", L"Ada"), std::make_pair(L"861234567", L"")}) {
        JoinAs(form.first, form.second);
        ASSERT_TRUE(Pump([&] { return !boxes->texts.empty() && login->FormEnabled(); }));
        EXPECT_EQ(boxes->texts.back(), L"The meeting number or name is empty");
        boxes->texts.clear();
    }
    EXPECT_FALSE(login->IsJoinPending());
    EXPECT_TRUE(CallsOf("auth.2(").empty());
    EXPECT_EQ(room->logins, 0);
}

// What the form shows is what it joins: a number replaced by a letter leaves no
// digits, in the edit or in the join (the phone number alike).
TEST_F(StartUpRoad, ANumberReplacedByALetterLeavesNothingToJoin)
{
    ASSERT_NE(OpenReady(), nullptr);
    for (const wchar_t* name : {L"edit_meetingnumber", L"edit_phonenumber"}) {
        SCOPED_TRACE(name);
        login->Type(name, name == std::wstring(L"edit_meetingnumber") ? L"861234567" : L"13800138000");
        login->Type(name, L"x");
        EXPECT_EQ(std::wstring(login->Find(name)->GetText().GetData()), L"");
        EXPECT_EQ(login->EnteredText(login->Find(name)), L"");
    }
    login->Type(L"edit_disname", L"Ada");
    login->PostClick(L"btn_join");
    ASSERT_TRUE(Pump([&] { return !boxes->texts.empty() && login->FormEnabled(); }));
    EXPECT_EQ(boxes->texts, std::vector<std::wstring>{L"The meeting number or name is empty"});
    EXPECT_EQ(room->logins, 0);
    EXPECT_TRUE(CallsOf("auth.2(").empty());
}

TEST_F(StartUpRoad, AuthenticationFailuresRetryThreeTimesThenGiveUp)
{
    // Results 1 and 2 ask the back end for the key again; the SDK is up already and
    // answers its start-up at once, and the road must still come back here.
    for (int result : {5, 1}) {
        SCOPED_TRACE(result);
        ASSERT_NE(OpenReady(), nullptr);
        StandIn_Set("AuthResult", result);
        JoinAs(L"861234567", L"Ada");
        for (int retry = 1; retry <= 3; ++retry) {
            if (result == 1) {
                const int requests = room->keyRequests;
                ASSERT_TRUE(Pump([&] { return room->keyRequests > requests; })) << retry;
                FireKey({{"code", "0"}, {"SupportUrl", "https://support.example"}});
            }
            ASSERT_TRUE(Pump([&] { return static_cast<int>(CallsOf("auth.2(").size()) == retry + 1; })) << retry;
        }
        ASSERT_TRUE(Pump([&] { return !boxes->texts.empty() && login->FormEnabled(); }));
        ASSERT_EQ(boxes->texts.size(), 1u);
        EXPECT_EQ(boxes->texts[0], L"The network connection timed out, please retry!");
        EXPECT_EQ(CallsOf("auth.2(").size(), 4u);
        EXPECT_EQ(CallsOf("InitSDK(").size(), 1u);
        EXPECT_EQ(login->GetAuthRetries(), 0);
        EXPECT_EQ(login->GetSdkState(), 1);
        EXPECT_FALSE(login->IsJoinPending());
        EXPECT_TRUE(LoginVisible());
        EXPECT_EQ(room->logins, 0);
        Close();
        StandIn_Reset();
        boxes->texts.clear();
    }
}

TEST_F(StartUpRoad, ARefusedAuthenticationRequestFreesTheForm)
{
    ASSERT_NE(OpenReady(), nullptr);
    StandIn_Set("SDKAuth", 1);
    JoinAs(L"861234567", L"Ada");
    ASSERT_TRUE(Pump([&] { return !boxes->texts.empty() && login->FormEnabled(); }));
    EXPECT_EQ(boxes->texts, std::vector<std::wstring>{L"The network connection timed out, please retry!"});
    EXPECT_FALSE(login->IsJoinPending());
    EXPECT_EQ(room->logins, 0);
}

// A join runs one at a time, whatever the user clicks or presses while it waits; and
// Return does nothing while the form waits, as a click on its disabled button would.
TEST_F(StartUpRoad, OneJoinRunsAtATimeAndReturnWaitsWithTheForm)
{
    ASSERT_NE(OpenReady(), nullptr);
    login->Type(L"edit_meetingnumber", L"861234567");
    login->Type(L"edit_disname", L"Ada");
    login->PostClick(L"btn_join");
    // The back end's sign-in reply is held back.
    ASSERT_TRUE(Pump([&] { return room->logins >= 1; }));
    for (int press = 0; press < 3; ++press)
        login->PostReturn();
    UiTest::PumpPending();
    ASSERT_TRUE(Pump([] { return StandIn_PendingCallbacks() == 0; }));
    RunPendingUiTasks();
    // Now every sign-in asked for gets its reply.
    const int signIns = room->logins;
    for (int reply = 0; reply < signIns; ++reply)
        FireLoginResult(0);
    ASSERT_TRUE(Pump([] { return StandIn_PendingCallbacks() == 0 && StandIn_InMeeting(); }));
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(CallsOf("meeting.2(").size(), 1u);
    EXPECT_EQ(CallsOf("auth.2(").size(), 1u);
    StandIn_EndMeeting(2);
    ASSERT_TRUE(Pump([&] { return login->FormEnabled() && LoginVisible(); }));
    Close();
    StandIn_Reset();

    // Before the key reply the form waits: Return starts nothing, and the SDK later
    // starts with the back end's support host.
    ASSERT_NE(Open(), nullptr);
    const int before = room->logins;
    login->Type(L"edit_meetingnumber", L"861234567");
    login->Type(L"edit_disname", L"Ada");
    login->PostReturn();
    UiTest::PumpPending();
    RunPendingUiTasks();
    EXPECT_TRUE(CallsOf("InitSDK(").empty());
    EXPECT_FALSE(login->IsJoinPending());
    EXPECT_EQ(room->logins, before);
    FireKey({{"code", "0"}, {"SupportUrl", "https://support.example"}});
    ASSERT_TRUE(Pump([&] { return login->FormEnabled(); }));
    const std::vector<std::string> inits = CallsOf("InitSDK(");
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].find("InitSDK(\"https://support.example\""), 0u) << inits[0];
    EXPECT_TRUE(CallsOf("auth.2(").empty());
    EXPECT_EQ(room->logins, before);
}

// A join link may come from any web page: its join starts with the microphone and the
// camera off whatever the boxes hold, and the boxes and their settings stay as they
// were for the user's own joins.
TEST_F(StartUpRoad, AJoinLinkStartsWithTheMicrophoneAndTheCameraOff)
{
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        Utility::setValue<bool>("closeaudio", closed);
        Utility::setValue<bool>("closecamara", closed);
        ASSERT_NE(Open(L"brisvane.exe velmora://join?num=861234567&name=Ada&psw=pw-7Q/"), nullptr);
        FireKey({{"code", "0"}, {"SupportUrl", "https://support.example"}});
        ASSERT_TRUE(Pump([&] { return room->logins == 1; }));
        FireLoginResult(0);
        ASSERT_TRUE(Pump([] { return StandIn_InMeeting(); }));
        const std::vector<std::string> joins = CallsOf("meeting.2(");
        ASSERT_EQ(joins.size(), 1u);
        EXPECT_NE(joins[0].find(", 861234567, null, \"Ada\", \"pw-7Q\", 0, 1, 1)"), std::string::npos) << joins[0];
        EXPECT_EQ(Utility::getValue<bool>("closeaudio", !closed), closed);
        EXPECT_EQ(Utility::getValue<bool>("closecamara", !closed), closed);
        EXPECT_EQ(dynamic_cast<SkinUI::COptionUI*>(login->Find(L"check_close_audio"))->IsSelected(), closed);
        EXPECT_EQ(dynamic_cast<SkinUI::COptionUI*>(login->Find(L"check_close_camara"))->IsSelected(), closed);
        StandIn_EndMeeting(2);
        ASSERT_TRUE(Pump([&] { return login->FormEnabled() && LoginVisible(); }));
        Close();
        StandIn_Reset();
        room->logins = 0;
        boxes->texts.clear();
    }
}
