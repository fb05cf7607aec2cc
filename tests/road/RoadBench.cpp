// Benchmarks of the road (scripts/bench.sh): how long the road from the start to the
// meeting and back takes, what Brisvane holds in the meeting (peak working set, GDI
// objects and kernel handles counted from outside: Wine's own counts are 0), and that
// leaving the meeting and joining again ten times leaves them flat. Each figure is
// printed next to its reference from the same run.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "tests/road/RoadDriver.h"
#include "tests/ui_harness/ResourceCounts.h"

namespace {

using namespace Road;

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sorts a copy of its own, so the caller's order stays. The value at size / 2 is the middle of an
// odd count (index 1 of 3) and the upper of the two middle ones of an even count (index 2 of 4);
// an empty list gives 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

UiTest::ProcessCounts CountsOf(const Program& program)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE, FALSE, program.Pid());
    if (!process)
        return UiTest::ProcessCounts();
    const UiTest::ProcessCounts counts = UiTest::CountResourcesOf(process);
    CloseHandle(process);
    return counts;
}

// Counts once they have settled: the same GDI and handle counts twice in a row.
UiTest::ProcessCounts SettledCountsOf(const Program& program)
{
    UiTest::ProcessCounts last = CountsOf(program);
    // Each reading is compared with the one before it and then takes its place. The result of the
    // wait is not looked at: if the counts still move after 10 s, the last reading is returned as
    // it is.
    WaitFor([&] {
        const UiTest::ProcessCounts now = CountsOf(program);
        const bool same = now.gdiObjects == last.gdiObjects && now.kernelHandles == last.kernelHandles;
        last = now;
        return same;
    }, 10000);
    return last;
}

// Each test gets fakes and a data folder of its own. The tests keep their Program in a local
// variable, so it is gone before these members are, and the folder, declared last, goes before the
// fakes.
class RoadBench : public ::testing::Test {
protected:
    void SetUp() override
    {
        QuietCrashes();
        ASSERT_TRUE(fakes.Start());
        WriteSettings(appData, fakes);
    }
    Fakes fakes;
    TempFolder appData{L"road_bench"};
};

TEST_F(RoadBench, TheRoadToTheMeetingAndBack)
{
    // The six time stamps t0 to t5 cut one run into five steps that add up to its total. The
    // medians are taken step by step over the three runs, so the printed steps need not add up to
    // the printed total.
    std::vector<double> toLogin, typedAndJoined, toMeeting, leaving, closing, total, plain;
    for (int run = 0; run < 3; ++run) {
        // Reference: the program started and closed without walking anywhere.
        {
            const double start = NowMs();
            Program program(appData.Path());
            ASSERT_NE(program.WaitForLoginWindow(kWaitMs), nullptr);
            PostMessageW(program.FindWindowOf(nullptr, kLoginTitle), WM_CLOSE, 0, 0);
            ASSERT_EQ(program.WaitForExit(kWaitMs), 0u);
            // Taken before the block ends, so that tearing down the Program object is not part of
            // the reference.
            plain.push_back(NowMs() - start);
        }
        const double t0 = NowMs();
        auto program = StartBrisvane(appData);
        ASSERT_NE(program->WaitForLoginWindow(kWaitMs), nullptr);
        const double t1 = NowMs();
        ASSERT_TRUE(JoinFromLoginWindow(*program, kMeetingNumber, kName));
        const double t2 = NowMs();
        const HWND meeting = WaitForMeeting(*program);
        ASSERT_NE(meeting, nullptr);
        const double t3 = NowMs();
        PostMessageW(meeting, WM_CLOSE, 0, 0);
        const HWND login = WaitForLoginBack(*program);
        ASSERT_NE(login, nullptr);
        const double t4 = NowMs();
        PostMessageW(login, WM_CLOSE, 0, 0);
        ASSERT_EQ(program->WaitForExit(kWaitMs), 0u);
        const double t5 = NowMs();
        toLogin.push_back(t1 - t0);
        typedAndJoined.push_back(t2 - t1);
        toMeeting.push_back(t3 - t2);
        leaving.push_back(t4 - t3);
        closing.push_back(t5 - t4);
        total.push_back(t5 - t0);
    }
    std::printf("road (median of 3): %.0f ms in all: start to login window %.0f, typing %.0f, join to meeting %.0f, "
                "leave to login window %.0f, close to exit %.0f; reference: start, login window, close %.0f ms\n",
                Median(total), Median(toLogin), Median(typedAndJoined), Median(toMeeting), Median(leaving),
                Median(closing), Median(plain));
}

// The loop begins and ends inside a meeting: a round leaves, counts at the login window and joins
// again. With the first join before the loop that makes eleven meetings and ten counts.
TEST_F(RoadBench, InTheMeetingAndTenMeetingsInARowLeaveNothingBehind)
{
    auto program = StartBrisvane(appData);
    ASSERT_NE(program->WaitForLoginWindow(kWaitMs), nullptr);
    const UiTest::ProcessCounts atLogin = SettledCountsOf(*program);
    ASSERT_TRUE(JoinFromLoginWindow(*program, kMeetingNumber, kName));
    HWND meeting = WaitForMeeting(*program);
    ASSERT_NE(meeting, nullptr);
    const UiTest::ProcessCounts inMeeting = SettledCountsOf(*program);
    std::printf("login window: %s\nin the meeting: %s\n", atLogin.ToString().c_str(), inMeeting.ToString().c_str());
    // Without this, a count that stayed 0 would pass the comparison at the end, since 0 - 0 is
    // within its limit.
    EXPECT_GT(inMeeting.gdiObjects, 0) << "GDI objects not counted";

    std::vector<UiTest::ProcessCounts> afterLeaving;
    for (int round = 0; round < 10; ++round) {
        PostMessageW(meeting, WM_CLOSE, 0, 0);
        ASSERT_NE(WaitForLoginBack(*program), nullptr) << "round " << round;
        afterLeaving.push_back(SettledCountsOf(*program));
        std::printf("after meeting %2d: %s\n", round + 1, afterLeaving.back().ToString().c_str());
        ASSERT_TRUE(JoinFromLoginWindow(*program, kMeetingNumber, kName)) << "round " << round;
        meeting = WaitForMeeting(*program);
        ASSERT_NE(meeting, nullptr) << "round " << round;
    }
    const UiTest::ProcessCounts peak = CountsOf(*program);
    std::printf("peak working set over the road: %.1f MB\n", peak.peakWorkingSet / 1048576.0);
    PostMessageW(meeting, WM_CLOSE, 0, 0);
    const HWND login = WaitForLoginBack(*program);
    ASSERT_NE(login, nullptr);
    PostMessageW(login, WM_CLOSE, 0, 0);
    EXPECT_EQ(program->WaitForExit(kWaitMs), 0u);

    // Flat: from the second round on (the first warms caches up) nothing grows.
    const UiTest::ProcessCounts& second = afterLeaving[1];
    const UiTest::ProcessCounts& last = afterLeaving.back();
    // The limits leave room for some noise between the second and the tenth reading: 100 GDI
    // objects may become 105 but not 106. Fewer than before passes as well.
    EXPECT_LE(last.gdiObjects - second.gdiObjects, 5) << second.ToString() << " -> " << last.ToString();
    EXPECT_LE(last.kernelHandles - second.kernelHandles, 10) << second.ToString() << " -> " << last.ToString();
    // A working set of 0 counts as not read. The difference is taken in doubles, so a working set
    // that shrank gives a negative number, which passes.
    if (last.workingSet && second.workingSet)
        EXPECT_LE(static_cast<double>(last.workingSet) - static_cast<double>(second.workingSet), 8.0 * 1048576)
            << second.ToString() << " -> " << last.ToString();
}

}  // namespace
