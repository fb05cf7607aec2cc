/*
 * Sets up the login window for each test and replaces its surroundings with recorders the test can
 * steer. The fake services are registered with the kernel once and shared by all tests, so SetUp
 * puts the room's results and the companion's counters back before each one. A test opens the
 * window, fires replies through the room's events, then pumps messages until the expected state
 * holds. Meanwhile a timer reads and answers message boxes, even inside a box's own modal loop.
 */
#include "tests/login_meeting/LoginMeetingFixture.h"

#include "tests/login_window/LoginFixture.h"

#include <algorithm>

#include "kernel/CKernel.h"
#include "services/Client.h"
#include "stand_ins/meeting_sdk/StandInControl.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/TempFolder.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/Utility.h"
#include "windows/SupportProbe.h"

namespace LoginMeetingTest {

RecordingRoom* LoginMeetingFixture::room = nullptr;
LoginTest::FakePhoneService* LoginMeetingFixture::phone = nullptr;
LoginTest::FakeVersionService* LoginMeetingFixture::version = nullptr;
int RecordingWarp::made = 0;
int RecordingWarp::ended = 0;
int RecordingWarp::endedKnowingLogin = 0;
RecordingWarp* RecordingWarp::last = nullptr;

void RoadLogin::Type(const wchar_t* name, const std::wstring& text)
{
    LoginTest::TypeInto(m_manager, name, text);
}

void RoadLogin::PostClick(const wchar_t* name)
{
    UiTest::PostClickOn(m_hWnd, Find(name));
}

// The lParam values carry repeat count 1 and Enter's scan code 0x1C; the two top bits in the
// second mark a release.
void RoadLogin::PostReturn()
{
    // The key goes where the keyboard's focus is: an edit's own window while one is open.
    HWND target = ::GetFocus();
    if (!target || (target != m_hWnd && !::IsChild(m_hWnd, target)))
        target = m_hWnd;
    ::PostMessageW(target, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    ::PostMessageW(target, WM_KEYUP, VK_RETURN, 0xC01C0001);
}

// Returns null without counting when the meeting window is already gone, so `made` counts only
// companions really built.
MeetingCompanion* RecordingWarp::Make(HWND meetingWindow, LoginUI* login, bool loginOk, const std::string& url)
{
    if (!::IsWindow(meetingWindow))
        return nullptr;
    auto* warp = new RecordingWarp(meetingWindow, login, loginOk, url);
    ++made;
    last = warp;
    return warp;
}

void RecordingWarp::OnFinalMessage(HWND hwnd)
{
    // The counts and `last` are settled before the base class handles the window's end, so they
    // describe the companion as it stood at that moment.
    ++ended;
    if (GetLoginWindow())
        ++endedKnowingLogin;
    if (last == this)
        last = nullptr;
    MeetingWarp::OnFinalMessage(hwnd);
}

// ---------------------------------------------------------------------------------

namespace {
// A timer callback gets no user pointer, so the live watcher is reached through this global; only
// one watcher may exist at a time.
BoxWatcher* g_watcher = nullptr;
}

BoxWatcher::BoxWatcher()
{
    g_watcher = this;
    // With no window given, the timer belongs to this thread, and whichever message loop is
    // dispatching runs the callback.
    m_timer = ::SetTimer(nullptr, 0, 10, &BoxWatcher::OnTimer);
}

BoxWatcher::~BoxWatcher()
{
    ::KillTimer(nullptr, m_timer);
    g_watcher = nullptr;
}

void CALLBACK BoxWatcher::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_watcher)
        g_watcher->Poll();
}

void BoxWatcher::Poll()
{
    SkinUI::CSkinManager* top = UiTest::TopSkinManager();
    if (!top)
        return;
    HWND box = top->GetHostWindow();
    wchar_t cls[64] = {};
    ::GetClassNameW(box, cls, 64);
    if (wcscmp(cls, L"Velmora") != 0 || std::find(m_answered.begin(), m_answered.end(), box) != m_answered.end())
        return;
    SkinUI::CControlUI* content = top->FindControlByName(L"lab_content_0");
    SkinUI::CControlUI* ok = top->FindControlByName(L"btn_ok_0");
    // A box whose controls are not ready is not noted as answered, so the next tick tries again.
    if (!content || !ok || !ok->IsVisible())
        return;
    // Noted before onBox runs and before the clicks are handled: a later tick that still finds the
    // box open must not record or click it twice.
    m_answered.push_back(box);
    texts.push_back(content->GetText().GetData());
    if (onBox)
        onBox(box);
    // The click goes to the button's centre: bounds from 100 to 180 across give x = 140.
    const RECT rc = ok->GetBounds();
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    ::PostMessageW(box, WM_MOUSEMOVE, 0, at);
    ::PostMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(box, WM_LBUTTONUP, 0, at);
}

// ---------------------------------------------------------------------------------

void LoginMeetingFixture::SetUpTestSuite()
{
    UiTest::UsePrivateAppData();
    // Made once per process and kept, because the kernel goes on using the registered services
    // across suites.
    if (!room) {
        room = new RecordingRoom;
        phone = new LoginTest::FakePhoneService;
        CKernel::instance()->RegisterService(phone);
        version = new LoginTest::FakeVersionService;
        CKernel::instance()->RegisterService(version);
        LoginTest::RegisterLoginServices(room);
    }
}

void LoginMeetingFixture::SetUp()
{
    ASSERT_TRUE(WindowsBaseTest::LoadLanguage(1));  // English
    BaseWindow::SetScreenScaleForTesting(1.0f);
    Utility::setValue<Utility::StringPairList>("history", {});
    Utility::setValue<Utility::StringMap>("history2", {});
    Utility::setValue<int>("debug", 0);
    for (const char* key : {"adminpsw", "disname", "PhoneNumber", "token"})
        Utility::setValue<std::string>(key, "");
    StandIn_Reset();
    SetSupportPinger(nullptr);
    MeetingCompanion::SetMaker(&RecordingWarp::Make);
    RecordingWarp::made = RecordingWarp::ended = RecordingWarp::endedKnowingLogin = 0;
    room->logins = 0;
    room->result = LoginResult();
    // Filled with non-empty values so that a test can tell when the room's records have been
    // reset.
    room->result.meetingInfoURL = "http://127.0.0.1/web/meeting-panel/index.html";
    room->result.channelNum = "kept until reset";
    boxes = std::make_unique<BoxWatcher>();
}

void LoginMeetingFixture::TearDown()
{
    // The window closes while the watcher still lives, so a box shown during closing can still be
    // answered.
    Close();
    boxes.reset();
    StandIn_Reset();
    SetSupportPinger(nullptr);
    BaseWindow::SetScreenScaleForTesting(0.0f);
}

bool LoginMeetingFixture::Pump(const std::function<bool()>& done, DWORD timeoutMs)
{
    return LoginTest::PumpWithUiTasks(done, timeoutMs);
}

RoadLogin* LoginMeetingFixture::Open(const std::wstring& commandLine)
{
    // SetUp does not zero keyRequests, so the wait is for a rise above the count taken here: after
    // 3 earlier requests, the fourth ends it.
    const int requests = room->keyRequests;
    login = new RoadLogin(commandLine);
    hwnd = LoginTest::OpenLoginWindow(login, [&] { return room->keyRequests > requests; });
    if (!hwnd)
        login = nullptr;
    return login;
}

RoadLogin* LoginMeetingFixture::OpenReady()
{
    if (!Open())
        return nullptr;
    FireKey({{"code", "0"}, {"SupportUrl", "https://support.example"}});
    RoadLogin* window = login;
    // On a timeout the window stays in `login` and `hwnd`, so TearDown still destroys it.
    if (!Pump([&] { return window->GetSdkState() == 1 && window->FormEnabled(); }))
        return nullptr;
    return login;
}

void LoginMeetingFixture::FireKey(const nlohmann::json& reply)
{
    // Handlers receive a pointer to this local copy, valid only until Fire returns.
    nlohmann::json copy = reply;
    room->zoomKeyResultEvent.Fire(&copy);
}

void LoginMeetingFixture::FireLoginResult(int code, const std::string& message)
{
    LoginOutcome outcome{code, message};
    room->loginResultEvent.Fire(&outcome);
}

void LoginMeetingFixture::JoinAs(const std::wstring& number, const std::wstring& name)
{
    // The password edit is left alone, so a test that needs a password types it before calling
    // this.
    login->Type(L"edit_meetingnumber", number);
    login->Type(L"edit_disname", name);
    login->Click(L"btn_join");
}

void LoginMeetingFixture::Close()
{
    LoginTest::CloseLoginWindow(hwnd);
    // Cleared so that TearDown's own Close, after a test has already closed the window, does not
    // use the old handle.
    hwnd = nullptr;
    login = nullptr;
}

std::vector<std::string> LoginMeetingFixture::CallsOf(const std::string& prefix)
{
    return StandIn_CallsStartingWith(prefix);
}

}  // namespace LoginMeetingTest
