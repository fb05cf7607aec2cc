// The manager's bookkeeping as windows use it at run time: sub-trees built into
// a live parent, images declared again, control timers beside a window's own,
// deferred work while a handler runs a nested loop, a manager destroyed by its
// own handler, and what a dying control leaves behind.
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <memory>

#include "TestControls.h"
#include "tests/ui_harness/FreedMemoryCheck.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/core/CDelegate.h"
#include "ui_framework/core/CSkinBuilder.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

POINT Centre(CControlUI* control)
{
    const RECT& rc = control->GetBounds();
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// A button that reports its deletion.
class DoomedButton : public CButtonUI {
public:
    explicit DoomedButton(bool* deleted) : m_deleted(deleted) {}
    ~DoomedButton() override { *m_deleted = true; }

private:
    bool* m_deleted;
};

// Calls a function for every notification of one type.
class OnNotify : public INotifyUI {
public:
    OnNotify(const wchar_t* type, std::function<void(tagTNotifyUI&)> act) : m_type(type), m_act(std::move(act)) {}
    void Notify(tagTNotifyUI& msg) override
    {
        if (msg.sType == m_type)
            m_act(msg);
    }

private:
    const wchar_t* m_type;
    std::function<void(tagTNotifyUI&)> m_act;
};

// What a message box does inside a click handler: run the thread's messages
// until nothing is left.
void RunNestedLoop()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (CSkinManager::PreDispatchMessage(&msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

}  // namespace

TEST(SkinBuilder, ASubtreeBuiltIntoAnAttachedParentStaysAttachedAndLeavesNoNameBehind)
{
    UiHost host(200, 200);
    auto* list = new CVerticalLayoutUI;
    host.Attach(Named(list, L"list"));
    host.Settle();

    CSkinBuilder builder;
    CControlUI* row = builder.Build(L"<Window><HorizontalLayout name=\"row\" height=\"40\">"
                                    L"<Button name=\"go\" text=\"Go\"/></HorizontalLayout></Window>",
                                    nullptr, nullptr, &host.Manager(), list);
    ASSERT_NE(nullptr, row);
    CControlUI* go = host.Find(L"go");
    ASSERT_NE(nullptr, go);
    EXPECT_EQ(row, host.Find(L"row"));
    EXPECT_EQ(&host.Manager(), row->GetManager());
    EXPECT_EQ(&host.Manager(), go->GetManager());
    EXPECT_EQ(list, row->GetParent());
    EXPECT_EQ(row, go->GetParent());

    // It takes input at once.
    host.Settle();
    POINT at = Centre(go);
    host.Click(at.x, at.y);
    EXPECT_EQ(1, host.Recorder().Count(L"click", go));

    // Its names die with it.
    list->SetDefersChildDeletion(false);
    list->RemoveChild(row);
    EXPECT_EQ(nullptr, host.Find(L"go"));
    EXPECT_EQ(nullptr, host.Find(L"row"));
}

TEST(SkinBuilder, AnIncludeCycleFailsWithAMessageInsteadOfExhaustingTheStack)
{
    UiHost host(100, 100);
    TestArchive archive;
    archive.AddText("a.xml", WindowMarkup(L"<VerticalLayout><Include source=\"b.xml\"/></VerticalLayout>"));
    archive.AddText("b.xml", WindowMarkup(L"<HorizontalLayout><Include source=\"a.xml\"/></HorizontalLayout>"));
    archive.AddText("fine.xml", WindowMarkup(L"<VerticalLayout><Include source=\"leaf.xml\" count=\"2\"/>"
                                             L"</VerticalLayout>"));
    archive.AddText("leaf.xml", WindowMarkup(L"<Button/>"));
    host.UseArchive(archive);

    CSkinBuilder cyclic;
    EXPECT_EQ(nullptr, cyclic.Build(L"a.xml", nullptr, nullptr, &host.Manager()));
    EXPECT_STREQ(L"Include nested too deeply", cyclic.GetLastErrorMessage());

    // Includes that end still build.
    CSkinBuilder fine;
    CControlUI* top = fine.Build(L"fine.xml", nullptr, nullptr, &host.Manager());
    ASSERT_NE(nullptr, top);
    auto* container = static_cast<IContainerUI*>(top->QueryInterfaceByName(L"IContainer"));
    ASSERT_NE(nullptr, container);
    EXPECT_EQ(2, container->GetChildCount());
    top->Destroy();
}

TEST(SkinImages, ControlsKeepDrawingAnImageWhoseNameIsLoadedAgain)
{
    UiHost host(100, 80);
    TestArchive archive;
    archive.Add("red.bmp", MakeBmp(4, 4, {}, 0xFFFF0000));
    archive.AddText("layout.xml", WindowMarkup(L"<VerticalLayout name=\"list\" bkcolor=\"#FFFFFFFF\">"
                                               L"<Control name=\"swatch\" height=\"40\" bkimage=\"red.bmp\"/>"
                                               L"</VerticalLayout>",
                                               100, 80));
    host.UseArchive(archive);
    ASSERT_NE(nullptr, host.Build(L"layout.xml"));
    Pixels before = host.Capture();
    ASSERT_TRUE(before.IsNear(50, 20, 0xFF0000)) << std::hex << before.At(50, 20);

    // A row built at run time declares the image again, which loads the name anew.
    CSkinBuilder builder;
    ASSERT_NE(nullptr, builder.Build(L"<Window><Image name=\"red.bmp\"/>"
                                     L"<Control name=\"row\" height=\"40\" bkimage=\"red.bmp\"/></Window>",
                                     nullptr, nullptr, &host.Manager(), host.Find(L"list")));
    host.Settle();
    Pixels after = host.Capture();
    EXPECT_TRUE(after.IsNear(50, 20, 0xFF0000)) << "first swatch: " << std::hex << after.At(50, 20);
    EXPECT_TRUE(after.IsNear(50, 60, 0xFF0000)) << "new row: " << std::hex << after.At(50, 60);

    // Cleared images come back on the next paint as well.
    host.Manager().ClearImages(false);
    EXPECT_TRUE(host.Capture().IsNear(50, 20, 0xFF0000));
}

TEST(ControlTimers, ShortLivedControlTimersNeverTakeOrStopAWindowsOwnTimer)
{
    UiHost host;
    auto* root = new CVerticalLayoutUI;
    auto* c = new CControlUI;
    root->AddChild(c);
    host.Attach(root);
    CSkinManager& m = host.Manager();

    // The window's own timer 1 (a countdown, an animation).
    ASSERT_TRUE(::SetTimer(host.Hwnd(), 1, 10, nullptr));
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(m.SetControlTimer(c, 5, 1000000)) << i;
        m.KillControlTimers(c);
    }
    // Two live control timers never share an id, nor take a small one.
    ASSERT_TRUE(m.SetControlTimer(c, 1, 1000000));
    ASSERT_TRUE(m.SetControlTimer(c, 2, 1000000));

    bool ticked = false;
    const DWORD start = ::GetTickCount();
    while (!ticked && ::GetTickCount() - start < 60000) {  // the bound only ends a wait for a tick that never comes
        MSG msg;
        if (::PeekMessageW(&msg, host.Hwnd(), WM_TIMER, WM_TIMER, PM_REMOVE))
            ticked = msg.wParam == 1;
        else
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_TIMER);
    }
    EXPECT_TRUE(ticked) << "the window's timer 1 was taken over by a control timer";
    ::KillTimer(host.Hwnd(), 1);

    // Each control timer still reaches its own id.
    host.Recorder().Clear();
    host.Send(WM_TIMER, 1, 0);
    EXPECT_EQ(0, host.Recorder().Count(L"timer"));
}

TEST(DeferredWork, WaitsForAClickHandlerThatRunsANestedModalLoop)
{
    UiHost host(200, 100);
    auto* root = new CVerticalLayoutUI;
    bool deleted = false;
    auto* button = new DoomedButton(&deleted);
    button->SetFixedHeight(40);
    root->AddChild(Named(button, L"remove"));
    host.Attach(root);
    host.Settle();

    bool deletedDuringBox = true;
    int laterDuringBox = -1;
    OnNotify handler(L"click", [&](tagTNotifyUI&) {
        // The handler removes its own button, queues a notification, then
        // shows a message box (a nested loop) before it returns.
        root->RemoveChild(button);
        host.Manager().SendNotification(root, L"later", 0, 0, true);
        RunNestedLoop();
        deletedDuringBox = deleted;
        laterDuringBox = host.Recorder().Count(L"later");
    });
    host.Manager().AddNotifyReceiver(&handler);
    POINT at = Centre(button);
    host.Click(at.x, at.y);
    host.Manager().RemoveNotifyReceiver(&handler);

    EXPECT_FALSE(deletedDuringBox);
    EXPECT_EQ(0, laterDuringBox);
    EXPECT_TRUE(host.PumpUntil([&] { return deleted; }));
    EXPECT_EQ(1, host.Recorder().Count(L"later"));
}

namespace {

// A bare window driven by a manager that a handler may delete.
class ManagerWindow {
public:
    ManagerWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &ManagerWindow::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"UiTestManagerWindow";
        ::RegisterClassW(&wc);
        hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP, -10000,
                                 -10000, 200, 100, nullptr, nullptr, wc.hInstance, nullptr);
        manager = new CSkinManager;
        manager->BindWindow(hwnd, L"doomed");
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    }
    ~ManagerWindow()
    {
        Close();
        if (hwnd)
            ::DestroyWindow(hwnd);
    }
    // What a window that closes itself in a handler does.
    void Close()
    {
        delete manager;
        manager = nullptr;
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) { return ::SendMessageW(hwnd, message, wParam, lParam); }

    HWND hwnd = nullptr;
    CSkinManager* manager = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<ManagerWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        LRESULT result = 0;
        if (self && self->manager && self->manager->HandleWindowMessage(message, wParam, lParam, result))
            return result;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
};

struct DestroyCount {
    int fired = 0;
    bool OnDestroy(void*)
    {
        ++fired;
        return true;
    }
};

}  // namespace

TEST(DeferredWork, AHandlerThatDestroysItsManagerLeavesTheTreeUntilTheHandlersReturn)
{
    ManagerWindow window;
    auto* root = new CVerticalLayoutUI;
    bool deleted = false;
    auto* button = new DoomedButton(&deleted);
    button->SetFixedHeight(40);
    DestroyCount destroyed;
    button->DestroyDelegates += MakeDelegate(&destroyed, &DestroyCount::OnDestroy);
    root->AddChild(button);
    window.manager->AttachRoot(root);
    ::RedrawWindow(window.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);  // lays the tree out
    ASSERT_EQ(40, button->GetHeight());

    int laterReceivers = 0;
    bool deletedInHandler = true;
    OnNotify closer(L"click", [&](tagTNotifyUI&) {
        window.Close();
        deletedInHandler = deleted;
    });
    OnNotify after(L"click", [&](tagTNotifyUI&) { ++laterReceivers; });
    window.manager->AddNotifyReceiver(&closer);
    window.manager->AddNotifyReceiver(&after);

    window.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 20));
    window.Send(WM_LBUTTONUP, 0, MAKELPARAM(100, 20));

    EXPECT_EQ(nullptr, window.manager);
    EXPECT_FALSE(deletedInHandler) << "the clicked button died under its own handler";
    EXPECT_EQ(0, laterReceivers) << "delivery went on after the manager died";
    EXPECT_TRUE(deleted);
    EXPECT_EQ(1, destroyed.fired);
}

TEST(ControlDeath, ADeletedControlLeavesNoNativeWindowEntryAndNoMouseCapture)
{
    UiHost host(200, 100);
    auto* root = new CVerticalLayoutUI;
    auto* hosting = new CControlUI;
    hosting->SetFixedHeight(40);
    auto* pressed = new CControlUI;
    pressed->SetFixedHeight(40);
    root->AddChild(hosting);
    root->AddChild(pressed);
    root->SetDefersChildDeletion(false);
    host.Attach(root);
    host.Settle();
    CSkinManager& m = host.Manager();

    HWND child = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 20, 20, host.Hwnd(), nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, child);
    ASSERT_TRUE(m.AddChildWindow(hosting, child));
    root->RemoveChild(hosting);
    EXPECT_FALSE(m.RemoveChildWindow(child)) << "the native window still names its dead control";
    ::DestroyWindow(child);

    POINT at = Centre(pressed);
    host.LeftDown(at.x, at.y);
    ASSERT_TRUE(m.IsMouseCaptured());
    ASSERT_EQ(host.Hwnd(), ::GetCapture());
    root->RemoveChild(pressed);
    EXPECT_FALSE(m.IsMouseCaptured());
    EXPECT_EQ(nullptr, ::GetCapture());
    host.LeftUp(at.x, at.y);  // nothing left to receive it
}

// A sub-tree taken out with keep leaves its window as a deleted one would (focus,
// capture, timers and names let go) and keeps no pointer to the window's manager: it
// may outlive the window. Added back, it is attached again and works as before.
TEST(ControlDeath, ASubtreeRemovedWithKeepIsDetachedAndAttachedAgainWhenAddedBack)
{
    FreedMemoryCheck check;
    auto host = std::make_unique<UiHost>(200, 100);
    ASSERT_NE(nullptr, host->Build(WindowMarkup(L"<VerticalLayout name=\"outer\"><HorizontalLayout name=\"kept\" "
                                                L"height=\"40\"><Button name=\"b\" text=\"OK\"/></HorizontalLayout>"
                                                L"</VerticalLayout>",
                                                200, 100)
                                       .c_str()));
    host->Settle();
    auto* outer = host->FindAs<CContainerUI>(L"outer");
    CControlUI* kept = host->Find(L"kept");
    CControlUI* button = host->Find(L"b");
    ASSERT_TRUE(outer && kept && button);
    CSkinManager& m = host->Manager();
    const POINT at = Centre(button);
    host->MouseMove(at.x, at.y);
    host->LeftDown(at.x, at.y);
    m.SetFocusControl(button);
    ASSERT_TRUE(m.SetControlTimer(button, 5, 10000));
    ASSERT_TRUE(m.IsMouseCaptured());

    ASSERT_TRUE(outer->RemoveChild(kept, true));
    EXPECT_EQ(nullptr, button->GetManager());
    EXPECT_EQ(nullptr, kept->GetManager());
    EXPECT_EQ(nullptr, kept->GetParent());
    EXPECT_EQ(nullptr, host->Find(L"b"));
    EXPECT_EQ(nullptr, host->Find(L"kept"));
    EXPECT_EQ(nullptr, m.GetFocusControl());
    EXPECT_FALSE(m.IsMouseCaptured());
    UINT_PTR timer = 0;
    EXPECT_FALSE(m.FindControlTimer(button, 5, timer));
    host->LeftUp(at.x, at.y);
    host->Settle();

    ASSERT_TRUE(outer->AddChild(kept));
    host->Settle();
    EXPECT_EQ(&m, button->GetManager());
    EXPECT_EQ(outer, kept->GetParent());
    EXPECT_EQ(button, host->Find(L"b"));
    host->Recorder().Clear();
    const POINT again = Centre(button);
    host->Click(again.x, again.y);
    EXPECT_EQ(1, host->Recorder().Count(L"click", button));

    // Taken out again, it outlives its window.
    ASSERT_TRUE(outer->RemoveChild(kept, true));
    host.reset();
    kept->Destroy();
    EXPECT_TRUE(FreedMemoryCheck::WasDeleted(button));
}
