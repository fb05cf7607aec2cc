// The roads by which the user comes back to the program after a visit to another one,
// with the real Brisvane.exe against the fake back end and real input through the X
// server of the test's screen. Each test is one start of the program and one window the
// user comes back to (the login window, the meeting window, the lesson window after a
// phone sign-in, an update question that arrived while the user was away), under one
// desktop (no window manager, openbox or twm, the program's windows then managed by it as
// Wine does by default). The user goes to a plain X client and comes back by each road
// of that desktop in turn; each road's result is said on its own: the window is in front
// with the display's keyboard, what the user types lands there, and the program's log
// says the user is back. A box that arrived while the user was away (an update question,
// a join's refusal) waits with its owner disabled: a click on that owner brings the box in
// front with the keyboard, as on Windows. At the end a box that the program shows takes
// the keyboard, as when the user never left.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "fake_servers/backend/FakeBackend.h"
#include "tests/program/AnotherProgram.h"
#include "tests/program/ProgramHarness.h"
#include "tests/road/RoadDriver.h"
#include "utils/Utility.h"

namespace {

using namespace Road;

constexpr int kBoundMs = 60000;
// The switcher's window: the screen's bottom left corner, where no window of the program
// lies (they are centred on the 1920 x 1080 screen), nor the X client (its top left).
constexpr RECT kSwitcherPlace = {10, 800, 210, 900};
constexpr unsigned long long kPointerRoot = 1;  // the X focus given to the window under the pointer

enum class RoadBack {
    Click,          // a click in the window (where the user works in it)
    Activated,      // another Windows program's SetForegroundWindow (a taskbar, Alt+Tab on Windows)
    Switched,       // another Windows program's SwitchToThisWindow (the Windows taskbar's way)
    Switcher,       // a switcher window the user clicks (it takes the foreground), which activates it
    TitleBar,       // a click on the window manager's title bar of the window
    AltTab,         // the window manager's Alt+Tab
    Wmctrl,         // an X taskbar's activation (wmctrl -a: _NET_ACTIVE_WINDOW)
    Pointer,        // the pointer moved onto the window (twm gives it the keyboard)
    OwnerClick,     // a click on the window that the box which arrived disabled (its owner)
};

enum class Target {
    Login,           // the login window, its number edit holding the keyboard
    Meeting,         // the meeting window in a meeting
    Lesson,          // the lesson window after a phone sign-in
    UpdateQuestion,  // the update offer, arrived while the user was away
    RefusedJoin,     // the program's own box that refuses a join, arrived while the user was away
};

const char* NameOf(RoadBack road)
{
    switch (road) {
    case RoadBack::Click: return "a click in the window";
    case RoadBack::Activated: return "another program's SetForegroundWindow";
    case RoadBack::Switched: return "another program's SwitchToThisWindow";
    case RoadBack::Switcher: return "a switcher the user clicked, which activates the window";
    case RoadBack::TitleBar: return "a click on the window manager's title bar";
    case RoadBack::AltTab: return "Alt+Tab";
    case RoadBack::Wmctrl: return "wmctrl -a (an X taskbar)";
    case RoadBack::Pointer: return "the pointer onto the window (the keyboard follows the pointer)";
    case RoadBack::OwnerClick: return "a click on the box's owner, which the box disabled";
    }
    return "";
}

const char* NameOf(Target target)
{
    switch (target) {
    case Target::Login: return "Login";
    case Target::Meeting: return "Meeting";
    case Target::Lesson: return "Lesson";
    case Target::UpdateQuestion: return "UpdateQuestion";
    case Target::RefusedJoin: return "RefusedJoin";
    }
    return "";
}

std::vector<RoadBack> RoadsOf(Desktop desktop, Target target)
{
    switch (desktop) {
    case Desktop::None:
        if (target == Target::UpdateQuestion)
            return {RoadBack::Activated, RoadBack::Switched, RoadBack::Switcher, RoadBack::Click,
                    RoadBack::OwnerClick};
        if (target == Target::RefusedJoin)
            return {RoadBack::Activated, RoadBack::OwnerClick};
        return {RoadBack::Activated, RoadBack::Switched, RoadBack::Switcher, RoadBack::Click};
    case Desktop::Openbox:
        // The program's windows have no frame of the window manager's but the system box's.
        if (target == Target::UpdateQuestion)
            return {RoadBack::AltTab, RoadBack::Wmctrl, RoadBack::TitleBar, RoadBack::Click, RoadBack::OwnerClick};
        if (target == Target::RefusedJoin)
            return {RoadBack::Wmctrl, RoadBack::OwnerClick};
        return {RoadBack::AltTab, RoadBack::Wmctrl, RoadBack::Click};
    case Desktop::Twm:
        // The pointer passes over the owner on its way to the click, and twm gives the
        // owner the keyboard first.
        if (target == Target::UpdateQuestion || target == Target::RefusedJoin)
            return {RoadBack::OwnerClick};
        return {RoadBack::Pointer};
    }
    return {};
}

// Whether the road's target is the box that arrived (else its owner, the login window).
bool BoxTarget(Target target)
{
    return target == Target::UpdateQuestion || target == Target::RefusedJoin;
}

struct Row {
    Target target;
    Desktop desktop;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << NameOf(row.target) << " under " << NameOf(row.desktop);
}

std::string RowName(const testing::TestParamInfo<Row>& info)
{
    return std::string(NameOf(info.param.target)) + "_" + NameOf(info.param.desktop);
}

// A switcher of another Windows program: a small window on a thread of this process,
// which the user clicks (it takes the foreground, as any program the user clicks) and
// which then activates the window it is told, as a task switcher does.
class Switcher {
public:
    Switcher()
    {
        m_thread = std::thread([this] { Run(); });
        WaitFor([this] { return m_window.load() != nullptr || m_failed.load(); }, kBoundMs);
    }
    ~Switcher()
    {
        if (HWND window = m_window.load())
            PostMessageW(window, WM_CLOSE, 0, 0);
        if (m_thread.joinable())
            m_thread.join();
    }
    Switcher(const Switcher&) = delete;
    Switcher& operator=(const Switcher&) = delete;

    HWND Window() const { return m_window.load(); }
    // Activates `target` from the switcher's thread; SetForegroundWindow's answer.
    bool Activate(HWND target)
    {
        const HWND window = m_window.load();
        return window && SendMessageW(window, kActivate, 0, reinterpret_cast<LPARAM>(target)) != 0;
    }

private:
    static constexpr UINT kActivate = WM_APP + 1;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kActivate)
            return SetForegroundWindow(reinterpret_cast<HWND>(lParam)) ? 1 : 0;
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void Run()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1);
        wc.lpszClassName = L"RoadsBackSwitcher";
        RegisterClassW(&wc);
        const RECT& r = kSwitcherPlace;
        const HWND window = CreateWindowExW(0, wc.lpszClassName, L"Switcher", WS_POPUP | WS_VISIBLE, r.left, r.top,
                                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance,
                                            nullptr);
        if (!window) {
            m_failed = true;
            return;
        }
        m_window = window;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        m_window = nullptr;
    }

    std::atomic<HWND> m_window{nullptr};
    std::atomic<bool> m_failed{false};
    std::thread m_thread;
};

class RoadsBack : public testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        QuietCrashes();
        ASSERT_TRUE(fakes.Start()) << "the fakes did not start";
        appData = std::make_unique<TempFolder>(L"roads_back");
        WriteSettings(*appData, fakes);
        desktop = std::make_unique<DesktopOf>(GetParam().desktop);
        ASSERT_TRUE(desktop->Started());
    }
    void TearDown() override
    {
        fakes.backend.ReleaseHolds();
        if (program && program->Running())
            program->CloseAndWait();
        program.reset();
        other.reset();
        switcher.reset();
        desktop.reset();
        appData.reset();
    }

    std::string Log() const { return appData ? ReadAll(FindLogFile(*appData)) : std::string(); }
    std::string Logs() const
    {
        return "\n" + (program ? DescribeWindows(*program) : std::string()) + "the program's log:\n" + Log();
    }

    // The program started, its login form usable; the user clicks into the number edit
    // to type there. The login window, or null (with the failure added).
    HWND StartWithTheKeyboardInTheNumberEdit()
    {
        program = StartBrisvane(*appData, "join=ok");
        const HWND login = program->WaitForLoginWindow(kBoundMs);
        if (!login) {
            ADD_FAILURE() << "no login window" << Logs();
            return nullptr;
        }
        LoginLayout form;
        if (!WaitFor([&] {
                form = ReadLoginLayout(login);
                return form.Found(2, 1) && form.pageOptions;
            }, kBoundMs)) {
            ADD_FAILURE() << "the login form is not usable: " << form.editTops.size() << " edits, "
                          << form.buttonTops.size() << " buttons" << Logs();
            return nullptr;
        }
        numberEdit = form.Edit(0);
        ClientToScreen(login, &numberEdit);
        // The user's hand passes over the window to the edit (Wine matches its clock to the
        // display's at the first pointer event the program takes: see XPassOver); with a
        // window manager its frame stands at the window's top edge, and the click alone passes.
        if ((GetParam().desktop == Desktop::None && !XPassOver(login)) || !XClick(numberEdit) ||
            !WaitForTheKeyboardIn(login, "the login window the user clicked")) {
            ADD_FAILURE() << Logs();
            return nullptr;
        }
        return login;
    }

    // The user goes to the plain X client; the program has seen it (its log's last word
    // on the user is that the user went).
    bool GoAway()
    {
        if (GetParam().desktop == Desktop::Twm) {
            // twm leaves the display's keyboard with the window under the pointer: the user
            // moves there and clicks into the X client (its top left part).
            if (!XClick(POINT{110, 110}))
                return false;
        } else if (!other->Go()) {
            return false;
        }
        if (!WaitFor([&] { return LastSaysTheUserAway(Log()); }, kBoundMs)) {
            ADD_FAILURE() << "the program's log never said that the user went to another program\n" << Logs();
            return false;
        }
        return true;
    }

    // Whether the display's keyboard is still where the user went: the X client, or under
    // twm the window under the pointer (twm leaves the focus at the pointer's root; the
    // pointer rests in the X client); `at` receives where it is.
    bool KeyboardStaysAway(std::string* at) const
    {
        if (GetParam().desktop == Desktop::Twm) {
            const unsigned long long focus = XFocus();
            *at = DescribeXWindow(focus);
            return focus == kPointerRoot || other->HasTheKeyboard(at);
        }
        return other->HasTheKeyboard(at);
    }

    // The user comes back to `window` by `road`; `at`: where on the screen a click or the
    // pointer lands (the window's part that the user works in).
    bool ComeBack(RoadBack road, HWND window, POINT at)
    {
        switch (road) {
        case RoadBack::Click:
        case RoadBack::OwnerClick:
            return XClick(at);
        case RoadBack::Activated:
            SetForegroundWindow(window);  // its answer aside: the state it leads to counts
            return true;
        case RoadBack::Switched:
            SwitchToThisWindow(window, TRUE);
            return true;
        case RoadBack::Switcher: {
            if (!switcher)
                switcher = std::make_unique<Switcher>();
            const HWND own = switcher->Window();
            if (!own) {
                ADD_FAILURE() << "the switcher's window could not be made";
                return false;
            }
            if (!XViewable(own) && !WaitFor([&] { return XViewable(own); }, kBoundMs)) {
                ADD_FAILURE() << "the switcher never showed";
                return false;
            }
            const POINT middle = {(kSwitcherPlace.left + kSwitcherPlace.right) / 2,
                                  (kSwitcherPlace.top + kSwitcherPlace.bottom) / 2};
            if (!XClick(middle))
                return false;
            HWND front = nullptr;
            if (!WaitFor([&] { return (front = GetForegroundWindow()) == own && XFocusWindow() == own; }, kBoundMs)) {
                ADD_FAILURE() << "the click did not give the switcher the keyboard; in front " << DescribeWindow(front)
                              << ", the X keyboard at " << DescribeXWindow(XFocus());
                return false;
            }
            switcher->Activate(window);
            return true;
        }
        case RoadBack::TitleBar: {
            // Wine counts the window manager's frame as the window's frame: its title bar
            // lies between the window's top and its client area's.
            RECT r = {};
            POINT client = {0, 0};
            GetWindowRect(window, &r);
            ClientToScreen(window, &client);
            if (client.y - r.top < 10) {
                ADD_FAILURE() << "the window has no title bar of the window manager's: its client area begins "
                              << client.y - r.top << " pixels below its top";
                return false;
            }
            return XClick(POINT{(r.left + r.right) / 2, (r.top + client.y) / 2});
        }
        case RoadBack::AltTab:
            return XKey("alt+Tab");
        case RoadBack::Pointer:
            return RunOnHost({"xdotool", "mousemove", "--sync", std::to_string(at.x), std::to_string(at.y)}) == 0;
        case RoadBack::Wmctrl: {
            char xid[32] = {};
            snprintf(xid, sizeof(xid), "0x%llx", XWindowOf(GetAncestor(window, GA_ROOT)));
            return RunOnHost({"wmctrl", "-i", "-a", xid}) == 0;
        }
        }
        return false;
    }

    // After the road: the window holds the keyboard and the log says the user is back.
    bool ExpectBack(RoadBack road, HWND window, size_t backBefore)
    {
        if (!WaitForTheKeyboardIn(window, std::string("after ") + NameOf(road) + ", " + DescribeWindow(window))) {
            ADD_FAILURE() << Logs();
            return false;
        }
        std::string log;
        if (!WaitFor([&] { return CountOf(log = Log(), kUserBack) > backBefore; }, kBoundMs)) {
            ADD_FAILURE() << "after " << NameOf(road) << " the program's log never said that the user is back\n"
                          << Logs();
            return false;
        }
        return true;
    }

    // Digits typed now land in the number edit of the login window (its native edit,
    // open while it holds the keyboard); then taken out again.
    bool ExpectTypedIntoTheNumberEdit(const std::wstring& digits)
    {
        const auto bare = [](std::wstring t) {
            t.erase(std::remove(t.begin(), t.end(), L' '), t.end());
            return t;
        };
        HWND edit = nullptr;
        if (!WaitFor([&] { return (edit = program->FindAnyWindowOf(kEditClass)) && IsWindowVisible(edit); },
                     kBoundMs)) {
            ADD_FAILURE() << "the number edit is not open" << Logs();
            return false;
        }
        const std::wstring before = bare(TextOf(edit));
        if (!XType(digits))
            return false;
        std::wstring now;
        if (!WaitFor([&] { return (now = bare(TextOf(edit))) == before + digits; }, kBoundMs)) {
            ADD_FAILURE() << "typed \"" << Narrow(digits) << "\" after \"" << Narrow(before) << "\"; the edit holds \""
                          << Narrow(now) << "\"" << Logs();
            return false;
        }
        for (size_t i = 0; i < digits.size(); ++i) {
            if (!XKey("BackSpace"))
                return false;
        }
        return true;
    }

    // A box that the program shows now (the answer to the user's "Check for updates":
    // this is the latest version) takes the keyboard at once, as when the user never left:
    // it is the window in front, and Return typed through the display answers it. (The
    // display's own keyboard may stay on its owner, of the same thread: Wine hands the
    // keys on to the window of that thread that has the keyboard.)
    void ExpectABoxTakesTheKeyboard(HWND login)
    {
        ASSERT_TRUE(ClickCheckForUpdates(*program, login)) << Logs();
        const HWND box = WaitForLoginBox(*program, ProgramTexts("is last version"), kBoundMs);
        ASSERT_NE(box, nullptr) << Logs();
        HWND front = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (front = GetForegroundWindow()) == box; }, kBoundMs))
            << "the box that came after the user's return " << DescribeWindow(box) << " never came in front: in front "
            << DescribeWindow(front) << Logs();
        ASSERT_TRUE(XKey("Return"));
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, kBoundMs))
            << "Return did not answer the box " << DescribeWindow(box) << "; the X keyboard at "
            << DescribeWindow(XFocusWindow()) << Logs();
    }

    Fakes fakes;
    std::unique_ptr<TempFolder> appData;
    std::unique_ptr<DesktopOf> desktop;
    std::unique_ptr<Program> program;
    std::unique_ptr<AnotherProgram> other;
    std::unique_ptr<Switcher> switcher;
    POINT numberEdit = {};
};

TEST_P(RoadsBack, EveryRoadBringsTheUserBackWithTheKeyboard)
{
    const Row row = GetParam();
    // The other program is there before the program starts (a window manager gives a new
    // window the keyboard).
    other = std::make_unique<AnotherProgram>(RoadAway::ToAnXClient);
    ASSERT_TRUE(other->Open());
    const HWND login = StartWithTheKeyboardInTheNumberEdit();
    ASSERT_NE(login, nullptr);

    HWND window = login;
    POINT at = numberEdit;
    if (row.target == Target::Meeting) {
        ASSERT_TRUE(JoinFromLoginWindow(*program, kMeetingNumber, L"Ada", Input::X)) << Logs();
        window = WaitForMeeting(*program, kBoundMs);
        ASSERT_NE(window, nullptr) << "no meeting" << Logs();
        ASSERT_TRUE(WaitForTheKeyboardIn(window, "the meeting window the user joined")) << Logs();
        const HWND video = VideoViewOf(window);
        ASSERT_NE(video, nullptr) << "no video view in the meeting window" << Logs();
        RECT r = {};
        GetWindowRect(video, &r);
        at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    if (row.target == Target::Lesson) {
        window = SignInByPhone(*program, login, fakes.backend);
        ASSERT_NE(window, nullptr) << Logs();
        ASSERT_TRUE(WaitForTheKeyboardIn(window, "the lesson window after the sign-in")) << Logs();
        // The title band's left part, where nothing answers a click.
        RECT r = {};
        GetWindowRect(window, &r);
        at = {r.left + 40, r.top + 15};
    }

    int digit = 0;
    for (const RoadBack road : RoadsOf(row.desktop, row.target)) {
        SCOPED_TRACE(std::string("the road back: ") + NameOf(road));
        HWND target = window;  // what the road brings back
        HWND holder = window;  // what then holds the keyboard
        if (row.target == Target::UpdateQuestion) {
            // The user's check for updates, its answer (an offer) held until the user is away.
            fake_backend::Scenario late;
            late.holdRequests = {1};
            late.holdTrickleMs = 500;
            fakes.backend.SetScenario("appupdate", late);
            const size_t heldBefore = fakes.backend.ReplyHoldsReached("appupdate");
            ASSERT_TRUE(ClickCheckForUpdates(*program, login)) << Logs();
            ASSERT_TRUE(fakes.backend.WaitForReplyHeld("appupdate", heldBefore + 1, kBoundMs))
                << "the check was not sent" << Logs();
            ASSERT_TRUE(WaitForTheKeyboardIn(login, "the login window of the check")) << Logs();
        } else if (row.target == Target::RefusedJoin) {
            // The user's join, its sign-in's refusal held until the user is away.
            fakes.backend.SetScenario("api/meeting/login",
                                      HeldReply(fake_backend::Scenario::Envelope(10009, kJoinRefusal)));
            const size_t heldBefore = fakes.backend.ReplyHoldsReached("api/meeting/login");
            ASSERT_TRUE(JoinFromLoginWindow(*program, kMeetingNumber, L"Ada", Input::X)) << Logs();
            ASSERT_TRUE(fakes.backend.WaitForReplyHeld("api/meeting/login", heldBefore + 1, kBoundMs))
                << "the join was not sent" << Logs();
        }
        ASSERT_TRUE(GoAway());
        const size_t backBefore = CountOf(Log(), kUserBack);
        if (row.target == Target::UpdateQuestion) {
            fakes.backend.ReleaseReply("appupdate");
            const HWND question = WaitForUpdateQuestion(*program, "find new version, download it now",
                                                        [this] { return Logs(); });
            ASSERT_NE(question, nullptr);
            ASSERT_TRUE(WaitFor([&] { return XViewable(question); }, kBoundMs)) << "the question never showed";
            std::string xAt;
            ASSERT_TRUE(KeyboardStaysAway(&xAt)) << "the question took the X keyboard: it is at " << xAt << Logs();
            holder = question;
            RECT r = {};
            GetWindowRect(SystemBoxMessageControl(question), &r);
            at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        } else if (row.target == Target::RefusedJoin) {
            fakes.backend.ReleaseReply("api/meeting/login");
            const HWND box = WaitForLoginBox(*program, {Widen(kJoinRefusal)}, kBoundMs);
            ASSERT_NE(box, nullptr) << "no refusal of the join" << Logs();
            ASSERT_TRUE(WaitFor([&] { return XViewable(box); }, kBoundMs)) << "the refusal never showed";
            std::string xAt;
            ASSERT_TRUE(KeyboardStaysAway(&xAt)) << "the refusal took the X keyboard: it is at " << xAt << Logs();
            holder = box;
            // Its message, in its middle.
            RECT r = {};
            GetWindowRect(box, &r);
            at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        }
        if (BoxTarget(row.target)) {
            // The box's owner is brought back by another program or clicked by the user
            // (the box comes in front with it); the box itself by the user's own hand or
            // the window manager.
            const bool byOwner = road == RoadBack::Activated || road == RoadBack::Switched ||
                                 road == RoadBack::Switcher || road == RoadBack::OwnerClick;
            target = byOwner ? login : holder;
            if (road == RoadBack::OwnerClick)
                at = EmptyCornerOf(login);
        }
        ASSERT_TRUE(ComeBack(road, target, at)) << Logs();
        if (!ExpectBack(road, holder, backBefore)) {
            // The next road still says its own result: the user comes back by clicks (two:
            // a window manager's focus may have been refused at the first).
            ASSERT_TRUE(XClick(at) && XClick(at) &&
                        WaitForTheKeyboardIn(holder, "after the clicks that follow the failed road"))
                << Logs();
        }
        if (row.target == Target::Login) {
            const std::wstring digits = {static_cast<wchar_t>(L'1' + digit % 9),
                                         static_cast<wchar_t>(L'1' + (digit + 1) % 9)};
            ++digit;
            EXPECT_TRUE(ExpectTypedIntoTheNumberEdit(digits));
        } else if (BoxTarget(row.target)) {
            // The box answers the keys typed now: Escape is the question's Cancel, Return
            // the refusal's OK.
            const char* key = row.target == Target::UpdateQuestion ? "Escape" : "Return";
            ASSERT_TRUE(XKey(key));
            EXPECT_TRUE(WaitFor([&] { return !IsWindow(holder) || !IsWindowVisible(holder); }, kBoundMs))
                << key << " did not answer the box " << DescribeWindow(holder) << Logs();
            // Its owner comes in front again (under openbox the display's keyboard then goes
            // where the window manager's own fall-back puts it: the user's next click in
            // the window, the check for updates, brings it there).
            HWND front = nullptr;
            ASSERT_TRUE(WaitFor([&] { return (front = GetForegroundWindow()) == login; }, kBoundMs))
                << "the login window did not come in front after the box: in front " << DescribeWindow(front)
                << Logs();
        }
    }
    ASSERT_FALSE(HasFatalFailure());

    if (row.desktop == Desktop::Twm && BoxTarget(row.target)) {
        // The box that held the display's keyboard has gone, and with it the keyboard (to
        // the display's root); twm gives it to the window under the pointer as the
        // pointer comes onto it: the user's hand leaves the login window and comes back.
        ASSERT_TRUE(RunOnHost({"xdotool", "mousemove", "--sync", "5", "1075"}) == 0);  // the root
        ASSERT_TRUE(ComeBack(RoadBack::Pointer, login, numberEdit));
        ASSERT_TRUE(WaitForTheKeyboardIn(login, "the login window the pointer came onto")) << Logs();
    }

    if (row.target == Target::Lesson) {
        // The user logs out: the login window comes back.
        const LessonCards cards = ReadLessonCards(window);
        ASSERT_TRUE(ClickIn(window, cards.Logout(), Input::X));
        ASSERT_NE(WaitForLoginBack(*program, kBoundMs), nullptr) << "the login window is not back" << Logs();
        ASSERT_TRUE(WaitForTheKeyboardIn(login, "the login window after the log-out")) << Logs();
    }
    if (row.target == Target::Meeting) {
        ASSERT_TRUE(XKey("alt+F4"));  // the meeting is left
        ASSERT_NE(WaitForLoginBack(*program, kBoundMs), nullptr) << "the login window is not back" << Logs();
        ASSERT_TRUE(WaitForTheKeyboardIn(login, "the login window after the meeting")) << Logs();
    }
    fakes.backend.SetScenario("appupdate", fake_backend::Scenario());
    nlohmann::json current = fakes.backend.UpdateReply();
    current["data"]["app"] = {{"version", Utility::kVersion}, {"updatetype", 0}};
    fakes.backend.SetScenario("appupdate", fake_backend::Scenario::Json(current));
    ExpectABoxTakesTheKeyboard(login);
    EXPECT_EQ(program->CloseAndWait(), 0u) << Logs();
}

std::vector<Row> AllRows()
{
    std::vector<Row> rows;
    for (const Target target :
         {Target::Login, Target::Meeting, Target::Lesson, Target::UpdateQuestion, Target::RefusedJoin}) {
        for (const Desktop desktop : {Desktop::None, Desktop::Openbox, Desktop::Twm}) {
            if (desktop == Desktop::Twm && (target == Target::Meeting || target == Target::Lesson))
                continue;  // the pointer's road is the same for every window
            rows.push_back({target, desktop});
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Roads, RoadsBack, testing::ValuesIn(AllRows()), RowName);

}  // namespace
