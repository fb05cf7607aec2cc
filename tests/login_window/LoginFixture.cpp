#include "tests/login_window/LoginFixture.h"

#include "app/CKernel.h"
#include "services/Client.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/Utility.h"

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

void TestLogin::Type(const wchar_t* name, const std::wstring& text)
{
    SkinUI::CControlUI* edit = Find(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->SetText(text.c_str());
    m_manager.SendNotification(edit, L"textchanged");
}

void LoginFixture::SetUpTestSuite()
{
    IKernel* kernel = CKernel::instance();  // this thread is the UI thread
    if (!room) {
        room = new FakeRoomService;
        kernel->RegisterService(room);
        phone = new FakePhoneService;
        kernel->RegisterService(phone);
        version = new FakeVersionService;
        kernel->RegisterService(version);
        // No wmic child process: it would outlive a short test.
        Client::SetCpuIdSource([](std::string& out) {
            out = "TESTCPU";
            return true;
        });
        kernel->RegisterService(new Client);
    }
    WindowsBaseTest::EnsureShadowClass();
}

void LoginFixture::SetUp()
{
    ASSERT_TRUE(WindowsBaseTest::LoadLanguage(0));
    BaseWindow::SetScreenScaleForTesting(1.0f);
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
}

bool LoginFixture::Pump(const std::function<bool()>& done, DWORD timeoutMs)
{
    return UiTest::PumpUntil([&] {
        RunPendingUiTasks();
        return done();
    }, timeoutMs);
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
    login = window;
    hwnd = login->CreateNativeWindow(nullptr, LoginUI::kTitle, 0x96C80000, WS_EX_WINDOWEDGE);
    if (!hwnd) {
        delete login;
        login = nullptr;
        return nullptr;
    }
    login->CenterOnOwner();
    // Start-up ends with the key request and the first paint.
    const int requests = room->keyRequests;
    if (!Pump([&] { return room->keyRequests > requests && window->GetManager().GetOffscreenBitmap() != nullptr; }))
        return nullptr;
    return login;
}

void LoginFixture::Close()
{
    if (hwnd && ::IsWindow(hwnd)) {
        ::DestroyWindow(hwnd);
        // The window's end posts WM_QUIT: take it, so that it does not end a later loop.
        TakeQuit();
    }
    hwnd = nullptr;
    login = nullptr;
}

}  // namespace LoginTest
