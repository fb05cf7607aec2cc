// The countdown overlay at the end of a meeting in which another participant shared,
// with the real Brisvane.exe and Tallowick.exe, the stand-in meeting SDK and the fake
// back end: the meeting joined by a link, the share shown by the overlay, then every
// end a user meets (leaving and joining again, the host's end, the end of a meeting
// whose window the SDK keeps, the program closed during the meeting) and the program's
// close. The overlay then ends without its warning box (the harness fails the test on
// it when the program is gone). Only a crash of the program during a share shows it.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/road/OverlayProgramTest.h"
#include "tests/road/RoadDriver.h"
#include "tests/ui_harness/RowName.h"

namespace {

using namespace Road;

const wchar_t kLink[] = L"velmora://num=861234567&name=Ada&psw=pw-7Q/";
// Another participant's share, once the overlay has surely started (a start message
// that finds no overlay yet is not sent again).
const char kShare[] = "share=5@other";

class OverlayAtTheEnd : public OverlayProgramTest {
protected:
    OverlayAtTheEnd() : OverlayProgramTest(L"overlay_end") {}

    // The program joined by the link, in the meeting, another participant's share shown
    // by the overlay beside the meeting's control bar.
    HWND JoinAndSeeTheShare(const std::string& scenario)
    {
        program = StartBrisvane(*appData, scenario, kLink);
        const HWND meeting = WaitForMeeting(*program);
        EXPECT_NE(meeting, nullptr) << Log();
        EXPECT_TRUE(WaitForOverlayShown()) << "the share did not show the overlay\n" << Log();
        return meeting;
    }

public:  // also for the rows' ends, written as lambdas
    static bool WaitForOverlayShown()
    {
        return WaitFor([] {
            const HWND overlay = OverlayWindow();
            return overlay && IsWindowVisible(overlay);
        }, kWaitMs);
    }
};

// Every end of a meeting with a share a user meets, one row each (a program run of its
// own): the program then closes, and the overlay ends without its warning.
struct MeetingEnd {
    const char* row;  // the row's name
    const char* name;
    const char* scenario;
    std::function<void(OverlayAtTheEnd&, HWND meeting)> end;  // leaves the program running
};

// The scenario's entries apart, with no ';': CTest's test name takes what this prints, and
// a CMake list would split the name there.
void PrintTo(const MeetingEnd& c, std::ostream* out)
{
    std::string scenario = c.scenario;
    std::replace(scenario.begin(), scenario.end(), ';', ' ');
    *out << c.name << " (scenario " << scenario << ")";
}

std::vector<MeetingEnd> MeetingEnds()
{
    return {
        {"LeaveJoinAgainAndLeave", "leave, join again and leave", kShare,
         [](OverlayAtTheEnd& t, HWND meeting) {
             PostMessageW(meeting, WM_CLOSE, 0, 0);
             ASSERT_NE(WaitForLoginBack(*t.program), nullptr) << t.Log();
             // The next meeting's share is the overlay's again, and its end closes it.
             ASSERT_TRUE(JoinFromLoginWindow(*t.program, kMeetingNumber, L"Ada"));
             const HWND next = WaitForMeeting(*t.program);
             ASSERT_NE(next, nullptr) << t.Log();
             EXPECT_TRUE(OverlayAtTheEnd::WaitForOverlayShown())
                 << "the second meeting's share did not show the overlay";
             PostMessageW(next, WM_CLOSE, 0, 0);
         }},
        {"TheHostEndsTheMeeting", "the host ends the meeting", "share=5@other;end=2@14",
         [](OverlayAtTheEnd& t, HWND) {
             const HWND box = WaitForLoginBox(*t.program, ProgramTexts("meeting is ended"));
             ASSERT_NE(box, nullptr) << "no box of the meeting's end\n" << DescribeWindows(*t.program) << t.Log();
             PostMessageW(box, WM_CLOSE, 0, 0);
         }},
        // The end reported as a failed join, the meeting window kept by the SDK.
        {"TheMeetingEndsInAWindowTheSdkKeeps", "the meeting ends in a window the SDK keeps",
         "share=5@other;KeepMeetingWindow=1;end=0@14", [](OverlayAtTheEnd&, HWND) {}},
    };
}

class EveryEndOfAMeetingWithAShare : public OverlayAtTheEnd, public testing::WithParamInterface<MeetingEnd> {};

TEST_P(EveryEndOfAMeetingWithAShare, LetsTheProgramCloseWithoutTheWarning)
{
    const MeetingEnd& c = GetParam();
    const HWND meeting = JoinAndSeeTheShare(c.scenario);
    if (HasFatalFailure() || !meeting)
        return;
    c.end(*this, meeting);
    if (HasFatalFailure())
        return;
    const HWND login = WaitForLoginBack(*program);
    ASSERT_NE(login, nullptr) << DescribeWindows(*program) << Log();
    EXPECT_TRUE(WaitFor([] {
        const HWND overlay = OverlayWindow();
        return !overlay || !IsWindowVisible(overlay);
    }, kWaitMs)) << "the overlay still shows";
    PostMessageW(login, WM_CLOSE, 0, 0);
    EXPECT_EQ(program->WaitForExit(kWaitMs), 0u) << Log();
    program.reset();
}

INSTANTIATE_TEST_SUITE_P(OverlayAtTheEnd, EveryEndOfAMeetingWithAShare, testing::ValuesIn(MeetingEnds()),
                         UiTest::RowName());

// Closed while the meeting runs (its login window hidden): the companion ends before the
// login window goes.
TEST_F(OverlayAtTheEnd, TheProgramClosedDuringTheShareEndsWithoutTheWarning)
{
    JoinAndSeeTheShare(kShare);
    ASSERT_FALSE(HasFatalFailure());
    const HWND login = program->FindWindowOf(nullptr, kLoginTitle);
    ASSERT_NE(login, nullptr);
    PostMessageW(login, WM_CLOSE, 0, 0);
    EXPECT_EQ(program->WaitForExit(kWaitMs), 0u) << Log();
}

// A crash during a share is what the warning is for: the overlay shows it once the
// program is gone, and ends when it is answered.
TEST_F(OverlayAtTheEnd, ACrashDuringTheShareShowsTheWarning)
{
    JoinAndSeeTheShare(kShare);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(program->CrashNow());
    EXPECT_EQ(program->WaitForExit(60000), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = OverlayWarningBox()) != nullptr; }, kWaitMs)) << "no warning";
    wchar_t title[64] = {};
    GetWindowTextW(box, title, 64);
    EXPECT_STREQ(title, L"警告");
    bool saysWhy = false;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[128] = {};
        GetWindowTextW(child, text, 128);
        saysWhy = saysWhy || wcscmp(text, L"程序因意外而结束，请重新登录共享！") == 0;
    }
    EXPECT_TRUE(saysWhy);
    SaveScreen("overlay_warning_after_a_crash");
    EXPECT_EQ(AnswerOverlayWarnings(kWaitMs), 1);
    EXPECT_FALSE(ProcessRunning(L"Tallowick.exe")) << "the overlay stays after its warning";
}

}  // namespace
