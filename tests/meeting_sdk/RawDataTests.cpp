// Raw recording: a recording-started report attaches one renderer to the participant
// who joined last and subscribes the raw audio; a stopped report takes both down.
#include "tests/meeting_sdk/MeetingSdkTestEnv.h"
#include "ui_framework/core/UiThread.h"

namespace meeting_sdk_tests {

using ::testing::ElementsAre;

TEST_F(MeetingSdkTest, RecordingStartThenStopSubscribesTheLastJoinedUserAndTheAudio)
{
    EnterMeeting();
    unsigned int joined[] = {11, 12, 13};
    StandIn_FireUserJoin(joined, 2);
    StandIn_FireUserJoin(joined + 2, 1);
    ASSERT_TRUE(Drain());
    StandIn_ClearCallLog();
    StandIn_FireRecordingStatus(0);
    ASSERT_TRUE(Drain());
    EXPECT_THAT(Calls(), ElementsAre("createRenderer(sink)", "renderer.1(13, 1)", "GetAudioRawdataHelper()",
                                     "audio.1(sink)"));
    EXPECT_EQ(StandIn_LiveRenderers(), 1);
    EXPECT_EQ(StandIn_RendererUser(), 13u);
    EXPECT_TRUE(StandIn_AudioSubscribed());
    StandIn_FireRawFrame(640, 360, 13);  // diagnostics only
    StandIn_FireRawDataStatus(1);
    ASSERT_TRUE(Drain());

    StandIn_ClearCallLog();
    StandIn_FireRecordingStatus(1);
    ASSERT_TRUE(Drain());
    EXPECT_THAT(Calls(), ElementsAre("destroyRenderer(renderer)", "GetAudioRawdataHelper()", "audio.2()"));
    EXPECT_EQ(StandIn_LiveRenderers(), 0);
    EXPECT_FALSE(StandIn_AudioSubscribed());
}

TEST_F(MeetingSdkTest, RecordingStartBeforeAnyoneJoinedSubscribesUserZero)
{
    EnterMeeting();
    StandIn_FireRecordingStatus(0);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(StandIn_LiveRenderers(), 1);
    EXPECT_EQ(StandIn_RendererUser(), 0u);
}

TEST_F(MeetingSdkTest, ASecondRecordingStartDoesNotLeakTheRenderer)
{
    EnterMeeting();
    StandIn_FireRecordingStatus(0);
    StandIn_FireRecordingStatus(0);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(StandIn_LiveRenderers(), 1);
    StandIn_FireRecordingStatus(1);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(StandIn_LiveRenderers(), 0);
}

TEST_F(MeetingSdkTest, RecordingWithoutRendererOrAudioHelperSkipsWhatIsMissing)
{
    EnterMeeting();
    StandIn_Set("createRenderer", 1);
    StandIn_Set("AudioHelper", 0);
    StandIn_ClearCallLog();
    StandIn_FireRecordingStatus(0);
    StandIn_FireRecordingStatus(1);
    StandIn_FireRecordingStatus(2);  // any other status does nothing
    ASSERT_TRUE(Drain());
    EXPECT_THAT(Calls(), ElementsAre("createRenderer(sink)", "GetAudioRawdataHelper()", "GetAudioRawdataHelper()"));
    // Without a renderer the audio is still subscribed.
    StandIn_Set("AudioHelper", 1);
    StandIn_ClearCallLog();
    StandIn_FireRecordingStatus(0);
    ASSERT_TRUE(Drain());
    EXPECT_THAT(Calls(), ElementsAre("createRenderer(sink)", "GetAudioRawdataHelper()", "audio.1(sink)"));
}

// An SDK may deliver raw frames from a thread of its own. The callbacks only write a
// line: the program goes on (the UI thread's assertion is on in every build).
TEST_F(MeetingSdkTest, RawFramesFromAWorkerThreadLeaveTheProgramRunning)
{
    SkinUI::BindUiThread();  // this thread is the UI thread, as in the program
    ASSERT_TRUE(SkinUI::IsUiThread());
    EnterMeeting();
    StandIn_FireRecordingStatus(0);
    ASSERT_TRUE(Drain());
    ASSERT_EQ(StandIn_LiveRenderers(), 1);
    StandIn_Set("RawFramesOnWorker", 1);
    for (unsigned int i = 0; i < 20; ++i)
        StandIn_FireRawFrame(640, 360, i);
    StandIn_FireRawDataStatus(1);
    EXPECT_EQ(StandIn_PendingCallbacks(), 0);  // delivered on the worker, not queued here
}

TEST_F(MeetingSdkTest, ShutDownReleasesALiveRenderer)
{
    EnterMeeting();
    StandIn_FireRecordingStatus(0);
    ASSERT_TRUE(Drain());
    ASSERT_EQ(StandIn_LiveRenderers(), 1);
    app->Uninitialize();
    EXPECT_EQ(StandIn_LiveRenderers(), 0);
}

}  // namespace meeting_sdk_tests
