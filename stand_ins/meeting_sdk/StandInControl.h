#pragma once
// Test-control exports of the meeting SDK stand-in (sdk.dll). Tests and demo tools use
// them to configure the stand-in, fire any callback on demand and read back the log of
// the calls the program made and the faults it committed. Call them on the thread that
// called InitSDK (the callbacks they post are delivered there by its message loop).
//
// The stand-in is as strict as a vendor SDK: services, controllers and contexts die
// when destroyed (Destroy…, CleanUPSDK) and a background entry when it is removed; they
// stay allocated, but every call into a dead object (and every call made while
// CleanUPSDK runs) is a fault, answered with an error. A join while a meeting runs or is
// being joined is refused. Its meeting window and content panel keep their own object
// in GWLP_USERDATA (a window that finds it overwritten records a fault), the meeting
// window runs its own timers 1, 2 and 42 (every 100 ms) and posts itself
// WM_APP + 3000 .. 3006 (lParam 0x5D4B), which it expects back. The own video and audio
// are kept (from the join's flags, then the video controller's operations 1 stop and 2
// start; a change is reported to the video sink).
//
// Call log: one line per call into the SDK, "<object>.<operation>(<arguments>)", with
// the operation's position in its interface (see sdk/zoom_sdk_interface.h), e.g.
//   meeting.4(0)               leave with command 0
//   vb.7("C:/bg/room1.jpg")    add a background image
//   InitSDK("", "", ...)       exported functions by name
// Texts are UTF-8 in double quotes, flags 0/1, numbers decimal, window handles
// "hwnd" or "null".
//
// Configuration keys of StandIn_Set (value → meaning; defaults in brackets):
//   "InitSDK" [0]               result of InitSDK
//   "SDKAuth" [0]               result of the authenticate operation
//   "AuthResult" [0]            result passed to OnAuthResult after an accepted auth
//   "Join" [0]                  result of the join operation
//   "JoinOutcome" [0]           0 = enters the meeting, else fails with this code (3/6/8)
//   "StartMonitorShare" [0]     result of start screen share
//   "AddBGImage" [-1]           forced result of add image (-1 = real check: file exists)
//   "UseBGImage" [0]            result of use image
//   "createRenderer" [0]        result of createRenderer (non-zero makes no renderer)
//   "AudioHelper" [1]           0 = GetAudioRawdataHelper gives null
//   "AuthService", "MeetingService", "SettingService", "NetworkHelper" [1]
//                               0 = the Create… function fails and gives null
//   "UIController" [1]          0 = the meeting service has no UI controller
//   "EndAfterMs" [-1]           end the meeting this long after it was entered
//   "EndReason" [2]             reason of that end, and of the end "EndOnEvent" asks for
//   "EndOnEvent" [0]            1 = the meeting ends (with "EndReason") once the test sets
//                               the named event "brisvane-stand-in-end-<process id>" (an
//                               auto-reset event, by the id of the program's process): the
//                               meeting window looks at it at each tick of its timer 1 and
//                               takes the signal, so one setting ends one meeting. The
//                               event is made as a meeting is entered; the test may make
//                               it first (CreateEvent opens the same one). An event that
//                               cannot be made is a fault. Other values than 0 and 1 do
//                               not parse
//   "ShareAfterMs" [-1]         start a share this long after the meeting was entered
//   "ShareBySelf" [1]           that share is the own one (else another participant's)
//   "ShowNoVideoUser" [0]       value of video settings operation 31
//   "GeneralOption" [0]         value read by context 7 operation 1
//   "CompatibleMode" [0]        value read by share operations 24 and 25
//   "KeepMeetingWindow" [0]     1 = the meeting window outlives the meeting's end
//                               (hidden); the next meeting shows it again
//   "NoContentPanel" [0]        1 = the meeting window has no "ContentLeftPanel"
//   "RefuseRemovals" [0]        1 = every background removal is refused (after the
//                               same removal was refused 100 times in a row that is a
//                               fault, and the removal goes through)
//   "RawFramesOnWorker" [0]     1 = raw frames and their status come from a worker
//   "SyncCallbacks" [0]         1 = a callback that an API call causes (auth result,
//                               join status, leave, background list and selection,
//                               recording status, own video) fires inside that call
//   "CleanUpMs" [0]             how long CleanUPSDK takes (a vendor SDK stops its
//                               threads and connections there)
//
// Scenario: at InitSDK the stand-in reads the environment variable
// BRISVANE_SDK_SCENARIO (text) or BRISVANE_SDK_SCENARIO_FILE (a file holding the same
// text): "key=value" pairs separated by ";" or line breaks, keys as above or the short
// forms join=ok|3|6|8, end=<reason>@<seconds>, share=<seconds>[@self|@other]. A pair
// that does not parse is left out whole, said on the standard error and recorded as a
// fault (so the run's test fails); so is a scenario file that cannot be read.
#include <windows.h>

#if defined(ZOOMSDK_BUILDING_DLL)
#define STANDIN_API __declspec(dllexport)
#else
#define STANDIN_API __declspec(dllimport)
#endif

extern "C" {

// Back to the state of a freshly loaded DLL (configuration, users, background list, log,
// sinks and pending callbacks); destroys the simulated meeting's windows. The faults stay
// until StandIn_ClearFaults (the test's end reads them).
STANDIN_API void StandIn_Reset();
STANDIN_API void StandIn_Set(const char* key, int value);
// The value of a configuration key (its default when never set; 0 for no such key).
STANDIN_API int StandIn_Get(const char* key);
// Applies a scenario text (as the environment variable would). False on a bad pair,
// which is left out whole (the pairs that parse are applied).
STANDIN_API bool StandIn_ApplyScenario(const char* text);

// Copies the call log (UTF-8 lines, each ending in "\n", terminated by a zero) into
// buffer; returns the length needed without the zero. capacity 0 only measures.
STANDIN_API int StandIn_CallLog(char* buffer, int capacity);
STANDIN_API void StandIn_ClearCallLog();

// The faults the program committed since the last reset (UTF-8 lines, as the call log).
STANDIN_API int StandIn_Faults(char* buffer, int capacity);
STANDIN_API void StandIn_ClearFaults();

// Callbacks posted but not yet delivered to the InitSDK thread.
STANDIN_API int StandIn_PendingCallbacks();

// Participants. isSelf makes the user the own one.
STANDIN_API void StandIn_SetUser(unsigned int userId, const wchar_t* name, bool isSelf);
// Background list: appends an image entry (name, file path); selects it when asked.
STANDIN_API void StandIn_AddBackground(const wchar_t* name, const wchar_t* filePath, bool select);
STANDIN_API void StandIn_SelectBackground(int index);
// Empties the background list (not even the no-background and blur entries stay).
STANDIN_API void StandIn_ClearBackgrounds();
// Selected index (-1 when none) and number of entries.
STANDIN_API int StandIn_SelectedBackground();
STANDIN_API int StandIn_BackgroundCount();

// Callbacks fired on demand (posted to the InitSDK thread, delivered to the sink that is
// registered at delivery time).
STANDIN_API void StandIn_FireAuthResult(int result);
STANDIN_API void StandIn_FireMeetingStatus(int status, int result);
STANDIN_API void StandIn_FireNetworkReady();
STANDIN_API void StandIn_FireShareStatus(int status, unsigned int userId);
// type 1: window (the handle), type 2: screen (the id), other: neither.
STANDIN_API void StandIn_FireShareContent(int type, HWND window, const wchar_t* screenId);
STANDIN_API void StandIn_FireUserJoin(const unsigned int* userIds, int count);
STANDIN_API void StandIn_FireUserNameChanged(unsigned int userId, const wchar_t* name);
STANDIN_API void StandIn_FireUserVideoStatus(unsigned int userId, int status);
// which: 0 first VB callback (image event), 1 second, 2 third (selected image changed).
STANDIN_API void StandIn_FireVirtualBgEvent(int which);
STANDIN_API void StandIn_FireStartShareClicked();
STANDIN_API void StandIn_FireRecordingStatus(int status);
// To the delegate of the newest live renderer.
STANDIN_API void StandIn_FireRawFrame(unsigned int width, unsigned int height, unsigned int sourceId);
STANDIN_API void StandIn_FireRawDataStatus(int status);

// The simulated meeting.
STANDIN_API HWND StandIn_MeetingWindow();      // null when no meeting window exists
STANDIN_API HWND StandIn_SecondViewWindow();
STANDIN_API HWND StandIn_ControlBar();
STANDIN_API bool StandIn_InMeeting();
STANDIN_API HWND StandIn_ContentPanel();       // null when none
// What the stand-in keeps in a window's GWLP_USERDATA (0 for a window not its own).
STANDIN_API LONG_PTR StandIn_WindowData(HWND window);
// Ticks of the meeting window's own timer 1, 2 or 42 since that window was made.
STANDIN_API int StandIn_MeetingWindowTimerTicks(UINT_PTR timerId);
// The WM_APP messages the meeting window posted itself and those that came back to it.
STANDIN_API void StandIn_MeetingWindowMessages(int* posted, int* received);
// WM_CLOSE messages that reached the meeting window since it was made (a kept window
// counts on across meetings).
STANDIN_API int StandIn_MeetingWindowCloses();
// The own participant's video and audio.
STANDIN_API bool StandIn_SelfVideoOn();
STANDIN_API bool StandIn_SelfAudioOn();
// Starts a share (own or another participant's screen): shows the control bar, then
// reports the share status and content. StopShare hides it and reports the end.
STANDIN_API void StandIn_StartShare(bool self);
// The own share of an application's window (its content of type 1, that window), else as
// StandIn_StartShare(true).
STANDIN_API void StandIn_StartAppShare(HWND window);
STANDIN_API void StandIn_StopShare();
// Ends the meeting with a reason: destroys its windows, then reports status 7.
STANDIN_API void StandIn_EndMeeting(int reason);

// Raw data: renderers made and not destroyed; the audio helper's subscription.
STANDIN_API int StandIn_LiveRenderers();
STANDIN_API bool StandIn_AudioSubscribed();
STANDIN_API unsigned int StandIn_RendererUser();  // user of the newest renderer's subscription
}

#include <string>
#include <vector>

// The faults as one text (empty when there were none).
inline std::string StandIn_FaultText()
{
    std::string text(static_cast<size_t>(StandIn_Faults(nullptr, 0)) + 1, '\0');
    text.resize(static_cast<size_t>(StandIn_Faults(&text[0], static_cast<int>(text.size()))));
    return text;
}

// The call log's lines that start with `prefix`, in the order the calls were made.
inline std::vector<std::string> StandIn_CallsStartingWith(const std::string& prefix)
{
    std::string log(static_cast<size_t>(StandIn_CallLog(nullptr, 0)) + 1, '\0');
    StandIn_CallLog(&log[0], static_cast<int>(log.size()));
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = log.substr(start, end - start);
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    }
    return lines;
}
