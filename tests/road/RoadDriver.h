#pragma once
// Drives the real Brisvane.exe (and the Tallowick.exe it starts) as a user would:
// windows found by class and title, clicks and typing as posted mouse and keyboard
// messages, the login window's controls found on its pixels. The fake back end and the
// fake object store run in the test's process; the program's settings point at them.
#include <windows.h>

#include <memory>
#include <string>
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
::testing::AssertionResult StopShare(const Program& program);

// Waits until the screen shows the window drawn (most of it not the black of an empty
// screen); false when it was not in time.
bool WaitForPainted(HWND hwnd, int ms = kWaitMs);

// Saves what the screen shows as "<name>.bmp" into the test's pictures folder and, in
// demo mode (BRISVANE_ROAD_DEMO names a folder), into that folder as well.
void SaveScreen(const std::string& name);
bool DemoMode();

}  // namespace Road
