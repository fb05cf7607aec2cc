#pragma once
// The phone road under test: the program's login window with its join step counted, a
// kernel with the real client, room and phone services, and the fake back end they
// talk to (one for the whole process, on a loopback port).
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_servers/backend/FakeBackend.h"
#include "ui_framework/core/CDelegateChain.h"
#include "windows/DetailDialog.h"
#include "windows/LoginPhoneUI.h"
#include "windows/LoginUI.h"

namespace PhoneTest {

class PhoneLogin : public LoginUI {
public:
    ~PhoneLogin() override { ++destroyed; }
    void Join() override { ++joins; }
    SkinUI::CControlUI* Find(const wchar_t* name) { return m_manager.FindControlByName(name); }

    int joins = 0;
    static std::atomic<int> destroyed;

protected:
    std::wstring CommandLineText() override { return L"brisvane.exe"; }
};

// What a message box showed, read while it ran.
struct BoxSeen {
    bool shown = false;
    int kind = -1;
    std::wstring text;
    std::wstring button;
    bool onTestThread = false;
};

// A control's text with a language placeholder resolved.
std::wstring TextOf(SkinUI::CControlUI* control);
// Puts a text into an edit as typing does: the text, then "textchanged".
void Type(SkinUI::CSkinManager& manager, const wchar_t* name, const std::wstring& text);
// Sends a control's notification as the framework does.
void Send(SkinUI::CSkinManager& manager, SkinUI::CControlUI* control, const wchar_t* type);
// "YYYY-M-D" of today moved by `days`.
std::string DayText(int days);

// Builders of the phone sign-in reply ("agendaList": agenda items with rooms with
// periods with lessons), in the back end's shape.
nlohmann::json Lesson(const std::string& title, const std::string& start, const std::string& end);
nlohmann::json Period(const std::string& title, const std::string& start, const std::string& end,
                      std::vector<nlohmann::json> lessons, const std::string& programUrl = "");
nlohmann::json Room(const std::string& title, const std::string& number, const std::string& password,
                    std::vector<nlohmann::json> periods);
nlohmann::json Item(const std::string& agendaTitle, std::vector<nlohmann::json> rooms);
nlohmann::json SignInReply(const std::string& realname, const std::string& hospital, std::vector<nlohmann::json> items);

// Counts the firings of an event it watches (on whatever thread), for as long as it lives.
class EventCounter {
public:
    explicit EventCounter(CDelegateChain& chain);
    ~EventCounter();
    bool OnFire(void*);
    int Count() const { return count; }

private:
    CDelegateChain& chain;
    std::atomic<int> count{0};
};

class PhoneFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Creates the login window as the program does and waits until the key reply is in.
    PhoneLogin* Open();
    // Destroys the login window (if still there) and takes its quit message.
    void Close();
    static bool TakeQuit();
    // Pumps, running the kernel's UI-thread tasks too, until `done` holds (the bound only
    // ends a hang).
    static bool Pump(const std::function<bool()>& done, DWORD timeoutMs = 60000);

    // Runs `action` and pumps until `done` holds (until a box has shown when null),
    // reading the program's message box if one shows and closing it with its OK button.
    BoxSeen WatchBox(const std::function<void()>& action, const std::function<bool()>& done = nullptr,
                     DWORD timeoutMs = 60000);

    // Signs in with the fake's number and code, the fake answering `reply` (the
    // realistic one when null), and waits for the lesson window to be painted.
    LoginPhoneUI* SignIn(const nlohmann::json& reply = nullptr);
    void ClickLogin(const wchar_t* name);
    void ClickPhone(const wchar_t* name);
    void ClickPhone(SkinUI::CControlUI* control);
    SkinUI::CControlUI* FindPhone(const wchar_t* name);

    static fake_backend::FakeBackend* fake;
    PhoneLogin* login = nullptr;
    HWND hwnd = nullptr;
    // The addresses of the programme pages opened in web dialogs (the program's own
    // dialog, made as the program makes it), in order.
    std::vector<std::wstring> openedPages;

private:
    static std::unique_ptr<DetailDialog> OpenDialog(const std::string& url, float scale);
    static PhoneFixture* current;
};

}  // namespace PhoneTest
