// App: the application object. Made by WinMain through App::instance on the UI thread
// and owned by a process-wide holder that deletes it at process exit; every member
// runs on the UI thread, except the clean-ups and the crash-log check (a thread of their own).
#include "app/App.h"

#include <objbase.h>
#include <ole2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>

#include "kernel/CKernel.h"
#include "app/CrashDump.h"
#include "app/OtherInstances.h"
#include "meeting/MeetingDialogHandle.h"
#include "meeting/MeetingWarp.h"
#include "sdk/CrashServiceAccess.h"
#include "sdk/WebEngine.h"
#include "services/Client.h"
#include "services/CrashService.h"
#include "services/PhoneService.h"
#include "services/RoomService.h"
#include "services/VersionService.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/HeldKeyGuard.h"
#include "ui_framework/core/UserPresence.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/UserAwayEvent.h"
#include "utils/Utility.h"
#include "windows/CWndShadow.h"
#include "windows/DetailDialog.h"
#include "windows/LoginUI.h"

namespace {

App* g_app = nullptr;

constexpr wchar_t kInstanceMutexName[] = L"D583CB83-4F32-4825-8B86-4DD3978B1FB0";
// Owned by the instance that runs, from its start-up until its process ends. Whether
// another instance runs is told by this ownership, not by the instance mutex's
// existence: every start holds a handle to that one, also one that waits or asks.
constexpr wchar_t kRunningMutexName[] = L"D583CB83-4F32-4825-8B86-4DD3978B1FB0-running";
// Owned by an instance from the moment its login window's close is accepted until its
// process ends: a start that finds the running mark taken waits for a closing instance
// instead of asking.
constexpr wchar_t kClosingMutexName[] = L"D583CB83-4F32-4825-8B86-4DD3978B1FB0-closing";
// How long a start waits for a closing instance to end (its requests in flight end
// within their connect time-outs, waiting ones are dropped).
constexpr DWORD kClosingWaitMs = 20000;
// A closing instance gives up both marks together as its process ends; the bound of the
// wait for the one after the other. A start looks at a closing mark only for a moment,
// so it is also how long an instance that begins to close waits to own that mark.
constexpr DWORD kMarkSettleMs = 500;
// How long a start waits for the running mark of the instances it has just ended.
constexpr DWORD kEndedWaitMs = 5000;
// Exists while a start asks the user whether to end the running instance: until the
// answer, no window of the running instance takes activation (and with it the keyboard,
// which under Wine is also the display's), so that a key meant for the question never
// reaches that instance.
constexpr wchar_t kQuestionMarkName[] = L"D583CB83-4F32-4825-8B86-4DD3978B1FB0-question";
// Marks each process of the program (a start, whatever it goes on to do), by its id:
// activation going to a window of another start is no leaving of the program.
constexpr wchar_t kProcessMarkPrefix[] = L"D583CB83-4F32-4825-8B86-4DD3978B1FB0-process-";
constexpr wchar_t kProgramImage[] = L"brisvane.exe";
// Held by a start's question while it takes the keyboard: the starts that ask at once take
// it one at a time, each looking again, once it holds this, at what is in front (another
// start's question that has just taken it keeps it).
constexpr wchar_t kQuestionActsName[] = L"D583CB83-4F32-4825-8B86-4DD3978B1FB0-question-acts";
// The crash store's member that names the process of the run it describes.
constexpr const char kRunProcessKey[] = "pid";
constexpr UINT kIconResource = 123;

// SetThreadDpiAwarenessContext of USER32.dll, when the system has it.
using SetThreadDpiAwarenessContextFn = void*(WINAPI*)(void*);
SetThreadDpiAwarenessContextFn g_setThreadDpiAwarenessContext = nullptr;

// The login window of the main loop. Once its window exists it owns its object and
// deletes it in OnFinalMessage; a creation that fails leaves the object to its maker.
// `ended` tells the maker that the object is gone; `closing` runs once a close of the
// window is accepted, as the program's end begins.
class MainLoginWindow final : public LoginUI {
public:
    MainLoginWindow(bool* ended, std::function<void()> closing) : m_ended(ended), m_closing(std::move(closing)) {}

    // A close not refused (a box of the window runs) destroys the window, which may take
    // seconds: the program counts as closing from now on, not from the end of its loop.
    LRESULT OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override
    {
        const LRESULT result = LoginUI::OnWmClose(message, wParam, lParam, handled);
        if (!handled && m_closing)
            m_closing();
        return result;
    }

private:
    void OnFinalMessage(HWND hwnd) override
    {
        *m_ended = true;
        LoginUI::OnFinalMessage(hwnd);  // deletes this
    }

    bool* m_ended;
    std::function<void()> m_closing;
};

// True when the wait made this thread the owner of `mutex` (also when its last owner
// ended without giving it up).
bool Acquire(HANDLE mutex, DWORD ms)
{
    const DWORD wait = WaitForSingleObject(mutex, ms);
    return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

// Marks the process that holds the running mark, by its id (the running instance's
// mark for the single-instance question of a later start); made once the mark is
// taken, and kept for the process's life.
std::wstring RunningInstanceMarkName(DWORD pid)
{
    return std::wstring(kRunningMutexName) + L"-" + std::to_wstring(pid);
}

// The single-instance question (a system box of the UI thread, open only while it runs)
// and the thread timer that keeps it in front.
HHOOK g_boxOnTopHook = nullptr;
HWND g_question = nullptr;
UINT_PTR g_keepInFront = 0;
// How often the question looks whether the running instance, or nobody, holds the keyboard.
constexpr UINT kKeepInFrontMs = 100;
// How long the question waits, at most, for each of its two messages to the running
// instance before it takes the keyboard back from it.
constexpr UINT kRunningInstanceAnswerMs = 250;
// How many unchanged ticks of the keeper pass between two lines that say so.
constexpr unsigned long kKeeperRepeatTicks = 600;
// How long the question waits, at most, for another start's question to have taken the
// keyboard (kQuestionActsName) before it looks again at its next tick.
constexpr DWORD kQuestionActsWaitMs = 200;

// Whose a foreground window is, as the question's keeper judges it.
enum class Holder {
    Nobody,           // no window, or the desktop window: nobody holds the keyboard
    Question,         // the question itself
    ThisStart,        // another window of this start
    RunningInstance,  // the instance that runs
    Other,            // another program, or another start that asks
};

// Whose `window` is: the instance that runs (the holder of the running mark), this
// start, another start that asks or another program, or nobody. `pid` receives the
// window's process (0 when none).
Holder HolderOf(HWND window, DWORD* pid)
{
    *pid = 0;
    if (window)
        GetWindowThreadProcessId(window, pid);
    // Wine's X11 driver makes the desktop window the foreground one when the X focus
    // leaves the foreground window for another process's window (the running instance
    // takes the X focus with its window's activation): the keyboard then goes nowhere.
    if (!window || window == GetDesktopWindow())
        return Holder::Nobody;
    if (window == g_question)
        return Holder::Question;
    if (!*pid)
        return Holder::Other;  // gone since it was asked about
    if (*pid == GetCurrentProcessId())
        return Holder::ThisStart;
    HANDLE mark = OpenEventW(SYNCHRONIZE, FALSE, RunningInstanceMarkName(*pid).c_str());
    if (!mark)
        return Holder::Other;
    CloseHandle(mark);
    return Holder::RunningInstance;
}

const wchar_t* HolderText(Holder holder)
{
    switch (holder) {
    case Holder::Nobody: return L"nobody holds the keyboard";
    case Holder::Question: return L"the question is in front";
    case Holder::ThisStart: return L"a window of this start";
    case Holder::RunningInstance: return L"of the running instance";
    case Holder::Other: return L"not of the running instance (its process holds no running mark)";
    }
    return L"";
}

bool IsProcessMarked(DWORD pid);

// Whether, of the questions that starts ask now, this start's is the one in front (the
// first in the stacking order): only that one takes the keyboard from nobody, so that
// two starts that both see nobody in front do not take it from each other (the display
// could then give its keyboard to the one that is not the foreground window).
struct QuestionSearch {
    bool ours = true;
};

BOOL CALLBACK LookAtQuestion(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<QuestionSearch*>(data);
    wchar_t className[8] = {};
    if (!IsWindowVisible(window) || !GetClassNameW(window, className, 8) || wcscmp(className, L"#32770") != 0)
        return TRUE;
    if (window == g_question)
        return FALSE;  // ours comes first
    DWORD pid = 0;
    if (HolderOf(window, &pid) != Holder::Other || !IsProcessMarked(pid))
        return TRUE;  // a box of the running instance, or of another program
    search->ours = false;
    return FALSE;
}

bool QuestionInFrontIsOurs()
{
    QuestionSearch search;
    EnumWindows(&LookAtQuestion, reinterpret_cast<LPARAM>(&search));
    return search.ours;
}

// A window for the log: handle, class, title and process.
std::wstring Described(HWND window, DWORD pid)
{
    std::wostringstream text;
    text << window;
    if (window) {
        wchar_t className[64] = {};
        wchar_t title[64] = {};
        GetClassNameW(window, className, 64);
        GetWindowTextW(window, title, 64);  // the stored title: never a message to another process
        text << L" (class \"" << className << L"\", title \"" << title << L"\", pid " << pid << L")";
    }
    return text.str();
}

// What the keeper saw and did at its last tick, and how many ticks since then changed
// none of it: a question that waits for hours logs the changes, not every tick.
struct KeeperSeen {
    HWND foreground = nullptr;
    Holder holder = Holder::Question;
    bool acted = false;
    BOOL answer = FALSE;  // SetForegroundWindow's, when it acted
    bool away = false;  // the user was in another program
    bool behind = false;  // another start's question stood in front
    unsigned long sameTicks = 0;
    bool logged = false;
};
KeeperSeen g_keeperSeen;  // reset for each question

// Puts the question above every window that is not always on top, also on a screen
// whose stacking is the display server's own (Wine's): moved out of the always-on-top
// band and back into it, it is restacked at its top, which the display then shows.
void RaiseQuestion()
{
    const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    SetWindowPos(g_question, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
    SetWindowPos(g_question, HWND_TOPMOST, 0, 0, 0, 0, flags);
}

// Whether the running instance's window `window` has answered two messages sent to it
// one behind the other, each within a short bound. Its activation came to its thread
// before them, and the thread sends what that activation asked of the display (Wine's
// request for the X keyboard) as it next waits for input, before it takes the second:
// once both are answered, that request no longer comes after the question's own.
bool RunningInstanceAnswered(HWND window)
{
    for (int i = 0; i < 2; ++i) {
        if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kRunningInstanceAnswerMs, nullptr))
            return false;
    }
    return true;
}

// While the question is open: when a window of the running instance has become the
// active one nevertheless (it refuses activation while a start asks, from its login
// window's making on), the question comes back above it and takes the keyboard back, so
// that a key meant for the question never reaches that instance; it first waits
// (shortly) until the running instance has answered, so that what its activation asked
// of the display comes before the question's own request. So it does when nobody has
// held the keyboard since the tick before (a program that is being activated may show no
// foreground window for a moment: it is not robbed). Neither while the user is in
// another program (SkinUI::UserPresence, whichever of the program's processes saw the
// user go): that program keeps the keyboard, whatever window the user left it from and
// whatever is in front now (nobody, once the display's keyboard went to a window that is
// none of this system's), and a key typed there never reaches the question; the user
// clicks the question to come back. Another program or another start's question that
// the user activates keeps the keyboard. Each change of what it sees or does is logged
// (debug), with what SetForegroundWindow answered when it acted.
void CALLBACK KeepQuestionInFront(HWND, UINT, UINT_PTR, DWORD)
{
    if (!g_question || !IsWindow(g_question))
        return;
    HWND active = GetForegroundWindow();
    DWORD pid = 0;
    Holder holder = HolderOf(active, &pid);
    bool waited = false;
    if (holder == Holder::RunningInstance) {
        waited = RunningInstanceAnswered(active);
        // The user may have gone on meanwhile: what holds the keyboard now decides.
        const HWND now = GetForegroundWindow();
        if (now != active) {
            active = now;
            holder = HolderOf(active, &pid);
        }
    }
    KeeperSeen& seen = g_keeperSeen;
    const bool nobodySinceLastTick = holder == Holder::Nobody && seen.logged && seen.holder == Holder::Nobody;
    const bool away = SkinUI::UserPresence::Away();
    const bool behind = nobodySinceLastTick && !QuestionInFrontIsOurs();
    const bool act = !away && (holder == Holder::RunningInstance || (nobodySinceLastTick && !behind));
    BOOL answer = FALSE;
    HWND after = active;
    bool yielded = false;  // another start's question took the keyboard meanwhile
    if (act) {
        // One start's question at a time: two that both saw nobody (or the running
        // instance) in front would otherwise both take the keyboard, the display's going
        // to one while the other is the foreground window. Once this start holds the
        // mark, what is in front decides again.
        static const HANDLE acting = CreateMutexW(nullptr, FALSE, kQuestionActsName);
        const DWORD waited = acting ? WaitForSingleObject(acting, kQuestionActsWaitMs) : WAIT_FAILED;
        const bool held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        if (acting && !held) {
            yielded = true;  // another start takes it now: looked at again at the next tick
        } else {
            const HWND now = GetForegroundWindow();
            DWORD nowPid = 0;
            const Holder nowHolder = HolderOf(now, &nowPid);
            if (nowHolder != holder && !(nowHolder == Holder::Nobody && holder == Holder::RunningInstance)) {
                yielded = true;
                active = now;
                holder = nowHolder;
                pid = nowPid;
            } else if (nowHolder == Holder::Nobody && !QuestionInFrontIsOurs()) {
                yielded = true;
            } else {
                RaiseQuestion();
                answer = SkinUI::UserPresence::TakeForeground(g_question);
                after = GetForegroundWindow();
            }
        }
        if (held)
            ReleaseMutex(acting);
    }
    const bool acted = act && !yielded;
    if (seen.logged && active == seen.foreground && holder == seen.holder && acted == seen.acted &&
        answer == seen.answer && away == seen.away && behind == seen.behind) {
        // A state that lasts is said again now and then (once a minute): a log read
        // during a long wait shows that it still holds and that the keeper still runs.
        if (++seen.sameTicks % kKeeperRepeatTicks == 0)
            LOG_DEBUG(L"question " << g_question << L": unchanged for " << seen.sameTicks << L" more ticks");
        return;
    }
    std::wostringstream line;
    line << L"question " << g_question << L": foreground " << Described(active, pid) << L", " << HolderText(holder);
    if (holder == Holder::RunningInstance)
        line << (waited ? L"; it answered" : L"; it did not answer in time");
    if (acted)
        line << L": acted; SetForegroundWindow answered " << answer << L", foreground now " << after;
    else if (yielded)
        line << L": declined: another start's question takes the keyboard now";
    else if (away && holder != Holder::Question)
        line << L": declined: the user is in another program (it keeps the keyboard until the user comes back)";
    else if (behind)
        line << L": declined: another start's question stands in front of it (that one takes the keyboard)";
    else if (holder == Holder::Nobody)
        line << L": declined for now (acts if nobody holds it at the next tick)";
    else if (holder != Holder::Question)
        line << L": declined";
    if (seen.sameTicks)
        line << L" (the state before held " << seen.sameTicks << L" more ticks)";
    LOG_DEBUG(line.str());
    seen.foreground = active;
    seen.holder = holder;
    seen.acted = acted;
    seen.answer = answer;
    seen.away = away;
    seen.behind = behind;
    seen.sameTicks = 0;
    seen.logged = true;
}

// Puts the system box of the running thread on top of every window that is not always
// on top, as it is first activated, and starts keeping it there. MB_TOPMOST asks for
// that, but not every system honours it (Wine's box ignores it).
LRESULT CALLBACK PutBoxOnTop(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t className[8] = {};
        if (GetClassNameW(window, className, 8) && wcscmp(className, L"#32770") == 0) {
            SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            if (!g_question) {
                g_question = window;
                g_keeperSeen = KeeperSeen();
                // A thread timer: the box's own loop runs it.
                g_keepInFront = SetTimer(nullptr, 0, kKeepInFrontMs, &KeepQuestionInFront);
                if (g_keepInFront)
                    LOG_DEBUG(L"question " << window << L" activated; kept in front every " << kKeepInFrontMs << L" ms");
                else
                    LOG_ERROR(L"SetTimer (keeping the question " << window << L" in front) failed: " << GetLastError());
            }
        }
    }
    return CallNextHookEx(g_boxOnTopHook, code, wParam, lParam);
}

// The running instance refuses activation to its windows while a later start asks
// whether to end it (the question's mark exists): a click on one of them, its late first
// showing, another program's SetForegroundWindow leave the question the window in front
// (the question's keeper takes the keyboard back from nobody). A rule of the program's
// activation (SkinUI::UserPresence), so that a click refused here still counts as the
// user's return to the program. Each change between refusing and not refusing is logged.
bool g_refusingActivation = false;

// Whether a start asks the question now (its mark exists).
bool AStartAsks()
{
    const HANDLE mark = OpenEventW(SYNCHRONIZE, FALSE, kQuestionMarkName);
    if (mark)
        CloseHandle(mark);
    return mark != nullptr;
}

const wchar_t* RefuseActivationWhileAsked(HWND window)
{
    const bool asked = AStartAsks();
    if (asked != g_refusingActivation) {
        g_refusingActivation = asked;
        LOG_INFO((g_refusingActivation ? L"a later start asks whether to end this instance: activation refused to "
                                       : L"no start asks any more: activation allowed again, to ")
                 << window);
    }
    return g_refusingActivation ? L"a later start asks whether to end this instance" : nullptr;
}

std::wstring ProcessMarkName(DWORD pid)
{
    return kProcessMarkPrefix + std::to_wstring(pid);
}

// The folder of a path, without its last separator; lower-case, as the file system
// compares names.
std::wstring FolderOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
    CharLowerBuffW(&folder[0], static_cast<DWORD>(folder.size()));
    return folder;
}

std::wstring ModulePath();

// Whether the process `pid` is one of the program's: a start (its mark), or a program of
// this installation (the countdown overlay, the helpers beside the program).
bool IsProcessMarked(DWORD pid)
{
    const HANDLE mark = OpenEventW(SYNCHRONIZE, FALSE, ProcessMarkName(pid).c_str());
    if (mark)
        CloseHandle(mark);
    return mark != nullptr;
}

bool OfTheProgram(DWORD pid)
{
    if (IsProcessMarked(pid))
        return true;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return false;
    std::wstring image(MAX_PATH, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    const bool named = QueryFullProcessImageNameW(process, 0, &image[0], &size) != FALSE;
    CloseHandle(process);
    if (!named)
        return false;
    image.resize(size);
    static const std::wstring ours = FolderOf(ModulePath());
    return !ours.empty() && FolderOf(image) == ours;
}

// Watches whether the user is in the program, in this start's UI thread: from now on
// no window of the program takes the keyboard while the user is in another program.
void WatchTheUser()
{
    // Each start marks itself for the others; the handle goes with this process.
    if (!CreateEventW(nullptr, TRUE, FALSE, ProcessMarkName(GetCurrentProcessId()).c_str()))
        LOG_ERROR(L"CreateEventW (this start's mark) failed: " << GetLastError());
    SkinUI::UserPresence::Settings settings;
    settings.sharedName = kUserAwayName;
    settings.ofTheProgram = &OfTheProgram;
    settings.log = [](const std::wstring& line) { LOG_INFO(line); };
    if (!SkinUI::UserPresence::Start(std::move(settings)))
        LOG_ERROR(L"the user's activation is not watched: the program's windows take the keyboard whenever shown");
}

struct RunningInstanceSearch {
    HWND found = nullptr;
    DWORD pid = 0;
};

// The running instance's frontmost window that can take activation (a window of its
// own, or the box it shows).
BOOL CALLBACK LookAtRunningInstanceWindow(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<RunningInstanceSearch*>(data);
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (!IsWindowVisible(window) || !IsWindowEnabled(window) ||
        (exStyle & (WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW)))
        return TRUE;
    DWORD pid = 0;
    if (HolderOf(window, &pid) != Holder::RunningInstance)
        return TRUE;
    search->found = window;
    search->pid = pid;
    return FALSE;
}

// The user kept the running instance (Cancel): its window in front takes the keyboard,
// as a window does after its box, unless the user is in another program.
void HandKeyboardToRunningInstance()
{
    if (SkinUI::UserPresence::Away()) {
        LOG_INFO(L"the user is in another program: the running instance's window does not take the keyboard");
        return;
    }
    if (AStartAsks()) {
        LOG_INFO(L"another start still asks: its question takes the keyboard, not the running instance");
        return;
    }
    RunningInstanceSearch search;
    EnumWindows(&LookAtRunningInstanceWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found) {
        LOG_INFO(L"the running instance shows no window that takes the keyboard");
        return;
    }
    // The running instance activates its window itself, as it takes the message: under
    // Wine a window activated from another process asks the display for its keyboard with
    // the time of the last message its own thread took, older than the user's click at
    // the question, and the display ignores it.
    const BOOL posted = PostMessageW(search.found, SkinUI::UserPresence::TakeTheKeyboardMessage(), 0, 0);
    LOG_INFO(L"the running instance's window " << Described(search.found, search.pid) << L" is asked to take the keyboard"
                                                << (posted ? L"" : L" (the message could not be posted)"));
}

std::wstring ModulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

App* App::instance()
{
    if (!g_app)
        g_app = new App();
    return g_app;
}

void App::release()
{
    delete g_app;
    g_app = nullptr;
}

App::App() = default;

App::~App()
{
    Shutdown();
    CKernel::destroy();
}

bool App::init(HINSTANCE instance)
{
    LOG_INFO(L"");
    const HRESULT com = CoInitialize(nullptr);
    if (FAILED(com)) {
        LOG_ERROR(L"CoInitialize failed: 0x" << std::hex << static_cast<unsigned long>(com));
        return false;
    }
    m_comStarted = true;
    m_oleStarted = SUCCEEDED(OleInitialize(nullptr));

    CWndShadow::RegisterWindowClass(instance);
    // The web engine is started once the login window has painted itself (FinishStartUp).

    std::wstring folder = ModulePath();
    const size_t slash = folder.find_last_of(L"\\/");
    folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
    m_exeDir = WideToAnsi(folder) + "\\";
    m_langDir = m_exeDir + "\\lang\\";

    LoadMultiLanguage(Utility::isChineseLocale() ? 0 : 1);

    if (HMODULE user32 = LoadLibraryW(L"USER32.dll")) {  // stays loaded for the process
        g_setThreadDpiAwarenessContext = reinterpret_cast<SetThreadDpiAwarenessContextFn>(
            GetProcAddress(user32, "SetThreadDpiAwarenessContext"));
        if (g_setThreadDpiAwarenessContext)
            g_setThreadDpiAwarenessContext(reinterpret_cast<void*>(static_cast<INT_PTR>(-4)));
    }

    // Before the first window of this start (the single-instance question, the login window).
    WatchTheUser();

    SECURITY_ATTRIBUTES sa = {};
    sa.nLength = sizeof(sa);
    sa.lpSecurityDescriptor = nullptr;
    sa.bInheritHandle = TRUE;
    m_mutex = CreateMutexW(&sa, FALSE, kInstanceMutexName);
    if (!TakeRunningMark()) {
        if (m_mutex)
            CloseHandle(m_mutex);
        m_mutex = nullptr;
        return false;
    }

    IKernel* kernel = CKernel::instance();  // first call: this thread becomes the UI thread
    SetTaskFailureReporter([](const char* what) { LOG_ERROR(L"a task failed: " << Utf8ToWide(what)); });
    // Every message loop of the UI framework (modal windows, controls' own loops) then
    // runs the kernel's UI tasks too, not only the main loop below.
    SkinUI::CSkinManager::SetThreadMessageHook(&filterKernelMessage);
    kernel->RegisterService(new Client);
    kernel->RegisterService(new RoomService);
    kernel->RegisterService(new VersionService);
    kernel->RegisterService(new CrashService);
    kernel->RegisterService(new PhoneService);
    return true;
}

// Whether this start goes on: it does when it takes the running mark, at once or once a
// closing instance has ended; while another instance runs, the user decides. The mark
// is owned by this (the UI) thread until the process ends.
bool App::TakeRunningMark()
{
    m_running = CreateMutexW(nullptr, FALSE, kRunningMutexName);
    if (!m_running) {
        LOG_ERROR(L"CreateMutexW (running mark) failed: " << GetLastError());
        return true;
    }
    if (!Acquire(m_running, 0) && !WaitForClosingInstance()) {
        if (!AskToReplaceRunningInstance()) {
            CloseHandle(m_running);
            m_running = nullptr;
            return false;
        }
        // The ended instances give their mark up as their processes end.
        if (!Acquire(m_running, kEndedWaitMs))
            LOG_ERROR(L"the running mark stayed taken after the other instances were ended");
    }
    // Tells a later start's question which process is the running instance; its handle
    // goes with this process.
    if (!CreateEventW(nullptr, TRUE, FALSE, RunningInstanceMarkName(GetCurrentProcessId()).c_str()))
        LOG_ERROR(L"CreateEventW (running instance's mark) failed: " << GetLastError());
    return true;
}

// Another instance holds the running mark. When it is only closing (its window is gone),
// waits for its process to end; true when this start then holds the mark. Of several
// starts that wait for one close, only one gets it: the others then meet a running
// instance.
bool App::WaitForClosingInstance()
{
    HANDLE closing = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kClosingMutexName);
    if (!closing) {
        // No instance is closing; or the one that held the mark ended a moment ago and its
        // closing mark went with it.
        return Acquire(m_running, 0);
    }
    LOG_INFO(L"another instance is closing; waiting for it");
    // Both marks come free when the closing instance ends. A start that gets the closing
    // mark rather than the running one has seen that end too (or found a mark that no
    // instance owns): it goes on only if the running mark is free, which another start
    // may have taken meanwhile.
    HANDLE marks[] = {m_running, closing};
    const DWORD wait = WaitForMultipleObjects(2, marks, FALSE, kClosingWaitMs);
    bool mine = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED_0;
    if (wait == WAIT_OBJECT_0 + 1 || wait == WAIT_ABANDONED_0 + 1) {
        ReleaseMutex(closing);  // the wait made it ours
        mine = Acquire(m_running, kMarkSettleMs);
    }
    CloseHandle(closing);
    LOG_INFO(L"closing instance " << (wait == WAIT_TIMEOUT ? L"still running" : L"ended")
                                  << (mine ? L"; this start goes on" : L"; another start went on"));
    return mine;
}

// Another instance runs. OK ends it (and what it started) and start-up goes on; Cancel
// gives up. Only processes other than this one are ended. The question has no owner and
// comes to the front above every window that is not always on top, where it stays until
// answered: two starts at once show it while the other instance's login window is still
// coming up, and that window, shown and activated later, must not hide it (this start
// would wait for an answer nobody sees) nor keep the keyboard (a Return meant for the
// question would act in that instance). It starts on Cancel: a stray Return never ends
// a running instance (and the meeting it may hold).
bool App::AskToReplaceRunningInstance()
{
    LOG_INFO(L"another instance is running");
    const std::wstring text = Utility::translate(L"%[process already exists, is resetup]");
    const std::wstring caption = Utility::translate(L"%[info]");
    const UINT style = MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_SETFOREGROUND | MB_TOPMOST;
    g_boxOnTopHook = SetWindowsHookExW(WH_CBT, &PutBoxOnTop, nullptr, GetCurrentThreadId());
    SkinUI::HeldKeyGuard heldKeys;  // the key that started this start answers nothing
    // Held until the answer; it goes with this start's process too.
    const HANDLE questionMark = CreateEventW(nullptr, TRUE, FALSE, kQuestionMarkName);
    if (!questionMark)
        LOG_ERROR(L"CreateEventW (the question's mark) failed: " << GetLastError());
    const int answer = MessageBoxW(nullptr, text.c_str(), caption.c_str(), style);
    if (questionMark)
        CloseHandle(questionMark);
    if (g_boxOnTopHook) {
        UnhookWindowsHookEx(g_boxOnTopHook);
        g_boxOnTopHook = nullptr;
    }
    if (g_keepInFront)
        KillTimer(nullptr, g_keepInFront);
    g_keepInFront = 0;
    if (g_keeperSeen.sameTicks)
        LOG_DEBUG(L"question " << g_question << L" answered; its last state held " << g_keeperSeen.sameTicks
                               << L" more ticks");
    g_question = nullptr;
    if (answer == IDCANCEL) {
        LOG_INFO(L"start cancelled");
        HandKeyboardToRunningInstance();  // its mark is gone: the running instance takes activation
        return false;
    }
    const int ended = EndOtherInstances(kProgramImage, &m_endedInstances);
    LOG_INFO(L"other instances ended: " << ended);
    return true;
}

void App::LoadMultiLanguage(int language)
{
    LOG_INFO(L"language " << language);
    Utility::setLanguageDir(m_langDir);
    // The skins expand their "%{n}" texts from the UI framework's table: it gets the same texts.
    const Utility::LanguageSink toSkins = [](int number, const std::wstring& text) {
        SkinUI::CSkinManager::AddLanguageText(number, text.c_str());
    };
    if (!Utility::loadLanguageTable(language, toSkins))
        LOG_ERROR(L"language table " << language << L" not loaded from " << AnsiToWide(m_langDir));
}

App::Listing App::OldestBeyond(Listing entries, size_t keep)
{
    std::sort(entries.begin(), entries.end(),
              [](const Listing::value_type& a, const Listing::value_type& b) { return a.second < b.second; });
    if (entries.size() <= keep)
        return Listing();
    entries.resize(entries.size() - keep);
    return entries;
}

void App::Clean()
{
    CleanDump();
    CleanZoomDump();
    CleanVBImg();
    CleanLog();
}

void App::CleanDump()
{
    LOG_INFO(L"");
    Listing files;
    Utility::GetAllFile(Utility::getCrashReporterDir(), files);
    for (const auto& entry : OldestBeyond(files, 1))
        std::remove(WideToAnsi(entry.first).c_str());
}

void App::CleanZoomDump()
{
    LOG_INFO(L"");
    Listing folders;
    Utility::GetAllFolder(Utility::getSdkLogDir(), folders);
    for (const auto& entry : OldestBeyond(folders, 1))
        Utility::removeDir(WideToAnsi(entry.first));
}

void App::CleanVBImg()
{
    LOG_INFO(L"");
    Listing files;
    Utility::GetAllFile(Utility::getVirtualBgDir(), files);
    for (const auto& entry : OldestBeyond(files, 20))
        std::remove(WideToAnsi(entry.first).c_str());
}

void App::CleanLog()
{
    LOG_INFO(L"");
    Listing folders;
    Utility::GetAllFolder(Utility::getLogDir(), folders);
    for (const auto& entry : OldestBeyond(folders, 7))
        Utility::removeDir(WideToAnsi(entry.first));
}

// The clean-ups and the crash-log hand-over touch only files and the stores, and nothing
// on the way to the login window's first paint needs them: they run on a thread of their
// own meanwhile, in their order. Not on the kernel's pool: its workers may all be held by
// requests to a host that does not answer, and the first paint waits for this.
void App::StartCleanAndCrashCheck()
{
    m_cleanAndCrashCheck = std::thread([this] {
        try {
            Clean();
            CheckCrashLog();
        } catch (...) {
            LOG_ERROR(L"clean-up or crash-log check failed");
        }
    });
}

// The crash dump writer is started once the login window has painted itself, by a
// thread of the crash dump's own: its start is logged from here, off the UI thread.
void App::ReportCrashDumpWriter()
{
    DWORD pid = 0;
    const DWORD error = AwaitCrashDumpWriterStart(&pid);
    if (error == 0)
        LOG_INFO(L"crash dump writer started, process " << pid);
    else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        LOG_ERROR(L"the crash dump writer (CrashDumpWriter.exe beside the program) is missing: a crash leaves no dump");
    else
        LOG_ERROR(L"the crash dump writer could not be started: " << error << L"; a crash leaves no dump");
}

// The crash-log check reads the previous run's record from the crash store before this
// run writes its own machine description there (the login window does that once it has
// painted itself).
void App::AwaitCleanAndCrashCheck()
{
    if (m_cleanAndCrashCheck.joinable())
        m_cleanAndCrashCheck.join();
}

// What start-up leaves until the login window has painted itself: the crash dump
// writer's start (a fault before starts it itself), the wait for the crash-log check,
// then the web engine, which only the meeting's windows use.
void App::FinishStartUp()
{
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    ReleaseCrashDumpWriter();
    m_writerReport = std::thread([this] {
        try {
            ReportCrashDumpWriter();
        } catch (...) {
            // A log line that could not be written: the writer runs all the same.
        }
    });
    const Clock::time_point start = Clock::now();
    AwaitCleanAndCrashCheck();
    const Clock::time_point awaited = Clock::now();
    InitWebEngine();
    LOG_INFO(L"after the first paint: clean-up awaited " << ms(awaited - start) << L" ms, web engine started in "
                                                        << ms(Clock::now() - awaited) << L" ms");
}

// A crash store that another program holds (without letting it be deleted) can be
// neither replaced nor removed: it goes on naming the same log, start after start. The
// settings store's "SettledCrashPath" names the log of a record that needs no report (it
// was reported, or its run ended cleanly but could not remove the store), so that a
// crash is reported once. The crash service stores it once the back end has accepted the
// report; until then the crashed run's record waits apart from the crash store (the
// service keeps it), so that a start closed or ended before then leaves it to the next.
// The store also names the process of its run: a run that this start ended at the
// user's word (the single-instance question) ended as asked, not by a fault.
void App::CheckCrashLog()
{
    LOG_INFO(L"");
    ICrashService* crashService = GetCrashService(CKernel::instance());
    const std::string crashPath = Utility::getCrash<std::string>("crashPath", "");
    // The mark as the settings store holds it, read once and kept as it is written here.
    std::string settled = Utility::getValue<std::string>("SettledCrashPath", "");
    if (!crashPath.empty()) {
        // The crash-information file outlived the previous run: it did not end cleanly.
        const DWORD process = static_cast<DWORD>(Utility::getCrash<int>(kRunProcessKey, 0));
        if (crashPath == settled) {
            LOG_INFO(L"the crash store still names a log already reported (or of a clean end); not reported again: "
                     << AnsiToWide(crashPath));
        } else if (process != 0 && std::find(m_endedInstances.begin(), m_endedInstances.end(), process) !=
                                       m_endedInstances.end()) {
            LOG_INFO(L"the previous run was ended by this start, as the user asked; not reported: "
                     << AnsiToWide(crashPath));
            // As at its clean end; a store that cannot be removed is marked.
            const std::string store = Utility::getCrashInfoPath();
            if (std::remove(store.c_str()) != 0 && GetFileAttributesA(store.c_str()) != INVALID_FILE_ATTRIBUTES &&
                Utility::setValue<std::string>("SettledCrashPath", crashPath))
                settled = crashPath;
        } else {
            LOG_INFO(L"previous run ended uncleanly; its log: " << AnsiToWide(crashPath));
            if (crashService)
                crashService->uploadLog(crashPath);
        }
    }
    // This run's log as the start opened it: read back from the settings store it would
    // be missing (or the run before's) whenever that store could not be written.
    if (Utility::setCrash<std::string>("crashPath", Utility::getCurrentLogPath())) {
        Utility::setCrash<int>(kRunProcessKey, static_cast<int>(GetCurrentProcessId()));
        // The store names this run now: the mark has served, and must not hide a crash of
        // this run should its log have the reported one's name (two starts in one second).
        if (!settled.empty())
            Utility::setValue<std::string>("SettledCrashPath", "");
    }
    // Reports that earlier starts could not finish.
    if (crashService)
        crashService->reportWaiting();
    LOG_INFO(L"crash check done");
}

bool App::Run()
{
    LOG_INFO(L"");
    // The login window makes the in-meeting companion when a meeting is entered, and
    // the lesson window opens programme pages in the web dialog.
    MeetingCompanion::SetMaker(&MeetingWarp::Create);
    DetailDialog::SetMaker(&MeetingDialogHandle::Open);
    m_loginEnded = false;
    SkinUI::UserPresence::SetActivationRule(&RefuseActivationWhileAsked);
    struct ActivationRuleEnd {
        ~ActivationRuleEnd() { SkinUI::UserPresence::SetActivationRule(nullptr); }
    } activationRuleEnd;
    LoginUI* login = new MainLoginWindow(&m_loginEnded, [this] { TakeClosingMark(); });
    // Made hidden and shown once it has its icon and its place: it goes on the screen once,
    // where it belongs and with its own icon (made visible, it was put on the screen with
    // a stand-in icon that the system first had to make, then given its icon and moved).
    const HWND hwnd = login->CreateNativeWindow(
        nullptr, LoginUI::kTitle, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU,
        WS_EX_WINDOWEDGE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr);
    if (!hwnd) {
        // Without its main window the loop would never end.
        LOG_ERROR(L"login window not created: " << GetLastError());
        if (!m_loginEnded)
            delete login;  // its native window never took it over
        return false;
    }
    login->SetWindowIcon(kIconResource);  // the window owns itself from here on
    login->CenterOnOwner();
    ::ShowWindow(hwnd, SW_SHOW);  // as its creation does for a window made visible

    IKernel* kernel = CKernel::instance();
    kernel->Start();
    MSG msg;
    bool startUpFinished = false;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (SkinUI::CSkinManager::PreDispatchMessage(&msg))
            continue;
        if (filterKernelMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (!startUpFinished && msg.message == WM_PAINT && msg.hwnd == hwnd) {
            startUpFinished = true;
            // What that paint showed is drawn, and on the screen, before the rest of the
            // start-up holds this thread: the loading spinner, shown by the paint (its
            // "windowinit"), would stand as an empty black square until then. The windows
            // due are painted at once (no other message is taken meanwhile), and a wait of
            // no time hands the picture to the screen (Wine sends a window's picture to
            // the X server as its thread waits for messages).
            ::RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            ::GdiFlush();
            ::MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
            FinishStartUp();
        }
    }
    TakeClosingMark();  // taken at the window's close already, unless it went otherwise
    // A display adapters' program that has not answered by now (one that hangs takes up
    // to its time limit) is ended, not waited for: the end waits on no helper.
    Utility::endAdapterQuery();
    // A window closed at once may end the loop before the clean-ups are done: they still
    // use the kernel's services, and a new start now waits for this one.
    AwaitCleanAndCrashCheck();
    kernel->Stop();
    return true;
}

// From here on a new start waits for this process instead of asking about it. The mark
// is owned by this (the UI) thread until the process ends. It may exist already (a start
// that looks at it holds a handle), and then only a wait makes it ours.
void App::TakeClosingMark()
{
    if (m_closing)
        return;
    m_closing = CreateMutexW(nullptr, FALSE, kClosingMutexName);
    if (m_closing && !Acquire(m_closing, kMarkSettleMs))
        LOG_ERROR(L"the closing mark could not be taken");
}

void App::Shutdown()
{
    SkinUI::UserPresence::Stop();
    AwaitCleanAndCrashCheck();  // also when the login window could not be made
    if (m_writerReport.joinable())
        m_writerReport.join();
    if (m_oleStarted) {
        OleUninitialize();
        m_oleStarted = false;
    }
    if (m_comStarted) {
        CoUninitialize();
        m_comStarted = false;
    }
    if (m_mutex) {
        CloseHandle(m_mutex);
        m_mutex = nullptr;
    }
}
