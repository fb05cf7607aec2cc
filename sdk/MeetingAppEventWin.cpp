// MeetingAppEventWin: start-up, authentication, join and shut-down of the meeting SDK,
// and the lazy access to the SDK's services and controllers. The one instance is made
// by MeetingApp::GetInstance on the UI thread and released at process exit; every
// operation runs on the UI thread, and the SDK calls back there.
#include "sdk/MeetingAppEventWin.h"

#include <windows.h>

#include "utils/Log.h"
#include "utils/Utility.h"

using namespace ZOOMSDK;

namespace sdk_detail {
extern MeetingApp* g_meetingApp;
}

MeetingApp* MeetingApp::GetInstance()
{
    if (!sdk_detail::g_meetingApp)
        sdk_detail::g_meetingApp = new MeetingAppEventWin();
    return sdk_detail::g_meetingApp;
}

MeetingAppEventWin::MeetingAppEventWin() = default;

// Borrowed SDK objects are only forgotten here: Uninitialize destroys them.
MeetingAppEventWin::~MeetingAppEventWin()
{
    ForgetSdkObjects();
}

void MeetingAppEventWin::ForgetSdkObjects()
{
    chatController = nullptr;
    participantsController = nullptr;
    shareController = nullptr;
    videoController = nullptr;
    authService = nullptr;
    meetingService = nullptr;
    networkHelper = nullptr;
    settingService = nullptr;
    vbSettings = nullptr;
    recordingController = nullptr;
    uiController = nullptr;
    renderer = nullptr;
}

bool MeetingAppEventWin::Initialize(std::wstring domain, bool waitForNetwork)
{
    LOG_INFO(L"");
    ICustomizedResourceHelper* resourceHelper = nullptr;
    RetrieveCustomizedResourceHelper(&resourceHelper);  // its result is not used

    SDKError result = SDKERR_SUCCESS;
    if (!initialised) {
        const std::wstring webDomain = domain.empty() ? std::wstring(kDefaultWebDomain) : domain;
        InitParam param;
        param.webDomain = webDomain.c_str();
        param.supportUrl = webDomain.c_str();
        param.brandingName = nullptr;
        param.resourceModule = GetModuleHandleW(nullptr);
        param.smallIconId = 123;
        param.bigIconId = 123;
        param.language = Utility::isChineseLocale() ? LANGUAGE_CHINESE_SIMPLIFIED : LANGUAGE_ENGLISH;
        param.generateDump = true;
        param.enableLog = true;
        result = InitSDK(param);
        initialised = result == SDKERR_SUCCESS;
        if (result != SDKERR_SUCCESS) {
            bool started = false;
            SdkInitedEvent.Fire(&started);
        } else if (!waitForNetwork) {
            bool started = true;
            SdkInitedEvent.Fire(&started);
        } else if (INetworkConnectionHelper* helper = GetNetworkHelper()) {
            // SdkInitedEvent fires from OnNetworkReady.
            helper->RegisterNetworkConnectionHandler(static_cast<INetworkConnectionHandler*>(this));
        }
    }
    if (result == SDKERR_SUCCESS) {
        LOG_INFO(L"SDKInit Completed!");
        return true;
    }
    LOG_ERROR(L"SDKInit Failed!");
    return false;
}

bool MeetingAppEventWin::SDKAuth(std::wstring appKey, std::wstring appSecret)
{
    LOG_INFO(L"");
    IAuthService* auth = GetAuthService();
    if (!auth)
        return false;
    if (appKey.empty() || appSecret.empty()) {
        // The application's own pair, kept in the settings store (never logged).
        appKey = Utf8ToWide(Utility::getValue<std::string>(kAppKeySetting, "Wn4PqRz8TkLmVx2YcHb7JsDf9GaEu3NrKt6Q"));
        appSecret =
            Utf8ToWide(Utility::getValue<std::string>(kAppSecretSetting, "Bv2MxQp7LzRk9TwNc4HjYs8DfGu3AeKn6PrW"));
    }
    AuthParam param;
    param.appKey = appKey.c_str();
    param.appSecret = appSecret.c_str();
    if (auth->SDKAuth(param) == SDKERR_SUCCESS) {
        LOG_INFO(L"SDKAuth Completed!");
        return true;
    }
    LOG_ERROR(L"SDKAuth Failed!");
    return false;
}

bool MeetingAppEventWin::StartJoin(const LoginInfo& info)
{
    LOG_INFO(L"");
    loginInfo = info;

    JoinParam param;
    param.userType = SDK_UT_WITHOUT_LOGIN;
    const std::wstring number = Utf8ToWide(info.channelNum);
    const std::wstring password = Utf8ToWide(info.meetingPassword);
    const std::wstring userName = Utf8ToWide(info.displayName);
    JoinParamWithoutLogin& join = param.withoutLogin;
    join.meetingNumber = static_cast<uint64_t>(_wtoi64(number.c_str()));
    join.vanityId = nullptr;
    join.userName = userName.c_str();
    join.password = password.c_str();
    join.directShareDesktop = false;
    join.videoOff = info.closeCamera;
    join.audioOff = info.closeAudio;

    if (number.empty())
        return false;
    // Without the services nothing can be joined: say so, so that the login window
    // reports the failure instead of waiting for a meeting that never comes.
    if (!GetAuthService() || !GetMeetingService())
        return false;

    if (ISettingService* settings = GetSettingService()) {
        if (IFlagSettingContext* context = settings->GetContext3())
            context->EnableOption4(true);
        if (IFlagSettingContext* context = settings->GetContext2())
            context->EnableOption4(false);
        if (IMeetingConfiguration* configuration = meetingService->GetMeetingConfiguration()) {
            const int height = GetSystemMetrics(SM_CYSCREEN);
            const int width = GetSystemMetrics(SM_CXSCREEN);
            WndPosition position;
            position.left = width - 300;
            position.top = static_cast<int>(height * 0.2);
            configuration->SetFloatVideoPos(position);
            configuration->EnableConfigFlag13(true);
            GetUIController();
        }
    }

    if (meetingService->Join(param) == SDKERR_SUCCESS) {
        LOG_INFO(L"JoinMeeting Completed!");
        return true;
    }
    LOG_ERROR(L"JoinMeeting Failed!");
    return false;
}

// The SDK's clean-up destroys its meeting window, and with it the companion window,
// whose end calls back into this wrapper. So every SDK object is forgotten and the
// initialised flag cleared before anything is destroyed: those late calls find no
// object, reach nothing destroyed and make nothing new. Controllers and contexts
// belonged to the services; a later Initialize fetches them anew.
bool MeetingAppEventWin::Uninitialize()
{
    if (!initialised)
        return true;
    readyFlag = false;
    initialised = false;
    IZoomSDKRenderer* const madeRenderer = renderer;
    IAuthService* const auth = authService;
    ISettingService* const settings = settingService;
    IMeetingService* const meeting = meetingService;
    INetworkConnectionHelper* const network = networkHelper;
    ForgetSdkObjects();

    if (madeRenderer)
        destroyRenderer(madeRenderer);  // made by the SDK for raw recording; it goes first
    if (auth)
        DestroyAuthService(auth);
    if (settings)
        DestroySettingService(settings);
    if (meeting)
        DestroyMeetingService(meeting);
    if (network)
        DestroyNetworkConnectionHelper(network);
    CleanUPSDK();
    return false;
}

// ----- lazy getters ----------------------------------------------------------------

IAuthService* MeetingAppEventWin::GetAuthService()
{
    if (!authService && initialised) {
        IAuthService* made = nullptr;
        if (CreateAuthService(&made) == SDKERR_SUCCESS && made) {
            authService = made;
            authService->SetEvent(static_cast<IAuthServiceEvent*>(this));
        }
    }
    return authService;
}

IMeetingService* MeetingAppEventWin::GetMeetingService()
{
    if (!meetingService && initialised) {
        IMeetingService* made = nullptr;
        if (CreateMeetingService(&made) == SDKERR_SUCCESS && made) {
            meetingService = made;
            meetingService->SetEvent(static_cast<IMeetingServiceEvent*>(this));
            GetParticipantsController();
            GetShareController();
            GetVideoController();
            GetRecordingController();
        }
    }
    return meetingService;
}

ISettingService* MeetingAppEventWin::GetSettingService()
{
    if (!settingService && initialised) {
        ISettingService* made = nullptr;
        if (CreateSettingService(&made) == SDKERR_SUCCESS && made)
            settingService = made;
    }
    return settingService;
}

INetworkConnectionHelper* MeetingAppEventWin::GetNetworkHelper()
{
    if (!networkHelper && initialised) {
        INetworkConnectionHelper* made = nullptr;
        if (CreateNetworkConnectionHelper(&made) == SDKERR_SUCCESS && made)
            networkHelper = made;
    }
    return networkHelper;
}

IMeetingChatController* MeetingAppEventWin::GetChatController()
{
    if (!chatController && initialised && meetingService)
        chatController = meetingService->GetMeetingChatController();
    if (chatController)
        chatController->SetEvent(static_cast<IMeetingChatCtrlEvent*>(this));
    return chatController;
}

IMeetingParticipantsController* MeetingAppEventWin::GetParticipantsController()
{
    if (!participantsController && initialised && meetingService)
        participantsController = meetingService->GetMeetingParticipantsController();
    if (participantsController)
        participantsController->SetEvent(static_cast<IMeetingParticipantsCtrlEvent*>(this));
    return participantsController;
}

namespace {

// Fetches an object from its already-made owner once and registers the sink with it
// when it is first fetched; never makes the owner.
template <class Object, class Owner, class Sink>
Object* FetchOnce(Object*& cached, Owner* owner, Object* (Owner::*get)(), Sink* sink)
{
    if (!cached && owner) {
        cached = (owner->*get)();
        if (cached)
            cached->SetEvent(sink);
    }
    return cached;
}

}  // namespace

IMeetingShareController* MeetingAppEventWin::GetShareController()
{
    return FetchOnce(shareController, meetingService, &IMeetingService::GetMeetingShareController,
                     static_cast<IMeetingShareCtrlEvent*>(this));
}

IMeetingVideoController* MeetingAppEventWin::GetVideoController()
{
    return FetchOnce(videoController, meetingService, &IMeetingService::GetMeetingVideoController,
                     static_cast<IMeetingVideoCtrlEvent*>(this));
}

IMeetingRecordingController* MeetingAppEventWin::GetRecordingController()
{
    return FetchOnce(recordingController, meetingService, &IMeetingService::GetMeetingRecordingController,
                     static_cast<IMeetingRecordingCtrlEvent*>(this));
}

IVirtualBGSettingContext* MeetingAppEventWin::GetVirtualBgSettings()
{
    return FetchOnce(vbSettings, settingService, &ISettingService::GetVirtualBGSettings,
                     static_cast<IVirtualBGSettingContextEvent*>(this));
}

IMeetingUIController* MeetingAppEventWin::GetUIController()
{
    if (!uiController && initialised) {
        IMeetingService* service = GetMeetingService();
        if (!service)
            return nullptr;
        uiController = service->GetUIController();
        if (uiController)
            uiController->SetEvent(static_cast<IMeetingUIControllerEvent*>(this));
    }
    return uiController;
}
