// The native window base (class registration, binding, subclassing, the modal
// loop, centring, client sizing) and the notification pump.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui_harness/FreedMemoryCheck.h"
#include "tests/ui_harness/SkinWindow.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CNotifyPump.h"
#include "ui_framework/core/CWindowWnd.h"
#include "ui_framework/core/INotifyUI.h"

using namespace SkinUI;

namespace {

// These values lie in the WM_APP range, which the system leaves to applications, so they cannot be
// mistaken for a system message.
constexpr UINT kDestroySelf = WM_APP + 101;
constexpr UINT kThrow = WM_APP + 102;
constexpr UINT kProbe = WM_APP + 103;
constexpr UINT kTestIconId = 300;  // ICON resource of the test executable

// Keeps a record of what reaches the object, and lets a test run its own code inside the window
// procedure through probe. Objects in these tests are locals, so unlike SelfOwnedWindow this class
// does not delete itself in the final message.
class PlainWindow : public CWindowWnd {
public:
    LPCWSTR GetWndClassName() const override { return L"UiTestPlainWindow"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Recorded before any case is handled, so a message that destroys the window or throws is
        // in the list as well.
        messages.push_back(message);
        if (message == kDestroySelf) {
            ::DestroyWindow(m_hWnd);
            // The window is gone once DestroyWindow returns, so the message ends here and does not
            // go on to the base with a dead handle.
            return 0;
        }
        if (message == kThrow)
            throw std::runtime_error("handler failed");
        // A probe does not consume the message: it still goes to the base, which is how an
        // attached window's own procedure gets to answer it. Without a probe set, kProbe is only
        // recorded and passed on.
        if (message == kProbe && probe)
            probe();
        return CWindowWnd::ProcessMessage(message, wParam, lParam);
    }
    void OnFinalMessage(HWND hwnd) override
    {
        finalHwnd = hwnd;
        // Compares two views of the same moment: the handle passed as argument and the one the
        // object still holds. The base must have cleared its own by now.
        handleAtFinal = GetWindowHandle();
    }

    std::vector<UINT> messages;
    HWND finalHwnd = nullptr;
    // Starts as a value that is neither null nor a real handle, so finding null later proves that
    // OnFinalMessage ran and saw a cleared handle.
    HWND handleAtFinal = reinterpret_cast<HWND>(1);
    std::function<void()> probe;
};

// Built on the system's EDIT class: the messages pass through this object first and then go to the
// edit control's procedure. The counter shows the first half, the stored text the second.
class EditSuperclass : public CWindowWnd {
public:
    LPCWSTR GetWndClassName() const override { return L"UiTestEditSuperclass"; }
    LPCWSTR GetSuperclassName() const override { return L"EDIT"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SETTEXT)
            ++setTextSeen;
        return CWindowWnd::ProcessMessage(message, wParam, lParam);
    }
    int setTextSeen = 0;
};

// Searches everything recorded since the object was made or since a test last cleared the list.
bool SawMessage(const PlainWindow& w, UINT message)
{
    for (UINT m : w.messages) {
        if (m == message)
            return true;
    }
    return false;
}

// Stands at the end of the subclass chain. DefWindowProcW answers an unknown message with 0, so a
// result of 4242 proves that the message came all the way through to this procedure.
LRESULT CALLBACK RawProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kProbe)
        return 4242;  // the original procedure's own answer
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// More than one test calls this in the same process. A repeated registration fails because the
// class name exists, and that result is ignored on purpose of the creation below, which works with
// the class already registered.
HWND CreateRawWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = RawProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"UiTestRawWindow";
    ::RegisterClassW(&wc);
    return ::CreateWindowExW(0, L"UiTestRawWindow", L"raw", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                             wc.hInstance, nullptr);
}

// The monitor's area without the taskbar. The nearest-monitor flag gives a result even for a
// window that lies off every screen.
RECT WorkAreaOf(HWND hwnd)
{
    MONITORINFO mi = {};
    // GetMonitorInfoW refuses a structure whose size is not filled in, which would leave the
    // rectangle all zero.
    mi.cbSize = sizeof(mi);
    ::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi);
    return mi.rcWork;
}

}  // namespace

TEST(NativeWindow, CreationBindsTheObjectAndTheFinalMessageClearsTheHandle)
{
    PlainWindow w;
    HWND hwnd = w.CreateNativeWindow(nullptr, L"plain", WS_POPUP, 0, 10, 10, 100, 80);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(w.GetWindowHandle(), hwnd);
    // Seeing WM_NCCREATE shows that the object was bound during creation, before
    // CreateNativeWindow returned the handle.
    EXPECT_TRUE(SawMessage(w, WM_NCCREATE));
    EXPECT_TRUE(SawMessage(w, WM_CREATE));
    // The class procedure is the 64-bit clean subclass procedure, the object in GWLP_USERDATA.
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&CWindowWnd::SubclassProc));
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&w));
    ::DestroyWindow(hwnd);
    // DestroyWindow sends its messages before it returns, so the result can be checked at once
    // without pumping.
    EXPECT_EQ(w.finalHwnd, hwnd);
    EXPECT_EQ(w.handleAtFinal, nullptr);
    EXPECT_EQ(w.GetWindowHandle(), nullptr);
}

TEST(NativeWindow, RunModalReturnsTheCodeOfRequestCloseAndEnablesTheOwnerAgain)
{
    PlainWindow owner;
    ASSERT_NE(owner.CreateNativeWindow(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 200), nullptr);
    PlainWindow dialog;
    ASSERT_NE(dialog.CreateNativeWindow(owner.GetWindowHandle(), L"dialog", WS_POPUP, 0, 20, 20, 100, 80), nullptr);
    // Starts as true, so the check for false passes only if the probe really ran and found the
    // owner disabled.
    bool ownerEnabledDuringLoop = true;
    dialog.probe = [&] {
        ownerEnabledDuringLoop = ::IsWindowEnabled(owner.GetWindowHandle()) != FALSE;
        dialog.RequestClose(7);
    };
    // Posted, not sent: the message waits in the queue until the modal loop fetches it. Sent here,
    // the probe would run before RunModal had disabled the owner.
    dialog.PostToWindow(kProbe);
    EXPECT_EQ(dialog.RunModal(), 7u);
    EXPECT_FALSE(ownerEnabledDuringLoop);
    EXPECT_TRUE(::IsWindowEnabled(owner.GetWindowHandle()));
    EXPECT_EQ(dialog.GetWindowHandle(), nullptr);  // WM_CLOSE destroyed it
    ::DestroyWindow(owner.GetWindowHandle());
}

TEST(NativeWindow, RunModalOfAWindowDestroyedWithoutCloseReturnsZero)
{
    PlainWindow dialog;
    ASSERT_NE(dialog.CreateNativeWindow(nullptr, L"dialog", WS_POPUP, 0, 20, 20, 100, 80), nullptr);
    dialog.PostToWindow(kDestroySelf);
    // The window dies inside the loop without any RequestClose, so there is no code to report. The
    // loop must notice this by itself, or the call would never return.
    EXPECT_EQ(dialog.RunModal(), 0u);
    EXPECT_EQ(dialog.finalHwnd != nullptr, true);
}

TEST(NativeWindow, QuitDuringRunModalEndsTheLoopAndIsPostedAgain)
{
    PlainWindow dialog;
    HWND hwnd = dialog.CreateNativeWindow(nullptr, L"dialog", WS_POPUP, 0, 20, 20, 100, 80);
    ASSERT_NE(hwnd, nullptr);
    ::PostQuitMessage(5);
    // The quit message ends the loop without closing the dialog, so the result is 0 and the window
    // still exists.
    EXPECT_EQ(dialog.RunModal(), 0u);
    EXPECT_TRUE(::IsWindow(hwnd));
    MSG msg = {};
    // Finding the quit message with its code 5 shows that an enclosing loop would get it too.
    // PM_REMOVE also takes it out of the queue, where it would end the loops of later tests on
    // this thread.
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
    ::DestroyWindow(hwnd);
}

TEST(NativeWindow, CenterOnOwnerKeepsADialogLargerThanTheWorkAreaAtItsTopLeft)
{
    PlainWindow owner;
    ASSERT_NE(owner.CreateNativeWindow(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 300, 300, 200, 200), nullptr);
    RECT work = WorkAreaOf(owner.GetWindowHandle());
    PlainWindow dialog;
    // Larger than the work area in both directions, so it cannot fit anywhere. With a work area of
    // 1920 by 1040 at 0,0 the width is 2220, and centring on the owner's middle at 400 would give
    // a left edge of 400 - 1110 = -710. The top left corner has to win over the bottom right one.
    ASSERT_NE(dialog.CreateNativeWindow(owner.GetWindowHandle(), L"big", WS_POPUP, 0, 0, 0,
                                        work.right - work.left + 300, work.bottom - work.top + 200),
              nullptr);
    dialog.CenterOnOwner();
    RECT rc = {};
    ::GetWindowRect(dialog.GetWindowHandle(), &rc);
    EXPECT_EQ(rc.left, work.left);
    EXPECT_EQ(rc.top, work.top);
    ::DestroyWindow(dialog.GetWindowHandle());
    ::DestroyWindow(owner.GetWindowHandle());
}

TEST(NativeWindow, CenterOnOwnerUsesTheWorkAreaWhenTheOwnerIsMinimised)
{
    PlainWindow owner;
    ASSERT_NE(owner.CreateNativeWindow(nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 50, 50, 300, 200),
              nullptr);
    ::ShowWindow(owner.GetWindowHandle(), SW_MINIMIZE);
    // Pumps messages until the window reports itself minimised, because the expected position
    // holds only in that state.
    ASSERT_TRUE(UiTest::PumpUntil([&] { return ::IsIconic(owner.GetWindowHandle()) != FALSE; }));
    RECT work = WorkAreaOf(owner.GetWindowHandle());
    PlainWindow dialog;
    ASSERT_NE(dialog.CreateNativeWindow(owner.GetWindowHandle(), L"small", WS_POPUP, 0, 0, 0, 100, 60), nullptr);
    dialog.CenterOnOwner();
    RECT rc = {};
    ::GetWindowRect(dialog.GetWindowHandle(), &rc);
    // Half of the dialog's 100 by 60 is taken from the middle of the work area. For 1920 by 1040
    // at 0,0 that gives 960 - 50 = 910 and 520 - 30 = 490.
    EXPECT_EQ(rc.left, (work.left + work.right) / 2 - 50);
    EXPECT_EQ(rc.top, (work.top + work.bottom) / 2 - 30);
    ::DestroyWindow(dialog.GetWindowHandle());
    ::DestroyWindow(owner.GetWindowHandle());
}

TEST(NativeWindow, ResizeClientAreaKeepsTheWidthWhenGivenMinusOne)
{
    PlainWindow w;
    // A framed style is needed here: its outer size differs from its client size, so mixing up the
    // two would show in the result.
    ASSERT_NE(w.CreateNativeWindow(nullptr, L"framed", WS_OVERLAPPEDWINDOW, 0, 10, 10, 320, 240), nullptr);
    RECT before = {};
    ::GetClientRect(w.GetWindowHandle(), &before);
    w.ResizeClientArea(-1, 200);
    RECT after = {};
    ::GetClientRect(w.GetWindowHandle(), &after);
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, 200);
    ::DestroyWindow(w.GetWindowHandle());
}

// A window taken over belongs to someone else (an SDK): its GWLP_USERDATA stays its
// owner's, a second object may take it over too, and a subclass added after ours stays.
TEST(NativeWindow, AttachToHwndLeavesTheWindowsOwnDataAndChainsWithOtherSubclasses)
{
    HWND raw = CreateRawWindow();
    ASSERT_NE(raw, nullptr);
    // A non-zero marker, so that clearing or overwriting the slot would be noticed.
    const LONG_PTR ownersData = 0x5EED;
    ::SetWindowLongPtrW(raw, GWLP_USERDATA, ownersData);
    PlainWindow w;
    ASSERT_EQ(w.AttachToHwnd(raw), raw);
    ASSERT_EQ(::GetWindowLongPtrW(raw, GWLP_USERDATA), ownersData);
    EXPECT_EQ(w.AttachToHwnd(raw), nullptr);  // one window per object
    // Unhandled messages reach the original procedure.
    EXPECT_EQ(::SendMessageW(raw, kProbe, 0, 0), 4242);
    EXPECT_TRUE(SawMessage(w, kProbe));

    // A second object on the same window (a meeting window that outlived its first
    // companion): both see the message once, the later one first.
    PlainWindow second;
    std::vector<const char*> order;
    // Each probe notes its turn and lets the message go on, so a single kProbe passes second, then
    // first, and ends in RawProc with 4242.
    w.probe = [&] { order.push_back("first"); };
    second.probe = [&] { order.push_back("second"); };
    ASSERT_EQ(second.AttachToHwnd(raw), raw);
    EXPECT_EQ(::SendMessageW(raw, kProbe, 0, 0), 4242);
    EXPECT_EQ(order, (std::vector<const char*>{"second", "first"}));
    // Takes away only its own link. From here on w is the one object left on the window.
    second.DetachFromHwnd();

    // Someone subclasses the window after us: our detach leaves their subclass in place.
    int laterSaw = 0;
    // Passes each message on with DefSubclassProc, without which the links below it and RawProc
    // would see nothing. The address of the counter travels as the subclass's reference data.
    const SUBCLASSPROC later = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR seen) -> LRESULT {
        if (message == kProbe)
            ++*reinterpret_cast<int*>(seen);
        return ::DefSubclassProc(hwnd, message, wParam, lParam);
    };
    ASSERT_TRUE(::SetWindowSubclass(raw, later, 1, reinterpret_cast<DWORD_PTR>(&laterSaw)));
    // Removes a link from the middle of the chain, since the later subclass now sits above it.
    w.DetachFromHwnd();
    // The list still holds the earlier probes. Without clearing it the check below would find
    // those and fail.
    w.messages.clear();
    EXPECT_EQ(::SendMessageW(raw, kProbe, 0, 0), 4242);
    EXPECT_EQ(laterSaw, 1);
    EXPECT_FALSE(SawMessage(w, kProbe));
    EXPECT_EQ(::GetWindowLongPtrW(raw, GWLP_USERDATA), ownersData);
    ::RemoveWindowSubclass(raw, later, 1);
    // With the last subclass gone the window has its own procedure back, so no trace of the
    // takeovers remains.
    EXPECT_EQ(::GetWindowLongPtrW(raw, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&RawProc));

    // Taken over again, its destruction tells the object and clears its handle.
    PlainWindow again;
    ASSERT_EQ(again.AttachToHwnd(raw), raw);
    ::DestroyWindow(raw);
    EXPECT_EQ(again.finalHwnd, raw);
    EXPECT_EQ(again.GetWindowHandle(), nullptr);
}

TEST(NativeWindow, ASuperclassHandsUnhandledMessagesToTheBaseClassProcedure)
{
    EditSuperclass edit;
    HWND hwnd = edit.CreateNativeWindow(nullptr, L"", WS_POPUP, 0, 0, 0, 100, 24);
    ASSERT_NE(hwnd, nullptr);
    ::SetWindowTextW(hwnd, L"abc");
    wchar_t text[16] = {};
    ::GetWindowTextW(hwnd, text, 16);
    EXPECT_STREQ(text, L"abc");
    EXPECT_EQ(edit.setTextSeen, 1);
    // Here the object is found through a window property, whereas the plain window above keeps it
    // in GWLP_USERDATA.
    EXPECT_EQ(::GetPropW(hwnd, L"WndX"), static_cast<HANDLE>(&edit));
    ::DestroyWindow(hwnd);
    EXPECT_EQ(edit.GetWindowHandle(), nullptr);
}

TEST(NativeWindow, AnExceptionInAHandlerDoesNotLeaveTheWindowProcedure)
{
    PlainWindow w;
    ASSERT_NE(w.CreateNativeWindow(nullptr, L"plain", WS_POPUP, 0, 10, 10, 100, 80), nullptr);
    // A C++ exception must not travel through the system's frames that call a window procedure. It
    // is stopped on the way out, the sender gets 0, and the window lives on.
    EXPECT_EQ(::SendMessageW(w.GetWindowHandle(), kThrow, 0, 0), 0);
    EXPECT_TRUE(::IsWindow(w.GetWindowHandle()));
    ::DestroyWindow(w.GetWindowHandle());
}

// ---- Notification pump ------------------------------------------------------

namespace {

// Each handler writes a prefix of its own into calls, so a test can tell which map entry was
// chosen and in what order.
class PumpWindow : public CNotifyPump {
public:
    void OnAnyClick(tagTNotifyUI& msg) { calls.push_back(L"any:" + std::wstring(msg.pSender->GetName())); }
    void OnBtnClick(tagTNotifyUI& msg) { calls.push_back(L"btn:" + std::wstring(msg.pSender->GetName())); }
    // A params handler gets no tagTNotifyUI, only the two numbers, so it cannot ask for the
    // sender.
    void OnTimer(WPARAM wParam, LPARAM lParam)
    {
        calls.push_back(L"timer:" + std::to_wstring(wParam) + L"," + std::to_wstring(lParam));
    }
    std::vector<std::wstring> calls;

    SKINUI_DECLARE_NOTIFY_MAP()
};

// The entry with the empty name matches any control and stands before the one for "btn". The test
// can therefore show that a matching name wins over the order of the entries.
SKINUI_BEGIN_NOTIFY_MAP(PumpWindow, CNotifyPump)
    SKINUI_NOTIFY_ON(L"click", L"", &PumpWindow::OnAnyClick)
    SKINUI_NOTIFY_ON(L"click", L"btn", &PumpWindow::OnBtnClick)
    SKINUI_NOTIFY_PARAMS(L"timer", L"", &PumpWindow::OnTimer)
SKINUI_END_NOTIFY_MAP()

tagTNotifyUI Notification(LPCWSTR type, CControlUI* sender, WPARAM wParam = 0, LPARAM lParam = 0)
{
    // The sender is only pointed to, so the control must live for as long as the notification is
    // used.
    tagTNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    msg.wParam = wParam;
    msg.lParam = lParam;
    return msg;
}

}  // namespace

TEST(NotifyPump, ANamedEntryTakesItsControlAndTheAnyControlEntryTheOthers)
{
    PumpWindow pump;
    CControlUI btn;
    btn.SetName(L"btn");
    CControlUI other;
    other.SetName(L"other");
    tagTNotifyUI fromBtn = Notification(L"click", &btn);
    tagTNotifyUI fromOther = Notification(L"click", &other);
    pump.RouteNotify(fromBtn);
    pump.RouteNotify(fromOther);
    // Exactly two calls for two clicks: the named entry takes the click of "btn" instead of
    // sharing it with the any-control entry.
    ASSERT_EQ(pump.calls.size(), 2u);
    EXPECT_EQ(pump.calls[0], L"btn:btn");
    EXPECT_EQ(pump.calls[1], L"any:other");
}

TEST(NotifyPump, AParamsEntryReceivesTheNotificationsWParamAndLParam)
{
    PumpWindow pump;
    CControlUI c;
    tagTNotifyUI timer = Notification(L"timer", &c, 12, 34);
    // The return value tells whether an entry matched. Here 12 and 34 arrive as "timer:12,34".
    EXPECT_TRUE(pump.DispatchThroughMap(timer));
    tagTNotifyUI unknown = Notification(L"Click", &c);  // types are case-sensitive
    EXPECT_FALSE(pump.DispatchThroughMap(unknown));
    ASSERT_EQ(pump.calls.size(), 1u);
    EXPECT_EQ(pump.calls[0], L"timer:12,34");
}

TEST(NativeWindow, AnObjectDeletedBeforeItsWindowLeavesTheWindowUnbound)
{
    HWND hwnd = nullptr;
    {
        // The inner scope ends the object's life while its window still exists, the reverse of the
        // usual order.
        PlainWindow w;
        hwnd = w.CreateNativeWindow(nullptr, L"plain", WS_POPUP, 0, 10, 10, 100, 80);
        ASSERT_NE(hwnd, nullptr);
    }
    // With the slot at zero the window procedure finds no object. A pointer left behind would lead
    // the next message into freed memory.
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0);
    EXPECT_EQ(::SendMessageW(hwnd, kProbe, 0, 0), 0);  // reaches the default procedure
    EXPECT_TRUE(::DestroyWindow(hwnd));

    HWND raw = CreateRawWindow();
    {
        // The same for a window taken over: here the destructor has to undo the subclassing, since
        // the window goes on with its own procedure.
        PlainWindow taker;
        ASSERT_EQ(taker.AttachToHwnd(raw), raw);
    }
    EXPECT_EQ(::GetWindowLongPtrW(raw, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&RawProc));
    EXPECT_EQ(::SendMessageW(raw, kProbe, 0, 0), 4242);
    ::DestroyWindow(raw);
}

// An object that its window owns once it exists (deleted in OnFinalMessage), as the
// program's windows are. Its WM_CREATE may first make such a child, then refuse, as the
// system refuses a window it cannot make (seen under Wine on a loaded display).
class SelfOwnedWindow : public PlainWindow {
public:
    // The counter belongs to the test, because the objects are already deleted when it is read.
    SelfOwnedWindow(bool refuseCreate, int* finals) : m_refuseCreate(refuseCreate), m_finals(finals) {}
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // This comes before the call to PlainWindow, so a refused WM_CREATE is not in the list of
        // messages. The test looks for WM_NCCREATE instead.
        if (message == WM_CREATE && m_refuseCreate) {
            // The child is told not to refuse, so it comes to exist and makes no further child.
            child = new SelfOwnedWindow(false, m_finals);
            childHwnd = child->CreateNativeWindow(m_hWnd, L"child", WS_CHILD, 0, 0, 0, 10, 10);
            // Answering WM_CREATE with -1 makes the system destroy the window, with its child, and
            // return a null handle to the caller.
            return -1;
        }
        return PlainWindow::ProcessMessage(message, wParam, lParam);
    }
    void OnFinalMessage(HWND) override
    {
        // Counted first, since m_finals is itself a member. After the delete nothing of the object
        // may be touched, which is also why PlainWindow's version is not called.
        ++*m_finals;
        delete this;
    }

    SelfOwnedWindow* child = nullptr;
    HWND childHwnd = nullptr;

private:
    bool m_refuseCreate;
    int* m_finals;
};

// A creation that fails once the window met its object: no window came to exist, so the
// object is its maker's, who deletes it once (a second delete faults under the check).
// The child it made meanwhile did exist and went with it, by its own final message.
TEST(NativeWindow, AnObjectWhoseWindowCouldNotBeMadeIsLeftToItsMaker)
{
    // Set up before the first object is allocated, so that it can follow the whole life of both.
    UiTest::FreedMemoryCheck check;
    int finals = 0;
    auto* window = new SelfOwnedWindow(true, &finals);
    EXPECT_EQ(window->CreateNativeWindow(nullptr, L"refused", WS_POPUP, 0, 0, 0, 50, 50), nullptr);
    // The lines below read the object, so the test has to stop here if it is already gone.
    ASSERT_TRUE(UiTest::FreedMemoryCheck::IsLive(window)) << "the object deleted itself although no window was made";
    // Proves that the object was bound to the window before the refusal. Otherwise no final
    // message could have reached it and the test would show nothing.
    EXPECT_TRUE(SawMessage(*window, WM_NCCREATE));
    EXPECT_EQ(window->GetWindowHandle(), nullptr);
    ASSERT_NE(window->childHwnd, nullptr);
    EXPECT_TRUE(UiTest::FreedMemoryCheck::WasDeleted(window->child));
    EXPECT_FALSE(::IsWindow(window->childHwnd));
    EXPECT_EQ(finals, 1);  // the child's
    delete window;
    EXPECT_TRUE(UiTest::FreedMemoryCheck::WasDeleted(window));
}

// A window that refuses the first close it is asked for (a form with unsaved
// input, say) and closes on the second.
class RefusingWindow : public PlainWindow {
public:
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CLOSE && refusals > 0) {
            --refusals;
            // Posted, so it is handled only after this WM_CLOSE has returned and whatever the
            // caller does after a refusal is done.
            PostToWindow(kProbe);  // looks at the owner once the refusal is over
            // Returning without the base keeps the window alive, as it is the base's handling of
            // WM_CLOSE that destroys it.
            return 0;
        }
        return PlainWindow::ProcessMessage(message, wParam, lParam);
    }
    int refusals = 1;
};

TEST(NativeWindow, RunModalKeepsTheOwnerDisabledWhenTheWindowRefusesToClose)
{
    PlainWindow owner;
    ASSERT_NE(owner.CreateNativeWindow(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 200), nullptr);
    RefusingWindow dialog;
    ASSERT_NE(dialog.CreateNativeWindow(owner.GetWindowHandle(), L"dialog", WS_POPUP, 0, 20, 20, 100, 80), nullptr);
    bool ownerEnabledAfterRefusal = true;
    dialog.probe = [&] {
        // The refused close must not have enabled the owner: the dialog is still open and still
        // modal.
        ownerEnabledAfterRefusal = ::IsWindowEnabled(owner.GetWindowHandle()) != FALSE;
        dialog.RequestClose(7);
    };
    dialog.RequestClose(3);
    // The first request carried 3 and was refused, the second carried 7. The result is that of the
    // close which went through.
    EXPECT_EQ(dialog.RunModal(), 7u);
    EXPECT_FALSE(ownerEnabledAfterRefusal);
    EXPECT_TRUE(::IsWindowEnabled(owner.GetWindowHandle()));
    ::DestroyWindow(owner.GetWindowHandle());
}

// Box B run from inside box A's loop, both over the same owner: B found the owner
// disabled, so neither its close nor its end enables it while A still runs.
TEST(NativeWindow, RunModalInsideAnotherModalLoopLeavesTheOwnerDisabledUntilTheOuterEnds)
{
    PlainWindow owner;
    ASSERT_NE(owner.CreateNativeWindow(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 200), nullptr);
    HWND ownerHwnd = owner.GetWindowHandle();
    PlainWindow outer;
    ASSERT_NE(outer.CreateNativeWindow(ownerHwnd, L"outer", WS_POPUP, 0, 20, 20, 100, 80), nullptr);
    PlainWindow inner;
    ASSERT_NE(inner.CreateNativeWindow(ownerHwnd, L"inner", WS_POPUP, 0, 40, 40, 100, 80), nullptr);

    UINT innerCode = 0;
    // These three start as true, so each can become false only through a real look at the owner.
    bool enabledAtInnerClose = true;
    bool enabledAfterInner = true;
    bool enabledLaterInOuter = true;
    inner.probe = [&] { inner.RequestClose(4); };
    // Runs twice. The first visit runs the inner box to its end and posts another probe, the
    // second takes a last look at the owner and closes the outer box with 9.
    outer.probe = [&] {
        // The inner object's handle is null once its window is destroyed, and IsWindow says no to
        // null.
        if (!::IsWindow(inner.GetWindowHandle())) {  // second visit: after the inner box's messages
            enabledLaterInOuter = ::IsWindowEnabled(ownerHwnd) != FALSE;
            outer.RequestClose(9);
            return;
        }
        // Has to be in the queue before the inner loop starts, because nothing else would make the
        // inner box close.
        inner.PostToWindow(kProbe);
        innerCode = inner.RunModal();
        enabledAfterInner = ::IsWindowEnabled(ownerHwnd) != FALSE;
        // Goes through the queue so that the second look comes from the outer loop, after the
        // inner RunModal has fully unwound.
        outer.PostToWindow(kProbe);
    };
    // Looks at the owner while the inner box handles its close.
    HWND innerHwnd = inner.GetWindowHandle();
    // Lives on the test's stack, which outlasts the inner window, so the pointer given to the
    // subclass stays valid.
    std::pair<HWND, bool*> closeWatch(ownerHwnd, &enabledAtInnerClose);
    // The subclass added last is called first, so it sees WM_CLOSE before the inner window's own
    // handling.
    ASSERT_TRUE(::SetWindowSubclass(
        innerHwnd,
        [](HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR data) -> LRESULT {
            auto* seen = reinterpret_cast<std::pair<HWND, bool*>*>(data);
            // Looked at before the message is passed on, because by the time DefSubclassProc
            // returns the window may be destroyed.
            if (m == WM_CLOSE)
                *seen->second = ::IsWindowEnabled(seen->first) != FALSE;
            return ::DefSubclassProc(h, m, w, l);
        },
        1, reinterpret_cast<DWORD_PTR>(&closeWatch)));

    outer.PostToWindow(kProbe);
    EXPECT_EQ(outer.RunModal(), 9u);
    EXPECT_EQ(innerCode, 4u);
    EXPECT_FALSE(enabledAtInnerClose);
    EXPECT_FALSE(enabledAfterInner);
    EXPECT_FALSE(enabledLaterInOuter);
    EXPECT_TRUE(::IsWindowEnabled(ownerHwnd));
    ::DestroyWindow(ownerHwnd);
}

TEST(NativeWindow, WindowIconsAreFreedWithTheWindowAndWhenReplaced)
{
    PlainWindow w;
    ASSERT_NE(w.CreateNativeWindow(nullptr, L"icons", WS_POPUP, 0, 10, 10, 100, 80), nullptr);
    HWND hwnd = w.GetWindowHandle();
    // Only asks for the handle the window holds. The icon stays the window's and must not be
    // destroyed here.
    auto iconOf = [&](WPARAM which) {
        return reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, which, 0));
    };
    // GetIconInfo fails for a destroyed icon, which makes it a test of life. On success it hands
    // out new copies of the two bitmaps, which the caller has to delete.
    auto alive = [](HICON icon) {
        ICONINFO info = {};
        if (!icon || !::GetIconInfo(icon, &info))
            return false;
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
        return true;
    };
    w.SetWindowIcon(kTestIconId);  // the executable's own icon (no module instance set)
    HICON firstBig = iconOf(ICON_BIG);
    HICON firstSmall = iconOf(ICON_SMALL);
    ASSERT_TRUE(alive(firstBig));
    ASSERT_TRUE(alive(firstSmall));

    // The same resource again, yet the old handles must be given up for new ones.
    w.SetWindowIcon(kTestIconId);
    // Fetched while the window still exists, since afterwards there is nobody left to ask for
    // them.
    HICON big = iconOf(ICON_BIG);
    HICON small = iconOf(ICON_SMALL);
    ASSERT_TRUE(alive(big));
    EXPECT_FALSE(alive(firstBig)) << "a replaced icon stays allocated";
    EXPECT_FALSE(alive(firstSmall));

    ::DestroyWindow(hwnd);
    EXPECT_FALSE(alive(big)) << "the window's icons outlive it";
    EXPECT_FALSE(alive(small));
}
