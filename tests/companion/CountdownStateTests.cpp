// The countdown state of the companion window, driven by calls and a hand-moved clock
// (never by waiting): the reminder banner and the time-out box by tick, ticks that come
// late or not at all, resets with the overlay shown or hidden, range checks, and the
// keep times in the crash-information store.
#include <windows.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "meeting/CountdownRemindUI.h"
#include "meeting/CountdownState.h"
#include "meeting/OverrunBoxUI.h"
#include "meeting/TallowickUI.h"
#include "tests/companion/CompanionFixture.h"
#include "tests/ui_harness/TempFolder.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "utils/Utility.h"

using namespace CompanionTest;

namespace {

class FakeHost : public ICountdownHost {
public:
    bool IsOverlayVisible() override { return overlay; }
    void SendCountdown(const std::string& text) override { sent.push_back(text); }
    RoomSettings GetRoomSettings() override { return settings; }
    void StoreCrashNumber(const std::string& key, int value) override
    {
        stored.emplace_back(key, value);
        ICountdownHost::StoreCrashNumber(key, value);
    }
    ULONGLONG ClockMs() override { return clock; }

    ULONGLONG clock = 5000000;  // moved by the tests
    bool overlay = false;
    RoomSettings settings;
    std::vector<std::string> sent;
    std::vector<std::pair<std::string, int>> stored;
};

class CountdownStateTests : public CompanionWindows {
protected:
    void SetUp() override
    {
        CompanionWindows::SetUp();
        // The crash-information store goes into a folder of this test.
        wchar_t old[MAX_PATH] = {};
        m_hadAppData = ::GetEnvironmentVariableW(L"APPDATA", old, MAX_PATH) > 0;
        m_oldAppData = old;
        ::SetEnvironmentVariableW(L"APPDATA", m_appData.Path().c_str());
    }
    void TearDown() override
    {
        state.CloseWindows();
        CompanionWindows::TearDown();
        ::SetEnvironmentVariableW(L"APPDATA", m_hadAppData ? m_oldAppData.c_str() : nullptr);
    }

    // Runs ticks a second apart from `from` seconds while the count stays at or above
    // `to`; answers the counts at which a banner and a box opened.
    std::pair<std::vector<int>, std::vector<int>> Run(int from, int to)
    {
        std::vector<int> banners;
        std::vector<int> boxes;
        state.SetRemaining(from);
        state.StartCounting();
        while (state.Remaining() >= to) {
            const int at = state.Remaining();
            host.clock += 1000;
            const Opened opened = Tick();
            if (opened.banner)
                banners.push_back(at);
            if (opened.box)
                boxes.push_back(at);
            EXPECT_EQ(state.Remaining(), at - 1);
        }
        return {banners, boxes};
    }

    // One tick at the clock's time: whether a new banner and a new box opened.
    struct Opened {
        bool banner = false;
        bool box = false;
    };
    Opened Tick()
    {
        CountdownRemindUI* remind = state.RemindWindow();
        OverrunBoxUI* box = state.OverrunBox();
        EXPECT_TRUE(state.OnTick());
        Opened opened;
        opened.banner = state.RemindWindow() && state.RemindWindow() != remind;
        opened.box = state.OverrunBox() && state.OverrunBox() != box;
        return opened;
    }

    FakeHost host;
    CountdownState state{host};

private:
    UiTest::TempFolder m_appData;
    std::wstring m_oldAppData;
    bool m_hadAppData = false;
};

TEST_F(CountdownStateTests, BannerAndBoxOpenAtTheirTicks)
{
    const struct {
        int remindTime;
        int timeOutInterval;
        int from;
        int to;
        std::vector<int> banners;
        std::vector<int> boxes;
    } cases[] = {
        // the banner at the tick that starts with 120 seconds left, the box once at 0
        {2, 0, 301, -200, {120}, {0}},
        // remind time 0: the banner wins at 0, no box
        {0, 0, 10, -130, {0}, {}},
        // interval 3: boxes at 0, -180, -360
        {2, 3, 10, -400, {}, {0, -180, -360}},
        // interval 0: one box only, however long the overrun
        {5, 0, 5, -700, {}, {0}},
        // a negative interval from the back end counts as none
        {5, -3, 5, -400, {}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("remind " + std::to_string(c.remindTime) + ", interval " + std::to_string(c.timeOutInterval));
        host.settings.remindTime = c.remindTime;
        host.settings.timeOutInterval = c.timeOutInterval;
        const auto opened = Run(c.from, c.to);
        EXPECT_EQ(opened.first, c.banners);
        EXPECT_EQ(opened.second, c.boxes);
        state.CloseWindows();
        ASSERT_TRUE(WaitAllFreed());
    }
}

// The timer's ticks come late, twice at one moment, or not for minutes (a loaded
// machine): the count is the clock's, and the banner and each box open once, at the
// first tick after their second has passed, whatever the ticks in between.
TEST_F(CountdownStateTests, LateAndSkippedTicksCountByTheClockAndOpenEachWindowOnce)
{
    host.settings.remindTime = 1;
    host.settings.timeOutInterval = 1;
    state.SetRemaining(65);
    state.StartCounting();
    const struct {
        ULONGLONG advanceMs;  // since the tick before
        int remaining;
        bool banner;
        bool box;
    } ticks[] = {
        {1000, 64, false, false},    //   1.0 s
        {2600, 62, false, false},    //   3.6 s: two ticks lost
        {0, 62, false, false},       //   two ticks at one moment
        {1500, 60, false, false},    //   5.1 s: 60 shown, not passed yet
        {870, 59, true, false},      //   5.97 s: a tick due at 6 s, a little early; 60 has passed: the banner
        {1000, 58, false, false},    //   6.97 s: once only
        {61000, -3, false, true},    //  67.97 s: a minute without ticks jumps over 0: the box
        {1000, -4, false, false},    //  68.97 s
        {55000, -59, false, false},  // 123.97 s
        {2000, -61, false, true},    // 125.97 s: -60 passed between two ticks
        {125000, -186, false, true}, // 250.97 s: -120 and -180 both passed: one box
        {0, -186, false, false},
    };
    for (size_t i = 0; i < sizeof(ticks) / sizeof(ticks[0]); ++i) {
        SCOPED_TRACE("tick " + std::to_string(i));
        host.clock += ticks[i].advanceMs;
        const Opened opened = Tick();
        EXPECT_EQ(state.Remaining(), ticks[i].remaining);
        EXPECT_EQ(opened.banner, ticks[i].banner);
        EXPECT_EQ(opened.box, ticks[i].box);
    }
    // A reset while the overlay shows counts its first second at once, from the clock's now.
    host.overlay = true;
    host.sent.clear();
    state.ResetCountdownTime(-1);
    EXPECT_EQ(host.sent, std::vector<std::string>{"899"});
    host.clock += 1000;
    Tick();
    EXPECT_EQ(state.Remaining(), 898);
    state.CloseWindows();
    ASSERT_TRUE(WaitAllFreed());
}

TEST_F(CountdownStateTests, ResetRunsOneTickOnlyWithTheOverlayShown)
{
    const struct {
        int seconds;
        bool overlay;
        const char* sent;
        int remaining;
    } cases[] = {
        {-1, true, "899", 899},
        {-1, false, "900", 900},
        {-77, false, "900", 900},
        {301, false, "301", 301},
        {301, true, "300", 300},
        {INT_MAX, false, "86400", 86400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + (c.overlay ? " shown" : " hidden"));
        host.sent.clear();
        host.overlay = c.overlay;
        state.ResetCountdownTime(c.seconds);
        EXPECT_EQ(host.sent, std::vector<std::string>{c.sent});
        EXPECT_EQ(state.Remaining(), c.remaining);
    }
}

TEST_F(CountdownStateTests, NumbersAreRangeChecked)
{
    state.SetSpeakerTime(-5);
    EXPECT_EQ(state.SpeakerTime(), 0);
    state.SetSpeakerTime(INT_MAX);
    EXPECT_EQ(state.SpeakerTime(), CountdownState::kMaxSeconds);
    state.SetSpeakerTime(1200);
    EXPECT_EQ(state.SpeakerTime(), 1200);

    EXPECT_EQ(CountdownState::MinutesToSeconds(20), 1200);
    EXPECT_EQ(CountdownState::MinutesToSeconds(-3), 0);
    EXPECT_EQ(CountdownState::MinutesToSeconds(LLONG_MAX), CountdownState::kMaxSeconds);
    EXPECT_EQ(CountdownState::MinutesToSeconds(LLONG_MIN), 0);

    // the overrun stops at its floor instead of wrapping
    host.settings.timeOutInterval = 0;
    state.SetRemaining(CountdownState::kMinRemaining + 1);
    state.StartCounting();
    for (int i = 0; i < 3; ++i) {
        host.clock += 1000;
        state.OnTick();
    }
    EXPECT_EQ(state.Remaining(), CountdownState::kMinRemaining);
}

TEST_F(CountdownStateTests, TheBannerAndTheBoxAppear)
{
    host.settings.remindTime = 2;
    host.settings.remindContent = "Two minutes left for this talk";
    state.SetRemaining(120);
    state.StartCounting();
    host.clock += 1000;
    state.OnTick();
    CountdownRemindUI* remind = state.RemindWindow();
    ASSERT_NE(remind, nullptr);
    ASSERT_TRUE(WaitPainted(remind));
    EXPECT_TRUE(::IsWindowVisible(remind->GetWindowHandle()));
    const RECT band = WindowRect(remind->GetWindowHandle());
    EXPECT_EQ(band.left, 0);
    EXPECT_EQ(band.top, 162);
    EXPECT_EQ(band.right - band.left, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(std::wstring(remind->GetContentLabel()->GetText().GetData()), L"Two minutes left for this talk");
    SavePicture(L"countdown_remind", remind->GetWindowHandle());

    state.SetRemaining(0);
    host.clock += 1000;
    state.OnTick();
    OverrunBoxUI* box = state.OverrunBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(WaitPainted(box));
    EXPECT_TRUE(::IsWindowVisible(box->GetWindowHandle()));
    EXPECT_EQ(std::wstring(box->GetContentLabel()->GetText().GetData()), L"Please note that you have run over time");
    SavePicture(L"countdown_overrun_box", box->GetWindowHandle());

    // a second box replaces the first; the first frees itself
    state.SetRemaining(0);
    host.clock += 1000;
    state.OnTick();
    ASSERT_TRUE(UiTest::PumpUntil([&] { return WindowLifetime::LiveCount() == 2; }, 10000));
    EXPECT_NE(state.OverrunBox(), nullptr);

    // its button closes it and the state's handle reads null
    ASSERT_TRUE(WaitPainted(state.OverrunBox()));
    UiTest::PostClickOn(state.OverrunBox()->GetWindowHandle(), state.OverrunBox()->GetOkButton());
    ASSERT_TRUE(UiTest::PumpUntil([&] { return state.OverrunBox() == nullptr; }, 10000));
}

TEST_F(CountdownStateTests, KeepTimesReachTheCrashStoreEveryFiveSeconds)
{
    std::vector<int> login;
    std::vector<int> shared;
    state.StartKeepTimes();
    for (int tick = 0; tick < 5; ++tick) {
        host.overlay = tick >= 3;
        host.clock += 5000;
        EXPECT_TRUE(state.SaveKeepTimes());
        login.push_back(Utility::getCrash<int>("loginKeepTime", -1));
        shared.push_back(Utility::getCrash<int>("sharedKeepTime", -1));
    }
    EXPECT_EQ(login, (std::vector<int>{5, 10, 15, 20, 25}));
    EXPECT_EQ(shared, (std::vector<int>{-1, -1, -1, 5, 10}));

    // a new share counts from 0 again
    state.ResetSharedTime();
    host.clock += 5000;
    state.SaveKeepTimes();
    EXPECT_EQ(Utility::getCrash<int>("sharedKeepTime", -1), 5);
    EXPECT_EQ(Utility::getCrash<int>("loginKeepTime", -1), 30);

    // a late tick writes the clock's seconds, a tick a few milliseconds early the same
    host.clock += 7400;
    state.SaveKeepTimes();
    EXPECT_EQ(Utility::getCrash<int>("loginKeepTime", -1), 37);
    EXPECT_EQ(Utility::getCrash<int>("sharedKeepTime", -1), 12);
    host.clock += 4990;
    state.SaveKeepTimes();
    EXPECT_EQ(Utility::getCrash<int>("loginKeepTime", -1), 42);
    EXPECT_EQ(Utility::getCrash<int>("sharedKeepTime", -1), 17);
}

TEST_F(CountdownStateTests, SpeakerTimeTellsTheTileWholeMinutes)
{
    OwnerWindow owner;
    auto* tile = new TallowickUI(owner.Hwnd(), 15);
    ASSERT_TRUE(tile->CreateNativeWindow(owner.Hwnd(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                         WS_EX_WINDOWEDGE));
    ASSERT_TRUE(WaitPainted(tile));
    state.SetTile(tile);
    state.SetSpeakerTime(90);
    EXPECT_EQ(tile->GetMinutes(), 1);
    EXPECT_EQ(std::wstring(tile->GetTimeLabel()->GetText().GetData()), L"1 min");
    // once the tile is gone, the state no longer reaches it
    ::DestroyWindow(owner.Hwnd());
    ASSERT_TRUE(WaitAllFreed());
    state.SetSpeakerTime(600);
    EXPECT_EQ(state.SpeakerTime(), 600);
}

}  // namespace
