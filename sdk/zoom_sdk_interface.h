/*
 * Lets the program drive a meeting SDK that lives in a separate DLL: C entry points give out the
 * first objects, and abstract classes carry the calls in both directions. Control goes down from
 * the Create… functions to the services, from the meeting service to its controllers and from the
 * setting service to its contexts. News comes back through event objects that the program
 * registers with SetEvent or hands over when it creates a renderer or subscribes to audio. A
 * call's SDKError and a later callback are separate answers, so both need handling. Initialise
 * first, register sinks before starting work, and destroy the services before the final clean-up.
 */
#pragma once
// The meeting SDK as this program sees it: the exported functions of sdk.dll, the
// service, controller and settings objects they hand out, and the event interfaces the
// SDK calls back. Only the meeting wrapper (MeetingAppEventWin) includes this header,
// and the stand-in DLL of stand_ins/meeting_sdk implements it.
//
// Every object is reached through its table of virtual functions, so the order of the
// declarations below is part of the contract: operation n of an object is its n-th
// virtual function counted from 0 in declaration order. Positions the program never
// calls are held by Reserved… placeholders, which do nothing unless an implementation
// gives them a meaning. The SDK is built with the platform's other C++ compiler, whose
// table gives a virtual destructor one slot where GCC's gives two; so no interface
// here has a virtual destructor, and the slot number of every function is the same
// under both compilers. The objects are destroyed by the SDK through its Destroy…
// functions; an event interface holds DestructorSlot where the SDK's declaration has
// its destructor (slot 0, never called for the program's sinks), so that callback n
// (counted from 1) sits in slot n, and a protected non-virtual destructor. No virtual
// function name is declared twice in one interface (the other compiler groups
// overloads together in the table).
//
// Texts are wide (UTF-16). Results of type SDKError are 0 on success. Callbacks arrive
// on the thread that called InitSDK, except the raw-data delegates', which may come
// from a thread of the SDK's own.
#include <windows.h>

#include <cstdint>

#if defined(ZOOMSDK_BUILDING_DLL)
// Chosen when the DLL itself is compiled, so that the functions at the end of this header land in
// its export table; other includers get the import form.
#define ZOOMSDK_API __declspec(dllexport)
#else
#define ZOOMSDK_API __declspec(dllimport)
#endif

namespace ZOOMSDK {

// The numbers of this and the following enums cross the DLL boundary as plain integers.
// Renumbering one compiles without complaint but makes the two sides disagree until both are
// rebuilt.
enum SDKError {
    SDKERR_SUCCESS = 0,
    SDKERR_FAILED = 1,
    SDKERR_NOT_READY = 2,         // not initialised, or no meeting running
    SDKERR_INVALID_ARGUMENT = 3,
    SDKERR_FILE_NOT_FOUND = 4,
    SDKERR_ALREADY_DONE = 5,
};

// Numbers 3 and 4 have no name here, so code that switches on the result needs a default branch.
enum AuthResult {
    AUTHRET_SUCCESS = 0,
    AUTHRET_KEY_OR_SECRET_WRONG = 1,
    AUTHRET_ACCOUNT_NOT_ENABLED = 2,
    AUTHRET_NETWORK = 5,
};

// The numbers are no scale of progress: RECONNECTING (5) lies above INMEETING (3), so a test such
// as "status >= INMEETING" would also take in disconnecting, failed and ended meetings. Compare
// for equality.
enum MeetingStatus {
    MEETING_STATUS_IDLE = 0,
    MEETING_STATUS_CONNECTING = 1,
    MEETING_STATUS_WAITING_FOR_HOST = 2,
    MEETING_STATUS_INMEETING = 3,
    MEETING_STATUS_DISCONNECTING = 4,
    MEETING_STATUS_RECONNECTING = 5,
    MEETING_STATUS_FAILED = 6,   // the result is the failure code
    MEETING_STATUS_ENDED = 7,    // the result is the end reason
};

// Results of MEETING_STATUS_FAILED.
enum MeetingFailCode {
    MEETING_FAIL_NONE = 0,
    MEETING_FAIL_CONNECTION = 3,
    MEETING_FAIL_MEETING_CLOSED = 6,
    MEETING_FAIL_MEETING_NOT_EXIST = 8,
};

// Results of MEETING_STATUS_ENDED.
enum MeetingEndReason {
    END_REASON_NONE = 0,
    END_REASON_SELF_LEFT = 1,   // LeaveMeeting
    END_REASON_HOST_ENDED = 2,
    END_REASON_REMOVED = 3,
    END_REASON_NO_ATTENDEE = 4,
};

enum LeaveMeetingCmd { LEAVE_MEETING = 0, END_MEETING = 1 };

enum SDKUserType { SDK_UT_WITHOUT_LOGIN = 101 };

// Begin and end are distinct events for the own share (0, 1) and for somebody else's (2, 3), so a
// sink can follow the two separately.
enum ShareStatus {
    SHARE_SELF_BEGIN = 0,
    SHARE_SELF_END = 1,
    SHARE_OTHER_BEGIN = 2,
    SHARE_OTHER_END = 3,
    SHARE_PAUSED = 4,
    SHARE_RESUMED = 5,
};

enum ShareType { SHARE_TYPE_UNKNOWN = 0, SHARE_TYPE_APP = 1, SHARE_TYPE_SCREEN = 2, SHARE_TYPE_WHITEBOARD = 3 };

// On is 0, so a status used directly as a condition reads the wrong way round: "if (status)" is
// true for VIDEO_OFF. Compare with the enumerator.
enum VideoStatus { VIDEO_ON = 0, VIDEO_OFF = 1 };

// As with VideoStatus, the active state is 0 and must not be tested as a boolean.
enum RecordingStatus { RECORDING_START = 0, RECORDING_STOP = 1 };

// Counts from 1, so a zeroed variable names neither kind of data.
enum RawDataType { RAW_DATA_VIDEO = 1, RAW_DATA_SHARE = 2 };

// Only CHAT_TO_USER addresses a single person, which is where the receiverId of SendChatTo
// matters; the other types name a group or a role.
enum ChatMessageType { CHAT_TO_ALL = 1, CHAT_TO_PANELISTS = 2, CHAT_TO_HOST = 3, CHAT_TO_USER = 4 };

enum SdkLanguage { LANGUAGE_UNKNOWN = 0, LANGUAGE_ENGLISH = 1, LANGUAGE_CHINESE_SIMPLIFIED = 2 };

// The initialisation record. Its constructor gives the defaults.
struct InitParam {
    // The record owns none of its texts. The strings behind these pointers must stay alive at
    // least until InitSDK has returned, so the buffer of a temporary string is no use here.
    const wchar_t* webDomain = nullptr;
    const wchar_t* supportUrl = nullptr;
    const wchar_t* brandingName = nullptr;
    // A resource id has a meaning only inside one module, so the two icon ids below go together
    // with this handle.
    HINSTANCE resourceModule = nullptr;
    UINT smallIconId = 0;
    UINT bigIconId = 0;
    // Takes an SdkLanguage value, though it is declared as a plain int.
    int language = LANGUAGE_UNKNOWN;
    // The DLL reads this record by offset, so field order and types are as binding as slot order.
    // The two flags fill 2 bytes, and 2 bytes of padding follow to align the UINT.
    bool generateDump = false;
    bool enableLog = true;
    UINT logFileSizeMb = 5;
};

// Both texts start as null and have to be set before SDKAuth; as in InitParam, only the pointers
// are stored.
struct AuthParam {
    const wchar_t* appKey = nullptr;
    const wchar_t* appSecret = nullptr;
};

// Join without signing in to the vendor (user type 101).
struct JoinParamWithoutLogin {
    // Needs 64 bits: an eleven-digit number such as 12345678901 is above 4294967295, the largest
    // 32-bit value.
    uint64_t meetingNumber = 0;
    const wchar_t* vanityId = nullptr;
    const wchar_t* userName = nullptr;
    const wchar_t* password = nullptr;
    HWND parentWindow = nullptr;
    const wchar_t* customerKey = nullptr;
    bool directShareDesktop = false;
    bool videoOff = false;
    bool audioOff = false;
};

struct JoinParam {
    // The default 0 is not a listed SDKUserType, so the caller has to set SDK_UT_WITHOUT_LOGIN
    // (101) before Join to match the one variant declared below.
    int userType = 0;
    JoinParamWithoutLogin withoutLogin;
};

struct WndPosition {
    int left = 0;
    int top = 0;
    HWND selfVideoWindow = nullptr;
    HWND parentWindow = nullptr;
};

// What is shared: an application window (type 1) or a screen (type 2).
struct ShareInfo {
    // Holds a ShareType and decides which field below applies: window for 1, screenId for 2. Check
    // it first, because the field that does not apply may be null.
    int shareType = SHARE_TYPE_UNKNOWN;
    HWND window = nullptr;
    // Nothing here promises that the text outlives the OnShareContent call, so a sink that needs
    // the id later should copy the characters.
    const wchar_t* screenId = nullptr;
};

// Lists handed to callbacks stay the SDK's property. With no virtual destructor here, deleting one
// through this type would be undefined behaviour; copy the items out instead.
template <class T>
class IList {
public:
    virtual int GetCount() = 0;
    virtual T GetItem(int index) = 0;
};

// ---------------------------------------------------------------------------------
// Event interfaces (implemented by the program).
// ---------------------------------------------------------------------------------
class IAuthServiceEvent {
public:
    // Has the shape of the deleting destructor in the platform compiler's tables (a flags word in,
    // the object's address out). A call through slot 0 would therefore match in argument and
    // result, and it would free nothing.
    virtual void* DestructorSlot(unsigned int) { return this; }
    // Carries the outcome of SDKAuth, which is an AuthResult and not an SDKError: 1 means a wrong
    // key or secret here but a general failure there.
    virtual void OnAuthResult(AuthResult result) = 0;
    virtual void OnLogout() = 0;
protected:
    // Being protected, it makes "delete" through an interface pointer a compile error, so the
    // owner of a sink has to destroy it as its concrete class. The same holds for the other event
    // interfaces.
    ~IAuthServiceEvent() = default;
};

class IMeetingServiceEvent {
public:
    virtual void* DestructorSlot(unsigned int) { return this; }
    // The meaning of result depends on status, so decode the two together: (6, 3) is a failed
    // connection, while (7, 3) means that the participant was removed.
    virtual void onMeetingStatusChanged(MeetingStatus status, int result) = 0;
    virtual void onMeetingStatisticsWarning(int warning) = 0;
protected:
    ~IMeetingServiceEvent() = default;
};

class IMeetingChatCtrlEvent {
public:
    virtual void* DestructorSlot(unsigned int) { return this; }
    // Brings the sender's id but no name; a name has to be looked up through the participants
    // controller. Copy the content if it is needed after the call.
    virtual void onChatMessage(unsigned int senderId, const wchar_t* content) = 0;
protected:
    ~IMeetingChatCtrlEvent() = default;
};

class IMeetingVideoCtrlEvent {
public:
    virtual void* DestructorSlot(unsigned int) { return this; }
    virtual void OnUserVideoStatus(unsigned int userId, VideoStatus status) = 0;
    virtual void OnSpotlightChanged(unsigned int userId) = 0;
protected:
    ~IMeetingVideoCtrlEvent() = default;
};

class IMeetingShareCtrlEvent {
public:
    virtual void* DestructorSlot(unsigned int) { return this; }
    virtual void OnShareStatus(ShareStatus status, unsigned int userId) = 0;
    // The reference is to the SDK's record, so read what is needed before returning and do not
    // keep its address.
    virtual void OnShareContent(ShareInfo& info) = 0;
protected:
    ~IMeetingShareCtrlEvent() = default;
};

class IDirectShareServiceHelperEvent {
public:
    virtual void* DestructorSlot(unsigned int) { return this; }
    virtual void OnDirectShareStatus(int status) = 0;
protected:
    ~IDirectShareServiceHelperEvent() = default;
};

class IMeetingParticipantsCtrlEvent {
public:
    virtual void* DestructorSlot(unsigned int) { return this; }
    // One call can report several users, so go through the whole list. It holds ids only;
    // GetUserByUserID leads to the names.
    virtual void OnUserJoin(IList<unsigned int>* userIds) = 0;
    // Nothing here promises that a user who has left can still be looked up, so a sink that wants
    // to show the name should have kept it since the join.
    virtual void OnUserLeft(IList<unsigned int>* userIds) = 0;
    virtual void OnUserNameChanged(unsigned int userId, const wchar_t* userName) = 0;
protected:
    ~IMeetingParticipantsCtrlEvent() = default;
};

class IClosedCaptionControllerEvent {
public:
    virtual void* DestructorSlot(unsigned int) { return this; }
    virtual void OnCaptionReceived(const wchar_t* text) = 0;
protected:
    ~IClosedCaptionControllerEvent() = default;
};

class INetworkConnectionHandler {
public:
    virtual void* DestructorSlot(unsigned int) { return this; }
    virtual void OnNetworkReady() = 0;
    virtual void OnNetworkLost() = 0;
protected:
    ~INetworkConnectionHandler() = default;
};

class IVirtualBGSettingContextEvent {
public:
    virtual void* DestructorSlot(unsigned int) { return this; }
    // The three callbacks of this interface carry no data. A sink has to read the present state
    // again through GetBGImageList and IsSelected.
    virtual void OnVBImageEvent() = 0;
    virtual void OnVBImageListChanged() = 0;
    virtual void OnSelectedVBImageChanged() = 0;
protected:
    ~IVirtualBGSettingContextEvent() = default;
};

class IMeetingRecordingCtrlEvent {
public:
    virtual void* DestructorSlot(unsigned int) { return this; }
    virtual void onRecordingStatus(RecordingStatus status) = 0;
protected:
    ~IMeetingRecordingCtrlEvent() = default;
};

class IMeetingUIControllerEvent {
public:
    virtual void* DestructorSlot(unsigned int) { return this; }
    // Gives no position; the receiver has to fetch the windows with GetMeetingUIWnd and measure
    // them itself.
    virtual void OnMeetingWindowMoved() = 0;
    virtual void OnStartShareBtnClicked() = 0;
protected:
    ~IMeetingUIControllerEvent() = default;
};

// A raw video frame (I420).
class YUVRawDataI420 {
public:
    // The placeholders have bodies, so an implementation has to write only the three pure
    // functions. One it leaves alone answers null, false or 0, which a caller must not take for
    // real data.
    virtual char* Reserved0() { return nullptr; }
    virtual char* Reserved1() { return nullptr; }
    virtual char* Reserved2() { return nullptr; }
    virtual char* Reserved3() { return nullptr; }
    virtual bool Reserved4() { return false; }
    virtual bool Reserved5() { return false; }
    virtual void Reserved6() {}
    virtual unsigned int Reserved7() { return 0; }
    virtual unsigned int Reserved8() { return 0; }
    // I420 stores a full-size Y plane and two quarter-size colour planes, 1.5 bytes per pixel: a
    // 640x360 frame takes 345600 bytes. No plane has a named accessor here; the named ones give
    // only size and source.
    virtual unsigned int GetStreamWidth() = 0;   // 9
    virtual unsigned int GetStreamHeight() = 0;  // 10
    virtual unsigned int Reserved11() { return 0; }
    virtual unsigned int GetSourceId() = 0;      // 12
};

class IZoomSDKRendererDelegate {
public:
    virtual void* DestructorSlot(unsigned int) { return this; }
    // May run on a different thread from the meeting callbacks, so state shared with them needs a
    // lock, and window work should be passed to the window's own thread. Do not keep the frame
    // pointer after returning.
    virtual void onRawDataFrameReceived(YUVRawDataI420* frame) = 0;
    virtual void onRawDataStatusChanged(int status) = 0;
    virtual void onRendererBeDestroyed() = 0;
protected:
    ~IZoomSDKRendererDelegate() = default;
};

class IZoomSDKAudioRawDataDelegate {
public:
    virtual void* DestructorSlot(unsigned int) { return this; }
    // The data is a counted buffer without a terminator: use length and never treat it as a
    // string. The threading rule for video frames applies here too.
    virtual void onMixedAudioRawDataReceived(const char* data, unsigned int length) = 0;
    virtual void onOneWayAudioRawDataReceived(const char* data, unsigned int length, unsigned int userId) = 0;
protected:
    ~IZoomSDKAudioRawDataDelegate() = default;
};

// ---------------------------------------------------------------------------------
// Objects handed out by the SDK.
// ---------------------------------------------------------------------------------
class IAuthService {
public:
    // The SDK calls back through this pointer, so the sink must live as long as it is registered.
    // Set it before SDKAuth, or the result may have nobody to go to.
    virtual SDKError SetEvent(IAuthServiceEvent* event) = 0;  // 0
    virtual void Reserved1() {}
    // Success here does not yet mean signed in; that is known once OnAuthResult brings
    // AUTHRET_SUCCESS.
    virtual SDKError SDKAuth(AuthParam& param) = 0;           // 2
};

class IMeetingInfo {
public:
    virtual uint64_t GetMeetingNumber() = 0;          // 0
    virtual void Reserved1() {}
    // This and the next function return pointers into storage the caller does not own: copy the
    // text and do not free it.
    virtual const wchar_t* GetMeetingTopic() = 0;     // 2
    virtual const wchar_t* GetMeetingPassword() = 0;  // 3
};

class IMeetingConfiguration {
public:
    virtual void Reserved0() {}
    // The record is passed by value, so the caller's copy may go at once, but the window handles
    // in it must still name live windows.
    virtual void SetFloatVideoPos(WndPosition position) = 0;  // 1
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    virtual void Reserved8() {}
    virtual void Reserved9() {}
    virtual void Reserved10() {}
    virtual void Reserved11() {}
    virtual void Reserved12() {}
    // Named after its slot because the declaration gives no other meaning; keep the name and the
    // position in step.
    virtual void EnableConfigFlag13(bool enable) = 0;  // 13
};

class IMeetingUIController {
public:
    virtual SDKError SetEvent(IMeetingUIControllerEvent* event) = 0;  // 0
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    // Has the same signature as UiCommand4, so swapping the two, in the declaration or at a call,
    // compiles silently and runs the other command.
    virtual SDKError UiCommand3(bool first, bool second) = 0;  // 3
    virtual SDKError UiCommand4(bool first, bool second) = 0;  // 4
    virtual void Reserved5() {}
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    virtual void Reserved8() {}
    virtual void Reserved9() {}
    virtual void Reserved10() {}
    virtual void Reserved11() {}
    virtual void Reserved12() {}
    virtual void Reserved13() {}
    virtual SDKError ShowMeetingUiFlag14(bool show) = 0;                 // 14
    // Both handles come back through the references. Set them to null before the call, so that a
    // failure cannot leave stale or uninitialised values in use.
    virtual SDKError GetMeetingUIWnd(HWND& firstView, HWND& secondView) = 0;  // 15
};

class IMeetingVideoController {
public:
    virtual SDKError SetEvent(IMeetingVideoCtrlEvent* event) = 0;  // 0
    virtual SDKError MuteVideo() = 0;                              // 1: stops the own video
    virtual SDKError UnmuteVideo() = 0;                            // 2: starts it again
};

class IMeetingShareController {
public:
    virtual SDKError SetEvent(IMeetingShareCtrlEvent* event) = 0;  // 0
    virtual void Reserved1() {}
    virtual SDKError StartMonitorShare(const wchar_t* monitorId) = 0;  // 2
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual SDKError ShowSharingAppSelectWnd() = 0;  // 5
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    virtual void Reserved8() {}
    virtual void Reserved9() {}
    virtual void Reserved10() {}
    virtual void Reserved11() {}
    virtual void Reserved12() {}
    virtual void Reserved13() {}
    virtual void Reserved14() {}
    virtual void Reserved15() {}
    virtual void Reserved16() {}
    virtual void Reserved17() {}
    virtual void Reserved18() {}
    virtual void Reserved19() {}
    virtual void Reserved20() {}
    virtual void Reserved21() {}
    virtual void Reserved22() {}
    virtual void Reserved23() {}
    // Two answers in one call: the SDKError says whether the read worked, and value means
    // something only when it is SDKERR_SUCCESS. IsCompatibleModeOn works the same way.
    virtual SDKError ReadShareFlag24(bool& value) = 0;        // 24
    virtual SDKError IsCompatibleModeOn(bool& value) = 0;     // 25
    virtual void Reserved26() {}
    virtual SDKError SetShareFlag27(bool value) = 0;          // 27
    virtual void Reserved28() {}
    virtual void Reserved29() {}
    virtual void Reserved30() {}
    // Shows what the placeholders are for: drop Reserved30 and this function slides to slot 30, so
    // a caller built from the changed header would run something else in a DLL built from the old
    // one.
    virtual SDKError EnableCompatibleMode(bool enable) = 0;   // 31
};

class IMeetingRecordingController {
public:
    virtual SDKError SetEvent(IMeetingRecordingCtrlEvent* event) = 0;  // 0
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    virtual void Reserved8() {}
    virtual void Reserved9() {}
    virtual void Reserved10() {}
    virtual void Reserved11() {}
    virtual void Reserved12() {}
    virtual void Reserved13() {}
    virtual void Reserved14() {}
    virtual SDKError StartRawRecording() = 0;  // 15
    virtual SDKError StopRawRecording() = 0;   // 16
};

class IMeetingChatController {
public:
    virtual SDKError SetEvent(IMeetingChatCtrlEvent* event) = 0;  // 0
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual SDKError SendChatTo(const wchar_t* content, unsigned int receiverId, ChatMessageType type) = 0;  // 3
};

class IUserInfo {
public:
    virtual const wchar_t* GetUserDisplayName() = 0;  // 0
    virtual void Reserved1() {}
    virtual unsigned int GetUserID() = 0;      // 2
};

class IMeetingParticipantsController {
public:
    virtual SDKError SetEvent(IMeetingParticipantsCtrlEvent* event) = 0;  // 0
    virtual void Reserved1() {}
    // There is no error code, so a null pointer is the only way to report an id that is not found;
    // test the result before using it.
    virtual IUserInfo* GetUserByUserID(unsigned int userId) = 0;  // 2
    // Its GetUserID gives the own id, against which ids from callbacks can be compared to tell
    // oneself from the others.
    virtual IUserInfo* GetMySelfUser() = 0;                       // 3
};

class IMeetingService {
public:
    // Register before Join, since the status changes that follow a join are reported only to this
    // sink.
    virtual SDKError SetEvent(IMeetingServiceEvent* event) = 0;  // 0
    virtual void Reserved1() {}
    // The return value covers the request alone. Whether the meeting was entered shows later in
    // onMeetingStatusChanged, as INMEETING or FAILED.
    virtual SDKError Join(JoinParam& param) = 0;                 // 2
    virtual void Reserved3() {}
    virtual SDKError Leave(LeaveMeetingCmd command) = 0;         // 4
    virtual void Reserved5() {}
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    virtual void Reserved8() {}
    virtual IMeetingInfo* GetMeetingInfo() = 0;                  // 9
    virtual void Reserved10() {}
    virtual void Reserved11() {}
    virtual void Reserved12() {}
    // This and the controllers below have no Destroy… function: they belong to the service, must
    // not be deleted and must not be used after DestroyMeetingService.
    virtual IMeetingConfiguration* GetMeetingConfiguration() = 0;        // 13
    virtual IMeetingUIController* GetUIController() = 0;                 // 14
    virtual void Reserved15() {}
    virtual IMeetingVideoController* GetMeetingVideoController() = 0;    // 16
    virtual void Reserved17() {}
    virtual IMeetingShareController* GetMeetingShareController() = 0;    // 18
    virtual void Reserved19() {}
    virtual IMeetingRecordingController* GetMeetingRecordingController() = 0;  // 20
    virtual IMeetingChatController* GetMeetingChatController() = 0;            // 21
    virtual void Reserved22() {}
    virtual void Reserved23() {}
    virtual void Reserved24() {}
    virtual IMeetingParticipantsController* GetMeetingParticipantsController() = 0;  // 25
};

// Settings contexts. The ones the program never touches are plain ISettingContext.
class ISettingContext {
public:
    // One virtual function is enough to give the class a table, which makes it a valid type for a
    // context that is only passed around.
    virtual void Reserved0() {}
};

// Contexts 2 and 3: operation 4 takes a flag.
class IFlagSettingContext {
public:
    virtual void Reserved0() {}
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    // Contexts 2 and 3 share this type, so the compiler cannot notice when one is used in place of
    // the other.
    virtual SDKError EnableOption4(bool enable) = 0;  // 4
};

class IVideoSettingContext {
public:
    virtual void Reserved0() {}
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual void Reserved6() {}
    virtual void Reserved7() {}
    virtual void Reserved8() {}
    virtual void Reserved9() {}
    virtual void Reserved10() {}
    virtual void Reserved11() {}
    virtual void Reserved12() {}
    virtual void Reserved13() {}
    virtual void Reserved14() {}
    virtual void Reserved15() {}
    virtual void Reserved16() {}
    virtual void Reserved17() {}
    virtual void Reserved18() {}
    virtual void Reserved19() {}
    virtual void Reserved20() {}
    virtual void Reserved21() {}
    virtual void Reserved22() {}
    virtual void Reserved23() {}
    virtual void Reserved24() {}
    virtual void Reserved25() {}
    virtual SDKError EnableHardwareAcceleration(bool enable, int kind) = 0;  // 26
    virtual void Reserved27() {}
    virtual void Reserved28() {}
    virtual void Reserved29() {}
    virtual void Reserved30() {}
    // Returns the setting itself and not an SDKError, so a failed read cannot be told from "off".
    virtual bool IsShowNoVideoUserOn() = 0;  // 31
};

// Context 7: operation 0 sets the option, operation 1 reads it.
class IGeneralOptionContext {
public:
    // The writer comes before the reader here, unlike the share controller, where the compatible
    // mode is read in slot 25 and set in slot 31.
    virtual SDKError SetOption(bool enable) = 0;    // 0
    virtual SDKError ReadOption(bool& value) = 0;   // 1
};

class IVirtualBGImageInfo {
public:
    // The selected image has no accessor of its own; find it by asking each item of the list.
    virtual bool IsSelected() = 0;                  // 0
    virtual void Reserved1() {}
    virtual const wchar_t* GetImageFilePath() = 0;  // 2
    virtual const wchar_t* GetImageName() = 0;      // 3
};

class IVirtualBGImageList {
public:
    virtual void Reserved0() {}
    // Sits in slot 1, whereas IList has its GetCount in slot 0, so a pointer to one list type must
    // never be cast to the other.
    virtual int GetCount() = 0;                          // 1
    virtual IVirtualBGImageInfo* GetItem(int index) = 0;  // 2
};

class IVirtualBGSettingContext {
public:
    virtual SDKError SetEvent(IVirtualBGSettingContextEvent* event) = 0;  // 0
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual void Reserved6() {}
    // Returns no image object. To use the new picture, fetch the list, find the item by
    // GetImageFilePath and pass it to UseBGImage.
    virtual SDKError AddBGImage(const wchar_t* filePath) = 0;           // 7
    // Treat the image pointer, and counts or indexes read earlier, as stale after this call and
    // fetch the list again.
    virtual SDKError RemoveBGImage(IVirtualBGImageInfo* image) = 0;     // 8
    virtual IVirtualBGImageList* GetBGImageList() = 0;                  // 9
    virtual SDKError UseBGImage(IVirtualBGImageInfo* image) = 0;        // 10
};

class IShareSettingContext {
public:
    virtual void Reserved0() {}
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual void Reserved5() {}
    virtual void Reserved6() {}
    virtual SDKError EnableHardwareEncode(bool enable) = 0;  // 7
    virtual void Reserved8() {}
    virtual void Reserved9() {}
    virtual void Reserved10() {}
    virtual void Reserved11() {}
    virtual void Reserved12() {}
    virtual void Reserved13() {}
    // The switch and the figure are separate settings: this turns the limit on or off,
    // SetLimitFpsValue supplies the number.
    virtual SDKError EnableLimitFps(bool enable) = 0;        // 14
    virtual void Reserved15() {}
    virtual SDKError SetLimitFpsValue(int value) = 0;        // 16
};

// Operation k gives settings context k.
class ISettingService {
public:
    // The numbers in the names are the slots. Giving a context a more exact return type is
    // harmless to the table; inserting or moving a line is not.
    virtual ISettingContext* GetContext0() = 0;
    virtual ISettingContext* GetContext1() = 0;
    virtual IFlagSettingContext* GetContext2() = 0;
    virtual IFlagSettingContext* GetContext3() = 0;
    virtual IVideoSettingContext* GetVideoSettings() = 0;          // 4
    virtual ISettingContext* GetContext5() = 0;
    virtual ISettingContext* GetContext6() = 0;
    virtual IGeneralOptionContext* GetGeneralOptions() = 0;        // 7
    virtual ISettingContext* GetContext8() = 0;
    virtual IVirtualBGSettingContext* GetVirtualBGSettings() = 0;  // 9
    virtual ISettingContext* GetContext10() = 0;
    virtual IShareSettingContext* GetShareSettings() = 0;          // 11
};

class INetworkConnectionHelper {
public:
    // There is no call to unregister, so the handler must stay alive until
    // DestroyNetworkConnectionHelper has returned.
    virtual SDKError RegisterNetworkConnectionHandler(INetworkConnectionHandler* handler) = 0;  // 0
};

class IZoomSDKRenderer {
public:
    virtual void Reserved0() {}
    // Takes no delegate, because the renderer is tied to one by createRenderer; user and kind of
    // data are chosen here.
    virtual SDKError subscribe(unsigned int userId, RawDataType type) = 0;  // 1
    virtual SDKError unSubscribe() = 0;                                    // 2
};

class IZoomSDKAudioRawDataHelper {
public:
    virtual void Reserved0() {}
    // Unlike the video renderer, audio receives its delegate at this point, so the delegate must
    // outlive the subscription, up to unSubscribe.
    virtual SDKError subscribe(IZoomSDKAudioRawDataDelegate* delegate) = 0;  // 1
    virtual SDKError unSubscribe() = 0;                                      // 2
};

class ICustomizedResourceHelper {
public:
    virtual void Reserved0() {}
};

extern "C" {
// C linkage keeps C++ name mangling, which differs between the two compilers, out of the exported
// names. The calling thread matters, since the meeting callbacks come back to it.
ZOOMSDK_API SDKError InitSDK(InitParam& param);
// Comes last, after the services, the helper and any renderer have been destroyed; pointers
// obtained from the SDK are dead afterwards.
ZOOMSDK_API SDKError CleanUPSDK();
// The object comes back through the out-pointer and the SDKError tells whether it is there. Start
// with a null pointer, and pair each Create… with its own Destroy….
ZOOMSDK_API SDKError CreateAuthService(IAuthService** service);
ZOOMSDK_API SDKError DestroyAuthService(IAuthService* service);
ZOOMSDK_API SDKError CreateMeetingService(IMeetingService** service);
ZOOMSDK_API SDKError DestroyMeetingService(IMeetingService* service);
ZOOMSDK_API SDKError CreateSettingService(ISettingService** service);
ZOOMSDK_API SDKError DestroySettingService(ISettingService* service);
ZOOMSDK_API SDKError CreateNetworkConnectionHelper(INetworkConnectionHelper** helper);
ZOOMSDK_API SDKError DestroyNetworkConnectionHelper(INetworkConnectionHelper* helper);
// Has no Destroy… counterpart, so the caller must not try to release the helper.
ZOOMSDK_API SDKError RetrieveCustomizedResourceHelper(ICustomizedResourceHelper** helper);
// Returns the object directly and gives no SDKError, so check for null before subscribing.
ZOOMSDK_API IZoomSDKAudioRawDataHelper* GetAudioRawdataHelper();
// The delegate must outlive the renderer, because frames may arrive on another thread until
// destroyRenderer is done.
ZOOMSDK_API SDKError createRenderer(IZoomSDKRenderer** renderer, IZoomSDKRendererDelegate* delegate);
ZOOMSDK_API SDKError destroyRenderer(IZoomSDKRenderer* renderer);
}

}  // namespace ZOOMSDK
