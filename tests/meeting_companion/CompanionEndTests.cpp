// The end of a meeting, under the deleted-memory check (every object made in these
// cases gets pages of its own, taken away when it is deleted: a touch of a deleted
// companion, work panel or window ends the test at that touch). The ends: with the
// companion's windows in every state (the web window goes with the meeting window, the
// web dialog was closed by the user, the agenda window's modal loop runs inside the
// companion's own handler); with a meeting window the SDK keeps after the end and uses
// for the next meeting; on a meeting window without a content panel; with an SDK that
// refuses to remove the room's image; and ten meetings in a row.
#include <windows.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <set>
#include <thread>

#include "meeting/CountdownRemindUI.h"
#include "meeting/MeetingDialogUI.h"
#include "meeting/MeetingHintUI.h"
#include "meeting/OverrunBoxUI.h"
#include "meeting/MeetingWarp.h"
#include "meeting/WebWindow.h"
#include "sdk/MeetingApp.h"
#include "stand_ins/meeting_sdk/StandInControl.h"
#include "stand_ins/web_engine/NodeTestControl.h"
#include "tests/meeting_companion/CompanionFixture.h"
#include "tests/ui_harness/FreedMemoryCheck.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/ResourceCounts.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/WindowRef.h"

using namespace CompanionTest;
using UiTest::FreedMemoryCheck;

namespace {

// Windows that have told their end (ClosedEvent).
struct EndRecorder {
    std::set<const void*> gone;
    bool OnClosed(void* window)
    {
        gone.insert(window);
        return true;
    }
};

// A child window's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child)
{
    RECT rc = {};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

}  // namespace

class CompanionEndTest : public CompanionFixture {
protected:
    // Each thread of the fake back end's pool takes a socket handle of Wine's the first
    // time it serves (the page of a meeting): every thread serves before counting. One
    // request per thread, each reply held until all of them are held, so that no thread
    // can serve two of them.
    void WarmUpTheBackend()
    {
        fake_backend::Scenario held = fake_backend::Scenario::Raw("ok", 200, "text/plain");
        held.holdReply = true;
        backend->SetScenario("warm-up", held);
        const size_t threads = fake_backend::FakeBackend::WorkerThreads();
        const size_t before = backend->ReplyHoldsReached("warm-up");
        std::vector<std::thread> clients;
        for (size_t i = 0; i < threads; ++i) {
            clients.emplace_back([] {
                httplib::Client client("127.0.0.1", backend->Port());
                client.set_read_timeout(120, 0);  // the hold lasts until every thread has one
                client.Get("/velmora/warm-up");
            });
        }
        const bool allHeld = backend->WaitForReplyHeld("warm-up", before + threads, 60000);
        backend->ReleaseHolds();
        for (std::thread& client : clients)
            client.join();
        ASSERT_TRUE(allHeld) << backend->ReplyHoldsReached("warm-up") - before << " of " << threads
                             << " threads of the back end held a reply";
    }

    // The threads runtime linked into the web engine (node.dll) opens an event, kept for
    // the life of the process, the first time two of its threads start or end at the
    // same moment, which two page loads' fetch threads reach at a meeting of their own
    // (on a loaded machine, now and then after the fifth): many at once, until a round
    // adds no handle.
    static void WarmUpTheWebEngineThreads()
    {
        HMODULE node = ::LoadLibraryW(L"node.dll");  // kept: the meetings use the same module
        ASSERT_NE(node, nullptr);
        auto startAtOnce = reinterpret_cast<nodeTestStartThreadsAtOnce_fn>(
            reinterpret_cast<void*>(::GetProcAddress(node, "nodeTestStartThreadsAtOnce")));
        ASSERT_NE(startAtOnce, nullptr);
        for (int round = 0; round < 5; ++round) {
            const int before = UiTest::KernelHandleCount();
            startAtOnce(32);
            if (round > 0 && UiTest::KernelHandleCount() == before)
                break;
        }
    }

    // Wine keeps every device context of its window DC cache it ever made (with a region
    // and an object of its own), making one whenever more are in use at once than ever
    // before, which a meeting's paints reach at a moment of their own: sixty-four in use
    // at once first, so that the cache no longer grows while counting.
    static void WarmUpTheDcCache()
    {
        std::vector<HWND> windows;
        std::vector<HDC> dcs;
        for (int i = 0; i < 64; ++i) {
            HWND hwnd = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
            windows.push_back(hwnd);
            dcs.push_back(::GetDC(hwnd));
        }
        for (size_t i = 0; i < windows.size(); ++i) {
            ::ReleaseDC(windows[i], dcs[i]);
            ::DestroyWindow(windows[i]);
        }
    }

    FreedMemoryCheck check;  // on before the fixture's set-up, so that the meeting's objects are checked
    EndRecorder recorder;
};

TEST_F(CompanionEndTest, MeetingEndsWithTheWebWindowAClosedDialogAndAnOpenAgenda)
{
    ASSERT_NE(Enter(PageUrl()), nullptr);
    WebWindow* web = warp->GetWebWindow();
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(FreedMemoryCheck::IsLive(warp));
    ASSERT_TRUE(FreedMemoryCheck::IsLive(web));
    web->ClosedEvent += MakeDelegate(&recorder, &EndRecorder::OnClosed);

    // The page opens a dialog; the user closes it; the page then closes and opens again.
    ASSERT_EQ(PageCommand("openDialog", "{\"appUrl\":\"about:blank\",\"width\":300,\"height\":200}"), 0);
    WebWindow* dialog = warp->GetDialogWindow();
    ASSERT_NE(dialog, nullptr);
    dialog->ClosedEvent += MakeDelegate(&recorder, &EndRecorder::OnClosed);
    ::PostMessageW(dialog->GetWindowHandle(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(Pump([&] { return recorder.gone.count(dialog) == 1; }));
    EXPECT_EQ(warp->GetDialogWindow(), nullptr);
    EXPECT_EQ(PageCommand("closeDialog", "{}"), 0);
    ASSERT_EQ(PageCommand("openDialog", "{\"appUrl\":\"about:blank\"}"), 0);
    WebWindow* second = warp->GetDialogWindow();
    ASSERT_NE(second, nullptr);
    second->ClosedEvent += MakeDelegate(&recorder, &EndRecorder::OnClosed);
    ::DestroyWindow(second->GetWindowHandle());  // gone at once, as when its page closes it
    ASSERT_EQ(recorder.gone.count(second), 1u);
    EXPECT_EQ(PageCommand("closeDialog", "{}"), 0);

    // The agenda reply arrives on a worker; its window runs modally on this thread, and
    // the meeting ends while it runs.
    room->getAgendaInfo().selectorEnabled = true;
    MeetingWarp* ending = warp;
    UiTest::ScriptedStep endMeeting(
        [&] {
            HWND agenda = ::FindWindowW(nullptr, L"Agenda");
            return agenda && ::IsWindowVisible(agenda);
        },
        [&] { StandIn_EndMeeting(2); }, 10000);
    std::thread([] { room->agendaResultEvent.Fire(nullptr); }).join();
    ASSERT_TRUE(Pump([&] { return endMeeting.Ran() && !CompanionAlive(); }));
    ASSERT_TRUE(Settle());
    warp = nullptr;

    EXPECT_EQ(recorder.gone.count(web), 1u);  // the web window went with the meeting window
    for (const void* object : {static_cast<const void*>(ending), static_cast<const void*>(web),
                               static_cast<const void*>(dialog), static_cast<const void*>(second)})
        EXPECT_TRUE(FreedMemoryCheck::WasDeleted(object));
    EXPECT_EQ(::FindWindowW(nullptr, L"Agenda"), nullptr);
    EXPECT_EQ(check.UncheckedBlocks(), 0u);
}

// A vendor SDK may keep its meeting window after the meeting, and show it again for the
// next one. The companion ends when the end is reported, lets go of the window (which
// keeps its own data, timers and messages) and a second companion takes it over. Each
// meeting lays the content panel and its control bar out alike beside the page: the end
// gives the panel back the place the SDK gave it, so the next work panel does not shift
// it a second time. A third meeting shows that nothing adds up.
TEST_F(CompanionEndTest, AMeetingWindowThatOutlivesTheEndServesTheNextMeetingToo)
{
    StandIn_Set("KeepMeetingWindow", 1);
    HWND kept = nullptr;
    RECT sdkPlace = {};     // the panel as the SDK lays it out: the whole client area
    RECT firstPanel = {};   // the panel and its control bar in the first meeting
    RECT firstBar = {};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NE(Enter(PageUrl()), nullptr);
        if (round == 0)
            kept = meeting;
        EXPECT_EQ(meeting, kept);
        MeetingWarp* companion = warp;
        WorkPanel* panel = warp->GetWorkPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->IsAttached());
        wchar_t title[32] = {};
        ::GetWindowTextW(meeting, title, 32);
        EXPECT_STREQ(title, MeetingWarp::kAppTitle);

        HWND content = StandIn_ContentPanel();
        ASSERT_NE(content, nullptr);
        ASSERT_NE(warp->GetControlPanel(), nullptr);
        ASSERT_TRUE(Pump([&] { return ::IsWindowVisible(warp->GetWebWindow()->GetWindowHandle()) != FALSE; }));
        ASSERT_TRUE(Settle());
        const RECT panelNow = ChildRect(content);
        const RECT barNow = ChildRect(warp->GetControlPanel());
        RECT client = {};
        ::GetClientRect(meeting, &client);
        if (round == 0) {
            sdkPlace = client;
            firstPanel = panelNow;
            firstBar = barNow;
            // The page's width at the left, the rest for the meeting.
            EXPECT_EQ(firstPanel.left, warp->GetWebPanelWidth()) << RectText(firstPanel);
            EXPECT_EQ(firstPanel.right, client.right) << RectText(firstPanel);
        } else {
            EXPECT_EQ(RectText(panelNow), RectText(firstPanel)) << "the content panel moved between meetings";
            EXPECT_EQ(RectText(barNow), RectText(firstBar)) << "the control bar moved between meetings";
        }
        if (round == 1) {
            ::RedrawWindow(meeting, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            RECT onScreen = {};
            ::GetWindowRect(meeting, &onScreen);
            SaveScreenPicture(L"kept_meeting_window_second_meeting", onScreen);
        }

        EndMeeting();
        ASSERT_FALSE(CompanionAlive()) << "the companion did not end with the meeting";
        EXPECT_TRUE(FreedMemoryCheck::WasDeleted(companion));
        EXPECT_TRUE(FreedMemoryCheck::WasDeleted(panel));
        ASSERT_TRUE(::IsWindow(kept));
        EXPECT_EQ(::GetWindowLongPtrW(kept, GWLP_USERDATA), StandIn_WindowData(kept));
        EXPECT_EQ(::GetWindowLongPtrW(content, GWLP_USERDATA), StandIn_WindowData(content));
        // Back where the SDK put it.
        EXPECT_EQ(RectText(ChildRect(content)), RectText(sdkPlace));
        // The window's own life goes on without a companion.
        const int ticks = StandIn_MeetingWindowTimerTicks(42);
        EXPECT_TRUE(Pump([&] { return StandIn_MeetingWindowTimerTicks(42) >= ticks + 3; }));
    }
}

// The agenda selector runs modally over a meeting window the SDK keeps, and the meeting
// ends meanwhile: the end closes the agenda, and the kept window is left enabled for the
// next meeting.
TEST_F(CompanionEndTest, AnAgendaOpenAtTheEndOfAMeetingInAKeptWindowGoesWithTheMeeting)
{
    StandIn_Set("KeepMeetingWindow", 1);
    ASSERT_NE(Enter(PageUrl()), nullptr);
    const HWND kept = meeting;
    room->getAgendaInfo().selectorEnabled = true;
    UiTest::ScriptedStep endMeeting(
        [&] {
            HWND agenda = ::FindWindowW(L"Agenda", nullptr);
            return agenda && ::IsWindowVisible(agenda);
        },
        [&] { StandIn_EndMeeting(2); }, 10000);
    // Looked at a moment after the companion's end, still inside the agenda's loop
    // should it run on; then the agenda is closed as a person would, so that it ends.
    bool agendaLeft = true;
    bool keptEnabled = false;
    DWORD endSeen = 0;
    UiTest::ScriptedStep look(
        [&] {
            if (CompanionAlive() || !endMeeting.Ran())
                return false;
            if (!endSeen)
                endSeen = ::GetTickCount();
            return ::GetTickCount() - endSeen >= 300;
        },
        [&] {
            const HWND agenda = ::FindWindowW(L"Agenda", nullptr);
            agendaLeft = agenda != nullptr;
            keptEnabled = ::IsWindowEnabled(kept) != FALSE;
            if (agenda)
                ::PostMessageW(agenda, WM_CLOSE, 0, 0);
        },
        15000);
    std::thread([] { room->agendaResultEvent.Fire(nullptr); }).join();
    ASSERT_TRUE(Pump([&] { return look.Ran(); }, 20000));
    warp = nullptr;
    EXPECT_FALSE(agendaLeft) << "the agenda window outlived the meeting";
    EXPECT_TRUE(keptEnabled) << "the kept meeting window stayed disabled";
    ASSERT_TRUE(Pump([] { return ::FindWindowW(L"Agenda", nullptr) == nullptr; }));
    EXPECT_TRUE(::IsWindowEnabled(kept));
    EXPECT_EQ(check.UncheckedBlocks(), 0u);

    // The next meeting in that window starts as the first did.
    ASSERT_NE(Enter(PageUrl()), nullptr);
    EXPECT_EQ(meeting, kept);
    EXPECT_TRUE(::IsWindowEnabled(meeting));
}

// The top-level windows of this thread that are visible now.
std::set<HWND> VisibleWindowsOfThisThread()
{
    std::set<HWND> windows;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM list) {
            if (::IsWindowVisible(hwnd))
                reinterpret_cast<std::set<HWND>*>(list)->insert(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::string Describe(HWND hwnd)
{
    wchar_t cls[64] = {}, title[64] = {};
    ::GetClassNameW(hwnd, cls, 64);
    ::GetWindowTextW(hwnd, title, 64);
    return WideToUtf8(cls) + " \"" + WideToUtf8(title) + "\"";
}

// The login window ends the companion when the SDK reports the end, and tells the user
// about the end in the same handler (a box): nothing of the companion is on the screen
// by then, neither its pop-ups (the welcome banner, the page's hint with its shadow and
// dialog, the reminder and the time-out box) nor what stays on a meeting window the SDK
// keeps.
TEST_F(CompanionEndTest, NothingOfTheCompanionIsOnTheScreenOnceItsEndReturns)
{
    StandIn_Set("KeepMeetingWindow", 1);
    const std::set<HWND> before = VisibleWindowsOfThisThread();
    ASSERT_NE(Enter(PageUrl()), nullptr);
    ASSERT_EQ(PageCommand("openHint", "{\"title\":\"提示\",\"content\":\"请准备发言\",\"seconds\":120}"), 0);
    ASSERT_EQ(PageCommand("openDialog", "{\"appUrl\":\"about:blank\",\"width\":300,\"height\":200}"), 0);
    room->getRoomSettings().remindTime = 2;
    overlayVisible = true;
    warp->ResetCountdownTime(120);  // the remind minute passes: the reminder banner
    warp->ResetCountdownTime(0);    // the count's end passes: the time-out box
    ASSERT_NE(warp->GetHintWindow(), nullptr);
    ASSERT_NE(warp->GetDialogWindow(), nullptr);
    ASSERT_NE(warp->Countdown().RemindWindow(), nullptr);
    ASSERT_NE(warp->Countdown().OverrunBox(), nullptr);
    const HWND popups[] = {warp->GetHintWindow()->GetWindowHandle(), warp->GetDialogWindow()->GetWindowHandle(),
                           warp->Countdown().RemindWindow()->GetWindowHandle(),
                           warp->Countdown().OverrunBox()->GetWindowHandle()};
    ASSERT_TRUE(Pump([&] {
        for (HWND popup : popups) {
            if (!::IsWindowVisible(popup))
                return false;
        }
        return true;
    }));
    // The companion's windows: what shows now and did not before, but the SDK's.
    std::set<HWND> companion;
    for (HWND hwnd : VisibleWindowsOfThisThread()) {
        if (!before.count(hwnd) && hwnd != meeting && hwnd != StandIn_ControlBar())
            companion.insert(hwnd);
    }
    ASSERT_GE(companion.size(), 5u) << "the banner and the four pop-ups";

    // The login window's handler: it ends the companion and shows its box at once.
    struct LoginWindowAtTheEnd {
        MeetingWarp* companion;
        const std::set<HWND>* windows;
        std::vector<std::string> shown;
        bool ended = false;
        bool OnEnded(void*)
        {
            ended = true;
            companion->EndCompanion();
            for (HWND hwnd : *windows) {
                if (::IsWindow(hwnd) && ::IsWindowVisible(hwnd))
                    shown.push_back(Describe(hwnd));
            }
            return true;
        }
    } login{warp, &companion, {}};
    MeetingApp* app = MeetingApp::GetInstance();
    app->MeetingEndedEvent += MakeDelegate(&login, &LoginWindowAtTheEnd::OnEnded);
    StandIn_EndMeeting(2);
    const bool reported = Pump([&] { return login.ended; });
    app->MeetingEndedEvent -= MakeDelegate(&login, &LoginWindowAtTheEnd::OnEnded);
    ASSERT_TRUE(reported) << "the end was not reported";
    std::string listed;
    for (const std::string& window : login.shown)
        listed += "\n  " + window;
    EXPECT_TRUE(login.shown.empty()) << "still on the screen as the end returned:" << listed;
    ASSERT_FALSE(CompanionAlive());
    warp = nullptr;
    // Their closes follow: the windows go.
    EXPECT_TRUE(Pump([&] {
        for (HWND hwnd : companion) {
            if (::IsWindow(hwnd))
                return false;
        }
        return true;
    }));
}

// Without "ContentLeftPanel" the work panel has nothing to attach to; it is freed at the
// end all the same.
TEST_F(CompanionEndTest, AWorkPanelWithoutAContentPanelIsFreedAtTheEnd)
{
    StandIn_Set("NoContentPanel", 1);
    ASSERT_NE(Enter(""), nullptr);
    EXPECT_EQ(warp->GetContentLeftPanel(), nullptr);
    WorkPanel* panel = warp->GetWorkPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->IsAttached());
    EndMeeting();
    EXPECT_TRUE(FreedMemoryCheck::WasDeleted(panel));
}

// The SDK refuses to remove the room's image: the end goes on past it.
TEST_F(CompanionEndTest, TheEndCompletesWhenTheSdkRefusesToRemoveTheRoomImage)
{
    const std::string url = backend->BackendBase() + "images/room-refused.jpg";
    const std::string path = SeedRoomImage(url, Utility::getVirtualBgDirUtf8());
    ASSERT_NE(Enter(""), nullptr);
    StandIn_FireUserVideoStatus(static_cast<unsigned int>(std::stoul(MeetingApp::GetInstance()->GetSelfUserId())), 0);
    ASSERT_TRUE(Pump([&] { return warp->IsVbgApplied(); }));
    const int entries = StandIn_BackgroundCount();
    StandIn_Set("RefuseRemovals", 1);
    ClearCalls();
    MeetingWarp* ending = warp;
    EndMeeting();
    EXPECT_FALSE(CompanionAlive());
    EXPECT_TRUE(FreedMemoryCheck::WasDeleted(ending));
    EXPECT_EQ(CallsOf("vb.8(").size(), 1u);  // asked once, refused, and left
    EXPECT_EQ(StandIn_BackgroundCount(), entries);
}

// Ten real meetings in a row through the companion, each with its page, a share with the
// countdown, a hint and a web dialog. Nothing of a meeting outlives it: no companion and
// no work panel is alive after any of them, and the windows, GDI objects and kernel
// handles after the tenth are those after the fifth. Both are counted once the meeting's
// end has settled: every thread the meeting started (its requests, its page loads) has
// ended, with whatever it held.
TEST_F(CompanionEndTest, TenMeetingsLeaveTheSameCountsAfterTheTenthAsAfterTheFifth)
{
    ASSERT_NO_FATAL_FAILURE(WarmUpTheBackend());
    WarmUpTheDcCache();
    WarmUpTheWebEngineThreads();
    std::vector<const void*> companions;
    std::vector<const void*> panels;
    auto liveOf = [](const std::vector<const void*>& objects) {
        int live = 0;
        for (const void* object : objects)
            live += FreedMemoryCheck::IsLive(object) ? 1 : 0;
        return live;
    };
    UiTest::ResourceCounts afterFifth, afterTenth;
    std::vector<HANDLE> handlesAfterFifth;
    std::vector<HGDIOBJ> gdiAfterFifth;
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        const std::vector<UiTest::ThreadMark> threadsBefore = UiTest::ThreadsOfThisProcess();
        ASSERT_NE(Enter(PageUrl()), nullptr);
        companions.push_back(warp);
        panels.push_back(warp->GetWorkPanel());
        StandIn_StartShare(true);
        ASSERT_TRUE(Pump([&] { return warp->GetRemaining() >= 0; }));
        ASSERT_EQ(PageCommand("openHint", "{\"title\":\"t\",\"content\":\"c\",\"seconds\":60}"), 0);
        // A page that loads: a dialog whose page fails counts towards its reconnect box.
        ASSERT_EQ(PageCommand("openDialog", "{\"appUrl\":\"" + PageUrl() + "\"}"), 0);
        EndMeeting();
        ASSERT_FALSE(CompanionAlive());
        // Everything the companion closed is gone (its small windows free themselves).
        ASSERT_TRUE(Pump([&] { return WindowLifetime::LiveCount() == 0; })) << WindowLifetime::LiveCount();
        EXPECT_EQ(liveOf(companions), 0);
        EXPECT_EQ(liveOf(panels), 0);
        if (round == 5 || round == 10) {
            std::vector<UiTest::ThreadMark> running;
            ASSERT_TRUE(Pump([&] {
                running = UiTest::ThreadsStartedSince(threadsBefore);
                return running.empty();
            }, 60000)) << running.size() << " thread(s) the meeting started still run, the first " << running[0].id;
            (round == 5 ? afterFifth : afterTenth) = UiTest::CountResources();
        }
        if (round == 5) {
            handlesAfterFifth = UiTest::KernelHandlesInUse();
            gdiAfterFifth = UiTest::GdiObjectsInUse();
        }
    }
    // A thread of the process's own (the fake back end's pool, the kernel's workers) may
    // hold a handle for a moment at either count: the tenth's is taken again until it
    // equals the fifth's; when it does not, nothing may be there that was not after the
    // fifth (a leak's handles and objects are new ones) and no count may be above it.
    auto equal = [&] {
        return afterTenth.windows == afterFifth.windows && afterTenth.gdiObjects == afterFifth.gdiObjects &&
               afterTenth.kernelHandles == afterFifth.kernelHandles;
    };
    if (!Pump([&] { return equal() || (afterTenth = UiTest::CountResources(), equal()); }, 60000)) {
        auto newSince = [](const auto& before, const auto& now) {
            size_t added = 0;
            for (const auto& item : now)
                added += std::find(before.begin(), before.end(), item) == before.end() ? 1 : 0;
            return added;
        };
        const std::string counts = "after the fifth: " + afterFifth.ToString() + "; after the tenth: " +
                                   afterTenth.ToString() + "\nkernel handles since the fifth: " +
                                   UiTest::DescribeNewKernelHandles(handlesAfterFifth) +
                                   "\nGDI objects since the fifth: " + UiTest::DescribeNewGdiObjects(gdiAfterFifth);
        EXPECT_EQ(newSince(handlesAfterFifth, UiTest::KernelHandlesInUse()), 0u) << counts;
        EXPECT_EQ(newSince(gdiAfterFifth, UiTest::GdiObjectsInUse()), 0u) << counts;
        EXPECT_LE(afterTenth.kernelHandles, afterFifth.kernelHandles) << counts;
        EXPECT_LE(afterTenth.gdiObjects, afterFifth.gdiObjects) << counts;
        EXPECT_LE(afterTenth.windows, afterFifth.windows) << counts;
    }
    EXPECT_EQ(check.UncheckedBlocks(), 0u);
}
