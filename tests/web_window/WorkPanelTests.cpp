// The work panel on a meeting window like the SDK's: a "ContentLeftPanel" child holding
// a "ZPControlPanelClass" control bar. While the owner's web window is visible the
// panel starts that window's width further right and is that much narrower, whatever
// mix of moves, sizes and repeats the SDK sends; the bar follows the panel's width; and
// every position change asks the owner once to raise its windows.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "meeting/WorkPanel.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/web_window/WebWindowFixture.h"

using namespace WebWindowTest;

namespace {

// Builds a meeting window, a panel and a control bar from plain window classes, and an Owner that
// hands them to a WorkPanel. The tests then play the SDK's part by calling SetWindowPos on the
// panel. Results are read from outside: the window rectangles, the raise messages the Owner has
// counted, and the panel's window procedure, which must be the first one again after the WorkPanel
// is freed. The web window comes from WebWindowFixture, and the cases vary whether the owner names
// it and whether it is visible.
constexpr int kPanelWidth = 600;
constexpr int kPanelHeight = 500;
constexpr int kBarHeight = 64;
constexpr int kWebWidth = 200;

// Default handling only, so a shift that shows up in the rectangles comes from the WorkPanel or
// from a test's own call.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Runs for each test in the same process, so from the second test on RegisterClassW fails because
// the name is taken, and the class from the first call serves. That is why its result is not
// checked.
void RegisterPlainClass(const wchar_t* name)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = name;
    ::RegisterClassW(&wc);
}

// The companion window's part: counts the raise requests it receives.
class Owner : public SkinUI::CWindowWnd, public IWorkPanelOwner {
public:
    LPCWSTR GetWndClassName() const override { return L"WorkPanelTestOwner"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Counted and still passed on, so the base class handles the message as usual.
        if (message == WM_BRING_TO_TOP)
            ++raises;
        return CWindowWnd::ProcessMessage(message, wParam, lParam);
    }
    HWND GetOwnerWindow() const override { return m_hWnd; }
    HWND GetContentPanelWindow() const override { return panel; }
    HWND GetControlBarWindow() const override { return bar; }
    // Null for an empty handle as well as for a window that has gone, so a test takes the web
    // window away by assigning an empty WebWindowRef.
    WebWindow* GetWebPanelWindow() const override { return web.Get(); }

    // Plain window handles that nothing clears when the windows go; a test that destroys the panel
    // resets this itself.
    HWND panel = nullptr;
    HWND bar = nullptr;
    WebWindowRef web;
    int raises = 0;
};

class WorkPanelTests : public WebWindowFixture {
protected:
    void SetUp() override
    {
        // Comes first because OpenWeb needs the engine and the back end running.
        WebWindowFixture::SetUp();
        RegisterPlainClass(L"WorkPanelTestMeeting");
        RegisterPlainClass(L"WorkPanelTestContent");
        RegisterPlainClass(L"ZPControlPanelClass");
        // Never shown: its native window is only there to receive the raise messages.
        ASSERT_TRUE(owner.CreateNativeWindow(nullptr, L"owner", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, 10, 10));
        // Placed away from the screen's corner so that screen and parent coordinates differ: a
        // panel at 200,0 in here is at 500,200 on the screen.
        meeting = ::CreateWindowExW(0, L"WorkPanelTestMeeting", L"meeting", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                    300, 200, 900, 600, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        owner.panel = ::CreateWindowExW(0, L"WorkPanelTestContent", L"ContentLeftPanel", WS_CHILD | WS_VISIBLE, 0, 0,
                                        kPanelWidth, kPanelHeight, meeting, nullptr, ::GetModuleHandleW(nullptr),
                                        nullptr);
        // Sits at the panel's bottom, from 500 - 64 = 436 down. As a child it moves along with the
        // panel, so only its width has to be adjusted.
        owner.bar = ::CreateWindowExW(0, L"ZPControlPanelClass", L"", WS_CHILD | WS_VISIBLE, 0,
                                      kPanelHeight - kBarHeight, kPanelWidth, kBarHeight, owner.panel, nullptr,
                                      ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(meeting && owner.panel && owner.bar);
        // Read before a WorkPanel exists, so this is the procedure that has to be back afterwards.
        panelProc = ::GetWindowLongPtrW(owner.panel, GWLP_WNDPROC);
    }
    void TearDown() override
    {
        if (::IsWindow(meeting))
            ::DestroyWindow(meeting);
        // `owner` is a member, so its native window has to go here, before the object itself does.
        if (::IsWindow(owner.GetWindowHandle()))
            ::DestroyWindow(owner.GetWindowHandle());
        WebWindowFixture::TearDown();
    }

    // The web window the owner shows beside the panel (client width kWebWidth).
    void OpenWeb()
    {
        const std::string url = Page("web/work/index.html", "<html><title>work</title></html>");
        WebWindow* web = OpenWebWindow(url, 10, 200, kWebWidth, kPanelHeight, false);
        ASSERT_NE(web, nullptr);
        owner.web = web->Ref();
    }
    void ShowWeb(bool show)
    {
        ::ShowWindow(window.Get()->GetWindowHandle(), show ? SW_SHOWNOACTIVATE : SW_HIDE);
    }
    // A rectangle in the meeting window's client coordinates.
    static RECT InParent(HWND hwnd)
    {
        RECT rc = {};
        ::GetWindowRect(hwnd, &rc);
        ::MapWindowPoints(nullptr, ::GetParent(hwnd), reinterpret_cast<POINT*>(&rc), 2);
        // The mapping goes to the window's own parent, so a panel comes out in the meeting
        // window's coordinates but the bar in the panel's. A panel at 500,200 to 900,700 on the
        // screen becomes 200,0 to 600,500.
        return rc;
    }

    Owner owner;
    HWND meeting = nullptr;
    LONG_PTR panelProc = 0;
};

// None means that the owner names no web window; with Hidden and Shown it names one and only the
// visibility differs.
enum class Web { None, Hidden, Shown };

// One position change the SDK makes, with the web window's state at that moment.
struct Change {
    Web web;
    // SetWindowPos ignores cx and cy under SWP_NOSIZE, and x and y under SWP_NOMOVE, so the cases
    // pass 0 there.
    int x, y, cx, cy;
    UINT flags;
    const char* panelAfter;  // "x,y WxH" in the meeting window
};

}  // namespace

TEST_F(WorkPanelTests, ThePanelMakesRoomForTheVisibleWebWindowOnceWhateverTheSdkSends)
{
    const UINT kMoveOnly = SWP_NOSIZE;
    const UINT kSizeOnly = SWP_NOMOVE;
    const UINT kNeither = SWP_NOMOVE | SWP_NOSIZE;
    // sdkPlace: the SDK's last wish, where the panel is left when the work panel is
    // freed (the SDK keeps the window for the next meeting).
    const struct {
        const char* name;
        // One WorkPanel takes the whole list, so each change meets the state the earlier ones
        // left. In the move-only case 0,0 600x500 becomes 0 + 200 and 600 - 200, so "200,0
        // 400x500"; the move to 30,5 then gives "230,5 400x500", with the width not narrowed again
        // to 200.
        std::vector<Change> changes;
        // When the panel's own 200,0 400x500 is given back it does not count as a new wish, so 0,0
        // 600x500 stays the place to return to. For the narrow panel 150 - 200 is held at 0, yet
        // the wished width of 150 is kept and comes back.
        const char* sdkPlace;
    } cases[] = {
        {"without a web window the SDK's place holds",
         {{Web::None, 0, 0, 600, 500, 0, "0,0 600x500"}, {Web::None, 20, 0, 580, 500, 0, "20,0 580x500"}},
         "20,0 580x500"},
        {"a hidden web window leaves the SDK's place",
         {{Web::Hidden, 0, 0, 600, 500, 0, "0,0 600x500"}, {Web::Hidden, 10, 5, 590, 495, 0, "10,5 590x495"}},
         "10,5 590x495"},
        {"the same rectangle again never shifts twice",
         {{Web::Shown, 0, 0, 600, 500, 0, "200,0 400x500"},
          {Web::Shown, 0, 0, 600, 500, 0, "200,0 400x500"},
          {Web::Shown, 0, 0, 600, 500, 0, "200,0 400x500"}},
         "0,0 600x500"},
        {"the panel's own shifted place given back stays",
         {{Web::Shown, 0, 0, 600, 500, 0, "200,0 400x500"}, {Web::Shown, 200, 0, 400, 500, 0, "200,0 400x500"}},
         "0,0 600x500"},
        {"a move-only change keeps the room and the narrowed width",
         {{Web::Shown, 0, 0, 600, 500, 0, "200,0 400x500"},
          {Web::Shown, 30, 5, 0, 0, kMoveOnly, "230,5 400x500"},
          {Web::Shown, 30, 5, 0, 0, kMoveOnly, "230,5 400x500"}},
         "30,5 600x500"},
        {"a size-only change keeps the room",
         {{Web::Shown, 0, 0, 600, 500, 0, "200,0 400x500"},
          {Web::Shown, 0, 0, 500, 450, kSizeOnly, "200,0 300x450"},
          {Web::Shown, 0, 0, 500, 450, kSizeOnly, "200,0 300x450"}},
         "0,0 500x450"},
        {"the web window shown later takes room at the next size-only change",
         {{Web::Hidden, 0, 0, 600, 500, 0, "0,0 600x500"}, {Web::Shown, 0, 0, 600, 500, kSizeOnly, "200,0 400x500"}},
         "0,0 600x500"},
        {"the web window shown later takes room at the next move-only change",
         {{Web::Hidden, 0, 0, 600, 500, 0, "0,0 600x500"}, {Web::Shown, 0, 0, 0, 0, kMoveOnly, "200,0 400x500"}},
         "0,0 600x500"},
        {"a panel narrower than the web window is left with no width",
         {{Web::Shown, 0, 0, 150, 500, 0, "200,0 0x500"}},
         "0,0 150x500"},
        {"a z-order change keeps the place, and gives the room back once the web window hides",
         {{Web::Shown, 0, 0, 600, 500, 0, "200,0 400x500"},
          {Web::Shown, 0, 0, 0, 0, kNeither, "200,0 400x500"},
          {Web::Hidden, 0, 0, 0, 0, kNeither, "0,0 600x500"}},
         "0,0 600x500"},
    };
    OpenWeb();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // On the heap because it is freed in the middle of the pass, with the panel checked after
        // that.
        WorkPanel* work = new WorkPanel(&owner);
        ASSERT_TRUE(work->IsAttached());
        for (size_t i = 0; i < c.changes.size(); ++i) {
            const Change& change = c.changes[i];
            SCOPED_TRACE(testing::Message() << "change " << i);
            // Taken from the fixture's handle, which still holds the window when an earlier change
            // has emptied the owner's.
            WebWindowRef web = window;
            owner.web = change.web == Web::None ? WebWindowRef() : web;
            ShowWeb(change.web == Web::Shown);
            // Pumped before the count is read, so raise messages still waiting from earlier steps
            // are not charged to this change.
            UiTest::PumpPending();
            const int raisesBefore = owner.raises;
            ::SetWindowPos(owner.panel, nullptr, change.x, change.y, change.cx, change.cy,
                           change.flags | SWP_NOZORDER | SWP_NOACTIVATE);
            UiTest::PumpPending();
            const RECT panel = InParent(owner.panel);
            EXPECT_EQ(RectText(panel), change.panelAfter);
            // A hidden web window still brings a raise request; only an owner that names none gets
            // no message.
            EXPECT_EQ(owner.raises - raisesBefore, change.web == Web::None ? 0 : 1) << "one raise per change";
            // The bar keeps its offset and height and takes the panel's width.
            EXPECT_EQ(RectText(InParent(owner.bar)), "0," + std::to_string(kPanelHeight - kBarHeight) + " " +
                                                    std::to_string(panel.right - panel.left) + "x" +
                                                    std::to_string(kBarHeight));
        }
        delete work;
        EXPECT_EQ(::GetWindowLongPtrW(owner.panel, GWLP_WNDPROC), panelProc) << "the panel's procedure is back";
        // The panel lives on: back at the SDK's place, the bar across it.
        const RECT left = InParent(owner.panel);
        EXPECT_EQ(RectText(left), c.sdkPlace);
        EXPECT_EQ(InParent(owner.bar).right - InParent(owner.bar).left, left.right - left.left);
        // The cases share one set of windows, so the web window is hidden and named again, and the
        // panel and the bar go back to their starting places. The WorkPanel is gone by now, so
        // these calls shift nothing.
        ShowWeb(false);
        owner.web = window;
        ::SetWindowPos(owner.panel, nullptr, 0, 0, kPanelWidth, kPanelHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        ::SetWindowPos(owner.bar, nullptr, 0, kPanelHeight - kBarHeight, kPanelWidth, kBarHeight,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

TEST_F(WorkPanelTests, WithoutAnOwnerOrAPanelItStaysUnattached)
{
    OpenWeb();
    {
        WorkPanel work(nullptr);
        EXPECT_FALSE(work.IsAttached());
    }
    HWND panel = owner.panel;
    // Only the owner's answer becomes null; the panel window itself lives on, so its procedure can
    // be checked below.
    owner.panel = nullptr;
    {
        WorkPanel work(&owner);
        EXPECT_FALSE(work.IsAttached());
    }
    // A WorkPanel that does not attach must leave the window's procedure alone.
    EXPECT_EQ(::GetWindowLongPtrW(panel, GWLP_WNDPROC), panelProc);
    owner.panel = panel;
}

TEST_F(WorkPanelTests, DeletesItselfWhenThePanelGoes)
{
    struct CountedWorkPanel : WorkPanel {
        CountedWorkPanel(IWorkPanelOwner* owner, int* deleted) : WorkPanel(owner), deleted(deleted) {}
        // The base destructor is virtual, so this also runs when the object is deleted through a
        // WorkPanel pointer. The counter lies outside the object because it is read after the
        // object has gone.
        ~CountedWorkPanel() override { ++*deleted; }
        int* deleted;
    };
    OpenWeb();
    ShowWeb(true);
    int deleted = 0;
    new CountedWorkPanel(&owner, &deleted);  // deletes itself with the panel
    ::SetWindowPos(owner.panel, nullptr, 0, 0, kPanelWidth, kPanelHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // Shows that the WorkPanel is attached and at work before its panel is destroyed.
    EXPECT_EQ(RectText(InParent(owner.panel)), "200,0 400x500");
    ::DestroyWindow(owner.panel);
    owner.panel = nullptr;
    // Exactly 1, so the object was neither left behind nor deleted twice. No pumping is needed,
    // since DestroyWindow delivers its messages before it returns.
    EXPECT_EQ(deleted, 1);
}
