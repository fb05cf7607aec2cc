// The whole road as a user walks it, with the real Brisvane.exe and Tallowick.exe, the
// stand-in meeting SDK and web engine, the fake back end and object store: start and
// type, join and be in the meeting, the page and a share drive the overlay, the meeting
// ends and a join link joins by itself, the phone sign-in, an update, a crash reported at
// the next start. One function per step, walked in order by one test (each needs what
// the earlier ones left); each asserts what the user sees and what the fakes received,
// and leaves a picture of the screen.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/road/RoadDriver.h"
#include "tests/ui_harness/WindowCapture.h"
#include "utils/Utility.h"

namespace {

using json = nlohmann::json;
using namespace Road;

// The page of the web panel: it greets the user with a hint and sets the speaker time.
const char kPanelPage[] =
    "<!doctype html><html><head><meta charset='utf-8'><title>会议面板</title>"
    "<script type=\"application/x-client-calls\">"
    "[[\"openHint\", \"{\\\"title\\\":\\\"提示\\\",\\\"content\\\":\\\"请准备发言\\\",\\\"seconds\\\":120}\"],"
    " [\"setSpeakerTime\", \"{\\\"minutes\\\":10}\"]]"
    "</script></head><body>panel</body></html>";

json Settings(const TempFolder& appData)
{
    return json::parse(ReadAll(DataDir(appData) + L"\\cfg.json"), nullptr, false);
}

// The texts of a window's children (another process's static texts and buttons).
std::vector<std::wstring> ChildTexts(HWND parent)
{
    std::vector<std::wstring> texts;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[256] = {};
        GetWindowTextW(child, text, 256);
        texts.push_back(text);
    }
    return texts;
}

std::string RequestSummary(const fake_backend::FakeBackend& backend)
{
    std::string out;
    for (const auto& r : backend.Requests())
        out += r.method + " " + r.route + "\n";
    return out;
}

class TheRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QuietCrashes();
        fakes = std::make_unique<Fakes>();
        started = fakes->Start();
        fakes->backend.SetScenario("web/meeting-panel/index.html",
                                   fake_backend::Scenario::Raw(kPanelPage, 200, "text/html; charset=utf-8"));
        appData = std::make_unique<TempFolder>(L"road");
        WriteSettings(*appData, *fakes);
    }
    static void TearDownTestSuite()
    {
        if (program && program->Running()) {
            if (HWND login = program->FindWindowOf(nullptr, kLoginTitle))
                PostMessageW(login, WM_CLOSE, 0, 0);
            program->WaitForExit(kWaitMs);
        }
        program.reset();  // fails the road when the overlay took this end for a crash
        appData.reset();
        fakes.reset();
    }
    void SetUp() override { ASSERT_TRUE(started) << "the fakes did not start"; }

    // The program as the user left it in the previous step, or a new start.
    Program& Running(const std::string& scenario = std::string(), const std::wstring& arguments = std::wstring())
    {
        if (!program || !program->Running()) {
            program.reset();
            program = StartBrisvane(*appData, scenario, arguments);
        }
        return *program;
    }
    // Closes the login window and waits for the program to end with 0, and for the
    // overlay to end without its warning box (the program's end is checked so).
    static void CloseProgram()
    {
        ASSERT_TRUE(program);
        const HWND login = WaitForLoginBack(*program);
        ASSERT_NE(login, nullptr);
        PostMessageW(login, WM_CLOSE, 0, 0);
        EXPECT_EQ(program->WaitForExit(kWaitMs), 0u);
        program.reset();
    }
    std::string Log() const { return appData ? ReadAll(FindLogFile(*appData)) : std::string(); }

public:
    // The steps, in the order a user walks them.
    void Step1_TheLoginWindowAppearsAndTakesANumberAndAName();
    void Step2_JoiningEntersTheSimulatedMeeting();
    void Step2_TheCompanionWindowsAndTheOverlayProgramComeWithTheMeeting();
    void Step3_ThePageAndAShareDriveTheOverlay();
    void Step4_TheMeetingEndsAndAJoinLinkJoinsByItself();
    void Step5_APhoneSignInShowsTheLessonsAndACardJoins();
    void Step6_AnAnnouncedUpdateIsDownloadedVerifiedAndStarted();
    void Step7_ACrashIsReportedAtTheNextStart();

    static std::unique_ptr<Fakes> fakes;
    static bool started;
    static std::unique_ptr<TempFolder> appData;
    static std::unique_ptr<Program> program;
    static HWND meeting;
};

std::unique_ptr<Fakes> TheRoad::fakes;
bool TheRoad::started = false;
std::unique_ptr<TempFolder> TheRoad::appData;
std::unique_ptr<Program> TheRoad::program;
HWND TheRoad::meeting = nullptr;

// 1. Start: the login window appears; the user types a meeting number and a name.
void TheRoad::Step1_TheLoginWindowAppearsAndTakesANumberAndAName()
{
    Program& brisvane = Running("share=3@self");
    ASSERT_TRUE(brisvane.Started());
    const HWND login = brisvane.WaitForLoginWindow(kWaitMs);
    ASSERT_NE(login, nullptr) << Log();
    // The key reply has come (the SDK starts with it) before the form is used.
    EXPECT_TRUE(fakes->backend.WaitForRequests("api/program/getZoomKey", 1, kWaitMs)) << RequestSummary(fakes->backend);
    EXPECT_TRUE(fakes->backend.WaitForRequests("appupdate", 1, kWaitMs)) << RequestSummary(fakes->backend);
    // The form is disabled while the SDK starts (the SDK's library loads at its first call):
    // it is used once the window has said that loading is over.
    EXPECT_TRUE(WaitFor([&] {
        const std::string log = Log();
        const std::string mark = "LoginUI::setLoadStatus(bool) ";
        const size_t last = log.rfind(mark);
        return last != std::string::npos && log.compare(last + mark.size(), 1, "0") == 0;
    }, kWaitMs)) << "the login window never ended its loading state";
    RECT rc = {};
    GetWindowRect(login, &rc);
    EXPECT_GE(rc.left, 0);
    EXPECT_GE(rc.top, 0);
    EXPECT_LE(rc.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(rc.bottom, GetSystemMetrics(SM_CYSCREEN));

    // The form once the back end's key reply has put the page options above it (the form
    // moves down for them).
    // A person reads the form once it holds still: the same edits and buttons for 300 ms.
    LoginLayout layout;
    std::vector<int> steadyTops;
    ULONGLONG steadySince = 0;
    ASSERT_TRUE(WaitFor([&] {
        layout = ReadLoginLayout(login);
        if (!layout.Found(2, 1) || !layout.pageOptions) {
            steadyTops.clear();
            return false;
        }
        std::vector<int> tops = layout.editTops;
        tops.insert(tops.end(), layout.buttonTops.begin(), layout.buttonTops.end());
        if (tops != steadyTops) {
            steadyTops = tops;
            steadySince = GetTickCount64();
        }
        return GetTickCount64() - steadySince >= 300;
    }, kWaitMs)) << layout.editTops.size() << " edits, " << layout.buttonTops.size() << " buttons on the screen, "
                 << (layout.pageOptions ? "" : "no ") << "page options";
    SaveScreen("road_1_login");
    ASSERT_TRUE(TypeInto(brisvane, login, layout.Edit(0), Widen(kMeetingNumber)));
    ASSERT_TRUE(TypeInto(brisvane, login, layout.Edit(1), kName));
    SaveScreen("road_1_typed");
}

// 2. Join: the sign-in reaches the back end, the simulated meeting window appears
// under the product's title and the login window hides.
void TheRoad::Step2_JoiningEntersTheSimulatedMeeting()
{
    ASSERT_TRUE(program && program->Running()) << "no program from step 1";
    const HWND login = program->FindWindowOf(nullptr, kLoginTitle);
    ASSERT_NE(login, nullptr);
    // Read off the screen again, once it shows the form (typing repaints the edits).
    LoginLayout layout;
    ASSERT_TRUE(WaitFor([&] {
        layout = ReadLoginLayout(login);
        return layout.Found(2, 1);
    }, kWaitMs)) << layout.editTops.size() << " edits, " << layout.buttonTops.size() << " buttons on the screen";
    ClickAt(login, layout.Button(layout.buttonTops.size() - 1));

    meeting = WaitForMeeting(*program);
    ASSERT_NE(meeting, nullptr) << Log();
    const auto logins = fakes->backend.RequestsTo("api/meeting/login");
    ASSERT_EQ(logins.size(), 1u) << RequestSummary(fakes->backend);
    const json body = json::parse(logins[0].body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << logins[0].body;
    EXPECT_EQ(body.value("channelNum", std::string()), kMeetingNumber) << body.dump();
    EXPECT_EQ(body.value("displayName", std::string()), Narrow(kName)) << body.dump();
    EXPECT_FALSE(IsWindowVisible(login));
    EXPECT_TRUE(WaitForPainted(meeting));
    SaveScreen("road_2_meeting");
}

// 2 (continued). In the meeting: the web panel with the stand-in's page, the detail tab,
// the welcome banner, and Tallowick started for the meeting.
void TheRoad::Step2_TheCompanionWindowsAndTheOverlayProgramComeWithTheMeeting()
{
    ASSERT_TRUE(program && meeting && IsWindow(meeting)) << "not in the meeting";
    HWND web = nullptr;
    EXPECT_TRUE(WaitFor([&] {
        web = program->FindAnyWindowOf(L"WebWindow");
        return web && IsWindowVisible(web);
    }, kWaitMs)) << "no web panel";
    if (web) {
        // The page's address is the meeting's page of the fake.
        EXPECT_TRUE(fakes->backend.WaitForRequests("web/meeting-panel/index.html", 1, kWaitMs));
        EXPECT_TRUE(IsChild(meeting, web) || GetAncestor(web, GA_ROOTOWNER) == meeting);
    }
    EXPECT_TRUE(WaitFor([] { return ProcessRunning(L"Tallowick.exe"); }, kWaitMs)) << "Tallowick did not start";
    // The detail tab beside the web panel.
    HWND detail = nullptr;
    EXPECT_TRUE(WaitFor([&] {
        detail = program->FindAnyWindowOf(L"meeting_detail");
        return detail && IsWindowVisible(detail);
    }, kWaitMs)) << "no detail tab";
    SaveScreen("road_2_companion");
}

// 3. The page's bridge commands (a hint, the speaker time); a share starts: the overlay
// shows beside the control bar and counts down; a reset over its pipe shows.
void TheRoad::Step3_ThePageAndAShareDriveTheOverlay()
{
    ASSERT_TRUE(program && meeting && IsWindow(meeting)) << "not in the meeting";
    HWND hint = nullptr;
    EXPECT_TRUE(WaitFor([&] {
        hint = program->FindWindowOf(nullptr, L"hint");
        return hint && IsWindowVisible(hint);
    }, kWaitMs)) << "the page's hint";

    // The scenario's share: the control bar shows, the overlay beside it.
    HWND bar = nullptr;
    HWND overlay = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        bar = program->FindWindowOf(kControlBarClass);
        overlay = OverlayWindow();
        return bar && IsWindowVisible(bar) && overlay && IsWindowVisible(overlay);
    }, kWaitMs)) << "no overlay beside the share's control bar";
    RECT barRect = {}, overlayRect = {};
    GetWindowRect(bar, &barRect);
    GetWindowRect(overlay, &overlayRect);
    EXPECT_TRUE(overlayRect.right <= barRect.left + 2 || overlayRect.left >= barRect.right - 2 ||
                overlayRect.bottom <= barRect.top + 2 || overlayRect.top >= barRect.bottom - 2)
        << "overlay over the control bar";
    const auto capture = [&] {
        RECT rc = {};
        GetWindowRect(overlay, &rc);
        return UiTest::CaptureScreen(rc);
    };
    const auto same = [](const UiTest::Pixels& a, const UiTest::Pixels& b) {
        if (a.Width() != b.Width() || a.Height() != b.Height())
            return false;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (a.At(x, y) != b.At(x, y))
                    return false;
        return true;
    };
    // Counting down: the digits change by themselves.
    const UiTest::Pixels first = capture();
    EXPECT_TRUE(WaitFor([&] { return !same(first, capture()); }, kWaitMs)) << "the overlay does not count";
    SaveScreen("road_3_overlay");

    // A reset over the pipe (as the program sends one): the digits show it.
    const UiTest::Pixels before = capture();
    HANDLE pipe = INVALID_HANDLE_VALUE;
    WaitFor([&] {
        pipe = CreateFileW(L"\\\\.\\Pipe\\client", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        return pipe != INVALID_HANDLE_VALUE;
    }, kWaitMs);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << "the overlay's pipe";
    const char reset[] = "1800";
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(pipe, reset, sizeof(reset) - 1, &written, nullptr));
    CloseHandle(pipe);
    EXPECT_TRUE(WaitFor([&] { return !same(before, capture()); }, kWaitMs));
    SaveScreen("road_3_reset");
}

// 4. The meeting ends: the login window comes back (the overlay hides), history is
// stored; a second start with a join link joins by itself once the SDK is ready, and
// the remembered password is stored protected.
void TheRoad::Step4_TheMeetingEndsAndAJoinLinkJoinsByItself()
{
    ASSERT_TRUE(program && meeting && IsWindow(meeting)) << "not in the meeting";
    PostMessageW(meeting, WM_CLOSE, 0, 0);  // the user leaves the simulated meeting
    HWND login = WaitForLoginBack(*program);
    ASSERT_NE(login, nullptr) << Log();
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(meeting); }, kWaitMs)) << "the meeting window stays";
    meeting = nullptr;
    EXPECT_TRUE(WaitFor([] {
        const HWND overlay = OverlayWindow();
        return !overlay || !IsWindowVisible(overlay);
    }, kWaitMs)) << "the overlay still shows";
    // Usable again: drawn with its form.
    ASSERT_TRUE(WaitFor([&] {
        const LoginLayout form = ReadLoginLayout(login);
        return form.Found(2, 1) && form.pageOptions;
    }, kWaitMs)) << "the login form with its page options is not drawn";
    SaveScreen("road_4_login_back");
    json config = Settings(*appData);
    ASSERT_TRUE(config.is_object());
    EXPECT_NE(config.value("history", json()).dump().find(kMeetingNumber), std::string::npos) << config.dump();
    CloseProgram();
    if (HasFatalFailure())
        return;

    // A join link on the command line: no typing, the road runs by itself.
    const std::wstring link =
        L"velmora://num=" + Widen(kMeetingNumber) + L"&name=Ada&psw=" + Widen(kPassword) + L"/";
    fakes->backend.ClearRequests();
    Program& linked = Running(std::string(), link);
    meeting = WaitForMeeting(linked);
    ASSERT_NE(meeting, nullptr) << Log();
    EXPECT_EQ(fakes->backend.RequestsTo("api/meeting/login").size(), 1u) << RequestSummary(fakes->backend);
    EXPECT_TRUE(WaitForPainted(meeting));
    SaveScreen("road_4_link_meeting");
    config = Settings(*appData);
    ASSERT_TRUE(config.is_object());
    const std::string stored = config.value("history2", json::object()).value(kMeetingNumber, std::string());
    ASSERT_EQ(stored.compare(0, 6, "dpapi:"), 0) << config.dump();
    EXPECT_EQ(config.dump().find(kPassword), std::string::npos) << "the password stored in plain";
    std::string plain;
    EXPECT_TRUE(Utility::unprotectForUser(stored.substr(6), &plain));
    EXPECT_EQ(plain, kPassword);

    PostMessageW(meeting, WM_CLOSE, 0, 0);
    ASSERT_NE(WaitForLoginBack(linked), nullptr) << Log();
    meeting = nullptr;
}

// 5. Sign in by phone: the code, the lesson window with its cards, a card's join, leaving
// the meeting, logging out.
void TheRoad::Step5_APhoneSignInShowsTheLessonsAndACardJoins()
{
    Program& brisvane = Running();
    HWND login = WaitForLoginBack(brisvane);
    ASSERT_NE(login, nullptr);
    fakes->backend.ClearRequests();
    RECT client = {};
    GetClientRect(login, &client);
    const double scale = client.right / 650.0;
    const auto at = [&](int x, int y) {
        return POINT{static_cast<LONG>(x * scale), static_cast<LONG>(y * scale)};
    };
    // The back end offers the phone sign-in: the page options stand above the form.
    ASSERT_TRUE(WaitFor([&] {
        const LoginLayout form = ReadLoginLayout(login);
        return form.Found(2, 1) && form.pageOptions;
    }, kWaitMs)) << "the login form with its page options is not drawn";
    ClickAt(login, at(463, 198));  // the page switch's phone option
    LoginLayout phone;
    ASSERT_TRUE(WaitFor([&] {
        phone = ReadLoginLayout(login, 420, 520);
        return phone.Found(2, 2);
    }, kWaitMs)) << "no phone page: " << phone.editTops.size() << " edits, " << phone.buttonTops.size() << " buttons\n"
                 << Log();
    SaveScreen("road_5_phone_page");
    ASSERT_TRUE(TypeInto(brisvane, login, phone.Edit(0), Widen(fake_backend::kPhoneNumber)));
    // The code button beside the code edit.
    ClickAt(login, POINT{static_cast<LONG>(525 * scale), phone.buttonTops[0] + static_cast<LONG>(30 * scale)});
    ASSERT_TRUE(fakes->backend.WaitForRequests("api/sms/sendCode", 1, kWaitMs)) << RequestSummary(fakes->backend);
    const json codeAsked = json::parse(fakes->backend.RequestsTo("api/sms/sendCode")[0].body, nullptr, false);
    // The number travels enciphered with the back end's key.
    ASSERT_TRUE(codeAsked.is_object()) << fakes->backend.RequestsTo("api/sms/sendCode")[0].body;
    const std::string cipher = codeAsked.value("mobile", std::string());
    EXPECT_EQ(cipher.find(fake_backend::kPhoneNumber), std::string::npos) << cipher;
    EXPECT_EQ(Utility::decryptFromBase64(cipher.c_str(), fake_backend::kDefaultAesKey), fake_backend::kPhoneNumber);
    ASSERT_TRUE(TypeInto(brisvane, login, phone.Edit(1), Widen(fake_backend::kPhoneCode)));
    SaveScreen("road_5_code_typed");
    ClickAt(login, phone.Button(1));
    ASSERT_TRUE(fakes->backend.WaitForRequests("api/meeting/mobileLogin", 1, kWaitMs)) << RequestSummary(fakes->backend);
    const json signIn = json::parse(fakes->backend.RequestsTo("api/meeting/mobileLogin")[0].body, nullptr, false);
    ASSERT_TRUE(signIn.is_object()) << fakes->backend.RequestsTo("api/meeting/mobileLogin")[0].body;
    EXPECT_EQ(signIn.value("mobile", std::string()), fake_backend::kPhoneNumber);
    EXPECT_EQ(signIn.value("code", std::string()), fake_backend::kPhoneCode);

    // The lesson window in place of the login window, with the day's period cards.
    HWND lessons = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        lessons = brisvane.FindWindowOf(kPhoneWindowClass);
        return lessons && IsWindowVisible(lessons);
    }, kWaitMs)) << Log();
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(login); }, kWaitMs)) << "the login window stays";
    ASSERT_TRUE(WaitForPainted(lessons));
    // The issued token is kept for the next start, protected for this user.
    const std::string token = Settings(*appData).value("token", std::string());
    ASSERT_EQ(token.compare(0, 6, "dpapi:"), 0) << token;
    std::string plainToken;
    EXPECT_TRUE(Utility::unprotectForUser(token.substr(6), &plainToken));
    EXPECT_EQ(plainToken, fake_backend::kIssuedToken);
    LessonCards cards;
    ASSERT_TRUE(WaitFor([&] {
        cards = ReadLessonCards(lessons);
        bool titles = true;
        for (size_t i = 0; i < cards.cardTops.size(); ++i)
            titles = titles && cards.TitleDrawn(i);
        return cards.Found(2) && !cards.joinTops.empty() && titles;
    }, kWaitMs)) << cards.cardTops.size() << " cards, " << cards.joinTops.size() << " join buttons on the screen";
    SaveScreen("road_5_lessons");
    // Each card shows its agenda's title and date in dark text on its grey band.
    for (size_t i = 0; i < cards.cardTops.size(); ++i)
        EXPECT_TRUE(cards.TitleDrawn(i)) << "card " << i << " shows no title";
    // The first card is the morning period of the first room: its join button lies in it.
    ASSERT_GT(cards.joinTops[0], cards.cardTops[0]);
    if (cards.cardTops.size() > 1) {
        EXPECT_LT(cards.joinTops[0], cards.cardTops[1]);
    }

    // The card's join enters its room's meeting under the signed-in user's name.
    ClickAt(lessons, cards.Join(0));
    meeting = WaitForMeeting(brisvane);
    ASSERT_NE(meeting, nullptr) << Log();
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(lessons); }, kWaitMs)) << "the lesson window stays in the meeting";
    const auto joins = fakes->backend.RequestsTo("api/meeting/login");
    ASSERT_EQ(joins.size(), 1u) << RequestSummary(fakes->backend);
    const json joined = json::parse(joins[0].body, nullptr, false);
    ASSERT_TRUE(joined.is_object()) << joins[0].body;
    EXPECT_EQ(joined.value("channelNum", std::string()), "86123456789") << joined.dump();
    EXPECT_EQ(joined.value("displayName", std::string()), "刘晓燕-北京协和医院") << joined.dump();
    EXPECT_TRUE(WaitForPainted(meeting));
    SaveScreen("road_5_card_meeting");

    // Leaving the meeting brings the lesson window back, usable again.
    PostMessageW(meeting, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(lessons) != FALSE; }, kWaitMs)) << Log();
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(meeting); }, kWaitMs)) << "the meeting window stays";
    meeting = nullptr;
    EXPECT_FALSE(IsWindowVisible(login));
    ASSERT_TRUE(WaitFor([&] {
        cards = ReadLessonCards(lessons);
        return cards.Found(2) && !cards.joinTops.empty();
    }, kWaitMs)) << "the cards' join buttons are not usable again";
    SaveScreen("road_5_lessons_back");

    // Logging out: the token forgotten, the lesson window gone, the login window back.
    ClickAt(lessons, cards.Logout());
    login = WaitForLoginBack(brisvane);
    ASSERT_NE(login, nullptr) << Log();
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(lessons); }, kWaitMs)) << "the lesson window stays";
    EXPECT_EQ(Settings(*appData).value("token", std::string("?")), "");
    // The phone page (its send-code button still grey while the resend countdown runs).
    EXPECT_TRUE(WaitFor([&] { return ReadLoginLayout(login, 420, 520).Found(2, 1); }, kWaitMs))
        << "the login window's phone page is not drawn";
    SaveScreen("road_5_logged_out");
}

// 6. An update is announced: the update window downloads with progress, the signed
// installer is verified and started, the client closes.
void TheRoad::Step6_AnAnnouncedUpdateIsDownloadedVerifiedAndStarted()
{
    if (program)
        CloseProgram();
    if (HasFatalFailure())
        return;
    // The signed fake installer of the update tests, its signer pinned in the settings
    // (under Wine the signature check accepts a certificate of an unknown root: only the
    // pin tells this signer from any other).
    wchar_t named[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"BRISVANE_ROAD_INSTALLER", named, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH) << "no signed test installer named (BRISVANE_ROAD_INSTALLER)";
    std::wstring installer = named;
    if (installer[0] == L'/')
        installer = L"Z:" + installer;  // a build path of the Linux host, seen through Wine's Z: drive
    const std::wstring fixtures = installer.substr(0, installer.find_last_of(L"\\/") + 1);
    const std::string bytes = ReadAll(installer);
    const std::string thumbprint = ReadAll(fixtures + L"thumbprint.txt");
    ASSERT_FALSE(bytes.empty()) << Narrow(installer);
    ASSERT_EQ(thumbprint.size(), 40u) << Narrow(fixtures);
    json config = Settings(*appData);
    ASSERT_TRUE(config.is_object());
    config["UpdateSigner"] = thumbprint;
    ASSERT_TRUE(WriteAll(DataDir(*appData) + L"\\cfg.json", config.dump()));

    // A forced update: the download starts at once. The fake holds it at a third and at
    // two thirds of the installer until the bar has been seen there (a byte every 250 ms
    // goes on meanwhile, so that the client's 5 s read time-out never ends a hold).
    const std::string name = std::string("Brisvane_") + fake_backend::kOfferedVersion + "_setup.exe";
    fakes->backend.AddFile(name, bytes);
    json update = fakes->backend.UpdateReply();
    update["data"]["app"]["updatetype"] = 3;
    fakes->backend.SetScenario("appupdate", fake_backend::Scenario::Json(update));
    constexpr int kHolds = 2;
    fake_backend::Scenario held;
    for (int hold = 1; hold <= kHolds; ++hold)
        held.holdAt.push_back(static_cast<long long>(bytes.size() * hold / (kHolds + 1)));
    held.holdTrickleMs = 250;
    fakes->backend.SetScenario("downloads/" + name, held);
    fakes->backend.ClearRequests();
    const size_t holdsBefore = fakes->backend.DownloadHoldsReached();
    // A step that stops at a hold lets the download go on, so that nothing waits on it.
    int released = 0;
    struct LetGo {
        fake_backend::FakeBackend& backend;
        int& released;
        ~LetGo()
        {
            for (; released < kHolds; ++released)
                backend.ReleaseDownload();
        }
    } letGo{fakes->backend, released};
    // Where the download is stored, and the marker the fake installer leaves beside itself.
    const std::wstring package =
        DataDir(*appData) + L"\\Packages\\updater_" + Widen(fake_backend::kOfferedVersion) + L".exe";
    const std::wstring marker = package + L".ran";

    Program& brisvane = Running();
    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        window = brisvane.FindWindowOf(L"update");
        return window && IsWindowVisible(window);
    }, kWaitMs)) << Log();
    EXPECT_TRUE(fakes->backend.WaitForRequests("appupdate", 1, kWaitMs)) << RequestSummary(fakes->backend);
    // The login window gives way to the forced update.
    if (const HWND login = brisvane.FindWindowOf(nullptr, kLoginTitle)) {
        EXPECT_FALSE(IsWindowVisible(login));
    }

    // The bar fills: the blue of its filled part along the track's middle row (the
    // design's track is 437 wide at x 41, its middle at y 73 of 510 x 369). -1: the window
    // is not shown.
    int track = 0;
    const auto filled = [&]() -> int {
        RECT client = {};
        if (!IsWindow(window) || !IsWindowVisible(window) || !GetClientRect(window, &client) || client.right <= 0)
            return -1;
        const double scale = client.right / 510.0;
        POINT origin = {0, 0};
        ClientToScreen(window, &origin);
        const int y = origin.y + static_cast<int>(73 * scale);
        const RECT row = {origin.x + static_cast<LONG>(41 * scale), y,
                          origin.x + static_cast<LONG>(478 * scale), y + 1};
        const UiTest::Pixels pixels = UiTest::CaptureScreen(row);
        track = pixels.Width();
        int count = 0;
        for (int x = 0; x < pixels.Width(); ++x) {
            const uint32_t rgb = pixels.At(x, 0);
            const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
            count += b > 180 && r < 150 && b - r > 80 && g < 200;
        }
        return count;
    };
    // At each hold the bar shows what has come, and no more: wider than at the hold
    // before (than nothing at the first), at most the held share of the track.
    int width = 0;
    for (int hold = 1; hold <= kHolds; ++hold) {
        ASSERT_TRUE(fakes->backend.WaitForDownloadHeld(holdsBefore + hold, kWaitMs))
            << "the download did not reach hold " << hold << "\n" << RequestSummary(fakes->backend) << Log();
        const int before = width;
        EXPECT_TRUE(WaitFor([&] { return (width = filled()) > before; }, kWaitMs))
            << "at hold " << hold << " the bar shows " << width << " pixels, at the hold before " << before;
        EXPECT_LE(width, track * hold / (kHolds + 1) + track / 20)
            << "at hold " << hold << " the bar shows more than has come (track " << track << ")";
        if (hold == 1)
            SaveScreen("road_6_update");
        fakes->backend.ReleaseDownload();
        ++released;
    }

    // The package is complete: the system question box, answered "install now".
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        box = brisvane.FindWindowOf(L"#32770");
        return (box && IsWindowVisible(box)) || !brisvane.Running();
    }, kWaitMs)) << Log();
    ASSERT_NE(box, nullptr) << "no question before installing; the program ended\n" << Log();
    // Its question and the buttons renamed for it, in the program's language.
    std::vector<std::wstring> texts;
    const auto has = [&](const wchar_t* chinese, const wchar_t* english) {
        for (const std::wstring& t : texts)
            if (t == chinese || t == english)
                return true;
        return false;
    };
    EXPECT_TRUE(WaitFor([&] {
        texts = ChildTexts(box);
        return has(L"立即安装", L"Install now") && has(L"稍后安装", L"Install later");
    }, kWaitMs));
    std::string shown;
    for (const std::wstring& text : texts)
        shown += "[" + Narrow(text) + "] ";
    EXPECT_TRUE(has(L"下载完成，是否立即安装？", L"The download is complete. Install now?")) << shown;
    EXPECT_TRUE(has(L"立即安装", L"Install now")) << shown;
    EXPECT_TRUE(has(L"稍后安装", L"Install later")) << shown;
    // The update window has gone; the login window is back behind the question, disabled
    // while it is open.
    HWND login = nullptr;
    EXPECT_TRUE(WaitFor([&] {
        login = brisvane.FindWindowOf(nullptr, kLoginTitle);
        return !IsWindow(window) && login && IsWindowVisible(login);
    }, kWaitMs)) << "the update window stays or the login window does not come back";
    EXPECT_FALSE(login && IsWindowEnabled(login));
    EXPECT_TRUE(login && WaitForPainted(login));
    // Wine leaves an owned window under its owner when the owner is shown again (Windows
    // brings it along on top): raised here as the system would.
    SetWindowPos(box, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Drawn before the picture: the grey face of the box with its dark text and its
    // exclamation mark's yellow.
    const auto questionDrawn = [&] {
        RECT client = {};
        GetClientRect(box, &client);
        POINT origin = {0, 0};
        ClientToScreen(box, &origin);
        const RECT face = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
        const UiTest::Pixels pixels = UiTest::CaptureScreen(face);
        int grey = 0, dark = 0, yellow = 0;
        for (int y = 0; y < pixels.Height(); ++y)
            for (int x = 0; x < pixels.Width(); ++x) {
                const uint32_t rgb = pixels.At(x, y);
                const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
                grey += r >= 0xD8 && r <= 0xF8 && g >= 0xD8 && g <= 0xF8 && b >= 0xD8 && b <= 0xF8;
                dark += r < 0x60 && g < 0x60 && b < 0x60;
                yellow += r > 0xC0 && g > 0x80 && b < 0x60;
            }
        return grey > pixels.Width() * pixels.Height() / 2 && dark > 30 && yellow > 20;
    };
    EXPECT_TRUE(WaitFor(questionDrawn, kWaitMs)) << "the question box is not drawn";
    SaveScreen("road_6_install_question");
    PostMessageW(box, WM_COMMAND, IDOK, 0);

    // The installer passed the check and runs; the client has closed by itself.
    ASSERT_TRUE(WaitFor([&] { return Exists(marker); }, kWaitMs)) << "the installer did not run\n" << Log();
    // It was given its own quoted path (its marker holds its command line, UTF-16).
    std::string line;
    WaitFor([&] {
        line = ReadAll(marker);
        return !line.empty();
    }, kWaitMs);
    std::wstring commandLine(reinterpret_cast<const wchar_t*>(line.data()), line.size() / sizeof(wchar_t));
    std::replace(commandLine.begin(), commandLine.end(), L'/', L'\\');  // the folder is named with either slash
    EXPECT_EQ(commandLine, L"\"" + package + L"\"") << Narrow(commandLine);
    EXPECT_EQ(brisvane.WaitForExit(kWaitMs), 0u) << Log();
    program.reset();
    EXPECT_EQ(fakes->backend.RequestsTo("appupdate").size(), 1u) << RequestSummary(fakes->backend);
    EXPECT_EQ(fakes->backend.RequestsTo("downloads/" + name).size(), 1u) << RequestSummary(fakes->backend);
    EXPECT_TRUE(ReadAll(package) == bytes) << "the stored package is not the one served";

    // The next start is offered nothing again.
    fakes->backend.SetScenario("appupdate", fake_backend::Scenario::Json(json{
        {"code", 0}, {"msg", "success"}, {"data", {{"app", {{"version", Utility::kVersion}, {"updatetype", 0}}}}}}));
}

// 7. A crash, and the next start: the crashed run's log and dump reach the object store,
// then the crash record reaches the back end.
void TheRoad::Step7_ACrashIsReportedAtTheNextStart()
{
    if (program)
        CloseProgram();
    {
        Program& crashing = Running();
        ASSERT_NE(crashing.WaitForLoginWindow(), nullptr);
        ASSERT_TRUE(CrashWithItsWriter(crashing));
        const DWORD crashedPid = crashing.Pid();
        // The program has its dump written (by the writer that runs beside it from the
        // start) and lets the fault go on to the system, which ends the process.
        const std::wstring dumps = DataDir(*appData) + L"\\CrashReporter";
        const auto dumpsFound = [&] {
            std::string found = "in the dump folder:";
            for (const std::wstring& name : ListNames(dumps))
                found += " " + Narrow(name) + " (" + std::to_string(ReadAll(dumps + L"\\" + name).size()) + " bytes)";
            return found;
        };
        EXPECT_EQ(crashing.WaitForExit(60000), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION)) << dumpsFound();
        program.reset();
        // The writer may outlive the crash by the rest of its work.
        WaitFor([&] { return ChildProcesses(crashedPid, L"CrashDumpWriter.exe").empty(); }, 60000);
        const std::vector<std::wstring> written = ListNames(dumps);
        ASSERT_EQ(written.size(), 1u) << dumpsFound();
        EXPECT_EQ(ReadAll(dumps + L"\\" + written[0]).compare(0, 4, "MDMP"), 0) << dumpsFound();
    }
    const time_t crashedAt = time(nullptr);
    ASSERT_TRUE(Exists(DataDir(*appData) + L"\\log\\CrashInfo.json"));
    fakes->backend.ClearRequests();
    // The next run's log is named by the second: it must not take the crashed run's name.
    WaitFor([&] { return time(nullptr) > crashedAt; }, 5000);
    Program& next = Running();
    ASSERT_TRUE(fakes->backend.WaitForRequests("api/log/saveCrashInfo", 1, 60000)) << RequestSummary(fakes->backend);
    const auto objects = fakes->store.objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_NE(objects[0].key.find("/logs/"), std::string::npos) << objects[0].key;
    EXPECT_NE(objects[1].key.find("/logs/dump/"), std::string::npos) << objects[1].key;
    EXPECT_EQ(objects[1].body.substr(0, 4), "MDMP");
    const json record = json::parse(fakes->backend.RequestsTo("api/log/saveCrashInfo")[0].body, nullptr, false);
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record.value("dumpPath", std::string()), fakes->store.endpoint() + "/velmoradev/" + objects[1].key);
    EXPECT_EQ(record.value("url", std::string()), fakes->store.endpoint() + "/velmoradev/" + objects[0].key);
    for (const auto& request : fakes->store.requests())
        EXPECT_TRUE(request.signatureValid) << request.key;
    const HWND login = next.WaitForLoginWindow(kWaitMs);
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(WaitForPainted(login));
    SaveScreen("road_7_next_start");
    CloseProgram();
}

struct RoadStep {
    const char* name;
    void (TheRoad::*run)();
};

// The road in one go: each step needs the state the earlier ones left.
TEST_F(TheRoad, EveryStepInOrder)
{
    const RoadStep steps[] = {
        {"Step1_TheLoginWindowAppearsAndTakesANumberAndAName", &TheRoad::Step1_TheLoginWindowAppearsAndTakesANumberAndAName},
        {"Step2_JoiningEntersTheSimulatedMeeting", &TheRoad::Step2_JoiningEntersTheSimulatedMeeting},
        {"Step2_TheCompanionWindowsAndTheOverlayProgramComeWithTheMeeting", &TheRoad::Step2_TheCompanionWindowsAndTheOverlayProgramComeWithTheMeeting},
        {"Step3_ThePageAndAShareDriveTheOverlay", &TheRoad::Step3_ThePageAndAShareDriveTheOverlay},
        {"Step4_TheMeetingEndsAndAJoinLinkJoinsByItself", &TheRoad::Step4_TheMeetingEndsAndAJoinLinkJoinsByItself},
        {"Step5_APhoneSignInShowsTheLessonsAndACardJoins", &TheRoad::Step5_APhoneSignInShowsTheLessonsAndACardJoins},
        {"Step6_AnAnnouncedUpdateIsDownloadedVerifiedAndStarted", &TheRoad::Step6_AnAnnouncedUpdateIsDownloadedVerifiedAndStarted},
        {"Step7_ACrashIsReportedAtTheNextStart", &TheRoad::Step7_ACrashIsReportedAtTheNextStart},
    };
    const ULONGLONG roadStart = GetTickCount64();
    for (const RoadStep& step : steps) {
        SCOPED_TRACE(step.name);
        const ULONGLONG start = GetTickCount64();
        (this->*step.run)();
        std::printf("[ walked   ] %s (%llu ms)\n", step.name, GetTickCount64() - start);
        if (HasFatalFailure())
            return;
    }
    std::printf("[ the road ] every step walked in %llu ms\n", GetTickCount64() - roadStart);
}

}  // namespace
