#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/UiDelegate.h"
#include "ui_framework/core/CDelegate.h"
#include "meeting/CountdownState.h"
#include "meeting/WebWindow.h"
#include "meeting/WorkPanel.h"
#include "services/LoginResult.h"
#include "windows/MeetingCompanion.h"
#include "windows/WindowRef.h"

class LoginUI;
class MeetingDetailUI;
class MeetingHintUI;
class MeetingWelcomeUI;
class TallowickUI;
class WorkPanel;

// The in-meeting companion: takes over (subclasses) the meeting SDK's meeting window
// for as long as the meeting runs, keeps the product's title on it, lays the web panel
// beside the meeting's content, opens its own small windows, answers the page's
// commands, follows the meeting's and the room service's events and drives the
// countdown overlay. The meeting window stays the SDK's: its timers and messages pass
// on untouched, and the companion's own timers and messages (WM_APP + 3000 .. 3006) go
// to a hidden window of its own (GetCompanionWindow). Made by the login window when the
// meeting is entered; deletes itself when the meeting window is destroyed or, should
// the SDK keep that window, when the meeting's end is reported, after telling the login
// window (LoginUI::DoLeave). Child windows are held by handles that read null once
// those windows are gone. UI thread only.
//
// Sources: MeetingWarp.cpp (start, layout, messages, end), MeetingWarpEvents.cpp (the
// meeting's and the room's events), MeetingWarpCommands.cpp (page commands and calls),
// MeetingWarpCountdown.cpp (countdown, keep times and the overlay).
class MeetingWarp : public MeetingCompanion, public IWorkPanelOwner, public ICountdownHost {
public:
    static constexpr const wchar_t* kAppTitle = L"翠岭星桥";
    static constexpr UINT_PTR kCountdownTimer = 1;  // every 1000 ms while a share counts down
    static constexpr UINT_PTR kKeepTimeTimer = 2;   // every 5000 ms
    static constexpr int kPageLoadRetries = 10;     // failed page loads reloaded per run

    MeetingWarp(HWND meetingWindow, LoginUI* login, bool loginOk, std::string webUrl);
    ~MeetingWarp() override;

    // The maker the login window uses (registered at start-up).
    static MeetingCompanion* Create(HWND meetingWindow, LoginUI* login, bool loginOk,
                                    const std::string& meetingInfoUrl);

    LPCWSTR GetWndClassName() const override { return L"MeetingWarp"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hwnd) override;
    void InitWindow() override;
    void ForgetLoginWindow() override { m_pLoginUI = nullptr; }
    // Lets go of the meeting window (which may live on) and ends as at its destruction.
    void EndCompanion() override;

    // The hidden window that takes the companion's own timers and messages.
    HWND GetCompanionWindow() const;

    // IWorkPanelOwner
    HWND GetOwnerWindow() const override { return GetCompanionWindow(); }
    void OnWorkPanelGone(WorkPanel* panel) override;
    HWND GetContentPanelWindow() const override { return m_hContentLeftPanel; }
    HWND GetControlBarWindow() const override { return m_hControlPanel; }
    WebWindow* GetWebPanelWindow() const override { return m_pWebWindow.Get(); }

    // ICountdownHost
    bool IsOverlayVisible() override;
    void SendCountdown(const std::string& text) override;
    RoomSettings GetRoomSettings() override;

    // Layout and the web panel.
    void LayoutWebPanel();
    void ShowWebPanel(bool show);

    // Meeting wrapper events (UI thread). The meeting is over: the end follows at once
    // through the companion's window (not inside the SDK's callback).
    bool OnMeetingOver(void* param);
    bool OnSelfNameChanged(void* param);
    bool OnSelfShareChanged(void* param);
    bool OnSelfVideoChanged(void* param);
    bool OnSelectedVBImageChanged(void* param);
    bool OnVirtualBgEvent(void* param);
    bool OnUserJoined(void* param);
    bool onShareContentNotification(void* param);
    bool onStartShareBtnClicked(void* param);
    // Room service events, taken on the UI thread (UI delegates).
    bool OnGetAgendaResult(void* param);
    bool OnAddBgImg(void* param);
    bool OnDownloadBgFinish(void* param);
    // Web panel events.
    bool OnJsCall(void* param);
    bool OnLoadDone(void* param);

    bool ShowSharingAppSelectWnd(void* param);
    void SelfShareStateChanged(bool started);

    // Countdown (seconds) and keep times.
    void SetSpeakerTime(int seconds);
    void ResetCountdownTime(int seconds);
    bool OnTallowickCall(WPARAM wParam, LPARAM lParam);
    bool SaveKeepTimes();
    // One pipe message to the overlay; true when it was written.
    bool sendCountdown(std::string message);

    // The page: its address with the viewer's query, its local storage, and the preset
    // backgrounds beside the program.
    std::string getUrlWithQuery(std::string address) const;
    void setLocalStorage();
    bool addPreBackground();

    // Read by tests and by the login window.
    bool IsInited() const { return m_bInited; }
    bool IsLoginOk() const { return m_bLoginOk; }
    const std::string& GetWebUrl() const { return m_sWebUrl; }
    HWND GetContentLeftPanel() const { return m_hContentLeftPanel; }
    HWND GetControlPanel() const { return m_hControlPanel; }
    int GetWebPanelWidth() const { return m_nWebPanelWidth; }
    LoginUI* GetLoginWindow() const { return m_pLoginUI; }
    WorkPanel* GetWorkPanel() const { return m_pWorkPanel; }
    WebWindow* GetWebWindow() const { return m_pWebWindow.Get(); }
    WebWindow* GetDialogWindow() const { return m_pDialogWnd.Get(); }
    TallowickUI* GetCountdownWindow() const;
    MeetingDetailUI* GetDetailWindow() const;
    MeetingHintUI* GetHintWindow() const;
    CountdownState& Countdown() { return m_countdown; }
    const std::string& GetVbgPath() const { return m_sVbgPath; }
    int GetSpeakerTime() const { return m_countdown.SpeakerTime(); }
    int GetRemaining() const { return m_countdown.Remaining(); }
    bool IsVbgApplied() const { return m_bVbgApplied; }
    bool IsVideoOn() const { return m_bVideoOn; }
    bool IsShareClicked() const { return m_bShareClicked; }
    bool IsSharing() const { return m_bSharing; }
    bool IsAgendaOpen() const { return m_bAgendaOpen; }
    // The meeting window being accompanied (null while none).
    static HWND MeetingWindow();

    // Pure rules of InitWindow.
    // Display adapters in the adapter text: "[0]", then "[1]"; the count stops at the first miss.
    static int CountAdapters(const std::string& gpuText);
    // The share frame-rate limit for these screens (width, height): the HD value when
    // any screen is higher than 1080 pixels.
    static int ShareFpsLimit(const LoginResult& result, const std::vector<POINT>& screens);
    // The file the room image of background mode 1 is looked up under (the name the
    // room service stores the download under).
    static std::string RoomBackgroundFile(const std::string& bgUrl);

    // What the companion asks of the machine and of the overlay; tests replace parts.
    struct Environment {
        std::function<std::string()> gpu;                        // Utility::getGPU
        std::function<std::vector<POINT>()> screens;             // Utility::getScreenPixel
        std::function<std::vector<std::wstring>()> monitors;     // Utility::getMonitorId
        std::function<std::wstring()> displayDevice;             // Utility::getDisplayDeviceName
        std::function<bool(const std::string&)> sendToOverlay;   // SendCountdownMessage
        std::function<void(const struct OverlayLaunch&)> launchOverlay;  // StartOverlayLauncher
        std::function<bool()> overlayVisible;                    // IsOverlayVisible
        std::function<bool()> overlayRunning;                    // IsOverlayRunning
        std::function<bool()> overlayListening;                  // IsOverlayListening
        std::function<void()> altKey;                            // the Alt press of ShowWebPanel
    };
    static Environment DefaultEnvironment();
    // Null restores the defaults. Only members that are set replace the defaults.
    static void SetEnvironmentForTesting(const Environment* environment);

private:
    class OwnWindow;
    // The companion's own timers and messages (see the message table in MeetingWarp.cpp).
    LRESULT OnOwnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void SubscribeEvents();
    void UnsubscribeEvents();
    void OpenCompanionWindows();
    void OpenWelcomeBanner();
    void PlaceContentPanel();
    void ApplyRoomBackground(const LoginResult& result);
    void ApplyEncodingRules(const LoginResult& result);
    void CloseChildWindows();
    // Takes every window of the companion off the screen at once (the end).
    void HideOwnWindows();
    void CloseAgendaWindow();
    void OpenHint(const std::string& title, const std::string& content, const std::string& position, int seconds);
    void OpenDialog(const std::string& url, const std::string& position, int width, int height);
    void CloseDialog();
    void CallPage(const char* function, const nlohmann::json& value);
    // The companion's end: this meeting's overlay ends (the next meeting starts its own,
    // with its settings).
    void CloseOverlay();
    // "start:<seconds left>:<target>" to the overlay; true when it was written.
    bool SendShareStart();

    std::unique_ptr<OwnWindow> m_ownWindow;
    HWND m_hContentLeftPanel = nullptr;
    HWND m_hControlPanel = nullptr;
    int m_nWebPanelWidth = 400;
    WebWindowRef m_pWebWindow;  // the web panel window; deletes itself
    // Goes with the content panel it subclasses (and tells so); freed here when the
    // companion ends first or it never found a panel.
    WorkPanel* m_pWorkPanel = nullptr;
    LoginUI* m_pLoginUI = nullptr;
    std::string m_sWebUrl;
    // The small windows free themselves when their native windows go; the handles
    // read null from then on.
    WindowRef<MeetingDetailUI> m_pDetailWnd;
    WindowRef<TallowickUI> m_pCountdownWnd;
    WindowRef<MeetingHintUI> m_pHintWnd;
    WindowRef<MeetingWelcomeUI> m_pWelcomeWnd;  // closes itself after a few seconds
    WebWindowRef m_pDialogWnd;  // the page's web dialog; deletes itself
    bool m_bAgendaOpen = false;  // the agenda window's modal loop runs
    std::string m_sVbgPath;
    bool m_bInited = false;
    // Speaker time, remaining seconds, the banner and time-out box, keep times.
    CountdownState m_countdown{*this};
    bool m_bLoginOk = false;
    bool m_bVbgApplied = false;
    bool m_bVideoOn = false;
    bool m_bShareClicked = false;
    bool m_bSharing = false;
    // A start went to the overlay (or was tried) and no close since: the overlay may be
    // following a share of this meeting, anyone's.
    bool m_bOverlayStarted = false;
    // The share's start could not be written (the overlay did not listen yet): it is
    // sent again on a countdown tick at which the overlay's pipe takes a client, until
    // one is written or the share ends. Its target is kept; the seconds are those that
    // remain then.
    bool m_bStartUnsent = false;
    std::string m_sStartTarget;
    bool m_bSubscribed = false;
    // Last member: ends first, so queued room events and the agenda road see the end.
    UiLifetime m_lifetime;
};
