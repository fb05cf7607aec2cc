// The wrapper's start-up, authentication, join and shut-down against the stand-in.
#include "tests/meeting_sdk/MeetingSdkTestEnv.h"
#include "utils/Utility.h"

namespace meeting_sdk_tests {

using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

TEST_F(MeetingSdkTest, InitializeWithEmptyDomainUsesTheVendorDefaultAndReportsAtOnce)
{
    EXPECT_TRUE(app->Initialize(L"", false));
    // Fired before Initialize returned: no message was pumped.
    EXPECT_THAT(recorder->events, ElementsAre("SdkInited:1"));
    // The expected language argument follows the machine's locale, so the test holds on a Chinese
    // system (2) as well as on others (1).
    const std::string language = Utility::isChineseLocale() ? "2" : "1";
    EXPECT_THAT(CallsOf({"RetrieveCustomizedResourceHelper", "InitSDK"}),
                ElementsAre("RetrieveCustomizedResourceHelper()",
                            "InitSDK(\"https://zoom.us\", \"https://zoom.us\", null, exe, 123, 123, " + language +
                                ", 1, 1, 5)"));
}

TEST_F(MeetingSdkTest, InitializeWithADomainPassesItAsWebDomainAndSupportAddress)
{
    EXPECT_TRUE(app->Initialize(L"https://support.example.org", false));
    const Strings init = CallsOf({"InitSDK"});
    ASSERT_EQ(init.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a prefix check. The
    // remaining arguments are covered by the test above.
    EXPECT_EQ(init[0].rfind("InitSDK(\"https://support.example.org\", \"https://support.example.org\", null", 0), 0u)
        << init[0];
}

// The second call returns true although it changes nothing: the new domain is not passed on and no
// second SdkInited is fired. The resource helper is still fetched, so that step comes before the
// check for an earlier start.
TEST_F(MeetingSdkTest, SecondInitializeCallsNoInitSdkAndFiresNothing)
{
    InitSdk();
    recorder->Clear();
    StandIn_ClearCallLog();
    EXPECT_TRUE(app->Initialize(L"other", false));
    EXPECT_TRUE(Drain());
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_THAT(Calls(), ElementsAre("RetrieveCustomizedResourceHelper()"));
}

TEST_F(MeetingSdkTest, FailedInitSdkReportsFalseOnceAndCreatesNothing)
{
    // A non-zero result stands for a refusal by the SDK. The wrapper turns it into a false return
    // and one SdkInited:0.
    StandIn_Set("InitSDK", 7);
    EXPECT_FALSE(app->Initialize(L"", false));
    EXPECT_THAT(recorder->events, ElementsAre("SdkInited:0"));
    // Not initialised: the lazy getters make nothing, so a join cannot even start.
    EXPECT_FALSE(app->SDKAuth(L"k", L"s"));
    // The two calls that would normally create services on demand are tried here, so that the
    // empty list of Create calls below has something to prove.
    EXPECT_FALSE(app->StartJoin(SampleLogin()));
    EXPECT_TRUE(CallsOf({"Create"}).empty());
    // A later attempt tries InitSDK again.
    StandIn_Set("InitSDK", 0);
    EXPECT_TRUE(app->Initialize(L"", false));
    // The call log was not cleared, so the count of two is the refused attempt plus the one that
    // worked.
    EXPECT_EQ(CallsOf({"InitSDK"}).size(), 2u);
}

// With the second argument true, SdkInited waits for the network callback instead of firing inside
// Initialize.
TEST_F(MeetingSdkTest, WaitingForTheNetworkReportsOnlyTheFirstReadyInTheProcess)
{
    EXPECT_TRUE(app->Initialize(L"", true));
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_THAT(CallsOf({"CreateNetworkConnectionHelper", "network."}),
                ElementsAre("CreateNetworkConnectionHelper()", "network.0(sink)"));
    StandIn_FireNetworkReady();
    ASSERT_TRUE(Drain());
    EXPECT_THAT(recorder->events, ElementsAre("SdkInited:1"));
    StandIn_FireNetworkReady();
    ASSERT_TRUE(Drain());
    // Even after a new start-up the second report counts for nothing.
    app->Uninitialize();
    EXPECT_TRUE(app->Initialize(L"", true));
    StandIn_FireNetworkReady();
    ASSERT_TRUE(Drain());
    // The recorder is not cleared anywhere in this test. One entry at the end therefore means that
    // neither the repeated report nor the one after the new start added anything.
    EXPECT_THAT(recorder->events, ElementsAre("SdkInited:1"));
}

// Key and secret are used as a pair. A given key with an empty secret is dropped as well, since
// mixing it with the other half of the built-in pair could not authenticate.
TEST_F(MeetingSdkTest, SdkAuthUsesTheBuiltInPairTogetherWhenEitherHalfIsMissing)
{
    InitSdk();
    const std::string builtIn = "\"Wn4PqRz8TkLmVx2YcHb7JsDf9GaEu3NrKt6Q\", \"Bv2MxQp7LzRk9TwNc4HjYs8DfGu3AeKn6PrW\"";
    struct Case {
        std::wstring key, secret;
        std::string sent;
    } cases[] = {
        {L"key-1", L"secret-1", "\"key-1\", \"secret-1\""},
        {L"", L"secret-1", builtIn},
        {L"key-1", L"", builtIn},
        {L"", L"", builtIn},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that ElementsAre sees the one auth call of that row.
        StandIn_ClearCallLog();
        EXPECT_TRUE(app->SDKAuth(c.key, c.secret));
        EXPECT_THAT(CallsOf({"auth.2"}), ElementsAre("auth.2(" + c.sent + ")")) << c.sent;
    }
}

TEST_F(MeetingSdkTest, BuiltInKeyPairComesFromTheSettingsAndIsNeverLogged)
{
    const std::string logPath = Utility::initLog();
    ASSERT_FALSE(logPath.empty());
    InitSdk();
    EXPECT_TRUE(app->SDKAuth(L"", L""));
    // The settings are written after a first SDKAuth has already used the defaults. That the next
    // call sends the new values shows they are read at each call and not kept from the first.
    Utility::setValue<std::string>(MeetingAppEventWin::kAppKeySetting, "configured-key");
    Utility::setValue<std::string>(MeetingAppEventWin::kAppSecretSetting, "configured-secret");
    StandIn_ClearCallLog();
    // A secret without a key counts as a missing pair, so the x must not appear in the call.
    EXPECT_TRUE(app->SDKAuth(L"", L"x"));
    EXPECT_THAT(CallsOf({"auth.2"}), ElementsAre("auth.2(\"configured-key\", \"configured-secret\")"));

    const std::string text = ReadText(logPath);
    // This entry proves that the log was written and read; without it the absence checks below
    // would pass on an empty file.
    EXPECT_NE(text.find("SDKAuth Completed!"), std::string::npos);
    EXPECT_EQ(text.find("Wn4PqRz8"), std::string::npos);
    EXPECT_EQ(text.find("Bv2MxQp7"), std::string::npos);
    EXPECT_EQ(text.find("configured-secret"), std::string::npos);
}

// Two kinds of failure are kept apart. A call the SDK refuses gives false and no event; a call it
// accepts gives true, and a bad outcome such as 5 then arrives as AuthResult.
TEST_F(MeetingSdkTest, SdkAuthReportsRejectionAndTheLaterOutcome)
{
    InitSdk();
    StandIn_Set("SDKAuth", 1);
    EXPECT_FALSE(app->SDKAuth(L"k", L"s"));
    // The drain gives a wrongly queued event the chance to arrive before the recorder is found
    // empty.
    EXPECT_TRUE(Drain());
    EXPECT_TRUE(recorder->events.empty());
    StandIn_Set("SDKAuth", 0);
    StandIn_Set("AuthResult", 5);
    EXPECT_TRUE(app->SDKAuth(L"k", L"s"));
    EXPECT_TRUE(recorder->events.empty());  // the outcome comes later, by callback
    ASSERT_TRUE(Drain());
    EXPECT_THAT(recorder->events, ElementsAre("AuthResult:5"));
}

TEST_F(MeetingSdkTest, StartJoinPreparesTheMeetingAndJoinsWithTheSignInRecord)
{
    InitSdk();
    // Cleared after InitSdk, so every Create call found below was made by StartJoin itself.
    StandIn_ClearCallLog();
    EXPECT_TRUE(app->StartJoin(SampleLogin()));
    // The expected position is 300 pixels from the right edge and a fifth of the way down, with
    // the fraction cut off: a screen of 1366 by 768 gives 1066 and 153.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // The order matters as much as the calls: the sinks are registered and the windows configured
    // before meeting.2, the join itself, so no callback of the join can come too early to be
    // heard.
    EXPECT_THAT(CallsOf({"Create", "context", "config.", "ui.0", "meeting.", "participants.0", "share.0", "video.0",
                         "recording.0"}),
                ElementsAre("CreateAuthService()", "CreateMeetingService()", "meeting.0(sink)", "participants.0(sink)",
                            "share.0(sink)", "video.0(sink)", "recording.0(sink)", "CreateSettingService()",
                            "context3.4(1)", "context2.4(0)",
                            "config.1(" + std::to_string(width - 300) + ", " +
                                std::to_string(static_cast<int>(height * 0.2)) + ", null, null)",
                            "config.13(1)", "ui.0(sink)",
                            "meeting.2(101, 987654321, null, \"王小明\", \"pw-123\", 0, 1, 0)"));
    EXPECT_EQ(app->GetLoginInfo()->displayName, "王小明");
    EXPECT_EQ(app->GetLoginInfo()->channelNum, "987654321");
}

// Text after the digits is ignored, leading zeros are lost, and a number without leading digits
// becomes 0 and is still sent. Only an empty number is refused, as the next test shows.
TEST_F(MeetingSdkTest, StartJoinReadsTheLeadingDigitsOfTheNumber)
{
    InitSdk();
    StandIn_Set("JoinOutcome", 3);  // each join ends at once, so that the next one is taken
    struct Case {
        std::string number;
        std::string sent;
    } cases[] = {{"12abc", "12"}, {"abc", "0"}, {"0012", "12"}};
    for (const Case& c : cases) {
        StandIn_ClearCallLog();
        EXPECT_TRUE(app->StartJoin(SampleLogin(c.number)));
        const Strings join = CallsOf({"meeting.2"});
        ASSERT_EQ(join.size(), 1u);
        // The comma closes the number in the prefix, so that 12 does not also match 123.
        EXPECT_EQ(join[0].rfind("meeting.2(101, " + c.sent + ",", 0), 0u) << join[0];
        ASSERT_TRUE(Drain());
    }
}

TEST_F(MeetingSdkTest, StartJoinRefusesWhatCannotBeJoined)
{
    // Empty number: nothing touches the SDK.
    InitSdk();
    StandIn_ClearCallLog();
    EXPECT_FALSE(app->StartJoin(SampleLogin("")));
    EXPECT_TRUE(Calls().empty());
    // A rejected join call.
    StandIn_Set("Join", 1);
    EXPECT_FALSE(app->StartJoin(SampleLogin()));
    // The log was empty after the first attempt, so this one call belongs to the second: the SDK
    // was asked, and its refusal became the false result.
    EXPECT_EQ(CallsOf({"meeting.2"}).size(), 1u);
}

TEST_F(MeetingSdkTest, StartJoinWithoutTheServicesReportsFailureInsteadOfSuccess)
{
    // Not initialised.
    EXPECT_FALSE(app->StartJoin(SampleLogin()));
    // Initialised, but the auth or the meeting service cannot be made.
    for (const char* missing : {"AuthService", "MeetingService"}) {
        SCOPED_TRACE(missing);
        // The recorder was built on a raw pointer to app, so it goes before that object is
        // replaced, and a new one is made for the new app.
        recorder.reset();
        app->Uninitialize();
        StandIn_Reset();
        app = std::make_unique<MeetingAppEventWin>();
        recorder = std::make_unique<EventRecorder>(app.get());
        // Set after the reset and before InitSdk, so the service is missing from the first moment
        // the wrapper could ask for it.
        StandIn_Set(missing, 0);
        InitSdk();
        EXPECT_FALSE(app->StartJoin(SampleLogin()));
        EXPECT_TRUE(CallsOf({"meeting.2"}).empty());
    }
}

// The setting service is optional, unlike the auth and meeting services of the test above: without
// it the window set-up is skipped, and the join is still sent.
TEST_F(MeetingSdkTest, StartJoinWithoutSettingServiceJoinsWithoutWindowSetUp)
{
    StandIn_Set("SettingService", 0);
    InitSdk();
    EXPECT_TRUE(app->StartJoin(SampleLogin()));
    EXPECT_TRUE(CallsOf({"config.", "context", "ui.0"}).empty());
    EXPECT_EQ(CallsOf({"meeting.2"}).size(), 1u);
}

// Mind the return value: true when there was nothing to shut down, false after a real shut-down.
TEST_F(MeetingSdkTest, UninitializeDestroysTheServicesInOrderAndAllowsANewStart)
{
    EXPECT_TRUE(app->Uninitialize());  // not initialised: nothing to do
    EXPECT_TRUE(Calls().empty());
    EnterMeeting();
    StandIn_ClearCallLog();
    EXPECT_FALSE(app->Uninitialize());
    // CleanUPSDK comes last, once the service objects have been handed back.
    EXPECT_THAT(CallsOf({"Destroy", "CleanUPSDK"}),
                ElementsAre("DestroyAuthService(object)", "DestroySettingService(object)",
                            "DestroyMeetingService(object)", "CleanUPSDK()"));
    EXPECT_EQ(StandIn_MeetingWindow(), nullptr);
    EXPECT_FALSE(app->GetReadyFlag());

    // A new start fetches every object anew and joins again.
    recorder->Clear();
    EnterMeeting();
    EXPECT_TRUE(recorder->Has("MeetingInfo"));
    // The first meeting's window is gone by now, so a match means that the payload comes from the
    // second meeting and not from a pointer kept across the shut-down.
    EXPECT_EQ(recorder->infoFirst, StandIn_MeetingWindow());
}

TEST_F(MeetingSdkTest, InstanceIsOneObjectForTheProcess)
{
    MeetingApp* first = MeetingApp::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MeetingApp::GetInstance(), first);
    // The process-wide object must be of the derived type with the events; dynamic_cast gives null
    // for any other.
    EXPECT_NE(dynamic_cast<MeetingAppEventWin*>(first), nullptr);
    MeetingApp::ReleaseInstance();
}

}  // namespace meeting_sdk_tests
