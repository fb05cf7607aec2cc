#pragma once
// Shared set-up of the meeting SDK tests: a private data folder (APPDATA), the stand-in
// reset before and after each test, a fresh wrapper per test, a recorder of the
// wrapper's fourteen events, message pumping with a time limit, and the stand-in's
// call log as lines.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sdk/MeetingAppEventWin.h"
#include "services/LoginInfo.h"
#include "stand_ins/meeting_sdk/StandInControl.h"

namespace meeting_sdk_tests {

// Records every event of one wrapper as text ("InMeeting:1", "JoinFailed:null", ...),
// in firing order; window handles of MeetingInfoEvent are kept apart.
class EventRecorder {
public:
    explicit EventRecorder(MeetingApp* app);
    ~EventRecorder();

    std::vector<std::string> events;
    HWND infoFirst = nullptr;
    HWND infoSecond = nullptr;
    // What a subscriber of the share event found in the map (key → value text).
    std::map<std::string, std::string> lastShare;

    bool Has(const std::string& event) const;
    void Clear() { events.clear(); }

private:
    bool OnSdkInited(void* p);
    bool OnAuthResult(void* p);
    bool OnInMeeting(void* p);
    bool OnMeetingEnded(void* p);
    bool OnJoinFailed(void* p);
    bool OnMeetingInfo(void* p);
    bool OnSelfShareChanged(void* p);
    bool OnShareContent(void* p);
    bool OnSelfNameChanged(void* p);
    bool OnSelfVideoChanged(void* p);
    bool OnSelectedVBImageChanged(void* p);
    bool OnVirtualBg(void* p);
    bool OnUserJoined(void* p);
    bool OnStartShareClicked(void* p);
    void Subscribe(bool add);

    MeetingApp* app_;
};

// Dispatches messages of this thread until done() holds or the limit passes.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 5000);
// Until every callback the stand-in posted has been delivered.
bool Drain();

std::vector<std::string> Calls();
// Lines of the call log that start with one of the prefixes.
std::vector<std::string> CallsOf(std::initializer_list<std::string> prefixes);

std::string Utf8(const std::wstring& text);
// A folder of its own under %TEMP% (UTF-8 path ending in "/"; made fresh).
std::string MakeFolder(const std::string& name);
void WriteBytes(const std::string& utf8Path, const std::string& bytes);
// The whole file (an ANSI path, as the log set-up gives it); empty when unreadable.
std::string ReadText(const std::string& path);

class MeetingSdkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Initialize(L"", false), drain, and forget the start-up event.
    void InitSdk();
    // Initialize, then a join that enters the meeting (InMeetingEvent seen).
    void EnterMeeting(const std::string& number = "987654321");
    LoginInfo SampleLogin(const std::string& number = "987654321");

    std::unique_ptr<MeetingAppEventWin> app;
    std::unique_ptr<EventRecorder> recorder;
};

}  // namespace meeting_sdk_tests
