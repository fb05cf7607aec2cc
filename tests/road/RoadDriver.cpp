/*
 * Drives the real program from outside: its windows are found by class, title and process, its
 * painted forms are read from screen captures by colour, and clicks and keys reach it as messages
 * or through the X server. A run goes from WriteSettings and StartBrisvane over
 * JoinFromLoginWindow to WaitForMeeting and WaitForLoginBack; the share controls instead run
 * exports of sdk.dll inside the program. Places in a window are design units, scaled by the
 * window's present width. The program works on its own time, so steps poll with WaitFor, and what
 * was seen last goes into the failure's text.
 */
#include "tests/road/RoadDriver.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/ui_harness/WindowCapture.h"
#include "utils/Utility.h"

namespace Road {

namespace {

// Compares the three colour bytes one by one, and a difference equal to the tolerance still
// passes: 0xDDDDDD with tolerance 14 takes bytes from 0xCF to 0xEB.
bool Near(uint32_t rgb, uint32_t expected, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((rgb >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

// A range rather than one colour, so that shades of the buttons' blue count too. White fails
// because its blue does not exceed its red; (140, 190, 230) passes with a difference of 90.
bool Blue(uint32_t rgb)
{
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return b > 180 && r < 150 && b - r > 80 && g < 200;
}

// The visible native edit of the process that covers a screen point (the pop-up a click
// opened; an earlier one may still be closing elsewhere).
struct EditSearch {
    DWORD pid;
    // In screen coordinates, since it is compared with what GetWindowRect gives.
    POINT point;
    // Stays null until a window matches, which is also how FindEditTop knows whether to go on.
    HWND found;
};

// Serves as the callback for child windows and is called directly by FindEditTop for a top-level
// window. FALSE means found and stops the enumeration.
BOOL CALLBACK FindEditChild(HWND hwnd, LPARAM data)
{
    auto* search = reinterpret_cast<EditSearch*>(data);
    wchar_t cls[32] = {};
    GetClassNameW(hwnd, cls, 32);
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    if (wcscmp(cls, kEditClass) == 0 && IsWindowVisible(hwnd) && PtInRect(&rc, search->point)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindEditTop(HWND hwnd, LPARAM data)
{
    auto* search = reinterpret_cast<EditSearch*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != search->pid)
        return TRUE;
    // The top-level window is tested itself first, because EnumChildWindows visits only what is
    // below it.
    if (!FindEditChild(hwnd, data))
        return FALSE;
    EnumChildWindows(hwnd, &FindEditChild, data);
    return search->found ? FALSE : TRUE;
}

HWND EditAt(DWORD pid, POINT screenPoint)
{
    EditSearch search = {pid, screenPoint, nullptr};
    EnumWindows(&FindEditTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

// Types `text` through the X server, key by key, into whatever has the keyboard; false
// (with the failure added) for a character that has no key of its own here.
bool XType(const std::wstring& text)
{
    // The characters are checked as they come, so those before a refused one have already been
    // typed when this returns false.
    for (const wchar_t c : text) {
        const bool plain = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        if (!plain && c != L' ') {
            ADD_FAILURE() << "no X key for the character " << static_cast<unsigned>(c) << " of \"" << Narrow(text)
                          << "\"";
            return false;
        }
        // For letters and digits the key's name is the character itself; the blank is the one
        // character here whose key has a name of its own.
        const char key[2] = {static_cast<char>(c), 0};
        if (!XKey(c == L' ' ? "space" : key))
            return false;
    }
    return true;
}

namespace {

std::wstring DemoFolder()
{
    wchar_t folder[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"BRISVANE_ROAD_DEMO", folder, MAX_PATH);
    // The call returns 0 for an unset variable and the size it needs, at least MAX_PATH, for a
    // value that does not fit. Both give an empty string, which means no demo folder.
    return n > 0 && n < MAX_PATH ? std::wstring(folder) : std::wstring();
}

}  // namespace

bool Fakes::Start()
{
    // Also called on running fakes, by a suite that clears the scenarios and needs the update
    // answer back. That answer is set only when both starts report success, so they have to do so
    // on a second call as well.
    if (!backend.Start() || !store.start())
        return false;
    // The version sent is the program's own, so the update check at its start finds nothing newer
    // and no question gets in the way of a test.
    const nlohmann::json noUpdate = {{"code", 0},
                                     {"msg", "success"},
                                     {"data", {{"app", {{"version", Utility::kVersion}, {"updatetype", 0}}}}}};
    backend.SetScenario("appupdate", fake_backend::Scenario::Json(noUpdate));
    return true;
}

void WriteSettings(const TempFolder& appData, const Fakes& fakes)
{
    const std::wstring data = DataDir(appData);
    CreateDirectoryW(data.c_str(), nullptr);
    // With exceptions off, a missing, empty or broken file gives a value that is not an object,
    // and the settings start afresh. A good file is kept and only the keys below are overwritten.
    nlohmann::json config = nlohmann::json::parse(ReadAll(data + L"\\cfg.json"), nullptr, false);
    if (!config.is_object())
        config = nlohmann::json::object();
    config["version"] = Utility::kVersion;
    config["debug"] = 1;
    config["test"] = 1;
    // The three hosts are the same fake back end, so one set of scenarios and recorded requests
    // covers them all.
    config["BackendTestHost"] = fakes.backend.HostSetting();
    config["WebHost"] = fakes.backend.HostSetting();
    config["UpdateTestHost"] = fakes.backend.HostSetting();
    config["StoreEndpoint"] = fakes.store.endpoint();
    WriteAll(data + L"\\cfg.json", config.dump());
}

std::unique_ptr<Program> StartBrisvane(const TempFolder& appData, const std::string& scenario,
                                       const std::wstring& arguments)
{
    std::vector<std::wstring> environment;
    environment.push_back(L"BRISVANE_SDK_SCENARIO=" + Widen(scenario));
    return std::make_unique<Program>(appData.Path(), environment, std::wstring(), arguments);
}

// editTops holds client pixels already, so only the offset below the top is scaled. At scale 1.5 a
// top of 400 gives the point (491, 450): 490.5 and 49.5 are rounded up. The index has to be below
// the number of edits found.
POINT LoginLayout::Edit(size_t i) const
{
    return POINT{static_cast<LONG>(std::lround(327 * scale)), editTops[i] + static_cast<LONG>(std::lround(33 * scale))};
}

// Works as Edit does, 25 design units below the button's top edge. The tops are listed from top to
// bottom, so the highest index is the lowest button.
POINT LoginLayout::Button(size_t i) const
{
    return POINT{static_cast<LONG>(std::lround(327 * scale)),
                 buttonTops[i] + static_cast<LONG>(std::lround(25 * scale))};
}

// Reads what is on the screen, so the login window must not be covered by another. `x` and
// `buttonX` are the design columns along which edits and buttons are looked for; a page with
// another layout passes its own. A layout without edits and buttons means that nothing was painted
// there yet, and callers poll until the numbers they need are found.
LoginLayout ReadLoginLayout(HWND login, int x, int buttonX)
{
    LoginLayout layout;
    RECT client = {};
    GetClientRect(login, &client);
    if (client.right <= 0)
        return layout;
    // The form is designed 650 units wide: a client area of 975 pixels gives a scale of 1.5.
    layout.scale = client.right / 650.0;
    POINT origin = {0, 0};
    ClientToScreen(login, &origin);
    const RECT onScreen = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    const UiTest::Pixels pixels = UiTest::CaptureScreen(onScreen);
    if (pixels.Empty())
        return layout;
    const int column = static_cast<int>(std::lround(x * layout.scale));
    const int buttonColumn = static_cast<int>(std::lround(buttonX * layout.scale));
    const int from = static_cast<int>(140 * layout.scale);
    const int to = static_cast<int>(740 * layout.scale);
    for (int y = from; y < to && y + 3 < pixels.Height(); ++y) {
        // An edit's top is a grey border row with white just above it and white again three rows
        // below, which tells the thin line from a grey area. The loop's bounds keep y + 3 inside
        // the capture.
        if (Near(pixels.At(column, y), 0xDDDDDD, 14) && Near(pixels.At(column, y - 1), 0xFFFFFF, 6) &&
            Near(pixels.At(column, y + 3), 0xFFFFFF, 6)) {
            layout.editTops.push_back(y);
            y += static_cast<int>(66 * layout.scale) + 2;  // past this edit and its bottom border
        }
    }
    // The loading spinner: a window titled "loading" of the login window's process, shown
    // while the form waits (its controls disabled).
    DWORD pid = 0;
    GetWindowThreadProcessId(login, &pid);
    // Other processes may have a window of this title too, so the search goes on after each hit
    // until one belongs to the login window's process and is visible.
    for (HWND w = FindWindowExW(nullptr, nullptr, nullptr, L"loading"); w && !layout.loading;
         w = FindWindowExW(nullptr, w, nullptr, L"loading")) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        layout.loading = owner == pid && IsWindowVisible(w);
    }
    // The spinner may also be a child of the login window, which a search among top-level windows
    // does not find.
    if (HWND child = FindWindowExW(login, nullptr, nullptr, L"loading"))
        layout.loading = layout.loading || IsWindowVisible(child);
    // The chosen option's blue underline, between the logo and the form.
    int underline = 0;
    for (int y = static_cast<int>(205 * layout.scale); y < static_cast<int>(240 * layout.scale) && y < pixels.Height(); ++y)
        for (int px = static_cast<int>(100 * layout.scale); px < static_cast<int>(560 * layout.scale) && px < pixels.Width(); ++px)
            underline += Blue(pixels.At(px, y)) ? 1 : 0;
    layout.pageOptions = underline >= static_cast<int>(40 * layout.scale);
    for (int y = from; y < to && y < pixels.Height(); ++y) {
        // A button begins where blue follows a row that is not blue. The jump of 45 units then
        // passes over the button's body, so a caption crossing this column cannot count as a
        // second button.
        if (Blue(pixels.At(buttonColumn, y)) && !Blue(pixels.At(buttonColumn, y - 1))) {
            layout.buttonTops.push_back(y);
            y += static_cast<int>(45 * layout.scale);
        }
    }
    return layout;
}

// joinTops comes from a scan of its own, so `i` counts the buttons on the screen and not the
// cards. At scale 1 a top of 400 gives the point (835, 417).
POINT LessonCards::Join(size_t i) const
{
    return POINT{static_cast<LONG>(std::lround(835 * scale)), joinTops[i] + static_cast<LONG>(std::lround(17 * scale))};
}

// A fixed place in the window's head: only the scale is needed, so this works even when no card
// was found.
POINT LessonCards::Logout() const
{
    return POINT{static_cast<LONG>(std::lround(890 * scale)), static_cast<LONG>(std::lround(46 * scale))};
}

// Like ReadLoginLayout, works from the screen and returns client pixels, here for a design 1120
// units wide. cardTops and titles get one entry per card and stay in step; joinTops is filled by a
// second scan.
LessonCards ReadLessonCards(HWND lessons)
{
    LessonCards cards;
    RECT client = {};
    GetClientRect(lessons, &client);
    if (client.right <= 0)
        return cards;
    cards.scale = client.right / 1120.0;
    POINT origin = {0, 0};
    ClientToScreen(lessons, &origin);
    const RECT onScreen = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    const UiTest::Pixels pixels = UiTest::CaptureScreen(onScreen);
    if (pixels.Empty())
        return cards;
    const auto scaled = [&](int design) { return static_cast<int>(std::lround(design * cards.scale)); };
    // The agenda area under the tabs; the cards' left margin is their grey band.
    const int from = scaled(266);
    const int to = std::min(scaled(812), pixels.Height() - 1);
    const int band = scaled(47);
    for (int y = from; y < to; ++y) {
        // The tolerance of 4 keeps the two greys apart: the band's bytes may run from 0xEF to 0xF7
        // and the white's from 0xFB up, so no pixel can count as both.
        if (Near(pixels.At(band, y), 0xF3F3F3, 4) && Near(pixels.At(band, y - 1), 0xFFFFFF, 4)) {
            cards.cardTops.push_back(y);
            // The title row: the agenda's title (left) and date (right) in dark text.
            int dark = 0;
            for (int ty = y + scaled(16); ty < std::min(y + scaled(41), to); ++ty)
                for (int x = scaled(55); x < scaled(1070); ++x) {
                    const uint32_t rgb = pixels.At(x, ty);
                    // Blue may be brighter than red and green, so that dark text with a blue tint
                    // or blue fringes at its edges counts as dark.
                    dark += ((rgb >> 16) & 0xFF) < 0x70 && ((rgb >> 8) & 0xFF) < 0x70 && (rgb & 0xFF) < 0xA0;
                }
            // A few dark specks do not make a title: at scale 1 it takes more than 40 dark pixels
            // in the row.
            cards.titles.push_back(dark > scaled(40));
        }
    }
    const int button = scaled(835);
    for (int y = from; y < to; ++y) {
        // The same edge search as for the login buttons, with a jump of 30 units past the button
        // found.
        if (Blue(pixels.At(button, y)) && !Blue(pixels.At(button, y - 1))) {
            cards.joinTops.push_back(y);
            y += scaled(30);
        }
    }
    return cards;
}

// Takes a point in client pixels either way; the X server needs it on the screen, so it is
// converted for that. A posted click reports true without knowing whether the window handled it,
// so callers have to wait for its effect.
bool ClickIn(HWND window, POINT at, Input input)
{
    if (input == Input::Posted) {
        ClickAt(window, at);
        return true;
    }
    POINT screen = at;
    ClientToScreen(window, &screen);
    return XClick(screen);
}

// Clicks the painted field, waits for the native edit that opens over it, replaces what it holds
// and waits until it holds `text`. The edit is a window made by the click, so it cannot be looked
// up beforehand. The waits that run out add a failure with what was seen; a click or key that the
// X server refuses just returns false.
bool TypeInto(const Program& program, HWND window, POINT at, const std::wstring& text, Input input)
{
    if (input == Input::Posted) {
        // A person's click also brings the window to the front; a posted click does not,
        // and an edit opened in a window that is not active loses its focus at once.
        SetForegroundWindow(window);
        WaitFor([&] { return GetForegroundWindow() == window; }, 2000);
    }
    if (!ClickIn(window, at, input))
        return false;
    POINT screenPoint = at;
    ClientToScreen(window, &screenPoint);
    HWND edit = nullptr;
    if (!WaitFor([&] {
            // Looked up again on each poll and by the clicked point, since an edit opened for
            // another field may still exist.
            edit = EditAt(program.Pid(), screenPoint);
            return edit != nullptr;
        }, kWaitMs)) {
        // For the message only: an edit somewhere else shows that the click landed on another
        // field.
        const HWND any = program.FindAnyWindowOf(kEditClass);
        RECT rc = {};
        GetWindowRect(any, &rc);
        ADD_FAILURE() << "no edit opened by a click at " << at.x << "," << at.y << " (screen " << screenPoint.x << ","
                      << screenPoint.y << "); an edit " << (any ? "at " : "nowhere") << rc.left << "," << rc.top
                      << "-" << rc.right << "," << rc.bottom << (any && IsWindowVisible(any) ? " shown" : "");
        return false;
    }
    // Select what the edit holds (its placeholder or an earlier entry), then type.
    if (input == Input::Posted) {
        // From 0 to -1 is the whole text, so the first character typed replaces it.
        PostMessageW(edit, EM_SETSEL, 0, -1);
        TypeChars(edit, text);
    } else {
        // The keys go to whatever holds the keyboard when they arrive: the edit the click
        // opened has it only once its thread has handled the click, and the display's
        // keyboard is at its window.
        const HWND top = GetAncestor(edit, GA_ROOT);
        HWND focus = nullptr, xKeyboard = nullptr;
        if (!WaitFor([&] {
                // The focus belongs to the edit's thread, and GetFocus would answer for this one;
                // GetGUIThreadInfo asks another thread and needs the structure's size filled in
                // first.
                GUITHREADINFO info = {sizeof(info)};
                focus = GetGUIThreadInfo(GetWindowThreadProcessId(edit, nullptr), &info) ? info.hwndFocus : nullptr;
                xKeyboard = XFocusWindow();
                return focus == edit && xKeyboard == top;
            }, kWaitMs)) {
            ADD_FAILURE() << "the edit the click opened never held the keyboard: the focus at " << DescribeWindow(focus)
                          << ", the X keyboard at " << DescribeWindow(xKeyboard);
            return false;
        }
        // The form keeps what was typed into it (the name after a meeting): nothing to type.
        if (TextOf(edit) == text)
            return true;
        // Shift+Home from the end selects back to the start, so the text is replaced and not added
        // to.
        if (!XKey("End") || !XKey("shift+Home"))
            return false;
        DWORD selection = 0;
        const auto whole = [&] {
            selection = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));
            // EM_GETSEL packs the start into the low word and the end into the high word: with
            // "Ada" in the edit the whole text is 0 and 3. The keys take a while to arrive, and
            // typing before the selection is complete would leave part of the old text.
            return LOWORD(selection) == 0 && HIWORD(selection) == TextOf(edit).size();
        };
        if (!WaitFor(whole, kWaitMs)) {
            ADD_FAILURE() << "End and Shift+Home selected " << LOWORD(selection) << "-" << HIWORD(selection)
                          << " of \"" << Narrow(TextOf(edit)) << "\"";
            return false;
        }
        if (!XType(text))
            return false;
    }
    // Numbers are shown in groups ("861 234 567"): blanks do not count.
    const auto bare = [](std::wstring t) {
        // Both sides are stripped, so a name typed with blanks in it compares equal as well.
        t.erase(std::remove(t.begin(), t.end(), L' '), t.end());
        return t;
    };
    if (!WaitFor([&] { return bare(TextOf(edit)) == bare(text); }, kWaitMs)) {
        ADD_FAILURE() << "the edit holds \"" << Narrow(TextOf(edit)) << "\"";
        return false;
    }
    return true;
}

// True means that the button was clicked, not that the meeting was joined; WaitForMeeting follows
// for that. The first edit takes the number and the second the name.
bool JoinFromLoginWindow(const Program& program, const std::string& number, const std::wstring& name, Input input)
{
    const HWND login = program.FindWindowOf(nullptr, kLoginTitle);
    if (!login)
        return false;
    LoginLayout layout;
    // The form is usable once it is painted with its two edits and its join button.
    WaitFor([&] {
        // The last reading is the one the clicks below use, so it has to come from the window
        // where it now stands.
        layout = ReadLoginLayout(login);
        return layout.Found(2, 1);
    }, kWaitMs);
    if (!layout.Found(2, 1)) {
        ADD_FAILURE() << "login form not found on the screen: " << layout.editTops.size() << " edits, "
                      << layout.buttonTops.size() << " buttons";
        return false;
    }
    if (!TypeInto(program, login, layout.Edit(0), Widen(number), input) ||
        !TypeInto(program, login, layout.Edit(1), name, input)) {
        ADD_FAILURE() << "typing into the login form failed";
        return false;
    }
    // The lowest blue button is the join button, whatever else is blue above it in that column.
    return ClickIn(login, layout.Button(layout.buttonTops.size() - 1), input);
}

HWND WaitForMeeting(const Program& program, int ms)
{
    HWND meeting = nullptr;
    WaitFor([&] {
        // The meeting window may exist before it is ready: it counts once it is visible under the
        // product's title and the login window is hidden or gone. The program's end stops the wait
        // too.
        meeting = program.FindWindowOf(kMeetingClass);
        const HWND login = program.FindWindowOf(nullptr, kLoginTitle);
        return (meeting && IsWindowVisible(meeting) && TextOf(meeting) == kProductTitle &&
                (!login || !IsWindowVisible(login))) ||
               !program.Running();
    }, ms);
    // The wait may have ended because the program did or because time ran out, so the window is
    // checked again; null means no meeting.
    return meeting && IsWindow(meeting) && IsWindowVisible(meeting) && TextOf(meeting) == kProductTitle ? meeting
                                                                                                          : nullptr;
}

HWND WaitForLoginBack(const Program& program, int ms)
{
    HWND login = nullptr;
    WaitFor([&] {
        login = program.FindWindowOf(nullptr, kLoginTitle);
        // Enabled matters as much as visible, since a login window that is shown but disabled
        // takes no input yet. As in WaitForMeeting, a program that has ended does not use up the
        // whole time.
        return (login && IsWindowVisible(login) && IsWindowEnabled(login)) || !program.Running();
    }, ms);
    return login && IsWindowVisible(login) && IsWindowEnabled(login) ? login : nullptr;
}

namespace {

// One window's line: handle, class, owner (top-level) or parent (child), shown (itself
// and its parents; "own style visible" when only its own style says so), enabled, its
// rectangle on the screen and its text.
std::string DescribeWindow(HWND hwnd, int depth)
{
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    const bool child = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) != 0;
    const bool ownStyle = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
    const char* shown = IsWindowVisible(hwnd) ? " shown" : ownStyle ? " own style visible" : "";
    char line[256];
    // The starred width prints two blanks per level of depth. The window's text is added after the
    // buffer, so a long title is not cut at its 256 bytes.
    std::snprintf(line, sizeof(line), "  %*s%p %s %s %p%s%s at %ld,%ld-%ld,%ld: ", depth * 2, "",
                  static_cast<void*>(hwnd), Narrow(cls).c_str(), child ? "parent" : "owner",
                  static_cast<void*>(child ? GetParent(hwnd) : GetWindow(hwnd, GW_OWNER)), shown,
                  IsWindowEnabled(hwnd) ? "" : " disabled", rc.left, rc.top, rc.right, rc.bottom);
    return line + Narrow(TextOf(hwnd)) + "\n";
}

// The child windows of `parent`, each under its own parent, indented by depth.
void DescribeChildren(HWND parent, int depth, std::string& text)
{
    // Goes from sibling to sibling and calls itself for each child. EnumChildWindows would give
    // the descendants as one flat list, without their depth.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        text += DescribeWindow(child, depth);
        DescribeChildren(child, depth + 1, text);
    }
}

}  // namespace

std::string DescribeWindows(const Program& program)
{
    struct Listing {
        DWORD pid;
        std::string text;
    } listing{program.Pid(), "the program's windows (child windows indented under their parent):\n"};
    // A lambda without captures can serve as the callback, so the process id and the growing text
    // travel through the LPARAM. TRUE is returned for other processes' windows too, as FALSE would
    // end the list there.
    EnumWindows(
        [](HWND hwnd, LPARAM data) {
            auto* list = reinterpret_cast<Listing*>(data);
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (pid != list->pid)
                return TRUE;
            list->text += DescribeWindow(hwnd, 0);
            DescribeChildren(hwnd, 1, list->text);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&listing));
    return listing.text;
}

size_t CountOf(const std::string& log, const char* what)
{
    size_t count = 0;
    // The search goes on one character after the last hit, so overlapping hits count: "aa" is
    // found twice in "aaa".
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
        ++count;
    return count;
}

bool LastSaysTheUserAway(const std::string& log)
{
    const size_t went = log.rfind(kUserWentAway);
    const size_t back = log.rfind(kUserBack);
    // Only the later of the two messages counts: away at 100 and back at 50 is away, the other way
    // round is not. A log without the away message is never away.
    return went != std::string::npos && (back == std::string::npos || went > back);
}

HWND OverlayWindow()
{
    // Searched by class over the whole desktop, whichever process owns it. An overlay left by an
    // earlier test would be found as well, so a test has to begin without one.
    return FindWindowW(kOverlayClass, nullptr);
}

bool OverlayShown()
{
    const HWND overlay = OverlayWindow();
    return overlay && IsWindowVisible(overlay);
}

bool OverlayListens()
{
    // Asks whether an instance of the pipe is free to connect to, without connecting and so
    // without using it up. With no such pipe the call fails at once; the 1 ms is for a pipe whose
    // instances are all busy.
    return WaitNamedPipeW(L"\\\\.\\Pipe\\client", 1) != FALSE;
}

namespace {

// The offset of a module's export in another process, read from its export table there;
// 0 when there is none of that name.
ULONG_PTR ExportOffset(HANDLE process, const BYTE* base, const char* name)
{
    // Offsets in the module's headers count from its base, which is added here. A read that comes
    // back short counts as failed.
    auto read = [&](ULONG_PTR offset, void* to, size_t size) {
        SIZE_T got = 0;
        return ReadProcessMemory(process, base + offset, to, size, &got) && got == size;
    };
    IMAGE_DOS_HEADER dos = {};
    IMAGE_NT_HEADERS nt = {};
    if (!read(0, &dos, sizeof(dos)) || !read(static_cast<ULONG_PTR>(dos.e_lfanew), &nt, sizeof(nt)))
        return 0;
    // The way leads from the DOS header over e_lfanew to the NT headers and from there to the
    // export directory; an address of 0 means that the module exports nothing.
    const IMAGE_DATA_DIRECTORY dir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    IMAGE_EXPORT_DIRECTORY exports = {};
    if (!dir.VirtualAddress || !read(dir.VirtualAddress, &exports, sizeof(exports)))
        return 0;
    const std::string wanted(name);
    for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
        DWORD nameRva = 0;
        WORD ordinal = 0;
        char text[64] = {};
        // One byte more than the wanted name is read, so that a longer export beginning with the
        // same letters does not match.
        if (!read(exports.AddressOfNames + i * sizeof(DWORD), &nameRva, sizeof(nameRva)) ||
            !read(nameRva, text, wanted.size() + 1) || wanted != text)
            continue;
        DWORD functionRva = 0;
        // The names and the ordinals are parallel lists, and the ordinal is the index into the
        // functions. For i = 3 the name's entry is 12 bytes into its list and the ordinal 6 bytes
        // into its own.
        if (!read(exports.AddressOfNameOrdinals + i * sizeof(WORD), &ordinal, sizeof(ordinal)) ||
            !read(exports.AddressOfFunctions + ordinal * sizeof(DWORD), &functionRva, sizeof(functionRva)))
            return 0;
        return functionRva;
    }
    return 0;
}

}  // namespace

// Runs an export of the program's sdk.dll on a new thread inside the program and returns an empty
// string on success, else what went wrong. The address is worked out from the module's base and
// its export table as they are in that process, so this one need not load the DLL.
std::string CallStandIn(const Program& program, const char* exportName, ULONG_PTR argument)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, program.Pid());
    if (snapshot == INVALID_HANDLE_VALUE)
        return "no module list: " + std::to_string(GetLastError());
    MODULEENTRY32W module = {};
    // Module32FirstW fails unless the structure's size is set before the call.
    module.dwSize = sizeof(module);
    bool found = false;
    for (BOOL more = Module32FirstW(snapshot, &module); more; more = Module32NextW(snapshot, &module)) {
        if (_wcsicmp(module.szModule, L"sdk.dll") == 0) {
            found = true;
            break;
        }
    }
    CloseHandle(snapshot);
    if (!found)
        return "sdk.dll is not loaded";
    const ULONG_PTR offset = ExportOffset(program.Process(), module.modBaseAddr, exportName);
    if (!offset) {
        char where[64];
        std::snprintf(where, sizeof(where), " (module at %p, %lu bytes)", static_cast<void*>(module.modBaseAddr),
                      module.modBaseSize);
        return std::string("no export ") + exportName + where;
    }
    const auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<ULONG_PTR>(module.modBaseAddr) + offset);
    // The export is called as a thread routine: it gets `argument` as its one pointer-sized
    // parameter, and it runs beside the program's UI thread and not on it.
    HANDLE thread = CreateRemoteThread(program.Process(), nullptr, 0, start, reinterpret_cast<void*>(argument), 0,
                                       nullptr);
    if (!thread)
        return "no thread: " + std::to_string(GetLastError());
    // Success means that the call came back within 10 s; its exit code is not read, so a caller
    // has to look for the effect itself. Closing the handle does not end a thread that still runs.
    const bool ended = WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended ? std::string() : "the call did not end";
}

::testing::AssertionResult StartOwnShare(const Program& program)
{
    const std::string problem = CallStandIn(program, "StandIn_StartShare", 1);
    return problem.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << problem;
}

::testing::AssertionResult StartAppShare(const Program& program, HWND window)
{
    // Window handles are the same number in all processes of a desktop, so the handle can be
    // passed as it is.
    const std::string problem = CallStandIn(program, "StandIn_StartAppShare", reinterpret_cast<ULONG_PTR>(window));
    return problem.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << problem;
}

::testing::AssertionResult StopShare(const Program& program)
{
    const std::string problem = CallStandIn(program, "StandIn_StopShare", 0);
    return problem.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << problem;
}

bool WaitForPainted(HWND hwnd, int ms)
{
    return WaitFor([&] {
        RECT rc = {};
        if (!IsWindowVisible(hwnd) || !GetWindowRect(hwnd, &rc) || rc.right <= rc.left || rc.bottom <= rc.top)
            return false;
        const UiTest::Pixels shot = UiTest::CaptureScreen(rc);
        const RECT all = {0, 0, shot.Width(), shot.Height()};
        // Painted means that fewer than half the pixels are pure black: a window of 100 by 80 has
        // to show fewer than 4000 of them. The tolerance of 0 leaves very dark colours out of the
        // count.
        return !shot.Empty() && shot.CountNear(all, 0x000000, 0) < shot.Width() * shot.Height() / 2;
    }, ms);
}

bool DemoMode()
{
    return !DemoFolder().empty();
}

void SaveScreen(const std::string& name)
{
    // Takes the primary screen whole, so the picture shows what covered a window as well. It
    // always goes into the pictures folder beside the test program, and into the demo folder too
    // when one is set.
    const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const UiTest::Pixels pixels = UiTest::CaptureScreen(screen);
    const std::wstring folder = UiTest::ModuleFolder() + L"pictures";
    CreateDirectoryW(folder.c_str(), nullptr);
    pixels.SaveBmp(folder + L"\\" + Widen(name) + L".bmp");
    const std::wstring demo = DemoFolder();
    if (!demo.empty()) {
        CreateDirectoryW(demo.c_str(), nullptr);
        pixels.SaveBmp(demo + L"\\" + Widen(name) + L".bmp");
    }
    std::printf("[ picture  ] %s at %llu ms\n", name.c_str(), static_cast<unsigned long long>(GetTickCount64()));
}


std::string WindowState(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd))
        return "none";
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    // "Hidden (its own style visible)" points to a hidden parent: the window would show if that
    // did.
    const bool ownStyle = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
    char text[160];
    std::snprintf(text, sizeof(text), "%p %s%s at %ld,%ld-%ld,%ld", static_cast<void*>(hwnd),
                  IsWindowVisible(hwnd) ? "shown" : ownStyle ? "hidden (its own style visible)" : "hidden",
                  IsWindowEnabled(hwnd) ? "" : " disabled", rc.left, rc.top, rc.right, rc.bottom);
    return text;
}

std::string WindowAt(const Program& program, POINT screen)
{
    // Names the window that a click at this point would reach, so a failure shows when something
    // lies over the target.
    const HWND hwnd = WindowFromPoint(screen);
    if (!hwnd)
        return "no window";
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    return Narrow(cls) + (pid == program.Pid() ? " of the program" : " of process " + std::to_string(pid));
}

std::string SaveFailureScreen(const char* step)
{
    // The tick count in the name keeps the pictures of several failures at the same step apart.
    // The text returned is made to be added to the failure's message.
    const std::string name = std::string("failed_") + step + "_" + std::to_string(GetTickCount64());
    SaveScreen(name);
    return "; the screen is saved as " + name + ".bmp in the test program's pictures folder";
}

POINT GearOnScreen(HWND login)
{
    RECT client = {};
    GetClientRect(login, &client);
    const double scale = client.right / 650.0;
    // Converted to the screen for XClick. The fractions are cut off here: at scale 1.5 the design
    // point (614, 767) is (921, 1150) in the client area.
    POINT gear = {static_cast<LONG>(614 * scale), static_cast<LONG>(767 * scale)};
    ClientToScreen(login, &gear);
    return gear;
}

GearLook ReadGear(HWND login)
{
    RECT client = {};
    GetClientRect(login, &client);
    const double scale = client.right / 650.0;
    POINT origin = {0, 0};
    ClientToScreen(login, &origin);
    // A small box of 24 by 23 design units around the point that GearOnScreen clicks, so little
    // else can add to the counts.
    const UiTest::Pixels pixels = UiTest::CaptureScreen(
        RECT{origin.x + static_cast<LONG>(602 * scale), origin.y + static_cast<LONG>(756 * scale),
             origin.x + static_cast<LONG>(626 * scale), origin.y + static_cast<LONG>(779 * scale)});
    GearLook look;
    for (int y = 0; y < pixels.Height(); ++y)
        for (int x = 0; x < pixels.Width(); ++x) {
            const uint32_t rgb = pixels.At(x, y);
            const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
            look.blue += b > 200 && b > r + 80 ? 1 : 0;
            // Each byte within 23 of 0x99 counts as grey, that is from 130 to 176. Both counts go
            // to GearLook, which judges from them whether the gear is plain or selected.
            look.grey += std::abs(r - 0x99) < 24 && std::abs(g - 0x99) < 24 && std::abs(b - 0x99) < 24 ? 1 : 0;
        }
    return look;
}

// The thread starts in the initialiser list and uses m_stop and m_seen at once, so both have to be
// constructed before it. It also keeps a reference to `program`, which must outlive the watch.
UnopenedPanelWatch::UnopenedPanelWatch(const Program& program)
    : m_thread([this, &program] {
          // The time in the sighting counts from here, so the watch has to be made right when the
          // program is started.
          const ULONGLONG start = GetTickCount64();
          while (!m_stop) {
              const HWND panel = program.FindAnyWindowOf(L"login_setting");
              // Only the first sighting is kept. The polls are 1 ms apart, since a panel that
              // merely flashes up has to be caught too.
              if (m_seen.empty() && panel && IsWindowVisible(panel))
                  m_seen = WindowState(panel) + ", " + std::to_string(GetTickCount64() - start) +
                           " ms after the program was started";
              Sleep(1);
          }
      })
{
}

UnopenedPanelWatch::~UnopenedPanelWatch()
{
    Stop();
}

std::string UnopenedPanelWatch::Stop()
{
    // May be called again, as the destructor does after an earlier Stop: the thread is joined
    // once. m_seen is read after the join, so it needs no lock; empty means that the panel was not
    // seen.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_seen;
}

::testing::AssertionResult WaitForPlainGear(const Program& program, HWND login)
{
    LoginLayout layout;
    GearLook gear;
    if (WaitFor([&] {
            layout = ReadLoginLayout(login);
            gear = ReadGear(login);
            // Form and gear have to be right in the same round. The last readings stay in `layout`
            // and `gear` for the failure's text.
            return layout.Found(2, 1) && gear.Plain();
        }, kScreenWaitMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the login form never showed usable with its gear plain before the gear's click: "
           << layout.editTops.size() << " edits and " << layout.buttonTops.size() << " buttons seen, the spinner "
           << (layout.loading ? "shown" : "not shown") << ", the gear " << gear.Describe() << "; the panel "
           << WindowState(program.FindAnyWindowOf(L"login_setting")) << "; the login window " << WindowState(login)
           << SaveFailureScreen("form");
}

::testing::AssertionResult WaitForPanel(const Program& program, HWND login, POINT at, bool shown, HWND* panel)
{
    GearLook gear;
    if (WaitFor([&] {
            *panel = program.FindAnyWindowOf(L"login_setting");
            gear = ReadGear(login);
            // `shown` chooses what is waited for: a visible panel with the gear selected, or no
            // visible panel with the gear plain. The caller's `panel` is set anew on each poll and
            // may be null after waiting for it to close.
            return (*panel && IsWindowVisible(*panel)) == shown && (shown ? gear.Selected() : gear.Plain());
        }, kScreenWaitMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the gear's click (at " << at.x << "," << at.y << " of the screen) " << (shown ? "opened" : "closed")
           << " no settings panel: the panel " << WindowState(*panel) << "; the gear " << gear.Describe()
           << "; at the gear the window list has " << WindowAt(program, at) << "; the login window "
           << WindowState(login) << (GetForegroundWindow() == login ? ", in front" : "") << SaveFailureScreen("gear");
}

::testing::AssertionResult WaitForUpdateButton(const Program& program, HWND panel, POINT* button)
{
    RECT band = {};
    int blue = 0;
    if (WaitFor([&] {
            RECT client = {};
            GetClientRect(panel, &client);
            const double scale = client.right / 251.0;
            // The button's band in a panel designed 251 units wide. Its middle at scale 1 is (124,
            // 196) from the client area's corner, and that point on the screen is what the caller
            // clicks.
            band = RECT{static_cast<LONG>(29 * scale), static_cast<LONG>(184 * scale),
                        static_cast<LONG>(219 * scale), static_cast<LONG>(208 * scale)};
            POINT origin = {0, 0};
            ClientToScreen(panel, &origin);
            const UiTest::Pixels pixels = UiTest::CaptureScreen(
                RECT{origin.x + band.left, origin.y + band.top, origin.x + band.right, origin.y + band.bottom});
            blue = 0;
            for (int y = 0; y < pixels.Height(); ++y)
                for (int x = 0; x < pixels.Width(); ++x) {
                    const uint32_t rgb = pixels.At(x, y);
                    const int red = (rgb >> 16) & 0xFF, bluePart = rgb & 0xFF;
                    blue += bluePart > 200 && bluePart > red + 80 ? 1 : 0;
                }
            *button = POINT{origin.x + (band.left + band.right) / 2, origin.y + (band.top + band.bottom) / 2};
            // The panel can be visible before its content is drawn; ten blue pixels show that the
            // button's text is there to be clicked.
            return blue >= 10;
        }, kScreenWaitMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the settings panel's update button never showed its blue text: " << blue << " blue pixels (10 "
           << "needed) in its band " << band.left << "," << band.top << "-" << band.right << "," << band.bottom
           << " of the panel; the panel " << WindowState(panel) << "; at the button the window list has "
           << WindowAt(program, *button) << SaveFailureScreen("update_button");
}

::testing::AssertionResult ClickCheckForUpdates(const Program& program, HWND login,
                                                UnopenedPanelWatch* unopened)
{
    HWND panel = program.FindAnyWindowOf(L"login_setting");
    // An open panel is used as it is, since another click at the gear would close it. With a watch
    // given the gear is clicked in any case, so that the watch is evaluated first.
    if (unopened || !panel || !IsWindowVisible(panel)) {
        const ::testing::AssertionResult usable = WaitForPlainGear(program, login);
        if (!usable)
            return usable;
        if (unopened) {
            // The watch has to stop before the click below, or it would report the panel which
            // that click opens.
            const std::string shown = unopened->Stop();
            if (!shown.empty())
                return ::testing::AssertionFailure()
                       << "the settings panel showed before its gear was ever clicked: " << shown;
        }
        const POINT gear = GearOnScreen(login);
        if (!XClick(gear))
            return ::testing::AssertionFailure() << "the click at the gear through the X server failed";
        const ::testing::AssertionResult opened = WaitForPanel(program, login, gear, true, &panel);
        if (!opened)
            return opened;
    }
    POINT button = {};
    const ::testing::AssertionResult ready = WaitForUpdateButton(program, panel, &button);
    if (!ready)
        return ready;
    if (!XClick(button))
        return ::testing::AssertionFailure() << "the click at the update button through the X server failed";
    return ::testing::AssertionSuccess();
}

HWND WaitForUpdateQuestion(const Program& program, const std::string& key, const std::function<std::string()>& log)
{
    HWND box = nullptr;
    std::wstring text;
    WaitFor([&] {
        // This is the class of the system's own dialog boxes, so other boxes match as well; the
        // text decides below which question it is.
        box = program.FindWindowOf(L"#32770");
        text = box && IsWindowVisible(box) ? SystemBoxMessage(box) : std::wstring();
        return !text.empty() || !program.Running();
    }, kScreenWaitMs);
    if (text.empty()) {
        ADD_FAILURE() << "no question \"" << key << "\"\n" << log();
        return nullptr;
    }
    bool known = false;
    // The program may run in another language, so the text is compared with each translation of
    // `key`.
    for (const std::wstring& translation : ProgramTexts(key))
        known = known || text == translation;
    if (!known) {
        ADD_FAILURE() << "a box of another question: " << Narrow(text);
        return nullptr;
    }
    return box;
}

bool AnswerOnTheScreen(HWND box, int button)
{
    // Windows may call the box visible before the X server has mapped it, and an X click before
    // that would land on whatever lies beneath. A box that is gone ends the wait too.
    EXPECT_TRUE(WaitFor([&] { return XViewable(box) || !IsWindow(box); }, kScreenWaitMs))
        << "the question never showed on the X screen";
    const HWND control = GetDlgItem(box, button);
    if (!control || !XClickWindow(control))
        return false;
    // The click counts as an answer only once the box has closed or is hidden.
    return WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, kScreenWaitMs);
}

fake_backend::Scenario HeldReply(fake_backend::Scenario reply)
{
    reply.holdReply = true;
    reply.holdTrickleMs = 500;
    return reply;
}

POINT EmptyCornerOf(HWND login)
{
    RECT r = {};
    GetWindowRect(login, &r);
    // Screen coordinates in plain pixels, without the scale: a window at 100,50-750,850 gives
    // (120, 820).
    return {r.left + 20, r.bottom - 30};
}

::testing::AssertionResult WaitForTheFormUsable(HWND login)
{
    LoginLayout form;
    if (WaitFor([&] {
            form = ReadLoginLayout(login);
            // Unlike WaitForPlainGear, this also needs the chosen page option's underline and does
            // not look at the gear.
            return form.Found(2, 1) && form.pageOptions;
        }, kScreenWaitMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the login form with its page options is not usable: "
                                         << form.editTops.size() << " edits, " << form.buttonTops.size()
                                         << " buttons" << (form.loading ? ", loading" : "");
}

// Goes from the page switch over the phone number and the code to the lesson window, and returns
// null at the first step that fails. The order matters: the code's request has to reach the back
// end before the code is typed.
HWND SignInByPhone(const Program& program, HWND login, fake_backend::FakeBackend& backend)
{
    // The page switch's phone option above the form.
    RECT client = {};
    GetClientRect(login, &client);
    const double scale = client.right / 650.0;
    if (!ClickIn(login, POINT{static_cast<LONG>(463 * scale), static_cast<LONG>(198 * scale)}, Input::X))
        return nullptr;
    LoginLayout phone;
    if (!WaitFor([&] {
            // This page has its own columns: 420 crosses both edits and 520 both the code button
            // and the sign-in button below it, so index 0 is the one and index 1 the other.
            phone = ReadLoginLayout(login, 420, 520);
            return phone.Found(2, 2);
        }, kScreenWaitMs)) {
        ADD_FAILURE() << "no phone page: " << phone.editTops.size() << " edits, " << phone.buttonTops.size()
                      << " buttons";
        return nullptr;
    }
    if (!TypeInto(program, login, phone.Edit(0), Widen(fake_backend::kPhoneNumber), Input::X))
        return nullptr;
    // The code button beside the code edit.
    if (!ClickIn(login, POINT{static_cast<LONG>(525 * phone.scale),
                              phone.buttonTops[0] + static_cast<LONG>(30 * phone.scale)},
                 Input::X))
        return nullptr;
    if (!backend.WaitForRequests("api/sms/sendCode", 1, kScreenWaitMs)) {
        ADD_FAILURE() << "no code asked for";
        return nullptr;
    }
    if (!TypeInto(program, login, phone.Edit(1), Widen(fake_backend::kPhoneCode), Input::X) ||
        !ClickIn(login, phone.Button(1), Input::X))
        return nullptr;
    HWND lessons = nullptr;
    if (!WaitFor([&] {
            lessons = program.FindWindowOf(kPhoneWindowClass);
            return lessons && IsWindowVisible(lessons);
        }, kScreenWaitMs)) {
        ADD_FAILURE() << "no lesson window";
        return nullptr;
    }
    // Callers read the lesson cards from the screen, so a window that is merely visible is not
    // enough.
    if (!WaitForPainted(lessons)) {
        ADD_FAILURE() << "the lesson window was never drawn";
        return nullptr;
    }
    return lessons;
}

HWND VideoViewOf(HWND meeting)
{
    // FindWindowExW looks at direct children only, so the search takes two steps, by window text:
    // first the panel, then the view inside it.
    return FindWindowExW(FindWindowExW(meeting, nullptr, nullptr, L"ContentLeftPanel"), nullptr, nullptr, L"video");
}

bool EndTheMeeting(const Program& program)
{
    const std::wstring name = L"brisvane-stand-in-end-" + std::to_wstring(program.Pid());
    const HANDLE end = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    if (!end) {
        ADD_FAILURE() << "the end's event " << Narrow(name) << ": error " << GetLastError();
        return false;
    }
    const bool set = SetEvent(end) != FALSE;
    EXPECT_TRUE(set) << "the end's event " << Narrow(name) << " could not be set: error " << GetLastError();
    CloseHandle(end);
    return set;
}

const char* NameOf(Desktop desktop)
{
    switch (desktop) {
    case Desktop::None: return "NoWindowManager";
    case Desktop::Openbox: return "Openbox";
    case Desktop::Twm: return "Twm";
    }
    return "";
}

X11DriverSetting::X11DriverSetting(const wchar_t* name, const wchar_t* value) : m_name(name)
{
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_READ | KEY_WRITE,
                        nullptr, &m_key, nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "the X11 driver's settings could not be opened";
        m_key = nullptr;
        return;
    }
    wchar_t old[16] = {};
    // One character of the zeroed buffer is kept back, so a value stored without its terminator
    // still ends in one.
    DWORD size = sizeof(old) - sizeof(wchar_t);
    m_had = RegQueryValueExW(m_key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS;
    m_old = old;
    // The registry wants the size in bytes with the terminator: "Y" is 2 characters and so 4
    // bytes.
    const DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
    EXPECT_EQ(RegSetValueExW(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes), ERROR_SUCCESS)
        << "the X11 driver's " << Narrow(name) << " could not be set";
}

X11DriverSetting::~X11DriverSetting()
{
    if (!m_key)
        return;
    // Puts back what the constructor found: an earlier value is written again, and a setting that
    // did not exist is deleted and not left empty.
    if (m_had) {
        RegSetValueExW(m_key, m_name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(m_old.c_str()),
                       static_cast<DWORD>((m_old.size() + 1) * sizeof(wchar_t)));
    } else {
        RegDeleteValueW(m_key, m_name.c_str());
    }
    RegCloseKey(m_key);
}

WindowManagerOf::WindowManagerOf(Desktop desktop)
{
    // The shell prints the process id and the settings file, or "-" for none. The timeout ends a
    // window manager that is left behind after 900 s. RandomPlacement keeps twm from waiting for
    // the pointer to place a new window. Anything but Openbox starts twm, so Desktop::None must
    // not get here.
    const std::string said = HostOutput(
        desktop == Desktop::Openbox
            ? "command -v openbox >/dev/null || exit 1; "
              "timeout 900 openbox --sm-disable >/dev/null 2>&1 & echo \"$! -\""
            : "command -v twm >/dev/null || exit 1; rc=$(mktemp) || exit 1; "
              "printf '%s \"fixed\"\\n' TitleFont ResizeFont MenuFont IconFont IconManagerFont >\"$rc\"; "
              "printf 'UsePPosition \"on\"\\nRandomPlacement\\n' >>\"$rc\"; "
              "timeout 900 twm -f \"$rc\" >/dev/null 2>&1 & echo \"$! $rc\"",
        {});
    // Without the window manager on the host the command prints nothing, so there is no blank to
    // split at.
    const size_t blank = said.find(' ');
    if (blank == std::string::npos) {
        ADD_FAILURE() << "the window manager (" << NameOf(desktop) << ") could not be started";
        return;
    }
    m_pid = said.substr(0, blank);
    m_settings = said.substr(blank + 1);
    while (!m_settings.empty() && (m_settings.back() == '\n' || m_settings.back() == '\r'))
        m_settings.pop_back();
    if (m_settings == "-")
        m_settings.clear();
    // It has taken the display once it has put its mark on the root window (openbox:
    // its check window; twm: its colours).
    const std::string mark = desktop == Desktop::Openbox ? "_NET_SUPPORTING_WM_CHECK" : "_MIT_PRIORITY_COLORS";
    std::string seen;
    if (!WaitFor([&] {
            // `kill -0` sends no signal and only tells whether the process exists, so one that
            // died at its start ends the wait at once. While the mark is missing, xprop says "not
            // found".
            seen = HostOutput("kill -0 \"$1\" 2>/dev/null || echo ended; xprop -root \"$2\" 2>&1", {m_pid, mark});
            return seen.find("ended") != std::string::npos || seen.find("not found") == std::string::npos;
        }, kScreenWaitMs) ||
        seen.find("ended") != std::string::npos) {
        ADD_FAILURE() << "the window manager (" << NameOf(desktop) << ") never took the display: " << seen;
        m_pid.clear();
    }
}

WindowManagerOf::~WindowManagerOf()
{
    // Either part is skipped when its value is empty, as after a failed start or for openbox,
    // which has no settings file.
    HostOutput("[ -z \"$1\" ] || kill \"$1\" 2>/dev/null; [ -z \"$2\" ] || rm -f \"$2\"; true", {m_pid, m_settings});
}

DesktopOf::DesktopOf(Desktop desktop)
{
    if (desktop == Desktop::None)
        return;
    // Managed hands the program's windows to the window manager and Decorated lets it draw their
    // frames. Wine's driver reads both when a process loads it, so this object has to be made
    // before the program is started.
    m_managed = std::make_unique<X11DriverSetting>(L"Managed", L"Y");
    m_decorated = std::make_unique<X11DriverSetting>(L"Decorated", L"Y");
    m_manager = std::make_unique<WindowManagerOf>(desktop);
}

}  // namespace Road
