// Closes that reach Brisvane.exe while one of its boxes is open: WM_CLOSE to each of its
// top-level windows, hidden ones too (how a tool ends a program gracefully), or to one
// of them, posted or sent, or the window menu's Close (Alt+F4, SC_CLOSE). Whatever road
// the close takes, the box ends as its Cancel, the program ends cleanly once the
// handler that opened the box has returned (exit code 0, no dump), and nothing that
// only the box's OK starts is started: no meeting, no download, no web page.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_servers/backend/FakeBackend.h"
#include "tests/program/ProgramHarness.h"
#include "tests/road/RoadDriver.h"
#include "utils/Utility.h"

namespace {

// Every wait for what a step expects; only a hang ends there.
constexpr int kBoundMs = 60000;
const char kDownload[] = "downloads/Brisvane_1.23.12001_setup.exe";  // the fake's offered package
const char kNotRegistered[] = "该手机号未注册";                         // the back end's words for 10010

// The box open when the close comes.
enum class Box {
    Offer,         // "download the new version?" (a system box)
    AutoOffer,     // the same of an "autoupdate" version, whose Cancel downloads in the background
    FoundPackage,  // "install the package downloaded before?"
    InstallNow,    // "the download is complete: install now?"
    Refused,       // the program's box saying the package was refused (it carries no signature)
    Empty,         // the program's box of Return with the fields empty
    Register,      // the program's box "not registered" (Cancel / "to register", which opens a page)
};

// Which of the program's top-level windows the close goes to.
enum class Targets {
    Every,    // each one, shown or hidden, but the box and the shadows (the box's own close is its Cancel)
    Login,    // the login window (hidden while the lesson window stands in for it)
    Lessons,  // the lesson window
};

enum class Delivery {
    Posted,       // WM_CLOSE posted
    Sent,         // WM_CLOSE sent
    SystemClose,  // WM_SYSCOMMAND SC_CLOSE (Alt+F4, the window menu, the task bar)
};

struct Row {
    const char* name;
    bool signedIn;  // signed in by the remembered token at start: the lesson window stands in
    Box box;
    Targets targets;
    Delivery delivery;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// The top-level windows of the process, shown or hidden.
std::vector<HWND> WindowsOf(const Program& program)
{
    struct Search {
        DWORD pid;
        std::vector<HWND> found;
    } search{program.Pid(), {}};
    EnumWindows(
        [](HWND hwnd, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (pid == s->pid)
                s->found.push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring ClassOf(HWND hwnd)
{
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    return cls;
}

class CloseAroundBox : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        QuietCrashes();
        ASSERT_TRUE(fakes.Start());
    }

    std::unique_ptr<Program> Start(const Row& row)
    {
        appData = std::make_unique<TempFolder>(L"close_around_box");
        const std::wstring data = DataDir(*appData);
        CreateDirectoryW(data.c_str(), nullptr);
        nlohmann::json config = nlohmann::json::object();
        if (row.signedIn || row.box == Box::Register) {
            // What the phone sign-in by code leaves: the start signs in by this token (which
            // the back end refuses on the register box's road).
            const nlohmann::json user = fakes.backend.PhoneLoginReply()["data"];
            config["token"] = "dpapi:" + Utility::protectForUser(fake_backend::kIssuedToken);
            config["realname"] = user.value("realname", std::string());
            config["hospitalname"] = user.value("hospitalname", std::string());
        }
        if (row.box == Box::FoundPackage || row.box == Box::Refused) {
            // A whole package of the offered version, left by an earlier run.
            config["downloading"] = false;
            const std::wstring packages = data + L"\\Packages";
            CreateDirectoryW(packages.c_str(), nullptr);
            EXPECT_TRUE(WriteAll(packages + L"\\updater_" + Widen(fake_backend::kOfferedVersion) + L".exe", "MZ"));
        }
        EXPECT_TRUE(WriteAll(data + L"\\cfg.json", config.dump()));
        Road::WriteSettings(*appData, fakes);

        // The fakes answer the update check with no update; the update's boxes need its offer.
        if (row.box != Box::Empty && row.box != Box::Register) {
            nlohmann::json update = fakes.backend.UpdateReply();
            if (row.box == Box::AutoOffer)
                update["data"]["app"]["autoupdate"] = 1;
            fakes.backend.SetScenario("appupdate", fake_backend::Scenario::Json(update));
        }
        if (row.box == Box::Register)
            fakes.backend.SetScenario("api/meeting/getAgendaListByToken",
                                      fake_backend::Scenario::Envelope(10010, kNotRegistered));
        return Road::StartBrisvane(*appData, "join=ok");
    }

    std::string Log() { return appData ? ReadAll(FindLogFile(*appData)) : std::string(); }

    // The window the user sees: the lesson window of a signed-in start, else the login
    // window; null when it did not show.
    HWND WaitForUserWindow(Program& program, bool signedIn)
    {
        if (!signedIn)
            return program.WaitForLoginWindow(kBoundMs);
        HWND lessons = nullptr;
        WaitFor([&] {
            lessons = program.FindWindowOf(Road::kPhoneWindowClass);
            return (lessons && IsWindowVisible(lessons)) || !program.Running();
        }, kBoundMs);
        return lessons && IsWindowVisible(lessons) ? lessons : nullptr;
    }

    // A box of the program owned by `owner`, shown and saying one of the texts of the
    // language key (or `text` itself when no key is given): a system box by its message,
    // the program's own box by its window text. A box that says anything else fails the
    // test and is not answered; null when none came or the program ended.
    HWND WaitForBox(const Program& program, HWND owner, const char* key, const std::wstring& text = std::wstring())
    {
        const std::vector<std::wstring> texts = key ? ProgramTexts(key) : std::vector<std::wstring>{text};
        HWND box = nullptr;
        std::wstring said;
        WaitFor([&] {
            for (const HWND window : WindowsOf(program)) {
                const std::wstring cls = ClassOf(window);
                if ((cls != L"#32770" && cls != L"Velmora") || !IsWindowVisible(window))
                    continue;
                said = cls == L"#32770" ? SystemBoxMessage(window) : TextOf(window);
                if (!said.empty()) {
                    box = window;
                    return true;
                }
            }
            return !program.Running();
        }, kBoundMs);
        if (!box) {
            ADD_FAILURE() << "no box \"" << (key ? key : Narrow(text)) << "\"\n"
                          << Road::DescribeWindows(program) << Log();
            return nullptr;
        }
        if (std::find(texts.begin(), texts.end(), said) == texts.end()) {
            ADD_FAILURE() << "a box the test did not expect: " << Narrow(said);
            return nullptr;
        }
        EXPECT_EQ(GetWindow(box, GW_OWNER), owner) << "the box is not the user's window's\n"
                                                   << Road::DescribeWindows(program);
        return box;
    }

    // The question of `asked` answered with OK (as its button would), then the box of
    // `next` that the answer brings.
    HWND AfterOk(const Program& program, HWND user, const char* asked, const char* next)
    {
        const HWND question = WaitForBox(program, user, asked);
        if (!question)
            return nullptr;
        PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(question, IDOK)));
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(question) || !IsWindowVisible(question); }, kBoundMs))
            << "the question did not take its OK";
        return WaitForBox(program, user, next);
    }

    // Brings the row's box up over `user`; null when it did not come.
    HWND OpenBox(const Program& program, const Row& row, HWND user)
    {
        switch (row.box) {
        case Box::Offer:
        case Box::AutoOffer:
            return WaitForBox(program, user, "find new version, download it now");
        case Box::FoundPackage:
            return WaitForBox(program, user, "find new package, install it now");
        case Box::InstallNow:
            return AfterOk(program, user, "find new version, download it now",
                           "download compeleted, is it install now?");
        case Box::Refused:
            return AfterOk(program, user, "find new package, install it now", "update package refused");
        case Box::Empty: {
            // Return, once the form is usable (the key reply in, the spinner gone).
            Road::LoginLayout layout;
            if (!WaitFor([&] {
                    layout = Road::ReadLoginLayout(user);
                    return layout.Found(2, 1) || !program.Running();
                }, kBoundMs) ||
                !layout.Found(2, 1)) {
                ADD_FAILURE() << "the login form never became usable\n" << Log();
                return nullptr;
            }
            PostMessageW(user, WM_KEYDOWN, VK_RETURN, 1);
            PostMessageW(user, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC0000001u));
            return WaitForBox(program, user, "meeting number or name is null");
        }
        case Box::Register:
            return WaitForBox(program, user, nullptr, Widen(kNotRegistered));
        }
        return nullptr;
    }

    fake_backend::FakeBackend& backend() { return fakes.backend; }

    Road::Fakes fakes;
    std::unique_ptr<TempFolder> appData;
};

// The program's top-level windows the close goes to: never the box (its close is the
// user's Cancel), nor the shadows, which no one closes but their window, nor the
// system's input method window (Wine's "IME"), which is not the program's.
std::vector<HWND> CloseTargets(const Program& program, const Row& row, HWND box)
{
    std::vector<HWND> targets;
    for (const HWND window : WindowsOf(program)) {
        const std::wstring cls = ClassOf(window);
        const bool wanted = row.targets == Targets::Every ? window != box && cls != L"SkinShadowWnd" && cls != L"IME"
                            : row.targets == Targets::Login ? cls == L"login"
                                                            : cls == Road::kPhoneWindowClass;
        if (wanted)
            targets.push_back(window);
    }
    return targets;
}

void Deliver(HWND window, Delivery delivery)
{
    switch (delivery) {
    case Delivery::Posted:
        PostMessageW(window, WM_CLOSE, 0, 0);
        break;
    case Delivery::Sent: {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, kBoundMs, &result);
        break;
    }
    case Delivery::SystemClose:
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
}

TEST_P(CloseAroundBox, EndsTheBoxAsItsCancelAndTheProgramCleanly)
{
    const Row& row = GetParam();
    auto program = Start(row);
    const HWND user = WaitForUserWindow(*program, row.signedIn);
    ASSERT_NE(user, nullptr) << Log();
    const HWND box = OpenBox(*program, row, user);
    ASSERT_NE(box, nullptr);
    const size_t downloads = backend().RequestsTo(kDownload).size();

    const std::vector<HWND> targets = CloseTargets(*program, row, box);
    ASSERT_FALSE(targets.empty()) << Road::DescribeWindows(*program);
    std::string closed;
    for (const HWND window : targets)
        closed += " " + Narrow(ClassOf(window)) + (IsWindowVisible(window) ? "" : " (hidden)");
    SCOPED_TRACE("closed:" + closed);
    {
        TestStep step("closing" + closed + " of pid " + std::to_string(program->Pid()));
        for (const HWND window : targets)
            Deliver(window, row.delivery);
    }

    EXPECT_EQ(program->WaitForExit(kBoundMs), 0u) << Road::DescribeWindows(*program) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("##STOP_APP##"), std::string::npos) << "the program did not end its own way\n" << log;
    const std::vector<std::wstring> dumps = ListNames(DataDir(*appData) + L"\\CrashReporter");
    EXPECT_TRUE(std::none_of(dumps.begin(), dumps.end(),
                             [](const std::wstring& name) { return name.find(L".dmp") != std::wstring::npos; }))
        << "a dump was written";
    EXPECT_TRUE(backend().RequestsTo("api/meeting/login").empty()) << "a meeting was joined";
    EXPECT_EQ(backend().RequestsTo(kDownload).size(), downloads) << "a download started\n" << log;
    EXPECT_EQ(log.find("in the background"), std::string::npos) << "a download started\n" << log;
    EXPECT_EQ(log.find("opening the web site's login page"), std::string::npos) << "a page was opened";
    EXPECT_EQ(log.find("installer started"), std::string::npos) << log;
}

const Row kRows[] = {
    // Every window of the program, posted: the login road.
    {"LoginOffer", false, Box::Offer, Targets::Every, Delivery::Posted},
    {"LoginAutoOffer", false, Box::AutoOffer, Targets::Every, Delivery::Posted},
    {"LoginFoundPackage", false, Box::FoundPackage, Targets::Every, Delivery::Posted},
    {"LoginInstallNow", false, Box::InstallNow, Targets::Every, Delivery::Posted},
    {"LoginRefused", false, Box::Refused, Targets::Every, Delivery::Posted},
    {"LoginEmpty", false, Box::Empty, Targets::Every, Delivery::Posted},
    {"LoginRegister", false, Box::Register, Targets::Every, Delivery::Posted},
    // The same on the lesson window's road (the login window hidden).
    {"LessonsOffer", true, Box::Offer, Targets::Every, Delivery::Posted},
    {"LessonsAutoOffer", true, Box::AutoOffer, Targets::Every, Delivery::Posted},
    {"LessonsFoundPackage", true, Box::FoundPackage, Targets::Every, Delivery::Posted},
    {"LessonsInstallNow", true, Box::InstallNow, Targets::Every, Delivery::Posted},
    {"LessonsRefused", true, Box::Refused, Targets::Every, Delivery::Posted},
    // One window, by the other roads a close takes.
    {"LessonsOfferHiddenLoginPosted", true, Box::Offer, Targets::Login, Delivery::Posted},
    {"LessonsFoundPackageHiddenLoginSent", true, Box::FoundPackage, Targets::Login, Delivery::Sent},
    {"LessonsInstallNowHiddenLoginSystemClose", true, Box::InstallNow, Targets::Login, Delivery::SystemClose},
    {"LessonsAutoOfferLessonsPosted", true, Box::AutoOffer, Targets::Lessons, Delivery::Posted},
    {"LessonsRefusedLessonsSystemClose", true, Box::Refused, Targets::Lessons, Delivery::SystemClose},
    {"LessonsOfferEverySent", true, Box::Offer, Targets::Every, Delivery::Sent},
    {"LoginAutoOfferLoginSystemClose", false, Box::AutoOffer, Targets::Login, Delivery::SystemClose},
    {"LoginRegisterLoginSent", false, Box::Register, Targets::Login, Delivery::Sent},
};

INSTANTIATE_TEST_SUITE_P(Rows, CloseAroundBox, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
