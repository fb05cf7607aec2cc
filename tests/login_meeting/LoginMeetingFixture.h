#pragma once
// The login window on its road to a meeting, in process: the program's window with
// its command line given by the test, a room service whose replies the tests fire, the
// real meeting wrapper over the stand-in sdk.dll, the real companion window, and a
// watcher that reads and answers every message box.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "meeting/MeetingWarp.h"
#include "sdk/MeetingApp.h"
#include "services/RoomService.h"
#include "tests/login_window/LoginFixture.h"
#include "ui_framework/core/CControlUI.h"
#include "windows/LoginUI.h"

namespace LoginMeetingTest {

// Records the key requests, sign-ins and resets; replies are fired by the tests.
class RecordingRoom : public IRoomService {
public:
    void reset() override {}
    const LoginResult getLoginResult() override { return result; }
    void updateLoginResult(const std::function<void(LoginResult&)>& change) override { change(result); }
    RoomSettings& getRoomSettings() override { return settings; }
    AgendaInfo& getAgendaInfo() override { return agenda; }
    void login(const LoginInfo& info) override
    {
        ++logins;
        lastLogin = info;
    }
    void getAgendaSelectorInfo() override {}
    void downloadBackground(std::string, std::string) override {}
    void setSelectedSpeakerId(std::string) override {}
    void getZoomKey() override { ++keyRequests; }

    std::atomic<int> keyRequests{0};
    int logins = 0;
    LoginInfo lastLogin;
    LoginResult result;
    RoomSettings settings;
    AgendaInfo agenda;
};

class RoadLogin : public LoginUI {
public:
    explicit RoadLogin(std::wstring commandLine) : m_commandLine(std::move(commandLine)) {}

    void DoInitSDK() override
    {
        ++initSdkCalls;
        LoginUI::DoInitSDK();
    }
    SkinUI::CControlUI* Find(const wchar_t* name) { return m_manager.FindControlByName(name); }
    void Click(const wchar_t* name) { m_manager.SendNotification(Find(name), L"click"); }
    // Input as the mouse and the keyboard give it: posted to the window (or to the
    // focused edit's own window), handled when the test pumps.
    void PostClick(const wchar_t* name);
    void PostReturn();
    // Puts a text into an edit as typing does: the text, then "textchanged".
    void Type(const wchar_t* name, const std::wstring& text);
    bool FormEnabled() { return Find(L"btn_join") && Find(L"btn_join")->IsEnabled(); }

    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SUPPORT_URL_PROBED)
            ++probeMessages;
        return LoginUI::ProcessMessage(message, wParam, lParam);
    }

    int initSdkCalls = 0;
    int probeMessages = 0;  // every probe reply that reached the window, counted or not

protected:
    std::wstring CommandLineText() override { return m_commandLine; }

private:
    std::wstring m_commandLine;
};

// The real companion, recording how it ends: whether it still knew the login window
// when its meeting window went.
class RecordingWarp : public MeetingWarp {
public:
    using MeetingWarp::MeetingWarp;
    static MeetingCompanion* Make(HWND meetingWindow, LoginUI* login, bool loginOk, const std::string& url);
    void OnFinalMessage(HWND hwnd) override;

    static int made;
    static int ended;
    static int endedKnowingLogin;
    static RecordingWarp* last;  // null once it has ended
};

// Reads the text of every message box that opens on this thread and answers it with
// its OK button, for as long as it lives.
class BoxWatcher {
public:
    BoxWatcher();
    ~BoxWatcher();
    std::vector<std::wstring> texts;
    // Called once for each box, when it has painted and before it is answered: what
    // stands beside the box while it shows.
    std::function<void(HWND box)> onBox;

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Poll();
    UINT_PTR m_timer = 0;
    std::vector<HWND> m_answered;
};

class LoginMeetingFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Creates the window as the program does and waits for its key request.
    RoadLogin* Open(const std::wstring& commandLine = L"brisvane.exe");
    // Opens the window and answers its key request with a plain reply: the SDK starts
    // and the form waits for the user.
    RoadLogin* OpenReady();
    void FireKey(const nlohmann::json& reply);
    void FireLoginResult(int code, const std::string& message = std::string());
    // Fills the form and clicks the join button.
    void JoinAs(const std::wstring& number, const std::wstring& name);
    // Destroys the window (if still there) and takes its quit message.
    void Close();
    // Pumps (running the kernel's UI-thread tasks too) until `done` holds.
    static bool Pump(const std::function<bool()>& done, DWORD timeoutMs = 15000);
    bool LoginVisible() const { return hwnd && ::IsWindowVisible(hwnd); }
    // Lines of the stand-in's call log that start with the prefix.
    static std::vector<std::string> CallsOf(const std::string& prefix);

    static RecordingRoom* room;
    // Services whose events the tests fire (a code reply, a finished download).
    static LoginTest::FakePhoneService* phone;
    static LoginTest::FakeVersionService* version;
    RoadLogin* login = nullptr;
    HWND hwnd = nullptr;
    std::unique_ptr<BoxWatcher> boxes;
};

}  // namespace LoginMeetingTest
