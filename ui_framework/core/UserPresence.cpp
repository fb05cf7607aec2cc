// UserPresence: whether the user is in the program, judged from the program's own
// activation. Three hooks of the UI thread: the activation hook (WH_CBT) refuses
// activation while the user is away, unless the user's click asks for it, which brings
// the user back; the sent-message hook (WH_CALLWNDPROC) sees the thread lose activation
// and judges whether the user left; the retrieved-message hook (WH_GETMESSAGE) bounds
// the display's word that its keyboard left to the handling of that one event.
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
// UI thread only; the state is this process's, or the named event the program's
// processes share.
#include "ui_framework/core/UserPresence.h"

#include <sstream>

namespace SkinUI {

namespace {

struct Watch {
    UserPresence::Settings settings;
    UserPresence::ActivationRule rule;
    HANDLE shared = nullptr;  // set while the user is away
    bool away = false;        // without a shared event
    HHOOK activation = nullptr;
    HHOOK sent = nullptr;
    HHOOK retrieved = nullptr;
    DWORD thread = 0;
    // The thread's last active window, and whether the thread holds activation.
    HWND lastActive = nullptr;
    bool threadActive = false;
    // The foreground window had WM_CANCELMODE since the thread last took a message from
    // its queue: the display's keyboard left it, when nobody is made the foreground.
    bool keyboardLeft = false;
    // The last window refused, said once.
    HWND refusedSaid = nullptr;
    // The thread is in TakeForeground.
    bool taking = false;
};

Watch* g_watch = nullptr;

// The display's requests for the keyboard are dated, and dropped when old, only under
// Wine: on Windows an activation gives the window the keyboard, and nothing here needs
// to be asked again.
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
    Say((away ? L"the user went to another program: " : L"the user is back in the program: ") + why);
}

// The thread has lost activation to another thread's window, or to nobody.
void JudgeDeactivation()
{
    Watch& watch = *g_watch;
    const HWND went = watch.lastActive;
    const bool keyboardLeft = watch.keyboardLeft;
    watch.keyboardLeft = false;
    if (!went || !::IsWindow(went) || !::IsWindowVisible(went))
        return;  // its active window went: activation went on from there, not the user
    const HWND front = ::GetForegroundWindow();
    DWORD pid = 0;
    if (front && front != ::GetDesktopWindow())
        ::GetWindowThreadProcessId(front, &pid);
    if (pid) {
        if (pid == ::GetCurrentProcessId() || (watch.settings.ofTheProgram && watch.settings.ofTheProgram(pid)))
            return;
        SetAway(true, L"activation went from " + Described(went) + L" to " + Described(front));
    } else if (keyboardLeft) {
        SetAway(true, L"the display's keyboard left " + Described(went) +
                          L" for a window that is none of this system's (nobody is in front)");
    }
}

LRESULT CALLBACK OnActivation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && wParam && g_watch) {  // a window's activation (a deactivation passes)
        const HWND window = reinterpret_cast<HWND>(wParam);
        const auto* activation = reinterpret_cast<const CBTACTIVATESTRUCT*>(lParam);
        if (activation && activation->fMouse) {
            SetAway(false, L"a click on " + Described(window));
        } else if (AwayNow()) {
            if (g_watch->refusedSaid != window) {
                g_watch->refusedSaid = window;
                Say(L"the user is in another program: " + Described(window) + L" is refused activation");
            }
            return 1;
        }
        if (g_watch->rule && g_watch->rule(window))
            return 1;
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

LRESULT CALLBACK OnSent(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && lParam && g_watch) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        switch (sent->message) {
        case WM_CANCELMODE:
            if (::GetForegroundWindow() == sent->hwnd)
                g_watch->keyboardLeft = true;
            break;
        case WM_ACTIVATE:
            if (LOWORD(sent->wParam) != WA_INACTIVE) {
                g_watch->lastActive = sent->hwnd;
                g_watch->threadActive = true;
            }
            break;
        case WM_ACTIVATEAPP:
            // Sent to each of the thread's top-level windows: the first one judges.
            if (sent->wParam) {
                g_watch->threadActive = true;
            } else if (g_watch->threadActive) {
                g_watch->threadActive = false;
                JudgeDeactivation();
            }
            break;
        default:
            break;
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK OnRetrieved(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == PM_REMOVE && g_watch) {
        g_watch->keyboardLeft = false;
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
    g_watch->sent = ::SetWindowsHookExW(WH_CALLWNDPROC, &OnSent, nullptr, g_watch->thread);
    g_watch->retrieved = ::SetWindowsHookExW(WH_GETMESSAGE, &OnRetrieved, nullptr, g_watch->thread);
    if (!g_watch->activation || !g_watch->sent || !g_watch->retrieved) {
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
    for (HHOOK hook : {g_watch->activation, g_watch->sent, g_watch->retrieved}) {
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

void UserPresence::CameBack(const wchar_t* how)
{
    SetAway(false, how ? how : L"");
}

BOOL UserPresence::TakeForeground(HWND window)
{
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
