// The skin manager's passes over a live window: a paint pass or a loop filter
// whose handler closes the window (under the deleted-memory check), child
// windows' managers in the loop's pre-translation, receivers that come and go
// while a notification is delivered, off-screen buffers when the client area
// changed under them, and layouts built into a window that has its tree.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/ui_harness/FreedMemoryCheck.h"
#include "tests/ui_harness/SkinWindow.h"
#include "tests/ui_harness/TestArchive.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CVerticalLayoutUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CDelegate.h"
#include "ui_framework/core/CSkinBuilder.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// A skinned window that deletes itself when its window is gone (as the
// program's windows do) and closes itself on the first notification of one type.
class ClosingWindow : public SkinWindow {
public:
    ClosingWindow(const std::wstring& layout, const wchar_t* closeOn, bool* gone)
        : SkinWindow(layout), m_closeOn(closeOn), m_gone(gone)
    {
    }
    void Notify(tagTNotifyUI& msg) override
    {
        SkinWindow::Notify(msg);
        if (msg.sType == m_closeOn.c_str())
            ::DestroyWindow(GetWindowHandle());
    }
    void OnFinalMessage(HWND hwnd) override
    {
        SkinWindow::OnFinalMessage(hwnd);
        *m_gone = true;
        delete this;
    }
    CSkinManager& Manager() { return m_manager; }

private:
    std::wstring m_closeOn;
    bool* m_gone;
};

// Calls a function for every message offered to it as a filter.
class FilterFn : public IMessageFilterUI {
public:
    explicit FilterFn(std::function<void(UINT)> act) : m_act(std::move(act)) {}
    LRESULT FilterMessage(UINT message, WPARAM, LPARAM, BOOL&) override
    {
        m_act(message);
        return 0;
    }

private:
    std::function<void(UINT)> m_act;
};

// A native window (a child when it has a parent) driven by a manager of its
// own, which a handler may delete.
class ManagedWindow {
public:
    explicit ManagedWindow(HWND parent)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &ManagedWindow::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"UiCoreManagedWindow";
        ::RegisterClassW(&wc);
        const DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP;
        hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"", style, parent ? 0 : -10000, parent ? 0 : -10000, 100, 60,
                                 parent, nullptr, wc.hInstance, nullptr);
        manager = new CSkinManager;
        manager->BindWindow(hwnd, L"managed");
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ManagedWindow()
    {
        Close();
        ::DestroyWindow(hwnd);
    }
    // What a window that closes itself in a handler does.
    void Close()
    {
        delete manager;
        manager = nullptr;
    }

    HWND hwnd = nullptr;
    CSkinManager* manager = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<ManagedWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        LRESULT result = 0;
        if (self && self->manager && self->manager->HandleWindowMessage(message, wParam, lParam, result))
            return result;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
};

// What the loops do with one message of `hwnd`; true when pre-translation consumed it.
bool PreDispatch(HWND hwnd, UINT message, WPARAM wParam)
{
    MSG msg = {};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.time = ::GetTickCount();
    return CSkinManager::PreDispatchMessage(&msg);
}

// Calls a function for every notification.
class OnNotify : public INotifyUI {
public:
    explicit OnNotify(std::function<void()> act = {}) : m_act(std::move(act)) {}
    void Notify(tagTNotifyUI&) override
    {
        ++calls;
        if (m_act)
            m_act();
    }
    int calls = 0;

private:
    std::function<void()> m_act;
};

// Calls a function on "windowinit".
class OnWindowInit : public INotifyUI {
public:
    explicit OnWindowInit(std::function<void()> act) : m_act(std::move(act)) {}
    void Notify(tagTNotifyUI& msg) override
    {
        if (msg.sType == L"windowinit")
            m_act();
    }

private:
    std::function<void()> m_act;
};

struct Resizer {
    HWND hwnd = nullptr;
    SIZE to = {};
    bool done = false;
    // A window that fits itself to its content once it is laid out.
    bool OnSize(void*)
    {
        if (!done) {
            done = true;
            ::SetWindowPos(hwnd, nullptr, 0, 0, to.cx, to.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return true;
    }
};

}  // namespace

TEST(SkinManagerPasses, AHandlerThatClosesTheWindowDuringAPaintPassEndsThePass)
{
    // "windowinit" comes with the first layout; "setfocus" with the focus move that
    // waited for it (to the first tab stop, in the same pass).
    for (const wchar_t* closeOn : {L"windowinit", L"setfocus"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(closeOn)));
        bool gone = false;
        FreedMemoryCheck check;
        auto* window = new ClosingWindow(WindowMarkup(L"<VerticalLayout><Button name=\"go\" height=\"30\"/>"
                                                      L"</VerticalLayout>",
                                                      200, 100),
                                         closeOn, &gone);
        const HWND hwnd = window->Create(200, 100);
        ASSERT_NE(nullptr, hwnd);
        if (PumpUntil([&] { return gone || window->Painted(); }) && !gone)
            ::InvalidateRect(hwnd, nullptr, FALSE);
        // A touch of the deleted window object (and its manager) ends the test here.
        EXPECT_TRUE(PumpUntil([&] { return gone; }));
        EXPECT_EQ(0u, check.LiveBlocksOf<ClosingWindow>());
    }
}

TEST(SkinManagerPasses, AChildWindowsManagerSeesALoopMessageOnce)
{
    UiHost host(200, 100);
    ManagedWindow middle(host.Hwnd());
    ManagedWindow inner(middle.hwnd);
    int seen = 0;
    FilterFn counter([&](UINT message) { seen += message == WM_KEYDOWN ? 1 : 0; });
    inner.manager->AddLoopFilter(&counter);

    PreDispatch(inner.hwnd, WM_KEYDOWN, 'A');
    EXPECT_EQ(1, seen) << "once, not once per ancestor";
    inner.manager->RemoveLoopFilter(&counter);
}

// A key pressed in a skinned child window (or in a native window inside it) is that
// window's: the skinned windows around it never see it, and a key its filter takes
// goes no further.
TEST(SkinManagerPasses, AKeyOfAChildWindowIsOnlyItsOwn)
{
    UiHost host(200, 100);
    ManagedWindow middle(host.Hwnd());
    ManagedWindow inner(middle.hwnd);
    const HWND native = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, inner.hwnd, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    int outerSeen = 0;
    int innerSeen = 0;
    FilterFn outer([&](UINT message) { outerSeen += message == WM_KEYDOWN ? 1 : 0; });
    FilterFn innerCount([&](UINT message) { innerSeen += message == WM_KEYDOWN ? 1 : 0; });
    host.Manager().AddLoopFilter(&outer);
    middle.manager->AddLoopFilter(&outer);
    inner.manager->AddLoopFilter(&innerCount);

    EXPECT_FALSE(PreDispatch(inner.hwnd, WM_KEYDOWN, 'A'));
    EXPECT_FALSE(PreDispatch(native, WM_KEYDOWN, 'A'));
    EXPECT_EQ(2, innerSeen);
    EXPECT_EQ(0, outerSeen) << "a window around the child saw its key";
    // Tab moves the child's own focus and is taken.
    EXPECT_TRUE(PreDispatch(native, WM_KEYDOWN, VK_TAB));

    host.Manager().RemoveLoopFilter(&outer);
    middle.manager->RemoveLoopFilter(&outer);
    inner.manager->RemoveLoopFilter(&innerCount);
    ::DestroyWindow(native);
}

TEST(SkinManagerPasses, AChildWindowsLoopFilterThatClosesItsWindowEndsThePreTranslation)
{
    UiHost host(200, 100);
    ManagedWindow middle(host.Hwnd());
    FreedMemoryCheck check;
    auto* inner = new ManagedWindow(middle.hwnd);
    FilterFn closer([&](UINT message) {
        if (message == WM_KEYDOWN)
            inner->Close();
    });
    inner->manager->AddLoopFilter(&closer);
    const HWND innerWindow = inner->hwnd;

    // A touch of the deleted manager ends the test here.
    EXPECT_TRUE(PreDispatch(innerWindow, WM_KEYDOWN, 'A')) << "the message of a closed window is consumed";
    EXPECT_EQ(nullptr, inner->manager);
    delete inner;
}

TEST(SkinManagerPasses, EveryReceiverStillRegisteredGetsTheNotification)
{
    struct Case {
        const char* what;
        int unregistering;  // receiver 0 unregisters this one (itself when 0)
        std::vector<int> expected;  // calls of receivers 0, 1, 2
    };
    const Case cases[] = {
        {"the first unregisters itself", 0, {1, 1, 1}},
        {"the first unregisters the second", 1, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiHost host(100, 60);
        host.Attach(new CControlUI);
        CSkinManager& manager = host.Manager();
        manager.RemoveNotifyReceiver(&host.Recorder());
        OnNotify* receivers[3] = {};
        OnNotify first([&] { manager.RemoveNotifyReceiver(receivers[c.unregistering]); });
        OnNotify second, third;
        receivers[0] = &first;
        receivers[1] = &second;
        receivers[2] = &third;
        for (OnNotify* r : receivers)
            manager.AddNotifyReceiver(r);

        manager.SendNotification(manager.GetRootControl(), L"click");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.expected[i], receivers[i]->calls) << "receiver " << i;
        for (OnNotify* r : receivers)
            manager.RemoveNotifyReceiver(r);
    }
}

TEST(SkinManagerPasses, ABufferIsMadeAgainWhenTheClientAreaChangedWithoutANewLayout)
{
    struct Case {
        const char* what;
        bool layered;
    };
    const Case cases[] = {
        // The root's own size handler makes the window bigger while the root is laid
        // out; the layout then ends with the root marked as laid out.
        {"a size handler resizes a double-buffered window", false},
        // A hidden root asks for no new layout when the window is resized.
        {"a layered window is resized while its root is hidden", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiHost host(100, 60);
        CSkinManager& manager = host.Manager();
        auto* root = new CControlUI;
        root->SetBkColor(0xFF2080C0);
        Resizer resizer{host.Hwnd(), SIZE{160, 120}};
        if (c.layered) {
            manager.SetLayered(true);
            host.Attach(root);
            host.Settle();
            root->SetVisible(false);
            host.Settle();
            resizer.OnSize(nullptr);
        } else {
            root->SizeDelegates += MakeDelegate(&resizer, &Resizer::OnSize);
            host.Attach(root);
        }
        manager.MarkAllDirty();
        host.Settle();

        Pixels buffer = c.layered ? CaptureLayeredBuffer(manager) : host.Capture();
        EXPECT_EQ(160, buffer.Width());
        EXPECT_EQ(120, buffer.Height());
        if (!c.layered) {
            EXPECT_TRUE(buffer.IsNear(150, 110, 0x2080C0)) << std::hex << buffer.At(150, 110);
        }
    }
}

TEST(SkinManagerPasses, AFocusMoveThatWaitsForALayoutEndsInThePassThatLaysOut)
{
    // Three tab stops; `act` runs once the first paints have settled, then the
    // window's own paints follow as WM_PAINT brings them.
    struct Case {
        const char* what;
        const wchar_t* focusedOnWindowInit;  // a "windowinit" handler focuses it
        std::function<void(UiHost&)> act;
        const wchar_t* expected;
    };
    auto tabWhileALayoutIsDue = [](UiHost& host) {
        host.Manager().GetRootControl()->MarkLayoutDirty();
        host.Dispatch(WM_KEYDOWN, VK_TAB, 0);
    };
    const Case cases[] = {
        // The move left by attaching the tree runs before "windowinit", not after.
        {"a focus given by the windowinit handler stands", L"c", nullptr, L"c"},
        {"no handler: the first tab stop", nullptr, nullptr, L"a"},
        // One paint, not two: the pass that lays out also moves.
        {"Tab while a layout is due", nullptr, tabWhileALayoutIsDue, L"b"},
        {"a click before the pass wins over the waiting move", nullptr,
         [&](UiHost& host) {
             tabWhileALayoutIsDue(host);
             const RECT rc = host.Find(L"c")->GetBounds();
             host.Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
         },
         L"c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiHost host(200, 150);
        auto* root = new CVerticalLayoutUI;
        for (const wchar_t* name : {L"a", L"b", L"c"}) {
            auto* button = new CButtonUI;
            button->SetName(name);
            button->SetFixedHeight(30);
            root->AddChild(button);
        }
        OnWindowInit focuser([&] {
            if (c.focusedOnWindowInit)
                host.Find(c.focusedOnWindowInit)->TakeFocus();
        });
        host.Manager().AddNotifyReceiver(&focuser);
        host.Attach(root);
        auto focusName = [&] {
            CControlUI* focus = host.Manager().GetFocusControl();
            return std::wstring(focus ? focus->GetName().GetData() : L"(none)");
        };
        host.Paint();  // the first pass lays out and sends "windowinit"
        host.Manager().RemoveNotifyReceiver(&focuser);
        if (c.act) {
            host.Settle();
            c.act(host);
            host.Paint();
        }
        EXPECT_EQ(std::wstring(c.expected), focusName()) << "after the pass";
        // Whatever the window paints later moves nothing.
        host.Settle();
        EXPECT_EQ(std::wstring(c.expected), focusName()) << "after later paints";
    }
}

TEST(SkinBuilder, ALayoutBuiltIntoAWindowWithItsTreeLeavesTheWindowsSettingsAlone)
{
    TestArchive archive;
    const wchar_t card[] = L"<Window size=\"350,160\" caption=\"0,0,0,5\" roundcorner=\"4,4\" sizebox=\"2,2,2,2\">"
                           L"<Button name=\"card\" height=\"20\"/></Window>";
    archive.AddText("card.xml", card);
    archive.AddText("cards.xml", L"<Window size=\"20,20\" caption=\"0,0,0,9\"><VerticalLayout>"
                                 L"<Include source=\"card.xml\"/></VerticalLayout></Window>");
    UiHost host(300, 200);
    host.UseArchive(archive);
    ASSERT_NE(nullptr, host.Build(L"<Window size=\"300,200\" caption=\"0,0,0,30\">"
                                  L"<VerticalLayout name=\"list\"/></Window>"));
    CSkinManager& manager = host.Manager();
    RECT before = {};
    ::GetWindowRect(host.Hwnd(), &before);
    auto* list = static_cast<CContainerUI*>(host.Find(L"list"));
    ASSERT_NE(nullptr, list);

    struct Case {
        const char* what;
        const wchar_t* source;
        bool intoParent;
    };
    const Case cases[] = {
        {"built alone, then added (the agenda cards)", card, false},
        {"built into a parent", card, true},
        {"included by a layout built alone", L"cards.xml", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSkinBuilder builder;
        CControlUI* built = builder.Build(c.source, nullptr, nullptr, &manager, c.intoParent ? list : nullptr);
        ASSERT_NE(nullptr, built);
        if (!c.intoParent)
            list->AddChild(built);
        EXPECT_EQ(300, manager.GetInitialSize().cx);
        EXPECT_EQ(200, manager.GetInitialSize().cy);
        EXPECT_EQ(30, manager.GetCaptionArea().bottom);
        EXPECT_EQ(0, manager.GetCornerSize().cx);
        EXPECT_EQ(0, manager.GetSizeBorder().left);
        RECT now = {};
        ::GetWindowRect(host.Hwnd(), &now);
        EXPECT_TRUE(::EqualRect(&before, &now));
    }
}
