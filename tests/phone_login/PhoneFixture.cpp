#include "tests/phone_login/PhoneFixture.h"

#include <ctime>

#include "kernel/CKernel.h"
#include "meeting/MeetingDialogHandle.h"
#include "services/Client.h"
#include "services/PhoneService.h"
#include "services/RoomService.h"
#include "tests/support/EndOfTests.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/TempFolder.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/MessageBoxUI.h"
#include "windows/SupportProbe.h"

using nlohmann::json;

namespace PhoneTest {

std::atomic<int> PhoneLogin::destroyed{0};
fake_backend::FakeBackend* PhoneFixture::fake = nullptr;
PhoneFixture* PhoneFixture::current = nullptr;

std::wstring TextOf(SkinUI::CControlUI* control)
{
    return control ? Utility::translate(control->GetText().GetData()) : std::wstring(L"<missing>");
}

void Type(SkinUI::CSkinManager& manager, const wchar_t* name, const std::wstring& text)
{
    SkinUI::CControlUI* edit = manager.FindControlByName(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->SetText(text.c_str());
    manager.SendNotification(edit, L"textchanged");
}

void Send(SkinUI::CSkinManager& manager, SkinUI::CControlUI* control, const wchar_t* type)
{
    ASSERT_NE(control, nullptr) << type;
    manager.SendNotification(control, type);
}

std::string DayText(int days)
{
    time_t when = time(nullptr) + static_cast<time_t>(days) * 24 * 3600;
    struct tm local = {};
    localtime_s(&local, &when);
    return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
           std::to_string(local.tm_mday);
}

json Lesson(const std::string& title, const std::string& start, const std::string& end)
{
    return {{"title", title}, {"startTime", start}, {"endTime", end}};
}

json Period(const std::string& title, const std::string& start, const std::string& end, std::vector<json> lessons,
            const std::string& programUrl)
{
    return {{"title", title},
            {"startTime", start},
            {"endTime", end},
            {"programUrl", programUrl},
            {"sysSpeakerDTOList", lessons}};
}

json Room(const std::string& title, const std::string& number, const std::string& password, std::vector<json> periods)
{
    return {{"title", title}, {"roomNumber", number}, {"roomPassword", password}, {"periodList", periods}};
}

json Item(const std::string& agendaTitle, std::vector<json> rooms)
{
    return {{"title", agendaTitle}, {"roomList", rooms}};
}

json SignInReply(const std::string& realname, const std::string& hospital, std::vector<json> items)
{
    return {{"code", 0},
            {"msg", "success"},
            {"data",
             {{"token", fake_backend::kIssuedToken},
              {"realname", realname},
              {"hospitalname", hospital},
              {"agendaList", items}}}};
}

EventCounter::EventCounter(CDelegateChain& watched) : chain(watched)
{
    chain += MakeDelegate(this, &EventCounter::OnFire);
}

EventCounter::~EventCounter()
{
    chain -= MakeDelegate(this, &EventCounter::OnFire);
}

bool EventCounter::OnFire(void*)
{
    ++count;
    return true;
}

void PhoneFixture::SetUpTestSuite()
{
    UiTest::UsePrivateAppData();
    if (fake)
        return;
    fake = new fake_backend::FakeBackend;
    // The kernel, its services and the fake live on for every test of the program and
    // end after the last one: no thread of theirs may still run when the program ends.
    AtEndOfTests([] {
        CKernel::instance()->Stop();
        CKernel::destroy();
        delete fake;  // stops it
        fake = nullptr;
    });
    ASSERT_TRUE(fake->Start());
    // The client's test host is the fake (plain HTTP on loopback).
    Utility::setValue<std::string>("BackendTestHost", fake->HostSetting());
    Utility::setValue<int>("debug", 1);
    Utility::setValue<int>("test", 1);
    IKernel* kernel = CKernel::instance();  // this thread is the UI thread
    Client::SetCpuIdSource([](std::string& out) {
        out = "TESTCPU";
        return true;
    });
    kernel->RegisterService(new Client);
    kernel->RegisterService(new RoomService);
    kernel->RegisterService(new PhoneService);
    kernel->Start();
    WindowsBaseTest::EnsureShadowClass();
}

void PhoneFixture::SetUp()
{
    ASSERT_TRUE(WindowsBaseTest::LoadLanguage(0));
    BaseWindow::SetScreenScaleForTesting(1.0f);
    Utility::setValue<Utility::StringPairList>("history", {});
    Utility::setValue<Utility::StringMap>("history2", {});
    Utility::setValue<int>("debug", 1);
    for (const char* key : {"adminpsw", "disname", "PhoneNumber", "token"})
        Utility::setValue<std::string>(key, "");
    Utility::setValue<bool>("usemeetingvbg", true);
    Utility::setValue<bool>("closeaudio", false);
    Utility::setValue<bool>("closecamara", true);
    fake->ClearScenarios();
    fake->ClearRequests();
    // No support host answers here: the SDK starts with the default domain at once.
    SetSupportPinger([](const std::string&) { return 0; });
    MessageBoxUI::SetUrlOpener([](const std::wstring&) {});
    current = this;
    DetailDialog::SetMaker(&PhoneFixture::OpenDialog);
}

std::unique_ptr<DetailDialog> PhoneFixture::OpenDialog(const std::string& url, float scale)
{
    if (current)
        current->openedPages.push_back(Utf8ToWide(url));
    return MeetingDialogHandle::Open(url, scale);
}

void PhoneFixture::TearDown()
{
    Close();
    // A reply a failed test left held goes (the fake serves every test of the program).
    fake->ReleaseHolds();
    DetailDialog::SetMaker(nullptr);
    current = nullptr;
    MessageBoxUI::SetUrlOpener(nullptr);
    BaseWindow::SetScreenScaleForTesting(0.0f);
    SetSupportPinger(nullptr);
}

bool PhoneFixture::Pump(const std::function<bool()>& done, DWORD timeoutMs)
{
    return UiTest::PumpUntil([&] {
        RunPendingUiTasks();
        return done();
    }, timeoutMs);
}

bool PhoneFixture::TakeQuit()
{
    MSG msg;
    return ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

PhoneLogin* PhoneFixture::Open()
{
    // A sign-in of an earlier opening stored its token: without this the start-up would
    // sign in by it instead of showing the form.
    Utility::setValue<std::string>("token", "");
    login = new PhoneLogin;
    hwnd = login->CreateNativeWindow(nullptr, LoginUI::kTitle, 0x96C80000, WS_EX_WINDOWEDGE);
    if (!hwnd) {
        delete login;
        login = nullptr;
        return nullptr;
    }
    login->CenterOnOwner();
    PhoneLogin* window = login;
    // Start-up ends with the key reply (the code address is in it), the meeting SDK's
    // start that it leads to, and the first paint.
    if (!Pump([&] {
            return window->GetZoomKeyReplies() > 0 && window->GetSdkState() >= 1 &&
                   window->Find(L"btn_join") && window->Find(L"btn_join")->IsEnabled() &&
                   window->GetManager().GetOffscreenBitmap() != nullptr;
        }, 60000)) {
        ADD_FAILURE() << "start-up did not settle: key replies " << window->GetZoomKeyReplies() << ", SDK state "
                      << window->GetSdkState() << ", join button "
                      << (window->Find(L"btn_join") && window->Find(L"btn_join")->IsEnabled() ? "enabled" : "disabled");
        return nullptr;
    }
    return login;
}

void PhoneFixture::Close()
{
    if (hwnd && ::IsWindow(hwnd)) {
        ::DestroyWindow(hwnd);
        TakeQuit();
    }
    hwnd = nullptr;
    login = nullptr;
}

BoxSeen PhoneFixture::WatchBox(const std::function<void()>& action, const std::function<bool()>& done,
                               DWORD timeoutMs)
{
    BoxSeen seen;
    std::unique_ptr<UiTest::ScriptedStep> click;
    auto boxWindow = [] {
        HWND box = ::FindWindowW(L"Velmora", nullptr);
        return box && ::IsWindowVisible(box) ? box : nullptr;
    };
    {
        UiTest::ScriptedStep look([&] { return boxWindow() && UiTest::TopSkinManager() != nullptr; },
                                  [&] {
                                      HWND box = boxWindow();
                                      seen.shown = true;
                                      seen.onTestThread =
                                          ::GetWindowThreadProcessId(box, nullptr) == ::GetCurrentThreadId();
                                      SkinUI::CSkinManager* manager = UiTest::TopSkinManager();
                                      for (int kind = 0; kind <= 2; ++kind) {
                                          const std::wstring k = std::to_wstring(kind);
                                          SkinUI::CControlUI* frame = manager->FindControlByName((L"box_" + k).c_str());
                                          if (!frame || !frame->IsVisible())
                                              continue;
                                          seen.kind = kind;
                                          seen.text = TextOf(manager->FindControlByName((L"lab_content_" + k).c_str()));
                                          seen.button = TextOf(manager->FindControlByName((L"btn_ok_" + k).c_str()));
                                          click = UiTest::ClickWhenShown((L"btn_ok_" + k).c_str(), 60000);
                                      }
                                  },
                                  timeoutMs * 4);
        action();
        Pump([&] { return done ? done() : look.Ran(); }, timeoutMs);
        // A handler queued for the UI thread just before `done` held runs now.
        RunPendingUiTasks();
        Pump([&] { return !boxWindow(); }, timeoutMs);
    }
    UiTest::PumpPending();
    return seen;
}

void PhoneFixture::ClickLogin(const wchar_t* name)
{
    Send(login->GetManager(), login->Find(name), L"click");
}

SkinUI::CControlUI* PhoneFixture::FindPhone(const wchar_t* name)
{
    LoginPhoneUI* phone = login ? login->GetPhoneWindow() : nullptr;
    return phone ? phone->GetManager().FindControlByName(name) : nullptr;
}

void PhoneFixture::ClickPhone(SkinUI::CControlUI* control)
{
    ASSERT_NE(login->GetPhoneWindow(), nullptr);
    Send(login->GetPhoneWindow()->GetManager(), control, L"click");
}

void PhoneFixture::ClickPhone(const wchar_t* name)
{
    ClickPhone(FindPhone(name));
}

LoginPhoneUI* PhoneFixture::SignIn(const json& reply)
{
    if (!reply.is_null())
        fake->SetScenario("api/meeting/mobileLogin", fake_backend::Scenario::Json(reply));
    Type(login->GetManager(), L"edit_phonenumber", L"13800138000");
    Type(login->GetManager(), L"edit_phonecode", L"246810");
    ClickLogin(L"btn_login");
    if (!Pump([&] {
            LoginPhoneUI* phone = login->GetPhoneWindow();
            return phone && phone->GetManager().GetOffscreenBitmap() != nullptr &&
                   ::IsWindowVisible(phone->GetWindowHandle());
        }))
        return nullptr;
    return login->GetPhoneWindow();
}

}  // namespace PhoneTest
