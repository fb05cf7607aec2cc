// The web panel control in a real window over the stand-in engine: the page's picture
// on the window's pixels, input to the engine call with its arguments and flag masks,
// cursors, the F11 and cursor filter, focus, the input method's place, loads, the
// engine's questions and a panel without an engine.
#include <windows.h>

#include <imm.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_servers/backend/FakeBackend.h"
#include "sdk/WebEngine.h"
#include "tests/ui_harness/FreedMemoryCheck.h"
#include "tests/ui_harness/ResourceCounts.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/web_panel/WebPanelFixture.h"
#include "ui_framework/core/CContainerUI.h"
#include "utils/TextFunctions.h"

using namespace WebPanelTest;

namespace {

// Shared set-up for the tests that need an engine. Each test gets its own window, panel and view
// through Open, which it calls itself, so that attributes, the backend or the deleted-memory check
// can be prepared first. The window owns the panel, and the panel and view pointers here are
// borrowed: they are good only until the window is reset.
class WebPanel : public ::testing::Test {
protected:
    // A failed assertion here makes the test framework skip the test body, so no test runs with an
    // unfilled node.
    void SetUp() override { ASSERT_TRUE(StartEngine(&node)); }

    // Copes with tests that never opened a window, that destroyed it themselves, or that reset the
    // pointer from inside a callback.
    void TearDown() override
    {
        // Both conditions are needed: the pointer may be empty, and a window object can outlive
        // its handle.
        if (window && window->GetWindowHandle())
            ::DestroyWindow(window->GetWindowHandle());
        // Handles what the destruction left in the message queue, so it does not run during the
        // next test.
        UiTest::PumpPending();
    }

    // Builds a window whose markup carries the given extra panel attributes, and returns once it
    // has painted. A failed assertion ends Open but not the calling test, which then goes on with
    // whatever was set. A test that opens more than once resets the window first and gets fresh
    // panel and view pointers each time.
    void Open(const std::wstring& panelAttributes = std::wstring())
    {
        window = std::make_unique<PanelWindow>(PanelMarkup(panelAttributes));
        ASSERT_TRUE(window->Create(kWindowWidth, kWindowHeight));
        ASSERT_TRUE(UiTest::PumpUntil([&] { return window->Painted(); }));
        // The lookup gives a general control pointer, so the cast also proves that the markup
        // really produced a web panel under that name.
        panel = dynamic_cast<CWkeWebkitUI*>(window->GetManager().FindControlByName(L"web_panel"));
        ASSERT_NE(panel, nullptr);
        view = panel->GetView();
    }

    // Makes an event as the window would send it to the panel. The position is in window
    // coordinates, not view coordinates: x = 150 is 50 in the view, because the label takes the
    // first 100 pixels. Key, flag and parameter fields keep their defaults until the caller fills
    // them.
    SkinUI::TUiEvent Event(SkinUI::TUiEventType type, int x = 0, int y = 0)
    {
        SkinUI::TUiEvent event;
        event.Type = type;
        event.pSender = panel;
        event.ptMouse = POINT{x, y};
        return event;
    }

    HWND Hwnd() { return window->GetWindowHandle(); }

    // Moves the window's last mouse position to (x, y).
    void MouseAt(int x, int y) { ::SendMessageW(Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }

    // Filled by StartEngine. Through it the tests fire engine callbacks and read back what a view
    // received.
    NodeControl node;
    // Owns the window, and through it the panel. One test resets it from within an engine
    // callback.
    std::unique_ptr<PanelWindow> window;
    CWkeWebkitUI* panel = nullptr;
    wkeWebView view = nullptr;
};

}  // namespace

TEST_F(WebPanel, ShowsThePagePictureOfTheEngineInTheWindow)
{
    fake_backend::FakeBackend backend;
    ASSERT_TRUE(backend.Start());
    backend.SetScenario("web/panel/index.html",
                        fake_backend::Scenario::Raw("<html><title>Meeting panel</title><p>hi</p></html>"));
    Open();
    CallRecorder recorder;
    // The handler is added before Navigate, so the end of the load cannot be missed.
    panel->LoadDoneEvent.Add(MakeDelegate(&recorder, &CallRecorder::OnLoadDone));
    panel->Navigate(Utf8ToWide(backend.Root() + "web/panel/index.html"));
    ASSERT_TRUE(UiTest::PumpUntil([&] { return !recorder.loads.empty(); }, 15000));
    // Exactly one report with result 0: a second one for the same page would fail here as well.
    EXPECT_EQ(recorder.loads, std::vector<int>{0});
    ASSERT_TRUE(UiTest::PumpUntil([&] { return window->Painted(); }));
    ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    UiTest::PumpPending();

    // The view is narrower than the window by the label's width but has its full height, which the
    // next two expectations pin down.
    const NodeTestViewState state = ViewState(node, view);
    EXPECT_EQ(state.width, kWindowWidth - kLabelWidth);
    EXPECT_EQ(state.height, kWindowHeight);
    EXPECT_STREQ(state.title, L"Meeting panel");

    UiTest::Pixels shown = UiTest::CaptureWindow(Hwnd());
    ASSERT_FALSE(shown.Empty());
    shown.SaveBmp(UiTest::ModuleFolder() + L"web_panel_shown.bmp");
    // The band across the top of the page, the checkerboard below, the label beside.
    EXPECT_TRUE(UiTest::PixelIs(shown, kLabelWidth + 300, 6, kNodeBandColor & 0xFFFFFF, 4));
    // Squares are counted from the view's own corner, so vx and vy choose the colour while
    // kLabelWidth is added only to find the pixel in the window. A square is dark when its column
    // and row numbers add up to an odd number. A picture drawn at the wrong offset would swap
    // colours at some of these points.
    for (int vx : {5, 40, 70, 200}) {
        for (int vy : {60, 100, 250}) {
            // The colour constants are masked to their low 24 bits below, because the comparison
            // is with plain RGB values.
            const bool dark = ((vx / kNodeCheckerSize) + (vy / kNodeCheckerSize)) & 1;
            EXPECT_TRUE(UiTest::PixelIs(shown, kLabelWidth + vx, vy,
                                        (dark ? kNodeCheckerDark : kNodeCheckerLight) & 0xFFFFFF, 4));
        }
    }
    // x = 50 lies inside the label, so this fails if the page is painted over its neighbour.
    EXPECT_TRUE(UiTest::PixelIs(shown, 50, 150, 0x40C040, 4));
    // The title is drawn in white on the band.
    EXPECT_GT(shown.CountNear(RECT{kLabelWidth + 8, 4, kLabelWidth + 200, 24}, 0xFFFFFF, 60), 10);
}

TEST_F(WebPanel, ResizingMakesThePaintBitmapAnewAtTheNewSize)
{
    Open();
    ::SetWindowPos(Hwnd(), nullptr, 0, 0, 520, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The view must follow to 520 - 100 = 420 pixels. Waiting for that keeps the capture below
    // from showing the old size.
    ASSERT_TRUE(UiTest::PumpUntil([&] { return ViewState(node, view).width == 520 - kLabelWidth; }));
    ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    UiTest::PumpPending();
    UiTest::Pixels shown = UiTest::CaptureWindow(Hwnd());
    // The view height equals the height given to SetWindowPos, so the window has no frame that
    // takes room from its content.
    EXPECT_EQ(ViewState(node, view).height, 200);
    // The far right of the wider panel shows the page too.
    const int vx = 520 - kLabelWidth - 3;
    // Here vx is 417, which is window x = 517, three pixels from the right edge. A bitmap kept at
    // the old size could not supply the right square there if the window has grown.
    const bool dark = ((vx / kNodeCheckerSize) + (150 / kNodeCheckerSize)) & 1;
    EXPECT_TRUE(UiTest::PixelIs(shown, 517, 150, (dark ? kNodeCheckerDark : kNodeCheckerLight) & 0xFFFFFF, 4));
}

TEST_F(WebPanel, SetsUpTheViewWhenAttached)
{
    Open(L"homepage=\"about:blank\"");
    const NodeTestViewState state = ViewState(node, view);
    EXPECT_EQ(std::string(state.name), "web_panel");
    EXPECT_EQ(state.transparent, 0);
    EXPECT_FLOAT_EQ(state.zoom, 1.0f);
    EXPECT_EQ(state.callbacksRegistered, 11);
    EXPECT_EQ(std::string(state.userAgent),
              "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/69.0.2228.0 "
              "Safari/537.36");
    EXPECT_STREQ(panel->GetHomePage(), L"about:blank");
    // The homepage attribute alone starts this load, as the test never calls Navigate.
    EXPECT_EQ(state.loadsStarted, 1);
    EXPECT_STREQ(panel->GetClassTag(), L"CWkeWebkitUI");
    // The interface name is matched with its case: the all-lowercase spelling on the next line
    // finds nothing.
    EXPECT_EQ(panel->QueryInterfaceByName(L"WkeBrowser"), static_cast<void*>(panel));
    EXPECT_EQ(panel->QueryInterfaceByName(L"wkebrowser"), nullptr);
    // The factory answers null for a tag that is not its own.
    EXPECT_EQ(CWkeWebkitUI::CreateForTag(L"Label", 1.0f), nullptr);

    // An address longer than the home-page field is refused, not cut.
    panel->SetHomePage(std::wstring(1024, L'a'));
    EXPECT_STREQ(panel->GetHomePage(), L"about:blank");
    // The count is still the one from the markup's home page, so a refused address starts no load
    // either.
    EXPECT_EQ(ViewState(node, view).loadsStarted, 1);
    // 1023 characters is the longest address accepted, one less than the refused length above.
    panel->SetHomePage(std::wstring(1023, L'b'));
    EXPECT_EQ(std::wstring(panel->GetHomePage()), std::wstring(1023, L'b'));
}

TEST_F(WebPanel, GivesEachInputEventToItsEngineCallWithItsFlags)
{
    using SkinUI::TUiEventType;
    Open();
    // One event and the log line it must produce. Flags come from different fields by kind: moves,
    // enter and leave take wParam, while buttons, double click and wheel take wKeyState. Moves
    // keep the low five bits (0xFFFF gives 0x1f, 0x21 gives 0x1), and a context menu keeps only
    // 0xc. Enter and leave reach the page as plain moves (0x200). For the wheel, wParam 0 means
    // +120 and 1 means -120.
    struct Case {
        TUiEventType type;
        WPARAM wParam;
        WORD keyState;
        WCHAR key;
        LPARAM lParam;
        const char* expected;
    };
    // Mouse at (150, 70) in the window: (50, 70) in the view.
    const Case cases[] = {
        {TUiEventType::KeyDown, 0, 0, 65, 0x1E0001, "keydown 65 0x1e0001 0"},
        {TUiEventType::KeyUp, 0, 0, 65, 0xC01E0001, "keyup 65 0xc01e0001 0"},
        {TUiEventType::Char, 0, 0, L'a', 0x1E0001, "keypress 97 0x1e0001 0"},
        {TUiEventType::MouseMove, 0xFFFF, 0, 0, 0, "mouse 0x200 50 70 0x1f"},
        {TUiEventType::MouseMove, 0x0021, 0, 0, 0, "mouse 0x200 50 70 0x1"},
        {TUiEventType::MouseLeave, 0x0008, 0, 0, 0, "mouse 0x200 50 70 0x8"},
        {TUiEventType::MouseEnter, 0x0040, 0, 0, 0, "mouse 0x200 50 70 0x0"},
        {TUiEventType::ButtonDown, 0xFF, 0x0009, 0, 0, "mouse 0x201 50 70 0x9"},
        {TUiEventType::ButtonUp, 0, 0x0004, 0, 0, "mouse 0x202 50 70 0x4"},
        {TUiEventType::RightButtonDown, 0, 0x0002, 0, 0, "mouse 0x204 50 70 0x2"},
        {TUiEventType::DoubleClick, 0, 0x0001, 0, 0, "mouse 0x203 50 70 0x1"},
        {TUiEventType::ContextMenu, 0xFF, 0x00FF, 0, 0, "contextmenu 50 70 0xc"},
        {TUiEventType::ContextMenu, 0x13, 0, 0, 0, "contextmenu 50 70 0x0"},
        {TUiEventType::ScrollWheel, 0, 0x0004, 0, 0, "wheel 50 70 120 0x4"},
        {TUiEventType::ScrollWheel, 1, 0, 0, 0, "wheel 50 70 -120 0x0"},
        {TUiEventType::KillFocus, 0, 0, 0, 0, "killfocus"},
        {TUiEventType::SetFocus, 0, 0, 0, 0, "focus"},
    };
    for (const Case& c : cases) {
        // Emptying the log per case makes the count of 1 below prove that the event caused a
        // single engine call, not merely that the last one was right.
        node.clearInput(view);
        SkinUI::TUiEvent event = Event(c.type, kLabelWidth + 50, 70);
        event.wParam = c.wParam;
        event.wKeyState = c.keyState;
        event.chKey = c.key;
        event.lParam = c.lParam;
        panel->HandleEvent(event);
        EXPECT_EQ(node.inputCount(view), 1) << c.expected;
        EXPECT_EQ(LastInput(node, view), c.expected);
    }
    // Kinds without an engine call, and set-cursor, give the page nothing.
    node.clearInput(view);
    // These kinds are handled by the panel or ignored, and must not leak into the page's input.
    for (TUiEventType type : {TUiEventType::MouseHover, TUiEventType::SetCursor, TUiEventType::Timer,
                              TUiEventType::WindowSize, TUiEventType::SysKey}) {
        SkinUI::TUiEvent event = Event(type, 150, 70);
        panel->HandleEvent(event);
    }
    EXPECT_EQ(node.inputCount(view), 0);
    // The page still has focus because SetFocus is the last row of the table, after KillFocus.
    // Changing the order of those two rows would break this.
    EXPECT_EQ(ViewState(node, view).focused, 1);
}

TEST_F(WebPanel, RealWindowInputReachesThePageAtViewPositions)
{
    Open();
    // Drops anything logged while the window was opening, so the scan below sees entries from
    // these messages.
    node.clearInput(view);
    ::SendMessageW(Hwnd(), WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(kLabelWidth + 20, 30));
    ::SendMessageW(Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kLabelWidth + 20, 30));
    ::SendMessageW(Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(kLabelWidth + 20, 30));
    UiTest::PumpPending();
    bool sawMove = false, sawDown = false, sawUp = false;
    // The whole log is searched instead of its last entry, because real window messages can bring
    // further entries, such as focus changes. Finding the prefix at position 0 is a "starts with"
    // test. The prefix stops before the flags but keeps the trailing space, so that 30 does not
    // also match 300.
    for (int i = 0; i < node.inputCount(view); ++i) {
        char line[200] = {};
        node.inputEntry(view, i, line, sizeof(line));
        const std::string entry = line;
        sawMove |= entry.rfind("mouse 0x200 20 30 ", 0) == 0;
        sawDown |= entry.rfind("mouse 0x201 20 30 ", 0) == 0;
        sawUp |= entry.rfind("mouse 0x202 20 30 ", 0) == 0;
    }
    EXPECT_TRUE(sawMove && sawDown && sawUp);
    // Over the label the page hears nothing.
    node.clearInput(view);
    ::SendMessageW(Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 30));
    ::SendMessageW(Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(20, 30));
    UiTest::PumpPending();
    // Only a button-down entry is ruled out here; other entries, for example from the pointer
    // leaving the panel, would pass.
    for (int i = 0; i < node.inputCount(view); ++i) {
        char line[200] = {};
        node.inputEntry(view, i, line, sizeof(line));
        EXPECT_EQ(std::string(line).find("mouse 0x201"), std::string::npos) << line;
    }
}

TEST_F(WebPanel, DisabledOrHiddenPanelGivesThePageNothing)
{
    Open();
    int baseCalls = 0;
    struct Counter {
        int* count;
        bool On(void*) { ++*count; return true; }
    } counter{&baseCalls};
    panel->EventDelegates.Add(MakeDelegate(&counter, &Counter::On));
    // The first pass hides the panel and the second disables it, so each condition is tried by
    // itself.
    for (int disabled = 0; disabled < 2; ++disabled) {
        if (disabled)
            panel->SetEnabled(false);
        else
            panel->SetVisible(false);
        // Cleared after the state change, so that entries caused by hiding or disabling are not
        // counted against the event.
        node.clearInput(view);
        SkinUI::TUiEvent event = Event(SkinUI::TUiEventType::ButtonDown, 150, 70);
        panel->HandleEvent(event);
        EXPECT_EQ(node.inputCount(view), 0);
        // Both states are restored in every pass; otherwise the second pass would run on a panel
        // that is also hidden.
        panel->SetEnabled(true);
        panel->SetVisible(true);
    }
    // Enabled and visible again: the page hears it.
    SkinUI::TUiEvent event = Event(SkinUI::TUiEventType::ButtonDown, 150, 70);
    panel->HandleEvent(event);
    // The flags are 0x0 because Event leaves the key state at its default.
    EXPECT_EQ(LastInput(node, view), "mouse 0x201 50 70 0x0");
}

TEST_F(WebPanel, SetsTheSystemCursorThePageAsksFor)
{
    Open();
    // An engine cursor number and the system cursor expected for it.
    struct Row {
        int type;
        LPCWSTR cursor;
    };
    // The order matters because the panel sets a cursor only when the type changes. The arrow rows
    // (18, 19, 0 and 25) each follow a row with another cursor, so an arrow that was merely left
    // over cannot pass. The repeated 3 and 2 rows are there for that.
    const Row rows[] = {
        {1, IDC_CROSS},     {2, IDC_HAND},      {3, IDC_IBEAM},     {4, IDC_WAIT},      {5, IDC_HELP},
        {6, IDC_SIZEWE},    {7, IDC_SIZENS},    {8, IDC_SIZENESW},  {9, IDC_SIZENWSE},  {10, IDC_SIZENS},
        {11, IDC_SIZENWSE}, {12, IDC_SIZENESW}, {13, IDC_SIZEWE},   {14, IDC_SIZENS},   {15, IDC_SIZEWE},
        {16, IDC_SIZEALL},  {17, IDC_SIZEALL},  {18, IDC_ARROW},    {3, IDC_IBEAM},     {19, IDC_ARROW},
        {2, IDC_HAND},      {0, IDC_ARROW},     {3, IDC_IBEAM},     {25, IDC_ARROW},
    };
    for (const Row& row : rows) {
        node.setCursorType(view, row.type);
        // The panel picks up the page's cursor type while it handles a mouse move, so every row
        // needs one.
        SkinUI::TUiEvent event = Event(SkinUI::TUiEventType::MouseMove, 150, 70);
        panel->HandleEvent(event);
        // Handles can be compared directly, since LoadCursorW returns the same shared handle for a
        // system cursor each time.
        EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, row.cursor)) << "engine cursor " << row.type;
    }
    // An unchanged type leaves the cursor alone.
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    SkinUI::TUiEvent event = Event(SkinUI::TUiEventType::MouseMove, 150, 70);
    // The engine's type is still 25 from the last row. The wait cursor, set behind the panel's
    // back, would turn into an arrow if the panel set its cursor on every move.
    panel->HandleEvent(event);
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_WAIT));
}

TEST_F(WebPanel, F11AndTheCursorMessageAreTakenOnlyOverThePanel)
{
    Open();
    BOOL handled = FALSE;
    // The messages passed to FilterMessage carry no position, so the panel judges by the window's
    // last mouse position. MouseAt must therefore come before each group of calls.
    MouseAt(50, 100);  // over the label
    EXPECT_EQ(panel->FilterMessage(WM_SETCURSOR, 0, 0, handled), 0);
    EXPECT_FALSE(handled);
    EXPECT_EQ(panel->FilterMessage(WM_KEYDOWN, VK_F11, 0, handled), 0);
    EXPECT_FALSE(handled);
    ::SendMessageW(Hwnd(), WM_KEYDOWN, VK_F11, 0);
    EXPECT_EQ(ViewState(node, view).devtoolsOpened, 0);

    MouseAt(kLabelWidth + 100, 100);  // over the panel
    EXPECT_EQ(panel->FilterMessage(WM_SETCURSOR, 0, 0, handled), 0);
    EXPECT_TRUE(handled);
    // Reset because the cursor message has just set it; without this the check that F11 stays
    // unhandled would prove nothing.
    handled = FALSE;
    EXPECT_EQ(panel->FilterMessage(WM_KEYDOWN, VK_F11, 0, handled), 0);
    EXPECT_FALSE(handled);  // the key goes on to the page
    // The direct call accounts for the first opening. The same key sent through the window makes
    // it two, which shows that the window offers its messages to the panel once.
    EXPECT_EQ(ViewState(node, view).devtoolsOpened, 1);
    ::SendMessageW(Hwnd(), WM_KEYDOWN, VK_F11, 0);
    EXPECT_EQ(ViewState(node, view).devtoolsOpened, 2);
    // Another function key over the panel leaves the count at two.
    EXPECT_EQ(panel->FilterMessage(WM_KEYDOWN, VK_F10, 0, handled), 0);
    EXPECT_EQ(ViewState(node, view).devtoolsOpened, 2);
    EXPECT_EQ(std::wstring(ViewState(node, view).devtoolsPath),
              UiTest::ModuleFolder() + L"front_end\\inspector.html");
}

TEST_F(WebPanel, PlacesTheInputMethodWindowAtThePageCaret)
{
    Open();
    // The caret is given in view coordinates. The position expected below is in window
    // coordinates, so x becomes 100 + 30 = 130 and y stays 40.
    node.setCaret(view, 30, 40, 2, 16);
    MouseAt(kLabelWidth + 100, 100);
    BOOL handled = FALSE;
    EXPECT_EQ(panel->FilterMessage(WM_IME_STARTCOMPOSITION, 0, 0, handled), 0);
    EXPECT_TRUE(handled);
    HIMC context = ::ImmGetContext(Hwnd());
    ASSERT_NE(context, nullptr);
    COMPOSITIONFORM form = {};
    ASSERT_TRUE(::ImmGetCompositionWindow(context, &form));
    ::ImmReleaseContext(Hwnd(), context);
    // CFS_FORCE_POSITION makes the input method use exactly this point instead of adjusting it.
    EXPECT_EQ(form.dwStyle, static_cast<DWORD>(CFS_POINT | CFS_FORCE_POSITION));
    EXPECT_EQ(form.ptCurrentPos.x, kLabelWidth + 30);
    EXPECT_EQ(form.ptCurrentPos.y, 40);

    // Over the label the composition start is not the panel's.
    MouseAt(50, 100);
    // Cleared first, as the call over the panel left it TRUE.
    handled = FALSE;
    panel->FilterMessage(WM_IME_STARTCOMPOSITION, 0, 0, handled);
    EXPECT_FALSE(handled);
}

TEST_F(WebPanel, ReportsFinishedLoadsOfTheMainFrameOnly)
{
    Open();
    CallRecorder recorder;
    panel->LoadDoneEvent.Add(MakeDelegate(&recorder, &CallRecorder::OnLoadDone));
    // Opening may already have asked for icons, so the later counts are compared with this one.
    const int favicons = ViewState(node, view).faviconRequests;
    // The second argument is the load's result (0 done, 1 failed, 2 cancelled) and the third tells
    // whether it is the main frame.
    node.fireLoadingFinish(view, 1, 0);  // a failing sub-frame
    node.fireLoadingFinish(view, 0, 0);
    EXPECT_TRUE(recorder.loads.empty());
    EXPECT_EQ(ViewState(node, view).faviconRequests, favicons);
    node.fireLoadingFinish(view, 2, 1);  // cancelled: nothing
    EXPECT_TRUE(recorder.loads.empty());
    node.fireLoadingFinish(view, 1, 1);
    node.fireLoadingFinish(view, 0, 1);
    // The main frame's failure and success are reported in the order they were fired, with the
    // result passed on unchanged.
    EXPECT_EQ(recorder.loads, (std::vector<int>{1, 0}));
    // Three, not two: the cancelled main-frame load is not reported to handlers but still asks for
    // the icon.
    EXPECT_EQ(ViewState(node, view).faviconRequests, favicons + 3);
}

TEST_F(WebPanel, AnswersTheEnginesQuestionsAsAPanelMust)
{
    Open();
    // A null answer means that the page gets no second view for a new window.
    EXPECT_EQ(node.fireCreateView(view, L"http://127.0.0.1:1/new"), nullptr);
    EXPECT_EQ(node.fireDownload(view, "http://127.0.0.1:1/file.zip"), 1);
    EXPECT_EQ(node.fireWindowClosing(view), 0);
    // Counted before the alert, so that a message box put up by the panel would show as a
    // difference.
    const int windows = UiTest::ThreadWindowCount();
    node.fireAlert(view, L"hello");  // shows nothing
    UiTest::PumpPending();
    EXPECT_EQ(UiTest::ThreadWindowCount(), windows);
    EXPECT_EQ(node.fireNavigation(view, L"http://127.0.0.1:1/next"), 1);
}

// A load handler that closes the panel's window deletes the window there, and with it
// the panel, its view and its event sources, inside the engine's callback: under the
// deleted-memory check the callback ends without touching any of it, and all of it
// is gone afterwards.
TEST_F(WebPanel, LoadHandlerThatClosesTheWindowEndsTheCallbackSafely)
{
    fake_backend::FakeBackend backend;
    ASSERT_TRUE(backend.Start());
    backend.SetScenario("web/panel/index.html", fake_backend::Scenario::Raw("<html><title>Panel</title></html>"));
    // Asks the engine for its number of live views. It takes no view, so it can still be called
    // once the panel's own view is gone.
    auto liveViews = reinterpret_cast<nodeTestLiveViews_fn>(
        reinterpret_cast<void*>(GetProcAddress(WebEngineModule(), "nodeTestLiveViews")));
    ASSERT_NE(liveViews, nullptr);
    // Made before Open, so that the window and panel are created and deleted while the check is in
    // force.
    UiTest::FreedMemoryCheck check;
    Open();
    CallRecorder recorder;
    panel->LoadDoneEvent.Add(MakeDelegate(&recorder, &CallRecorder::OnLoadDone));
    panel->Navigate(Utf8ToWide(backend.Root() + "web/panel/index.html"));
    ASSERT_TRUE(UiTest::PumpUntil([&] { return !recorder.loads.empty(); }, 15000));  // its bridge is in

    // Holds a pointer to the fixture's unique_ptr rather than to the window, so that resetting it
    // also empties the fixture's member and TearDown finds nothing to destroy.
    struct Closer {
        std::unique_ptr<PanelWindow>* window;
        bool On(void*)
        {
            ::DestroyWindow((*window)->GetWindowHandle());
            window->reset();  // the window deletes itself, as the program's windows do
            return true;
        }
    } closer{&window};
    // Added after the recorder, so the recorder runs before the window and the event source
    // disappear.
    panel->LoadDoneEvent.Add(MakeDelegate(&closer, &Closer::On));
    // Both baselines are taken with the panel still alive; one view fewer and one bridge record
    // more are expected afterwards.
    const int views = liveViews();
    const int finalised = node.finalizedRecords();
    // Everything is deleted during this call. From here on panel and view are dangling and must
    // not be followed.
    node.fireLoadingFinish(view, 1, 1);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(liveViews(), views - 1);                  // the panel's view went inside the callback ...
    EXPECT_EQ(node.finalizedRecords(), finalised + 1);  // ... and the page's bridge record with it
    NodeTestViewState state = {};
    // The old view pointer serves only as a key to look up; the 0 says that the engine no longer
    // knows it.
    EXPECT_EQ(node.viewState(view, &state), 0);
    EXPECT_EQ(recorder.loads.size(), 2u);  // the earlier handler saw the failure first
}

// A panel taken out with keep leaves the window's filter list, and put back it is
// listed once again (its set-up runs again there): F11 over it opens the developer
// tools once per listing. Deleted in either state, the window offers its messages to
// no deleted panel (under the deleted-memory check such an offer ends the test
// process).
TEST_F(WebPanel, APanelTakenOutWithKeepIsFilteredOnceWhenPutBackAndNeverAfterItsEnd)
{
    for (bool putBack : {false, true}) {
        SCOPED_TRACE(putBack ? "kept and put back, then deleted" : "kept, then deleted");
        UiTest::FreedMemoryCheck check;
        Open();
        // QueryInterfaceByName returns an untyped pointer, so the cast must name the very
        // interface that was asked for.
        auto* row = static_cast<SkinUI::IContainerUI*>(panel->GetParent()->QueryInterfaceByName(L"IContainer"));
        ASSERT_NE(row, nullptr);
        const POINT over = {kLabelWidth + 100, 100};
        MouseAt(over.x, over.y);
        ::SendMessageW(Hwnd(), WM_KEYDOWN, VK_F11, 0);
        const int opened = ViewState(node, view).devtoolsOpened;
        ASSERT_EQ(opened, 1);

        // With true as the second argument the panel is taken out but not deleted, so its view can
        // still be queried below.
        ASSERT_TRUE(row->RemoveChild(panel, true));
        MouseAt(over.x, over.y);
        ::SendMessageW(Hwnd(), WM_KEYDOWN, VK_F11, 0);
        EXPECT_EQ(ViewState(node, view).devtoolsOpened, opened);
        // A second copy of the address, needed for the deletion check after the fixture's pointer
        // is cleared.
        CWkeWebkitUI* kept = panel;
        if (putBack) {
            ASSERT_TRUE(row->AddChild(kept));
            ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            // The panel has no place in the window until layout has run again. Without waiting for
            // its bounds to reach past over.x, the mouse position might not count as over the
            // panel, and F11 would be missed for the wrong reason.
            ASSERT_TRUE(UiTest::PumpUntil([&] { return window->Painted() && kept->GetBounds().right > over.x; }));
            MouseAt(over.x, over.y);
            ::SendMessageW(Hwnd(), WM_KEYDOWN, VK_F11, 0);
            EXPECT_EQ(ViewState(node, view).devtoolsOpened, opened + 1) << "the panel put back is filtered more than once";
            // Without the keep argument the window deletes the panel, and pumping gives a deferred
            // deletion the chance to happen. The other branch destroys the panel directly and
            // needs no pumping.
            ASSERT_TRUE(row->RemoveChild(kept));
            UiTest::PumpPending();
        } else {
            kept->Destroy();
        }
        panel = nullptr;
        ASSERT_TRUE(UiTest::FreedMemoryCheck::WasDeleted(kept));
        // Offers the window the kinds of message that the panel used to filter, at the place where
        // it used to be. A stale entry in the filter list would be called here.
        MouseAt(over.x, over.y);
        ::SendMessageW(Hwnd(), WM_KEYDOWN, VK_F11, 0);
        ::SendMessageW(Hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Hwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        ::DestroyWindow(Hwnd());
        // Empties the pointer so that the next pass can open a new window.
        window.reset();
    }
}

// A plain test without the fixture, because the fixture's SetUp would start the engine.
TEST(WebPanelWithoutEngine, StaysBlankAndCallsNothing)
{
    // This is a precondition on the whole process: it fails if a test that loaded the engine ran
    // earlier in the same one.
    ASSERT_FALSE(WebEngineReady());  // nothing loaded the engine in this process
    // A home page is given on purpose, so that attaching the panel would have something to load.
    PanelWindow window(PanelMarkup(L"homepage=\"http://127.0.0.1:1/\""));
    ASSERT_TRUE(window.Create(kWindowWidth, kWindowHeight));
    ASSERT_TRUE(UiTest::PumpUntil([&] { return window.Painted(); }));
    auto* panel = dynamic_cast<CWkeWebkitUI*>(window.GetManager().FindControlByName(L"web_panel"));
    ASSERT_NE(panel, nullptr);
    // With no view, each of the calls below must return without reaching for the engine.
    EXPECT_EQ(panel->GetView(), nullptr);
    SkinUI::TUiEvent event;
    event.Type = SkinUI::TUiEventType::ButtonDown;
    panel->HandleEvent(event);
    panel->CallJs("x", 1, "", "");
    panel->ShowDevTools();
    ::SendMessageW(window.GetWindowHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(kLabelWidth + 50, 50));
    ::SendMessageW(window.GetWindowHandle(), WM_KEYDOWN, VK_F11, 0);
    ::RedrawWindow(window.GetWindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    UiTest::PumpPending();
    UiTest::Pixels shown = UiTest::CaptureWindow(window.GetWindowHandle());
    // The panel's area shows the layout's white background, no page.
    EXPECT_TRUE(UiTest::PixelIs(shown, kLabelWidth + 100, 10, 0xFFFFFF, 4));
    // Two heights are sampled, since a page would show its title band near the top and its
    // checkerboard further down.
    EXPECT_TRUE(UiTest::PixelIs(shown, kLabelWidth + 100, 150, 0xFFFFFF, 4));
    ::DestroyWindow(window.GetWindowHandle());
}

TEST_F(WebPanel, OpeningAndClosingPanelsLeavesNoGdiObjectsOrViewsBehind)
{
    auto liveViews = reinterpret_cast<nodeTestLiveViews_fn>(
        reinterpret_cast<void*>(GetProcAddress(WebEngineModule(), "nodeTestLiveViews")));
    ASSERT_NE(liveViews, nullptr);
    // One full life of a panel. The resize forces a second paint bitmap, so the round also covers
    // release of the first. The handle is destroyed before the object that owns it is reset.
    auto openPaintClose = [&] {
        Open();
        ::SetWindowPos(Hwnd(), nullptr, 0, 0, 500, 260, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::RedrawWindow(Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        UiTest::PumpPending();
        ::DestroyWindow(Hwnd());
        window.reset();
        UiTest::PumpPending();
    };
    openPaintClose();  // first use: shared fonts, classes and the engine's own objects
    const int views = liveViews();
    // The list is kept only to name the new objects in the failure message; the verdict rests on
    // the count.
    const std::vector<HGDIOBJ> before = UiTest::GdiObjectsInUse();
    const int gdi = UiTest::GdiObjectCount();
    // Four rounds make a leak of a single object per round show up as four.
    for (int i = 0; i < 4; ++i)
        openPaintClose();
    EXPECT_EQ(liveViews(), views);
    // Fewer objects than before is accepted, because something cached in the first round may have
    // been released since.
    EXPECT_LE(UiTest::GdiObjectCount(), gdi) << UiTest::DescribeNewGdiObjects(before);
}
