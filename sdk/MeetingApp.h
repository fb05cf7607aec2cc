#pragma once
#include <string>

#include "ui_framework/core/CDelegateChain.h"

struct LoginInfo;

// The program's one object between its windows and the meeting SDK: an abstract
// interface that owns the fourteen event sources the windows subscribe to. The only
// concrete class is MeetingAppEventWin. One instance per process, made on first use
// (on the UI thread, by the login window); it outlives the application object (and
// with it the kernel and the services): the process-wide owner releases it last,
// after WinMain has returned. Events fire on the UI thread (the thread that
// initialised the SDK); payloads are valid only while the chain fires.
class MeetingApp {
public:
    static MeetingApp* GetInstance();
    // Deletes the instance when it exists. Called once at process exit by its owner.
    static void ReleaseInstance();

    MeetingApp(const MeetingApp&) = delete;
    MeetingApp& operator=(const MeetingApp&) = delete;

    // Event sources, in this order (payloads as the wrapper's event handlers document).
    CDelegateChain SdkInitedEvent;               // bool*: the SDK started
    CDelegateChain AuthResultEvent;              // 32-bit authentication result*, 0 = success
    CDelegateChain InMeetingEvent;               // bool* true: the meeting was entered
    CDelegateChain MeetingEndedEvent;            // 32-bit end reason* (2 host ended, 4 no attendee)
    CDelegateChain JoinFailedEvent;              // 32-bit failure code*, or null (other end reasons)
    CDelegateChain MeetingInfoEvent;             // HWND[2]*: first and second view; the first is
                                                 // the meeting window
    CDelegateChain SelfShareChangedEvent;        // std::map<std::string, void*>*
    CDelegateChain ShareContentEvent;            // std::string*: the shared target
    CDelegateChain SelfNameChangedEvent;         // std::wstring*: the own new name
    CDelegateChain SelfVideoChangedEvent;        // bool*: own video on
    CDelegateChain SelectedVBImageChangedEvent;  // 32-bit value 3*
    CDelegateChain VirtualBgEvent;               // null
    CDelegateChain UserJoinedEvent;              // 32-bit participant ID* (not fired)
    CDelegateChain StartShareClickedEvent;       // null

    virtual bool GetReadyFlag() = 0;
    virtual bool Initialize(std::wstring domain, bool waitForNetwork) = 0;
    virtual bool Uninitialize() = 0;
    virtual bool SDKAuth(std::wstring appKey, std::wstring appSecret) = 0;
    virtual bool StartJoin(const LoginInfo& info) = 0;
    virtual bool LeaveMeeting() = 0;
    virtual LoginInfo* GetLoginInfo() = 0;
    virtual std::string GetSelfUserId() = 0;
    virtual std::string GetMeetingPassword() = 0;
    virtual std::string GetMeetingTopic() = 0;
    virtual std::string GetMeetingNumber() = 0;
    virtual bool ApplyBlurBg(std::string mode) = 0;
    virtual bool AddBgImg(std::string path) = 0;
    virtual bool SetBGImg(std::string path, bool saveCurrent) = 0;
    virtual bool RemoveBgImg(std::string path) = 0;
    virtual bool SetMeetingOption(bool enable) = 0;
    virtual bool GetMeetingOption() = 0;
    virtual bool ShowMeetingUiOption(bool show) = 0;
    virtual bool SwitchSelfVideo(bool closeCamera) = 0;
    virtual bool SaveCurrentBg(std::string path) = 0;
    virtual bool SendChatToUser(std::string text, unsigned int userId) = 0;
    virtual bool SaveShowNoVideoUser() = 0;
    virtual bool UiControllerCommandA() = 0;
    virtual bool UiControllerCommandB() = 0;
    virtual bool ShowSharingAppSelectWnd() = 0;
    virtual bool SetHardwareEncode(bool enable) = 0;
    virtual bool SetShareFpsLimit(int value) = 0;
    virtual bool StartScreenShare(std::wstring screenId) = 0;
    virtual bool EnableShareCompatibleMode(bool enable) = 0;
    virtual bool IsShareCompatibleMode() = 0;
    virtual bool StartRawRecording() = 0;
    virtual bool StopRawRecording() = 0;
    virtual ~MeetingApp();

protected:
    MeetingApp();
};
