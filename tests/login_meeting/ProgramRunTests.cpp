// Scripted runs of Brisvane.exe against the fake back end (in this process) and the
// stand-in sdk.dll beside the program: a join link on the command line drives the
// road, the stand-in's scenario decides the meeting, and the test answers the boxes.
#include <windows.h>

#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_servers/backend/FakeBackend.h"
#include "tests/program/ProgramHarness.h"
#include "utils/Utility.h"

namespace {

const wchar_t kLoginTitle[] = L"翠岭星桥登录";

// The program's boxes are owned by the login window; the meeting's own pop-ups (the
// welcome banner among them) share the window class but not the owner.
// The fake back end offers an update at every start: its question (a system box, class
// "#32770") is owned by the login window too and stays open through a meeting started
// by a join link.
struct Search {
    DWORD pid;
    HWND owner;
    HWND found;
    const wchar_t* className = L"Velmora";
};

BOOL CALLBACK FindOwnedBox(HWND hwnd, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    wchar_t name[32] = {};
    ::GetClassNameW(hwnd, name, 32);
    if (pid == search->pid && std::wstring(name) == search->className && ::GetWindow(hwnd, GW_OWNER) == search->owner &&
        ::IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}
const char kNumber[] = "861234567";

// A text of the program's language files, in every language (the run's locale picks one).
std::vector<std::string> Translations(const std::string& key)
{
    std::vector<std::string> texts;
    for (const char* file : {"lang\\english.json", "lang\\simple_chinese.json"}) {
        std::ifstream in(file, std::ios::binary);
        const nlohmann::json table = nlohmann::json::parse(in, nullptr, false);
        if (table.is_object() && table.contains(key) && table[key].is_string())
            texts.push_back(table[key].get<std::string>());
    }
    return texts;
}

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuietCrashes();
        ASSERT_TRUE(backend.Start());
    }

    // Starts the program signed to the fake back end, with the stand-in's scenario and
    // a join link for the given number.
    std::unique_ptr<Program> Start(const std::string& scenario, const std::string& number = kNumber)
    {
        appData = std::make_unique<TempFolder>(L"meeting_road");  // a fresh log and settings per run
        const std::wstring data = DataDir(*appData);
        CreateDirectoryW(data.c_str(), nullptr);
        const nlohmann::json config = {{"version", Utility::kVersion},
                                       {"debug", 1},
                                       {"BackendTestHost", backend.HostSetting()},
                                       {"WebHost", backend.HostSetting()},
                                       {"UpdateTestHost", backend.HostSetting()}};
        EXPECT_TRUE(WriteAll(data + L"\\cfg.json", config.dump()));
        const std::wstring link = L"velmora://num=" + Widen(number) + L"&name=Ada&psw=pw-7Q/";
        return std::make_unique<Program>(appData->Path(), std::vector<std::wstring>{L"BRISVANE_SDK_SCENARIO=" +
                                                                                   Widen(scenario)},
                                         std::wstring(), link);
    }

    // The program's message box (skinned, class "Velmora"), once it is shown.
    HWND WaitForBox(Program& program)
    {
        HWND box = nullptr;
        WaitFor([&] {
            Search search{program.Pid(), program.FindWindowOf(nullptr, kLoginTitle), nullptr};
            if (search.owner)
                ::EnumWindows(FindOwnedBox, reinterpret_cast<LPARAM>(&search));
            box = search.found;
            return box != nullptr || !program.Running();
        });
        return box && IsWindowVisible(box) ? box : nullptr;
    }

    std::string Log() { return appData ? ReadAll(FindLogFile(*appData)) : std::string(); }
    int BoxesLogged()
    {
        const std::string log = Log();
        int count = 0;
        for (size_t at = log.find("box: "); at != std::string::npos; at = log.find("box: ", at + 1))
            ++count;
        return count;
    }
    // The log names the box's text: one of the translations of `key` (after `prefix`).
    void ExpectBoxText(const std::string& key, const std::string& suffix = std::string())
    {
        const std::string log = Log();
        bool found = false;
        for (const std::string& text : Translations(key))
            found = found || log.find("box: " + text + suffix) != std::string::npos;
        EXPECT_TRUE(found) << key << suffix << "\n" << log;
    }
    // Answers the box and waits for the login window to come back, usable. A question
    // still open under the box (the update offer) keeps the login window disabled until
    // it is answered too: the box's end leaves its owner as it found it.
    void AnswerAndExpectLoginBack(Program& program, HWND box)
    {
        PostMessageW(box, WM_CLOSE, 0, 0);
        HWND login = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            login = program.FindWindowOf(nullptr, kLoginTitle);
            return login && IsWindowVisible(login) && !IsWindow(box);
        }));
        Search question{program.Pid(), login, nullptr, L"#32770"};
        ::EnumWindows(FindOwnedBox, reinterpret_cast<LPARAM>(&question));
        if (question.found) {
            Sleep(300);
            EXPECT_FALSE(IsWindowEnabled(login)) << "the login window was enabled under an open question";
            PostMessageW(question.found, WM_COMMAND, IDCANCEL, 0);
        }
        EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(login) && (!question.found || !IsWindow(question.found)); }));
    }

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
    const HWND box = WaitForBox(*program);
    ASSERT_NE(box, nullptr) << Log();
    EXPECT_FALSE(IsWindow(meeting));
    ExpectBoxText("meeting is ended");
    AnswerAndExpectLoginBack(*program, box);
    EXPECT_EQ(program->CloseAndWait(), 0u);
}

TEST_F(ProgramRun, RefusedJoinsShowTheirBoxAndTheLoginWindowComesBack)
{
    const struct {
        const char* scenario;
        const char* number;
        const char* key;     // the box's text: a language key, or the back end's own words
        const char* suffix;
    } cases[] = {
        {"join=3", kNumber, "error code:", " 3"},
        {"join=6", kNumber, "meeting is closed", ""},
        {"join=8", kNumber, "meeting not exist", ""},
        {"Join=1", kNumber, "join meeting faild, retry please", ""},
        {"join=ok", fake_backend::kClosedMeeting, nullptr, ""},
        {"AuthResult=5", kNumber, "network connect time out,retry please!", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario + std::string(" ") + c.number);
        auto program = Start(c.scenario, c.number);
        const HWND box = WaitForBox(*program);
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
        EXPECT_EQ(BoxesLogged(), 1);
        EXPECT_EQ(program->FindWindowOf(L"BrisvaneStandInMeeting"), nullptr);
        EXPECT_EQ(program->CloseAndWait(), 0u);
        program.reset();
        backend.ClearRequests();
    }
}

}  // namespace
