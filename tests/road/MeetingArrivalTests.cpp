// The windows of the sign-in, the join and the meeting that arrive while the user is in
// another program, with the real Brisvane.exe (the stand-in meeting SDK, Tallowick.exe)
// against the fake back end. Each row is one start of the program: the user walks it to
// just before the arrival by real input (clicks and keys through the X server), the
// source of the arrival held (a reply of the fake back end, the stand-in's end of the
// meeting, the count of the countdown, each let go by the test); the user goes to another
// program by one of the roads a user takes there; the test lets the source go. The
// window that arrives shows without the keyboard: the keys typed in the other program
// (Tab, Space, Return, Escape, Alt+F4; letters in a Windows program, where the user typed
// before the arrival too) stay there and answer nothing of the program, and 3 s later the
// other program still has the keyboard. The user's click on the window (its text, not a
// button) brings the keyboard to it; the user then answers it and the program is closed.
#include <windows.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/AppMessages.h"
#include "tests/program/AnotherProgram.h"
#include "tests/road/RoadDriver.h"

namespace {

using namespace Road;
using fake_backend::Scenario;

// Every wait for what a step expects; only a hang ends there.
constexpr int kBoundMs = 60000;
// The back end's words: a meeting it refuses, a phone number it does not know.
const char kNotRegistered[] = "该手机号未注册";
// The room's countdown in the meeting: 30 minutes, the reminder with 10 minutes left, no
// time-out box again after the first. The count reaches neither while a row runs: the
// test sets it where the reminder or the time-out box comes.
constexpr int kCountdownMinutes = 30;
constexpr int kRemindMinutes = 10;
// The companion's own (message-only) window, which takes the countdown's messages.
constexpr wchar_t kCompanionClass[] = L"MeetingWarpOwnWindow";
constexpr wchar_t kBoxClass[] = L"Velmora";  // the program's own boxes and the reminder band
constexpr wchar_t kBandTitle[] = L"remind";

enum class Arrival {
    RefusedJoin,         // the refusal of a join whose sign-in reply came late
    RefusedPhoneSignIn,  // the phone sign-in's refusal, its reply late
    RegisterOffer,       // the phone page's offer to register, the code request's reply late
    Meeting,             // the meeting window and its companion, the join's sign-in reply late
    MeetingEnded,        // the box of the meeting's end, the host's end held by the test
    Reminder,            // the countdown's reminder band during a share, the count set by the test
    Overrun,             // the countdown's time-out box during a share, the count set by the test
};

struct ArrivalRow {
    Arrival arrival;
    RoadAway road;
};

// Each arrival as the listing says it and as its rows are named, in the order above.
const struct {
    const char* said;
    const char* row;
} kArrivalNames[] = {
    {"the refusal of a join answered late", "RefusedJoin"},
    {"the refusal of a phone sign-in answered late", "RefusedPhoneSignIn"},
    {"the offer to register of a code request answered late", "RegisterOffer"},
    {"the meeting window and its companion of a join answered late", "Meeting"},
    {"the box of the meeting's end", "MeetingEnded"},
    {"the countdown's reminder band", "Reminder"},
    {"the countdown's time-out box", "Overrun"},
};

// What the row's parameter says, in the test's listing.
void PrintTo(const ArrivalRow& row, std::ostream* out)
{
    *out << kArrivalNames[static_cast<int>(row.arrival)].said << ", the user gone " << NameOf(row.road);
}

std::string RowName(const testing::TestParamInfo<ArrivalRow>& info)
{
    return std::string(kArrivalNames[static_cast<int>(info.param.arrival)].row) + "_" + RowNameOf(info.param.road);
}

DWORD ProcessOf(HWND window)
{
    DWORD pid = 0;
    if (window)
        GetWindowThreadProcessId(window, &pid);
    return pid;
}

class MeetingArrivals : public testing::TestWithParam<ArrivalRow> {
protected:
    void SetUp() override
    {
        QuietCrashes();
        ASSERT_TRUE(fakes.Start()) << "the fakes did not start";
        appData = std::make_unique<TempFolder>(L"meeting_arrival");
        WriteSettings(*appData, fakes);
    }
    void TearDown() override
    {
        fakes.backend.ReleaseHolds();
        program.reset();
        other.reset();
        appData.reset();
    }

    std::string Log() const { return appData ? ReadAll(FindLogFile(*appData)) : std::string(); }
    // For a failure's message: the program's windows and its log.
    std::string Logs() const
    {
        return "\n" + (program ? DescribeWindows(*program) : std::string()) + "the program's log:\n" + Log();
    }
    std::function<std::string()> LogsNow() const
    {
        return [this] { return Logs(); };
    }

    // The program started; its login window once its form is usable (the back end's key
    // reply in, the page options shown). Null (with the failure added) otherwise.
    HWND StartUntilTheFormIsUsable(const std::string& scenario)
    {
        program = StartBrisvane(*appData, scenario);
        const HWND login = program->WaitForLoginWindow(kBoundMs);
        if (!login) {
            ADD_FAILURE() << "no login window" << Logs();
            return nullptr;
        }
        const ::testing::AssertionResult usable = WaitForTheFormUsable(login);
        if (!usable) {
            ADD_FAILURE() << usable.message() << Logs();
            return nullptr;
        }
        return login;
    }

    // The user's join from the login window (number and name typed, the join clicked).
    bool Join()
    {
        if (!JoinFromLoginWindow(*program, kMeetingNumber, L"Ada", Input::X)) {
            ADD_FAILURE() << "the join could not be made" << Logs();
            return false;
        }
        return true;
    }

    // The phone page, switched to by its option above the form; its layout.
    bool OpenThePhonePage(HWND login, LoginLayout* phone)
    {
        RECT client = {};
        GetClientRect(login, &client);
        const double scale = client.right / 650.0;
        if (!ClickIn(login, POINT{static_cast<LONG>(463 * scale), static_cast<LONG>(198 * scale)}, Input::X))
            return false;
        if (!WaitFor([&] {
                *phone = ReadLoginLayout(login, 420, 520);
                return phone->Found(2, 2);
            }, kBoundMs)) {
            ADD_FAILURE() << "no phone page: " << phone->editTops.size() << " edits, " << phone->buttonTops.size()
                          << " buttons" << Logs();
            return false;
        }
        return TypeInto(*program, login, phone->Edit(0), Widen(fake_backend::kPhoneNumber), Input::X);
    }

    // The meeting entered by the user's join (the sign-in answered at once), its window
    // holding the keyboard as the join's end gives it.
    HWND JoinTheMeeting(const std::string& scenario)
    {
        const HWND login = StartUntilTheFormIsUsable(scenario);
        if (!login || !Join())
            return nullptr;
        const HWND meeting = WaitForMeeting(*program, kBoundMs);
        if (!meeting) {
            ADD_FAILURE() << "no meeting" << Logs();
            return nullptr;
        }
        return WaitForTheKeyboardIn(meeting, "the meeting window the user joined") ? meeting : nullptr;
    }

    // The meeting with the user's own share shown by the overlay.
    bool ShareInTheMeeting()
    {
        fakes.backend.SetScenario("api/meeting/login",
                                  Scenario::Patch({{"countdown", kCountdownMinutes},
                                                   {"remindTime", kRemindMinutes},
                                                   {"isOpenCountDown", 1},
                                                   {"timeOutInterval", 0}}));
        if (!JoinTheMeeting("join=ok"))
            return false;
        if (!WaitFor([] { return OverlayWindow() && OverlayListens(); }, kBoundMs)) {
            ADD_FAILURE() << "no overlay listens" << Logs();
            return false;
        }
        const ::testing::AssertionResult shared = StartOwnShare(*program);
        if (!shared) {
            ADD_FAILURE() << "the share could not be started: " << shared.message();
            return false;
        }
        if (!WaitFor(OverlayShown, kBoundMs)) {
            ADD_FAILURE() << "the overlay did not show the share" << Logs();
            return false;
        }
        return true;
    }

    // The count of the companion's countdown set to `seconds`, as the agenda window sets
    // it: the message to the companion's own window.
    bool SetTheCount(int seconds)
    {
        HWND companion = nullptr;
        for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, kCompanionClass, nullptr); w && !companion;
             w = FindWindowExW(HWND_MESSAGE, w, kCompanionClass, nullptr)) {
            if (ProcessOf(w) == program->Pid())
                companion = w;
        }
        if (!companion || !PostMessageW(companion, WM_RESET_COUNTDOWN_TIME, static_cast<WPARAM>(seconds), 0)) {
            ADD_FAILURE() << "the companion's window " << companion << " took no count (error " << GetLastError() << ")"
                          << Logs();
            return false;
        }
        return true;
    }

    // A shown window of the program of the class, saying one of `texts` (its window text);
    // null when none came.
    HWND WaitForWindowOfTheProgram(const wchar_t* className, const std::vector<std::wstring>& texts,
                                   HWND besides = nullptr)
    {
        HWND found = nullptr;
        WaitFor([&] {
            for (const std::wstring& text : texts) {
                for (HWND w = FindWindowExW(nullptr, nullptr, className, text.c_str()); w && !found;
                     w = FindWindowExW(nullptr, w, className, text.c_str())) {
                    if (w != besides && ProcessOf(w) == program->Pid() && IsWindowVisible(w))
                        found = w;
                }
            }
            return found != nullptr || !program->Running();
        }, kBoundMs);
        if (!found)
            ADD_FAILURE() << "no window of class " << Narrow(className) << " saying " << Narrow(texts.front())
                          << Logs();
        return found;
    }

    // Whether a window of the program is the foreground window (the desktop window is
    // nobody's).
    bool ProgramInFront() const { return ProcessOf(GetForegroundWindow()) == program->Pid(); }

    // The reminder band closes itself 5 s after it opens: the keys are typed while it
    // stands, and the other program is checked to keep the keyboard at once and again 3 s
    // after the band has gone (a window that took activation at the band's end would have
    // it then).
    void ExpectTheKeysStayElsewhereOfTheBand(HWND band)
    {
        ASSERT_TRUE(WaitFor([&] { return XViewable(band) || !IsWindow(band); }, kBoundMs))
            << "the band never showed on the screen" << Logs();
        ASSERT_TRUE(other->TypeKeys()) << "(the band " << DescribeWindow(band) << " had come up)" << Logs();
        std::string at;
        EXPECT_TRUE(other->HasTheKeyboard(&at)) << "the keyboard left " << other->Describe() << " for " << at
                                                << " as the band came up" << Logs();
        EXPECT_FALSE(ProgramInFront()) << "a window of the program took activation: "
                                       << DescribeWindow(GetForegroundWindow()) << Logs();
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(band); }, kBoundMs)) << "the band never closed itself" << Logs();
        Sleep(3000);
        EXPECT_TRUE(other->HasTheKeyboard(&at)) << "the keyboard left " << other->Describe() << " for " << at
                                                << " after the band closed itself" << Logs();
        EXPECT_FALSE(ProgramInFront()) << "a window of the program took activation after the band: "
                                       << DescribeWindow(GetForegroundWindow()) << Logs();
        EXPECT_TRUE(program->Running());
    }

    // The user comes back by a click on a band's text. A band opened again by the test
    // (its count set again) takes the click; one that closed itself (its 5 s) before the
    // click reached it is opened again. Once the click has brought the user back, the
    // band holds the keyboard, or, once it has closed itself, the window of the program
    // that activation went on to. The band still standing is closed by its close button.
    void ExpectAClickOnTheBandBringsTheUserBack(HWND earlier)
    {
        HWND band = nullptr;
        const std::string back = "the user is back in the program: a click on ";
        const auto clickTaken = [&] {
            const std::string log = Log();
            for (size_t at = log.find(back); at != std::string::npos; at = log.find(back, at + 1)) {
                if (log.compare(log.find('(', at), 33, "(class \"Velmora\", title \"remind\",") == 0)
                    return true;
            }
            return false;
        };
        // Its place: across the screen, 15 % of the screen's height from its top.
        const int bandTop = static_cast<int>(GetSystemMetrics(SM_CYSCREEN) * 0.15);
        const ULONGLONG start = GetTickCount64();
        while (!clickTaken()) {
            ASSERT_LT(GetTickCount64() - start, static_cast<ULONGLONG>(kBoundMs))
                << "no click on a band brought the user back" << Logs();
            ASSERT_TRUE(SetTheCount(kRemindMinutes * 60));
            band = WaitForWindowOfTheProgram(kBoxClass, {kBandTitle}, earlier);
            ASSERT_NE(band, nullptr);
            earlier = band;
            EXPECT_FALSE(ProgramInFront()) << "the band opened again took activation: "
                                           << DescribeWindow(GetForegroundWindow()) << Logs();
            // Clicked at its text once it stands at its place (it opens at the screen's top
            // and moves down as it first paints), without a look at the screen first: the
            // program's log tells whether the click reached it.
            RECT r = {};
            WaitFor([&] { return !IsWindow(band) || (GetWindowRect(band, &r) && r.top == bandTop); }, kBoundMs);
            if (!IsWindow(band))
                continue;
            ASSERT_TRUE(XClick(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
            WaitFor([&] { return clickTaken() || !IsWindow(band); }, kBoundMs);
        }
        HWND front = nullptr, xKeyboard = nullptr;
        bool stands = true;
        EXPECT_TRUE(WaitFor([&] {
            stands = IsWindow(band) != FALSE;
            front = GetForegroundWindow();
            xKeyboard = XFocusWindow();
            return stands ? front == band && xKeyboard == band
                          : ProcessOf(front) == program->Pid() && ProcessOf(xKeyboard) == program->Pid();
        }, kBoundMs)) << "after the click on the band " << DescribeWindow(band)
                      << (stands ? "" : " (closed by itself since)") << ", in front " << DescribeWindow(front)
                      << ", the X keyboard at " << DescribeWindow(xKeyboard) << Logs();
        if (!IsWindow(band))
            return;
        // Its close button floats at its right: 1780..1900 of its 1920-wide design, across
        // its height.
        RECT r = {};
        ASSERT_TRUE(GetWindowRect(band, &r));
        const POINT close = {r.left + (r.right - r.left) * 1840 / 1920, (r.top + r.bottom) / 2};
        ASSERT_TRUE(XClick(close));
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(band); }, kBoundMs)) << "the band's close did not close it";
    }

    Fakes fakes;
    std::unique_ptr<TempFolder> appData;
    std::unique_ptr<Program> program;
    std::unique_ptr<AnotherProgram> other;
};

TEST_P(MeetingArrivals, TheWindowShowsWithoutTheKeyboardUntilTheUserClicksIt)
{
    const ArrivalRow& row = GetParam();
    other = std::make_unique<AnotherProgram>(row.road);

    // The program brought to just before the arrival by the user, its source held: the
    // reply of the fake back end that the arrival comes with, or (in the meeting) the
    // stand-in's end and the countdown's count, each let go by the test.
    const char* heldRoute = nullptr;
    Scenario reply;  // the realistic one unless set
    switch (row.arrival) {
    case Arrival::RefusedJoin:
        heldRoute = "api/meeting/login";
        reply = Scenario::Envelope(10009, kJoinRefusal);
        break;
    case Arrival::RefusedPhoneSignIn:
        heldRoute = "api/meeting/mobileLogin";
        reply = Scenario::Envelope(10010, kNotRegistered);
        break;
    case Arrival::RegisterOffer:
        heldRoute = "api/sms/sendCode";
        reply = Scenario::Envelope(10010, kNotRegistered);
        break;
    case Arrival::Meeting:
        heldRoute = "api/meeting/login";
        break;
    default:
        break;
    }
    HWND meeting = nullptr;
    std::function<void()> release;
    if (heldRoute) {
        fakes.backend.SetScenario(heldRoute, HeldReply(reply));
        const HWND login = StartUntilTheFormIsUsable("join=ok");
        ASSERT_NE(login, nullptr);
        if (row.arrival == Arrival::RefusedJoin || row.arrival == Arrival::Meeting) {
            ASSERT_TRUE(Join());
        } else {
            LoginLayout phone;
            ASSERT_TRUE(OpenThePhonePage(login, &phone));
            if (row.arrival == Arrival::RefusedPhoneSignIn) {
                ASSERT_TRUE(TypeInto(*program, login, phone.Edit(1), Widen(fake_backend::kPhoneCode), Input::X));
                ASSERT_TRUE(ClickIn(login, phone.Button(1), Input::X));
            } else {
                // The code button beside the code edit.
                ASSERT_TRUE(ClickIn(login, POINT{static_cast<LONG>(525 * phone.scale),
                                                 phone.buttonTops[0] + static_cast<LONG>(30 * phone.scale)},
                                    Input::X));
            }
        }
        ASSERT_TRUE(fakes.backend.WaitForReplyHeld(heldRoute, 1, kBoundMs)) << "no request to " << heldRoute << Logs();
        release = [&] { fakes.backend.ReleaseReply(heldRoute); };
    }
    switch (row.arrival) {
    case Arrival::MeetingEnded: {
        meeting = JoinTheMeeting("join=ok;EndOnEvent=1");
        ASSERT_NE(meeting, nullptr);
        release = [&] { EndTheMeeting(*program); };
        break;
    }
    case Arrival::Reminder:
    case Arrival::Overrun: {
        ASSERT_TRUE(ShareInTheMeeting());
        meeting = WaitForMeeting(*program, kBoundMs);
        const int seconds = row.arrival == Arrival::Reminder ? kRemindMinutes * 60 : 0;
        release = [this, seconds] { ASSERT_TRUE(SetTheCount(seconds)); };
        break;
    }
    default:
        break;  // a held reply, above
    }

    // The user goes to the other program; the source is let go.
    ASSERT_TRUE(other->Go()) << Logs();
    release();
    ASSERT_FALSE(HasFatalFailure());

    // The window that arrives, and where the user's click lands on it (not a button).
    HWND arrived = nullptr;
    HWND clickAt = nullptr;
    switch (row.arrival) {
    case Arrival::RefusedJoin:
        arrived = WaitForLoginBox(*program, {Widen(kJoinRefusal)}, kBoundMs);
        break;
    case Arrival::RefusedPhoneSignIn:
        arrived = WaitForLoginBox(*program, ProgramTexts("phone code is wrong"), kBoundMs);
        break;
    case Arrival::RegisterOffer:
        arrived = WaitForLoginBox(*program, {Widen(kNotRegistered)}, kBoundMs);
        break;
    case Arrival::Meeting:
        arrived = WaitForMeeting(*program, kBoundMs);
        clickAt = arrived ? VideoViewOf(arrived) : nullptr;
        ASSERT_NE(clickAt, nullptr) << "no video view in the meeting window" << Logs();
        ASSERT_NE(program->FindAnyWindowOf(L"WebWindow"), nullptr) << "the companion's web panel is not there" << Logs();
        break;
    case Arrival::MeetingEnded:
        arrived = WaitForLoginBox(*program, ProgramTexts("meeting is ended"), kBoundMs);
        break;
    case Arrival::Reminder:
        arrived = WaitForWindowOfTheProgram(kBoxClass, {kBandTitle});
        break;
    case Arrival::Overrun:
        arrived = WaitForWindowOfTheProgram(kBoxClass, ProgramTexts("please note that you have timed out"));
        break;
    }
    ASSERT_NE(arrived, nullptr) << "nothing arrived" << Logs();
    if (!clickAt)
        clickAt = arrived;  // a box's middle: its text

    if (row.arrival == Arrival::Reminder) {
        ExpectTheKeysStayElsewhereOfTheBand(arrived);
        ASSERT_FALSE(HasFatalFailure());
        ExpectAClickOnTheBandBringsTheUserBack(arrived);
    } else {
        ASSERT_TRUE(ExpectTheKeysStayElsewhere(*other, *program, arrived, LogsNow()));
        ASSERT_TRUE(ExpectAClickGivesTheKeyboard(arrived, clickAt, LogsNow()));
    }
    ASSERT_FALSE(HasFatalFailure());

    // The user answers what arrived and the program is closed.
    switch (row.arrival) {
    case Arrival::RefusedJoin:
    case Arrival::RefusedPhoneSignIn:
    case Arrival::RegisterOffer:
    case Arrival::MeetingEnded:
    case Arrival::Overrun:
        // Cancel of the offer to register (Escape); OK of a box with one button by Return,
        // its default button, as in a box shown with the keyboard (the click on the text
        // took the keyboard from the button).
        if (row.arrival == Arrival::RegisterOffer)
            ASSERT_TRUE(XKey("Escape"));
        else
            ASSERT_TRUE(XKey("Return"));
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(arrived) || !IsWindowVisible(arrived); }, kBoundMs))
            << "the key did not answer " << DescribeWindow(arrived) << Logs();
        break;
    case Arrival::Meeting:
        ASSERT_TRUE(XKey("alt+F4"));  // the meeting window is left
        break;
    case Arrival::Reminder:
        break;
    }
    if (row.arrival == Arrival::Reminder || row.arrival == Arrival::Overrun) {
        ASSERT_TRUE(StopShare(*program));
        EXPECT_TRUE(WaitFor([] { return !OverlayShown(); }, kBoundMs)) << "the overlay still shows" << Logs();
        EXPECT_TRUE(meeting && IsWindow(meeting)) << "the meeting went" << Logs();
    } else {
        ASSERT_NE(WaitForLoginBack(*program, kBoundMs), nullptr) << "the login window is not back" << Logs();
    }
    EXPECT_EQ(program->CloseAndWait(), 0u) << Logs();
}

std::vector<ArrivalRow> AllRows()
{
    std::vector<ArrivalRow> rows;
    for (const Arrival arrival : {Arrival::RefusedJoin, Arrival::RefusedPhoneSignIn, Arrival::RegisterOffer,
                                  Arrival::Meeting, Arrival::MeetingEnded, Arrival::Reminder, Arrival::Overrun}) {
        for (const RoadAway road : {RoadAway::ToAnXClient, RoadAway::ThroughAWineProgram, RoadAway::ToTheXRoot,
                                    RoadAway::ToAWineProgram})
            rows.push_back({arrival, road});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(MeetingArrival, MeetingArrivals, testing::ValuesIn(AllRows()), RowName);

}  // namespace
