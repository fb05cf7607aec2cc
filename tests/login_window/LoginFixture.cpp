#include "tests/login_window/LoginFixture.h"

#include "kernel/CKernel.h"
#include "services/Client.h"
#include "tests/support/EndOfTests.h"
#include "tests/ui_harness/TempFolder.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/Utility.h"
#include "windows/SupportProbe.h"

namespace LoginTest {

std::atomic<int> TestLogin::keyReplies{0};
std::atomic<DWORD> TestLogin::replyThread{0};
std::atomic<int> TestLogin::destroyed{0};
FakeRoomService* LoginFixture::room = nullptr;
FakePhoneService* LoginFixture::phone = nullptr;
FakeVersionService* LoginFixture::version = nullptr;

std::wstring TextOf(SkinUI::CControlUI* control)
{
    return control ? Utility::translate(control->GetText().GetData()) : std::wstring(L"<missing>");
}

void TypeInto(SkinUI::CSkinManager& manager, const wchar_t* name, const std::wstring& text)
{
    SkinUI::CControlUI* edit = manager.FindControlByName(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->SetText(text.c_str());
    manager.SendNotification(edit, L"textchanged");
}

void TestLogin::Type(const wchar_t* name, const std::wstring& text)
{
    TypeInto(m_manager, name, text);
}

void RegisterLoginServices(IRoomService* room)
{
    IKernel* kernel = CKernel::instance();  // this thread is the UI thread
    // The kernel and its services live on for every test of the program and end after
    // the last one: no worker of theirs may still run when the program ends.
    AtEndOfTests([] {
        CKernel::instance()->Stop();
        CKernel::destroy();
    });
    kernel->RegisterService(room);
    // No wmic child process: it would outlive a short test.
    Client::SetCpuIdSource([](std::string& out) {
        out = "TESTCPU";
        return true;
    });
    kernel->RegisterService(new Client);
    WindowsBaseTest::EnsureShadowClass();
}

bool PumpWithUiTasks(const std::function<bool()>& done, DWORD timeoutMs)
{
    return UiTest::PumpUntil([&] {
        RunPendingUiTasks();
        return done();
    }, timeoutMs);
}

HWND OpenLoginWindow(LoginUI* window, const std::function<bool()>& started)
{
    const HWND hwnd = window->CreateNativeWindow(nullptr, LoginUI::kTitle, 0x96C80000, WS_EX_WINDOWEDGE);
    if (!hwnd) {
        delete window;
        return nullptr;
    }
    window->CenterOnOwner();
    // Start-up ends with the key request and the first paint.
    if (!PumpWithUiTasks([&] { return started() && window->GetManager().GetOffscreenBitmap() != nullptr; }))
        return nullptr;
    return hwnd;
}

void CloseLoginWindow(HWND hwnd)
{
    if (hwnd && ::IsWindow(hwnd)) {
        ::DestroyWindow(hwnd);
        // The window's end posts WM_QUIT: take it, so that it does not end a later loop.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
}

void LoginFixture::SetUpTestSuite()
{
    UiTest::UsePrivateAppData();
    if (!room) {
        room = new FakeRoomService;
        phone = new FakePhoneService;
        CKernel::instance()->RegisterService(phone);
        version = new FakeVersionService;
        CKernel::instance()->RegisterService(version);
        RegisterLoginServices(room);
    }
}

void LoginFixture::SetUp()
{
    ASSERT_TRUE(WindowsBaseTest::LoadLanguage(0));
    BaseWindow::SetScreenScaleForTesting(1.0f);
    // No support host answers here: no ICMP or name lookup of the reply's hosts, and the
    // SDK starts with the default domain at once.
    SetSupportPinger([](const std::string&) { return 0; });
    Utility::setValue<Utility::StringPairList>("history", {});
    Utility::setValue<Utility::StringMap>("history2", {});
    Utility::setValue<int>("debug", 0);
    for (const char* key : {"adminpsw", "disname", "PhoneNumber"})
        Utility::setValue<std::string>(key, "");
    Utility::setValue<bool>("usemeetingvbg", true);
    Utility::setValue<bool>("closeaudio", false);
    Utility::setValue<bool>("closecamara", true);
}

void LoginFixture::TearDown()
{
    Close();
    BaseWindow::SetScreenScaleForTesting(0.0f);
    SetSupportPinger(nullptr);
}

bool LoginFixture::Pump(const std::function<bool()>& done, DWORD timeoutMs)
{
    return PumpWithUiTasks(done, timeoutMs);
}

bool LoginFixture::TakeQuit()
{
    MSG msg;
    return ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

TestLogin* LoginFixture::Open(const std::wstring& commandLine)
{
    return Open(new TestLogin(commandLine));
}

TestLogin* LoginFixture::Open(TestLogin* window)
{
    const int requests = room->keyRequests;
    login = window;
    hwnd = OpenLoginWindow(login, [&] { return room->keyRequests > requests; });
    if (!hwnd)
        login = nullptr;
    return login;
}

void LoginFixture::Close()
{
    CloseLoginWindow(hwnd);
    hwnd = nullptr;
    login = nullptr;
}

}  // namespace LoginTest
