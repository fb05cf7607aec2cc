#pragma once
// Drives the real Brisvane.exe (and the Tallowick.exe it starts) as a user would:
// windows found by class and title, clicks and typing as posted mouse and keyboard
// messages, the login window's controls found on its pixels. The fake back end and the
// fake object store run in the test's process; the program's settings point at them.
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_servers/backend/FakeBackend.h"
#include "fake_servers/object_store/FakeObjectStore.h"
#include "tests/program/ProgramHarness.h"

namespace Road {

constexpr wchar_t kLoginTitle[] = L"翠岭星桥登录";
constexpr wchar_t kProductTitle[] = L"翠岭星桥";     // the meeting window's title in the meeting
constexpr wchar_t kMeetingClass[] = L"BrisvaneStandInMeeting";
constexpr wchar_t kControlBarClass[] = L"BrisvaneStandInControlBar";
constexpr wchar_t kOverlayClass[] = L"VelmoraCountdown";
constexpr wchar_t kEditClass[] = L"EditWnd";          // an edit control's native pop-up
constexpr wchar_t kPhoneWindowClass[] = L"login_phone";
constexpr char kMeetingNumber[] = "861234567";        // any number but the fake's closed one
constexpr wchar_t kName[] = L"Ada 王";
constexpr char kPassword[] = "pw-7Q";
// The back end's refusal of a join (a meeting that does not exist), which the program shows.
constexpr char kJoinRefusal[] = "会议不存在或已结束";

// Every step waits this long at most for what it expects (a loaded machine).
constexpr int kWaitMs = 30000;

// The fakes of one road.
struct Fakes {
    fake_backend::FakeBackend backend;
    FakeStore::FakeObjectStore store;
    // Starts both; the back end answers the update check with this very version (no
    // update) until a step announces one.
    bool Start();
};

// The program's data under a private APPDATA, its settings pointing at the fakes.
void WriteSettings(const TempFolder& appData, const Fakes& fakes);

// Brisvane.exe with the stand-in's scenario (empty: the stand-in's defaults) and a
// command line (e.g. a join link).
std::unique_ptr<Program> StartBrisvane(const TempFolder& appData, const std::string& scenario = std::string(),
                                       const std::wstring& arguments = std::wstring());

// Where the login window's controls are, found on what the screen shows (client
// coordinates): edit tops are light grey lines under white, buttons are blue.
struct LoginLayout {
    double scale = 1.0;          // client width / 650
    std::vector<int> editTops;   // client y of each visible edit's top border
    std::vector<int> buttonTops; // client y of each blue button band
    bool pageOptions = false;    // the meeting/phone page options shown above the form (the
                                 // back end's key reply switches them on after the first paint)
    bool loading = false;        // the loading spinner shows over the form (the form disabled)
    // The form drawn with at least these edits and buttons, and usable (no spinner).
    bool Found(size_t edits, size_t buttons) const
    {
        return !loading && editTops.size() >= edits && buttonTops.size() >= buttons;
    }
    POINT Edit(size_t i) const;    // the middle of the i-th edit
    POINT Button(size_t i) const;  // the middle of the i-th button
};
// The layout of the login window's page, read from its pixels at column `x` of the
// 650-wide design (edits) and `buttonX` (buttons).
LoginLayout ReadLoginLayout(HWND login, int x = 560, int buttonX = 560);

// The phone user's lesson window, read from its pixels (client coordinates): the grey
// band of each period card in view, the usable (blue) join button of each card with a
// meeting, and whether each card's title row shows text.
struct LessonCards {
    double scale = 1.0;          // client width / 1120
    std::vector<int> cardTops;   // client y of each card's top
    std::vector<int> joinTops;   // client y of each blue join button's top
    std::vector<bool> titles;    // dark text in each card's title row
    bool Found(size_t cards) const { return cardTops.size() >= cards; }
    bool TitleDrawn(size_t i) const { return i < titles.size() && titles[i]; }
    POINT Join(size_t i) const;  // the middle of the i-th join button
    POINT Logout() const;        // the middle of the log-out button in the title band
};
LessonCards ReadLessonCards(HWND lessons);

// How a step's input reaches the program: as mouse and keyboard messages posted to its
// windows (ClickAt, TypeChars), or through the X server as a person's mouse and keyboard
// make it (XClick, XKey): a click then lands on what the screen shows there and brings
// its window in front, and keys go to the window that has the keyboard. Text typed
// through the X server is ASCII letters, digits and blanks.
enum class Input { Posted, X };
// A click at `at` (client coordinates of `window`); false when it could not be made.
// Types `text` through the X server, key by key, into whatever has the keyboard (ASCII
// letters, digits and blanks); false (with the failure added) otherwise.
bool XType(const std::wstring& text);
bool ClickIn(HWND window, POINT at, Input input);

// Clicks into the skinned edit at `at`, waits for its native pop-up, replaces its text
// by typing and waits until the pop-up shows it (blanks aside: numbers show in groups). False when that did not happen.
bool TypeInto(const Program& program, HWND window, POINT at, const std::wstring& text, Input input = Input::Posted);
// The login window's meeting page: number and name typed, the join button clicked.
bool JoinFromLoginWindow(const Program& program, const std::string& number, const std::wstring& name,
                         Input input = Input::Posted);

// The stand-in's meeting window in the meeting (taken over by the companion, under the
// product's title, the login window hidden); null when it did not come in time.
HWND WaitForMeeting(const Program& program, int ms = kWaitMs);
// The login window back, shown and usable; null when it did not come in time.
HWND WaitForLoginBack(const Program& program, int ms = kWaitMs);
// How many times the program's log (or any text) says `what`.
size_t CountOf(const std::string& log, const char* what);
// What the program's log says as the user goes to another program and comes back
// (SkinUI::UserPresence).
constexpr char kUserWentAway[] = "the user went to another program";
constexpr char kUserBack[] = "the user is back in the program";
// Whether the log's last word on the user is that the user went to another program.
bool LastSaysTheUserAway(const std::string& log);
// The program's windows, one a line, for a failure's message: each top-level window
// (class, owner, shown, enabled, rectangle on the screen, text) and under it its child
// windows (the same, with their parent), indented by depth.
std::string DescribeWindows(const Program& program);
// The overlay's window (Tallowick's, any process), or null.
HWND OverlayWindow();
// Whether the overlay's window shows; whether its pipe takes a client now (asked
// without connecting).
bool OverlayShown();
bool OverlayListens();

// Calls an export of the stand-in SDK (sdk.dll) inside the running program, on a thread
// started there for it (the stand-in's controls post their work to its callback
// thread), and waits for that thread's end. Empty, or what went wrong.
std::string CallStandIn(const Program& program, const char* exportName, ULONG_PTR argument);
// Shares as the meeting's own share button and its stop would start and end them.
::testing::AssertionResult StartOwnShare(const Program& program);
// The own share of an application's window (another program's), as the meeting reports it.
::testing::AssertionResult StartAppShare(const Program& program, HWND window);
::testing::AssertionResult StopShare(const Program& program);

// Waits until the screen shows the window drawn (most of it not the black of an empty
// screen); false when it was not in time.
bool WaitForPainted(HWND hwnd, int ms = kWaitMs);

// Saves what the screen shows as "<name>.bmp" into the test's pictures folder and, in
// demo mode (BRISVANE_ROAD_DEMO names a folder), into that folder as well.
void SaveScreen(const std::string& name);
bool DemoMode();


// The update's questions and the settings panel's "Check for updates", clicked through
// the X server as a user does: each click lands on what the screen shows there, so each
// waits until the screen shows its target.

// Every wait for what the screen shows after a click; only a hang ends there.
constexpr int kScreenWaitMs = 60000;

// What a window is now, for a failure's message: none, or shown or hidden (and whether
// its own style says visible), enabled or not, and its rectangle on the screen.
std::string WindowState(HWND hwnd);
// The window that Wine's window list has at a point of the screen, for a failure's
// message: its class, whether it is the program's, and its process otherwise (the screen
// itself, saved with the failure, shows what stands there).
std::string WindowAt(const Program& program, POINT screen);
// The screen saved with a failure of a step (into the test's pictures), named by it;
// what a failure's message says of it.
std::string SaveFailureScreen(const char* step);

// The gear of the login window (602,756-626,779 of the 650-wide design) as the screen
// shows it: its selected picture is blue, its plain one grey.
struct GearLook {
    int blue = 0;
    int grey = 0;
    bool Plain() const { return grey >= 20 && grey > blue; }
    bool Selected() const { return blue >= 20 && blue > grey; }
    std::string Describe() const
    {
        return std::string(Selected() ? "selected (blue)" : Plain() ? "plain (grey)" : "not seen") + ": " +
               std::to_string(blue) + " blue and " + std::to_string(grey) + " grey pixels";
    }
};
// The gear's middle in screen coordinates.
POINT GearOnScreen(HWND login);
// What the screen shows of the gear now.
GearLook ReadGear(HWND login);

// Watches the program's settings panel from the program's start until its gear's first
// click: a panel the user has not opened is never shown, also not for a moment while
// the program makes it (the window list would say so to whoever looks, and a look for
// "the panel is open already" would then skip the gear). Polled every millisecond on a
// thread of its own: Wine reports no show events.
class UnopenedPanelWatch {
public:
    explicit UnopenedPanelWatch(const Program& program);
    ~UnopenedPanelWatch();
    UnopenedPanelWatch(const UnopenedPanelWatch&) = delete;
    UnopenedPanelWatch& operator=(const UnopenedPanelWatch&) = delete;

    // Ends the watch: the panel as it was first seen shown, or empty when it never was.
    std::string Stop();

private:
    std::atomic<bool> m_stop{false};
    std::string m_seen;  // the thread's until it has ended
    std::thread m_thread;
};

// The login form usable (no spinner over it, its controls enabled) with its gear plain,
// as the screen shows them: a click on the gear opens the panel.
::testing::AssertionResult WaitForPlainGear(const Program& program, HWND login);
// The settings panel shown (`shown`) or hidden after a click at the gear (at `at` on the
// screen), and the gear drawn selected or plain with it; the panel into `panel`.
::testing::AssertionResult WaitForPanel(const Program& program, HWND login, POINT at, bool shown, HWND* panel);
// The panel's update button (of the 251-wide design), once the screen shows its blue
// text: the panel lays its controls out, scaled, at its first paint, and the text is
// grey while the button is off. Its middle on the screen into `button`.
::testing::AssertionResult WaitForUpdateButton(const Program& program, HWND panel, POINT* button);
// The settings panel's "Check for updates", clicked as a user does, through the X
// server: the gear opens the panel (its bottom-right corner at the gear), and its update
// button sends the check. Each click lands on what the screen shows there, so each waits
// until the screen shows its target: the form usable with the gear plain, then the
// panel's button in its blue. Each of its waits fails with its own words and what it saw.
// With `unopened` (the first check of a program's run), the panel has never been opened:
// the gear is clicked, once the watch has seen the panel hidden all along.
::testing::AssertionResult ClickCheckForUpdates(const Program& program, HWND login,
                                                UnopenedPanelWatch* unopened = nullptr);

// The update's question of the language key (a system box of the program, shown with
// its message); a system box that says anything else (a warning, an error) fails the
// running test, and is not answered. Null when none came or the program ended; `log`
// gives the program's log for the failure.
HWND WaitForUpdateQuestion(const Program& program, const std::string& key, const std::function<std::string()>& log);
// Clicks the question's button through the X server, once the X server shows the
// question and the screen shows it at the button (XClickWindow): a question in front.
// False when the question was not answered.
bool AnswerOnTheScreen(HWND box, int button);

// A reply of the fake back end held until the test lets it go (a blank now and then, so
// that the client's read time-out does not end the wait).
fake_backend::Scenario HeldReply(fake_backend::Scenario reply);

// The login window's bottom left corner on the screen, where nothing of it answers a
// click (and no box of it, shown in its middle, lies).
POINT EmptyCornerOf(HWND login);

// The login form usable (no spinner, its two edits and its button drawn) with the page
// options above it (the back end's key reply switches them on after the first paint).
::testing::AssertionResult WaitForTheFormUsable(HWND login);
// The phone sign-in from the login window, as the user makes it through the X server:
// the phone page, the number typed, the code asked for and typed, the sign-in clicked.
// The lesson window once it shows, painted; null (with the failure added) otherwise.
HWND SignInByPhone(const Program& program, HWND login, fake_backend::FakeBackend& backend);
// The stand-in meeting window's video view (in its content panel, right of the
// companion's web panel); null when there is none.
HWND VideoViewOf(HWND meeting);
// Ends the meeting as its host would: the stand-in's end event of the program's process
// (a scenario with "EndOnEvent=1") set. False (with the failure added) when it could not be.
bool EndTheMeeting(const Program& program);

// The desktop of a test's screen.
enum class Desktop {
    None,     // no window manager: the program's windows are Wine's alone (the tests' default)
    Openbox,  // openbox manages every window, the program's too (Wine's default)
    Twm,      // twm manages every window and gives the keyboard to the window under the pointer
};
const char* NameOf(Desktop desktop);

// A value of Wine's X11 driver settings in the prefix (HKCU\Software\Wine\X11 Driver),
// set for the programs started while the object lives and put back as it was after.
class X11DriverSetting {
public:
    X11DriverSetting(const wchar_t* name, const wchar_t* value);
    ~X11DriverSetting();
    X11DriverSetting(const X11DriverSetting&) = delete;
    X11DriverSetting& operator=(const X11DriverSetting&) = delete;

private:
    std::wstring m_name;
    std::wstring m_old;
    bool m_had = false;
    HKEY m_key = nullptr;
};

// A window manager on the test's display while the object lives: openbox with its own
// default settings (Alt+Tab, title bars, a click focuses, new windows focused), or twm
// with settings of this run (its fonts the server's own, windows placed where they ask;
// the keyboard follows the pointer). Started() is false (with the failure added) when it
// did not come up.
class WindowManagerOf {
public:
    explicit WindowManagerOf(Desktop desktop);
    ~WindowManagerOf();
    WindowManagerOf(const WindowManagerOf&) = delete;
    WindowManagerOf& operator=(const WindowManagerOf&) = delete;
    bool Started() const { return !m_pid.empty(); }

private:
    std::string m_pid;
    std::string m_settings;
};

// The test's screen under `desktop` while the object lives: with a window manager, Wine's
// own defaults too (its windows managed by the window manager, with its frames), for the
// programs started meanwhile. Started() is false (with the failure added) when the window
// manager did not come up.
class DesktopOf {
public:
    explicit DesktopOf(Desktop desktop);
    bool Started() const { return !m_manager || m_manager->Started(); }

private:
    // Destroyed in the reverse order: the window manager first.
    std::unique_ptr<X11DriverSetting> m_managed;
    std::unique_ptr<X11DriverSetting> m_decorated;
    std::unique_ptr<WindowManagerOf> m_manager;
};

}  // namespace Road
