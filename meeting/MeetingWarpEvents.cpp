// MeetingWarp: the handlers of the meeting wrapper's and the room service's events
// (own name, video and share, participants, backgrounds, the agenda reply), of the web
// panel's page loads, and the share-source chooser. The wrapper fires on the UI thread;
// room events come through UI delegates, so every handler runs on the UI thread.
#include "meeting/MeetingWarp.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>

#include "kernel/AppMessages.h"
#include "kernel/CKernel.h"
#include "meeting/CWkeWebkitUI.h"
#include "meeting/MeetingDialogUI.h"
#include "sdk/MeetingApp.h"
#include "sdk/CrashServiceAccess.h"
#include "services/CrashService.h"
#include "services/RoomService.h"
#include "utils/Log.h"
#include "utils/Utility.h"
#include "windows/AgendaUI.h"
#include "windows/LoginUI.h"

// Turns the meeting client's and the room service's events into changes of own state, page calls,
// crash-report values and overlay messages. SubscribeEvents hooks the handlers up and
// UnsubscribeEvents takes them off again. The background handlers share m_sVbgPath, m_bVideoOn and
// m_bVbgApplied, so that image and video may come in either order. The agenda reply posts the
// request for the share chooser; once a share begins or ends, OnSelfShareChanged records it and
// passes own shares on to SelfShareStateChanged. Failed page loads are retried up to a limit.
const MeetingWarp::Environment& MeetingWarpEnvironment();

namespace {

// Looked up anew at each call and never kept. It can be null, so the callers here test it and fall
// back to a default LoginResult or skip the step.
IRoomService* Room()
{
    return GetRoomService(CKernel::instance());
}

ICrashService* Crash()
{
    return GetCrashService(CKernel::instance());
}

std::string LocalTimeText()
{
    SYSTEMTIME t = {};
    ::GetLocalTime(&t);
    char text[32];
    // Fixed-width, zero-padded fields: 5 March 2024, 9:07:02 gives "2024-03-05 09:07:02", 19
    // characters and the closing zero, well within the 32.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return text;
}

// A value of the share map: null when the key is absent.
template <class T>
const T* MapValue(const std::map<std::string, void*>& map, const char* key)
{
    // Looked up with find, not with operator[], which a const map does not offer. The cast is
    // unchecked: T must be the very type the sender stored under this key.
    auto it = map.find(key);
    return it == map.end() ? nullptr : static_cast<const T*>(it->second);
}

}  // namespace

void MeetingWarp::SubscribeEvents()
{
    MeetingApp* app = MeetingApp::GetInstance();
    app->SelfNameChangedEvent += MakeDelegate(this, &MeetingWarp::OnSelfNameChanged);
    app->SelfShareChangedEvent += MakeDelegate(this, &MeetingWarp::OnSelfShareChanged);
    app->SelfVideoChangedEvent += MakeDelegate(this, &MeetingWarp::OnSelfVideoChanged);
    app->SelectedVBImageChangedEvent += MakeDelegate(this, &MeetingWarp::OnSelectedVBImageChanged);
    app->VirtualBgEvent += MakeDelegate(this, &MeetingWarp::OnVirtualBgEvent);
    app->UserJoinedEvent += MakeDelegate(this, &MeetingWarp::OnUserJoined);
    app->ShareContentEvent += MakeDelegate(this, &MeetingWarp::onShareContentNotification);
    app->StartShareClickedEvent += MakeDelegate(this, &MeetingWarp::onStartShareBtnClicked);
    // An SDK need not destroy its meeting window at the end: the end is told anyway.
    app->MeetingEndedEvent += MakeDelegate(this, &MeetingWarp::OnMeetingOver);
    // A failed join takes the same way out as a meeting that ended, so OnMeetingOver must cope
    // with a meeting that was never entered.
    app->JoinFailedEvent += MakeDelegate(this, &MeetingWarp::OnMeetingOver);
    // Without a room service the meeting events above still work; only the agenda reply and the
    // two background events are left out.
    if (IRoomService* room = Room()) {
        // The agenda reply fires on a pool worker: taken on the UI thread, with a copy.
        room->agendaResultEvent += MakeUiDelegate<AgendaFailure>(this, &MeetingWarp::OnGetAgendaResult, m_lifetime);
        room->addBackgroundImageEvent += MakeUiDelegate<std::string>(this, &MeetingWarp::OnAddBgImg, m_lifetime);
        room->backgroundDownloadedEvent +=
            MakeUiDelegate<std::string>(this, &MeetingWarp::OnDownloadBgFinish, m_lifetime);
    }
    m_bSubscribed = true;
}

void MeetingWarp::UnsubscribeEvents()
{
    // Makes a second call, or one without a preceding SubscribeEvents, do nothing. An event added
    // in SubscribeEvents needs its removal here, or it would keep a delegate to this object.
    if (!m_bSubscribed)
        return;
    m_bSubscribed = false;
    MeetingApp* app = MeetingApp::GetInstance();
    app->SelfNameChangedEvent -= MakeDelegate(this, &MeetingWarp::OnSelfNameChanged);
    app->SelfShareChangedEvent -= MakeDelegate(this, &MeetingWarp::OnSelfShareChanged);
    app->SelfVideoChangedEvent -= MakeDelegate(this, &MeetingWarp::OnSelfVideoChanged);
    app->SelectedVBImageChangedEvent -= MakeDelegate(this, &MeetingWarp::OnSelectedVBImageChanged);
    app->VirtualBgEvent -= MakeDelegate(this, &MeetingWarp::OnVirtualBgEvent);
    app->UserJoinedEvent -= MakeDelegate(this, &MeetingWarp::OnUserJoined);
    app->ShareContentEvent -= MakeDelegate(this, &MeetingWarp::onShareContentNotification);
    app->StartShareClickedEvent -= MakeDelegate(this, &MeetingWarp::onStartShareBtnClicked);
    app->MeetingEndedEvent -= MakeDelegate(this, &MeetingWarp::OnMeetingOver);
    app->JoinFailedEvent -= MakeDelegate(this, &MeetingWarp::OnMeetingOver);
    if (IRoomService* room = Room()) {
        room->agendaResultEvent -= MakeDelegate(this, &MeetingWarp::OnGetAgendaResult);
        room->addBackgroundImageEvent -= MakeDelegate(this, &MeetingWarp::OnAddBgImg);
        room->backgroundDownloadedEvent -= MakeDelegate(this, &MeetingWarp::OnDownloadBgFinish);
    }
    // These two belong to the web control, not to SubscribeEvents. The window is reached through
    // its handle and may be gone already, in which case there is nothing to take off.
    if (WebWindow* web = m_pWebWindow.Get()) {
        if (CWkeWebkitUI* control = web->GetWebControl()) {
            control->JsCallEvent -= MakeDelegate(this, &MeetingWarp::OnJsCall);
            control->LoadDoneEvent -= MakeDelegate(this, &MeetingWarp::OnLoadDone);
        }
    }
}

bool MeetingWarp::OnSelfNameChanged(void* param)
{
    LOG_INFO(L"");
    if (!param)
        return false;
    // The event carries UTF-16; the login result, the stored setting, the login window and the
    // page all get the same UTF-8 copy, so that they agree on the name.
    const std::string name = WideToUtf8(*static_cast<const std::wstring*>(param));
    if (IRoomService* room = Room())
        room->updateLoginResult([&name](LoginResult& r) { r.displayName = name; });
    Utility::setValue<std::string>("disname", name);
    if (m_pLoginUI)
        m_pLoginUI->UpdateDisplayName(name);
    CallPage("updateOwnDisplayName", nlohmann::json{{"newName", name}});
    return true;
}

bool MeetingWarp::OnSelfVideoChanged(void* param)
{
    LOG_INFO(L"");
    if (!param)
        return false;
    m_bVideoOn = *static_cast<const bool*>(param);
    const std::string myVbg = Utility::getValue<std::string>("my_vbg", "");
    IRoomService* room = Room();
    const LoginResult result = room ? room->getLoginResult() : LoginResult();
    // Runs at the first video-on only: switching the video off and on again does not set the image
    // a second time.
    if (!m_bVbgApplied && m_bVideoOn) {
        MeetingApp* app = MeetingApp::GetInstance();
        if (!myVbg.empty()) {
            LOG_INFO("my_vbg: " << myVbg.c_str());
            app->SetBGImg(myVbg, false);
        }
        // Set after the stored my_vbg, so when both exist the room's downloaded image is the last
        // one given to the client. It also needs the login result's permission, which my_vbg does
        // not.
        if (!m_sVbgPath.empty() && result.useVirtualBackground) {
            LOG_INFO("m_sVbgPath: " << m_sVbgPath.c_str());
            app->SetBGImg(m_sVbgPath, false);
        }
        // Set even when there was no image to apply. One that arrives later is applied by
        // OnDownloadBgFinish, which does not look at this flag.
        m_bVbgApplied = true;
    }
    return true;
}

// A background that arrives while the own video is on is applied at once, also after
// the first video-on has passed (the image was not there yet); with the video off it is
// kept for the first video-on.
bool MeetingWarp::OnDownloadBgFinish(void* param)
{
    LOG_INFO(L"");
    if (!param)
        return false;
    // Kept before the video state is tested: with the video off, this path is what
    // OnSelfVideoChanged picks up at the first video-on.
    m_sVbgPath = *static_cast<const std::string*>(param);
    if (m_bVideoOn) {
        IRoomService* room = Room();
        const LoginResult result = room ? room->getLoginResult() : LoginResult();
        if (result.useVirtualBackground)
            MeetingApp::GetInstance()->SetBGImg(m_sVbgPath, false);
        m_bVbgApplied = true;
    }
    LOG_INFO("m_sVbgPath:" << m_sVbgPath.c_str());
    return true;
}

bool MeetingWarp::OnAddBgImg(void* param)
{
    LOG_INFO(L"");
    if (!param)
        return false;
    MeetingApp::GetInstance()->AddBgImg(*static_cast<const std::string*>(param));
    return true;
}

bool MeetingWarp::OnSelectedVBImageChanged(void* param)
{
    LOG_INFO(L"");
    return param != nullptr;
}

bool MeetingWarp::OnVirtualBgEvent(void*)
{
    return false;
}

bool MeetingWarp::OnUserJoined(void* param)
{
    LOG_INFO(L"");
    if (!param)
        return false;
    MeetingApp::GetInstance()->SendChatToUser(std::string(), *static_cast<const unsigned int*>(param));
    return true;
}

// Runs for other participants' shares too: the crash values, m_bSharing and the compatibility mode
// follow any share, and only the last step is for own ones. The map holds untyped pointers; a
// missing "isself" counts as not own, and a missing "isbegin" as an end.
bool MeetingWarp::OnSelfShareChanged(void* param)
{
    LOG_INFO(L"");
    if (!param)
        return true;
    const auto& map = *static_cast<const std::map<std::string, void*>*>(param);
    const bool* isSelf = MapValue<bool>(map, "isself");
    const bool* isBegin = MapValue<bool>(map, "isbegin");
    const std::wstring* shareName = MapValue<std::wstring>(map, "sharename");
    const bool self = isSelf && *isSelf;
    const bool begin = isBegin && *isBegin;
    const std::string now = LocalTimeText();
    ICrashService* crash = Crash();

    if (begin) {
        Utility::setCrash<std::string>("sharedStartTime", now);
        Utility::setCrash<std::string>("sharedEndTime", "");
        m_bSharing = true;
        m_countdown.ResetSharedTime();
        bool bigScreen = false;
        // One tall screen is enough: heights of 1080 and 2160 give true, 1080 and 1440 give false.
        for (const POINT& screen : MeetingWarpEnvironment().screens())
            bigScreen = bigScreen || screen.y >= 2160;
        const bool crashMarker = crash && crash->getReport().shareCrashed;
        MeetingApp* app = MeetingApp::GetInstance();
        if (!bigScreen && !crashMarker) {
            // The remembered crash is dropped only when this share runs without compatibility
            // mode. While that mode is on, the flag stays for a later share.
            if (Utility::getValue<bool>("HasShareCrashed", false) && !app->IsShareCompatibleMode())
                Utility::setValue<bool>("HasShareCrashed", false);
        } else {
            // The order of the two tests below matters: with both a crash marker and a big screen
            // the flag is first set, then cleared, and ends as false.
            app->EnableShareCompatibleMode(true);
            if (crashMarker)
                Utility::setValue<bool>("HasShareCrashed", true);
            if (bigScreen)
                Utility::setValue<bool>("HasShareCrashed", false);
        }
        // The marker is used up by the first share that begins after it; left set, it would force
        // compatibility mode on every later share.
        if (crash)
            crash->getReport().shareCrashed = false;
    } else {
        Utility::setCrash<std::string>("sharedEndTime", now);
        Utility::setCrash<int>("sharedKeepTime", 0);
        m_bSharing = false;
        // A start still unsent was for a share that is over.
        m_bStartUnsent = false;
    }
    Utility::setCrash<std::string>("sharedUser", shareName ? WideToUtf8(*shareName) : std::string());
    if (self) {
        Utility::setCrash<bool>("isme", true);
        SelfShareStateChanged(begin);
    }
    return true;
}

void MeetingWarp::SelfShareStateChanged(bool started)
{
    LOG_INFO("started " << started);
    if (!started) {
        m_bStartUnsent = false;
        // Cleared only when the message was written. After a failed "close" the flag stays set, so
        // that CloseOverlay still sends "quit" at the meeting's end.
        if (sendCountdown("close"))
            m_bOverlayStarted = false;
        m_countdown.StopCountdown();
        ::KillTimer(GetCompanionWindow(), kCountdownTimer);
    }
    // Milliseconds, not seconds: 1,700,000,000 seconds become 1,700,000,000,000, which needs the
    // 64-bit type.
    const long long timestamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    if (m_pWebWindow) {
        const std::string zoomId = MeetingApp::GetInstance()->GetSelfUserId();
        CallPage(started ? "shareStart" : "shareStop", nlohmann::json{{"zoomId", zoomId}, {"timestamp", timestamp}});
    }
}

bool MeetingWarp::ShowSharingAppSelectWnd(void*)
{
    LOG_INFO(L"");
    MeetingApp* app = MeetingApp::GetInstance();
    IRoomService* room = Room();
    const LoginResult result = room ? room->getLoginResult() : LoginResult();
    if (result.isShowSharingAppSelectWnd == 1) {
        app->ShowSharingAppSelectWnd();
        return true;
    }
    const std::vector<std::wstring> monitors = MeetingWarpEnvironment().monitors();
    // A direct share is possible only when there is exactly one monitor to choose; with none or
    // several the user is asked.
    if (monitors.size() != 1) {
        app->ShowSharingAppSelectWnd();
        return true;
    }
    ICrashService* crash = Crash();
    const bool crashMarker = crash && crash->getReport().shareCrashed;
    const bool hasShareCrashed = Utility::getValue<bool>("HasShareCrashed", false);
    // Only a remembered crash without a fresh marker leads to the chooser. With a fresh marker the
    // screen is shared directly, and OnSelfShareChanged then turns compatibility mode on. A direct
    // share that does not start falls back to the chooser.
    if (!hasShareCrashed || crashMarker) {
        if (!app->StartScreenShare(monitors.front()))
            app->ShowSharingAppSelectWnd();
    } else {
        app->ShowSharingAppSelectWnd();
    }
    return true;
}

// UI thread (UI delegate): null on success, else a copy of the failure.
bool MeetingWarp::OnGetAgendaResult(void* param)
{
    LOG_INFO(L"");
    IRoomService* room = Room();
    const bool selector = room && room->agendaSnapshot().selectorEnabled;
    // The agenda window opens only after a successful reply with the selector enabled. A failure
    // or a disabled selector goes straight on to the chooser, so a failed request does not block
    // sharing.
    if (selector && !param) {
        if (m_bAgendaOpen) {
            LOG_INFO("the agenda window is open already");
        } else {
            // The modal loop runs here: the meeting (and this object with it) may end
            // meanwhile. Nothing of this object is touched once it is gone.
            const std::weak_ptr<char> alive = m_lifetime.Watch();
            // Set before the modal loop, which goes on dispatching messages: a second agenda reply
            // can arrive inside it and must not open another window.
            m_bAgendaOpen = true;
            // Over the meeting window; its choice comes to the companion's own window.
            AgendaUI::Run(m_hWnd, 0.0f, GetCompanionWindow());
            if (alive.expired())
                return false;
            m_bAgendaOpen = false;
        }
    }
    // Lets onStartShareBtnClicked take a click again; until here further clicks were refused so
    // that one request runs at a time.
    m_bShareClicked = false;
    ::PostMessageW(GetCompanionWindow(), WM_SHOW_SHARING_APP_SELECT, 0, 0);
    return false;
}

bool MeetingWarp::OnLoadDone(void* param)
{
    LOG_INFO(L"");
    WebWindow* web = m_pWebWindow.Get();
    if (!web)
        return true;
    // Zero is the success code; a null param is treated like a failed load.
    if (param && *static_cast<const int*>(param) == 0) {
        setLocalStorage();
        // Fetched again because the web window may have gone while setLocalStorage ran; the
        // earlier pointer must not be used after it.
        if ((web = m_pWebWindow.Get()) != nullptr)
            web->ShowLoading(false);
        return true;
    }
    const int taken = g_nPageLoadCount;
    if (taken < kPageLoadRetries) {
        // Counted before LoadPage, so that a failure reported from inside that call would already
        // see the new count and the retries stay bounded.
        g_nPageLoadCount = taken + 1;
        web->LoadPage();
    } else {
        // The retries are used up: the loading display is taken away so that it does not stay up
        // for good.
        web->ShowLoading(false);
    }
    return true;
}
