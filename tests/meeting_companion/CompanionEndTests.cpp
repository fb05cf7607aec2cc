// The end of a meeting while the companion's windows are in every state: the web
// window goes with the meeting window before the companion's end, the web dialog was
// closed by the user, and the agenda window's modal loop runs inside the companion's
// own handler when the meeting window is destroyed. Freed companion objects are kept
// filled with a pattern (so any later write shows), and every window the companion
// touches at its end is compared with the windows already gone.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "meeting/MeetingDialogUI.h"
#include "meeting/MeetingWarp.h"
#include "meeting/WebWindow.h"
#include "stand_ins/meeting_sdk/StandInControl.h"
#include "tests/meeting_companion/CompanionFixture.h"
#include "tests/ui_harness/ModalScript.h"
#include "ui_framework/core/CDelegate.h"

using namespace CompanionTest;

namespace {

// Windows that have told their end (ClosedEvent), and windows the companion touched at its end.
struct EndRecorder {
    std::set<const void*> gone;
    std::vector<const void*> touched;
    bool OnClosed(void* window)
    {
        gone.insert(window);
        return true;
    }
};

}  // namespace

class CompanionEndTest : public CompanionFixture {
protected:
    void SetUp() override
    {
        CompanionFixture::SetUp();
        MeetingWarp::SetPoisonFreedForTesting(true);
        MeetingWarp::SetClosingObserverForTesting([this](const void* window) { recorder.touched.push_back(window); });
    }
    void TearDown() override
    {
        CompanionFixture::TearDown();
        MeetingWarp::SetPoisonFreedForTesting(false);
    }
    EndRecorder recorder;
};

TEST_F(CompanionEndTest, MeetingEndsWithTheWebWindowAClosedDialogAndAnOpenAgenda)
{
    ASSERT_NE(Enter(PageUrl()), nullptr);
    WebWindow* web = warp->GetWebWindow();
    ASSERT_NE(web, nullptr);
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
    ASSERT_TRUE(Pump([&] { return endMeeting.Ran() && !MeetingWarp::IsLive(ending); }));
    PumpFor(100);
    warp = nullptr;

    EXPECT_EQ(recorder.gone.count(web), 1u);  // the web window went with the meeting window
    for (const void* window : recorder.touched)
        EXPECT_EQ(recorder.gone.count(window), 0u) << "the companion touched a window that was gone";
    EXPECT_TRUE(MeetingWarp::FreedObjectsUntouched()) << "the companion was written to after its end";
    EXPECT_EQ(MeetingWarp::LiveCount(), 0);
    EXPECT_EQ(::FindWindowW(nullptr, L"Agenda"), nullptr);
}
