// The stand-in's SDK objects: services, controllers, settings contexts, the background
// list, renderers and the audio helper, and the exported functions that hand them out.
// Strict as a vendor SDK: every Create… hands out a new service with its own
// controllers and contexts; Destroy… and CleanUPSDK make them dead (kept allocated, so
// a stale pointer never reaches freed memory, but every operation of a dead object is
// a fault and answers an error), and a removed background entry dies with its removal.
// The state they show (users, backgrounds, the meeting) is the stand-in's, shared by all
// of them. InitSDK thread only, except the raw frames a scenario delivers from a worker.
#include <list>
#include <thread>
#include <vector>

#include "stand_ins/meeting_sdk/StandInControl.h"
#include "stand_ins/meeting_sdk/StandInCore.h"

using namespace ZOOMSDK;

namespace standin {

namespace {

// Not a Mortal: a user has no dead state and no live check, so a pointer to one is good just until
// clearUsers destroys the list elements.
struct User : IUserInfo {
    std::wstring name;
    unsigned int id = 0;
    const wchar_t* GetUserDisplayName() override
    {
        logCall("user.0", {});
        // The pointer is into the stored string, so it does not outlast a rename through setUser
        // or a clearUsers.
        return name.c_str();
    }
    unsigned int GetUserID() override
    {
        logCall("user.2", {});
        return id;
    }
};

// A std::list because GetUserByUserID and GetMySelfUser hand out pointers to the elements. Adding
// a user in setUser must not move the ones already given away, as a growing vector would.
std::list<User> g_users;  // stable addresses
// 0 means that no self user is set; GetMySelfUser tests for it before it searches.
unsigned int g_selfId = 0;

// Ids are unique in the list because setUser searches here before it adds. An unknown id gives
// null, which GetUserByUserID passes on to its caller.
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
    // Both kinds of separator count. L"C:\\pics\\beach.final.jpg" is cut after the last one to
    // L"beach.final.jpg", and then at the last dot to L"beach.final".
    const size_t slash = path.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // Searched in the cut name, not in the path, so that a dot in a folder name is not taken for
    // the start of an extension.
    const size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// ----- virtual backgrounds -------------------------------------------------------

struct Background : IVirtualBGImageInfo, Mortal {
    Background() : Mortal("background entry") {}
    std::wstring name;
    std::wstring path;
    bool selected = false;
    // live comes first in these three getters, so a dead entry answers false or an empty string
    // whatever its fields still hold. The strings are never null, even then.
    bool IsSelected() override { return live("entry.0") && selected; }
    const wchar_t* GetImageFilePath() override { return live("entry.2") ? path.c_str() : L""; }
    const wchar_t* GetImageName() override { return live("entry.3") ? name.c_str() : L""; }
};

// The list order is the index order that GetItem and the StandIn_ functions use. Taking an entry
// out does not free it: whoever removes one must also kill it, or a stale pointer to it would
// still answer as live.
std::vector<Background*> g_backgrounds;
// Counted up by RemoveBGImage while "RefuseRemovals" is on, and set back to 0 when a removal gets
// through and in resetObjects.
int g_refusedInARow = 0;  // the same removal refused again and again

// Makes the entry but does not list it; the caller pushes it to g_backgrounds. It starts
// unselected.
Background* newBackground(const std::wstring& name, const std::wstring& path)
{
    Background* entry = keep(new Background());
    entry->name = name;
    entry->path = path;
    return entry;
}

// Kills the old entries before the list forgets them, then builds the two built-in ones: the empty
// name at index 0, selected, and L"Blur" at index 1. RemoveBGImage knows them by exactly these
// names and falls back to index 0, so names and order must stay in step with it.
void resetBackgrounds()
{
    for (Background* entry : g_backgrounds)
        entry->kill();
    g_backgrounds.clear();
    g_backgrounds.push_back(newBackground(L"", L""));
    g_backgrounds.push_back(newBackground(L"Blur", L""));
    g_backgrounds[0]->selected = true;
}

// Sets the flag on the whole list in one pass, so at most one entry is selected afterwards. Null
// matches no entry and so clears the selection, which StandIn_SelectBackground uses.
void selectBackground(Background* entry)
{
    for (Background* each : g_backgrounds)
        each->selected = each == entry;
}

// Compares addresses and never reads through the argument, so null, a removed entry or a foreign
// pointer simply gives -1.
int indexOf(IVirtualBGImageInfo* entry)
{
    for (size_t i = 0; i < g_backgrounds.size(); ++i)
        if (g_backgrounds[i] == entry)
            return static_cast<int>(i);
    return -1;
}

// Holds no entries of its own but reads g_backgrounds at each call, so lists from different
// setting services show the same backgrounds and follow changes at once.
struct BackgroundList : IVirtualBGImageList, Mortal {
    BackgroundList() : Mortal("background list") {}
    int GetCount() override { return live("list.1") ? static_cast<int>(g_backgrounds.size()) : 0; }
    IVirtualBGImageInfo* GetItem(int index) override
    {
        // The upper bound is the size at this moment. After a removal the later entries move down
        // by one, so an index kept from before can name another entry or give null.
        if (!live("list.2") || index < 0 || index >= static_cast<int>(g_backgrounds.size()))
            return nullptr;
        return g_backgrounds[index];
    }
};

struct VirtualBgContext : IVirtualBGSettingContext, Mortal {
    // The list is made together with the context and stays the same object for its whole life, so
    // repeated GetBGImageList calls return the same pointer.
    VirtualBgContext() : Mortal("virtual background context"), list(keep(new BackgroundList())) {}
    BackgroundList* list;
    // The list dies with its context. Without this override a list pointer fetched earlier would
    // go on answering after the service was destroyed.
    void kill() override
    {
        Mortal::kill();
        list->kill();
    }
    SDKError SetEvent(IVirtualBGSettingContextEvent* event) override
    {
        logCall("vb.0", {event ? "sink" : "null"});
        if (!live("vb.0"))
            return SDKERR_NOT_READY;
        // The sink goes into the slot shared by all contexts, along with the object it was set
        // through. A null event is passed on in the same way. The other SetEvent methods here
        // follow this pattern.
        sinks().virtualBg.set(event, this);
        return SDKERR_SUCCESS;
    }
    SDKError AddBGImage(const wchar_t* filePath) override
    {
        logCall("vb.7", {arg(filePath)});
        if (!live("vb.7"))
            return SDKERR_NOT_READY;
        // The setting has three cases: a negative value means a real check of the file,
        // SDKERR_SUCCESS skips that check, and another value is returned as the error with the
        // list unchanged.
        const int forced = config("AddBGImage");
        if (forced >= 0 && forced != SDKERR_SUCCESS)
            return static_cast<SDKError>(forced);
        // Also applies when success is forced, since the path is needed below for the entry and
        // its name.
        if (!filePath || !*filePath)
            return SDKERR_INVALID_ARGUMENT;
        // Reached with a negative setting or with SDKERR_SUCCESS; just the negative one looks at
        // the disk, so a scenario can add a file that does not exist.
        if (forced < 0 && GetFileAttributesW(filePath) == INVALID_FILE_ATTRIBUTES)
            return SDKERR_FILE_NOT_FOUND;
        // Listed before the event is posted, so a sink that reads the list in its callback finds
        // the new entry, last and unselected.
        g_backgrounds.push_back(newBackground(bareName(filePath), filePath));
        // The sink is looked up when the posted call runs, not when it is posted, so one that was
        // taken away in the meantime is not called.
        postCaused([] {
            if (sinks().virtualBg)
                sinks().virtualBg->OnVBImageListChanged();
        });
        return SDKERR_SUCCESS;
    }
    SDKError RemoveBGImage(IVirtualBGImageInfo* image) override
    {
        // Looked up before the live check because the log line wants the name. The name is read
        // from the list's own entry, so an unknown pointer is logged without being touched.
        const int index = indexOf(image);
        logCall("vb.8", {index >= 0 ? arg(g_backgrounds[index]->name) : std::string("unknown")});
        if (!live("vb.8"))
            return SDKERR_NOT_READY;
        if (index < 0 || g_backgrounds[index]->name.empty() || g_backgrounds[index]->name == L"Blur")
            return SDKERR_INVALID_ARGUMENT;  // unknown, or the no-background and blur entries
        // With the setting on and no reset in between, calls 1 to 99 return SDKERR_FAILED. Call
        // 100 brings the counter to 100, records the fault, turns the setting off and goes on to
        // remove the entry.
        if (config("RefuseRemovals") > 0) {
            // A caller that asks again and again for what was refused would never end:
            // after a hundred times that is recorded, and the removal let through.
            if (++g_refusedInARow < 100)
                return SDKERR_FAILED;
            fault("vb.8 refused 100 times in a row for the same entry");
            setConfig("RefuseRemovals", 0);
        }
        g_refusedInARow = 0;
        // Pointer and selected flag are saved before the erase, because afterwards the index names
        // the next entry or none.
        Background* removed = g_backgrounds[index];
        const bool wasSelected = removed->selected;
        g_backgrounds.erase(g_backgrounds.begin() + index);
        removed->kill();
        // Keeps a selection in place: with the entries none, Blur and beach, where beach is
        // selected, removing index 2 selects index 0. No event is posted for the removal or for
        // this change.
        if (wasSelected && !g_backgrounds.empty())
            selectBackground(g_backgrounds[0]);
        return SDKERR_SUCCESS;
    }
    IVirtualBGImageList* GetBGImageList() override
    {
        logCall("vb.9", {});
        return live("vb.9") ? list : nullptr;
    }
    SDKError UseBGImage(IVirtualBGImageInfo* image) override
    {
        const int index = indexOf(image);
        logCall("vb.10", {index >= 0 ? arg(g_backgrounds[index]->name) : std::string("unknown")});
        if (!live("vb.10"))
            return SDKERR_NOT_READY;
        if (index < 0)
            return SDKERR_INVALID_ARGUMENT;
        // A forced error returns before the selection changes and before the event is posted, so
        // the previous background stays selected.
        const int result = config("UseBGImage");
        if (result != SDKERR_SUCCESS)
            return static_cast<SDKError>(result);
        // Selected before the event is posted, so the sink reads the new selection. Using the
        // entry that is already selected posts the event again.
        selectBackground(g_backgrounds[index]);
        postCaused([] {
            if (sinks().virtualBg)
                sinks().virtualBg->OnSelectedVBImageChanged();
        });
        return SDKERR_SUCCESS;
    }
};

// ----- settings ----------------------------------------------------------------

struct PlainContext : ISettingContext, Mortal {
    PlainContext() : Mortal("settings context") {}
};

struct FlagContext : IFlagSettingContext, Mortal {
    // Inside the initialisers the plain name is the parameter, so the base gets the caller's
    // pointer and the member gets its own copy of the text.
    explicit FlagContext(const char* name) : Mortal(name), name(name) {}
    std::string name;
    SDKError EnableOption4(bool enable) override
    {
        logCall(name + ".4", {arg(enable)});
        // The operation is built from the context's name, for example "context2.4", which keeps
        // context2 and context3 apart in the reports. The temporary string lasts until the whole
        // expression ends, so the pointer holds during the call.
        return live((name + ".4").c_str()) ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
};

// The setter logs its arguments and stores nothing; the getter answers from the scenario's
// settings. The two do not influence each other.
struct VideoContext : IVideoSettingContext, Mortal {
    VideoContext() : Mortal("video settings context") {}
    SDKError EnableHardwareAcceleration(bool enable, int kind) override
    {
        logCall("context4.26", {arg(enable), arg(kind)});
        return live("context4.26") ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
    bool IsShowNoVideoUserOn() override
    {
        logCall("context4.31", {});
        return live("context4.31") && config("ShowNoVideoUser") != 0;
    }
};

struct GeneralContext : IGeneralOptionContext, Mortal {
    GeneralContext() : Mortal("settings context 7") {}
    SDKError SetOption(bool enable) override
    {
        logCall("context7.0", {arg(enable)});
        return live("context7.0") ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
    SDKError ReadOption(bool& value) override
    {
        logCall("context7.1", {});
        // On a dead context the caller's variable is left as it was, so the result code has to be
        // checked before the value is used.
        if (!live("context7.1"))
            return SDKERR_NOT_READY;
        value = config("GeneralOption") != 0;
        return SDKERR_SUCCESS;
    }
};

// The three setters differ just in the operation they report; the values go to the log and are not
// kept.
struct ShareContext : IShareSettingContext, Mortal {
    ShareContext() : Mortal("share settings context") {}
    SDKError EnableHardwareEncode(bool enable) override
    {
        logCall("context11.7", {arg(enable)});
        return live("context11.7") ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
    SDKError EnableLimitFps(bool enable) override
    {
        logCall("context11.14", {arg(enable)});
        return live("context11.14") ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
    SDKError SetLimitFpsValue(int value) override
    {
        logCall("context11.16", {arg(value)});
        return live("context11.16") ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
};

struct SettingService : ISettingService, Mortal {
    // Makes a full set of contexts with each service, so destroying one service leaves the
    // contexts of another alive.
    SettingService()
        : Mortal("setting service"),
          plain(keep(new PlainContext())),
          context2(keep(new FlagContext("context2"))),
          context3(keep(new FlagContext("context3"))),
          video(keep(new VideoContext())),
          general(keep(new GeneralContext())),
          virtualBg(keep(new VirtualBgContext())),
          share(keep(new ShareContext()))
    {
    }
    // One object stands behind GetContext0, 1, 5, 6, 8 and 10, so these getters return the same
    // pointer and differ just in the operation name given to live.
    PlainContext* plain;
    FlagContext* context2;
    FlagContext* context3;
    VideoContext* video;
    GeneralContext* general;
    VirtualBgContext* virtualBg;
    ShareContext* share;
    // Takes the service down first and then its contexts; virtualBg passes the kill on to its
    // background list. A context added to this struct must be added here too, or it would outlive
    // the service.
    void kill() override
    {
        Mortal::kill();
        // The list type is spelled out because the pointers have different types, so a bare braced
        // list would not compile. Through Mortal* the virtual kill still reaches each override.
        for (Mortal* context : std::initializer_list<Mortal*>{plain, context2, context3, video, general, virtualBg,
                                                               share})
            context->kill();
    }
    // Shared by the getters below. They make no logCall entry of their own; the operation name
    // reaches just live, and a dead service gives null.
    template <class T>
    T* context(const char* operation, T* object)
    {
        return live(operation) ? object : nullptr;
    }
    ISettingContext* GetContext0() override { return context("settings.0", plain); }
    ISettingContext* GetContext1() override { return context("settings.1", plain); }
    IFlagSettingContext* GetContext2() override { return context("settings.2", context2); }
    IFlagSettingContext* GetContext3() override { return context("settings.3", context3); }
    IVideoSettingContext* GetVideoSettings() override { return context("settings.4", video); }
    ISettingContext* GetContext5() override { return context("settings.5", plain); }
    ISettingContext* GetContext6() override { return context("settings.6", plain); }
    IGeneralOptionContext* GetGeneralOptions() override { return context("settings.7", general); }
    ISettingContext* GetContext8() override { return context("settings.8", plain); }
    IVirtualBGSettingContext* GetVirtualBGSettings() override { return context("settings.9", virtualBg); }
    ISettingContext* GetContext10() override { return context("settings.10", plain); }
    IShareSettingContext* GetShareSettings() override { return context("settings.11", share); }
};

// ----- meeting service and its controllers ----------------------------------------

struct MeetingInfo : IMeetingInfo, Mortal {
    MeetingInfo() : Mortal("meeting information") {}
    // Read from the shared meeting state at each call, so an information object fetched earlier
    // follows the meeting instead of keeping a snapshot.
    uint64_t GetMeetingNumber() override { return live("info.0") ? meetingNumber() : 0; }
    const wchar_t* GetMeetingTopic() override { return live("info.2") ? meetingTopic().c_str() : L""; }
    const wchar_t* GetMeetingPassword() override { return live("info.3") ? meetingPassword().c_str() : L""; }
};

struct Configuration : IMeetingConfiguration, Mortal {
    Configuration() : Mortal("meeting configuration") {}
    void SetFloatVideoPos(WndPosition position) override
    {
        logCall("config.1", {arg(position.left), arg(position.top), arg(position.selfVideoWindow),
                             arg(position.parentWindow)});
        // Called for its check alone: the method returns void, so use of a dead configuration
        // cannot be answered with an error code.
        live("config.1");
    }
    void EnableConfigFlag13(bool enable) override
    {
        logCall("config.13", {arg(enable)});
        live("config.13");
    }
};

struct UiController : IMeetingUIController, Mortal {
    UiController() : Mortal("UI controller") {}
    SDKError SetEvent(IMeetingUIControllerEvent* event) override
    {
        logCall("ui.0", {event ? "sink" : "null"});
        if (!live("ui.0"))
            return SDKERR_NOT_READY;
        sinks().ui.set(event, this);
        return SDKERR_SUCCESS;
    }
    SDKError UiCommand3(bool first, bool second) override
    {
        logCall("ui.3", {arg(first), arg(second)});
        return live("ui.3") ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
    SDKError UiCommand4(bool first, bool second) override
    {
        logCall("ui.4", {arg(first), arg(second)});
        return live("ui.4") ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
    SDKError ShowMeetingUiFlag14(bool show) override
    {
        logCall("ui.14", {arg(show)});
        return live("ui.14") ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
    SDKError GetMeetingUIWnd(HWND& firstView, HWND& secondView) override
    {
        logCall("ui.15", {});
        if (!live("ui.15"))
            return SDKERR_NOT_READY;
        // Outside a meeting both outputs are set to null and the result is SDKERR_NOT_READY. The
        // result depends on the first window alone, so the second can be null on success. A dead
        // controller leaves both outputs untouched.
        firstView = inMeeting() ? meetingWindow() : nullptr;
        secondView = inMeeting() ? secondViewWindow() : nullptr;
        return firstView ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
};

struct VideoController : IMeetingVideoController, Mortal {
    VideoController() : Mortal("video controller") {}
    SDKError SetEvent(IMeetingVideoCtrlEvent* event) override
    {
        logCall("video.0", {event ? "sink" : "null"});
        if (!live("video.0"))
            return SDKERR_NOT_READY;
        sinks().video.set(event, this);
        return SDKERR_SUCCESS;
    }
    SDKError MuteVideo() override
    {
        logCall("video.1", {});
        if (!live("video.1"))
            return SDKERR_NOT_READY;
        // Refused outside a meeting with the same code as a dead controller; the caller cannot
        // tell the two apart by the result.
        if (!inMeeting())
            return SDKERR_NOT_READY;
        setSelfVideo(false);
        return SDKERR_SUCCESS;
    }
    SDKError UnmuteVideo() override
    {
        logCall("video.2", {});
        if (!live("video.2"))
            return SDKERR_NOT_READY;
        if (!inMeeting())
            return SDKERR_NOT_READY;
        setSelfVideo(true);
        return SDKERR_SUCCESS;
    }
};

struct ShareController : IMeetingShareController, Mortal {
    ShareController() : Mortal("share controller") {}
    SDKError SetEvent(IMeetingShareCtrlEvent* event) override
    {
        logCall("share.0", {event ? "sink" : "null"});
        if (!live("share.0"))
            return SDKERR_NOT_READY;
        sinks().share.set(event, this);
        return SDKERR_SUCCESS;
    }
    SDKError StartMonitorShare(const wchar_t* monitorId) override
    {
        logCall("share.2", {arg(monitorId)});
        if (!live("share.2"))
            return SDKERR_NOT_READY;
        // The forced result comes before the meeting check, so a scenario's error is returned even
        // when no meeting is running. A null monitor id is logged as given and passed on as an
        // empty string.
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
        return live("share.5") ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
    SDKError ReadShareFlag24(bool& value) override
    {
        logCall("share.24", {});
        if (!live("share.24"))
            return SDKERR_NOT_READY;
        value = config("CompatibleMode") != 0;
        return SDKERR_SUCCESS;
    }
    SDKError IsCompatibleModeOn(bool& value) override
    {
        logCall("share.25", {});
        if (!live("share.25"))
            return SDKERR_NOT_READY;
        // Answers from the same setting as ReadShareFlag24. EnableCompatibleMode just logs and
        // does not write it, so the answer changes through the scenario.
        value = config("CompatibleMode") != 0;
        return SDKERR_SUCCESS;
    }
    SDKError SetShareFlag27(bool value) override
    {
        logCall("share.27", {arg(value)});
        return live("share.27") ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
    SDKError EnableCompatibleMode(bool enable) override
    {
        logCall("share.31", {arg(enable)});
        return live("share.31") ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
};

struct RecordingController : IMeetingRecordingController, Mortal {
    RecordingController() : Mortal("recording controller") {}
    SDKError SetEvent(IMeetingRecordingCtrlEvent* event) override
    {
        logCall("recording.0", {event ? "sink" : "null"});
        if (!live("recording.0"))
            return SDKERR_NOT_READY;
        sinks().recording.set(event, this);
        return SDKERR_SUCCESS;
    }
    SDKError StartRawRecording() override
    {
        logCall("recording.15", {});
        if (!live("recording.15"))
            return SDKERR_NOT_READY;
        if (!inMeeting())
            return SDKERR_NOT_READY;
        // Success means that the request was accepted; the status reaches the sink through the
        // posted call. No recording state is kept, so a second start posts RECORDING_START again.
        postCaused([] {
            if (sinks().recording)
                sinks().recording->onRecordingStatus(RECORDING_START);
        });
        return SDKERR_SUCCESS;
    }
    SDKError StopRawRecording() override
    {
        logCall("recording.16", {});
        if (!live("recording.16"))
            return SDKERR_NOT_READY;
        if (!inMeeting())
            return SDKERR_NOT_READY;
        postCaused([] {
            if (sinks().recording)
                sinks().recording->onRecordingStatus(RECORDING_STOP);
        });
        return SDKERR_SUCCESS;
    }
};

struct ChatController : IMeetingChatController, Mortal {
    ChatController() : Mortal("chat controller") {}
    SDKError SetEvent(IMeetingChatCtrlEvent* event) override
    {
        logCall("chat.0", {event ? "sink" : "null"});
        if (!live("chat.0"))
            return SDKERR_NOT_READY;
        sinks().chat.set(event, this);
        return SDKERR_SUCCESS;
    }
    SDKError SendChatTo(const wchar_t* content, unsigned int receiverId, ChatMessageType type) override
    {
        logCall("chat.3", {arg(content), arg(receiverId), arg(static_cast<int>(type))});
        // The message goes to the log and nowhere else. The receiver id is not looked up among the
        // users, so an unknown one is accepted as well.
        return live("chat.3") ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
};

struct ParticipantsController : IMeetingParticipantsController, Mortal {
    ParticipantsController() : Mortal("participants controller") {}
    SDKError SetEvent(IMeetingParticipantsCtrlEvent* event) override
    {
        logCall("participants.0", {event ? "sink" : "null"});
        if (!live("participants.0"))
            return SDKERR_NOT_READY;
        sinks().participants.set(event, this);
        return SDKERR_SUCCESS;
    }
    IUserInfo* GetUserByUserID(unsigned int userId) override
    {
        logCall("participants.2", {arg(userId)});
        return live("participants.2") ? findUser(userId) : nullptr;
    }
    IUserInfo* GetMySelfUser() override
    {
        logCall("participants.3", {});
        // The conditional covers both tests, so it reads as live and a self id set, then the
        // search, else null. live is first so that it also runs when no self user is set. Being in
        // a meeting is not required.
        return live("participants.3") && g_selfId ? findUser(g_selfId) : nullptr;
    }
};

struct MeetingService : IMeetingService, Mortal {
    MeetingService()
        : Mortal("meeting service"),
          info(keep(new MeetingInfo())),
          configuration(keep(new Configuration())),
          ui(keep(new UiController())),
          video(keep(new VideoController())),
          share(keep(new ShareController())),
          recording(keep(new RecordingController())),
          chat(keep(new ChatController())),
          participants(keep(new ParticipantsController()))
    {
    }
    MeetingInfo* info;
    Configuration* configuration;
    UiController* ui;
    VideoController* video;
    ShareController* share;
    RecordingController* recording;
    ChatController* chat;
    ParticipantsController* participants;
    // Same order as in SettingService: the service first, then its eight parts. A new controller
    // has to be added to this list to die with the service.
    void kill() override
    {
        Mortal::kill();
        for (Mortal* part : std::initializer_list<Mortal*>{info, configuration, ui, video, share, recording, chat,
                                                            participants})
            part->kill();
    }
    SDKError SetEvent(IMeetingServiceEvent* event) override
    {
        logCall("meeting.0", {event ? "sink" : "null"});
        if (!live("meeting.0"))
            return SDKERR_NOT_READY;
        sinks().meeting.set(event, this);
        return SDKERR_SUCCESS;
    }
    // The checks run in a fixed order: dead service, forced result, SDK not initialised, meeting
    // busy. A forced error therefore wins over SDKERR_ALREADY_DONE, and no failing path reaches
    // beginJoin.
    SDKError Join(JoinParam& param) override
    {
        const JoinParamWithoutLogin& p = param.withoutLogin;
        logCall("meeting.2", {arg(param.userType), arg(static_cast<unsigned long long>(p.meetingNumber)),
                              arg(p.vanityId), arg(p.userName), arg(p.password), arg(p.directShareDesktop),
                              arg(p.videoOff), arg(p.audioOff)});
        if (!live("meeting.2"))
            return SDKERR_NOT_READY;
        const int result = config("Join");
        if (result != SDKERR_SUCCESS)
            return static_cast<SDKError>(result);
        if (!initialised())
            return SDKERR_NOT_READY;
        if (meetingBusy())
            return SDKERR_ALREADY_DONE;  // one meeting at a time, joined or being joined
        // Null name and password become empty strings, because a std::wstring must not be built
        // from null. The vanity id and the share flag appear in the log line above but are not
        // passed on.
        beginJoin(p.userName ? p.userName : L"", p.meetingNumber, p.password ? p.password : L"", p.videoOff,
                  p.audioOff);
        return SDKERR_SUCCESS;
    }
    SDKError Leave(LeaveMeetingCmd command) override
    {
        logCall("meeting.4", {arg(static_cast<int>(command))});
        if (!live("meeting.4"))
            return SDKERR_NOT_READY;
        if (!inMeeting())
            return SDKERR_NOT_READY;
        // The end of the meeting is handed to postCaused instead of being run here; the success
        // below says that the request was taken.
        postCaused([] { endMeeting(END_REASON_SELF_LEFT); });
        return SDKERR_SUCCESS;
    }
    IMeetingInfo* GetMeetingInfo() override
    {
        logCall("meeting.9", {});
        // Null outside a meeting even on a live service, unlike most getters below, so callers
        // must fetch the information while they are in one.
        return live("meeting.9") && inMeeting() ? info : nullptr;
    }
    IMeetingConfiguration* GetMeetingConfiguration() override
    {
        return live("meeting.13") ? configuration : nullptr;
    }
    IMeetingUIController* GetUIController() override
    {
        // Setting "UIController" to 0 makes this getter give null on a live service, which lets a
        // scenario exercise a caller's null handling.
        return live("meeting.14") && config("UIController") != 0 ? ui : nullptr;
    }
    IMeetingVideoController* GetMeetingVideoController() override { return live("meeting.16") ? video : nullptr; }
    IMeetingShareController* GetMeetingShareController() override { return live("meeting.18") ? share : nullptr; }
    IMeetingRecordingController* GetMeetingRecordingController() override
    {
        return live("meeting.20") ? recording : nullptr;
    }
    IMeetingChatController* GetMeetingChatController() override { return live("meeting.21") ? chat : nullptr; }
    IMeetingParticipantsController* GetMeetingParticipantsController() override
    {
        return live("meeting.25") ? participants : nullptr;
    }
};

// ----- auth, network, raw data ----------------------------------------------------

struct AuthService : IAuthService, Mortal {
    AuthService() : Mortal("auth service") {}
    SDKError SetEvent(IAuthServiceEvent* event) override
    {
        logCall("auth.0", {event ? "sink" : "null"});
        if (!live("auth.0"))
            return SDKERR_NOT_READY;
        sinks().auth.set(event, this);
        return SDKERR_SUCCESS;
    }
    SDKError SDKAuth(AuthParam& param) override
    {
        logCall("auth.2", {arg(param.appKey), arg(param.appSecret)});
        if (!live("auth.2"))
            return SDKERR_NOT_READY;
        // Two settings play different parts: "SDKAuth" is the direct return value, and an error
        // there means no event follows. "AuthResult" is what the sink hears later.
        const int result = config("SDKAuth");
        if (result != SDKERR_SUCCESS)
            return static_cast<SDKError>(result);
        // Read now and captured by value, so a change of the setting before the event runs does
        // not alter the result of this request.
        const int outcome = config("AuthResult");
        postCaused([outcome] {
            if (sinks().auth)
                sinks().auth->OnAuthResult(static_cast<AuthResult>(outcome));
        });
        return SDKERR_SUCCESS;
    }
};

struct NetworkHelper : INetworkConnectionHelper, Mortal {
    NetworkHelper() : Mortal("network connection helper") {}
    SDKError RegisterNetworkConnectionHandler(INetworkConnectionHandler* handler) override
    {
        logCall("network.0", {handler ? "sink" : "null"});
        if (!live("network.0"))
            return SDKERR_NOT_READY;
        sinks().network.set(handler, this);
        return SDKERR_SUCCESS;
    }
};

struct ResourceHelper : ICustomizedResourceHelper {
} g_resourceHelper;  // asked for before InitSDK; lives as long as the DLL

// Carries just the size and the source id. StandIn_FireRawFrame makes it as a local variable, so a
// delegate must not keep the pointer after its callback returns.
struct Frame : YUVRawDataI420 {
    unsigned int width = 0, height = 0, source = 0;
    unsigned int GetStreamWidth() override { return width; }
    unsigned int GetStreamHeight() override { return height; }
    unsigned int GetSourceId() override { return source; }
};

struct Renderer final : IZoomSDKRenderer, Mortal {
    Renderer() : Mortal("renderer") {}
    // Set once by createRenderer and may be null, so deliverRaw tests it before calling.
    IZoomSDKRendererDelegate* delegate = nullptr;
    // The id from the last successful subscribe, 0 before that. unSubscribe leaves it in place,
    // and StandIn_RendererUser reports it.
    unsigned int user = 0;
    SDKError subscribe(unsigned int userId, RawDataType type) override
    {
        logCall("renderer.1", {arg(userId), arg(static_cast<int>(type))});
        if (!live("renderer.1"))
            return SDKERR_NOT_READY;
        user = userId;
        return SDKERR_SUCCESS;
    }
    SDKError unSubscribe() override
    {
        logCall("renderer.2", {});
        return live("renderer.2") ? SDKERR_SUCCESS : SDKERR_NOT_READY;
    }
};

// createRenderer appends and destroyRenderer erases, so back() is the newest one left. When the
// newest is destroyed, frames go to the one made before it.
std::vector<Renderer*> g_renderers;  // live ones, newest last

struct AudioHelper : IZoomSDKAudioRawDataHelper, Mortal {
    AudioHelper() : Mortal("audio raw data helper") {}
    // Null is the unsubscribed state. Subscribing with a null sink succeeds but leaves the helper
    // unsubscribed, as StandIn_AudioSubscribed tests this pointer.
    IZoomSDKAudioRawDataDelegate* delegate = nullptr;
    SDKError subscribe(IZoomSDKAudioRawDataDelegate* sink) override
    {
        logCall("audio.1", {sink ? "sink" : "null"});
        if (!live("audio.1"))
            return SDKERR_NOT_READY;
        delegate = sink;
        return SDKERR_SUCCESS;
    }
    SDKError unSubscribe() override
    {
        logCall("audio.2", {});
        if (!live("audio.2"))
            return SDKERR_NOT_READY;
        delegate = nullptr;
        return SDKERR_SUCCESS;
    }
};

AudioHelper* g_audioHelper = nullptr;  // one per InitSDK

// Create…: a new object while the SDK is initialised. Destroy…: the object dies.
template <class T, class Made>
SDKError createObject(const char* name, const char* key, T** out)
{
    // T is the interface the caller asked for, Made the class behind it. name goes to the log,
    // while key names the setting that can switch creation off.
    logCall(name, {});
    // Records the fault and goes on; the second cleaningUp test below then turns the call down
    // with SDKERR_NOT_READY.
    if (cleaningUp())
        fault(std::string(name) + " during CleanUPSDK");
    // Must come before the write to *out. From there on the output is null on each failing path,
    // so a caller never keeps an old pointer after an error.
    if (!out)
        return SDKERR_INVALID_ARGUMENT;
    *out = nullptr;
    if (!initialised() || cleaningUp())
        return SDKERR_NOT_READY;
    // 0 is the switched-off case: with "MeetingService" at 0, CreateMeetingService writes null and
    // returns SDKERR_FAILED.
    if (config(key) == 0)
        return SDKERR_FAILED;
    *out = keep(new Made());
    return SDKERR_SUCCESS;
}

template <class T, class Made>
SDKError destroyObject(const char* name, T* given)
{
    // Null and an object of another class both come out as null and are answered as invalid. The
    // cast reads the object, which works for a destroyed one because its memory is kept.
    Made* object = dynamic_cast<Made*>(given);
    logCall(name, {object ? "object" : "unknown"});
    if (!object)
        return SDKERR_INVALID_ARGUMENT;
    // Tested before kill so that a second destroy is recorded as a fault instead of passing as
    // another success.
    if (object->dead()) {
        fault(std::string(name) + " of a destroyed " + object->kind());
        return SDKERR_INVALID_ARGUMENT;
    }
    object->kill();
    return SDKERR_SUCCESS;
}

}  // namespace

// Adds the user or renames the one that has this id; a rename keeps the object, so pointers to it
// stay good. With isSelf false the self id is not touched, so this call cannot take the role away.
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

// Both go together, since a self id left behind would name a user who is gone. User pointers
// handed out earlier end here.
void clearUsers()
{
    g_users.clear();
    g_selfId = 0;
}

void resetObjects()
{
    // Comes before resetBackgrounds, which makes new entries: killing after that step could leave
    // the fresh list dead from the start.
    killAll();
    clearUsers();
    resetBackgrounds();
    // Drops just the pointers; the renderers were dealt with by killAll above. Without this,
    // deliverRaw and the live count would still see them.
    g_renderers.clear();
    g_audioHelper = nullptr;
    g_refusedInARow = 0;
    // Swaps in a default set, so sinks registered before the reset are no longer called.
    sinks() = Sinks();
}

}  // namespace standin

using namespace standin;

namespace ZOOMSDK {

extern "C" {

// The exported pairs down to the network helper all work this way: each names its interface, its
// class, its log name and, for creation, its setting, and leaves the checks to createObject or
// destroyObject.
SDKError CreateAuthService(IAuthService** service)
{
    return createObject<IAuthService, AuthService>("CreateAuthService", "AuthService", service);
}

SDKError DestroyAuthService(IAuthService* service)
{
    return destroyObject<IAuthService, AuthService>("DestroyAuthService", service);
}

SDKError CreateMeetingService(IMeetingService** service)
{
    return createObject<IMeetingService, MeetingService>("CreateMeetingService", "MeetingService", service);
}

SDKError DestroyMeetingService(IMeetingService* service)
{
    return destroyObject<IMeetingService, MeetingService>("DestroyMeetingService", service);
}

SDKError CreateSettingService(ISettingService** service)
{
    return createObject<ISettingService, SettingService>("CreateSettingService", "SettingService", service);
}

SDKError DestroySettingService(ISettingService* service)
{
    return destroyObject<ISettingService, SettingService>("DestroySettingService", service);
}

SDKError CreateNetworkConnectionHelper(INetworkConnectionHelper** helper)
{
    return createObject<INetworkConnectionHelper, NetworkHelper>("CreateNetworkConnectionHelper", "NetworkHelper",
                                                                 helper);
}

SDKError DestroyNetworkConnectionHelper(INetworkConnectionHelper* helper)
{
    return destroyObject<INetworkConnectionHelper, NetworkHelper>("DestroyNetworkConnectionHelper", helper);
}

// Has no initialised or cleaningUp test, unlike the create functions, and hands out the same
// object at each call. There is no matching destroy function for it here.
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
    if (cleaningUp())
        fault("GetAudioRawdataHelper during CleanUPSDK");
    if (!initialised() || cleaningUp() || config("AudioHelper") == 0)
        return nullptr;
    // Repeated calls share one helper for as long as it lives. A dead one is replaced by a new
    // helper without a delegate, so the caller has to subscribe again.
    if (!g_audioHelper || g_audioHelper->dead())
        g_audioHelper = keep(new AudioHelper());
    return g_audioHelper;
}

SDKError createRenderer(IZoomSDKRenderer** renderer, IZoomSDKRendererDelegate* delegate)
{
    logCall("createRenderer", {delegate ? "sink" : "null"});
    if (cleaningUp())
        fault("createRenderer during CleanUPSDK");
    if (!renderer)
        return SDKERR_INVALID_ARGUMENT;
    *renderer = nullptr;
    if (!initialised() || cleaningUp())
        return SDKERR_NOT_READY;
    // This setting holds a whole SDKError, not an on/off value as in createObject, so a scenario
    // can choose which error is returned.
    const int result = config("createRenderer");
    if (result != SDKERR_SUCCESS)
        return static_cast<SDKError>(result);
    Renderer* made = keep(new Renderer());
    // Set before the renderer is listed, because deliverRaw takes the delegate from the last entry
    // of the list.
    made->delegate = delegate;
    g_renderers.push_back(made);
    *renderer = made;
    return SDKERR_SUCCESS;
}

SDKError destroyRenderer(IZoomSDKRenderer* renderer)
{
    logCall("destroyRenderer", {renderer ? "renderer" : "null"});
    // Searches the live list by address first. A match is killed and leaves the list at once, and
    // the return right after the erase means the shifted indexes are not used.
    for (size_t i = 0; i < g_renderers.size(); ++i) {
        if (g_renderers[i] == renderer) {
            g_renderers[i]->kill();
            g_renderers.erase(g_renderers.begin() + i);
            return SDKERR_SUCCESS;
        }
    }
    // Not in the list: a renderer already destroyed still casts and is dead, so it is recorded as
    // a fault. Null or another kind of object fails the cast and just gets
    // SDKERR_INVALID_ARGUMENT.
    Renderer* known = dynamic_cast<Renderer*>(renderer);
    if (known && known->dead())
        fault("destroyRenderer of a destroyed renderer");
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

// Takes name and path as given, with no file check and no event, unlike AddBGImage. It sets a
// scene up without the program under test being told.
void StandIn_AddBackground(const wchar_t* name, const wchar_t* filePath, bool select)
{
    Background* entry = newBackground(name ? name : L"", filePath ? filePath : L"");
    g_backgrounds.push_back(entry);
    if (select)
        selectBackground(entry);
}

// An index outside the list, such as -1, deselects everything, so StandIn_SelectedBackground then
// returns -1.
void StandIn_SelectBackground(int index)
{
    if (index >= 0 && index < static_cast<int>(g_backgrounds.size()))
        selectBackground(g_backgrounds[index]);
    else
        selectBackground(nullptr);
}

// Also takes away the empty and Blur entries that RemoveBGImage protects. The count is then 0 and
// nothing is selected until entries are added or resetObjects rebuilds the list.
void StandIn_ClearBackgrounds()
{
    for (Background* entry : g_backgrounds)
        entry->kill();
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

namespace {

// Frames and their status go to the newest live renderer's delegate: on this thread's
// queue, or (scenario "RawFramesOnWorker") straight from a worker thread of the
// stand-in, which the call waits for.
void deliverRaw(std::function<void(IZoomSDKRendererDelegate*)> call)
{
    // Used by the worker branch alone, where delivery happens before this function returns. With
    // no renderer, a dead newest one or a null delegate, that branch delivers nothing.
    IZoomSDKRendererDelegate* delegate =
        g_renderers.empty() || g_renderers.back()->dead() ? nullptr : g_renderers.back()->delegate;
    if (config("RawFramesOnWorker") != 0) {
        // The join makes the call finish before the function returns, so the delegate cannot go
        // away meanwhile. It also blocks this thread: a delegate that waits for it in the callback
        // would never return.
        if (delegate)
            std::thread([delegate, call] { call(delegate); }).join();
        return;
    }
    // Looks the renderer up again when the queued call runs, since the newest one may have been
    // destroyed or replaced after posting. The frame then goes to whichever is newest at that
    // time, or nowhere.
    post([call] {
        if (!g_renderers.empty() && g_renderers.back()->delegate)
            call(g_renderers.back()->delegate);
    });
}

}  // namespace

void StandIn_FireRawFrame(unsigned int width, unsigned int height, unsigned int sourceId)
{
    // Captured by value because the queued call can run after this function has returned and its
    // parameters are gone.
    deliverRaw([width, height, sourceId](IZoomSDKRendererDelegate* delegate) {
        Frame frame;
        frame.width = width;
        frame.height = height;
        frame.source = sourceId;
        delegate->onRawDataFrameReceived(&frame);
    });
}

void StandIn_FireRawDataStatus(int status)
{
    deliverRaw([status](IZoomSDKRendererDelegate* delegate) { delegate->onRawDataStatusChanged(status); });
}

// Goes up with createRenderer and down with destroyRenderer, so a result above 0 at the end of a
// run shows renderers that were not given back.
int StandIn_LiveRenderers()
{
    return static_cast<int>(g_renderers.size());
}

// Null before the first request and after a reset. The dead test is needed because a killed helper
// keeps its delegate pointer.
bool StandIn_AudioSubscribed()
{
    return g_audioHelper && !g_audioHelper->dead() && g_audioHelper->delegate != nullptr;
}

// 0 stands both for no renderer and for a newest one that has not subscribed yet;
// StandIn_LiveRenderers tells the two apart.
unsigned int StandIn_RendererUser()
{
    return g_renderers.empty() ? 0 : g_renderers.back()->user;
}

}  // extern "C"
