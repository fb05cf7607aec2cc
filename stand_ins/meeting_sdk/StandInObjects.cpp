// The stand-in's SDK objects: services, controllers, settings contexts, the background
// list, renderers and the audio helper, and the exported functions that hand them out.
// Services and controllers live as long as the DLL (a destroyed service still answers),
// so a program holding a stale pointer never touches freed memory. InitSDK thread only.
#include <list>
#include <memory>
#include <vector>

#include "stand_ins/meeting_sdk/StandInControl.h"
#include "stand_ins/meeting_sdk/StandInCore.h"

using namespace ZOOMSDK;

namespace standin {

namespace {

struct User : IUserInfo {
    std::wstring name;
    unsigned int id = 0;
    const wchar_t* GetUserDisplayName() override
    {
        logCall("user.0", {});
        return name.c_str();
    }
    unsigned int GetUserID() override
    {
        logCall("user.2", {});
        return id;
    }
};

std::list<User> g_users;  // stable addresses
unsigned int g_selfId = 0;

User* findUser(unsigned int id)
{
    for (User& user : g_users)
        if (user.id == id)
            return &user;
    return nullptr;
}

// The part of a file path after the last separator, without its extension.
std::wstring bareName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// ----- virtual backgrounds -------------------------------------------------------

struct Background : IVirtualBGImageInfo {
    std::wstring name;
    std::wstring path;
    bool selected = false;
    bool IsSelected() override { return selected; }
    const wchar_t* GetImageFilePath() override { return path.c_str(); }
    const wchar_t* GetImageName() override { return name.c_str(); }
};

std::vector<Background*> g_backgrounds;
std::vector<std::unique_ptr<Background>> g_allBackgrounds;  // removed ones stay alive

Background* newBackground(const std::wstring& name, const std::wstring& path)
{
    g_allBackgrounds.push_back(std::make_unique<Background>());
    Background* entry = g_allBackgrounds.back().get();
    entry->name = name;
    entry->path = path;
    return entry;
}

void resetBackgrounds()
{
    g_backgrounds.clear();
    g_backgrounds.push_back(newBackground(L"", L""));
    g_backgrounds.push_back(newBackground(L"Blur", L""));
    g_backgrounds[0]->selected = true;
}

void selectBackground(Background* entry)
{
    for (Background* each : g_backgrounds)
        each->selected = each == entry;
}

int indexOf(IVirtualBGImageInfo* entry)
{
    for (size_t i = 0; i < g_backgrounds.size(); ++i)
        if (g_backgrounds[i] == entry)
            return static_cast<int>(i);
    return -1;
}

struct BackgroundList : IVirtualBGImageList {
    int GetCount() override { return static_cast<int>(g_backgrounds.size()); }
    IVirtualBGImageInfo* GetItem(int index) override
    {
        if (index < 0 || index >= GetCount())
            return nullptr;
        return g_backgrounds[index];
    }
} g_backgroundList;

struct VirtualBgContext : IVirtualBGSettingContext {
    SDKError SetEvent(IVirtualBGSettingContextEvent* event) override
    {
        logCall("vb.0", {event ? "sink" : "null"});
        sinks().virtualBg = event;
        return SDKERR_SUCCESS;
    }
    SDKError AddBGImage(const wchar_t* filePath) override
    {
        logCall("vb.7", {arg(filePath)});
        const int forced = config("AddBGImage");
        if (forced >= 0 && forced != SDKERR_SUCCESS)
            return static_cast<SDKError>(forced);
        if (!filePath || !*filePath)
            return SDKERR_INVALID_ARGUMENT;
        if (forced < 0 && GetFileAttributesW(filePath) == INVALID_FILE_ATTRIBUTES)
            return SDKERR_FILE_NOT_FOUND;
        g_backgrounds.push_back(newBackground(bareName(filePath), filePath));
        post([] {
            if (sinks().virtualBg)
                sinks().virtualBg->OnVBImageListChanged();
        });
        return SDKERR_SUCCESS;
    }
    SDKError RemoveBGImage(IVirtualBGImageInfo* image) override
    {
        const int index = indexOf(image);
        logCall("vb.8", {index >= 0 ? arg(image->GetImageName()) : std::string("unknown")});
        if (index < 0 || g_backgrounds[index]->name.empty() || g_backgrounds[index]->name == L"Blur")
            return SDKERR_INVALID_ARGUMENT;  // unknown, or the no-background and blur entries
        const bool wasSelected = g_backgrounds[index]->selected;
        g_backgrounds.erase(g_backgrounds.begin() + index);
        if (wasSelected && !g_backgrounds.empty())
            selectBackground(g_backgrounds[0]);
        return SDKERR_SUCCESS;
    }
    IVirtualBGImageList* GetBGImageList() override
    {
        logCall("vb.9", {});
        return &g_backgroundList;
    }
    SDKError UseBGImage(IVirtualBGImageInfo* image) override
    {
        const int index = indexOf(image);
        logCall("vb.10", {index >= 0 ? arg(image->GetImageName()) : std::string("unknown")});
        if (index < 0)
            return SDKERR_INVALID_ARGUMENT;
        const int result = config("UseBGImage");
        if (result != SDKERR_SUCCESS)
            return static_cast<SDKError>(result);
        selectBackground(g_backgrounds[index]);
        post([] {
            if (sinks().virtualBg)
                sinks().virtualBg->OnSelectedVBImageChanged();
        });
        return SDKERR_SUCCESS;
    }
} g_virtualBg;

// ----- settings ----------------------------------------------------------------

struct PlainContext : ISettingContext {
} g_plainContext;

struct FlagContext : IFlagSettingContext {
    explicit FlagContext(const char* name) : name(name) {}
    std::string name;
    SDKError EnableOption4(bool enable) override
    {
        logCall(name + ".4", {arg(enable)});
        return SDKERR_SUCCESS;
    }
} g_context2("context2"), g_context3("context3");

struct VideoContext : IVideoSettingContext {
    SDKError EnableHardwareAcceleration(bool enable, int kind) override
    {
        logCall("context4.26", {arg(enable), arg(kind)});
        return SDKERR_SUCCESS;
    }
    bool IsShowNoVideoUserOn() override
    {
        logCall("context4.31", {});
        return config("ShowNoVideoUser") != 0;
    }
} g_videoContext;

struct GeneralContext : IGeneralOptionContext {
    SDKError SetOption(bool enable) override
    {
        logCall("context7.0", {arg(enable)});
        return SDKERR_SUCCESS;
    }
    SDKError ReadOption(bool& value) override
    {
        logCall("context7.1", {});
        value = config("GeneralOption") != 0;
        return SDKERR_SUCCESS;
    }
} g_generalContext;

struct ShareContext : IShareSettingContext {
    SDKError EnableHardwareEncode(bool enable) override
    {
        logCall("context11.7", {arg(enable)});
        return SDKERR_SUCCESS;
    }
    SDKError EnableLimitFps(bool enable) override
    {
        logCall("context11.14", {arg(enable)});
        return SDKERR_SUCCESS;
    }
    SDKError SetLimitFpsValue(int value) override
    {
        logCall("context11.16", {arg(value)});
        return SDKERR_SUCCESS;
    }
} g_shareContext;

struct SettingService : ISettingService {
    ISettingContext* GetContext0() override { return &g_plainContext; }
    ISettingContext* GetContext1() override { return &g_plainContext; }
    IFlagSettingContext* GetContext2() override { return &g_context2; }
    IFlagSettingContext* GetContext3() override { return &g_context3; }
    IVideoSettingContext* GetVideoSettings() override { return &g_videoContext; }
    ISettingContext* GetContext5() override { return &g_plainContext; }
    ISettingContext* GetContext6() override { return &g_plainContext; }
    IGeneralOptionContext* GetGeneralOptions() override { return &g_generalContext; }
    ISettingContext* GetContext8() override { return &g_plainContext; }
    IVirtualBGSettingContext* GetVirtualBGSettings() override { return &g_virtualBg; }
    ISettingContext* GetContext10() override { return &g_plainContext; }
    IShareSettingContext* GetShareSettings() override { return &g_shareContext; }
} g_settingService;

// ----- meeting service and its controllers ----------------------------------------

struct MeetingInfo : IMeetingInfo {
    uint64_t GetMeetingNumber() override { return meetingNumber(); }
    const wchar_t* GetMeetingTopic() override { return meetingTopic().c_str(); }
    const wchar_t* GetMeetingPassword() override { return meetingPassword().c_str(); }
} g_meetingInfo;

struct Configuration : IMeetingConfiguration {
    void SetFloatVideoPos(WndPosition position) override
    {
        logCall("config.1", {arg(position.left), arg(position.top), arg(position.selfVideoWindow),
                             arg(position.parentWindow)});
    }
    void EnableConfigFlag13(bool enable) override { logCall("config.13", {arg(enable)}); }
} g_configuration;

struct UiController : IMeetingUIController {
    SDKError SetEvent(IMeetingUIControllerEvent* event) override
    {
        logCall("ui.0", {event ? "sink" : "null"});
        sinks().ui = event;
        return SDKERR_SUCCESS;
    }
    SDKError UiCommand3(bool first, bool second) override
    {
        logCall("ui.3", {arg(first), arg(second)});
        return SDKERR_SUCCESS;
    }
    SDKError UiCommand4(bool first, bool second) override
    {
        logCall("ui.4", {arg(first), arg(second)});
        return SDKERR_SUCCESS;
    }
    SDKError ShowMeetingUiFlag14(bool show) override
    {
        logCall("ui.14", {arg(show)});
        return SDKERR_SUCCESS;
    }
    SDKError GetMeetingUIWnd(HWND& firstView, HWND& secondView) override
    {
        logCall("ui.15", {});
        firstView = meetingWindow();
        secondView = secondViewWindow();
        return firstView ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
} g_uiController;

struct VideoController : IMeetingVideoController {
    SDKError SetEvent(IMeetingVideoCtrlEvent* event) override
    {
        logCall("video.0", {event ? "sink" : "null"});
        sinks().video = event;
        return SDKERR_SUCCESS;
    }
    SDKError UnmuteVideo() override
    {
        logCall("video.1", {});
        return SDKERR_SUCCESS;
    }
    SDKError MuteVideo() override
    {
        logCall("video.2", {});
        return SDKERR_SUCCESS;
    }
} g_videoController;

struct ShareController : IMeetingShareController {
    SDKError SetEvent(IMeetingShareCtrlEvent* event) override
    {
        logCall("share.0", {event ? "sink" : "null"});
        sinks().share = event;
        return SDKERR_SUCCESS;
    }
    SDKError StartMonitorShare(const wchar_t* monitorId) override
    {
        logCall("share.2", {arg(monitorId)});
        const int result = config("StartMonitorShare");
        if (result != SDKERR_SUCCESS)
            return static_cast<SDKError>(result);
        if (!inMeeting())
            return SDKERR_NOT_READY;
        startShare(true, monitorId ? monitorId : L"");
        return SDKERR_SUCCESS;
    }
    SDKError ShowSharingAppSelectWnd() override
    {
        logCall("share.5", {});
        return SDKERR_SUCCESS;
    }
    SDKError ReadShareFlag24(bool& value) override
    {
        logCall("share.24", {});
        value = config("CompatibleMode") != 0;
        return SDKERR_SUCCESS;
    }
    SDKError IsCompatibleModeOn(bool& value) override
    {
        logCall("share.25", {});
        value = config("CompatibleMode") != 0;
        return SDKERR_SUCCESS;
    }
    SDKError SetShareFlag27(bool value) override
    {
        logCall("share.27", {arg(value)});
        return SDKERR_SUCCESS;
    }
    SDKError EnableCompatibleMode(bool enable) override
    {
        logCall("share.31", {arg(enable)});
        return SDKERR_SUCCESS;
    }
} g_shareController;

struct RecordingController : IMeetingRecordingController {
    SDKError SetEvent(IMeetingRecordingCtrlEvent* event) override
    {
        logCall("recording.0", {event ? "sink" : "null"});
        sinks().recording = event;
        return SDKERR_SUCCESS;
    }
    SDKError StartRawRecording() override
    {
        logCall("recording.15", {});
        if (!inMeeting())
            return SDKERR_NOT_READY;
        post([] {
            if (sinks().recording)
                sinks().recording->onRecordingStatus(RECORDING_START);
        });
        return SDKERR_SUCCESS;
    }
    SDKError StopRawRecording() override
    {
        logCall("recording.16", {});
        if (!inMeeting())
            return SDKERR_NOT_READY;
        post([] {
            if (sinks().recording)
                sinks().recording->onRecordingStatus(RECORDING_STOP);
        });
        return SDKERR_SUCCESS;
    }
} g_recordingController;

struct ChatController : IMeetingChatController {
    SDKError SetEvent(IMeetingChatCtrlEvent* event) override
    {
        logCall("chat.0", {event ? "sink" : "null"});
        sinks().chat = event;
        return SDKERR_SUCCESS;
    }
    SDKError SendChatTo(const wchar_t* content, unsigned int receiverId, ChatMessageType type) override
    {
        logCall("chat.3", {arg(content), arg(receiverId), arg(static_cast<int>(type))});
        return SDKERR_SUCCESS;
    }
} g_chatController;

struct ParticipantsController : IMeetingParticipantsController {
    SDKError SetEvent(IMeetingParticipantsCtrlEvent* event) override
    {
        logCall("participants.0", {event ? "sink" : "null"});
        sinks().participants = event;
        return SDKERR_SUCCESS;
    }
    IUserInfo* GetUserByUserID(unsigned int userId) override
    {
        logCall("participants.2", {arg(userId)});
        return findUser(userId);
    }
    IUserInfo* GetMySelfUser() override
    {
        logCall("participants.3", {});
        return g_selfId ? findUser(g_selfId) : nullptr;
    }
} g_participantsController;

struct MeetingService : IMeetingService {
    SDKError SetEvent(IMeetingServiceEvent* event) override
    {
        logCall("meeting.0", {event ? "sink" : "null"});
        sinks().meeting = event;
        return SDKERR_SUCCESS;
    }
    SDKError Join(JoinParam& param) override
    {
        const JoinParamWithoutLogin& p = param.withoutLogin;
        logCall("meeting.2", {arg(param.userType), arg(static_cast<unsigned long long>(p.meetingNumber)),
                              arg(p.vanityId), arg(p.userName), arg(p.password), arg(p.directShareDesktop),
                              arg(p.videoOff), arg(p.audioOff)});
        const int result = config("Join");
        if (result != SDKERR_SUCCESS)
            return static_cast<SDKError>(result);
        if (!initialised())
            return SDKERR_NOT_READY;
        beginJoin(p.userName ? p.userName : L"", p.meetingNumber, p.password ? p.password : L"");
        return SDKERR_SUCCESS;
    }
    SDKError Leave(LeaveMeetingCmd command) override
    {
        logCall("meeting.4", {arg(static_cast<int>(command))});
        if (!inMeeting())
            return SDKERR_NOT_READY;
        post([] { endMeeting(END_REASON_SELF_LEFT); });
        return SDKERR_SUCCESS;
    }
    IMeetingInfo* GetMeetingInfo() override
    {
        logCall("meeting.9", {});
        return inMeeting() ? &g_meetingInfo : nullptr;
    }
    IMeetingConfiguration* GetMeetingConfiguration() override { return &g_configuration; }
    IMeetingUIController* GetUIController() override
    {
        return config("UIController") != 0 ? &g_uiController : nullptr;
    }
    IMeetingVideoController* GetMeetingVideoController() override { return &g_videoController; }
    IMeetingShareController* GetMeetingShareController() override { return &g_shareController; }
    IMeetingRecordingController* GetMeetingRecordingController() override { return &g_recordingController; }
    IMeetingChatController* GetMeetingChatController() override { return &g_chatController; }
    IMeetingParticipantsController* GetMeetingParticipantsController() override
    {
        return &g_participantsController;
    }
} g_meetingService;

// ----- auth, network, raw data ----------------------------------------------------

struct AuthService : IAuthService {
    SDKError SetEvent(IAuthServiceEvent* event) override
    {
        logCall("auth.0", {event ? "sink" : "null"});
        sinks().auth = event;
        return SDKERR_SUCCESS;
    }
    SDKError SDKAuth(AuthParam& param) override
    {
        logCall("auth.2", {arg(param.appKey), arg(param.appSecret)});
        const int result = config("SDKAuth");
        if (result != SDKERR_SUCCESS)
            return static_cast<SDKError>(result);
        const int outcome = config("AuthResult");
        post([outcome] {
            if (sinks().auth)
                sinks().auth->OnAuthResult(static_cast<AuthResult>(outcome));
        });
        return SDKERR_SUCCESS;
    }
} g_authService;

struct NetworkHelper : INetworkConnectionHelper {
    SDKError RegisterNetworkConnectionHandler(INetworkConnectionHandler* handler) override
    {
        logCall("network.0", {handler ? "sink" : "null"});
        sinks().network = handler;
        return SDKERR_SUCCESS;
    }
} g_networkHelper;

struct ResourceHelper : ICustomizedResourceHelper {
} g_resourceHelper;

struct Frame : YUVRawDataI420 {
    unsigned int width = 0, height = 0, source = 0;
    unsigned int GetStreamWidth() override { return width; }
    unsigned int GetStreamHeight() override { return height; }
    unsigned int GetSourceId() override { return source; }
};

struct Renderer final : IZoomSDKRenderer {
    IZoomSDKRendererDelegate* delegate = nullptr;
    unsigned int user = 0;
    SDKError subscribe(unsigned int userId, RawDataType type) override
    {
        logCall("renderer.1", {arg(userId), arg(static_cast<int>(type))});
        user = userId;
        return SDKERR_SUCCESS;
    }
    SDKError unSubscribe() override
    {
        logCall("renderer.2", {});
        return SDKERR_SUCCESS;
    }
};

std::vector<Renderer*> g_renderers;  // live ones, newest last

struct AudioHelper : IZoomSDKAudioRawDataHelper {
    IZoomSDKAudioRawDataDelegate* delegate = nullptr;
    SDKError subscribe(IZoomSDKAudioRawDataDelegate* sink) override
    {
        logCall("audio.1", {sink ? "sink" : "null"});
        delegate = sink;
        return SDKERR_SUCCESS;
    }
    SDKError unSubscribe() override
    {
        logCall("audio.2", {});
        delegate = nullptr;
        return SDKERR_SUCCESS;
    }
} g_audioHelper;

// Create… / Destroy… bookkeeping: whether a service is handed out now.
bool g_authAlive = false, g_meetingAlive = false, g_settingAlive = false, g_networkAlive = false;

template <class T>
SDKError createObject(const char* name, const char* key, T** out, T* object, bool* alive)
{
    logCall(name, {});
    if (!out)
        return SDKERR_INVALID_ARGUMENT;
    *out = nullptr;
    if (!initialised())
        return SDKERR_NOT_READY;
    if (config(key) == 0)
        return SDKERR_FAILED;
    *out = object;
    *alive = true;
    return SDKERR_SUCCESS;
}

template <class T>
SDKError destroyObject(const char* name, T* given, T* object, bool* alive)
{
    logCall(name, {given == object ? "object" : "unknown"});
    if (given != object)
        return SDKERR_INVALID_ARGUMENT;
    *alive = false;
    return SDKERR_SUCCESS;
}

}  // namespace

void setUser(unsigned int id, const std::wstring& name, bool isSelf)
{
    User* user = findUser(id);
    if (!user) {
        g_users.emplace_back();
        user = &g_users.back();
        user->id = id;
    }
    user->name = name;
    if (isSelf)
        g_selfId = id;
}

unsigned int selfUserId()
{
    return g_selfId;
}

void clearUsers()
{
    g_users.clear();
    g_selfId = 0;
}

void resetObjects()
{
    clearUsers();
    resetBackgrounds();
    for (Renderer* renderer : g_renderers)
        delete renderer;
    g_renderers.clear();
    g_audioHelper.delegate = nullptr;
    g_authAlive = g_meetingAlive = g_settingAlive = g_networkAlive = false;
    sinks() = Sinks();
}

}  // namespace standin

using namespace standin;

namespace ZOOMSDK {

extern "C" {

SDKError CreateAuthService(IAuthService** service)
{
    return createObject<IAuthService>("CreateAuthService", "AuthService", service, &g_authService, &g_authAlive);
}

SDKError DestroyAuthService(IAuthService* service)
{
    return destroyObject<IAuthService>("DestroyAuthService", service, &g_authService, &g_authAlive);
}

SDKError CreateMeetingService(IMeetingService** service)
{
    return createObject<IMeetingService>("CreateMeetingService", "MeetingService", service, &g_meetingService,
                                         &g_meetingAlive);
}

SDKError DestroyMeetingService(IMeetingService* service)
{
    return destroyObject<IMeetingService>("DestroyMeetingService", service, &g_meetingService, &g_meetingAlive);
}

SDKError CreateSettingService(ISettingService** service)
{
    return createObject<ISettingService>("CreateSettingService", "SettingService", service, &g_settingService,
                                         &g_settingAlive);
}

SDKError DestroySettingService(ISettingService* service)
{
    return destroyObject<ISettingService>("DestroySettingService", service, &g_settingService, &g_settingAlive);
}

SDKError CreateNetworkConnectionHelper(INetworkConnectionHelper** helper)
{
    return createObject<INetworkConnectionHelper>("CreateNetworkConnectionHelper", "NetworkHelper", helper,
                                                  &g_networkHelper, &g_networkAlive);
}

SDKError DestroyNetworkConnectionHelper(INetworkConnectionHelper* helper)
{
    return destroyObject<INetworkConnectionHelper>("DestroyNetworkConnectionHelper", helper, &g_networkHelper,
                                                   &g_networkAlive);
}

SDKError RetrieveCustomizedResourceHelper(ICustomizedResourceHelper** helper)
{
    logCall("RetrieveCustomizedResourceHelper", {});
    if (!helper)
        return SDKERR_INVALID_ARGUMENT;
    *helper = &g_resourceHelper;
    return SDKERR_SUCCESS;
}

IZoomSDKAudioRawDataHelper* GetAudioRawdataHelper()
{
    logCall("GetAudioRawdataHelper", {});
    return config("AudioHelper") != 0 ? &g_audioHelper : nullptr;
}

SDKError createRenderer(IZoomSDKRenderer** renderer, IZoomSDKRendererDelegate* delegate)
{
    logCall("createRenderer", {delegate ? "sink" : "null"});
    if (!renderer)
        return SDKERR_INVALID_ARGUMENT;
    const int result = config("createRenderer");
    if (result != SDKERR_SUCCESS)
        return static_cast<SDKError>(result);
    Renderer* made = new Renderer();
    made->delegate = delegate;
    g_renderers.push_back(made);
    *renderer = made;
    return SDKERR_SUCCESS;
}

SDKError destroyRenderer(IZoomSDKRenderer* renderer)
{
    logCall("destroyRenderer", {renderer ? "renderer" : "null"});
    for (size_t i = 0; i < g_renderers.size(); ++i) {
        if (g_renderers[i] == renderer) {
            delete g_renderers[i];
            g_renderers.erase(g_renderers.begin() + i);
            return SDKERR_SUCCESS;
        }
    }
    return SDKERR_INVALID_ARGUMENT;
}

}  // extern "C"

}  // namespace ZOOMSDK

// ----- test-control exports that reach the objects --------------------------------

extern "C" {

void StandIn_SetUser(unsigned int userId, const wchar_t* name, bool isSelf)
{
    setUser(userId, name ? name : L"", isSelf);
}

void StandIn_AddBackground(const wchar_t* name, const wchar_t* filePath, bool select)
{
    Background* entry = newBackground(name ? name : L"", filePath ? filePath : L"");
    g_backgrounds.push_back(entry);
    if (select)
        selectBackground(entry);
}

void StandIn_SelectBackground(int index)
{
    if (index >= 0 && index < static_cast<int>(g_backgrounds.size()))
        selectBackground(g_backgrounds[index]);
    else
        selectBackground(nullptr);
}

void StandIn_ClearBackgrounds()
{
    g_backgrounds.clear();
}

int StandIn_SelectedBackground()
{
    for (size_t i = 0; i < g_backgrounds.size(); ++i)
        if (g_backgrounds[i]->selected)
            return static_cast<int>(i);
    return -1;
}

int StandIn_BackgroundCount()
{
    return static_cast<int>(g_backgrounds.size());
}

void StandIn_FireRawFrame(unsigned int width, unsigned int height, unsigned int sourceId)
{
    post([width, height, sourceId] {
        if (g_renderers.empty() || !g_renderers.back()->delegate)
            return;
        Frame frame;
        frame.width = width;
        frame.height = height;
        frame.source = sourceId;
        g_renderers.back()->delegate->onRawDataFrameReceived(&frame);
    });
}

void StandIn_FireRawDataStatus(int status)
{
    post([status] {
        if (!g_renderers.empty() && g_renderers.back()->delegate)
            g_renderers.back()->delegate->onRawDataStatusChanged(status);
    });
}

int StandIn_LiveRenderers()
{
    return static_cast<int>(g_renderers.size());
}

bool StandIn_AudioSubscribed()
{
    return g_audioHelper.delegate != nullptr;
}

unsigned int StandIn_RendererUser()
{
    return g_renderers.empty() ? 0 : g_renderers.back()->user;
}

}  // extern "C"
