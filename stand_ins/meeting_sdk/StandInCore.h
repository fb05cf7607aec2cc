#pragma once
// Shared state of the meeting SDK stand-in: configuration, call log, registered event
// sinks and the callback queue of the InitSDK thread. Everything but the log and the
// queue (which take a lock) is touched only on the InitSDK thread.
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "sdk/zoom_sdk_interface.h"

namespace standin {

// The event sinks the program registered; each registration replaces the older one.
struct Sinks {
    ZOOMSDK::IAuthServiceEvent* auth = nullptr;
    ZOOMSDK::IMeetingServiceEvent* meeting = nullptr;
    ZOOMSDK::IMeetingChatCtrlEvent* chat = nullptr;
    ZOOMSDK::IMeetingVideoCtrlEvent* video = nullptr;
    ZOOMSDK::IMeetingShareCtrlEvent* share = nullptr;
    ZOOMSDK::IMeetingParticipantsCtrlEvent* participants = nullptr;
    ZOOMSDK::INetworkConnectionHandler* network = nullptr;
    ZOOMSDK::IVirtualBGSettingContextEvent* virtualBg = nullptr;
    ZOOMSDK::IMeetingRecordingCtrlEvent* recording = nullptr;
    ZOOMSDK::IMeetingUIControllerEvent* ui = nullptr;
};
Sinks& sinks();

// Configuration value of a key (see StandInControl.h); the default when never set.
int config(const char* key);
void setConfig(const std::string& key, int value);
void resetConfig();
bool applyScenario(const std::string& text);
// Reads BRISVANE_SDK_SCENARIO / BRISVANE_SDK_SCENARIO_FILE (at InitSDK).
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
// Runs the task after a delay on the host thread (timer); right away posted when 0.
void postDelayed(int delayMs, std::function<void()> task);
int pendingTasks();
void dropPendingTasks();

bool initialised();
void setInitialised(bool value);

// Simulated meeting (StandInMeeting.cpp).
void beginJoin(const std::wstring& userName, unsigned long long meetingNumber, const std::wstring& password);
void endMeeting(int reason);
void destroyMeetingWindows();
bool inMeeting();
HWND meetingWindow();
HWND secondViewWindow();
HWND controlBar();
uint64_t meetingNumber();
const std::wstring& meetingPassword();
const std::wstring& meetingTopic();
void startShare(bool self, const std::wstring& screenId);
void stopShare();

// Participants (StandInObjects.cpp).
void setUser(unsigned int id, const std::wstring& name, bool isSelf);
unsigned int selfUserId();
void clearUsers();
void resetObjects();

}  // namespace standin
