// LoginUI: the road from the back end's key reply to a joined meeting, and back. The
// key reply (handed over from the pool worker as a copy), the support-host probes, the
// meeting SDK's start-up and authentication, the back-end sign-in, the SDK's join and
// the meeting's status events. Everything here runs on the UI thread.
#include "windows/LoginUI.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <system_error>
#include <thread>

#include "kernel/CKernel.h"
#include "sdk/MeetingApp.h"
#include "services/PhoneService.h"
#include "services/RoomService.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/LoginSettingUI.h"
#include "windows/MeetingCompanion.h"
#include "windows/MeetingHistory.h"
#include "windows/MessageBoxUI.h"

namespace {

constexpr int kAuthRetryLimit = 3;

// A text member of the key reply; false when absent (or not text).
bool ReplyText(const nlohmann::json* reply, const char* key, std::string* out)
{
    if (!reply || !reply->is_object())
        return false;
    auto it = reply->find(key);
    if (it == reply->end() || !it->is_string())
        return false;
    *out = it->get<std::string>();
    return true;
}

IRoomService* Room()
{
    return GetRoomService(CKernel::instance());
}

}  // namespace

void LoginUI::SubscribeMeeting()
{
    MeetingApp* app = MeetingApp::GetInstance();
    // The wrapper fires on the UI thread; should an event come from elsewhere, its
    // payload is copied and handed over.
    app->SdkInitedEvent += MakeUiDelegate<bool>(this, &LoginUI::OnSDKInited, lifetime);
    app->AuthResultEvent += MakeUiDelegate<int>(this, &LoginUI::OnSDKAuthed, lifetime);
    app->InMeetingEvent += MakeUiDelegate<bool>(this, &LoginUI::OnJoinSuccessed, lifetime);
    app->MeetingInfoEvent += MakeUiDelegate<MeetingViews, HWND>(this, &LoginUI::OnInMeeting, lifetime);
    app->JoinFailedEvent += MakeUiDelegate<int>(this, &LoginUI::OnJoinFailed, lifetime);
    app->MeetingEndedEvent += MakeUiDelegate<int>(this, &LoginUI::OnMeetingEnded, lifetime);
}

void LoginUI::UnsubscribeMeeting()
{
    MeetingApp* app = MeetingApp::GetInstance();
    app->SdkInitedEvent -= MakeDelegate(this, &LoginUI::OnSDKInited);
    app->AuthResultEvent -= MakeDelegate(this, &LoginUI::OnSDKAuthed);
    app->InMeetingEvent -= MakeDelegate(this, &LoginUI::OnJoinSuccessed);
    app->MeetingInfoEvent -= MakeDelegate(this, &LoginUI::OnInMeeting);
    app->JoinFailedEvent -= MakeDelegate(this, &LoginUI::OnJoinFailed);
    app->MeetingEndedEvent -= MakeDelegate(this, &LoginUI::OnMeetingEnded);
}

bool LoginUI::ShowNotice(const std::wstring& text)
{
    LOG_INFO(L"box: " << text);
    const std::weak_ptr<char> alive = lifetime.Watch();
    MessageBoxUI::Run(m_hWnd, Utility::translate(L"%[info]"), text, Utility::translate(L"%[ok]"), MessageBoxNotice);
    return !alive.expired();
}

// ---------------------------------------------------------------------------------
// Key reply and support-host probes
// ---------------------------------------------------------------------------------

// The reply arrives here as a copy made on the worker; the key pair is deciphered and
// kept, never logged. A reply without payload or with a code other than "0" still
// starts the SDK (with the default domain).
bool LoginUI::OnGetZoomKeyResult(void* data)
{
    LOG_INFO(L"");
    ++zoomKeyReplies;
    const auto* reply = static_cast<const nlohmann::json*>(data);
    if (!reply)
        LOG_ERROR(L"param is nullptr");
    std::string code;
    ReplyText(reply, "code", &code);
    if (code != "0") {
        PostToWindow(WM_INIT_SDK);
        return false;
    }
    std::string value;
    const std::string aesKey = Utility::getAesKey();
    if (ReplyText(reply, "AppKey", &value))
        appKey = Utf8ToWide(Utility::decryptFromBase64(value.c_str(), aesKey.c_str()));
    if (ReplyText(reply, "AppSecret", &value))
        appSecret = Utf8ToWide(Utility::decryptFromBase64(value.c_str(), aesKey.c_str()));
    if (ReplyText(reply, "PhoneUri", &value))
        phoneUri = value;
    if (ReplyText(reply, "SupportUrl", &value))
        sdkDomain = Utf8ToWide(value);
    if (ReplyText(reply, "IsOpenPhoneLogin", &value)) {
        isOpenPhoneLogin = std::atoi(value.c_str());
        if (isOpenPhoneLogin != 0 && loginSettingWnd)
            loginSettingWnd->SelectOpenLogin(isOpenPhoneLogin == 1);
    }
    std::vector<std::string> urls;
    if (!ReplyText(reply, "SupportUrlList", &value) || Split(value, &urls, ",", false) == 0) {
        PostToWindow(WM_INIT_SDK);
        return false;
    }
    const unsigned batch = probes.Begin(urls);
    for (int i = 0; i < probes.Count(); ++i) {
        try {
            std::thread(probeSupportUrl, i, probes.Urls()[i], m_hWnd, WM_SUPPORT_URL_PROBED, batch).detach();
        } catch (const std::system_error&) {
            // No thread: the host counts as one that did not answer.
            PostToWindow(WM_SUPPORT_URL_PROBED, MakeProbeReplyParam(i, batch), 0);
        }
    }
    return false;
}

void LoginUI::OnSupportUrlProbed(WPARAM wParam, LPARAM lParam)
{
    bool picked = false;
    std::string url;
    if (!probes.OnReply(wParam, lParam, &picked, &url))
        return;
    LOG_INFO(L"support host " << (picked ? Utf8ToWide(url) : std::wstring(L"none")) << L" after "
                              << probes.Replies() << L" of " << probes.Count());
    if (picked)
        sdkDomain = Utf8ToWide(url);
    PostToWindow(WM_INIT_SDK);
}

// ---------------------------------------------------------------------------------
// SDK start-up and authentication
// ---------------------------------------------------------------------------------

void LoginUI::DoInitSDK()
{
    LOG_INFO(L"");
    setLoadStatus(true);
    initEventSeen = false;
    const std::weak_ptr<char> alive = lifetime.Watch();
    const bool ok = MeetingApp::GetInstance()->Initialize(sdkDomain, false);
    if (alive.expired())
        return;
    if (!ok) {
        ReportInitFailure();  // once, whether or not the init event told it already
        return;
    }
    // An SDK that is up already answers at once without its init event (a key asked
    // for again after an authentication failure): go on as after a start-up.
    if (!initEventSeen)
        AfterSdkInited();
}

bool LoginUI::OnSDKInited(void* ok)
{
    LOG_INFO(L"");
    if (!ok)
        return true;
    initEventSeen = true;
    if (*static_cast<const bool*>(ok)) {
        LOG_INFO(L"SDKInitSuccess");
        AfterSdkInited();
    } else {
        LOG_INFO(L"SDKInitFailed");
        ReportInitFailure();
    }
    return true;
}

void LoginUI::AfterSdkInited()
{
    if (sdkState < 1)
        sdkState = 1;
    startSignInDecided = true;
    if (joinPending) {
        DoAuthSDK();
    } else if (launchedByLink) {
        ShowLoginMode(0);
        SetLoginInfo();
        // Any web page can hand the program a join link: a join it starts opens neither
        // the microphone nor the camera, whatever the boxes say; the user turns them on
        // in the meeting. The boxes and their settings stay for the user's own joins.
        loginInfo.closeAudio = true;
        loginInfo.closeCamera = true;
        linkJoinStarted = true;
        Join();
    } else if (!Utility::getValue<std::string>("token", "").empty()) {
        if (IPhoneService* phone = GetPhoneService(CKernel::instance())) {
            tokenSignInPending = true;
            phone->phoneLoginByToken();
        }
    } else {
        PostToWindow(WM_SET_LOAD_STATUS, 0, 0);
    }
}

// One failed start-up gives one box and one close, however many reports it makes.
void LoginUI::ReportInitFailure()
{
    if (initFailureReported)
        return;
    initFailureReported = true;
    joinPending = false;
    sdkState = 0;
    if (!ShowNotice(Utility::translate(L"%[the program is running]")))
        return;
    RequestClose(1);
}

void LoginUI::DoAuthSDK()
{
    LOG_INFO(L"");
    if (sdkState < 1) {
        DoInitSDK();
        return;
    }
    // Empty: the wrapper uses the application's own key pair.
    if (MeetingApp::GetInstance()->SDKAuth(std::wstring(), std::wstring()))
        return;
    LOG_ERROR(L"SDKAuth refused");
    joinPending = false;
    if (!ShowNotice(Utility::translate(L"%[network connect time out,retry please!]")))
        return;
    setLoadStatus(false);  // the user may try again
    AskHeldUpdateOfferLater();
}

bool LoginUI::OnSDKAuthed(void* result)
{
    LOG_INFO(L"");
    if (!result)
        return true;
    const int value = *static_cast<const int*>(result);
    if (value == 0) {
        LOG_INFO(L"SDKAuthedSuccess");
        sdkState = 2;
        Join();
        return true;
    }
    const int failures = authRetries++;
    if (failures < kAuthRetryLimit) {
        LOG_ERROR(L"SDKAuthedRetry: " << authRetries);
        if (value == 1 || value == 2) {
            if (IRoomService* room = Room())
                room->getZoomKey();  // the road comes back through the key reply
        } else {
            DoAuthSDK();
        }
        return true;
    }
    LOG_ERROR(L"SDKAuthedFailed: " << value);
    authRetries = 0;
    sdkState = 1;
    if (!ShowNotice(Utility::translate(L"%[network connect time out,retry please!]")))
        return true;
    OnJoinFailed(nullptr);
    return true;
}

// ---------------------------------------------------------------------------------
// Join and back-end sign-in
// ---------------------------------------------------------------------------------

void LoginUI::Join()
{
    LOG_INFO(L"");
    setLoadStatus(true);
    if (loginInfo.channelNum.empty() || loginInfo.displayName.empty()) {
        setLoadStatus(false);
        if (ShowNotice(Utility::translate(L"%[meeting number or name is null]")))
            AskHeldUpdateOfferLater();
        return;
    }
    Utility::setValue<std::string>("adminpsw", loginInfo.adminPassword);
    Utility::setValue<std::string>("disname", loginInfo.displayName);
    LOG_INFO(L"********************** LoginInfo Start **********************");
    LOG_INFO(L"ChannelNum: " << Utf8ToWide(loginInfo.channelNum));
    LOG_INFO(L"DisplayName: " << Utf8ToWide(loginInfo.displayName));
    LOG_INFO(L"UserType: " << (editAdminPsw && editAdminPsw->IsVisible() ? L"导播" : L"会议"));
    LOG_INFO(L"********************** LoginInfo End **********************");
    Utility::setCrash<std::string>("name", loginInfo.displayName);
    joinPending = true;
    if (updatePromptsRunning > 0) {
        // An update question is open (a lesson card clicked beside it): run from its
        // modal loop, the join and the meeting would go on under it, the meeting window
        // covering it. The join goes on once it has been answered.
        LOG_INFO(L"the join waits for the update question");
        joinWaitsForUpdatePrompt = true;
        return;
    }
    ResumeJoin();
}

void LoginUI::ResumeJoin()
{
    if (!joinPending)
        return;
    if (closeAsked) {
        LOG_INFO(L"the program closes: the join does not start");
        joinPending = false;
        return;
    }
    if (sdkState == 2)
        DoLogin();
    else
        DoAuthSDK();
}

void LoginUI::DoLogin()
{
    LOG_INFO(L"");
    if (IRoomService* room = Room())
        room->login(loginInfo);
}

bool LoginUI::OnLoginResult(void* data)
{
    LOG_INFO(L"");
    const auto* outcome = static_cast<const LoginOutcome*>(data);
    if (!outcome)
        return true;
    loginOk = outcome->code == 0;
    if (outcome->code == 10009) {
        // The back end's own words, shown as they are.
        if (ShowNotice(Utf8ToWide(outcome->message)))
            OnJoinFailed(nullptr);
        return true;
    }
    // A refused sign-in other than 10009 still joins; the companion learns loginOk.
    if (MeetingApp::GetInstance()->StartJoin(loginInfo))
        return true;
    LOG_ERROR(L"StartJoin failed");
    if (ShowNotice(Utility::translate(L"%[join meeting faild, retry please]")))
        OnJoinFailed(nullptr);
    return true;
}

// ---------------------------------------------------------------------------------
// Meeting status
// ---------------------------------------------------------------------------------

bool LoginUI::OnJoinSuccessed(void* ok)
{
    LOG_INFO(L"");
    const bool entered = ok && *static_cast<const bool*>(ok);
    if (entered)
        VisibleLoginPage(false);
    return entered;
}

void LoginUI::RememberMeeting(const std::string& number, const std::string& topic, const std::string& password)
{
    MeetingHistory::Remember(number, topic, password);
}

bool LoginUI::OnInMeeting(void* windows)
{
    LOG_INFO(L"");
    MeetingApp* app = MeetingApp::GetInstance();
    RememberMeeting(app->GetMeetingNumber(), app->GetMeetingTopic(), app->GetMeetingPassword());
    joinPending = false;
    setLoadStatus(false);
    LoginResult result;
    if (IRoomService* room = Room())
        result = room->getLoginResult();
    if (meetingWarp) {
        LOG_ERROR(L"the meeting has its companion already");
        return true;
    }
    HWND meetingWindow = windows ? static_cast<HWND*>(windows)[0] : nullptr;
    meetingWarp = MeetingCompanion::Make(meetingWindow, this, loginOk, result.meetingInfoURL);
    if (!meetingWarp)
        return true;
    meetingWarp->CenterOnOwner();
    meetingWarp->InitWindow();
    meetingWarp->ShowNative(true, true);
    return true;
}

// Every end of the road: the room's records reset, the form usable and the login
// window shown. The companion has ended by then (EndCompanionFirst).
void LoginUI::ResetAfterMeeting()
{
    if (IRoomService* room = Room()) {
        room->updateLoginResult([](LoginResult& r) { r.reset(); });
        room->getRoomSettings().reset();
    }
    if (btnJoin)
        btnJoin->SetEnabled(true);
    setLoadStatus(false);
    joinPending = false;
    VisibleLoginPage(true);
    AskHeldUpdateOfferLater();
}

// The meeting is over: the companion ends before any box about it shows. The box's loop
// would otherwise keep an agenda over a meeting window the SDK keeps open and usable,
// with the hint and the countdown's timers alive, until it is answered (the companion
// hears of the end only after this window's handler). Its end lets go of the meeting
// window without closing it (the SDK may keep it for the next meeting) and tells this
// window (DoLeave).
void LoginUI::EndCompanionFirst()
{
    if (meetingWarp)
        meetingWarp->EndCompanion();
    meetingWarp = nullptr;
}

bool LoginUI::OnJoinFailed(void* code)
{
    LOG_INFO(L"");
    const int value = code ? *static_cast<const int*>(code) : 0;
    EndCompanionFirst();
    std::wstring text;
    if (value == 6)
        text = Utility::translate(L"%[meeting is closed]");
    else if (value == 8)
        text = Utility::translate(L"%[meeting not exist]");
    else if (value != 0)
        text = Utility::translate(L"%[error code:]") + L" " + std::to_wstring(value);
    if (!text.empty() && !ShowNotice(text))
        return true;
    ResetAfterMeeting();
    return true;
}

// The host ended the meeting (2) or nobody attended (4): the companion ends, then the
// box, then the login window back as after a failed join.
bool LoginUI::OnMeetingEnded(void* reason)
{
    LOG_INFO(L"");
    const int value = reason ? *static_cast<const int*>(reason) : 0;
    EndCompanionFirst();
    const std::wstring text =
        Utility::translate(value == 4 ? L"%[meeting no attend]" : L"%[meeting is ended]");
    if (!ShowNotice(text))
        return true;
    ResetAfterMeeting();
    return true;
}

void LoginUI::DoLeave()
{
    LOG_INFO(L"");
    meetingWarp = nullptr;
    if (joinPending)
        return;  // a new join is on its way
    if (btnJoin)
        btnJoin->SetEnabled(true);
    setLoadStatus(false);
    VisibleLoginPage(true);
    AskHeldUpdateOfferLater();
}

// The companion ends before the SDK is cleaned up, while every SDK object it puts back
// (the participant's own background) is still there.
void LoginUI::DetachFromMeeting()
{
    if (!meetingWarp)
        return;
    MeetingCompanion* companion = meetingWarp;
    meetingWarp = nullptr;
    companion->ForgetLoginWindow();
    companion->EndCompanion();
}
