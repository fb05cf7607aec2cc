#pragma once
// The login window under test: the program's window with its command line given by
// the test, its join and phone steps counted, and a fixture that gives it a kernel
// with a room service that never goes to the network.
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/PhoneService.h"
#include "services/RoomService.h"
#include "services/VersionService.h"
#include "windows/LoginUI.h"

namespace LoginTest {

// Records the key requests; replies are fired by the tests.
class FakeRoomService : public IRoomService {
public:
    void reset() override {}
    const LoginResult getLoginResult() override { return m_result; }
    void updateLoginResult(const std::function<void(LoginResult&)>& change) override { change(m_result); }
    RoomSettings& getRoomSettings() override { return m_settings; }
    AgendaInfo& getAgendaInfo() override { return m_agenda; }
    void login(const LoginInfo&) override { ++logins; }
    void getAgendaSelectorInfo() override {}
    void downloadBackground(std::string, std::string) override {}
    void setSelectedSpeakerId(std::string) override {}
    void getZoomKey() override
    {
        ++keyRequests;
        if (onKeyRequest)
            onKeyRequest();
    }

    std::atomic<int> keyRequests{0};
    // Run at each key request when set (e.g. a reply fired at once, on the asking thread).
    std::function<void()> onKeyRequest;
    std::atomic<int> logins{0};

private:
    LoginResult m_result;
    RoomSettings m_settings;
    AgendaInfo m_agenda;
};

// Services that only count what they are asked; their events are fired by the tests.
class FakePhoneService : public IPhoneService {
public:
    void reset() override {}
    void sendPhoneCode(std::string, std::string) override {}
    void phoneLogin(LoginInfo) override {}
    PhoneLoginResult getPhoneLoginResult() override { return m_result; }
    void phoneLoginByToken() override {}
    // What the next window that reads the sign-in reply finds (cards of periods, names).
    void SetResult(const PhoneLoginResult& result) { m_result = result; }

private:
    PhoneLoginResult m_result;
};

class FakeVersionService : public IVersionService {
public:
    // Records each download asked for; one without an address is refused at once.
    void downloadPackage(const VersionInfo& info) override
    {
        downloads.push_back(info);
        downloading = !info.downloadUrl.empty();
    }
    void cancelDownload() override
    {
        ++cancels;
        downloading = false;
    }
    bool isDownloading() override { return downloading; }
    std::vector<VersionInfo> downloads;
    void checkUpdate(bool manual) override { ++(manual ? userChecks : automaticChecks); }
    VersionInfo& getVersionInfo() override { return m_info; }

    std::atomic<int> automaticChecks{0};
    std::atomic<int> userChecks{0};
    std::atomic<int> cancels{0};
    std::atomic<bool> downloading{false};

private:
    VersionInfo m_info;
};

class TestLogin : public LoginUI {
public:
    explicit TestLogin(std::wstring commandLine = L"brisvane.exe") : m_commandLine(std::move(commandLine)) {}
    ~TestLogin() override { ++destroyed; }

    void Join() override { ++joins; }
    void DoPhoneLogin() override { ++phoneLogins; }
    bool OnGetZoomKeyResult(void* info) override
    {
        ++keyReplies;
        replyThread = GetCurrentThreadId();
        return LoginUI::OnGetZoomKeyResult(info);
    }
    SkinUI::CControlUI* Find(const wchar_t* name) { return m_manager.FindControlByName(name); }
    template <class T>
    T* FindAs(const wchar_t* name)
    {
        return dynamic_cast<T*>(Find(name));
    }
    // Sends a control's notification as the framework does.
    void Send(const wchar_t* name, const wchar_t* type) { m_manager.SendNotification(Find(name), type); }
    // Puts a text into an edit as typing does: the text, then "textchanged".
    void Type(const wchar_t* name, const std::wstring& text);

    int joins = 0;
    int phoneLogins = 0;
    // Shared by every window of the process, so that a call into a deleted one shows.
    static std::atomic<int> keyReplies;
    static std::atomic<DWORD> replyThread;
    static std::atomic<int> destroyed;

protected:
    std::wstring CommandLineText() override { return m_commandLine; }

private:
    std::wstring m_commandLine;
};

// Shared with the other test areas of the login window.
// Registers the room service and a back-end client that starts no wmic (once).
void RegisterLoginServices(IRoomService* room);
// Puts a text into an edit of the window as typing does: the text, then "textchanged".
void TypeInto(SkinUI::CSkinManager& manager, const wchar_t* name, const std::wstring& text);
// Pumps, running the kernel's UI-thread tasks too, until `done` holds.
bool PumpWithUiTasks(const std::function<bool()>& done, DWORD timeoutMs = 15000);
// Creates the window as the program does and pumps until `started` holds and it has
// painted; null (the object deleted) when it does not come up.
HWND OpenLoginWindow(LoginUI* window, const std::function<bool()>& started);
// Destroys the window if it is still there and takes the quit message its end posts.
void CloseLoginWindow(HWND hwnd);

// What a control shows: its text with a language placeholder resolved.
std::wstring TextOf(SkinUI::CControlUI* control);

class LoginFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Creates the window as the program does and waits for its start-up to end.
    TestLogin* Open(const std::wstring& commandLine = L"brisvane.exe");
    // The same with a window of the test's own kind (taken over by the fixture).
    TestLogin* Open(TestLogin* window);
    // Destroys the window (if still there) and waits for its quit message.
    void Close();
    // Takes the quit message that the window's end posts (true when there was one).
    static bool TakeQuit();
    // Pumps, running the kernel's UI-thread tasks too, until `done` holds.
    static bool Pump(const std::function<bool()>& done, DWORD timeoutMs = 15000);

    static FakeRoomService* room;
    static FakePhoneService* phone;
    static FakeVersionService* version;
    TestLogin* login = nullptr;
    HWND hwnd = nullptr;
};

}  // namespace LoginTest
