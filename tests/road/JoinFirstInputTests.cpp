// The first thing the user does after a join, and after a hide or a show of the meeting's
// web panel, with the real Brisvane.exe (the stand-in meeting SDK) against the fake back
// end and real input through the X server of the test's screen. Each of them is followed
// by the program's own Alt press (the web panel's), made while the program is in front.
// Each row is one start of the program and one way to join (Return in the name edit, a
// click on Join, a join link at the start, a lesson card's join after a phone sign-in),
// under one desktop (no window manager, or openbox managing every window); within the
// start the user joins again for each first thing in turn (the meeting left in between),
// or, in the rows of the web panel, hides and shows the panel once for each (in the rows
// of a click on Join the meeting's own option is on: the program then lets Alt go once
// more after its press). Once the program has handled its own keys, no window of it is
// in a menu's mode or holds the mouse, and the user's first input goes where it is aimed:
//  - one click on a Notepad of the same prefix and "xz" typed: Notepad in front holding
//    the letters, and the program's log says that the user left (a box that the program
//    shows next must wait for the user);
//  - one click in the meeting window's video: the meeting window comes in front with the
//    keyboard, and letters typed then open no menu;
//  - one click on xedit (a plain X client, openbox gives it the keyboard) and letters
//    typed there: xedit holds them;
//  - Alt+Tab under openbox (once the welcome banner, a window of the program that openbox
//    would pick, has gone): the keyboard goes to xedit, where the letters typed land.
// The user comes back by a click in the video. Where the user ends in Notepad, the host
// ends the meeting meanwhile: the box of the meeting's end waits for the user (the keys
// typed in Notepad stay there) until the user clicks it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/program/AnotherProgram.h"
#include "tests/road/RoadDriver.h"

namespace {

using namespace Road;

// Every wait for what a step expects; only a hang ends there.
constexpr int kBoundMs = 60000;
const wchar_t kLink[] = L"velmora://num=861234567&name=Ada&psw=pw-7Q/";
// The program's own windows of the meeting: the welcome banner (no title) and the tab
// that shows and hides the web panel.
constexpr wchar_t kBannerClass[] = L"Velmora";
constexpr wchar_t kDetailTabClass[] = L"meeting_detail";
constexpr wchar_t kWebPanelClass[] = L"WebWindow";
// xedit's place: the screen's bottom left corner, where no window of the program lies
// (they are centred on the 1920 x 1080 screen; openbox at times puts the login window in
// the top left corner), nor Notepad (above it: AnotherProgram).
constexpr char kXeditGeometry[] = "300x250+10+800";
constexpr POINT kXeditText = {160, 990};  // in its text, under its buttons and labels

enum class Join {
    ReturnInName,  // the user's Return in the name edit of the login window
    ClickOnJoin,   // a click on the login window's join button
    LinkAtStart,   // a join link on the command line: the program joins by itself
    LessonCard,    // a lesson card's join after a phone sign-in
};

enum class FirstInput {
    Notepad,  // one click on Notepad (of the same prefix) and "xz" typed
    Video,    // one click in the meeting window's video, then letters typed
    Xedit,    // one click on xedit (openbox gives it the keyboard) and letters typed
    AltTab,   // openbox's Alt+Tab to xedit and letters typed
};

// What comes before each first input: a join, or (in the meeting) a click on the tab
// that hides the web panel, then one that shows it again.
enum class Before {
    Join,
    PanelHideAndShow,
};

struct Row {
    Join join;
    Desktop desktop;
    Before before;
    std::vector<FirstInput> inputs;
};

// The meeting's own option (the stand-in's general option), on in the rows of a click on
// Join: the program then lets Alt go once more after its press.
bool OptionOn(const Row& row)
{
    return row.join == Join::ClickOnJoin;
}

const char* NameOf(Join join)
{
    switch (join) {
    case Join::ReturnInName: return "ReturnInName";
    case Join::ClickOnJoin: return "ClickOnJoin";
    case Join::LinkAtStart: return "LinkAtStart";
    case Join::LessonCard: return "LessonCard";
    }
    return "";
}

const char* NameOf(FirstInput input)
{
    switch (input) {
    case FirstInput::Notepad: return "Notepad";
    case FirstInput::Video: return "Video";
    case FirstInput::Xedit: return "Xedit";
    case FirstInput::AltTab: return "AltTab";
    }
    return "";
}

const char* SaidOf(FirstInput input)
{
    switch (input) {
    case FirstInput::Notepad: return "one click on Notepad and letters typed there";
    case FirstInput::Video: return "one click in the meeting window's video and letters typed";
    case FirstInput::Xedit: return "one click on xedit and letters typed there";
    case FirstInput::AltTab: return "Alt+Tab to xedit and letters typed there";
    }
    return "";
}

void PrintTo(const Row& row, std::ostream* out)
{
    *out << NameOf(row.join) << " under " << NameOf(row.desktop)
         << (row.before == Before::PanelHideAndShow ? ", the web panel hidden and shown" : "")
         << (OptionOn(row) ? ", the meeting's option on" : "") << ":";
    for (const FirstInput input : row.inputs)
        *out << " " << NameOf(input);
}

std::string RowName(const testing::TestParamInfo<Row>& info)
{
    std::string name = std::string(info.param.before == Before::PanelHideAndShow ? "PanelAfter" : "") +
                       NameOf(info.param.join) + "_" + NameOf(info.param.desktop);
    if (info.param.join == Join::LinkAtStart)
        name += std::string("_") + NameOf(info.param.inputs.front());
    return name;
}

DWORD ProcessOf(HWND window)
{
    DWORD pid = 0;
    if (window)
        GetWindowThreadProcessId(window, &pid);
    return pid;
}

// A window of the thread of `window` in a menu's mode, or holding the mouse, described;
// empty when none is (GetGUIThreadInfo).
std::string MenuModeOf(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return "no thread information (error " + std::to_string(GetLastError()) + ")";
    const DWORD menu = GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE;
    if (!(info.flags & menu) && !info.hwndCapture)
        return std::string();
    std::string said;
    if (info.flags & menu) {
        said = std::string("in a menu's mode") + ((info.flags & GUI_SYSTEMMENUMODE) ? " (a system menu)" : "") +
               ", its menu's owner " + DescribeWindow(info.hwndMenuOwner);
    }
    if (info.hwndCapture)
        said += (said.empty() ? "" : "; ") + std::string("the mouse held by ") + DescribeWindow(info.hwndCapture);
    return said + "; active " + DescribeWindow(info.hwndActive) + ", focus " + DescribeWindow(info.hwndFocus);
}

// Waits until the program's UI thread has handled the input queued for it so far (the
// program's own keys among it): its queue hands it a paint only once no input waits, so
// `window` (of that thread), made to be painted again now, is painted after that input.
// False (with the failure added) when it never was.
bool WaitForTheInputHandled(HWND window)
{
    if (!RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE)) {
        ADD_FAILURE() << DescribeWindow(window) << " could not be made to paint again: error " << GetLastError();
        return false;
    }
    if (!WaitFor([&] { return !IsWindow(window) || !GetUpdateRect(window, nullptr, FALSE); }, kBoundMs)) {
        ADD_FAILURE() << DescribeWindow(window) << " was never painted again: its thread never came past its input";
        return false;
    }
    return true;
}

// xedit (a plain X client, no program of Wine's) in the screen's bottom left corner, editing
// a file of this run; what it holds is read from that file once it has saved it (its
// Control-X Control-S). Ended when destroyed.
class Xedit {
public:
    Xedit()
    {
        wchar_t folder[MAX_PATH] = {}, file[MAX_PATH] = {};
        if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, L"xed", 0, file)) {
            ADD_FAILURE() << "no file for xedit";
            return;
        }
        m_file = file;
        m_title = "brisvane-xedit-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
        // Started in the background by a shell that says its process id; bounded, should a
        // test end without ending it.
        m_pid = HostOutput("timeout 900 xedit -geometry \"$1\" -title \"$2\" \"$3\" >/dev/null 2>&1 & echo $!",
                           {kXeditGeometry, m_title, HostPath(m_file)});
        while (!m_pid.empty() && (m_pid.back() == '\n' || m_pid.back() == '\r'))
            m_pid.pop_back();
        if (m_pid.empty())
            ADD_FAILURE() << "xedit could not be started";
    }
    ~Xedit()
    {
        if (!m_pid.empty())
            RunOnHost({"sh", "-c", "kill \"$1\" 2>/dev/null; true", "sh", m_pid}, true);
        if (!m_file.empty())
            DeleteFileW(m_file.c_str());
    }
    Xedit(const Xedit&) = delete;
    Xedit& operator=(const Xedit&) = delete;

    // Its top-level X window once it shows; 0 (with the failure added) when it never did.
    unsigned long long WaitForWindow()
    {
        WaitFor([&] {
            m_window = std::strtoull(HostOutput("xdotool search --name \"^$1$\" | head -n1", {m_title}).c_str(),
                                     nullptr, 10);
            return m_window != 0;
        }, kBoundMs);
        EXPECT_NE(m_window, 0u) << "xedit showed no window";
        return m_window;
    }
    unsigned long long Window() const { return m_window; }
    // Types letters into whatever has the keyboard and saves (Control-X Control-S), then
    // waits until its file holds every letter typed in it so far, in order. False (with
    // what it held added) when it never did.
    bool TypeAndSave(const std::string& letters)
    {
        if (!XType(Widen(letters)) || !XKey("ctrl+x") || !XKey("ctrl+s"))
            return false;
        m_typed += letters;
        std::string text;
        if (WaitFor([&] { return (text = Trimmed(ReadAll(m_file))) == m_typed; }, kBoundMs))
            return true;
        ADD_FAILURE() << "the letters typed in xedit never all reached it: typed \"" << m_typed << "\", its file holds \""
                      << text << "\"; the X keyboard at " << DescribeXWindow(XFocus());
        return false;
    }
    std::string Describe() const { return "xedit (" + DescribeXWindow(m_window) + ")"; }

private:
    static std::string Trimmed(std::string text)
    {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        return text;
    }

    std::wstring m_file;
    std::string m_title;
    std::string m_pid;
    unsigned long long m_window = 0;
    std::string m_typed;
};

class JoinFirstInputs : public testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        QuietCrashes();
        ASSERT_TRUE(fakes.Start()) << "the fakes did not start";
        appData = std::make_unique<TempFolder>(L"join_first_input");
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
        notepad.reset();
        xedit.reset();
        desktop.reset();
        appData.reset();
    }

    std::string Log() const { return appData ? ReadAll(FindLogFile(*appData)) : std::string(); }
    std::string Logs() const
    {
        return "\n" + (program ? DescribeWindows(*program) : std::string()) + "the program's log:\n" + Log();
    }
    std::function<std::string()> LogsNow() const
    {
        return [this] { return Logs(); };
    }

    // The other programs the row's inputs go to, there before the program starts.
    void OpenTheOtherPrograms()
    {
        for (const FirstInput input : GetParam().inputs) {
            if (input == FirstInput::Notepad && !notepad) {
                notepad = std::make_unique<AnotherProgram>(RoadAway::ToAWineProgram);
                ASSERT_TRUE(notepad->Open());
            } else if ((input == FirstInput::Xedit || input == FirstInput::AltTab) && !xedit) {
                xedit = std::make_unique<Xedit>();
                ASSERT_NE(xedit->WaitForWindow(), 0u);
            }
        }
    }

    // The program started (with the join link, for its row), its login window's form
    // usable; after a phone sign-in, the lesson window. The window the user joins from.
    HWND Start()
    {
        const Row& row = GetParam();
        program = StartBrisvane(*appData, std::string("join=ok;EndOnEvent=1") + (OptionOn(row) ? ";GeneralOption=1" : ""),
                                row.join == Join::LinkAtStart ? kLink : L"");
        login = program->WaitForLoginWindow(kBoundMs);
        if (!login) {
            ADD_FAILURE() << "no login window" << Logs();
            return nullptr;
        }
        if (row.join == Join::LinkAtStart)
            return login;
        // The hand passes over the window to its form (Wine matches its clock to the
        // display's at the first pointer event the program takes: see XPassOver); with a
        // window manager its frame stands at the window's top edge, and the click alone passes.
        if ((row.desktop == Desktop::None && !XPassOver(login)) || !ClickIntoTheNumberEdit())
            return nullptr;
        if (row.join != Join::LessonCard)
            return login;
        // The user's next click (a card's join) lands in it.
        lessons = SignInByPhone(*program, login, fakes.backend);
        if (!lessons)
            ADD_FAILURE() << Logs();
        return lessons;
    }

    // The login form usable; the user clicks into the number edit to work there, and the
    // login window holds the keyboard (keys typed sooner, under a window manager, would
    // go where the keyboard was). The form's layout into `used`, when given. False (with
    // the failure added) otherwise.
    bool ClickIntoTheNumberEdit(LoginLayout* used = nullptr)
    {
        const ::testing::AssertionResult usable = WaitForTheFormUsable(login);
        if (!usable) {
            ADD_FAILURE() << usable.message() << Logs();
            return false;
        }
        const LoginLayout form = ReadLoginLayout(login);
        if (!form.Found(2, 1)) {
            ADD_FAILURE() << "the login form is no longer drawn: " << form.editTops.size() << " edits" << Logs();
            return false;
        }
        POINT numberEdit = form.Edit(0);
        ClientToScreen(login, &numberEdit);
        if (!XClick(numberEdit) || !WaitForTheKeyboardIn(login, "the login window the user clicked")) {
            ADD_FAILURE() << Logs();
            return false;
        }
        if (used)
            *used = form;
        return true;
    }

    // The user's join of the row (a join link's is the program's own, at its start). The
    // login form keeps the meeting's number after a meeting: a join again types the name only.
    bool MakeTheJoin()
    {
        const bool again = joins++ > 0;
        switch (GetParam().join) {
        case Join::ReturnInName:
        case Join::ClickOnJoin: {
            LoginLayout form;
            if (!ClickIntoTheNumberEdit(&form) ||
                (!again && !TypeInto(*program, login, form.Edit(0), Widen(kMeetingNumber), Input::X)) ||
                !TypeInto(*program, login, form.Edit(1), L"Ada", Input::X))
                return false;
            return GetParam().join == Join::ReturnInName ? XKey("Return")
                                                         : ClickIn(login, form.Button(form.buttonTops.size() - 1), Input::X);
        }
        case Join::LinkAtStart:
            return true;
        case Join::LessonCard: {
            LessonCards cards;
            if (!WaitFor([&] { return !(cards = ReadLessonCards(lessons)).joinTops.empty(); }, kBoundMs)) {
                ADD_FAILURE() << "no usable join button on the lesson cards" << Logs();
                return false;
            }
            return ClickIn(lessons, cards.Join(0), Input::X);
        }
        }
        return false;
    }

    // The meeting entered, its companion's banner shown. The meeting window, or null.
    HWND WaitForTheMeetingAndItsBanner()
    {
        const HWND meeting = WaitForMeeting(*program, kBoundMs);
        if (!meeting) {
            ADD_FAILURE() << "no meeting" << Logs();
            return nullptr;
        }
        // The banner comes after the web panel's show and its Alt press: it is the window
        // that the program's own keys reach.
        HWND banner = nullptr;
        if (!WaitFor([&] {
                banner = nullptr;
                for (HWND w = FindWindowExW(nullptr, nullptr, kBannerClass, L""); w && !banner;
                     w = FindWindowExW(nullptr, w, kBannerClass, L"")) {
                    if (ProcessOf(w) == program->Pid() && IsWindowVisible(w))
                        banner = w;
                }
                return banner != nullptr;
            }, kBoundMs)) {
            ADD_FAILURE() << "the meeting's welcome banner never showed" << Logs();
            return nullptr;
        }
        this->banner = banner;
        return meeting;
    }

    // Where the user clicks in the video: its middle, or below the banner where it stands there.
    POINT VideoPoint(HWND meeting) const
    {
        RECT r = {};
        GetWindowRect(VideoViewOf(meeting), &r);
        POINT at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        RECT b = {};
        if (banner && IsWindow(banner) && GetWindowRect(banner, &b) && at.y >= b.top - 10 && at.y <= b.bottom + 10)
            at.y = std::min<LONG>(b.bottom + (r.bottom - b.bottom) / 2, r.bottom - 5);
        return at;
    }

    // The program has handled its own keys; no window of it is left in a menu's mode or
    // holding the mouse.
    bool ExpectNoMenuMode(HWND meeting, const std::string& after)
    {
        const HWND video = VideoViewOf(meeting);
        if (!video || !WaitForTheInputHandled(video))
            return false;
        const std::string mode = MenuModeOf(meeting);
        if (mode.empty())
            return true;
        ADD_FAILURE() << "after " << after << ", before the user's first input, a window of the program is " << mode
                      << Logs();
        return false;
    }

    // The first input, and where it has led.
    bool MakeTheFirstInput(FirstInput input, HWND meeting)
    {
        SCOPED_TRACE(std::string("the first input: ") + SaidOf(input));
        const size_t wentBefore = CountOf(Log(), kUserWentAway);
        switch (input) {
        case FirstInput::Notepad:
            // Notepad in front with the display's keyboard after the click, the letters
            // ("xz" the first time) in its edit.
            if (!notepad->Go()) {
                ADD_FAILURE() << "(" << DescribeWindow(meeting) << ": " << MenuModeOf(meeting) << ")" << Logs();
                return false;
            }
            break;
        case FirstInput::Video: {
            if (!XClick(VideoPoint(meeting)) ||
                !WaitForTheKeyboardIn(meeting, "after one click in its video, the meeting window")) {
                ADD_FAILURE() << "(" << MenuModeOf(meeting) << ")" << Logs();
                return false;
            }
            // Letters typed now go to the meeting window and open no menu.
            if (!XType(L"xz") || !WaitForTheInputHandled(VideoViewOf(meeting)))
                return false;
            const std::string mode = MenuModeOf(meeting);
            HWND front = GetForegroundWindow();
            if (!mode.empty() || front != meeting || IsZoomed(meeting) || IsIconic(meeting)) {
                ADD_FAILURE() << "the letters typed in the meeting window did something: " << mode << "; in front "
                              << DescribeWindow(front) << (IsZoomed(meeting) ? ", the meeting window maximized" : "")
                              << (IsIconic(meeting) ? ", the meeting window minimized" : "") << Logs();
                return false;
            }
            return true;
        }
        case FirstInput::Xedit:
            if (!XClick(kXeditText))
                return false;
            if (!WaitFor([&] { return XFocus() == xedit->Window(); }, kBoundMs)) {
                ADD_FAILURE() << "the click did not give " << xedit->Describe() << " the keyboard: it is at "
                              << DescribeXWindow(XFocus()) << ", in front " << DescribeWindow(GetForegroundWindow())
                              << " (" << MenuModeOf(meeting) << ")" << Logs();
                return false;
            }
            if (!xedit->TypeAndSave("xz"))
                return false;
            break;
        case FirstInput::AltTab:
            // While the banner stands, openbox's Alt+Tab goes to it (a window of the
            // program that openbox focused last): the user switches once it has gone, from
            // the meeting window that then holds the keyboard.
            if (!WaitFor([&] { return !IsWindow(banner); }, kBoundMs)) {
                ADD_FAILURE() << "the banner never closed" << Logs();
                return false;
            }
            if (!WaitForTheKeyboardIn(meeting, "after the banner, the meeting window")) {
                ADD_FAILURE() << Logs();
                return false;
            }
            if (!XKey("alt+Tab"))
                return false;
            if (!WaitFor([&] { return XFocus() == xedit->Window(); }, kBoundMs)) {
                ADD_FAILURE() << "Alt+Tab did not give " << xedit->Describe() << " the keyboard: it is at "
                              << DescribeXWindow(XFocus()) << ", in front " << DescribeWindow(GetForegroundWindow())
                              << " (" << MenuModeOf(meeting) << ")" << Logs();
                return false;
            }
            if (!xedit->TypeAndSave("jk"))
                return false;
            break;
        }
        // The user is in another program of the prefix: the program's log says so.
        if (input == FirstInput::Notepad &&
            !WaitFor([&] { return CountOf(Log(), kUserWentAway) > wentBefore; }, kBoundMs)) {
            ADD_FAILURE() << "the program's log never said that the user went to another program" << Logs();
            return false;
        }
        return true;
    }

    // The user comes back to the meeting window by a click in its video (two, after a
    // failed input: the next one still says its own result).
    bool ComeBack(HWND meeting, bool failed)
    {
        if (!XClick(VideoPoint(meeting)) || (failed && !XClick(VideoPoint(meeting))))
            return false;
        return WaitForTheKeyboardIn(meeting, "after the click in its video, the meeting window");
    }

    // The user leaves the meeting (Alt+F4 in its window): the window joined from comes
    // back, and the user's next join begins with a click in it.
    bool Leave(HWND from)
    {
        if (!XKey("alt+F4"))
            return false;
        if (from == lessons) {
            if (!WaitFor([&] { return IsWindowVisible(lessons) != FALSE; }, kBoundMs)) {
                ADD_FAILURE() << "the lesson window is not back" << Logs();
                return false;
            }
        } else if (!WaitForLoginBack(*program, kBoundMs)) {
            ADD_FAILURE() << "the login window is not back" << Logs();
            return false;
        }
        return true;
    }

    // The host ends the meeting while the user is in Notepad: the box of the meeting's end
    // waits for the user, who then clicks it and answers it.
    void ExpectTheEndBoxWaitsForTheUser()
    {
        ASSERT_TRUE(EndTheMeeting(*program));
        const HWND box = WaitForLoginBox(*program, ProgramTexts("meeting is ended"), kBoundMs);
        ASSERT_NE(box, nullptr) << "no box of the meeting's end" << Logs();
        ASSERT_TRUE(ExpectTheKeysStayElsewhere(*notepad, *program, box, LogsNow()));
        ASSERT_TRUE(ExpectAClickGivesTheKeyboard(box, box, LogsNow()));
        ASSERT_TRUE(XKey("Return"));
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, kBoundMs))
            << "Return did not answer " << DescribeWindow(box) << Logs();
        ASSERT_NE(WaitForLoginBack(*program, kBoundMs), nullptr) << "the login window is not back" << Logs();
    }

    // Shows or hides the web panel by a click on its tab; the panel as asked once the
    // click has been handled.
    bool TogglePanel(bool show)
    {
        const HWND tab = program->FindAnyWindowOf(kDetailTabClass);
        if (!tab) {
            ADD_FAILURE() << "no tab of the web panel" << Logs();
            return false;
        }
        // Its middle on the screen (under a window manager the screen shows the meeting
        // window's frame there, no window of Wine's).
        RECT r = {};
        GetWindowRect(tab, &r);
        if (!XClick(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}))
            return false;
        HWND web = nullptr;
        if (!WaitFor([&] {
                web = program->FindAnyWindowOf(kWebPanelClass);
                return web && (IsWindowVisible(web) != FALSE) == show;
            }, kBoundMs)) {
            ADD_FAILURE() << "the click on the tab did not " << (show ? "show" : "hide") << " the web panel "
                          << DescribeWindow(web) << Logs();
            return false;
        }
        return true;
    }

    Fakes fakes;
    std::unique_ptr<TempFolder> appData;
    std::unique_ptr<DesktopOf> desktop;
    std::unique_ptr<Program> program;
    std::unique_ptr<AnotherProgram> notepad;
    std::unique_ptr<Xedit> xedit;
    HWND login = nullptr;
    HWND lessons = nullptr;
    HWND banner = nullptr;
    int joins = 0;
};

TEST_P(JoinFirstInputs, TheFirstInputGoesWhereItIsAimed)
{
    const Row& row = GetParam();
    OpenTheOtherPrograms();
    ASSERT_FALSE(HasFatalFailure());
    const HWND from = Start();
    ASSERT_NE(from, nullptr);

    if (row.before == Before::PanelHideAndShow) {
        // One join; the panel hidden and shown again before each input. The join's own
        // Alt press is over once the banner has gone and the meeting window holds the keyboard.
        ASSERT_TRUE(MakeTheJoin()) << Logs();
        const HWND meeting = WaitForTheMeetingAndItsBanner();
        ASSERT_NE(meeting, nullptr);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(banner); }, kBoundMs)) << "the banner never closed" << Logs();
        ASSERT_TRUE(WaitForTheKeyboardIn(meeting, "the meeting window the user joined")) << Logs();
        for (const FirstInput input : row.inputs) {
            for (const bool show : {false, true}) {
                SCOPED_TRACE(show ? "after a show of the web panel" : "after a hide of the web panel");
                ASSERT_TRUE(TogglePanel(show));
                bool held = ExpectNoMenuMode(meeting, show ? "a show of the web panel" : "a hide of the web panel");
                held = MakeTheFirstInput(input, meeting) && held;
                if (input != FirstInput::Video || !held) {
                    ASSERT_TRUE(ComeBack(meeting, !held)) << Logs();
                }
            }
        }
        if (row.inputs.back() == FirstInput::Notepad) {
            // The user ends in Notepad; the host ends the meeting meanwhile.
            ASSERT_TRUE(notepad->Go()) << Logs();
            ExpectTheEndBoxWaitsForTheUser();
        } else {
            ASSERT_TRUE(Leave(from));
        }
        EXPECT_EQ(program->CloseAndWait(), 0u) << Logs();
        return;
    }

    for (size_t i = 0; i < row.inputs.size(); ++i) {
        const FirstInput input = row.inputs[i];
        ASSERT_TRUE(MakeTheJoin()) << Logs();
        const HWND meeting = WaitForTheMeetingAndItsBanner();
        ASSERT_NE(meeting, nullptr);
        bool held = ExpectNoMenuMode(meeting, "the join");
        held = MakeTheFirstInput(input, meeting) && held;
        const bool last = i + 1 == row.inputs.size();
        if (last && input == FirstInput::Notepad && held && from == login) {
            ExpectTheEndBoxWaitsForTheUser();
            ASSERT_FALSE(HasFatalFailure());
            break;
        }
        if (input != FirstInput::Video || !held) {
            ASSERT_TRUE(ComeBack(meeting, !held)) << Logs();
        }
        ASSERT_TRUE(Leave(from));
    }
    EXPECT_EQ(program->CloseAndWait(), 0u) << Logs();
}

std::vector<Row> AllRows()
{
    std::vector<Row> rows;
    const std::vector<FirstInput> plain = {FirstInput::Video, FirstInput::Notepad};
    const std::vector<FirstInput> managed = {FirstInput::Xedit, FirstInput::AltTab};
    for (const Join join : {Join::ReturnInName, Join::ClickOnJoin}) {
        rows.push_back({join, Desktop::None, Before::Join, plain});
        rows.push_back({join, Desktop::Openbox, Before::Join, managed});
    }
    // Notepad first after a lesson card's join: the lesson window that comes back after a
    // meeting is at times in front without the display's keyboard (a matter of its own).
    rows.push_back({Join::LessonCard, Desktop::None, Before::Join, {FirstInput::Notepad, FirstInput::Video}});
    rows.push_back({Join::LessonCard, Desktop::Openbox, Before::Join, managed});
    // A join link joins once, at the program's start: one start for each first input.
    for (const FirstInput input : plain)
        rows.push_back({Join::LinkAtStart, Desktop::None, Before::Join, {input}});
    for (const FirstInput input : managed)
        rows.push_back({Join::LinkAtStart, Desktop::Openbox, Before::Join, {input}});
    rows.push_back({Join::ClickOnJoin, Desktop::None, Before::PanelHideAndShow, plain});
    rows.push_back({Join::ClickOnJoin, Desktop::Openbox, Before::PanelHideAndShow, managed});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(JoinFirstInput, JoinFirstInputs, testing::ValuesIn(AllRows()), RowName);

}  // namespace
