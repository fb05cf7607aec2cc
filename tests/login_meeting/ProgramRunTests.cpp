// Scripted runs of Brisvane.exe against the fake back end (in this process) and the
// stand-in sdk.dll beside the program: a join link on the command line drives the
// road, the stand-in's scenario decides the meeting, and the test answers the boxes.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_servers/backend/FakeBackend.h"
#include "tests/program/ProgramHarness.h"
#include "tests/ui_harness/RowName.h"
#include "utils/Utility.h"

namespace {

const wchar_t kLoginTitle[] = L"翠岭星桥登录";

// The fake back end offers an update at every start: its question (a system box, class
// "#32770") is owned by the login window, like the program's own boxes; after a start by
// a join link it is asked once the link's join has ended and the login window is back.
// Any other system box (a warning, an error) fails the test and is not answered.
const char kNumber[] = "861234567";

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuietCrashes();
        ASSERT_TRUE(backend.Start());
    }

    // Starts the program signed to the fake back end, with the stand-in's scenario and
    // a join link for the given number; `prepare` may add to the settings and the data
    // folder first.
    std::unique_ptr<Program> Start(const std::string& scenario, const std::string& number = kNumber,
                                   const std::function<void(nlohmann::json&, const std::wstring&)>& prepare = nullptr)
    {
        appData = std::make_unique<TempFolder>(L"meeting_road");  // a fresh log and settings per run
        const std::wstring data = DataDir(*appData);
        CreateDirectoryW(data.c_str(), nullptr);
        nlohmann::json config = {{"version", Utility::kVersion},
                                 {"debug", 1},
                                 {"BackendTestHost", backend.HostSetting()},
                                 {"WebHost", backend.HostSetting()},
                                 {"UpdateTestHost", backend.HostSetting()}};
        if (prepare)
            prepare(config, data);
        EXPECT_TRUE(WriteAll(data + L"\\cfg.json", config.dump()));
        const std::wstring link = L"velmora://num=" + Widen(number) + L"&name=Ada&psw=pw-7Q/";
        return std::make_unique<Program>(appData->Path(), std::vector<std::wstring>{L"BRISVANE_SDK_SCENARIO=" +
                                                                                   Widen(scenario)},
                                         std::wstring(), link);
    }

    std::string Log() { return appData ? ReadAll(FindLogFile(*appData)) : std::string(); }
    size_t BoxesLogged() { return CountOf(Log(), "box: "); }
    // The log names the box's text: one of the translations of `key` (after `prefix`).
    void ExpectBoxText(const std::string& key, const std::string& suffix = std::string())
    {
        const std::string log = Log();
        bool found = false;
        for (const std::wstring& text : ProgramTexts(key))
            found = found || log.find("box: " + Narrow(text) + suffix) != std::string::npos;
        EXPECT_TRUE(found) << key << suffix << "\n" << log;
    }
    // Answers the box and waits for the login window to come back; then the update
    // offer of the start is asked over it and answered, and the login window is usable.
    void AnswerAndExpectLoginBack(Program& program, HWND box)
    {
        PostMessageW(box, WM_CLOSE, 0, 0);
        HWND login = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            login = program.FindWindowOf(nullptr, kLoginTitle);
            return login && IsWindowVisible(login) && !IsWindow(box);
        }));
        AnswerUpdateQuestion(program, {"find new version, download it now"});
        // The question answered, no system box has a reason to open.
        HWND open = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            open = program.FindWindowOf(L"#32770");
            return IsWindowEnabled(login) || open;
        })) << "the login window stays disabled";
        EXPECT_EQ(open, nullptr) << "a box opened: " << Narrow(SystemBoxMessage(open));
    }

    // Waits for the update question (a system box owned by the login window), which must
    // show the text of one of `keys`, and answers it with a click through the X server at
    // its Cancel button: the click lands on whatever the screen shows there, so the
    // question is answered only when it is in front. While it waits, a question open
    // beside a shown meeting window fails the test.
    void AnswerUpdateQuestion(Program& program, const std::vector<std::string>& keys)
    {
        HWND question = nullptr;
        std::wstring text;
        ASSERT_TRUE(WaitFor([&] {
            ExpectNoQuestionBesideTheMeeting(program);
            question = program.FindWindowOf(L"#32770");
            text = question && IsWindowVisible(question) ? SystemBoxMessage(question) : std::wstring();
            return !text.empty() || !program.Running();
        })) << "no update question\n" << Log();
        ASSERT_FALSE(text.empty()) << "the program ended\n" << Log();
        bool known = false;
        for (const std::string& key : keys)
            for (const std::wstring& translation : ProgramTexts(key))
                known = known || text == translation;
        ASSERT_TRUE(known) << "a box of another question: " << Narrow(text);
        EXPECT_EQ(GetWindow(question, GW_OWNER), program.FindWindowOf(nullptr, kLoginTitle))
            << "the question is not the login window's";
        const HWND cancel = GetDlgItem(question, IDCANCEL);
        ASSERT_NE(cancel, nullptr);
        ASSERT_TRUE(XClickWindow(cancel));
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(question); }, 60000))
            << "the question was not answered: the click at its Cancel did not reach it (covered on the screen)";
    }

    // A question of the update (a system box of the program) open while the stand-in's
    // meeting window shows: the meeting covers it.
    void ExpectNoQuestionBesideTheMeeting(Program& program)
    {
        const HWND meeting = program.FindWindowOf(L"BrisvaneStandInMeeting");
        const HWND question = program.FindWindowOf(L"#32770");
        if (meeting && IsWindowVisible(meeting) && question && !questionBesideMeeting) {
            questionBesideMeeting = true;
            ADD_FAILURE() << "an update question is open while the meeting window shows\n" << Log();
        }
    }
    bool questionBesideMeeting = false;

    fake_backend::FakeBackend backend;
    std::unique_ptr<TempFolder> appData;
};

TEST_F(ProgramRun, AJoinLinkSignsInEntersTheMeetingAndItsEndBringsTheLoginWindowBack)
{
    auto program = Start("join=ok;EndAfterMs=3000;EndReason=2");
    // In the meeting: the stand-in's meeting window taken over by the companion (under
    // the product's title), the login window hidden.
    HWND meeting = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        meeting = program->FindWindowOf(L"BrisvaneStandInMeeting");
        HWND login = program->FindWindowOf(nullptr, kLoginTitle);
        wchar_t title[64] = {};
        if (meeting)
            GetWindowTextW(meeting, title, 64);
        return meeting && IsWindowVisible(meeting) && login && !IsWindowVisible(login) &&
               std::wstring(title) == L"翠岭星桥";
    })) << Log();
    ASSERT_EQ(backend.RequestsTo("api/meeting/login").size(), 1u);

    // History and the remembered password, protected for this user.
    const nlohmann::json config = nlohmann::json::parse(ReadAll(DataDir(*appData) + L"\\cfg.json"), nullptr, false);
    ASSERT_TRUE(config.is_object());
    ASSERT_TRUE(config.contains("history2")) << config.dump();
    const std::string stored = config["history2"].value(kNumber, std::string());
    EXPECT_EQ(stored.compare(0, 6, "dpapi:"), 0) << stored;
    EXPECT_EQ(config.dump().find("pw-7Q"), std::string::npos);
    std::string plain;
    EXPECT_TRUE(Utility::unprotectForUser(stored.substr(6), &plain));
    EXPECT_EQ(plain, "pw-7Q");
    EXPECT_NE(config["history"].dump().find(kNumber), std::string::npos) << config.dump();

    // The host ends the meeting: the box, then the login window again.
    const HWND box = WaitForLoginBox(*program, ProgramTexts("meeting is ended"));
    ASSERT_NE(box, nullptr) << Log();
    EXPECT_FALSE(IsWindow(meeting));
    ExpectBoxText("meeting is ended");
    AnswerAndExpectLoginBack(*program, box);
    EXPECT_EQ(program->CloseAndWait(), 0u);
}

// The fake offers an update at every start; a join link at start goes first. The
// meeting's window never shows beside an open question of the update: each of its three
// questions (the plain one, the system box of an "autoupdate" version, the one about a
// package downloaded before) is asked once the meeting has been left and the login
// window is back, uncovered, and answered there; then the login window takes a click.
// One row per question, each a program run of its own.
struct LinkStartQuestion {
    const char* row;  // the row's name
    const char* what;
    bool autoupdate;
    bool packageDownloaded;
    const char* question;
};

void PrintTo(const LinkStartQuestion& question, std::ostream* out)
{
    *out << question.what << " (\"" << question.question << "\")";
}

class AnUpdateOfferedAtALinkStart : public ProgramRun, public testing::WithParamInterface<LinkStartQuestion> {};

TEST_P(AnUpdateOfferedAtALinkStart, IsAskedOnceTheMeetingIsLeftNeverUnderIt)
{
    const std::string package = std::string("updater_") + fake_backend::kOfferedVersion + ".exe";
    const LinkStartQuestion& c = GetParam();
    if (c.autoupdate) {
        nlohmann::json update = backend.UpdateReply();
        update["data"]["app"]["autoupdate"] = 1;
        backend.SetScenario("appupdate", fake_backend::Scenario::Json(update));
    }
    auto program = Start("join=ok", kNumber, [&](nlohmann::json& config, const std::wstring& data) {
        if (!c.packageDownloaded)
            return;
        config["downloading"] = false;
        const std::wstring packages = data + L"\\Packages";
        CreateDirectoryW(packages.c_str(), nullptr);
        EXPECT_TRUE(WriteAll(packages + L"\\" + Widen(package), "MZ"));
    });
    // In the meeting, with the update check answered (asked, or held for later).
    HWND meeting = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        ExpectNoQuestionBesideTheMeeting(*program);
        meeting = program->FindWindowOf(L"BrisvaneStandInMeeting");
        const std::string log = Log();
        return (meeting && IsWindowVisible(meeting) &&
                (log.find("question: ") != std::string::npos ||
                 log.find("update check's answer waits") != std::string::npos)) ||
               !program->Running();
    })) << Log();
    ASSERT_TRUE(program->Running()) << Log();
    ExpectNoQuestionBesideTheMeeting(*program);
    // The user leaves the meeting.
    PostMessageW(meeting, WM_CLOSE, 0, 0);
    AnswerUpdateQuestion(*program, {c.question});
    EXPECT_FALSE(questionBesideMeeting);
    if (HasFatalFailure())
        return;
    // The login window is back and takes a click through the X server (it lands on
    // whatever the screen shows there): its close button ends the program.
    const HWND login = program->FindWindowOf(nullptr, kLoginTitle);
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(login) && IsWindowEnabled(login); }))
        << "the login window is not back usable\n" << Log();
    RECT client = {};
    GetClientRect(login, &client);
    const double scale = client.right / 650.0;
    POINT close = {static_cast<LONG>(627 * scale), static_cast<LONG>(29 * scale)};
    POINT onScreen = close;
    ClientToScreen(login, &onScreen);
    ASSERT_TRUE(XClick(onScreen));
    EXPECT_EQ(program->WaitForExit(60000), 0u) << "the login window took no click (covered on the screen)\n" << Log();
}

INSTANTIATE_TEST_SUITE_P(
    ProgramRun, AnUpdateOfferedAtALinkStart,
    testing::Values(LinkStartQuestion{"ThePlainQuestion", "plain question", false, false,
                                      "find new version, download it now"},
                    LinkStartQuestion{"TheAutoupdateQuestion", "autoupdate question", true, false,
                                      "find new version, download it now"},
                    LinkStartQuestion{"TheDownloadedPackagesQuestion", "downloaded package question", false, true,
                                      "find new package, install it now"}),
    UiTest::RowName());

// A join refused on its way: by the stand-in's join (its failure codes, its join
// operation's error), by the back end (a meeting it says is closed, in its own words) or
// by the SDK's authentication (failed three times more). Each shows its one box; its
// answer brings the login window back, usable. One row per refusal, each a program run
// of its own.
struct RefusedJoin {
    const char* row;       // the row's name
    const char* scenario;  // the stand-in's
    const char* number;
    const char* key;  // the box's text: a language key, or the back end's own words (null)
    const char* suffix;
};

void PrintTo(const RefusedJoin& join, std::ostream* out)
{
    *out << "scenario \"" << join.scenario << "\", meeting " << join.number << ", box "
         << (join.key ? "\"" + std::string(join.key) + join.suffix + "\"" : std::string("in the back end's words"));
}

class RefusedJoins : public ProgramRun, public testing::WithParamInterface<RefusedJoin> {};

TEST_P(RefusedJoins, ShowTheirBoxAndTheLoginWindowComesBack)
{
    const RefusedJoin& c = GetParam();
    auto program = Start(c.scenario, c.number);
    std::vector<std::wstring> texts = {L"会议不存在或已结束"};  // the back end's own words
    if (c.key) {
        texts = ProgramTexts(c.key);
        for (std::wstring& text : texts)
            text += Widen(c.suffix);
    }
    const HWND box = WaitForLoginBox(*program, texts);
    ASSERT_NE(box, nullptr) << Log();
    if (c.key) {
        ExpectBoxText(c.key, c.suffix);
    } else {
        // The back end's own words, as they are.
        const std::string log = Log();
        const std::string line = "box: 会议不存在或已结束";
        const size_t at = log.find(line);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_TRUE(log[at + line.size()] == '\r' || log[at + line.size()] == '\n') << log.substr(at, 80);
        EXPECT_EQ(backend.RequestsTo("api/meeting/login").size(), 1u);
    }
    if (std::string(c.scenario) == "AuthResult=5") {
        const std::string log = Log();
        for (const char* entry : {"SDKAuthedRetry: 1", "SDKAuthedRetry: 2", "SDKAuthedRetry: 3",
                                  "SDKAuthedFailed: 5"})
            EXPECT_NE(log.find(entry), std::string::npos) << entry;
        EXPECT_TRUE(backend.RequestsTo("api/meeting/login").empty());
    }
    AnswerAndExpectLoginBack(*program, box);
    EXPECT_EQ(BoxesLogged(), 1u);
    EXPECT_EQ(program->FindWindowOf(L"BrisvaneStandInMeeting"), nullptr);
    EXPECT_EQ(program->CloseAndWait(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramRun, RefusedJoins,
    testing::Values(RefusedJoin{"JoinFailsWithCode3", "join=3", kNumber, "error code:", " 3"},
                    RefusedJoin{"JoinFailsWithCode6", "join=6", kNumber, "meeting is closed", ""},
                    RefusedJoin{"JoinFailsWithCode8", "join=8", kNumber, "meeting not exist", ""},
                    RefusedJoin{"TheJoinOperationFails", "Join=1", kNumber, "join meeting faild, retry please", ""},
                    RefusedJoin{"TheBackEndSaysTheMeetingIsClosed", "join=ok", fake_backend::kClosedMeeting, nullptr,
                                ""},
                    RefusedJoin{"TheAuthenticationFailsEveryTime", "AuthResult=5", kNumber,
                                "network connect time out,retry please!", ""}),
    UiTest::RowName());

}  // namespace
