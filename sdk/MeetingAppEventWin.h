#pragma once
#include <string>

#include "sdk/MeetingAppEvent.h"
#include "sdk/zoom_sdk_interface.h"

// The meeting wrapper's concrete class: start-up, authentication, join and shut-down
// of the meeting SDK, the SDK's fourteen event interfaces turned into the event sources
// of MeetingApp, virtual backgrounds, in-meeting operations and raw recording. The SDK
// objects are borrowed from the SDK and fetched lazily; only Uninitialize destroys the
// services. UI thread only: the SDK calls back on the thread that initialised it.
//
// The sources are split by concern: MeetingAppEventWin.cpp (start-up, join, getters),
// MeetingAppEventWinEvents.cpp (callbacks), MeetingAppEventWinBackgrounds.cpp,
// MeetingAppEventWinOperations.cpp and MeetingAppEventWinRawData.cpp.
class MeetingAppEventWin : public MeetingAppEvent,
                           public ZOOMSDK::IAuthServiceEvent,
                           public ZOOMSDK::IMeetingServiceEvent,
                           public ZOOMSDK::IMeetingChatCtrlEvent,
                           public ZOOMSDK::IMeetingVideoCtrlEvent,
                           public ZOOMSDK::IMeetingShareCtrlEvent,
                           public ZOOMSDK::IDirectShareServiceHelperEvent,
                           public ZOOMSDK::IMeetingParticipantsCtrlEvent,
                           public ZOOMSDK::IClosedCaptionControllerEvent,
                           public ZOOMSDK::INetworkConnectionHandler,
                           public ZOOMSDK::IVirtualBGSettingContextEvent,
                           public ZOOMSDK::IMeetingRecordingCtrlEvent,
                           public ZOOMSDK::IMeetingUIControllerEvent,
                           public ZOOMSDK::IZoomSDKRendererDelegate,
                           public ZOOMSDK::IZoomSDKAudioRawDataDelegate {
public:
    // Settings keys of the application key pair used when the back end gives none.
    static constexpr const char* kAppKeySetting = "SdkAppKey";
    static constexpr const char* kAppSecretSetting = "SdkAppSecret";
    // The meeting vendor's web domain, used when Initialize gets an empty domain.
    static constexpr const wchar_t* kDefaultWebDomain = L"https://zoom.us";

    // Public so that tests can make instances of their own; the program uses
    // MeetingApp::GetInstance.
    MeetingAppEventWin();
    ~MeetingAppEventWin() override;

    // MeetingApp
    bool GetReadyFlag() override { return readyFlag; }
    bool Initialize(std::wstring domain, bool waitForNetwork) override;
    bool Uninitialize() override;
    bool SDKAuth(std::wstring appKey, std::wstring appSecret) override;
    bool StartJoin(const LoginInfo& info) override;
    bool LeaveMeeting() override;
    std::string GetSelfUserId() override;
    std::string GetMeetingPassword() override;
    std::string GetMeetingTopic() override;
    std::string GetMeetingNumber() override;
    bool ApplyBlurBg(std::string mode) override;
    bool AddBgImg(std::string path) override;
    bool SetBGImg(std::string path, bool saveCurrent) override;
    bool RemoveBgImg(std::string path) override;
    bool SetMeetingOption(bool enable) override;
    bool GetMeetingOption() override;
    bool ShowMeetingUiOption(bool show) override;
    bool SwitchSelfVideo(bool closeCamera) override;
    bool SaveCurrentBg(std::string path) override;
    bool SendChatToUser(std::string text, unsigned int userId) override;
    bool SaveShowNoVideoUser() override;
    bool UiControllerCommandA() override;
    bool UiControllerCommandB() override;
    bool ShowSharingAppSelectWnd() override;
    bool SetHardwareEncode(bool enable) override;
    bool SetShareFpsLimit(int value) override;
    bool StartScreenShare(std::wstring screenId) override;
    bool EnableShareCompatibleMode(bool enable) override;
    bool IsShareCompatibleMode() override;
    bool StartRawRecording() override;
    bool StopRawRecording() override;

    // SDK callbacks (UI thread).
    void OnAuthResult(ZOOMSDK::AuthResult result) override;
    void OnLogout() override {}
    void onMeetingStatusChanged(ZOOMSDK::MeetingStatus status, int result) override;
    void onMeetingStatisticsWarning(int) override {}
    void onChatMessage(unsigned int, const wchar_t*) override {}
    void OnUserVideoStatus(unsigned int userId, ZOOMSDK::VideoStatus status) override;
    void OnSpotlightChanged(unsigned int) override {}
    void OnShareStatus(ZOOMSDK::ShareStatus status, unsigned int userId) override;
    void OnShareContent(ZOOMSDK::ShareInfo& info) override;
    void OnDirectShareStatus(int) override {}
    void OnUserJoin(ZOOMSDK::IList<unsigned int>* userIds) override;
    void OnUserLeft(ZOOMSDK::IList<unsigned int>*) override {}
    void OnUserNameChanged(unsigned int userId, const wchar_t* userName) override;
    void OnCaptionReceived(const wchar_t*) override {}
    void OnNetworkReady() override;
    void OnNetworkLost() override {}
    void OnVBImageEvent() override;
    void OnVBImageListChanged() override {}
    void OnSelectedVBImageChanged() override;
    void onRecordingStatus(ZOOMSDK::RecordingStatus status) override;
    void OnMeetingWindowMoved() override {}
    void OnStartShareBtnClicked() override;
    void onRawDataFrameReceived(ZOOMSDK::YUVRawDataI420* frame) override;
    void onRawDataStatusChanged(int status) override;
    void onRendererBeDestroyed() override {}
    void onMixedAudioRawDataReceived(const char*, unsigned int) override {}
    void onOneWayAudioRawDataReceived(const char*, unsigned int, unsigned int) override {}

    // The bare file name of a path: after the last "/" or "\", without the extension;
    // empty when the path has no separator. Backgrounds are matched by it.
    static std::string BareFileName(const std::string& path);

private:
    ZOOMSDK::IAuthService* GetAuthService();
    ZOOMSDK::IMeetingService* GetMeetingService();
    ZOOMSDK::ISettingService* GetSettingService();
    ZOOMSDK::INetworkConnectionHelper* GetNetworkHelper();
    ZOOMSDK::IMeetingChatController* GetChatController();
    ZOOMSDK::IMeetingParticipantsController* GetParticipantsController();
    ZOOMSDK::IMeetingShareController* GetShareController();
    ZOOMSDK::IMeetingVideoController* GetVideoController();
    ZOOMSDK::IMeetingRecordingController* GetRecordingController();
    ZOOMSDK::IVirtualBGSettingContext* GetVirtualBgSettings();
    ZOOMSDK::IMeetingUIController* GetUIController();
    // The background context and its current list; false (both null) when either is missing.
    bool GetBackgroundList(ZOOMSDK::IVirtualBGSettingContext** context, ZOOMSDK::IVirtualBGImageList** list);
    void ForgetSdkObjects();

    ZOOMSDK::IMeetingChatController* chatController = nullptr;
    ZOOMSDK::IMeetingParticipantsController* participantsController = nullptr;
    ZOOMSDK::IMeetingShareController* shareController = nullptr;
    bool readyFlag = false;
    ZOOMSDK::IMeetingVideoController* videoController = nullptr;
    ZOOMSDK::IAuthService* authService = nullptr;
    ZOOMSDK::IMeetingService* meetingService = nullptr;
    ZOOMSDK::INetworkConnectionHelper* networkHelper = nullptr;
    ZOOMSDK::ISettingService* settingService = nullptr;
    ZOOMSDK::IVirtualBGSettingContext* vbSettings = nullptr;
    ZOOMSDK::IMeetingRecordingController* recordingController = nullptr;
    ZOOMSDK::IMeetingUIController* uiController = nullptr;
    ZOOMSDK::IZoomSDKRenderer* renderer = nullptr;
    unsigned int lastJoinedUserId = 0;
};
