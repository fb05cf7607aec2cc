// UserPresence: whether the user is in the program, judged from the program's own
// activation, and what the program may do by itself meanwhile. Four hooks of the UI
// thread: the activation hook (WH_CBT) judges who asks for each activation and refuses
// the program's own while the user is away; it also puts the show-without-activation
// watch on each top-level window the thread makes; the sent-message hooks (WH_CALLWNDPROC
// and WH_CALLWNDPROCRET) see the thread lose activation and judge whether the user left,
// and tell the program's own handling of a message another thread sent from another
// thread's request for activation; the retrieved-message hook (WH_GETMESSAGE) bounds the
// display's words (its keyboard left, its window manager asks) to the handling of that
// one event.
//
// How the user leaves, as the thread sees it:
// - activation goes to a window of a process that is none of the program's (the user's
//   click on another program, its own SetForegroundWindow): the window in front as the
//   thread is deactivated is that one;
// - the display's keyboard goes to a window that is none of this system's (a program of
//   the display that is no Windows program, the display's root): Wine's display driver
//   sends the foreground window WM_CANCELMODE as its window loses the keyboard and then
//   makes nobody (the desktop window) the foreground one, both in the handling of that
//   one event. Only the process whose window had the keyboard hears of it, which is why
//   the state can be shared with the program's other processes.
// The thread losing activation because its own active window went (hidden, destroyed)
// is not the user leaving, nor is activation going to another of the program's windows,
// of this process or another.
//
// Who asks for an activation, and so whether it waits for the user:
// - the user's click in one of the program's windows (the activation says it is the
//   mouse's): the user, back;
// - the window manager (Wine's answer to its WM_TAKE_FOCUS: a click on a frame or a
//   title bar, Alt+Tab, an X taskbar, a focus that follows the pointer): Wine asks the
//   window whether a click would activate it (WM_MOUSEACTIVATE, sent by the thread to
//   itself while it handles the display's event) and activates it right after: the
//   user, back;
// - another program (a taskbar, a switcher, the program the user is in, Wine activating
//   the next window as another program's window goes): its SetForegroundWindow,
//   SwitchToThisWindow or SetWindowPos reaches this thread as a request of another
//   thread that Wine handles itself, outside every window procedure of the program:
//   the user, back;
// - anything else is the program's own doing (a window or box shown after a wait, a
//   window activated after another process answered, a focus given by a handler, also
//   one that handles a message another of the program's threads or processes sent).
//   While the user is away it is refused, and a top-level window that the program
//   shows or raises meanwhile shows without activation, so that the foreground never
//   moves: the program the user is in keeps it and every key, also a Windows program.
// That is the rule Windows itself keeps (its foreground lock lets the user and the
// shell switch programs and keeps a program in the background from taking the
// foreground, flashing its taskbar button instead): on Windows the program relies on
// it and refuses nothing itself; under Wine, which has no such lock, the program holds
// back its own activations.
// UI thread only; the state is this process's, or the named event the program's
// processes share.
#include "ui_framework/core/UserPresence.h"

#include <sstream>
#include <unordered_map>

namespace SkinUI {

namespace {

struct Watch {
    UserPresence::Settings settings;
    UserPresence::ActivationRule rule;
    HANDLE shared = nullptr;  // set while the user is away
    bool away = false;        // without a shared event
    HHOOK activation = nullptr;
    HHOOK retrieved = nullptr;
    DWORD thread = 0;
    // The thread's last active window, and whether the thread holds activation.
    HWND lastActive = nullptr;
    bool threadActive = false;
    // The foreground window had WM_CANCELMODE since the thread last took a message from
    // its queue: the display's keyboard left it, when nobody is made the foreground.
    bool keyboardLeft = false;
    // A window of the thread was asked whether a click activates it (WM_MOUSEACTIVATE)
    // since the thread last took a message from its queue: the display's event that it
    // handles now (a click, its window manager's WM_TAKE_FOCUS) activates it next.
    bool displayAsks = false;
    // The box of a window it disabled was brought in front for a click on that window
    // since the thread last took a message from its queue.
    bool boxBrought = false;
    // How many messages that another thread sent the thread's top-level windows handle
    // now (nested): what a handler does in one is the program's own doing.
    int othersMessages = 0;
    // The last window refused, and the last shown without activation, each said once.
    HWND refusedSaid = nullptr;
    HWND heldBackSaid = nullptr;
    HWND withinSaid = nullptr;
    // The thread is in TakeForeground.
    bool taking = false;
    // The timer that looks again for the window that took activation from the thread, and
    // how many times it has looked.
    UINT_PTR judgeAgain = 0;
    int judgedAgain = 0;
};

Watch* g_watch = nullptr;

// The window procedure that the watch took the place of, for each of the thread's top-level
// windows (kept past Stop: the windows still call it). A subclass of its own, not the
// common controls' SetWindowSubclass: that library would be loaded for it at the program's
// first window, and under Wine its load (its window classes, its theming) lies on the way
// to the first paint, where nothing else of the program needs it.
std::unordered_map<HWND, WNDPROC>& WatchedWindows()
{
    static auto* windows = new std::unordered_map<HWND, WNDPROC>;
    return *windows;
}

// The display's requests for the keyboard are dated, and dropped when old, only under
// Wine: on Windows an activation gives the window the keyboard, and nothing here needs
// to be asked again. Wine has no foreground lock either: there the program holds back
// its own activations while the user is away.
bool UnderWine()
{
    static const bool wine =
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

// TakeTheKeyboardMessage's wParam for a window activated for another thread: asked
// again only while it is still the window in front (the user may have clicked another
// meanwhile).
constexpr WPARAM kAgainWhileInFront = 1;

void Say(const std::wstring& line)
{
    if (g_watch && g_watch->settings.log)
        g_watch->settings.log(line);
}

std::wstring Described(HWND window)
{
    std::wostringstream text;
    text << window;
    if (window) {
        wchar_t className[64] = {};
        wchar_t title[64] = {};
        DWORD pid = 0;
        ::GetClassNameW(window, className, 64);
        ::InternalGetWindowText(window, title, 64);  // never a message to another process
        ::GetWindowThreadProcessId(window, &pid);
        text << L" (class \"" << className << L"\", title \"" << title << L"\", process " << pid << L")";
    }
    return text.str();
}

bool AwayNow()
{
    if (!g_watch)
        return false;
    if (g_watch->shared)
        return ::WaitForSingleObject(g_watch->shared, 0) == WAIT_OBJECT_0;
    return g_watch->away;
}

void SetAway(bool away, const std::wstring& why)
{
    if (!g_watch || AwayNow() == away)
        return;
    if (g_watch->shared) {
        if (!(away ? ::SetEvent(g_watch->shared) : ::ResetEvent(g_watch->shared)))
            Say(L"the user's state could not be shared: error " + std::to_wstring(::GetLastError()));
    }
    g_watch->away = away;
    g_watch->refusedSaid = nullptr;
    g_watch->heldBackSaid = nullptr;
    g_watch->withinSaid = nullptr;
    Say((away ? L"the user went to another program: " : L"the user is back in the program: ") + why);
}

// Who asks for an activation of one of the thread's windows (the file's head says why).
enum class Asker {
    Click,          // the user's click in the window
    WindowManager,  // the display's window manager, for the user
    OtherThread,    // another program (or Wine for it), outside the program's handlers
    Program,        // the program's own doing
};

// A request of another thread that Wine handles itself: the thread is in a message that
// another thread sent, and in none of its top-level windows' procedures for such a message.
bool ForAnotherThread()
{
    return g_watch->othersMessages == 0 && (::InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_NOTIFY)) != 0;
}

Asker WhoAsks(const CBTACTIVATESTRUCT* activation)
{
    if (activation && activation->fMouse)
        return Asker::Click;
    if (g_watch->displayAsks)
        return Asker::WindowManager;
    if (ForAnotherThread())
        return Asker::OtherThread;
    return Asker::Program;
}

std::wstring HowAsked(Asker asker, HWND window)
{
    switch (asker) {
    case Asker::Click:
        return L"a click on " + Described(window);
    case Asker::WindowManager:
        return L"the window manager gave " + Described(window) + L" the focus";
    case Asker::OtherThread:
        return L"another program activated " + Described(window);
    case Asker::Program:
        break;
    }
    return L"the program activated " + Described(window);
}

// Activation went from the thread's window `went` to `front`, another thread's window
// (`seen` says when the thread saw it).
void JudgeActivationGone(HWND went, HWND front, const wchar_t* seen = L"")
{
    DWORD pid = 0;
    ::GetWindowThreadProcessId(front, &pid);
    if (!pid || pid == ::GetCurrentProcessId() ||
        (g_watch->settings.ofTheProgram && g_watch->settings.ofTheProgram(pid)))
        return;
    SetAway(true, L"activation went from " + Described(went) + L" to " + Described(front) + seen);
}

void StopJudgingAgain()
{
    if (g_watch->judgeAgain)
        ::KillTimer(nullptr, g_watch->judgeAgain);
    g_watch->judgeAgain = 0;
}

// How long the thread looks again for the window that took activation from it.
constexpr UINT kJudgeAgainMs = 20;
constexpr int kJudgeAgainTimes = 50;

// The thread lost activation while nobody was in front yet: under Wine the program that
// takes the foreground tells the thread that loses it before it makes its own window the
// active one, and the thread may look before that. Looked at again until somebody is in
// front (or the thread is active again), for a second at most.
void CALLBACK JudgeAgain(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (!g_watch || timer != g_watch->judgeAgain) {
        ::KillTimer(nullptr, timer);
        return;
    }
    const HWND went = g_watch->lastActive;
    if (g_watch->threadActive || !went || !::IsWindow(went) || !::IsWindowVisible(went) ||
        ++g_watch->judgedAgain > kJudgeAgainTimes) {
        StopJudgingAgain();
        return;
    }
    const HWND front = ::GetForegroundWindow();
    if (!front)
        return;
    StopJudgingAgain();
    if (front != ::GetDesktopWindow())
        JudgeActivationGone(went, front, L" (in front a moment after)");
}

// The thread has lost activation to another thread's window, or to nobody.
void JudgeDeactivation()
{
    Watch& watch = *g_watch;
    const HWND went = watch.lastActive;
    const bool keyboardLeft = watch.keyboardLeft;
    watch.keyboardLeft = false;
    StopJudgingAgain();
    if (!went || !::IsWindow(went) || !::IsWindowVisible(went))
        return;  // its active window went: activation went on from there, not the user
    const HWND front = ::GetForegroundWindow();
    if (front && front != ::GetDesktopWindow()) {
        JudgeActivationGone(went, front);
    } else if (keyboardLeft) {
        SetAway(true, L"the display's keyboard left " + Described(went) +
                          L" for a window that is none of this system's (nobody is in front)");
    } else if (!front) {
        watch.judgedAgain = 0;
        watch.judgeAgain = ::SetTimer(nullptr, 0, kJudgeAgainMs, &JudgeAgain);
    }
}

struct PopupSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK LookAtPopup(HWND candidate, LPARAM data)
{
    auto* search = reinterpret_cast<PopupSearch*>(data);
    if (::GetWindow(candidate, GW_OWNER) == search->owner && ::IsWindowVisible(candidate)) {
        search->found = candidate;
        return FALSE;
    }
    return TRUE;
}

// The enabled window that a modal run of `window` (disabled by it) shows above it: its
// box, or the box of that box. Null when `window` is enabled or shows none.
HWND EnabledPopupOf(HWND window)
{
    HWND at = window;
    for (int depth = 0; depth < 8 && at && !::IsWindowEnabled(at); ++depth) {
        PopupSearch search = {at, nullptr};
        // The thread's windows in their order on the screen, the one in front first.
        ::EnumThreadWindows(::GetWindowThreadProcessId(at, nullptr), &LookAtPopup, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            return nullptr;
        at = search.found;
    }
    return at != window && at && ::IsWindowEnabled(at) ? at : nullptr;
}

bool IsButtonPress(UINT mouseMessage)
{
    switch (mouseMessage) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

// The user pressed a mouse button on `window`, whose top-level window a box disabled (a
// modal run: a message box, a question). Windows brings that box in front with the
// keyboard; under Wine the press goes nowhere (nor does the window manager's focus, which
// Wine refuses a disabled window), and a box that arrived while the user was away would
// wait without the keyboard while the keys went on to the program the user was in. So the
// user is back, and the box takes the keyboard, dated now, as the thread next takes its
// messages; once for the display's event (the press is said to each window it passes).
void OnClickOnADisabledWindow(HWND window)
{
    const HWND top = ::GetAncestor(window, GA_ROOT);
    if (!UnderWine() || g_watch->boxBrought || !top || ::IsWindowEnabled(top))
        return;
    const HWND box = EnabledPopupOf(top);
    if (!box)
        return;
    g_watch->boxBrought = true;
    SetAway(false, L"a click on " + Described(top) + L", which its box " + Described(box) + L" disabled");
    if (!::PostMessageW(box, UserPresence::TakeTheKeyboardMessage(), 0, 0))
        Say(L"the box " + Described(box) + L" of " + Described(top) + L" could not be asked to take the keyboard");
}

// The thread's top-level window `window` is sent (or handles) `message`: what the watch
// learns of it. `byThisThread`: whether the thread sent it itself (the display's driver
// among others), not another thread.
void Observe(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool byThisThread)
{
    switch (message) {
    case WM_CANCELMODE:
        if (::GetForegroundWindow() == window)
            g_watch->keyboardLeft = true;
        break;
    case WM_SETCURSOR:
        // Sent by the display's driver as it handles a press of a mouse button: on a
        // window that its box disabled, the hit test says so.
        if (byThisThread && g_watch->othersMessages == 0 && static_cast<short>(LOWORD(lParam)) == HTERROR &&
            IsButtonPress(HIWORD(lParam)))
            OnClickOnADisabledWindow(window);
        break;
    case WM_MOUSEACTIVATE:
        // Sent by the display's driver, never by the program: a click in the window, or
        // its window manager's focus, activates it next.
        if (byThisThread && g_watch->othersMessages == 0) {
            g_watch->displayAsks = true;
            // The window manager's focus for a window already active within the thread
            // activates nothing more (it only takes the foreground): the user is back.
            if (UnderWine() && window == ::GetActiveWindow() && AwayNow())
                SetAway(false, L"the window manager gave " + Described(window) + L" the focus");
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            g_watch->lastActive = window;
            g_watch->threadActive = true;
        }
        break;
    case WM_ACTIVATEAPP:
        // Sent to each of the thread's top-level windows: the first one judges.
        if (wParam) {
            // On Windows the system gives a program in the background the foreground
            // only when the user or the shell asks for it.
            if (!g_watch->threadActive && !UnderWine())
                SetAway(false, L"the system made " + Described(window) + L" the foreground window");
            g_watch->threadActive = true;
        } else if (g_watch->threadActive) {
            g_watch->threadActive = false;
            JudgeDeactivation();
        }
        break;
    case WM_WINDOWPOSCHANGING:
        if (lParam && UnderWine()) {
            // Shown, raised or brought in front by the program while the user is away: it
            // shows (in front of the program's other windows, as asked) without
            // activation. Under Wine the activation that would follow moves the
            // foreground before the activation hook could refuse it: the program the
            // user is in would lose it.
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            if (!(pos->flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && !g_watch->displayAsks && !ForAnotherThread() &&
                AwayNow()) {
                pos->flags |= SWP_NOACTIVATE;
                if (g_watch->heldBackSaid != window) {
                    g_watch->heldBackSaid = window;
                    Say(L"the user is in another program: " + Described(window) + L" shows without activation");
                }
            }
        }
        break;
    default:
        break;
    }
}

// The window procedure in front of each of the thread's top-level windows.
LRESULT CALLBACK OnTopLevelMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& windows = WatchedWindows();
    const auto found = windows.find(window);
    if (found == windows.end())
        return ::DefWindowProcW(window, message, wParam, lParam);  // never watched: cannot be
    const WNDPROC previous = found->second;
    if (message == WM_NCDESTROY) {
        windows.erase(found);  // the window's last message: its handle may be given again
        return ::CallWindowProcW(previous, window, message, wParam, lParam);
    }
    if (!g_watch || g_watch->thread != ::GetCurrentThreadId())
        return ::CallWindowProcW(previous, window, message, wParam, lParam);
    // A message of another thread (also one the thread sends itself while it handles
    // one: the window procedure cannot tell them apart), handled by the program's window
    // procedure until it returns.
    const bool ofAnotherThread = (::InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_NOTIFY)) != 0;
    Observe(window, message, wParam, lParam, !ofAnotherThread);
    if (!ofAnotherThread)
        return ::CallWindowProcW(previous, window, message, wParam, lParam);
    ++g_watch->othersMessages;
    const LRESULT result = ::CallWindowProcW(previous, window, message, wParam, lParam);
    if (g_watch && g_watch->othersMessages > 0)
        --g_watch->othersMessages;
    return result;
}

// Puts the watch in front of a top-level window that the thread has just made.
bool WatchWindow(HWND window)
{
    const auto previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OnTopLevelMessage)));
    if (!previous)
        return false;
    WatchedWindows()[window] = previous;
    return true;
}

// Whether Wine leaves the display's keyboard of the program's windows to a window manager
// (its X11 driver's "Managed", yes unless set otherwise, for all programs or this one):
// then an activation asks the window manager for nothing, and only the window manager's
// focus gives a window the keyboard.
bool KeyboardByWindowManager()
{
    static const bool managed = [] {
        const auto setting = [](const std::wstring& key, bool* value) {
            wchar_t text[8] = {};
            DWORD size = sizeof(text) - sizeof(wchar_t);
            if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"Managed", RRF_RT_REG_SZ, nullptr, text, &size) !=
                ERROR_SUCCESS)
                return false;
            *value = wcschr(L"yYtT1", text[0]) != nullptr && text[0];
            return true;
        };
        wchar_t path[MAX_PATH] = {};
        const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        const wchar_t* name = path;
        for (DWORD i = 0; i < length; ++i) {
            if (path[i] == L'\\' || path[i] == L'/')
                name = path + i + 1;
        }
        bool value = true;
        if (!setting(std::wstring(L"Software\\Wine\\AppDefaults\\") + name + L"\\X11 Driver", &value))
            setting(L"Software\\Wine\\X11 Driver", &value);
        return value;
    }();
    return managed;
}

// An activation of the program's own now is within the thread only: the foreground stays
// with another program's window (the user's program, or the desktop window while the
// user is in a program that is no Windows program), and under a window manager the
// display's keyboard stays where it is too. (An activation that carries the foreground
// with it has moved it to this thread already.)
bool ActivatedWithinTheProgram()
{
    if (!KeyboardByWindowManager())
        return false;
    const HWND front = ::GetForegroundWindow();
    return front && ::GetWindowThreadProcessId(front, nullptr) != ::GetCurrentThreadId();
}

LRESULT CALLBACK OnActivation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && g_watch) {
        // Every top-level window of the thread is watched (OnTopLevelMessage).
        const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
        const HWND window = reinterpret_cast<HWND>(wParam);
        if (create && create->lpcs && !(create->lpcs->style & WS_CHILD) && !WatchWindow(window))
            Say(L"the activation of " + Described(window) + L" is not watched");
    } else if (code == HCBT_ACTIVATE && wParam && g_watch) {  // a window's activation (a deactivation passes)
        const HWND window = reinterpret_cast<HWND>(wParam);
        const Asker asker = WhoAsks(reinterpret_cast<const CBTACTIVATESTRUCT*>(lParam));
        if (asker != Asker::Program) {
            SetAway(false, HowAsked(asker, window));
        } else if (UnderWine() && AwayNow() && ActivatedWithinTheProgram()) {
            // Under a window manager, activation within the thread moves neither the
            // foreground nor the display's keyboard (the window manager gives it): the
            // window becomes the one that the thread hands the keyboard to when the user
            // comes back (a click on a window its box disabled, a focus that follows the
            // pointer onto it), as Windows keeps a box of a program in the background the
            // active window of its thread.
            if (g_watch->withinSaid != window) {
                g_watch->withinSaid = window;
                Say(L"the user is in another program: " + Described(window) +
                    L" is active within the program only (the window manager gives the keyboard)");
            }
        } else if (UnderWine() && AwayNow()) {
            if (g_watch->refusedSaid != window) {
                g_watch->refusedSaid = window;
                Say(L"the user is in another program: " + Described(window) + L" is refused activation");
            }
            return 1;
        }
        if (g_watch->rule && g_watch->rule(window))
            return 1;
        // A window that a modal run disabled, brought back by the user or another program:
        // as Windows does, its box comes in front and takes the keyboard (dated now, as
        // the thread next takes its messages).
        if (asker != Asker::Program) {
            if (const HWND box = EnabledPopupOf(window)) {
                if (!::PostMessageW(box, UserPresence::TakeTheKeyboardMessage(), 0, 0))
                    Say(L"the box " + Described(box) + L" of " + Described(window) +
                        L" could not be asked to take the keyboard");
            }
        }
        // Activated for another thread (under Wine, another process activates the window
        // in front of its own as that one goes, whatever process has it): the request
        // for the display's keyboard goes with this thread's last message time, which may
        // be older than the keyboard's last change, and the display then drops it, leaving
        // the window in front without the keyboard. The thread asks again, dated now, as
        // it next takes its messages.
        if (UnderWine() && !g_watch->taking && (::InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_NOTIFY)) &&
            !::PostMessageW(window, UserPresence::TakeTheKeyboardMessage(), kAgainWhileInFront, 0))
            Say(L"activated by another thread: " + Described(window) + L" could not be asked to take the keyboard");
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK OnRetrieved(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == PM_REMOVE && g_watch) {
        g_watch->keyboardLeft = false;
        g_watch->displayAsks = false;
        g_watch->boxBrought = false;
        if (UnderWine() && KeyboardByWindowManager() && AwayNow()) {
            // The window manager's focus given to a window already active within the
            // thread activates nothing (a box of a window the user clicked or pointed at,
            // active within the program since it arrived): the foreground is the thread's.
            const HWND front = ::GetForegroundWindow();
            if (front && ::GetWindowThreadProcessId(front, nullptr) == ::GetCurrentThreadId())
                SetAway(false, L"the window manager gave " + Described(front) + L" the focus");
        }
        auto* msg = reinterpret_cast<MSG*>(lParam);
        if (msg && msg->hwnd && msg->message == UserPresence::TakeTheKeyboardMessage()) {
            // Activated from its own thread while it handles a message posted just now:
            // under Wine the request for the display's keyboard carries that message's
            // time, never one older than the user's last click (which the display would
            // ignore). The activation hook still refuses it while the user is away.
            const HWND window = ::GetAncestor(msg->hwnd, GA_ROOT);
            msg->message = WM_NULL;
            const wchar_t* refused = AwayNow() ? L"the user is in another program"
                                     : msg->wParam == kAgainWhileInFront && ::GetForegroundWindow() != window
                                         ? L"it is no longer in front"
                                     : g_watch->rule ? g_watch->rule(window)
                                                     : nullptr;
            if (refused) {
                // Not tried: a refused activation would still take the foreground from
                // the window that has it, leaving nobody in front.
                Say(L"asked to take the keyboard: " + Described(window) + L", not taken: " + refused);
            } else {
                // Wine asks the display for the keyboard only when the foreground
                // changes: a window that is the foreground one already, without the
                // display's keyboard, gives it up first.
                if (UnderWine() && ::GetForegroundWindow() == window)
                    ::SetForegroundWindow(::GetDesktopWindow());


                const BOOL answer = UserPresence::TakeForeground(window);
                Say(L"asked to take the keyboard: " + Described(window) + L", SetForegroundWindow answered " +
                    std::to_wstring(answer));
            }
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

bool UserPresence::Start(Settings settings)
{
    Stop();
    g_watch = new Watch;
    g_watch->settings = std::move(settings);
    g_watch->thread = ::GetCurrentThreadId();
    if (!g_watch->settings.sharedName.empty()) {
        g_watch->shared = ::CreateEventW(nullptr, TRUE, FALSE, g_watch->settings.sharedName.c_str());
        if (!g_watch->shared)
            Say(L"the user's shared state could not be made (error " + std::to_wstring(::GetLastError()) +
                L"): this process judges alone");
    }
    g_watch->activation = ::SetWindowsHookExW(WH_CBT, &OnActivation, nullptr, g_watch->thread);
    g_watch->retrieved = ::SetWindowsHookExW(WH_GETMESSAGE, &OnRetrieved, nullptr, g_watch->thread);
    if (!g_watch->activation || !g_watch->retrieved) {
        Say(L"the user's activation could not be watched: error " + std::to_wstring(::GetLastError()));
        Stop();
        return false;
    }
    CameBack(L"the program starts");
    return true;
}

void UserPresence::Stop()
{
    if (!g_watch)
        return;
    StopJudgingAgain();
    for (HHOOK hook : {g_watch->activation, g_watch->retrieved}) {
        if (hook)
            ::UnhookWindowsHookEx(hook);
    }
    if (g_watch->shared)
        ::CloseHandle(g_watch->shared);
    delete g_watch;
    g_watch = nullptr;
}

bool UserPresence::Away()
{
    return AwayNow();
}

bool UserPresence::SharedAway(const wchar_t* sharedName)
{
    if (!sharedName || !*sharedName)
        return false;
    const HANDLE shared = ::OpenEventW(SYNCHRONIZE, FALSE, sharedName);
    if (!shared)
        return false;  // nobody keeps it
    const bool away = ::WaitForSingleObject(shared, 0) == WAIT_OBJECT_0;
    ::CloseHandle(shared);
    return away;
}

void UserPresence::CameBack(const wchar_t* how)
{
    SetAway(false, how ? how : L"");
}

BOOL UserPresence::TakeForeground(HWND window)
{
    // Never while the user is away under Wine: SetForegroundWindow moves the foreground
    // before the activation hook refuses the activation.
    if (UnderWine() && AwayNow()) {
        Say(L"the user is in another program: " + Described(window) + L" does not take the foreground");
        return FALSE;
    }
    // Long enough for the clocks' mismatch seen under Wine (a few hundredths of a second
    // at most), short enough not to be felt.
    constexpr DWORD kDisplayClockMarginMs = 40;
    static const UINT now = ::RegisterWindowMessageW(L"SkinUI.UserPresence.Now");
    if (UnderWine() && now && ::PostThreadMessageW(::GetCurrentThreadId(), now, 0, 0)) {
        MSG msg;
        if (::PeekMessageW(&msg, reinterpret_cast<HWND>(static_cast<INT_PTR>(-1)), now, now, PM_REMOVE))
            ::Sleep(kDisplayClockMarginMs);
    }
    if (g_watch)
        g_watch->taking = true;
    const BOOL answer = ::SetForegroundWindow(window);
    if (g_watch)
        g_watch->taking = false;
    return answer;
}

UINT UserPresence::TakeTheKeyboardMessage()
{
    static const UINT message = ::RegisterWindowMessageW(L"SkinUI.UserPresence.TakeTheKeyboard");
    return message;
}

void UserPresence::SetActivationRule(ActivationRule rule)
{
    if (g_watch)
        g_watch->rule = std::move(rule);
}

}  // namespace SkinUI
