// The skin manager's input handling on a real window: hover order, capture,
// wheel, keys, Tab navigation, Alt shortcuts, tooltips, timers, context menus,
// reflection to native children and the once-only "windowinit".
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "tests/ui_harness/SkinWindow.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CWindowWnd.h"

using namespace SkinUI;

namespace {

// Gives the short word that stands for an event type in the log, so that a move over control a
// reads "a:move". A type without a case becomes "?", which still leaves an entry and so still
// shows up where a test compares the complete log.
const wchar_t* EventName(TUiEventType type)
{
    switch (type) {
    case TUiEventType::KeyDown: return L"keydown";
    case TUiEventType::KeyUp: return L"keyup";
    case TUiEventType::Char: return L"char";
    case TUiEventType::SysKey: return L"syskey";
    case TUiEventType::MouseMove: return L"move";
    case TUiEventType::MouseLeave: return L"leave";
    case TUiEventType::MouseEnter: return L"enter";
    case TUiEventType::MouseHover: return L"hover";
    case TUiEventType::ButtonDown: return L"down";
    case TUiEventType::ButtonUp: return L"up";
    case TUiEventType::RightButtonDown: return L"rdown";
    case TUiEventType::DoubleClick: return L"dblclick";
    case TUiEventType::ContextMenu: return L"menu";
    case TUiEventType::ScrollWheel: return L"wheel";
    case TUiEventType::KillFocus: return L"killfocus";
    case TUiEventType::SetFocus: return L"setfocus";
    case TUiEventType::WindowSize: return L"size";
    case TUiEventType::SetCursor: return L"cursor";
    case TUiEventType::Timer: return L"timer";
    }
    return L"?";
}

// A control that writes every event it gets into a shared log as "name:event".
class Probe : public CControlUI {
public:
    // The log pointer is borrowed. InputWindow hands the address of its own log to every probe it
    // makes, so the events of different controls land in one sequence and their order can be
    // compared.
    Probe(std::vector<std::wstring>* log, LPCWSTR classTag, UINT flags)
        : m_log(log), m_classTag(classTag), m_flags(flags) {}
    LPCWSTR GetClassTag() const override { return m_classTag.c_str(); }
    UINT GetBehaviourFlags() const override { return m_flags; }
    void HandleEvent(TUiEvent& event) override
    {
        std::wstring entry = std::wstring(GetName().GetData()) + L":" + EventName(event.Type);
        // For wheel and timer events the kind alone says too little: the wheel's direction and the
        // timer's id are in wParam, so timer 5 on b is logged as "b:timer:5".
        if (event.Type == TUiEventType::ScrollWheel || event.Type == TUiEventType::Timer)
            entry += L":" + std::to_wstring(event.wParam);
        // A leave whose sender is another control reached this probe as a watcher. It is marked
        // with the name of the control that was left, as in "c:leave:of:a", to keep it apart from
        // the probe's own leave.
        if (event.Type == TUiEventType::MouseLeave && event.pSender != this)
            entry += L":of:" + std::wstring(event.pSender->GetName().GetData());
        // Logged before the base class runs, so that events set off by the base handling come
        // after the event that caused them.
        m_log->push_back(entry);
        CControlUI::HandleEvent(event);
    }
    // Only logs and reports success. The base version is not called, so a trigger has no effect
    // here besides its entry.
    bool Trigger() override
    {
        m_log->push_back(std::wstring(GetName().GetData()) + L":trigger");
        return true;
    }

private:
    std::vector<std::wstring>* m_log;
    std::wstring m_classTag;
    UINT m_flags;
};

// Probes a, b (100 pixels wide each) and c (the rest) in a row; "lab" is a
// label-like probe with the shortcut S right before "edit".
const wchar_t kLayout[] =
    L"<Window size=\"360,200\">"
    L"<VerticalLayout name=\"root\">"
    L"<HorizontalLayout name=\"row\" height=\"100\">"
    L"<TabProbe name=\"a\" width=\"100\" tooltip=\"tip of a\"/>"
    L"<TabProbe name=\"b\" width=\"100\" tooltip=\"%{12}\"/>"
    L"<TabProbe name=\"c\"/>"
    L"</HorizontalLayout>"
    L"<HorizontalLayout name=\"form\">"
    L"<LabelProbe name=\"lab\" width=\"100\" shortcut=\"s\"/>"
    L"<Probe name=\"edit\"/>"
    L"</HorizontalLayout>"
    L"</VerticalLayout></Window>";

class InputWindow : public UiTest::SkinWindow {
public:
    InputWindow() : SkinWindow(kLayout, SkinSourceKind::Folder) {}
    // Maps the three markup tags of kLayout to probes that differ only in class tag and flags:
    // TabProbe is a tab stop, LabelProbe reports the class tag "ProbeLabel", Probe is neither. Any
    // other tag gives null. All of them share this window's log.
    CControlUI* CreateCustomControl(LPCWSTR tag) override
    {
        std::wstring t(tag);
        if (t == L"TabProbe")
            return new Probe(&log, L"Probe", BehaviourTabStop);
        if (t == L"LabelProbe")
            return new Probe(&log, L"ProbeLabel", 0);
        if (t == L"Probe")
            return new Probe(&log, L"Probe", 0);
        return nullptr;
    }
    void Notify(tagTNotifyUI& msg) override
    {
        // The width is taken at the moment the notification arrives, before the base class records
        // it, because a later look could not tell whether the layout had already been done by
        // then.
        if (msg.sType == L"windowinit" && msg.pSender)
            rootWidthAtInit = msg.pSender->GetWidth();
        SkinWindow::Notify(msg);
    }

    // Opens at (100, 100) and waits for the first paint.
    void Open()
    {
        // A popup without border or caption has a client area as large as the window, so client
        // coordinates equal layout coordinates: x 0 to 99 is a, 100 to 199 is b, and 200 to 359 is
        // c.
        ASSERT_NE(CreateNativeWindow(nullptr, L"input", WS_POPUP | WS_VISIBLE, 0, 100, 100, 360, 200), nullptr);
        ASSERT_TRUE(UiTest::PumpUntil([&] {
            return GetManager().GetOffscreenBitmap() != nullptr && !GetManager().IsInPaint();
        }));
        // Drops what the opening itself logged, such as the focus going to a, so that each test
        // compares only the events it causes.
        log.clear();
    }
    ~InputWindow() override
    {
        // Done in the destructor's body, while the log still exists: probes may get events during
        // the destruction and write them there. A window that a test already destroyed is skipped.
        if (GetWindowHandle())
            ::DestroyWindow(GetWindowHandle());
    }

    // Takes client coordinates, and the log is complete when it returns because the message is
    // sent, not posted. WM_MOUSEWHEEL and WM_CONTEXTMENU carry screen coordinates, so the tests
    // send those themselves after ClientToScreen.
    void Send(UINT message, WPARAM wParam, int x, int y) { ::SendMessageW(GetWindowHandle(), message, wParam, MAKELPARAM(x, y)); }
    // Does what a message loop does before dispatching, with a message made by hand. True means
    // the manager consumed the key; false leaves it to the window.
    bool PreDispatch(UINT message, WPARAM wParam)
    {
        MSG msg = {GetWindowHandle(), message, wParam, 0, 0, {0, 0}};
        return CSkinManager::PreDispatchMessage(&msg);
    }
    CControlUI* Control(LPCWSTR name) { return GetManager().FindControlByName(name); }
    std::wstring FocusName()
    {
        CControlUI* focus = GetManager().GetFocusControl();
        return focus ? focus->GetName().GetData() : L"";
    }

    std::vector<std::wstring> log;
    // Stays at -1 as long as no "windowinit" with a sender has come, which no real width can be
    // mistaken for.
    int rootWidthAtInit = -1;
};

using Log = std::vector<std::wstring>;

// Keeps the entries that contain the fragment, in their order. It is a plain substring search:
// "a:" picks the entries of control a, while "down" also matches "keydown" and "rdown".
Log Only(const Log& log, const std::wstring& fragment)
{
    Log out;
    for (const auto& e : log) {
        if (e.find(fragment) != std::wstring::npos)
            out.push_back(e);
    }
    return out;
}

// Marks a left button press as handled and leaves other messages alone, so a test can see what the
// manager still does when a filter takes the message first.
class HandlesButtonDown : public IMessageFilterUI {
public:
    LRESULT FilterMessage(UINT message, WPARAM, LPARAM, BOOL& handled) override
    {
        if (message == WM_LBUTTONDOWN)
            handled = TRUE;
        return 0;
    }
};

class NativeChild : public CWindowWnd {
public:
    LPCWSTR GetWndClassName() const override { return L"UiTestNativeChild"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Messages reflected by the parent arrive as their own number plus 0x2000, so WM_COMMAND
        // (0x0111) comes as 0x2111. The answer 77 is an arbitrary mark that the test looks for in
        // the parent's result.
        if (message >= 0x2000 && message < 0x3000) {
            reflected.push_back(message);
            return 77;
        }
        return CWindowWnd::ProcessMessage(message, wParam, lParam);
    }
    std::vector<UINT> reflected;
};

}  // namespace

TEST(SkinInput, MovingFromAToBTellsWatchersAndAThenEntersAndMovesB)
{
    InputWindow w;
    w.Open();
    // c is never under the pointer in this test; it hears of a's leave only because it is
    // registered as a watcher.
    w.GetManager().AddMouseLeaveWatcher(w.Control(L"c"));
    w.Send(WM_MOUSEMOVE, 0, 50, 50);
    EXPECT_EQ(w.log, (Log{L"a:enter", L"a:move"}));
    w.log.clear();
    w.Send(WM_MOUSEMOVE, 0, 150, 50);
    EXPECT_EQ(w.log, (Log{L"c:leave:of:a", L"a:leave", L"b:enter", L"b:move"}));
}

TEST(SkinInput, WhileTheButtonIsHeldOnlyThePressedControlGetsMoves)
{
    InputWindow w;
    w.Open();
    w.Send(WM_MOUSEMOVE, 0, 50, 50);
    w.Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 50);
    EXPECT_TRUE(w.GetManager().IsMouseCaptured());
    EXPECT_EQ(::GetCapture(), w.GetWindowHandle());
    // The point lies over b, but the press on a holds the capture, so a gets both this move and
    // the release. Only the next move, at x = 151 with the button up, makes a leave and b enter.
    w.Send(WM_MOUSEMOVE, MK_LBUTTON, 150, 50);
    w.Send(WM_LBUTTONUP, 0, 150, 50);
    EXPECT_FALSE(w.GetManager().IsMouseCaptured());
    w.Send(WM_MOUSEMOVE, 0, 151, 50);
    // a, the first tab stop, has had the focus since the first paint.
    EXPECT_EQ(Only(w.log, L":"),
              (Log{L"a:enter", L"a:move", L"a:down", L"a:move", L"a:up", L"a:leave", L"b:enter", L"b:move"}));
}

TEST(SkinInput, AWheelTurnedTowardsTheUserGivesWParamOne)
{
    InputWindow w;
    w.Open();
    // A point inside a. The wheel message carries screen coordinates and has the signed turn in
    // the high word of wParam: -120 is logged as 1 and +120 as 0.
    POINT pt = {50, 50};
    ::ClientToScreen(w.GetWindowHandle(), &pt);
    ::SendMessageW(w.GetWindowHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                   MAKELPARAM(pt.x, pt.y));
    ::SendMessageW(w.GetWindowHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(Only(w.log, L"wheel"), (Log{L"a:wheel:1", L"a:wheel:0"}));
    // The wheel is followed by a move to the same point, so hover follows the content.
    EXPECT_EQ(Only(w.log, L"enter"), (Log{L"a:enter"}));
    // The window stands at screen x = 100, so the wheel came with x = 150; the stored point must
    // be converted back to client coordinates.
    EXPECT_EQ(w.GetManager().GetLastMousePos().x, 50);
}

TEST(SkinInput, TabAndShiftTabMoveTheFocusAndWrapAround)
{
    InputWindow w;
    w.Open();
    // The first paint gives the first tab stop the focus.
    EXPECT_EQ(w.FocusName(), L"a");
    std::vector<std::wstring> seen;
    // There are three tab stops, so the third Tab has to wrap from c back to a. lab and edit have
    // no tab stop flag and are passed over.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(w.PreDispatch(WM_KEYDOWN, VK_TAB));
        seen.push_back(w.FocusName());
    }
    EXPECT_EQ(seen, (Log{L"b", L"c", L"a"}));

    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    // The high bit marks a key as held down. The state is changed for this thread, since no real
    // Shift key is pressed.
    keys[VK_SHIFT] = 0x80;
    ::SetKeyboardState(keys);
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(w.PreDispatch(WM_KEYDOWN, VK_TAB));
        seen.push_back(w.FocusName());
    }
    // Shift is let go again before the checks, as the keyboard state belongs to the thread and
    // would carry over into the following tests.
    keys[VK_SHIFT] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(seen, (Log{L"c", L"b", L"a"}));
    // Other keys are left to the window.
    EXPECT_FALSE(w.PreDispatch(WM_KEYDOWN, 'X'));
}

// A control that holds the keyboard and disables itself (a button that starts a
// countdown) keeps its place in the tab order: Tab goes on to the stop after it,
// Shift+Tab to the one before, not to the first or the last stop.
TEST(SkinInput, TabFromAControlThatWasJustDisabledGoesOnFromItsPlace)
{
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "Shift+Tab" : "Tab");
        InputWindow w;
        w.Open();
        w.GetManager().SetFocusControl(w.Control(L"b"), true);
        w.Control(L"b")->SetEnabled(false);
        // Disabling must not take the focus away, otherwise the Tab below would not start from b
        // at all.
        ASSERT_EQ(w.FocusName(), L"b");
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_SHIFT] = back ? 0x80 : 0;
        ::SetKeyboardState(keys);
        EXPECT_TRUE(w.PreDispatch(WM_KEYDOWN, VK_TAB));
        // Also needed inside this test: the second Tab further down is meant as a plain one in
        // both rounds.
        keys[VK_SHIFT] = 0;
        ::SetKeyboardState(keys);
        EXPECT_EQ(w.FocusName(), back ? L"a" : L"c");
        // A disabled control is still no stop of its own.
        EXPECT_TRUE(w.PreDispatch(WM_KEYDOWN, VK_TAB));
        // Plain Tab from the control reached before, skipping the disabled b: after Shift+Tab the
        // focus goes from a to c, and after Tab it wraps from c to a.
        EXPECT_EQ(w.FocusName(), back ? L"c" : L"a");
    }
}

TEST(SkinInput, KeysGoToTheFocusAndKeyUpToTheControlThatHadKeyDown)
{
    InputWindow w;
    w.Open();
    w.GetManager().SetFocusControl(w.Control(L"a"));
    w.log.clear();
    ::SendMessageW(w.GetWindowHandle(), WM_KEYDOWN, 'X', 0);
    // The focus moves while X is held. The key up must still go to a, which saw the key down,
    // whereas the character that follows goes to b, the new focus.
    w.GetManager().SetFocusControl(w.Control(L"b"));
    ::SendMessageW(w.GetWindowHandle(), WM_KEYUP, 'X', 0);
    ::SendMessageW(w.GetWindowHandle(), WM_CHAR, 'x', 0);
    EXPECT_EQ(w.log, (Log{L"a:keydown", L"a:killfocus", L"b:setfocus", L"a:keyup", L"b:char"}));
}

TEST(SkinInput, TheAltShortcutOfALabelFocusesAndTriggersTheControlAfterIt)
{
    InputWindow w;
    w.Open();
    // The shortcut belongs to lab, but focus and trigger go to edit, the control after it. edit is
    // no tab stop, so that flag is not needed to be reached this way.
    EXPECT_TRUE(w.PreDispatch(WM_SYSCHAR, 's'));
    EXPECT_EQ(w.FocusName(), L"edit");
    EXPECT_EQ(Only(w.log, L"trigger"), (Log{L"edit:trigger"}));
    EXPECT_FALSE(w.PreDispatch(WM_SYSCHAR, 'q'));
}

TEST(SkinInput, HoverShowsTheTooltipWithItsLanguageTokenExpanded)
{
    // Supplies the text for the token %{12} in b's tooltip attribute.
    CSkinManager::AddLanguageText(12, L"Second tip");
    InputWindow w;
    w.Open();
    HWND hwnd = w.GetWindowHandle();
    w.Send(WM_MOUSEMOVE, 0, 150, 50);
    // Sent by hand, so the test need not rest the pointer for the system's hover time.
    w.Send(WM_MOUSEHOVER, 0, 150, 50);
    EXPECT_EQ(Only(w.log, L"hover"), (Log{L"b:hover"}));

    HWND tip = nullptr;
    // Tooltips are top-level windows and others may exist on the desktop, so all of the class are
    // walked and the one owned by this window is picked.
    for (HWND h = ::FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); h;
         h = ::FindWindowExW(nullptr, h, TOOLTIPS_CLASSW, nullptr)) {
        if (::GetWindow(h, GW_OWNER) == hwnd)
            tip = h;
    }
    ASSERT_NE(tip, nullptr) << "no tooltip window owned by the skin window";
    EXPECT_EQ(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    wchar_t text[80] = {};
    TOOLINFOW info = {};
    // The structure size without its last, reserved field, which common controls before version 6
    // accept too; they refuse a size they do not know.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = hwnd;
    // The tool is looked up by window and id together. Here the window handle serves as both, and
    // with a wrong pair the text would stay empty.
    info.uId = reinterpret_cast<UINT_PTR>(hwnd);
    info.lpszText = text;
    ::SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(text, L"Second tip");

    // Over a control without a tooltip the hover still counts as handled.
    LRESULT result = 0;
    // x = 300 lies in c, which has no tooltip attribute.
    EXPECT_TRUE(w.GetManager().HandleWindowMessage(WM_MOUSEHOVER, 0, MAKELPARAM(300, 50), result));
}

TEST(SkinInput, AWindowFilterThatHandlesAButtonDownStillUpdatesTheLastMousePoint)
{
    InputWindow w;
    w.Open();
    HandlesButtonDown filter;
    w.GetManager().AddWindowFilter(&filter);
    w.Send(WM_LBUTTONDOWN, MK_LBUTTON, 77, 33);
    EXPECT_EQ(w.GetManager().GetLastMousePos().x, 77);
    EXPECT_EQ(w.GetManager().GetLastMousePos().y, 33);
    EXPECT_TRUE(Only(w.log, L"down").empty());
    // The filter is declared after the window and so ends first. It is removed here because the
    // window's destructor still sends messages through the manager.
    w.GetManager().RemoveWindowFilter(&filter);
}

TEST(SkinInput, WindowInitIsSentOnceAfterTheFirstLayout)
{
    InputWindow w;
    w.Open();
    HWND hwnd = w.GetWindowHandle();
    // Each width differs from the one before, so every step is a real resize with a new layout.
    // The last one returns to the opening width.
    for (int width : {300, 340, 360}) {
        ::SetWindowPos(hwnd, nullptr, 0, 0, width, 200, SWP_NOMOVE | SWP_NOZORDER);
        ::InvalidateRect(hwnd, nullptr, FALSE);
        ::UpdateWindow(hwnd);
    }
    UiTest::PumpPending();
    int inits = 0;
    for (const auto& n : w.notifications)
        inits += (n == L"windowinit:root") ? 1 : 0;
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(w.rootWidthAtInit, 360);  // laid out before it was sent
}

TEST(SkinInput, AControlTimerReachesItsControlWithItsOwnId)
{
    InputWindow w;
    w.Open();
    // Id 5 is the control's own number, and it must come back unchanged in the event's wParam.
    ASSERT_TRUE(w.GetManager().SetControlTimer(w.Control(L"b"), 5, 10));
    EXPECT_TRUE(UiTest::PumpUntil([&] { return !Only(w.log, L"timer").empty(); }));
    EXPECT_EQ(Only(w.log, L"timer").front(), L"b:timer:5");
    w.GetManager().KillControlTimers(w.Control(L"b"));
}

TEST(SkinInput, TheContextMenuGoesToTheRightClickedControlOnce)
{
    InputWindow w;
    w.Open();
    w.Send(WM_RBUTTONDOWN, MK_RBUTTON, 150, 50);
    POINT pt = {150, 50};
    ::ClientToScreen(w.GetWindowHandle(), &pt);
    ::SendMessageW(w.GetWindowHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.GetWindowHandle()),
                   MAKELPARAM(pt.x, pt.y));
    ::SendMessageW(w.GetWindowHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.GetWindowHandle()),
                   MAKELPARAM(pt.x, pt.y));
    // The right press moves the focus to b and makes b the target of the menu. The second
    // WM_CONTEXTMENU has no new press before it and must add no entry.
    EXPECT_EQ(Only(w.log, L"b:"), (Log{L"b:setfocus", L"b:rdown", L"b:menu"}));
}

TEST(SkinInput, LeavingTheWindowLeavesTheHoveredControl)
{
    InputWindow w;
    w.Open();
    ::SetCursorPos(5, 5);  // away from the window
    w.Send(WM_MOUSEMOVE, 0, 50, 50);
    ::SendMessageW(w.GetWindowHandle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Only(w.log, L"a:"), (Log{L"a:enter", L"a:move", L"a:leave"}));
}

TEST(SkinInput, CommandsAndNotificationsOfNativeChildrenAreReflectedToThem)
{
    InputWindow w;
    w.Open();
    NativeChild child;
    ASSERT_NE(child.CreateNativeWindow(w.GetWindowHandle(), L"", WS_CHILD, 0, 0, 0, 10, 10), nullptr);
    HWND hwnd = w.GetWindowHandle();
    // The parent's result must be the child's 77, which shows that the answer travels back and not
    // only the message forward.
    EXPECT_EQ(::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED),
                             reinterpret_cast<LPARAM>(child.GetWindowHandle())),
              77);
    NMHDR header = {child.GetWindowHandle(), 1, NM_CLICK};
    EXPECT_EQ(::SendMessageW(hwnd, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header)), 77);
    // Both went to the child exactly once and in order, as 0x2111 and 0x204E.
    EXPECT_EQ(child.reflected, (std::vector<UINT>{WM_COMMAND + 0x2000, WM_NOTIFY + 0x2000}));
    ::DestroyWindow(child.GetWindowHandle());
}
