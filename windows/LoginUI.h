#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kernel/UiDelegate.h"
#include "services/LoginInfo.h"
#include "services/VersionInfo.h"
#include "utils/Version.h"
#include "windows/BaseWindow.h"
#include "windows/SupportProbe.h"

namespace SkinUI {
class CButtonUI;
class CCheckBoxUI;
class CControlUI;
class CEditUI;
class CHorizontalLayoutUI;
class COptionUI;
class CVerticalLayoutUI;
}  // namespace SkinUI
class EditComboxUI;
class GifLoadingUI;
class LoginSettingUI;
class MeetingCompanion;
class LoginPhoneUI;
class UpdateUI;

// The login window: the first window of the process and the root of its life. It holds
// the meeting sign-in page (number, admin password in broadcast mode, name, join
// switches) and the phone sign-in page, takes a join link from the command line, shows
// the loading state while it waits for the back end, and ends the message loop when it
// is destroyed. Made with new by App::Run; from the moment its native window exists it
// owns itself and is deleted in OnFinalMessage. UI thread only: service events that
// fire on pool workers reach it through UI delegates, all removed when it goes.
class LoginUI : public BaseWindow {
public:
    static constexpr const wchar_t* kTitle = L"翠岭星桥登录";
    static constexpr const char* kClientVersion = kBrisvaneVersion;

    // The window's own messages.
    static constexpr UINT WM_SET_LOAD_STATUS = WM_APP + 3007;          // wParam != 0: loading
    static constexpr UINT WM_OPEN_PHONE_LOGIN_WINDOW = WM_APP + 3008;
    static constexpr UINT WM_INIT_SDK = WM_APP + 3009;
    static constexpr UINT WM_CLOSE_UPDATE_WINDOW = WM_APP + 3010;
    static constexpr UINT WM_APPLY_LOGIN_SETTING = WM_APP + 3011;
    static constexpr UINT WM_SUPPORT_URL_PROBED = WM_APP + 3012;
    // The display adapters' query has answered: the machine description is written.
    static constexpr UINT WM_ADAPTERS_QUERIED = WM_APP + 3013;

    // Prompt and entered-text colours of the sign-in edits.
    static constexpr DWORD kPromptColor = 0xFFB0B0B0;
    static constexpr DWORD kEnteredColor = 0xFF000000;
    // Digits kept of a meeting or phone number.
    static constexpr size_t kMaxNumberDigits = 11;

    LoginUI();
    ~LoginUI() override;

    LPCWSTR GetWndClassName() const override;
    CUiString GetLayoutFileName() override;
    void InitWindow() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT HandleDefaultKey(WPARAM key) override;

    // ---- The sign-in form ----
    // Black for an edit that holds an entry; its prompt in grey when it holds none.
    void colorfulEdit(SkinUI::CControlUI* control);
    // Regroups a number edit's digits as typed (3-3-4, or 3-4-4 for eleven digits);
    // a change of the digits rebuilds the text from them alone.
    void inputMeetingNumber(std::wstring text, SkinUI::CControlUI* edit);
    std::wstring takeNumberID(std::wstring text, SkinUI::CControlUI* edit);
    // Handler of the history drop-down: the event data is the chosen number (wide).
    bool OnSelectedHistory(void* data);
    // Copies the form into the login record.
    void SetLoginInfo();
    void UpdateDisplayName(const std::string& utf8Name);
    void VisibleLoginPage(bool show);
    void ShowLoginMode(int mode);
    LoginInfo* GetLoginInfo() { return &loginInfo; }
    // The entered text of an edit (empty: it shows its prompt).
    std::wstring EnteredText(SkinUI::CControlUI* edit) const;

    // ---- Loading state ----
    void setLoadStatus(bool loading);

    // ---- Join link ----
    // What a command line carries after "velmora://": found tells that the link is
    // there, complete that it holds a number of 1 to 11 digits, a name and a password.
    struct JoinLink {
        bool found = false;
        bool complete = false;
        std::wstring number;  // as cut from the link (blanks kept)
        std::wstring name;
        std::wstring password;
    };
    // Decodes the link (percent-escapes as UTF-8) and cuts its fields; a name or
    // password longer than the given limits (in UTF-16 units) is cut to them, never
    // inside a surrogate pair.
    static JoinLink ParseJoinLink(const std::wstring& commandLine, size_t maxName, size_t maxPassword);

    // ---- Steps that the start-up sequence and the phone road complete ----
    // A join the user asked for: dropped (false) while another one is pending;
    // otherwise the record is filled (from the form, or by `fill`) and Join runs.
    bool JoinAsAsked(const std::function<void(LoginInfo&)>& fill = nullptr);
    virtual void Join();
    virtual void DoPhoneLogin();
    virtual void DoSendPhoneCode();

    // ---- Service events (UI thread) ----
    virtual bool OnGetZoomKeyResult(void* info);  // nlohmann::json* copy of the key reply
    bool OnLoginResult(void* outcome);     // LoginOutcome*

    bool IsLaunchedByLink() const { return launchedByLink; }
    bool IsDebugMode() const { return debugMode; }
    int GetLogoClicks() const { return logoClicks; }
    GifLoadingUI* GetLoadingWindow() const { return loadingWnd; }
    void SetSendCodeSeconds(int seconds) { sendCodeSeconds = seconds; }
    int GetZoomKeyReplies() const { return zoomKeyReplies; }

    // ---- Service and meeting events: subscribed at start-up, all removed when the ----
    // ---- window goes; each handler runs on the UI thread only (see Subscribe).    ----
    // The meeting window's two views as the wrapper reports them: the handler reads
    // static_cast<HWND*>(data)[0] and [1].
    struct MeetingViews {
        HWND views[2] = {nullptr, nullptr};
        MeetingViews() = default;
        explicit MeetingViews(const HWND& first) : views{first, (&first)[1]} {}
    };
    virtual bool OnNewVersion(void* info);             // VersionInfo*, or null: the check failed
    virtual bool OnIsLatestVersion(void* unused);      // null
    virtual bool OnDownloadFinish(void* path);         // std::string* package path, or null

    // ---- Meeting start-up and status (LoginUIMeeting.cpp) ----
    // The road from the key reply to the join: SDK start-up and authentication, the
    // back-end sign-in and the SDK's join; then the meeting's status events.
    virtual void DoInitSDK();
    virtual bool OnSDKInited(void* ok);        // bool*
    void DoAuthSDK();
    virtual bool OnSDKAuthed(void* result);    // 32-bit authentication result*
    void DoLogin();
    virtual bool OnJoinSuccessed(void* ok);    // bool*
    virtual bool OnInMeeting(void* windows);   // MeetingViews* (HWND[2])
    virtual bool OnJoinFailed(void* code);     // 32-bit failure code*, or null
    virtual bool OnMeetingEnded(void* reason); // 32-bit end reason*
    // The companion window is gone: the login window comes back unless a new join runs.
    void DoLeave();
    int GetSdkState() const { return sdkState; }
    bool IsJoinPending() const { return joinPending; }
    int GetAuthRetries() const { return authRetries; }
    bool IsLoginOk() const { return loginOk; }
    MeetingCompanion* GetMeetingWarp() const { return meetingWarp; }
    const std::wstring& GetSdkDomain() const { return sdkDomain; }
    const SupportProbeBatch& GetProbes() const { return probes; }

protected:
    void OnFinalMessage(HWND hwnd) override;
    // A close of this window held back by a box was dropped: it is no longer asked.
    void OnCloseDropped() override;
    // The process's command line (tests give their own).
    virtual std::wstring CommandLineText();

private:
    void OnWindowInit();
    // Fills the machine description of the login record (once), waiting for the display
    // adapters' query when it has not answered yet.
    void DescribeMachine();
    void ApplyJoinLink();
    void OnLogoClicked();
    void RequestSdkKey();
    void Subscribe();
    void Unsubscribe();
    bool HasEntry(SkinUI::CControlUI* control) const;
    std::wstring PromptOf(SkinUI::CControlUI* control) const;
    void UpdateAdminMask();

    SkinUI::CVerticalLayoutUI* verMeeting = nullptr;
    SkinUI::CVerticalLayoutUI* verPhone = nullptr;
    SkinUI::CHorizontalLayoutUI* optbarLoginType = nullptr;
    SkinUI::CButtonUI* btnJoin = nullptr;
    SkinUI::CButtonUI* btnClose = nullptr;
    SkinUI::CButtonUI* btnMin = nullptr;
    SkinUI::CButtonUI* btnLogin = nullptr;
    SkinUI::CButtonUI* btnPhoneCode = nullptr;
    SkinUI::CButtonUI* btnLogo = nullptr;
    SkinUI::CButtonUI* btnLogoTest = nullptr;
    SkinUI::CCheckBoxUI* checkSetting = nullptr;
    SkinUI::CCheckBoxUI* checkMeetingVbg = nullptr;
    SkinUI::CCheckBoxUI* checkCloseAudio = nullptr;
    SkinUI::CCheckBoxUI* checkCloseCamara = nullptr;
    SkinUI::CCheckBoxUI* editArrow = nullptr;
    SkinUI::CEditUI* editMeetingNumber = nullptr;
    SkinUI::CEditUI* editMeetingPsw = nullptr;
    SkinUI::CEditUI* editAdminPsw = nullptr;
    SkinUI::CEditUI* editDisName = nullptr;
    SkinUI::CEditUI* editPhoneNumber = nullptr;
    SkinUI::CEditUI* editPhoneCode = nullptr;
    SkinUI::COptionUI* optMeeting = nullptr;
    SkinUI::COptionUI* optPhone = nullptr;
    LoginInfo loginInfo;
    bool machineDescribed = false;
    GifLoadingUI* loadingWnd = nullptr;
    std::map<SkinUI::CControlUI*, std::wstring> editTexts;
    bool launchedByLink = false;
    bool debugMode = false;
    bool subscribed = false;
    int logoClicks = 0;
    int sendCodeSeconds = 0;
    int zoomKeyReplies = 0;
    std::string phoneUri;
    std::wstring sdkDomain;
    int isOpenPhoneLogin = 0;

    // ---- Meeting start-up and status (LoginUIMeeting.cpp) ----
    void SubscribeMeeting();
    void UnsubscribeMeeting();
    void OnSupportUrlProbed(WPARAM wParam, LPARAM lParam);
    void AfterSdkInited();
    void ReportInitFailure();
    void ResetAfterMeeting();
    void EndCompanionFirst();
    void DetachFromMeeting();
    void RememberMeeting(const std::string& number, const std::string& topic, const std::string& password);
    // A notice box (title "%[info]", button "%[ok]") owned by this window; false when
    // the window has gone while the box ran (then nothing of it may be touched).
    bool ShowNotice(const std::wstring& text);
    std::wstring appKey;
    std::wstring appSecret;
    SupportProbeBatch probes;
    int sdkState = 0;  // 0 not initialised, 1 initialised, 2 authenticated
    int authRetries = 0;
    bool joinPending = false;
    bool loginOk = false;
    bool initFailureReported = false;
    bool initEventSeen = false;
    // The join of the command line's link has been started (once the SDK was ready).
    bool linkJoinStarted = false;
    // The SDK's first start-up has chosen the start's road (the link's join, the sign-in
    // by the remembered token, or the form): until then a remembered token's sign-in is
    // still to come.
    bool startSignInDecided = false;
    // A phone sign-in was remembered when the window started.
    bool tokenAtStart = false;
    MeetingCompanion* meetingWarp = nullptr;
    // Goes on with a join that waited for an update question (LoginUI::Join).
    void ResumeJoin();
    // ---- Phone sign-in (LoginUIPhone.cpp) ----
public:
    // Timer of the send-code countdown on this window, and the seconds it counts.
    static constexpr UINT_PTR kSendCodeTimerId = 1;
    static constexpr int kSendCodeSeconds = 30;
    void UpdateSendCodeButton();
    virtual bool OnSendPhoneCodeResult(void* result);  // PhoneResult*, UI thread
    virtual bool OnPhoneLoginResult(void* result);     // PhoneResult*, UI thread
    void OpenPhoneLoginWindow();
    bool OnPhoneWindowEvent(void* unused);
    // A close of the phone window has arrived (a box may hold it back meanwhile): while
    // the user is signed in it is the program's close, asked from now on; or it was
    // dropped in the end (a box outlived it), and is no longer asked.
    void OnPhoneWindowCloseArrived(const LoginPhoneUI* window);
    void OnPhoneWindowCloseDropped(const LoginPhoneUI* window);
    // The current phone window (null when none is up) and whether it stands in for
    // this window.
    LoginPhoneUI* GetPhoneWindow() const { return phoneLoginWnd; }
    bool IsPhoneWindowShown() const { return phoneWindowShown; }
    int GetSendCodeSeconds() const { return sendCodeSeconds; }
    // Phone windows replaced or closed whose objects are not freed yet.
    size_t GetRetiredPhoneWindowCount() const { return retiredPhoneWnds.size(); }

private:
    static constexpr UINT WM_FREE_PHONE_WINDOWS = WM_APP + 3290;
    bool HandlePhoneMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void SubscribePhone();
    void UnsubscribePhone();
    bool OnRetiredPhoneWindowEvent(void* unused);
    void RetirePhoneWindow(LoginPhoneUI* window);
    void FreeFinishedPhoneWindows();
    void ReleasePhoneWindows();
    void ShowPhoneBox(const std::wstring& text, const wchar_t* buttonKey, int kind);
    void ShowPhoneWindow(bool show);
    void MirrorLoadStatusToPhoneWindow(bool loading);
    // The send-code reply's handler also hears a failed sign-in by the stored token:
    // what it may show, and whether it may end the loading state, depends on these.
    bool PhonePageShown() const;
    LoginPhoneUI* phoneLoginWnd = nullptr;
    bool phoneWindowShown = false;
    // A phone sign-in the user started waits for its reply (after a success, until its
    // window is open).
    bool phoneSignInPending = false;
    // The start-up's sign-in by the stored token waits for its reply.
    bool tokenSignInPending = false;
    std::vector<LoginPhoneUI*> retiredPhoneWnds;
    // ---- end of phone sign-in ----

    // ---- update prompts (LoginUIUpdate.cpp) ----
public:
    // A meeting runs: its companion window exists.
    bool IsMeetingRunning() const { return meetingWarp != nullptr; }
    // The prompts enable and disable the settings panel's update button; a handler set
    // here hears the same (an empty one is allowed).
    void SetUpdateButtonHandler(std::function<void(bool enabled)> handler);
    // Starts the downloaded installer after checking it; true when it really runs
    // (the window then closes), false after telling the user.
    virtual bool DoUpdaterPackage();
    bool OnUpdateWindowClosed(void* unused);
    bool OnDownloadFailed(void* unused);
    // CBT hooks that rename the system box's OK and Cancel buttons (UI thread).
    static LRESULT CALLBACK UpdateNowCaptionHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK InstallNowCaptionHook(int code, WPARAM wParam, LPARAM lParam);
    UpdateUI* GetUpdateWindow() const { return updateWnd; }
    bool IsVersionCheckDone() const { return versionCheckDone; }
    // The check's answer, or the question about a finished download, waits until the
    // user's window is back and free (see below).
    bool IsUpdateOfferHeld() const { return updateOfferHeld; }
    bool IsInstallQuestionHeld() const { return installQuestionHeld; }
    // A close of this window was asked for: nothing new starts (see OnCloseAsked).
    bool IsCloseAsked() const { return closeAsked; }
    // The settings panel sends the user's own update check (see AnswerIsOvertaken).
    void NoteUserUpdateCheck();
    // The window the user sees (the lesson window while it stands in for this one),
    // over which the update prompts' boxes stand; null while none shows.
    HWND UserWindow() const;
    // Update windows replaced or closed whose objects are not freed yet.
    size_t GetRetiredUpdateWindowCount() const { return retiredUpdateWnds.size(); }

private:
    // The questions of the prompts, owned by the window the user sees (BoxOwner): the
    // system box with a caption hook, or a plain one (OK and Cancel); true for OK.
    bool AskWithSystemBox(const std::wstring& text, HOOKPROC hook);
    bool AskWithPlainBox(const std::wstring& text);
    HWND BoxOwner() const;
    static constexpr UINT WM_FREE_UPDATE_WINDOWS = WM_APP + 3390;
    static constexpr UINT_PTR kHeldQuestionTimerId = 2;
    bool HandleUpdateMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void SubscribeUpdate();
    void UnsubscribeUpdate();
    void SetUpdateButtonEnabled(bool enabled);
    void OpenUpdateWindow(const VersionInfo& info, bool backgroundDownload);
    void CloseUpdateWindow();
    bool OnRetiredUpdateWindowClosed(void* unused);
    void RetireUpdateWindow(UpdateUI* window);
    void FreeFinishedUpdateWindows();
    void ReleaseUpdateWindows();
    void StartDownload(VersionInfo& info);
    // An update question never overlaps a sign-in, a join or a meeting: the question's
    // modal loop would run the sign-in's window or the whole join and meeting under it,
    // the lesson or meeting window covering it, and the window under it would come back
    // disabled by a box no one sees. The check's answer, and the question about a
    // finished download, that come while a sign-in or a join is on its way, a meeting
    // runs or the command line's link is still to be followed are held, and asked once
    // the window the user sees is back and free (a hidden window, as during a forced
    // update's download, shows again at the end of that); a join asked for while an
    // update prompt runs waits until it is over, and is dropped when a close is asked.
    bool UpdateOfferMustWait() const;
    bool UpdateQuestionMayShow() const;
    void LookAgainForHeldQuestion();
    bool AnswerNewVersion(void* info);
    void AskInstallNow();
    void EndUpdatePrompt();
    void AskHeldUpdateOfferLater();
    void AfterUpdatePrompt();
    void OnCloseAsked();
    // A close asked for was dropped in the end: what it held may go on.
    void TakeBackCloseAsked();
    static constexpr UINT WM_AFTER_UPDATE_PROMPT = WM_APP + 3391;
    int updatePromptsRunning = 0;
    bool updateOfferHeld = false;
    bool heldCheckFailed = false;
    bool installQuestionHeld = false;
    bool joinWaitsForUpdatePrompt = false;
    bool closeAsked = false;
    UpdateUI* updateWnd = nullptr;
    std::vector<UpdateUI*> retiredUpdateWnds;
    std::function<void(bool)> updateButtonHandler;
    bool versionCheckDone = false;
    // One question per version at a time. Each version asked about, or whose download
    // started, in this run, with the number of that step (counted from 1); the number
    // of steps taken when the user's latest check went out; the start-up check's answer
    // handled (asked, or dropped) already.
    bool AnswerIsOvertaken(const VersionInfo& record) const;
    void TakeUpVersion(const std::string& version);
    std::map<std::string, unsigned> versionsTakenUp;
    unsigned versionStepsTaken = 0;
    unsigned userCheckSentAfter = 0;
    bool startUpAnswerHandled = false;
    // ---- end of update prompts ----

    // ---- Settings panel and history (LoginUIPanels.cpp) ----
public:
    // Broadcast mode: the admin-password edit and the tighter spacing; re-lays the
    // meeting page (an open history drop-down follows the number edit) and makes the
    // drop-down the first time. Stored as cfg "IsBroadcast".
    void setBroadCastMode(bool broadcast);
    // The meeting/phone page options offered or not; stored as cfg "IsOpenLogin".
    void setOpenLogin(bool open);
    // Handler of WM_APPLY_LOGIN_SETTING: makes the settings panel beside the gear.
    void OpenLoginSetting();
    EditComboxUI* GetHistoryCombo() const { return historyCombo; }
    LoginSettingUI* GetLoginSettingWindow() const { return loginSettingWnd; }
    // Puts the gear back, which hides the settings panel (Escape in the panel).
    void CloseLoginSetting();

private:
    // The gear and the history arrow show and hide their windows.
    void ShowPanelOf(SkinUI::CControlUI* sender);
    // A press of the left button on this window closes the panel and the drop-down,
    // except the press on the gear or the arrow, whose own click does it.
    void ClosePanelsOnPress(UINT message, LPARAM lParam);
    // Shown, the settings panel takes the keyboard; hidden while it holds it, the
    // keyboard goes back to the gear.
    void ShowLoginSetting(bool show);
    void ShowHistoryCombo(bool show);
    // Closes an open drop-down and puts the arrow back (a join starts).
    void CloseHistoryCombo();
    void PlaceHistoryCombo();
    // At the window's end: the drop-down goes, the panel too unless one of its
    // handlers still waits on a box (then it frees itself when that returns).
    void ReleasePanels();
    EditComboxUI* historyCombo = nullptr;
    LoginSettingUI* loginSettingWnd = nullptr;
    // ---- end of settings panel and history ----

    // Last member: ends first, so deliveries still queued for the UI thread are dropped.
    UiLifetime lifetime;
};
