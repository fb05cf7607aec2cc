// The countdown overlay's life beside the real Brisvane.exe, with the real Tallowick.exe,
// the stand-in meeting SDK and the fake back end: an overlay whose threads are stopped
// never holds the program (its window answers, its close ends it), an overlay window
// with nothing behind its pipe costs the program's UI thread only a small part of its
// time, and each meeting's overlay follows that meeting's settings. The shares are the
// user's own, started and stopped in the program by the stand-in's controls.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/program/ThreadStop.h"
#include "tests/road/OverlayProgramTest.h"
#include "tests/road/RoadDriver.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/ui_harness/RowName.h"

namespace {

using namespace Road;

const wchar_t kLink[] = L"velmora://num=861234567&name=Ada&psw=pw-7Q/";
constexpr uint32_t kRemindFrame = 0xFFA502;
constexpr uint32_t kOvertimeFrame = 0xFF4757;

// Pings a window of the program's UI thread (WM_NULL, answered within 2 s or not at all)
// every `periodMs` on a thread of its own, and adds up how long the thread did not
// answer: the time of every ping that took longer than a busy machine's answer.
class UiPinger {
public:
    UiPinger(HWND window, int periodMs) : m_window(window)
    {
        m_thread = std::thread([this, periodMs] {
            while (!m_stop) {
                const ULONGLONG sent = GetTickCount64();
                DWORD_PTR result = 0;
                const bool answered =
                    SendMessageTimeoutW(m_window, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result) != 0 || !IsWindow(m_window);
                const ULONGLONG took = GetTickCount64() - sent;
                if (!answered)
                    ++m_unanswered;
                if (took > m_longest)
                    m_longest = took;
                if (took > kAnswerMs)
                    m_stuckMs += took;
                Sleep(periodMs);
            }
        });
        m_begin = GetTickCount64();
    }
    ~UiPinger() { Stop(); }
    void Stop()
    {
        if (!m_thread.joinable())
            return;
        m_stop = true;
        m_thread.join();
        m_end = GetTickCount64();
    }
    int Unanswered() const { return m_unanswered; }
    ULONGLONG Longest() const { return m_longest; }
    // The share of the time the thread did not answer (after Stop).
    double StuckShare() const
    {
        return m_end > m_begin ? static_cast<double>(m_stuckMs) / static_cast<double>(m_end - m_begin) : 0.0;
    }

private:
    static constexpr ULONGLONG kAnswerMs = 50;
    HWND m_window;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_unanswered{0};
    std::atomic<ULONGLONG> m_longest{0};
    std::atomic<ULONGLONG> m_stuckMs{0};
    ULONGLONG m_begin = 0;
    ULONGLONG m_end = 0;
};

// Whether the overlay shows and its frame (anywhere in it: the frame is a few pixels
// wide at the meeting's scale) has this colour; the digits are white on black.
bool OverlayFrameIs(uint32_t colour)
{
    const HWND overlay = OverlayWindow();
    if (!overlay || !IsWindowVisible(overlay))
        return false;
    RECT rc = {};
    GetClientRect(overlay, &rc);
    MapWindowPoints(overlay, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    const UiTest::Pixels px = UiTest::CaptureScreen(rc);
    return !px.Empty() && px.CountNear(RECT{0, 0, px.Width(), px.Height()}, colour, 8) > 0;
}

void EndProcess(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (!process)
        return;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
}

class OverlayLife : public OverlayProgramTest {
protected:
    OverlayLife() : OverlayProgramTest(L"overlay_life") {}
    void PrepareFakes() override
    {
        fakes->backend.ClearScenarios();
        fakes->Start();  // its update answer again
    }
    void TearDown() override
    {
        OverlayProgramTest::TearDown();
        fakes->backend.ClearScenarios();
    }

    // The program in the meeting of the link, its overlay started and listening.
    HWND JoinWithAnOverlay()
    {
        program = StartBrisvane(*appData, "", kLink);
        const HWND meeting = WaitForMeeting(*program);
        EXPECT_NE(meeting, nullptr) << Log();
        EXPECT_TRUE(WaitFor([] { return OverlayWindow() && OverlayListens(); }, kWaitMs)) << "no overlay listens";
        return meeting;
    }
    // Meeting settings of the next sign-in: speaker time 0 (the count starts at 00:00),
    // the reminder and the overtime mode as given.
    void NextSignIn(int remindMinutes, int overtime)
    {
        fakes->backend.SetScenario("api/meeting/login", fake_backend::Scenario::Patch(
            {{"countdown", 0}, {"remindTime", remindMinutes}, {"isOpenMinusCountdown", overtime}}));
    }
};

struct StopKind {
    const char* row;  // the row's name
    const char* name;
    bool spareWindowThread;  // the thread that owns the overlay's window runs on
};
const StopKind kStops[] = {{"EveryThread", "every thread stopped", false},
                           {"EveryThreadButTheWindows", "every thread but the window's stopped", true}};

void PrintTo(const StopKind& stop, std::ostream* out)
{
    *out << stop.name;
}

// One row per kind of stop, each a program run of its own.
class AShareWhileTheOverlayIsStopped : public OverlayLife, public testing::WithParamInterface<StopKind> {};
class AProgramClosedWhileTheOverlayIsStopped : public OverlayLife, public testing::WithParamInterface<StopKind> {};

// An own share that starts while the overlay's threads are stopped: the program's
// window answers throughout; once the overlay runs again it shows the share and hides
// at its end.
TEST_P(AShareWhileTheOverlayIsStopped, NeverHoldsTheProgram)
{
    const StopKind& stop = GetParam();
    const HWND meeting = JoinWithAnOverlay();
    ASSERT_FALSE(HasFatalFailure());
    DWORD pid = 0;
    const DWORD windowThread = GetWindowThreadProcessId(OverlayWindow(), &pid);
    {
        ThreadStop stopped(pid, stop.spareWindowThread ? windowThread : 0);
        ASSERT_GT(stopped.Count(), 0u);
        UiPinger pinger(meeting, 100);
        ASSERT_TRUE(StartOwnShare(*program));
        // The share's start is on its way to the overlay (the program logs its
        // handler first); the program is watched a while longer.
        EXPECT_TRUE(WaitFor([&] { return Log().find("onShareContentNotification") != std::string::npos; },
                            kWaitMs));
        Sleep(3000);
        pinger.Stop();
        EXPECT_EQ(pinger.Unanswered(), 0) << "the meeting window did not answer within 2 s (longest "
                                          << pinger.Longest() << " ms)";
        EXPECT_FALSE(OverlayShown());
    }
    EXPECT_TRUE(WaitFor(OverlayShown, kWaitMs)) << "the overlay did not show the share once it ran again\n"
                                                << Log();
    ASSERT_TRUE(StopShare(*program));
    EXPECT_TRUE(WaitFor([] { return !OverlayShown(); }, kWaitMs)) << "the overlay still shows after the share";
    // The overlay follows the next share as well.
    ASSERT_TRUE(StartOwnShare(*program));
    EXPECT_TRUE(WaitFor(OverlayShown, kWaitMs)) << "the next share did not show the overlay";
    ASSERT_TRUE(StopShare(*program));
    EXPECT_TRUE(WaitFor([] { return !OverlayShown(); }, kWaitMs));
    EXPECT_EQ(program->CloseAndWait(), 0u) << Log();
    program.reset();  // and the overlay ends without its warning
}

INSTANTIATE_TEST_SUITE_P(OverlayLife, AShareWhileTheOverlayIsStopped, testing::ValuesIn(kStops), UiTest::RowName());

// The program closed during a share while the overlay's threads are stopped ends all
// the same; the stopped overlay is then ended here (a warning from it, once it ran
// again, would be its due).
TEST_P(AProgramClosedWhileTheOverlayIsStopped, Ends)
{
    const StopKind& stop = GetParam();
    JoinWithAnOverlay();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(StartOwnShare(*program));
    ASSERT_TRUE(WaitFor(OverlayShown, kWaitMs)) << Log();
    DWORD pid = 0;
    const DWORD windowThread = GetWindowThreadProcessId(OverlayWindow(), &pid);
    ThreadStop stopped(pid, stop.spareWindowThread ? windowThread : 0);
    ASSERT_GT(stopped.Count(), 0u);
    const HWND login = program->FindWindowOf(nullptr, kLoginTitle);
    ASSERT_NE(login, nullptr);
    PostMessageW(login, WM_CLOSE, 0, 0);
    const DWORD code = program->WaitForExit(20000);
    EXPECT_EQ(code, 0u) << "the program did not end within 20 s\n" << Log();
    EndProcess(pid);
    stopped.Resume();
    program.reset();
}

INSTANTIATE_TEST_SUITE_P(OverlayLife, AProgramClosedWhileTheOverlayIsStopped, testing::ValuesIn(kStops), UiTest::RowName());

// An overlay window with no pipe behind it (made here, so that the program starts no
// overlay of its own) during a 10 s share: the program's UI thread, pinged every 10 ms,
// does not answer for less than a fifth of that time more than in 10 s without a share.
TEST_F(OverlayLife, AnOverlayThatDoesNotListenCostsTheProgramLittle)
{
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> done{false};
    std::thread owner([&] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kOverlayClass;
        RegisterClassW(&wc);
        HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kOverlayClass, L"倒计时", WS_POPUP | WS_VISIBLE,
                                    1700, 900, 170, 60, nullptr, nullptr, wc.hInstance, nullptr);
        window = hwnd;
        while (!done) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        DestroyWindow(hwnd);
    });
    struct Joiner {
        std::atomic<bool>& done;
        std::thread& owner;
        ~Joiner()
        {
            done = true;
            owner.join();
        }
    } joiner{done, owner};
    ASSERT_TRUE(WaitFor([&] { return window.load() != nullptr; }, 10000));
    ASSERT_FALSE(OverlayListens());

    program = StartBrisvane(*appData, "", kLink);
    const HWND meeting = WaitForMeeting(*program);
    ASSERT_NE(meeting, nullptr) << Log();
    Sleep(1000);  // the overlay's launcher has looked and found the window
    ASSERT_FALSE(ProcessRunning(L"Tallowick.exe"));
    ASSERT_FALSE(OverlayListens());

    // What the machine costs the thread without a share (a busy machine answers late as
    // well): the share may add less than a fifth of its time to that.
    UiPinger before(meeting, 10);
    Sleep(10000);
    before.Stop();
    UiPinger pinger(meeting, 10);
    ASSERT_TRUE(StartOwnShare(*program));
    Sleep(10000);
    pinger.Stop();
    ASSERT_TRUE(StopShare(*program));
    EXPECT_LT(pinger.StuckShare() - before.StuckShare(), 0.20)
        << "the UI thread did not answer for " << pinger.StuckShare() * 100.0 << " % of a 10 s share (longest ping "
        << pinger.Longest() << " ms), against " << before.StuckShare() * 100.0
        << " % of 10 s before the share (longest ping " << before.Longest() << " ms)";
    std::printf("the UI thread did not answer for %.1f %% of a 10 s share (longest ping %llu ms), %.1f %% before it\n",
                pinger.StuckShare() * 100.0, static_cast<unsigned long long>(pinger.Longest()),
                before.StuckShare() * 100.0);
    EXPECT_EQ(program->CloseAndWait(), 0u) << Log();
    program.reset();
}

// Two meetings in one run with different settings: each meeting's overlay counts by its
// own. The first counts on below zero (its frame blinks red); the second is an overlay
// started for it (the first's has ended, so it is not the one that serves), in the
// reminder's colour. In the first, a share stopped and started again shows the overlay
// again.
TEST_F(OverlayLife, EachMeetingsOverlayFollowsThatMeetingsSettings)
{
    NextSignIn(0, 1);
    const HWND first = JoinWithAnOverlay();
    ASSERT_FALSE(HasFatalFailure());
    // Held open, the first meeting's overlay process keeps its id to itself: whether it
    // still runs is then known for certain, not sampled.
    DWORD firstOverlayPid = 0;
    GetWindowThreadProcessId(OverlayWindow(), &firstOverlayPid);
    const std::unique_ptr<void, decltype(&CloseHandle)> firstOverlay(OpenProcess(SYNCHRONIZE, FALSE, firstOverlayPid),
                                                                   &CloseHandle);
    ASSERT_NE(firstOverlay.get(), nullptr);
    ASSERT_TRUE(StartOwnShare(*program));
    ASSERT_TRUE(WaitFor(OverlayShown, kWaitMs)) << Log();
    ASSERT_TRUE(StopShare(*program));
    ASSERT_TRUE(WaitFor([] { return !OverlayShown(); }, kWaitMs));
    ASSERT_TRUE(StartOwnShare(*program));
    EXPECT_TRUE(WaitFor(OverlayShown, kWaitMs)) << "the share started again did not show the overlay";
    EXPECT_TRUE(WaitFor([] { return OverlayFrameIs(kOvertimeFrame); }, kWaitMs))
        << "the first meeting's overlay does not count on below zero";
    ASSERT_TRUE(StopShare(*program));
    ASSERT_TRUE(WaitFor([] { return !OverlayShown(); }, kWaitMs));

    PostMessageW(first, WM_CLOSE, 0, 0);
    ASSERT_NE(WaitForLoginBack(*program), nullptr) << Log();
    // The first meeting's overlay ends with it (should it not, the next overlay has to
    // take its place).
    WaitFor([] { return !ProcessRunning(L"Tallowick.exe"); }, 10000);
    NextSignIn(2, 0);
    ASSERT_TRUE(JoinFromLoginWindow(*program, kMeetingNumber, L"Ada"));
    const HWND second = WaitForMeeting(*program);
    ASSERT_NE(second, nullptr) << Log();
    ASSERT_TRUE(WaitFor([] { return OverlayWindow() && OverlayListens(); }, kWaitMs));
    ASSERT_TRUE(StartOwnShare(*program));
    ASSERT_TRUE(WaitFor(OverlayShown, kWaitMs)) << Log();
    EXPECT_TRUE(WaitFor([] { return OverlayFrameIs(kRemindFrame); }, kWaitMs))
        << "the second meeting's overlay is not in the reminder's colour";
    // The overlay that shows was started for this meeting, with its settings: the first
    // meeting's (counting on below zero) has ended.
    EXPECT_EQ(WaitForSingleObject(firstOverlay.get(), 0), WAIT_OBJECT_0)
        << "the first meeting's overlay serves the second meeting (with the first's settings)";
    DWORD shownPid = 0;
    GetWindowThreadProcessId(OverlayWindow(), &shownPid);
    EXPECT_NE(shownPid, firstOverlayPid);
    ASSERT_TRUE(StopShare(*program));
    EXPECT_EQ(program->CloseAndWait(), 0u) << Log();
    program.reset();
}

}  // namespace
