#pragma once
// Starting and driving the real Brisvane.exe from a test: a private data folder per
// test, the process with its own environment, its windows found by process id.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TextCount.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The executable under test, as a Windows path.
std::wstring BrisvaneExe();

// The step the running test is in (starting a process, a call into another process, a
// wait), for a hang to name: recorded from the object's making to its end, steps nest.
// A watchdog of the test program prints the steps under way when the innermost one has
// lasted a minute (and each minute after) and when the test has run three minutes, so
// that a test that hangs has said where before CTest's time-out ends it (which kills
// the process and prints nothing of its own).
class TestStep {
public:
    explicit TestStep(std::string what);
    ~TestStep();
    TestStep(const TestStep&) = delete;
    TestStep& operator=(const TestStep&) = delete;

private:
    unsigned long long m_id;
};
// The steps under way, outermost first ("case: a stack overflow > CreateRemoteThread
// into pid 42"), with how long each has lasted; "no step" when none.
std::string CurrentSteps();

// Polls `condition` every 10 ms until it holds or `ms` pass.
bool WaitFor(const std::function<bool()>& condition, int ms = 30000);

// The local time as the program names its files by it: "YYYYMMDD<between>hhmmss".
std::string LocalStamp(const char* between = "-");

// Removes `folder` with everything in it.
void RemoveTree(const std::wstring& folder);

// A temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    explicit TempFolder(const std::wstring& tag);
    ~TempFolder();
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path;
};

// Brisvane.exe started with APPDATA pointing at `appData` and the extra environment
// entries ("NAME=value"); `exe` names another copy of the program (empty: the built
// one). Ended (if still running) when destroyed.
// The countdown overlay (Tallowick.exe) the program starts in a meeting ends once the
// program's login window is gone, with a warning box when it still followed a share
// then (it takes that for a crash). The destruction of a program that ended by itself,
// not by a fault, waits for the overlay's end and fails the running test when the box
// showed; after a fault, or when the program had to be ended here, it answers the box,
// so that nothing is left waiting (a test that crashes the program during a share
// checks the box itself first).
// The stand-in meeting SDK beside the program appends every fault the program commits
// (a call into a destroyed SDK object, a call during the clean-up...) to the file named
// by BRISVANE_SDK_FAULT_FILE: each run gets a file of its own (unless the test names
// one), and the destruction fails the running test when the file holds any fault.
class Program {
public:
    Program(const std::wstring& appData, const std::vector<std::wstring>& extraEnvironment = {},
            const std::wstring& exe = std::wstring(), const std::wstring& arguments = std::wstring());
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD Pid() const { return m_pi.dwProcessId; }
    HANDLE Process() const { return m_pi.hProcess; }
    bool Started() const { return m_pi.hProcess != nullptr; }
    bool Running() const;
    // The login window, waiting for it; null when it did not appear in time.
    HWND WaitForLoginWindow(int ms = 60000);
    // A window of this process by class (and title, when given); null when none.
    HWND FindWindowOf(const wchar_t* className, const wchar_t* title = nullptr) const;
    // The same among the top-level windows and all their descendants (the native
    // pop-ups and children of skinned controls); null when none.
    HWND FindAnyWindowOf(const wchar_t* className, const wchar_t* title = nullptr) const;
    // Waits for the process to end; its exit code, or STILL_ACTIVE after the time-out.
    DWORD WaitForExit(int ms = 60000);
    // Closes the login window with WM_CLOSE and waits for the process to end.
    DWORD CloseAndWait();
    // Waits for the login window and posts it WM_CLOSE, without waiting for the end;
    // false when the window did not appear.
    bool Close();
    // Makes the running program fault from outside, once its login window is up (the
    // program itself has no switch for it): a thread started in it at an address where
    // nothing is mapped. Its unhandled-exception filter then runs. False when the
    // thread could not be started; `threadId`, when given, receives the thread's id.
    bool Crash(DWORD* threadId = nullptr);
    // The same at once, whatever its windows show (in a meeting, say).
    bool CrashNow(DWORD* threadId = nullptr);
    // The same with a stack overflow: a thread with a small stack started in the program
    // on a function that calls itself, written into the process for it.
    bool OverflowStack(DWORD* threadId = nullptr);

    // The file the stand-in SDK writes this run's faults to, and what it holds so far.
    const std::wstring& SdkFaultFile() const { return m_faultFile; }
    std::string SdkFaults() const;

private:
    PROCESS_INFORMATION m_pi = {};
    std::wstring m_faultFile;
    bool m_ownFaultFile = false;  // made here: removed when destroyed
};

// Puts `code` into `process` as executable memory without reading or writing the
// process's memory from outside, which Wine does by stopping a thread of the process
// (ptrace) for at most a few seconds: on a loaded machine that stop can outlast them,
// the read fails, and the thread may stay stopped for good. A section is written here
// and mapped into the process too (a call the process itself carries out). Its address
// there; null when it could not be mapped.
void* MapCodeInto(HANDLE process, const void* code, size_t size);

// A copy of the built program in `folder`, under the name `exe`: with its language files
// and, when `withSdk`, the meeting SDK, but without its helper programs (the crash dump
// writer, the display adapters' program); `helpers` puts files beside it under the
// given names (name in the folder, Windows path of the file). The copy's full path;
// empty when a file could not be copied.
std::wstring CopyProgram(const TempFolder& folder, const wchar_t* exe = L"Brisvane.exe", bool withSdk = true,
                         const std::vector<std::pair<std::wstring, std::wstring>>& helpers = {});

// A window's text, asked with WM_GETTEXT (another process's controls answer it).
std::wstring TextOf(HWND hwnd);
// The texts of a key of the program's language files, one per language it ships (the
// run's locale picks one), e.g. "meeting is ended".
std::vector<std::wstring> ProgramTexts(const std::string& key);
// The program's own box (skinned, class "Velmora") owned by its login window, shown and
// saying one of `texts` (its window text is what it says); null when none came in `ms`
// or the program ended. A box owned by the login window that says anything else is one
// the test did not expect: it fails the running test, and null is returned at once.
HWND WaitForLoginBox(const Program& program, const std::vector<std::wstring>& texts, int ms = 60000);
// A system box's message: its static control that is not the icon (null, or empty, when
// it has none).
HWND SystemBoxMessageControl(HWND box);
std::wstring SystemBoxMessage(HWND box);
// The single-instance question of `program` (a system box, "#32770"), once it is shown
// with its buttons (the dialog exists a moment before its controls); null when none came
// in `ms` or the program ended. A system box with another message fails the running test,
// and null is returned.
HWND WaitForSingleInstanceQuestion(const Program& program, int ms = 60000);
// A path of the Linux build as Windows sees it (through the Z: drive).
std::wstring WindowsPath(const char* buildPath);

// The running processes of that executable name that `parentPid` started.
std::vector<DWORD> ChildProcesses(DWORD parentPid, const wchar_t* exeName);

// Makes the program fault once its dump writer runs beside it, as it does soon after
// every start (a fault before would start the writer itself, which takes longer).
bool CrashWithItsWriter(Program& program);
// A window for a failure message: its handle, class, title, process id and image name.
std::string DescribeWindow(HWND window);
// Whether a process of that executable name (e.g. L"Tallowick.exe") runs.
bool ProcessRunning(const wchar_t* exeName);
// A system box of a Tallowick.exe, once it shows its message; null when none shows.
HWND OverlayWarningBox();
// Whether `box` is the countdown overlay's warning ("警告": the program it followed ended
// during a share).
bool IsOverlayWarning(HWND box);
// Answers the overlay's warning boxes until no overlay runs, or a login window of
// another run keeps it (or `ms` pass); how many boxes were answered.
int AnswerOverlayWarnings(int ms);
// After a normal end of the program: waits until the overlay has ended too (its
// watchdog ticks every 500 ms), unless a login window of another run keeps it. Fails the
// running test when the overlay showed its warning box meanwhile (answered then) or did
// not end within `ms`; `boxMeans`, when given, is what that failure says before the box's texts.
void ExpectOverlayEndsQuietly(int ms = 30000, const char* boxMeans = nullptr);

// Real input to a window of another process, as posted mouse and keyboard messages.
// Moves over `client` (client coordinates), presses and releases the left button.
void ClickAt(HWND hwnd, POINT client);
// Types the text as WM_CHAR messages, one per UTF-16 unit.
void TypeChars(HWND hwnd, const std::wstring& text);

// Real input through the X server of the test's screen (its DISPLAY), made with xdotool
// as a person's mouse and keyboard make it. The X server hands a click to the window the
// screen shows at that point, and Wine gives it to that window, putting it in front of its
// own window list there (the z order, WindowFromPoint, which with no window manager may
// disagree with the screen until the pointer comes); only a window that has captured the
// mouse, or a window Wine holds hidden already while the screen still shows it, makes Wine
// give the click to another (the capture, or the window in front in its list). A key goes
// to the window that has the keyboard. So a click that answers a box proves the box in
// front on the screen. Each returns once the X server has taken the input; false (with
// the reason added to the running test) when xdotool could not be run.
// Moves the pointer to `screen` (screen coordinates) and clicks the left button there.
bool XClick(POINT screen);
// The same at the centre of `window` (a box's button, a window's close button), once the
// screen shows its top-level window there; false (with what the screen showed there) when
// it never did within a minute, or the window went.
bool XClickWindow(HWND window);
// Moves the pointer onto `window`'s top-level window, near the middle of its top edge,
// once its thread takes messages, as the user's hand passes over a window it sees. Wine
// matches the display's clock to the system's at the first pointer or key event a
// process takes, and later only when an event comes in sooner than that match says it
// can: when that first event waited (the pointer lay on the window as it came up, while
// the program's start held its thread), the process's later requests for the keyboard
// carry times older than they are, and the X server drops a request older than its last
// change of the keyboard. A real hand passes over the windows it goes to and puts that
// right; the X server's jumps of the pointer in these tests do not. False (with what the
// screen showed there) when the thread did not answer within a minute or the screen
// shows another window there.
bool XPassOver(HWND window);
// The window that the screen shows at `screen` (its top-level window, described), as the
// X server answers with the pointer put there.
std::string DescribeXWindowAt(POINT screen);
// The top-level window whose X window has the X server's keyboard (where XKey's keys
// go); null when that is no window of Wine's.
HWND XFocusWindow();
// Presses and releases a key, by its X name ("Return", "Escape").
bool XKey(const char* keyName);
// The X window that has the X server's keyboard, whoever's it is (a window of no Wine
// program, the root); 0 when it could not be read.
unsigned long long XFocus();
// The X server's root window; 0 when it could not be read.
unsigned long long XRoot();
// Gives the X keyboard to an X window, as a window manager does (XSetInputFocus), and
// returns without waiting for it to take it.
bool XGiveFocus(unsigned long long xid);
// The X window of a top-level window (Wine's own, over which it draws the window); 0
// while it has none.
unsigned long long XWindowOf(HWND topLevel);
// The top-level window whose X window is `xid`; null when none is.
HWND WindowOfX(unsigned long long xid);
// An X window for a failure message: its id, and its window where Wine has one there
// ("no window of Wine's" when none).
std::string DescribeXWindow(unsigned long long xid);

// What a host shell script (sh -c) printed on its standard output (`arguments` are its
// $1, $2, ...), read back through a file of this run; "" when it could not be run or failed.
std::string HostOutput(const std::string& script, const std::vector<std::string>& arguments);

// A plain X client of the host (xev), not a program of Wine's: a small window in the
// screen's top left corner that reports the keys it is given. Ended when destroyed.
class HostXClient {
public:
    HostXClient();
    ~HostXClient();
    HostXClient(const HostXClient&) = delete;
    HostXClient& operator=(const HostXClient&) = delete;

    // Its top-level X window, once it shows; 0 when it never did within `ms`.
    unsigned long long WaitForWindow(int ms = 30000);
    // The names of the keys it has had released in it so far, in order ("Tab Return").
    std::string KeysReleased() const;

private:
    std::wstring m_output;  // what it prints, in a file of this run
    std::string m_title;
    std::string m_pid;
    unsigned long long m_window = 0;
};
// A press held: moves the pointer to `screen` and presses the left button there, which
// stays down until XRelease lets it go (a person's click, held a moment).
bool XPress(POINT screen);
bool XRelease();

// Keys as a keyboard gives them to a box of another process (a question of the program),
// each posted to the focus window of the box's thread at that moment
// (GetGUIThreadInfo): a system box's button, or the program's own box.
// A key held since before a system box opened: it reaches the box as `repeats` repeats (key
// downs with the previous-state bit, bit 30 of lParam, set), then its release. Each is
// handled before the next is posted: another button of the box (the mark) is pushed or
// let go by a posted BM_SETSTATE behind each, the box's loop handles posted messages in
// order, and the mark's change is waited for. False (the stroke that did it added to the
// running test) when the box went meanwhile: the held key answered it.
bool HoldKeyOverBox(HWND box, WORD vk, int repeats);
// A new press and release of the key in the box (once it holds the keyboard), without
// waiting for their handling: the user's answer.
void PressKeyInBox(HWND box, WORD vk);

// Runs a program of the host (not a Windows one: xdotool, sh) with `arguments` and waits
// for it, through Wine's own way to start a host program; its exit code, or -1 when it
// could not be run. A code other than 0 is added to the running test as a failure
// unless `quiet`.
int RunOnHost(std::vector<std::string> arguments, bool quiet = false);
// What a host shell script printed on its standard output (`arguments` are its $1, $2,
// ...), read back through a file of this run; "" when it could not be run or failed.
std::string HostOutput(const std::string& script, const std::vector<std::string>& arguments);
// A host path (through Wine's Z: drive) of a Windows one; empty when none.
std::string HostPath(const std::wstring& windowsPath);

// The X server maps the window (its X window is viewable): what stands over it on the
// screen now is what covers it, so a click at it proves it in front.
bool XViewable(HWND window);

// Under Wine an unhandled exception starts the debugger, whose crash dialog would wait
// for a person; switches the dialog off in this (throwaway) prefix.
void QuietCrashes();

// The program's data folder under a test's APPDATA, and this run's log file there: the
// one dated folder below log/ and the one log file in it (empty when none).
std::wstring DataDir(const TempFolder& appData);
std::wstring FindLogFile(const TempFolder& appData);

// File helpers (wide paths).
bool Exists(const std::wstring& path);
std::string ReadAll(const std::wstring& path);
// A stored path as the file system compares it (paths are stored with mixed separators).
std::string NormalPath(std::string path);
bool WriteAll(const std::wstring& path, const std::string& bytes);
// Names of the entries of a folder, without "." and "..".
std::vector<std::wstring> ListNames(const std::wstring& folder);
// Sets creation and last-write time (Wine reports the latter as the creation time).
void SetAge(const std::wstring& path, int daysAgo);

std::string Narrow(const std::wstring& text);  // UTF-8
std::wstring Widen(const std::string& text);   // from UTF-8
