#pragma once
// Shared state of the meeting SDK stand-in: configuration, call log, faults, the life
// of the SDK objects, registered event sinks and the callback queue of the InitSDK
// thread. Everything but the log, the faults and the queue (which take a lock) is
// touched only on the InitSDK thread.
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "sdk/zoom_sdk_interface.h"

namespace standin {

// A fault of the program: a call the SDK would not survive (an object used after it
// was destroyed, a call during the clean-up, a window's own data overwritten...).
// Recorded for StandIn_Faults, written to the debugger output and, when the variable
// BRISVANE_SDK_FAULT_FILE names a file, appended to it (for runs of the program).
void fault(const std::string& text);
std::string faultText();
void clearFaults();

// An SDK object handed to the program. Destroying it (Destroy…, CleanUPSDK, a removed
// background) only marks it dead: it stays allocated for the life of the DLL, and every
// operation of a dead object records a fault and answers an error.
class Mortal {
public:
    explicit Mortal(std::string kind);
    virtual ~Mortal();
    Mortal(const Mortal&) = delete;
    Mortal& operator=(const Mortal&) = delete;
    // True while alive; otherwise records "<operation> on a destroyed <kind>".
    bool live(const char* operation) const;
    bool dead() const { return dead_; }
    virtual void kill();
    const std::string& kind() const { return kind_; }

private:
    std::string kind_;
    bool dead_ = false;
};
// Takes the object into the stand-in's keeping (never freed) and returns it.
template <class T>
T* keep(T* object);
void keepMortal(Mortal* object);
// Every object alive now dies (CleanUPSDK, StandIn_Reset).
void killAll();

// The event sinks the program registered; each registration replaces the older one.
// A sink goes when the object it was registered with dies.
template <class T>
struct Sink {
    T* sink = nullptr;
    const Mortal* owner = nullptr;
    void set(T* value, const Mortal* by)
    {
        sink = value;
        owner = by;
    }
    T* operator->() const { return sink; }
    explicit operator bool() const { return sink != nullptr; }
};
struct Sinks {
    Sink<ZOOMSDK::IAuthServiceEvent> auth;
    Sink<ZOOMSDK::IMeetingServiceEvent> meeting;
    Sink<ZOOMSDK::IMeetingChatCtrlEvent> chat;
    Sink<ZOOMSDK::IMeetingVideoCtrlEvent> video;
    Sink<ZOOMSDK::IMeetingShareCtrlEvent> share;
    Sink<ZOOMSDK::IMeetingParticipantsCtrlEvent> participants;
    Sink<ZOOMSDK::INetworkConnectionHandler> network;
    Sink<ZOOMSDK::IVirtualBGSettingContextEvent> virtualBg;
    Sink<ZOOMSDK::IMeetingRecordingCtrlEvent> recording;
    Sink<ZOOMSDK::IMeetingUIControllerEvent> ui;
};
Sinks& sinks();
void forgetSinksOf(const Mortal* owner);

// Configuration value of a key (see StandInControl.h); the default when never set.
int config(const char* key);
void setConfig(const std::string& key, int value);
void resetConfig();
// Applies the pairs of a scenario text that parse; a pair that does not is left out
// whole and described in `problems` (one line each). False when one was left out.
bool applyScenario(const std::string& text, std::string* problems = nullptr);
// Reads BRISVANE_SDK_SCENARIO / BRISVANE_SDK_SCENARIO_FILE (at InitSDK). A pair left
// out, or a file that cannot be read, is reported on the standard error and recorded
// as a fault, so that the run's test fails.
void applyScenarioFromEnvironment();

// Call log.
void logCall(const std::string& call, std::initializer_list<std::string> arguments);
std::string arg(const wchar_t* text);  // quoted UTF-8, or null
std::string arg(const std::wstring& text);
std::string arg(bool value);
std::string arg(long long value);
std::string arg(unsigned long long value);
std::string arg(int value);
std::string arg(unsigned int value);
std::string arg(HWND window);
std::string logText();
void clearLog();
std::string toUtf8(const std::wstring& text);

// The host: a hidden message-only window made on the InitSDK thread. Callbacks and
// window work are posted to it and run there, in order.
bool createHost();
void destroyHost();
bool hostExists();
void post(std::function<void()> task);
// A callback that an API call causes: posted, or run inside the call itself when the
// scenario asks for synchronous callbacks ("SyncCallbacks").
void postCaused(std::function<void()> task);
// Runs the task after a delay on the host thread (timer); right away posted when 0.
void postDelayed(int delayMs, std::function<void()> task);
int pendingTasks();
void dropPendingTasks();

bool initialised();
void setInitialised(bool value);
// True while CleanUPSDK runs: a call into the SDK then is a fault.
bool cleaningUp();
void setCleaningUp(bool value);

// Simulated meeting (StandInMeeting.cpp).
void beginJoin(const std::wstring& userName, unsigned long long meetingNumber, const std::wstring& password,
               bool videoOff, bool audioOff);
// A meeting runs or is being joined.
bool meetingBusy();
// The own video and audio; a change of the own video is reported to the video sink.
bool selfVideoOn();
void setSelfVideo(bool on);
bool selfAudioOn();
void endMeeting(int reason);
void destroyMeetingWindows();
// No meeting, joined or being joined, and no meeting window (CleanUPSDK, StandIn_Reset).
void dropMeeting();
bool inMeeting();
HWND meetingWindow();
HWND secondViewWindow();
HWND controlBar();
uint64_t meetingNumber();
const std::wstring& meetingPassword();
const std::wstring& meetingTopic();
// A share of the screen `screenId`, or of the application window `window` when it is set.
void startShare(bool self, const std::wstring& screenId, HWND window = nullptr);
void stopShare();

// Participants (StandInObjects.cpp).
void setUser(unsigned int id, const std::wstring& name, bool isSelf);
unsigned int selfUserId();
void clearUsers();
void resetObjects();

template <class T>
T* keep(T* object)
{
    keepMortal(object);
    return object;
}

}  // namespace standin
