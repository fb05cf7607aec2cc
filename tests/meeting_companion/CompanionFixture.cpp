/*
 * Runs a companion window inside the test process and gives tests the means to drive and observe
 * it. The first suite starts one fake back end, one kernel with its services and one web engine,
 * and these are kept in static members until the last test is over. Each test then gets fresh
 * settings, records and SDK state, and an environment whose callbacks read and fill the fixture's
 * own fields. Enter() joins a meeting and builds the companion, and EndMeeting() undoes that.
 * Nothing arrives unless the test's thread pumps, so each wait goes through Pump().
 */
#include "tests/meeting_companion/CompanionFixture.h"

#include <atomic>

#include "kernel/CKernel.h"
#include "meeting/MeetingDialogUI.h"
#include "meeting/WebWindow.h"
#include "sdk/MeetingApp.h"
#include "services/Client.h"
#include "services/LoginInfo.h"
#include "stand_ins/meeting_sdk/StandInControl.h"
#include "tests/support/EndOfTests.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/BaseWindow.h"

namespace CompanionTest {

fake_backend::FakeBackend* CompanionFixture::backend = nullptr;
RoomService* CompanionFixture::room = nullptr;
WebPanelTest::NodeControl CompanionFixture::node;
std::string CompanionFixture::dataRoot;

namespace {

// A data folder whose name the ANSI code page writes with a byte above 0x7F (as a
// user named José has), so that every companion test runs with such a folder.
std::wstring MakeDataRoot()
{
    wchar_t base[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, base);
    // The process id keeps two runs at the same time out of each other's folder. GetTempPathW ends
    // its path with a backslash, so the name is appended directly.
    const std::wstring dir = std::wstring(base) + L"brisvane-companion-Jos\u00e9-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

const char kPanelPage[] =
    "<html><head><title>panel</title></head><body>meeting panel</body></html>";

}  // namespace

void CompanionFixture::SetUpTestSuite()
{
    // The pointer doubles as the mark that the set-up was done: GoogleTest calls this once for
    // each suite derived from the fixture, and the later calls must find the same objects.
    if (backend)
        return;  // once per process: the kernel, the services and the SDK live on
    const std::wstring root = MakeDataRoot();
    dataRoot = WideToUtf8(root);
    ::SetEnvironmentVariableW(L"APPDATA", root.c_str());
    backend = new fake_backend::FakeBackend;
    // The kernel, its services and the fake back end end after the last test: no thread
    // of theirs may still run when the program ends.
    AtEndOfTests([] {
        // The kernel goes first, so that its services are finished with the back end before that
        // is deleted.
        CKernel::instance()->Stop();
        CKernel::destroy();
        delete backend;  // stops it
        backend = nullptr;
    });
    ASSERT_TRUE(backend->Start());
    Utility::setValue<std::string>("BackendTestHost", backend->HostSetting());
    Utility::setValue<int>("debug", 1);
    Utility::setValue<int>("test", 1);
    // PageUrl() ends in this same path, so the two must change together.
    backend->SetScenario("web/panel.html", fake_backend::Scenario::Raw(kPanelPage));

    IKernel* kernel = CKernel::instance();  // this thread is the UI thread
    // A fixed id keeps the client's requests independent of the machine the tests run on.
    Client::SetCpuIdSource([](std::string& out) {
        out = "TESTCPU";
        return true;
    });
    kernel->RegisterService(new Client);
    room = new RoomService;
    kernel->RegisterService(room);
    kernel->Start();
    WindowsBaseTest::EnsureShadowClass();
    ASSERT_TRUE(WebPanelTest::StartEngine(&node));
}

// Empty on purpose: the shared objects outlive a suite, and the callback given to AtEndOfTests
// ends them.
void CompanionFixture::TearDownTestSuite() {}

void CompanionFixture::SetUp()
{
    ASSERT_TRUE(WindowsBaseTest::LoadLanguage(0));
    BaseWindow::SetScreenScaleForTesting(1.0f);
    // Settings written by one test would still be there for the next, as the whole process shares
    // one data folder.
    for (const char* key : {"my_vbg", "disname"})
        Utility::setValue<std::string>(key, "");
    Utility::setValue<bool>("HasShareCrashed", false);
    room->updateLoginResult([](LoginResult& r) { r = LoginResult(); });
    room->getRoomSettings() = RoomSettings();
    room->getAgendaInfo().reset();
    g_nPageLoadCount = 0;
    // The order matters: the SDK is reset, initialized and only then authenticated, and each
    // step's callbacks are drained before the next one. Clearing the call log last leaves a test
    // with only the calls made after its set-up.
    StandIn_Reset();
    MeetingApp* app = MeetingApp::GetInstance();
    ASSERT_TRUE(app->Initialize(L"", false));
    ASSERT_TRUE(Pump([] { return StandIn_PendingCallbacks() == 0; }));
    ASSERT_TRUE(app->SDKAuth(L"key", L"secret"));
    ASSERT_TRUE(Pump([] { return StandIn_PendingCallbacks() == 0; }));
    ClearCalls();

    // The callbacks capture the fixture and read its fields when called, so a test may change
    // `monitors` or `sendResult` after Enter() and the companion sees the new value. TearDown()
    // has to take the environment away again, because the fixture they point to ends with the
    // test.
    MeetingWarp::Environment env;
    env.gpu = [this] { return gpu; };
    env.screens = [this] { return screens; };
    env.monitors = [this] { return monitors; };
    env.displayDevice = [this] { return displayDevice; };
    // The message is recorded before the answer is given, so a send that `sendResult` makes fail
    // still shows up in `sent`.
    env.sendToOverlay = [this](const std::string& message) {
        sent.push_back(message);
        return sendResult;
    };
    env.launchOverlay = [this](const OverlayLaunch& launch) { launches.push_back(launch); };
    env.overlayVisible = [this] { return overlayVisible; };
    env.altKey = [this] { ++altKeys; };
    MeetingWarp::SetEnvironmentForTesting(&env);
}

void CompanionFixture::TearDown()
{
    if (warp && CompanionAlive())
        EndMeeting();
    MeetingApp::GetInstance()->Uninitialize();
    StandIn_Reset();
    PumpFor(50);
    MeetingWarp::SetEnvironmentForTesting(nullptr);
    BaseWindow::SetScreenScaleForTesting(0.0f);
    EXPECT_FALSE(CompanionAlive());
}

bool CompanionFixture::CompanionAlive()
{
    return MeetingWarp::MeetingWindow() != nullptr;
}

void CompanionFixture::UseRealOverlay(MeetingWarp::Environment env)
{
    // These four replace whatever the caller set for them. The send, launch, visibility and
    // display device members stay as passed in.
    env.gpu = [this] { return gpu; };
    env.screens = [this] { return screens; };
    env.monitors = [this] { return monitors; };
    env.altKey = [this] { ++altKeys; };
    MeetingWarp::SetEnvironmentForTesting(&env);
}

std::string CompanionFixture::PageUrl() const
{
    return backend->BackendBase() + "web/panel.html";
}

std::string CompanionFixture::SeedRoomImage(const std::string& url, const std::string& folder)
{
    // The folder must already end in a separator. The file stays empty, so it stands for a
    // finished download by its presence, not its content.
    const std::string path = folder + MeetingWarp::RoomBackgroundFile(url);
    HANDLE f = ::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(f, INVALID_HANDLE_VALUE) << path;
    if (f != INVALID_HANDLE_VALUE)
        ::CloseHandle(f);
    room->updateLoginResult([&url](LoginResult& r) {
        r.bgMode = 1;
        r.bgURL = url;
        r.useVirtualBackground = true;
    });
    return path;
}

MeetingWarp* CompanionFixture::Enter(const std::string& webUrl)
{
    MeetingApp* app = MeetingApp::GetInstance();
    LoginInfo info;
    info.channelNum = "86123456789";
    info.meetingPassword = "520131";
    info.displayName = "李明";
    info.closeCamera = joinWithCameraOff;
    if (!app->StartJoin(info))
        return nullptr;
    // The join and the page's first load are bounded for a loaded machine, not for speed.
    constexpr DWORD kEnterWaitMs = 30000;
    // The companion needs the meeting's window, so being in the meeting is not enough.
    if (!Pump([] { return StandIn_InMeeting() && StandIn_MeetingWindow() != nullptr; }, kEnterWaitMs))
        return nullptr;
    PumpFor(50);
    meeting = StandIn_MeetingWindow();
    MeetingCompanion* made = MeetingWarp::Create(meeting, nullptr, true, webUrl);
    warp = static_cast<MeetingWarp*>(made);
    // Script numbers count per view, and this companion brings a new one.
    scriptBase = 0;
    if (!warp)
        return nullptr;
    warp->CenterOnOwner();
    warp->InitWindow();
    warp->ShowNative(true, true);
    PumpFor(50);
    // With a page: wait until it is there and its bridge answers.
    if (!webUrl.empty() && View()) {
        const wkeWebView view = View();
        // A document that is ready may not have its bridge yet, hence the second condition. On a
        // timeout `warp` stays set although null is returned, so TearDown() still ends the
        // meeting.
        if (!Pump([&] { return WebPanelTest::ViewState(node, view).documentsReady >= 1 &&
                               WebPanelTest::Property(node, view, "value") != "undefined"; },
                  kEnterWaitMs))
            return nullptr;
    }
    return warp;
}

void CompanionFixture::EndMeeting()
{
    StandIn_EndMeeting(2);
    Pump([&] { return !CompanionAlive(); });
    warp = nullptr;
    meeting = nullptr;
}

bool CompanionFixture::Pump(const std::function<bool()>& done, DWORD timeoutMs)
{
    return UiTest::PumpUntil([&] {
        RunPendingUiTasks();
        return done();
    }, timeoutMs);
}

void CompanionFixture::PumpFor(DWORD ms)
{
    // The unsigned difference stays right when the tick count wraps around. The extra second is
    // only a bound that should not be reached.
    const DWORD start = ::GetTickCount();
    Pump([&] { return ::GetTickCount() - start >= ms; }, ms + 1000);
}

bool CompanionFixture::Settle(DWORD timeoutMs)
{
    return Pump([] {
        MSG msg;
        // PM_NOREMOVE leaves a found message for the pump to dispatch. Paint and input messages
        // are not asked for, so they cannot hold up the wait.
        return StandIn_PendingCallbacks() == 0 &&
               !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE);
    }, timeoutMs);
}

wkeWebView CompanionFixture::View() const
{
    WebWindow* web = warp ? warp->GetWebWindow() : nullptr;
    return web && web->GetWebControl() ? web->GetWebControl()->GetView() : nullptr;
}

std::vector<std::string> CompanionFixture::Scripts() const
{
    std::vector<std::string> scripts;
    const wkeWebView view = View();
    if (!view)
        return scripts;
    const int count = node.scriptCount(view);
    // With 5 scripts and a base of 3, scripts 3 and 4 are listed; a base above the count is cut
    // down to it and lists none.
    for (int i = scriptBase < count ? scriptBase : count; i < count; ++i)
        scripts.push_back(WebPanelTest::ScriptAt(node, view, i));
    return scripts;
}

void CompanionFixture::ClearScripts()
{
    const wkeWebView view = View();
    scriptBase = view ? node.scriptCount(view) : 0;
}

std::vector<std::string> CompanionFixture::ScriptsCalling(const std::string& function) const
{
    std::vector<std::string> found;
    // The closing quote makes the name match whole: "shareStart" does not find a call of a longer
    // name that begins the same way.
    const std::string prefix = "jsCall(\"" + function + "\"";
    for (const std::string& script : Scripts())
        if (script.compare(0, prefix.size(), prefix) == 0)
            found.push_back(script);
    return found;
}

int CompanionFixture::PageCommand(const std::string& name, const std::string& argumentsJson)
{
    return WebPanelTest::PageCall(node, View(), {name, argumentsJson});
}

std::vector<std::string> CompanionFixture::CallsOf(const std::string& prefix)
{
    return StandIn_CallsStartingWith(prefix);
}

void CompanionFixture::ClearCalls()
{
    StandIn_ClearCallLog();
}

HWND OverlayWindow()
{
    return ::FindWindowExW(nullptr, nullptr, L"VelmoraCountdown", nullptr);
}

namespace {

// The overlay process (started by the companion), ended by its id if it outlives the test.
void EndOverlayProcess(HWND overlay)
{
    DWORD pid = 0;
    // A window of this very process is left alone, since ending its owner would end the test run.
    if (!overlay || !::GetWindowThreadProcessId(overlay, &pid) || pid == ::GetCurrentProcessId())
        return;
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    if (!process)
        return;
    if (::WaitForSingleObject(process, 5000) != WAIT_OBJECT_0)
        ::TerminateProcess(process, 1);
    ::CloseHandle(process);
}

}  // namespace

LoginStandIn::LoginStandIn()
    : m_hwnd(::CreateWindowExW(0, L"STATIC", L"翠岭星桥登录", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr))
{
}

LoginStandIn::~LoginStandIn()
{
    // Looked up before the login window goes, because the overlay ends itself after that and its
    // window could no longer lead to the process.
    const HWND overlay = OverlayWindow();
    if (m_hwnd)
        ::DestroyWindow(m_hwnd);
    EndOverlayProcess(overlay);
}

std::string RectText(const RECT& rc)
{
    // Left 10, top 20, right 110, bottom 70 gives "10,20 100x50".
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + " " + std::to_string(rc.right - rc.left) + "x" +
           std::to_string(rc.bottom - rc.top);
}

std::wstring SaveScreenPicture(const std::wstring& name, const RECT& rect)
{
    const std::wstring folder = UiTest::ModuleFolder() + L"pictures\\";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + name + L".png";
    UiTest::CaptureScreen(rect).SavePng(path);
    return path;
}

}  // namespace CompanionTest
