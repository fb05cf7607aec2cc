// A second start while Brisvane runs: the box, and what each of its buttons does.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <regex>

#include <nlohmann/json.hpp>

#include "AnotherProgram.h"
#include "ProgramHarness.h"
#include "fake_servers/backend/FakeBackend.h"
#include "fake_servers/common/UnansweringHost.h"
#include "tests/support/Notepad.h"
#include "tests/ui_harness/RowName.h"

namespace {

void Press(HWND box, int id)
{
    HWND button = GetDlgItem(box, id);
    ASSERT_NE(button, nullptr) << "the box has no button " << id;
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

}  // namespace

TEST(SingleInstance, SecondStartCancelledExitsWithMinusOneAndLeavesTheFirstRunning)
{
    TempFolder firstData(L"first"), secondData(L"second");
    Program first(firstData.Path());
    ASSERT_NE(first.WaitForLoginWindow(), nullptr);

    Program second(secondData.Path());
    const HWND box = WaitForSingleInstanceQuestion(second);
    ASSERT_NE(box, nullptr) << "the second start showed no box";
    // Translated texts, not their placeholders.
    EXPECT_EQ(TextOf(box).find(L"%["), std::wstring::npos) << Narrow(TextOf(box));
    EXPECT_FALSE(SystemBoxMessage(box).empty());
    EXPECT_EQ(SystemBoxMessage(box).find(L"%["), std::wstring::npos) << Narrow(SystemBoxMessage(box));
    EXPECT_NE(GetDlgItem(box, IDOK), nullptr);

    // Answered where it shows: the click through the X server waits until the screen
    // shows the question at Cancel, so the question came up in front.
    ASSERT_TRUE(XClickWindow(GetDlgItem(box, IDCANCEL)));
    EXPECT_EQ(second.WaitForExit(60000), static_cast<DWORD>(-1)) << "the click at Cancel did not reach the question";
    EXPECT_EQ(second.FindWindowOf(nullptr, L"翠岭星桥登录"), nullptr);

    EXPECT_TRUE(first.Running());
    const HWND login = first.FindWindowOf(nullptr, L"翠岭星桥登录");
    EXPECT_NE(login, nullptr);
    // The user kept the running instance: its login window has the keyboard, as after a box.
    if (login) {
        EXPECT_TRUE(WaitForTheKeyboardIn(login, "the running instance's login window"))
            << "the second start's log:\n" << ReadAll(FindLogFile(secondData));
    }
    EXPECT_EQ(first.CloseAndWait(), 0u);
}

namespace {

// The back end offers no update: the running instance asks nothing of its own.
void OfferNoUpdate(fake_backend::FakeBackend& backend)
{
    const nlohmann::json noUpdate = {{"code", 0},
                                     {"msg", "success"},
                                     {"data", {{"app", {{"version", "1.22.11071"}, {"updatetype", 0}}}}}};
    backend.SetScenario("appupdate", fake_backend::Scenario::Json(noUpdate));
}

// A running instance and a second start that asks about it. The running instance
// remembers a meeting: its login window holds the number and the name, and Return there
// joins it.
struct TwoStarts {
    TempFolder firstData{L"first"};
    TempFolder secondData{L"second"};
    std::unique_ptr<Program> first;
    std::unique_ptr<Program> second;
    HWND login = nullptr;  // the running instance's
    HWND box = nullptr;    // the second start's question

    std::string SecondLog() const { return ReadAll(FindLogFile(secondData)); }
};

// The settings of a program that remembers a meeting and talks to `backend`.
void RememberAMeeting(const fake_backend::FakeBackend& backend, const TempFolder& appData)
{
    const std::wstring data = DataDir(appData);
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, data.c_str(), nullptr), ERROR_SUCCESS);
    const nlohmann::json remembered = {{"history", nlohmann::json::array({nlohmann::json::array({"861234567", "Ada"})})},
                                       {"disname", "Ada"},
                                       {"debug", 1},
                                       {"BackendTestHost", backend.HostSetting()},
                                       {"WebHost", backend.HostSetting()},
                                       {"UpdateTestHost", backend.HostSetting()},
                                       {"version", "1.22.11071"}};
    ASSERT_TRUE(WriteAll(data + L"\\cfg.json", remembered.dump() + "\r\n"));
}

// Starts the program of `appData` until its login window is done loading (ready to
// join); that window. A step that did not come fails the running test.
void StartUntilDoneLoading(const TempFolder& appData, std::unique_ptr<Program>& program, HWND* login)
{
    program = std::make_unique<Program>(appData.Path());
    *login = program->WaitForLoginWindow(60000);
    ASSERT_NE(*login, nullptr) << "the start showed no login window (its exit code " << program->WaitForExit(0)
                               << "); its log:\n"
                               << ReadAll(FindLogFile(appData));
    std::string seen;
    ASSERT_TRUE(WaitFor([&] {
        const std::string log = ReadAll(FindLogFile(appData));
        const std::string mark = "LoginUI::setLoadStatus(bool) ";
        const size_t last = log.rfind(mark);
        seen = last == std::string::npos ? "no loading state yet" : log.substr(last, mark.size() + 1);
        return last != std::string::npos && log.compare(last + mark.size(), 1, "0") == 0;
    }, 60000)) << "the login window never ended its loading state (its last: " << seen << ")";
}

// Starts both: the first until its login window is done loading, the second until its
// question shows over that window. A step that did not come fails the running test.
void StartTwo(const fake_backend::FakeBackend& backend, TwoStarts& starts)
{
    RememberAMeeting(backend, starts.firstData);
    if (testing::Test::HasFatalFailure())
        return;
    StartUntilDoneLoading(starts.firstData, starts.first, &starts.login);
    if (testing::Test::HasFatalFailure())
        return;

    starts.second = std::make_unique<Program>(starts.secondData.Path());
    starts.box = WaitForSingleInstanceQuestion(*starts.second, 60000);
    ASSERT_NE(starts.box, nullptr) << "the second start showed no box";
    const std::wstring text = SystemBoxMessage(starts.box);
    ASSERT_TRUE(text == L"The program is already running. End it and start again?" ||
                text == L"程序已在运行，是否结束它并重新启动？")
        << "not the single-instance question: " << Narrow(text);
    RECT boxRect = {}, loginRect = {};
    ASSERT_TRUE(GetWindowRect(starts.box, &boxRect) && GetWindowRect(starts.login, &loginRect));
    const POINT centre = {(boxRect.left + boxRect.right) / 2, (boxRect.top + boxRect.bottom) / 2};
    ASSERT_TRUE(PtInRect(&loginRect, centre)) << "the login window does not lie under the question";
}

// Waits until the question holds the keyboard, in Wine's windows and in the X server,
// once the running instance has done what was asked of it, its requests to the X server
// included: a request of the running instance sent late gives the X keyboard to its
// window, and one that lands between the press and the release of a click at Cancel
// loses the click, as it would a person's. What the running instance was asked came to
// its thread as a sent message; two more sent behind it are answered once it has handled
// it, and the thread sends its requests to the X server when it next waits for input,
// which another round of two makes it do before the second of two checks in a row.
void ExpectTheQuestionHoldsTheKeyboard(const TwoStarts& starts)
{
    HWND xKeyboard = nullptr;
    int checksInARow = 0;
    EXPECT_TRUE(WaitFor([&] {
        for (int i = 0; i < 2; ++i)
            SendMessageTimeoutW(starts.login, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
        xKeyboard = XFocusWindow();
        checksInARow = xKeyboard == starts.box && GetForegroundWindow() == starts.box ? checksInARow + 1 : 0;
        return checksInARow == 2;
    }, 60000)) << "the question " << DescribeWindow(starts.box) << " never held the keyboard (the X keyboard is at "
               << DescribeWindow(xKeyboard) << "; in front: " << DescribeWindow(GetForegroundWindow())
               << ")\nthe second start's log:\n"
               << starts.SecondLog();
}

struct InFrontCase {
    const char* row;  // the row's name
    const char* answer;
    bool byReturn;          // else by a click at Cancel
    bool thenToTheDesktop;  // the desktop window takes the keyboard from the question
    bool clicked;           // the user clicks the login window (else it is activated)
};

void PrintTo(const InFrontCase& c, std::ostream* out)
{
    *out << (c.clicked ? "the login window clicked" : "the login window activated") << ", answered by " << c.answer;
}

class TheQuestionStaysInFront : public testing::TestWithParam<InFrontCase> {};

}  // namespace

// While the second start asks, the running instance's login window is activated by
// another program (as its own late first showing would activate it), or clicked by the
// user beside the question: it must neither hide the question (the second start would
// wait for an answer nobody sees) nor take the keyboard. The running instance refuses
// the activation while a start asks (under Wine, an activation would also ask the X
// server for its keyboard, in a race with the question's own request), and the question,
// which sees nobody in front, takes the keyboard back. The question is answered then
// through the X server, by a click at its Cancel (which lands on whatever the screen
// shows there) or by Return: the question starts on Cancel, and the first instance,
// whose login window holds a remembered meeting that Return there would join, does not
// get the key. One case makes the desktop the foreground window at once after the
// question took the keyboard back, the X keyboard staying with the question: nobody
// holds the keyboard, and the question takes it again.
TEST_P(TheQuestionStaysInFront, WhenTheOtherInstancesWindowIsActivated)
{
    const InFrontCase& c = GetParam();
    fake_backend::FakeBackend backend;
    ASSERT_TRUE(backend.Start());
    OfferNoUpdate(backend);
    TwoStarts starts;
    StartTwo(backend, starts);
    if (HasFatalFailure())
        return;
    Program& first = *starts.first;
    Program& second = *starts.second;
    const HWND box = starts.box;
    const HWND login = starts.login;

    // The first's window is raised and activated by another program, or clicked by the
    // user beside the question, at its bottom left corner, where nothing of it answers
    // a click.
    if (c.clicked) {
        RECT r = {};
        ASSERT_TRUE(GetWindowRect(login, &r));
        ASSERT_TRUE(XClick({r.left + 20, r.bottom - 30}));
    } else {
        SetWindowPos(login, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        ASSERT_TRUE(SetForegroundWindow(login));
    }
    // The running instance refused the activation: a start asks.
    const std::string refused = "a later start asks whether to end this instance: activation refused";
    EXPECT_TRUE(WaitFor([&] { return ReadAll(FindLogFile(starts.firstData)).find(refused) != std::string::npos; },
                        60000))
        << "the running instance never said \"" << refused << "\"; its log:\n"
        << ReadAll(FindLogFile(starts.firstData));
    const auto takesTheKeyboardBack = [&](const std::string& from) {
        HWND front = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            front = GetForegroundWindow();
            return front == box;
        }, 60000)) << "the question did not take the keyboard back from " << from << " (the question "
                   << DescribeWindow(box) << "); in front at the end: " << DescribeWindow(front)
                   << "\nthe second start's log:\n"
                   << starts.SecondLog();
    };
    takesTheKeyboardBack("the login window " + DescribeWindow(login));
    if (c.thenToTheDesktop) {
        ASSERT_TRUE(SetForegroundWindow(GetDesktopWindow()));
        takesTheKeyboardBack("the desktop window " + DescribeWindow(GetDesktopWindow()));
    }
    ExpectTheQuestionHoldsTheKeyboard(starts);

    const HWND cancel = GetDlgItem(box, IDCANCEL);
    RECT cancelRect = {};
    ASSERT_TRUE(GetWindowRect(cancel, &cancelRect));
    const POINT atCancel = {(cancelRect.left + cancelRect.right) / 2, (cancelRect.top + cancelRect.bottom) / 2};
    if (c.byReturn) {
        ASSERT_TRUE(XKey("Return"));
    } else {
        ASSERT_TRUE(XClickWindow(cancel));  // once the screen shows the question there
    }
    if (second.WaitForExit(60000) != static_cast<DWORD>(-1)) {
        ADD_FAILURE() << (c.byReturn ? "Return did not answer the question with Cancel"
                                     : "the click at Cancel did not answer the question")
                      << " (its exit code " << second.WaitForExit(0) << "); in front: "
                      << DescribeWindow(GetForegroundWindow()) << "; on the screen at Cancel: "
                      << DescribeXWindowAt(atCancel) << "\nthe second start's log:\n"
                      << starts.SecondLog();
    }
    EXPECT_TRUE(first.Running());
    EXPECT_EQ(first.CloseAndWait(), 0u);
    const std::string log = ReadAll(FindLogFile(starts.firstData));
    EXPECT_EQ(log.find("LoginInfo Start"), std::string::npos) << "the first instance joined its remembered meeting";
}

INSTANTIATE_TEST_SUITE_P(
    SingleInstance, TheQuestionStaysInFront,
    testing::Values(InFrontCase{"AClickAtCancel", "a click at Cancel", false, false, false},
                    InFrontCase{"Return", "Return", true, false, false},
                    InFrontCase{"ReturnAfterTheDesktopTookTheKeyboard", "Return after the desktop took the keyboard",
                                true, true, false},
                    InFrontCase{"ReturnAfterAClickOnTheLoginWindow", "Return after a click on the login window", true,
                                false, true}),
    UiTest::RowName());

// While the question stands, the user goes to another program by one of the roads a user
// takes there: straight to a plain X client (given the X keyboard as a window manager gives
// it, and clicked), through a Wine program (Notepad, clicked) on to such a client, to the X
// root, or to Wine's Notepad and no further; with one, two or three starts asking at once,
// with and without a window manager. Whatever window the keyboard left (the front
// question's, Notepad's) and whatever is in front then (nobody, once the X keyboard went to
// a window that is none of Wine's), the other program keeps the keyboard: the keys typed
// there (Tab, Space, Return, Escape, Alt+F4) reach it and no question; at a question, which
// starts on Cancel, Tab then Return would press OK and end the running instance and every
// other asking start. 3 s later the keyboard is still there and every question still
// stands. The user comes back by a click on a question, which takes the keyboard; Return
// answers it (Cancel), and the next question takes the keyboard without a click, the
// user being in the program; the last answered, the running instance's login window,
// kept, has the keyboard.
enum class Elsewhere { XClient, ThroughWine, XRoot, Notepad };
enum class Order { FrontFirst, RearFirst };
struct QuestionRoad {
    Elsewhere elsewhere;
    int askers;          // starts asking at once
    Order order;         // which question the user clicks first
    bool windowManager;  // twm on the screen
};

// What the row's parameter says, in the test's listing.
void PrintTo(const QuestionRoad& road, std::ostream* out)
{
    const char* names[] = {"straight to a plain X client", "through Notepad to a plain X client", "to the X root",
                           "to Notepad"};
    *out << names[static_cast<int>(road.elsewhere)] << ", " << road.askers << " asking"
         << (road.askers > 1 ? (road.order == Order::FrontFirst ? ", the front one answered first"
                                                                 : ", the rear one answered first")
                             : "")
         << (road.windowManager ? ", under twm" : "");
}

std::string RowName(const testing::TestParamInfo<QuestionRoad>& info)
{
    const QuestionRoad& r = info.param;
    const char* names[] = {"ToAnXClient", "ThroughAWineProgram", "ToTheXRoot", "ToNotepad"};
    std::string name = names[static_cast<int>(r.elsewhere)];
    name += "_" + std::to_string(r.askers) + (r.askers == 1 ? "Asks" : "Ask");
    if (r.askers > 1)
        name += r.order == Order::FrontFirst ? "_FrontAnsweredFirst" : "_RearAnsweredFirst";
    if (r.windowManager)
        name += "_UnderTwm";
    return name;
}

class QuestionRoads : public testing::TestWithParam<QuestionRoad> {};

TEST_P(QuestionRoads, KeysTypedInAnotherProgramNeverReachAQuestion)
{
    const QuestionRoad& road = GetParam();
    std::unique_ptr<WindowManager> manager;
    if (road.windowManager) {
        manager = std::make_unique<WindowManager>();
        ASSERT_TRUE(manager->Started());
    }
    fake_backend::FakeBackend backend;
    ASSERT_TRUE(backend.Start());
    OfferNoUpdate(backend);
    TwoStarts starts;
    StartTwo(backend, starts);
    ASSERT_FALSE(HasFatalFailure());
    // The further starts, each asking once the one before asks: the last in front.
    std::vector<TempFolder> moreData;
    moreData.reserve(2);
    std::vector<std::unique_ptr<Program>> more;
    struct Asker {
        Program* program;
        HWND box;
        const TempFolder* data;
    };
    std::vector<Asker> askers = {{starts.second.get(), starts.box, &starts.secondData}};
    for (int i = 1; i < road.askers; ++i) {
        moreData.emplace_back(L"asker");
        more.push_back(std::make_unique<Program>(moreData.back().Path()));
        const HWND box = WaitForSingleInstanceQuestion(*more.back(), 60000);
        ASSERT_NE(box, nullptr) << "start " << i + 2 << " showed no question";
        askers.push_back({more.back().get(), box, &moreData.back()});
    }
    const auto logs = [&] {
        std::string all;
        for (const Asker& a : askers)
            all += "\nthe log of the start " + std::to_string(a.program->Pid()) + ":\n" + ReadAll(FindLogFile(*a.data));
        return all + "\nthe running instance's log:\n" + ReadAll(FindLogFile(starts.firstData));
    };
    // The last start's question came in front with the keyboard, as a program just
    // started takes it (once the running instance has done what it was asked).
    {
        int checksInARow = 0;
        ASSERT_TRUE(WaitFor([&] {
            for (int i = 0; i < 2; ++i)
                SendMessageTimeoutW(starts.login, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
            const bool holds = GetForegroundWindow() == askers.back().box && XFocusWindow() == askers.back().box;
            checksInARow = holds ? checksInARow + 1 : 0;
            return checksInARow == 2;
        }, 60000)) << "the last start's question never held the keyboard; in front "
                   << DescribeWindow(GetForegroundWindow()) << logs();
    }

    // Several questions stand side by side, as the user may drag them, so that each can be
    // clicked (they come up at one place): in a row under the login window's middle, right
    // of where the other program's windows lie.
    if (askers.size() > 1) {
        int left = 450;
        for (const Asker& a : askers) {
            RECT r = {};
            ASSERT_TRUE(GetWindowRect(a.box, &r));
            const int x = left, y = 650;
            SetWindowPos(a.box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            ASSERT_TRUE(WaitFor([&] { return GetWindowRect(a.box, &r) && r.left == x && r.top == y && XViewable(a.box); }))
                << "a question did not come to " << x << ", " << y << ": it is at " << r.left << ", " << r.top;
            left = r.right + 20;
        }
    }
    // The user's hand has passed over the windows it sees (see XPassOver).
    ASSERT_TRUE(XPassOver(starts.login)) << logs();
    for (const Asker& a : askers)
        ASSERT_TRUE(XPassOver(a.box)) << logs();
    std::unique_ptr<AnotherProgram> other;
    Notepad notepad;
    if (road.elsewhere == Elsewhere::Notepad) {
        ASSERT_TRUE(notepad.Start()) << "Notepad could not be started: " << GetLastError();
        HWND window = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (window = notepad.Window()) != nullptr; }, 60000))
            << "Notepad showed no window";
        SetWindowPos(window, nullptr, 10, 300, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(WaitFor([&] {
            RECT r = {};
            return GetWindowRect(window, &r) && r.left == 10 && r.top == 300 && XViewable(window);
        })) << "Notepad did not come to its place";
        ASSERT_TRUE(XClick({210, 460}));
        ASSERT_TRUE(WaitFor([&] { return notepad.InFront() && XFocus() == XWindowOf(window); }, 60000))
            << "the click did not give Notepad the keyboard; in front: " << DescribeWindow(GetForegroundWindow())
            << logs();
        for (const char* key : {"Tab", "space", "Return", "Escape"})
            ASSERT_TRUE(XKey(key));
        std::string text;
        EXPECT_TRUE(WaitFor([&] { return (text = Narrow(notepad.Text())) == "\t \r\n"; }, 60000))
            << "the keys never reached Notepad; it holds \"" << text << "\"";
    } else {
        const RoadAway away = road.elsewhere == Elsewhere::XClient   ? RoadAway::ToAnXClient
                              : road.elsewhere == Elsewhere::XRoot   ? RoadAway::ToTheXRoot
                                                                     : RoadAway::ThroughAWineProgram;
        other = std::make_unique<AnotherProgram>(away);
        ASSERT_TRUE(other->Go()) << logs();
        ASSERT_TRUE(other->TypeKeys()) << logs();
    }
    // Whatever a question does takes one of its ticks (a tenth of a second): three
    // seconds later each has had thirty.
    Sleep(3000);
    std::string at;
    if (other) {
        EXPECT_TRUE(other->HasTheKeyboard(&at)) << "the X keyboard left " << other->Describe() << " for " << at
                                                << logs();
    } else {
        EXPECT_TRUE(notepad.InFront() && XFocus() == XWindowOf(notepad.Window()))
            << "Notepad lost the keyboard to " << DescribeWindow(GetForegroundWindow()) << logs();
    }
    for (const Asker& a : askers) {
        EXPECT_TRUE(a.program->Running() && IsWindow(a.box))
            << "the keys typed elsewhere answered the question of start " << a.program->Pid() << " (its exit code "
            << a.program->WaitForExit(0) << ")" << logs();
    }
    EXPECT_TRUE(starts.first->Running()) << "the running instance was ended" << logs();
    ASSERT_FALSE(HasFailure());

    // The user comes back: a click on a question's message gives it the keyboard, and
    // Return answers it (Cancel); then one of those left takes the keyboard without a
    // click (each sees nobody in front, and the first to take it keeps it).
    if (road.order == Order::RearFirst)
        std::swap(askers.front(), askers.back());
    ASSERT_TRUE(XClickWindow(SystemBoxMessageControl(askers.back().box)));
    while (!askers.empty()) {
        // The question that holds the keyboard, twice in a row (once the running instance has
        // done what it was asked, see ExpectTheQuestionHoldsTheKeyboard).
        size_t holder = askers.size();
        int checksInARow = 0;
        HWND front = nullptr, xKeyboard = nullptr;
        const bool held = WaitFor([&] {
            for (int i = 0; i < 2; ++i)
                SendMessageTimeoutW(starts.login, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
            front = GetForegroundWindow();
            xKeyboard = XFocusWindow();
            size_t now = askers.size();
            for (size_t i = 0; i < askers.size(); ++i)
                now = askers[i].box == front && askers[i].box == xKeyboard ? i : now;
            checksInARow = now < askers.size() && now == holder ? checksInARow + 1 : 1;
            holder = now;
            return now < askers.size() && checksInARow >= 2;
        }, 60000);
        ASSERT_TRUE(held) << (askers.size() == static_cast<size_t>(road.askers) ? "the question clicked"
                                                                                 : "no question left")
                          << " never held the keyboard: in front " << DescribeWindow(front) << ", the X keyboard at "
                          << DescribeWindow(xKeyboard) << logs();
        if (askers.size() == static_cast<size_t>(road.askers)) {
            EXPECT_EQ(holder, askers.size() - 1) << "not the question clicked holds the keyboard";
        }
        ASSERT_TRUE(XKey("Return"));
        EXPECT_EQ(askers[holder].program->WaitForExit(60000), static_cast<DWORD>(-1))
            << "Return did not answer Cancel in the question of start " << askers[holder].program->Pid() << logs();
        askers.erase(askers.begin() + static_cast<std::ptrdiff_t>(holder));
    }
    // The running instance, kept, has the keyboard in its login window, as after a box.
    EXPECT_TRUE(WaitForTheKeyboardIn(starts.login, "the running instance's login window")) << logs();
    EXPECT_EQ(starts.first->CloseAndWait(), 0u);
    const std::string log = ReadAll(FindLogFile(starts.firstData));
    EXPECT_EQ(log.find("LoginInfo Start"), std::string::npos) << "the first instance joined its remembered meeting";
}

INSTANTIATE_TEST_SUITE_P(
    SingleInstance, QuestionRoads,
    testing::Values(QuestionRoad{Elsewhere::XClient, 1, Order::FrontFirst, false},
                    QuestionRoad{Elsewhere::ThroughWine, 1, Order::FrontFirst, false},
                    QuestionRoad{Elsewhere::XRoot, 1, Order::FrontFirst, false},
                    QuestionRoad{Elsewhere::Notepad, 1, Order::FrontFirst, false},
                    QuestionRoad{Elsewhere::XClient, 1, Order::FrontFirst, true},
                    QuestionRoad{Elsewhere::ThroughWine, 1, Order::FrontFirst, true},
                    QuestionRoad{Elsewhere::XRoot, 1, Order::FrontFirst, true},
                    QuestionRoad{Elsewhere::XClient, 2, Order::FrontFirst, false},
                    QuestionRoad{Elsewhere::XClient, 2, Order::RearFirst, false},
                    QuestionRoad{Elsewhere::ThroughWine, 2, Order::FrontFirst, false},
                    QuestionRoad{Elsewhere::ThroughWine, 2, Order::RearFirst, false},
                    QuestionRoad{Elsewhere::XClient, 2, Order::RearFirst, true},
                    QuestionRoad{Elsewhere::ThroughWine, 2, Order::FrontFirst, true},
                    QuestionRoad{Elsewhere::XClient, 3, Order::FrontFirst, false},
                    QuestionRoad{Elsewhere::XClient, 3, Order::RearFirst, false},
                    QuestionRoad{Elsewhere::ThroughWine, 3, Order::FrontFirst, false},
                    QuestionRoad{Elsewhere::ThroughWine, 3, Order::RearFirst, false}),
    RowName);

// An instance that starts while a start asks (its question's mark is held here, as the
// asking start holds it), the late first showing of two starts at once: its login window
// shows without taking activation. Without a start asking, it is activated. One row each,
// each a program run of its own.
namespace {

struct AskingOrNot {
    const char* row;  // the row's name
    const char* what;
    bool asking;
};

void PrintTo(const AskingOrNot& c, std::ostream* out)
{
    *out << c.what;
}

class WhileAStartAsks : public testing::TestWithParam<AskingOrNot> {};

}  // namespace

TEST_P(WhileAStartAsks, TheRunningInstanceShowsWithoutActivation)
{
    const bool asking = GetParam().asking;
    fake_backend::FakeBackend backend;
    ASSERT_TRUE(backend.Start());
    OfferNoUpdate(backend);
    SCOPED_TRACE(GetParam().what);
    const HANDLE mark =
        asking ? CreateEventW(nullptr, TRUE, FALSE, L"D583CB83-4F32-4825-8B86-4DD3978B1FB0-question") : nullptr;
    ASSERT_TRUE(!asking || mark) << "the question's mark could not be made: " << GetLastError();
    TempFolder appData(L"running");
    RememberAMeeting(backend, appData);
    std::unique_ptr<Program> program;
    HWND login = nullptr;
    if (!HasFatalFailure())
        StartUntilDoneLoading(appData, program, &login);
    if (HasFatalFailure()) {
        if (mark)
            CloseHandle(mark);
        return;
    }
    // Its window has been shown and painted; it has answered two messages sent one
    // behind the other, so what its start-up asked for has been done.
    for (int i = 0; i < 2; ++i)
        SendMessageTimeoutW(login, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
    const std::string refused = "a later start asks whether to end this instance: activation refused";
    if (asking) {
        EXPECT_NE(GetForegroundWindow(), login) << "the login window was activated";
        EXPECT_NE(ReadAll(FindLogFile(appData)).find(refused), std::string::npos)
            << "its log does not say that it refused activation:\n"
            << ReadAll(FindLogFile(appData));
        CloseHandle(mark);
    } else {
        HWND front = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (front = GetForegroundWindow()) == login; }, 60000))
            << "the login window was never activated; in front: " << DescribeWindow(front);
        EXPECT_EQ(ReadAll(FindLogFile(appData)).find(refused), std::string::npos) << "it refused activation";
    }
    EXPECT_EQ(program->CloseAndWait(), 0u);
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, WhileAStartAsks,
                         testing::Values(AskingOrNot{"AStartAsks", "a start asks", true},
                                         AskingOrNot{"NoStartAsks", "no start asks", false}),
                         UiTest::RowName());

namespace {

enum QuestionEnd { ByCancel, ByClose, ByKill, TwoAsk };
struct EndOfAsking {
    const char* row;  // the row's name
    const char* end;
    QuestionEnd how;
};

void PrintTo(const EndOfAsking& c, std::ostream* out)
{
    *out << c.end;
}

class OnceNoStartAsks : public testing::TestWithParam<EndOfAsking> {};

}  // namespace

// The running instance refuses activation only while a start asks: once no question
// stands, whichever way it ended (Cancel; the question's close, as Alt+F4 gives it; the
// asking start ended from outside), another program's SetForegroundWindow activates its
// login window again. With two starts asking, it refuses until both have been answered.
TEST_P(OnceNoStartAsks, TheRunningInstanceTakesActivationAgain)
{
    const EndOfAsking& c = GetParam();
    fake_backend::FakeBackend backend;
    ASSERT_TRUE(backend.Start());
    OfferNoUpdate(backend);
    TwoStarts starts;
    StartTwo(backend, starts);
    if (HasFatalFailure())
        return;
    const HWND login = starts.login;
    // Asks the running instance's window to come to the front, and returns once that
    // instance has handled it (it answered two messages sent behind the request).
    const auto activate = [&] {
        SetForegroundWindow(login);
        for (int i = 0; i < 2; ++i)
            SendMessageTimeoutW(login, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
    };
    TempFolder thirdData(L"third");
    std::unique_ptr<Program> third;
    HWND thirdBox = nullptr;
    if (c.how == TwoAsk) {
        third = std::make_unique<Program>(thirdData.Path());
        thirdBox = WaitForSingleInstanceQuestion(*third, 60000);
        ASSERT_NE(thirdBox, nullptr) << "the third start showed no box";
    }
    switch (c.how) {
    case ByCancel:
    case TwoAsk:
        Press(starts.box, IDCANCEL);
        break;
    case ByClose:
        PostMessageW(starts.box, WM_CLOSE, 0, 0);
        break;
    case ByKill:
        TerminateProcess(starts.second->Process(), 9);
        break;
    }
    EXPECT_EQ(starts.second->WaitForExit(60000), c.how == ByKill ? 9u : static_cast<DWORD>(-1))
        << "the second start did not end so";
    if (c.how == TwoAsk) {
        activate();
        EXPECT_NE(GetForegroundWindow(), login) << "activated while the third start still asks";
        Press(thirdBox, IDCANCEL);
        EXPECT_EQ(third->WaitForExit(60000), static_cast<DWORD>(-1)) << "the third start did not end so";
    }
    activate();
    HWND front = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (front = GetForegroundWindow()) == login; }, 60000))
        << "the running instance's login window was not activated; in front: " << DescribeWindow(front)
        << "\nits log:\n"
        << ReadAll(FindLogFile(starts.firstData));
    EXPECT_EQ(starts.first->CloseAndWait(), 0u);
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, OnceNoStartAsks,
                         testing::Values(EndOfAsking{"Cancel", "Cancel", ByCancel},
                                         EndOfAsking{"TheQuestionsClose", "the question's close", ByClose},
                                         EndOfAsking{"TheAskingStartEnded", "the asking start ended", ByKill},
                                         EndOfAsking{"TwoStartsAskAnsweredOneAfterTheOther",
                                                     "two starts ask, answered one after the other", TwoAsk}),
                         UiTest::RowName());

TEST(SingleInstance, SecondStartConfirmedEndsTheFirstAndStartsUp)
{
    TempFolder firstData(L"first"), secondData(L"second");
    Program first(firstData.Path());
    ASSERT_NE(first.WaitForLoginWindow(), nullptr);

    Program second(secondData.Path());
    const HWND box = WaitForSingleInstanceQuestion(second);
    ASSERT_NE(box, nullptr) << "the second start showed no box";
    Press(box, IDOK);

    // The first instance is ended (not asked to close), the second goes on to its window,
    // which takes activation: no question stands any more.
    EXPECT_EQ(WaitForSingleObject(first.Process(), 30000), WAIT_OBJECT_0);
    EXPECT_EQ(first.WaitForExit(0), 1u);
    const HWND login = second.WaitForLoginWindow();
    ASSERT_NE(login, nullptr);
    HWND front = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (front = GetForegroundWindow()) == login; }, 60000))
        << "the new instance's login window was not activated; in front: " << DescribeWindow(front);
    EXPECT_TRUE(second.Running());
    EXPECT_EQ(second.CloseAndWait(), 0u);

    // A third start now finds no other instance: no box, straight to the window.
    Program third(secondData.Path());
    ASSERT_NE(third.WaitForLoginWindow(), nullptr);
    EXPECT_EQ(third.FindWindowOf(L"#32770"), nullptr);
    EXPECT_EQ(third.CloseAndWait(), 0u);
}

// A key held since before the second start's question opened (the Return that started
// the program from a shortcut, say) answers it by none of its repeats, nor by its release:
// the question waits; a new press answers it (with Cancel, where it starts), and the first
// instance runs on. One row per key, each with two starts of its own.
namespace {

struct HeldKey {
    const char* row;  // the row's name
    WORD key;
};

void PrintTo(const HeldKey& key, std::ostream* out)
{
    *out << key.row;
}

class AKeyHeldFromBeforeTheQuestion : public testing::TestWithParam<HeldKey> {};

}  // namespace

TEST_P(AKeyHeldFromBeforeTheQuestion, DoesNotAnswerIt)
{
    const WORD key = GetParam().key;
    TempFolder firstData(L"first");
    Program first(firstData.Path());
    ASSERT_NE(first.WaitForLoginWindow(), nullptr);
    {
        TempFolder secondData(L"second");
        Program second(secondData.Path());
        const HWND box = WaitForSingleInstanceQuestion(second);
        ASSERT_NE(box, nullptr) << "the second start showed no box";
        EXPECT_TRUE(HoldKeyOverBox(box, key, 25));
        EXPECT_TRUE(second.Running());
        PressKeyInBox(box, key);
        EXPECT_EQ(second.WaitForExit(60000), static_cast<DWORD>(-1)) << "the new press did not answer with Cancel";
        EXPECT_TRUE(first.Running());
    }
    EXPECT_EQ(first.CloseAndWait(), 0u);
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, AKeyHeldFromBeforeTheQuestion,
                         testing::Values(HeldKey{"Return", VK_RETURN}, HeldKey{"Space", VK_SPACE}), UiTest::RowName());

namespace {

// A data folder whose program has a request in flight when it is closed: a leftover
// crash whose log it uploads at start-up to a store that never answers, with the back
// end unanswering too.
void PrepareRequestsToNowhere(const TempFolder& appData, const UnansweringHost& nowhere)
{
    const std::wstring data = appData.Path() + L"\\Velmora";
    const std::wstring logFolder = data + L"\\log\\20261201";
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, logFolder.c_str(), nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(WriteAll(logFolder + L"\\velmora_info_20261201101010.log", "a log of a crashed run\r\n"));
    const std::string crashedLog = Narrow(appData.Path()) + "/Velmora/log/20261201/velmora_info_20261201101010.log";
    ASSERT_TRUE(WriteAll(data + L"\\log\\CrashInfo.json",
                         nlohmann::json({{"crashPath", crashedLog}, {"name", "abc"}}).dump() + "\r\n"));
    const nlohmann::json settings = {{"StoreEndpoint", nowhere.Root()},
                                     {"BackendTestHost", nowhere.HostAndPort()},
                                     {"UpdateTestHost", nowhere.HostAndPort()},
                                     {"debug", 1},
                                     {"test", 1},
                                     {"version", "1.22.11071"}};
    ASSERT_TRUE(WriteAll(data + L"\\cfg.json", settings.dump() + "\r\n"));
}

}  // namespace

TEST(SingleInstance, AStartRightAfterACloseWithRequestsInFlightWaitsForItInsteadOfAsking)
{
    UnansweringHost nowhere;
    TempFolder appData(L"closing");
    PrepareRequestsToNowhere(appData, nowhere);

    Program first(appData.Path());
    ASSERT_TRUE(first.Close());
    // The close is under way once the window has gone: until the first has taken its close
    // message it still runs (it may be busy a moment after its first paint), and a start
    // then rightly asks about it.
    ASSERT_TRUE(WaitFor([&] { return first.FindWindowOf(nullptr, L"翠岭星桥登录") == nullptr; }, 30000));
    Program second(appData.Path());

    // The second start meets no box: it waits for the first to end, then starts up.
    bool boxShown = false;
    EXPECT_TRUE(WaitFor([&] {
        boxShown = boxShown || second.FindWindowOf(L"#32770") != nullptr;
        return second.FindWindowOf(nullptr, L"翠岭星桥登录") != nullptr || !second.Running();
    }, 60000));
    EXPECT_FALSE(boxShown) << "the second start asked about an instance that was closing";
    // The first ended cleanly before the second went on.
    EXPECT_EQ(first.WaitForExit(0), 0u);
    ASSERT_TRUE(second.Running());
    EXPECT_EQ(second.CloseAndWait(), 0u);
}

namespace {

// Closes `program` (its data folder has requests in flight) and waits until it is
// closing: its window is gone and the mark that tells new starts to wait for it
// exists. False when it ended before (no wait of a new start to test then).
bool CloseUntilClosing(Program& program)
{
    if (!program.Close())
        return false;
    WaitFor([&] {
        if (program.FindWindowOf(nullptr, L"翠岭星桥登录") != nullptr)
            return !program.Running();
        HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, L"D583CB83-4F32-4825-8B86-4DD3978B1FB0-closing");
        if (mark)
            CloseHandle(mark);
        return mark != nullptr || !program.Running();
    });
    return program.Running();
}

// Every log file of the runs in `appData` so far.
std::vector<std::wstring> LogFiles(const TempFolder& appData)
{
    std::vector<std::wstring> found;
    const std::wstring logDir = DataDir(appData) + L"\\log";
    for (const std::wstring& folder : ListNames(logDir)) {
        for (const std::wstring& file : ListNames(logDir + L"\\" + folder)) {
            if (std::regex_match(Narrow(file), std::regex("velmora_info_\\d{14}\\.log")))
                found.push_back(logDir + L"\\" + folder + L"\\" + file);
        }
    }
    return found;
}

// A path as the stores hold it, in one form for comparing.
std::wstring Normalized(std::wstring path)
{
    std::replace(path.begin(), path.end(), L'/', L'\\');
    CharLowerBuffW(&path[0], static_cast<DWORD>(path.size()));
    return path;
}

std::string StoredText(const std::wstring& file, const char* key)
{
    try {
        const nlohmann::json document = nlohmann::json::parse(ReadAll(file));
        return document.value(key, std::string());
    } catch (const std::exception&) {
        return std::string();
    }
}

// What a start ended up as: its login window, the single-instance box, or its end.
enum class Outcome { Pending, LoginWindow, Box, Ended };

Outcome OutcomeOf(Program& program)
{
    if (!program.Running())
        return Outcome::Ended;
    const HWND login = program.FindWindowOf(nullptr, L"翠岭星桥登录");
    if (login && IsWindowVisible(login))
        return Outcome::LoginWindow;
    const HWND box = program.FindWindowOf(L"#32770");
    if (box && IsWindowVisible(box) && GetDlgItem(box, IDCANCEL))
        return Outcome::Box;
    return Outcome::Pending;
}

}  // namespace

TEST(SingleInstance, AStartThatWaitedForAClosingInstanceRecordsItsOwnLogForTheCrashReport)
{
    UnansweringHost nowhere;
    TempFolder appData(L"waitedlog");
    PrepareRequestsToNowhere(appData, nowhere);

    Program first(appData.Path());
    ASSERT_TRUE(CloseUntilClosing(first)) << "the first instance ended before a new start could wait for it";
    // The first run's log is named by its start to the second, like the second's may be:
    // the new file is the one that was not there before.
    // Logs are named by the second a run starts in: the second start waits for the next one.
    const std::vector<std::wstring> before = LogFiles(appData);
    const std::string firstStamp = LocalStamp("");
    ASSERT_TRUE(WaitFor([&] { return LocalStamp("") > firstStamp; }, 3000));
    Program second(appData.Path());
    ASSERT_NE(second.WaitForLoginWindow(60000), nullptr);
    ASSERT_TRUE(second.Running());
    EXPECT_EQ(first.WaitForExit(0), 0u);

    std::vector<std::wstring> logs;
    for (const std::wstring& file : LogFiles(appData)) {
        if (std::find(before.begin(), before.end(), file) == before.end())
            logs.push_back(file);
    }
    ASSERT_EQ(logs.size(), 1u) << "the second start's log file";
    const std::wstring expected = Normalized(logs[0]);
    const std::wstring settings = DataDir(appData) + L"\\cfg.json";
    const std::wstring crashInfo = DataDir(appData) + L"\\log\\CrashInfo.json";
    // Polled: the crash record may be written a moment after the window shows.
    EXPECT_TRUE(WaitFor([&] {
        return Normalized(Widen(StoredText(settings, "LogPath"))) == expected &&
               Normalized(Widen(StoredText(crashInfo, "crashPath"))) == expected;
    }, 10000)) << "LogPath \"" << StoredText(settings, "LogPath") << "\", crashPath \""
               << StoredText(crashInfo, "crashPath") << "\", expected " << Narrow(logs[0]);
    EXPECT_EQ(second.CloseAndWait(), 0u);
}

namespace {

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The runs that the log files in `appData` tell of, by their lines: each run's start and
// clean stop, and the starts that took the run before for a crash. A run appends to the
// file named by the second it starts in, so two runs may share one file.
struct RunsLogged {
    size_t starts = 0;
    size_t stops = 0;
    size_t unclean = 0;
    std::string files;  // their names, for failure messages
};

RunsLogged RunsIn(const TempFolder& appData)
{
    RunsLogged runs;
    for (const std::wstring& file : LogFiles(appData)) {
        const std::string log = ReadAll(file);
        runs.starts += Occurrences(log, "##START_APP##");
        runs.stops += Occurrences(log, "##STOP_APP##");
        runs.unclean += Occurrences(log, "previous run ended uncleanly");
        runs.files += "\n" + Narrow(file);
    }
    return runs;
}

}  // namespace

// The login window goes as soon as its close is accepted, and the process ends some
// time later (the window's destruction with the meeting SDK's clean-up, seconds here
// as with the vendor's, then the clean-ups and the kernel's stop). A start a moment
// after the window went waits for that end: no box, which would end the closing
// instance and have its normal close reported as a crash.
TEST(SingleInstance, AStartJustAfterTheWindowWentWaitsForTheCloseAndReportsNoCrash)
{
    TempFolder appData(L"restart");
    Program first(appData.Path(), {L"BRISVANE_SDK_SCENARIO=CleanUpMs=3000"});
    const HWND window = first.WaitForLoginWindow();
    ASSERT_NE(window, nullptr);
    // Closed once the SDK has started (the window's loading state is over), so that the
    // window's destruction cleans it up.
    ASSERT_TRUE(WaitFor([&] {
        const std::string log = ReadAll(FindLogFile(appData));
        const std::string mark = "LoginUI::setLoadStatus(bool) ";
        const size_t last = log.rfind(mark);
        return last != std::string::npos && log.compare(last + mark.size(), 1, "0") == 0;
    })) << "the login window never ended its loading state";
    ASSERT_TRUE(first.Close());
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); }, 30000));
    Sleep(200);
    Program second(appData.Path());

    // A box here is a fault: the test fails on it and leaves it unanswered.
    Outcome outcome = Outcome::Pending;
    EXPECT_TRUE(WaitFor([&] { return (outcome = OutcomeOf(second)) != Outcome::Pending; }, 60000));
    ASSERT_NE(outcome, Outcome::Box) << "the start asked about an instance that was closing: "
                                     << Narrow(SystemBoxMessage(second.FindWindowOf(L"#32770")));
    EXPECT_EQ(first.WaitForExit(60000), 0u) << "the closing instance did not end by itself";
    ASSERT_TRUE(second.Running());
    EXPECT_EQ(second.CloseAndWait(), 0u);
    // Two runs, each from its start to its clean stop, and neither taken for a crash: in
    // two log files, or in one when both started within the same second.
    const RunsLogged runs = RunsIn(appData);
    EXPECT_EQ(runs.starts, 2u) << runs.files;
    EXPECT_EQ(runs.stops, 2u) << runs.files;
    EXPECT_EQ(runs.unclean, 0u) << runs.files;
}

TEST(SingleInstance, TwoStartsDuringOneCloseEndWithExactlyOneRunningInstance)
{
    UnansweringHost nowhere;
    TempFolder appData(L"twostarts");
    PrepareRequestsToNowhere(appData, nowhere);

    Program first(appData.Path());
    ASSERT_TRUE(CloseUntilClosing(first)) << "the first instance ended before the new starts could wait for it";
    Program second(appData.Path());
    Program third(appData.Path());
    Program* starts[] = {&second, &third};

    // Each start ends up with its login window, the box, or its end.
    Outcome outcomes[2] = {};
    EXPECT_TRUE(WaitFor([&] {
        for (int i = 0; i < 2; ++i)
            outcomes[i] = OutcomeOf(*starts[i]);
        return outcomes[0] != Outcome::Pending && outcomes[1] != Outcome::Pending;
    }, 90000));
    int loginWindows = 0;
    for (int i = 0; i < 2; ++i) {
        if (outcomes[i] == Outcome::LoginWindow)
            ++loginWindows;
        if (outcomes[i] == Outcome::Box) {
            Press(WaitForSingleInstanceQuestion(*starts[i]), IDCANCEL);
            EXPECT_EQ(starts[i]->WaitForExit(), static_cast<DWORD>(-1));
        }
    }
    EXPECT_EQ(loginWindows, 1);
    EXPECT_EQ(first.WaitForExit(0), 0u);
    for (Program* start : starts) {
        if (start->Running()) {
            EXPECT_EQ(start->CloseAndWait(), 0u);
        }
    }
}

TEST(Shutdown, ClosingWithRequestsToAnUnansweringHostEndsTheProcessWithinSeconds)
{
    UnansweringHost nowhere;
    TempFolder appData(L"closingalone");
    PrepareRequestsToNowhere(appData, nowhere);

    Program program(appData.Path());
    ASSERT_TRUE(program.Close());
    EXPECT_EQ(program.WaitForExit(20000), 0u) << "the process outlived its close by more than a few seconds";
}
