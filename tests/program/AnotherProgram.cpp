// The user's roads to another program, driven through the X server of the test's screen
// (xdotool, xev and twm of the host); the Wine program, on the way or where the user
// stays, is the prefix's Notepad.
#include "tests/program/AnotherProgram.h"

#include <gtest/gtest.h>

namespace {

// Where the other program's windows go: the screen's top left corner, left of where the
// program's windows (centred on the 1920 x 1080 screen) lie.
constexpr POINT kXClientClick = {110, 110};     // inside the X client (200 x 200 at 10, 10)
constexpr RECT kNotepadPlace = {10, 300, 410, 600};
constexpr POINT kNotepadClick = {210, 460};
constexpr POINT kEmptyPlace = {5, 1075};        // the root shows there: no window lies there
constexpr int kBoundMs = 60000;

// The keys the user types, as xdotool names them, and as the X client reports their
// releases (of Alt+F4, Alt first).
const char* const kKeys[] = {"Tab", "space", "Return", "Escape", "alt+F4"};
constexpr char kKeysReleased[] = "Tab space Return Escape Alt_L F4";
// The letters typed in Notepad, others at each typing, so that a failure can say which
// were lost. None is the mnemonic of a box's button (OK, Cancel, Yes, No, Abort, Retry,
// Ignore, Try Again, Continue, Help): typed into a box that took the keyboard they answer
// nothing, and the failure says where they went.
const char* const kLetters[] = {"xz", "jk", "qv", "wm"};

// Where the keys go in the foreground window's thread: its focus, and whether a menu
// takes them (a menu's mode, as an Alt pressed and let go alone enters it, eats letters).
std::string DescribeWhereKeysGo()
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    const HWND front = GetForegroundWindow();
    if (!front || !GetGUIThreadInfo(GetWindowThreadProcessId(front, nullptr), &info))
        return "in front " + DescribeWindow(front);
    return "in front " + DescribeWindow(front) + " (its thread's focus at " + DescribeWindow(info.hwndFocus) +
           ((info.flags & GUI_INMENUMODE) ? ", in a menu's mode" : "") + ")";
}

}  // namespace

const char* NameOf(RoadAway road)
{
    switch (road) {
    case RoadAway::ToAnXClient: return "straight to a plain X client";
    case RoadAway::ThroughAWineProgram: return "through a Wine program to a plain X client";
    case RoadAway::ToTheXRoot: return "to the X root";
    case RoadAway::ToAWineProgram: return "to a Wine program (Notepad) the user types in";
    }
    return "";
}

std::string RowNameOf(RoadAway road)
{
    switch (road) {
    case RoadAway::ToAnXClient: return "ToAnXClient";
    case RoadAway::ThroughAWineProgram: return "ThroughAWineProgram";
    case RoadAway::ToTheXRoot: return "ToTheXRoot";
    case RoadAway::ToAWineProgram: return "ToAWineProgram";
    }
    return "";
}

AnotherProgram::AnotherProgram(RoadAway road) : m_road(road) {}

AnotherProgram::~AnotherProgram() = default;

bool AnotherProgram::Open()
{
    if (m_road == RoadAway::ToTheXRoot) {
        m_target = XRoot();
        EXPECT_NE(m_target, 0u) << "the X root could not be read";
        return m_target != 0;
    }
    if (m_road == RoadAway::ThroughAWineProgram || m_road == RoadAway::ToAWineProgram) {
        if (!m_notepad.Start()) {
            ADD_FAILURE() << "Notepad could not be started: " << GetLastError();
            return false;
        }
        HWND window = nullptr;
        if (!WaitFor([&] { return (window = m_notepad.Window()) != nullptr; }, kBoundMs)) {
            ADD_FAILURE() << "Notepad showed no window";
            return false;
        }
        const RECT& place = kNotepadPlace;
        SetWindowPos(window, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        RECT r = {};
        if (!WaitFor([&] {
                return GetWindowRect(window, &r) && r.left == place.left && r.top == place.top && XViewable(window);
            }, kBoundMs)) {
            ADD_FAILURE() << "Notepad did not come to its place: it is at " << r.left << ", " << r.top;
            return false;
        }
        if (m_road == RoadAway::ToAWineProgram) {
            m_target = XWindowOf(window);
            EXPECT_NE(m_target, 0u) << "Notepad's window " << DescribeWindow(window) << " has no X window";
            return m_target != 0;
        }
    }
    m_client = std::make_unique<HostXClient>();
    m_target = m_client->WaitForWindow();
    EXPECT_NE(m_target, 0u) << "the X client showed no window";
    return m_target != 0;
}

bool AnotherProgram::Go()
{
    if (!m_target && !Open())
        return false;
    if (m_road == RoadAway::ThroughAWineProgram || m_road == RoadAway::ToAWineProgram) {
        // Notepad takes the keyboard at the user's click (in its edit). A click there within
        // the double-click time of the last one would be its second (whatever the user
        // clicked between): Notepad would select the word there, and the letters typed
        // next replace it. The user's hand comes back no sooner.
        const DWORD sinceLast = GetTickCount() - m_lastNotepadClick;
        if (m_lastNotepadClick && sinceLast <= GetDoubleClickTime())
            Sleep(GetDoubleClickTime() + 1 - sinceLast);
        if (!XClick(kNotepadClick))
            return false;
        m_lastNotepadClick = GetTickCount();
        if (!m_lastNotepadClick)
            m_lastNotepadClick = 1;
        if (!WaitFor([&] { return m_notepad.InFront() && XFocus() == XWindowOf(m_notepad.Window()); }, kBoundMs)) {
            ADD_FAILURE() << "the click did not give Notepad the keyboard; in front: "
                          << DescribeWindow(GetForegroundWindow()) << ", the X keyboard at "
                          << DescribeXWindow(XFocus());
            return false;
        }
        // The user stays there and types, before anything of the program arrives.
        if (m_road == RoadAway::ToAWineProgram)
            return TypeKeys();
    }
    // As a window manager gives a window the keyboard, then the user's click in it.
    if (!XGiveFocus(m_target) || !XClick(m_road == RoadAway::ToTheXRoot ? kEmptyPlace : kXClientClick))
        return false;
    unsigned long long at = 0;
    if (!WaitFor([&] { return (at = XFocus()) == m_target; }, kBoundMs)) {
        ADD_FAILURE() << "the X keyboard never came to " << Describe() << "; it is at " << DescribeXWindow(at);
        return false;
    }
    return true;
}

bool AnotherProgram::TypeKeys()
{
    if (m_road == RoadAway::ToAWineProgram) {
        const std::string letters = kLetters[m_typings++ % (sizeof(kLetters) / sizeof(kLetters[0]))];
        for (const char letter : letters) {
            const char key[] = {letter, '\0'};
            if (!XKey(key))
                return false;
        }
        const std::string before = m_typed;
        m_typed += letters;
        std::string text;
        if (!WaitFor([&] { return (text = Narrow(m_notepad.Text())) == m_typed; }, kBoundMs)) {
            const bool inOrder = m_typed.compare(0, text.size(), text) == 0;
            ADD_FAILURE() << "the letters typed in " << Describe() << " never all reached its edit: typed "
                          << (before.empty() ? std::string() : "\"" + before + "\" earlier and ") << "\""
                          << letters << "\" now, it holds \"" << text << "\""
                          << (inOrder ? ", lost \"" + m_typed.substr(text.size()) + "\"" : std::string())
                          << "; " << DescribeWhereKeysGo() << ", the X keyboard at " << DescribeXWindow(XFocus());
            return false;
        }
        return true;
    }
    for (const char* key : kKeys) {
        if (!XKey(key))
            return false;
    }
    if (!m_client)
        return true;  // the root shows nothing of them
    std::string keys;
    if (!WaitFor([&] { return (keys = m_client->KeysReleased()).find(kKeysReleased) != std::string::npos; },
                 kBoundMs)) {
        ADD_FAILURE() << "the keys typed never all reached " << Describe() << "; it had: \"" << keys << "\"";
        return false;
    }
    return true;
}

bool AnotherProgram::HasTheKeyboard(std::string* at) const
{
    const unsigned long long focus = XFocus();
    if (m_road == RoadAway::ToAWineProgram) {
        const HWND front = GetForegroundWindow();
        if (at)
            *at = DescribeXWindow(focus) + ", in front " + DescribeWindow(front);
        return focus == m_target && front && front == m_notepad.Window();
    }
    if (at)
        *at = DescribeXWindow(focus);
    return focus == m_target;
}

std::string AnotherProgram::Describe() const
{
    if (m_road == RoadAway::ToAWineProgram)
        return "Notepad (" + DescribeWindow(m_notepad.Window()) + ")";
    return std::string(m_road == RoadAway::ToTheXRoot ? "the X root" : "the plain X client") + " (" +
           DescribeXWindow(m_target) + ")";
}

WindowManager::WindowManager()
{
    // Its fonts are the server's own "fixed" (its defaults are fonts Xvfb may lack, and
    // it ends without them); its settings in a file of this run, read at its start and
    // removed with the object. The script says the manager's process and that file.
    const std::string said = HostOutput(
        "command -v twm >/dev/null || exit 1; rc=$(mktemp) || exit 1; "
        "printf '%s \"fixed\"\\n' TitleFont ResizeFont MenuFont IconFont IconManagerFont >\"$rc\"; "
        "timeout 900 twm -f \"$rc\" >/dev/null 2>&1 & echo \"$! $rc\"",
        {});
    const size_t blank = said.find(' ');
    if (blank == std::string::npos) {
        ADD_FAILURE() << "the window manager (twm) could not be started";
        return;
    }
    m_pid = said.substr(0, blank);
    m_settings = said.substr(blank + 1);
    while (!m_settings.empty() && (m_settings.back() == '\n' || m_settings.back() == '\r'))
        m_settings.pop_back();
    // It has taken the display once it has set up its colours on the root window.
    std::string seen;
    if (!WaitFor([&] {
            seen = HostOutput("kill -0 \"$1\" 2>/dev/null || echo ended; xprop -root _MIT_PRIORITY_COLORS 2>&1",
                              {m_pid});
            return seen.find("ended") != std::string::npos || seen.find("not found") == std::string::npos;
        }, kBoundMs) ||
        seen.find("ended") != std::string::npos) {
        ADD_FAILURE() << "the window manager (twm) never took the display: " << seen;
        m_pid.clear();
    }
}

WindowManager::~WindowManager()
{
    HostOutput("[ -z \"$1\" ] || kill \"$1\" 2>/dev/null; rm -f \"$2\"; true", {m_pid, m_settings});
}

bool WaitForTheKeyboardIn(HWND window, const std::string& what)
{
    const HWND top = GetAncestor(window, GA_ROOT);
    HWND front = nullptr, xKeyboard = nullptr;
    if (WaitFor([&] {
            front = GetForegroundWindow();
            xKeyboard = XFocusWindow();
            return front == top && xKeyboard == top;
        }, kBoundMs))
        return true;
    ADD_FAILURE() << what << " " << DescribeWindow(top) << " never held the keyboard: in front "
                  << DescribeWindow(front) << ", the X keyboard at " << DescribeWindow(xKeyboard);
    return false;
}

bool ExpectTheKeysStayElsewhere(AnotherProgram& other, const Program& program, HWND arrived,
                                const std::function<std::string()>& log)
{
    const std::string what = DescribeWindow(arrived);
    if (!WaitFor([&] { return XViewable(GetAncestor(arrived, GA_ROOT)) || !IsWindow(arrived); }, kBoundMs) ||
        !IsWindow(arrived)) {
        ADD_FAILURE() << what << " never showed on the screen\n" << log();
        return false;
    }
    if (!other.TypeKeys()) {
        ADD_FAILURE() << "(" << what << " had come up)\n" << log();
        return false;
    }
    // Whatever the program does on its own takes a tick of its timers or a message: three
    // seconds later it has had them.
    Sleep(3000);
    bool held = true;
    std::string at;
    if (!other.HasTheKeyboard(&at)) {
        ADD_FAILURE() << "the keyboard left " << other.Describe() << " for " << at << " as " << what
                      << " came up\n" << log();
        held = false;
    }
    const HWND front = GetForegroundWindow();
    DWORD pid = 0;
    if (front && GetWindowThreadProcessId(front, &pid) && pid == program.Pid()) {
        ADD_FAILURE() << "a window of the program took activation: " << DescribeWindow(front) << "\n" << log();
        held = false;
    }
    if (!program.Running() || !IsWindow(arrived) || !IsWindowVisible(arrived)) {
        ADD_FAILURE() << "what was typed in " << other.Describe() << " answered " << what
                      << (program.Running() ? "" : " (the program ended)") << "\n" << log();
        held = false;
    }
    return held;
}

namespace {

bool ExpectTheKeyboardAfterTheClick(HWND arrived, const std::function<std::string()>& log)
{
    if (!WaitForTheKeyboardIn(arrived, "after the click on it, " + DescribeWindow(arrived))) {
        ADD_FAILURE() << log();
        return false;
    }
    return true;
}

}  // namespace

bool ExpectAClickGivesTheKeyboard(HWND arrived, HWND at, const std::function<std::string()>& log)
{
    return XClickWindow(at) && ExpectTheKeyboardAfterTheClick(arrived, log);
}

bool ExpectAClickGivesTheKeyboard(HWND arrived, POINT at, const std::function<std::string()>& log)
{
    return XClick(at) && ExpectTheKeyboardAfterTheClick(arrived, log);
}
