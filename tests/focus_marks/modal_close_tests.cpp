// A modal window's close, whatever road it takes, gives the front back to its owner only
// when it was in front itself. The skinned boxes and the agenda window, owned by the
// login window, are closed by each road a close can take: a WM_CLOSE posted (the box's
// own buttons, the close guard), a WM_CLOSE sent by another program, WM_SYSCOMMAND
// SC_CLOSE (the task bar, the window menu), Alt+F4, and DestroyWindow by the program.
// With the window in front as it goes, the login window is the foreground window after
// it, holds the keyboard (the UI thread's focus) and shows its focus mark again, and
// the window of another program on the screen never comes to the front meanwhile. With
// that other program in front as the window goes, the other program keeps the front,
// and the login window shows no focus mark until the user comes back to it.
//
// Under Xvfb without a window manager the X focus may stay where it was: the
// foreground and the focus asserted are Wine's.
#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/focus_marks/MarkContrast.h"
#include "tests/login_panels/PanelsFixture.h"
#include "tests/ui_harness/ActivationWatch.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/OtherProgramWindow.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "utils/Utility.h"
#include "windows/AgendaUI.h"
#include "windows/MessageBoxUI.h"

using SkinUI::CButtonUI;
using SkinUI::CControlUI;
using SkinUI::CSkinManager;

namespace {

enum class Box { Notice, Large, Register, Agenda };
enum class Road { Posted, SentByAnother, SystemClose, AltF4, Destroyed };
enum class Front { Ours, Another };

struct CloseRow {
    Box box;
    Road road;
    Front front;
};

const char* NameOf(Box box)
{
    switch (box) {
    case Box::Notice: return "Notice";
    case Box::Large: return "Large";
    case Box::Register: return "Register";
    case Box::Agenda: return "Agenda";
    }
    return "?";
}

const char* NameOf(Road road)
{
    switch (road) {
    case Road::Posted: return "Posted";
    case Road::SentByAnother: return "SentByAnother";
    case Road::SystemClose: return "SystemClose";
    case Road::AltF4: return "AltF4";
    case Road::Destroyed: return "Destroyed";
    }
    return "?";
}

std::string RowName(const CloseRow& row)
{
    return std::string(NameOf(row.box)) + "_" + NameOf(row.road) + (row.front == Front::Ours ? "_InFront" : "_Behind");
}

void PrintTo(const CloseRow& row, std::ostream* out)
{
    *out << RowName(row);
}

// Every road for a one-button box and for the agenda window; the roads the user takes
// (the task bar, Alt+F4) and the program's own close for the other boxes. Alt+F4 goes
// to the window in front only.
std::vector<CloseRow> Rows()
{
    std::vector<CloseRow> rows;
    for (Box box : {Box::Notice, Box::Agenda}) {
        for (Road road : {Road::Posted, Road::SentByAnother, Road::SystemClose, Road::AltF4, Road::Destroyed})
            rows.push_back({box, road, Front::Ours});
        for (Road road : {Road::Posted, Road::SentByAnother, Road::SystemClose, Road::Destroyed})
            rows.push_back({box, road, Front::Another});
    }
    for (Box box : {Box::Large, Box::Register}) {
        rows.push_back({box, Road::SystemClose, Front::Ours});
        rows.push_back({box, Road::AltF4, Front::Ours});
        rows.push_back({box, Road::Posted, Front::Another});
    }
    return rows;
}

// The UI thread's active and focus windows.
GUITHREADINFO ThreadInfo(DWORD threadId)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    ::GetGUIThreadInfo(threadId, &info);
    return info;
}

bool HoldsFocus(HWND window, const GUITHREADINFO& info)
{
    return info.hwndFocus && (info.hwndFocus == window || ::IsChild(window, info.hwndFocus));
}

// What the window's manager paints, all of it drawn anew now.
UiTest::Pixels Render(CSkinManager& manager)
{
    const HWND hwnd = manager.GetHostWindow();
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return UiTest::Pixels::FromBitmap(manager.GetOffscreenBitmap());
}

// Alt+F4 as the keyboard gives it, to the window with the keyboard.
void PressAltF4()
{
    INPUT inputs[4] = {};
    const WORD keys[4] = {VK_MENU, VK_F4, VK_F4, VK_MENU};
    for (int i = 0; i < 4; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = keys[i];
        inputs[i].ki.wScan = static_cast<WORD>(::MapVirtualKeyW(keys[i], MAPVK_VK_TO_VSC));
        inputs[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    ::SendInput(4, inputs, sizeof(INPUT));
}

class ModalClose : public PanelsTest::PanelsFixture, public ::testing::WithParamInterface<CloseRow> {
protected:
    void SetUp() override
    {
        PanelsFixture::SetUp();
        // No control may be hot: the pointer rests where no window of the test lies.
        ASSERT_TRUE(UiTest::PutPointerAt(0, 0));
        MessageBoxUI::SetUrlOpener([this](const std::wstring& url) { opened.push_back(url); });
    }
    void TearDown() override
    {
        MessageBoxUI::SetUrlOpener(nullptr);
        if (::IsWindow(countdown))
            ::DestroyWindow(countdown);
        PanelsFixture::TearDown();
    }

    // The login window in front with a button of it holding the keyboard; `plain` and
    // `marked` get the window without a focus control and with the button's mark.
    bool OpenWithFocusedButton()
    {
        if (!OpenWithPanels())
            return false;
        login->setLoadStatus(false);
        ::SetForegroundWindow(hwnd);
        if (!Pump([this] { return ::GetForegroundWindow() == hwnd && HoldsFocus(hwnd, ThreadInfo(uiThread)); }))
            return false;
        CSkinManager& manager = login->GetManager();
        manager.SetFocusControl(nullptr, false);
        plain = Render(manager);
        for (int i = 0; i < 64 && !button; ++i) {
            manager.MoveFocusToNextTabStop(true);
            UiTest::PumpPending();
            button = dynamic_cast<CButtonUI*>(manager.GetFocusControl());
        }
        if (!button)
            return false;
        marked = Render(manager);
        return MarkShows(marked);
    }
    bool MarkShows(const UiTest::Pixels& now) const
    {
        const RECT rc = button->GetBounds();
        return FocusTest::MeasureMark(plain, now, rc).contrasting >= (rc.right - rc.left) + (rc.bottom - rc.top);
    }
    std::string MarkText(const UiTest::Pixels& now) const
    {
        return FocusTest::MeasureMark(plain, now, button->GetBounds()).Describe();
    }

    // The row's window, owned by the login window, run modally; `atShown` runs once it
    // shows in front and painted, with its handle.
    void RunBox(const std::function<void(HWND)>& atShown)
    {
        HWND box = nullptr;
        UiTest::ScriptedStep shown(
            [this, &box] {
                CSkinManager* top = UiTest::TopSkinManager();
                if (!top || ::GetWindow(top->GetHostWindow(), GW_OWNER) != hwnd)
                    return false;
                box = top->GetHostWindow();
                return ::GetForegroundWindow() == box;
            },
            [&] { atShown(box); }, 20000);
        switch (GetParam().box) {
        case Box::Notice:
        case Box::Large:
        case Box::Register:
            MessageBoxUI::Run(hwnd, Utility::translate(L"%[info]"), Utility::translate(L"%[is last version]"),
                              Utility::translate(L"%[ok]"), static_cast<int>(GetParam().box));
            break;
        case Box::Agenda:
            countdown = UiTest::CreatePlainWindow(40, 40, 200, 100);
            AgendaUI::Run(hwnd, 1.0f, countdown);
            break;
        }
        EXPECT_TRUE(shown.Ran()) << "the window never showed in front";
        EXPECT_FALSE(::IsWindow(box));
    }

    // Closes `box` by the row's road. A close sent by another program waits in
    // `sender` until the box's loop has taken it.
    void CloseByRoad(HWND box)
    {
        switch (GetParam().road) {
        case Road::Posted:
            ::PostMessageW(box, WM_CLOSE, 0, 0);
            break;
        case Road::SentByAnother:
            sender = std::thread([box] {
                DWORD_PTR answer = 0;
                ::SendMessageTimeoutW(box, WM_CLOSE, 0, 0, SMTO_NORMAL, 60000, &answer);
            });
            break;
        case Road::SystemClose:
            ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case Road::AltF4:
            PressAltF4();
            break;
        case Road::Destroyed:
            ::DestroyWindow(box);
            break;
        }
    }

    const DWORD uiThread = ::GetCurrentThreadId();
    CButtonUI* button = nullptr;
    UiTest::Pixels plain;
    UiTest::Pixels marked;
    std::vector<std::wstring> opened;
    std::thread sender;
    HWND countdown = nullptr;
};

TEST_P(ModalClose, TheOwnerComesToTheFrontOnlyWhenTheWindowWasInFront)
{
    const CloseRow row = GetParam();
    UiTest::OtherProgramWindow other(RECT{60, 60, 460, 360});
    ASSERT_NE(other.Hwnd(), nullptr);
    ASSERT_TRUE(OpenWithFocusedButton()) << "no button of the login window shows its mark";

    // Samples from the moment the window is closed.
    std::unique_ptr<UiTest::ActivationWatch> watch;
    std::unique_ptr<UiTest::ScriptedStep> behind;
    if (row.front == Front::Ours) {
        RunBox([&](HWND box) {
            watch = std::make_unique<UiTest::ActivationWatch>(uiThread);
            CloseByRoad(box);
        });
    } else {
        RunBox([&](HWND box) {
            other.ComeToFront();
            // Once the other program is in front and this thread has been told so.
            behind = std::make_unique<UiTest::ScriptedStep>(
                [&, box] { return ::GetForegroundWindow() == other.Hwnd() && ThreadInfo(uiThread).hwndActive != box; },
                [&, box] {
                    watch = std::make_unique<UiTest::ActivationWatch>(uiThread);
                    CloseByRoad(box);
                },
                20000);
        });
        ASSERT_TRUE(behind && behind->Ran()) << "the other program never came to the front";
    }
    if (sender.joinable())
        sender.join();
    ASSERT_TRUE(watch);
    EXPECT_TRUE(opened.empty()) << "a close opened a page";
    EXPECT_TRUE(::IsWindowEnabled(hwnd));
    CSkinManager& manager = login->GetManager();

    if (row.front == Front::Ours) {
        EXPECT_TRUE(Pump([&] {
            return ::GetForegroundWindow() == hwnd && HoldsFocus(hwnd, ThreadInfo(uiThread)) &&
                   manager.GetFocusControl() == button;
        }));
        watch->Stop();
        const GUITHREADINFO info = ThreadInfo(uiThread);
        EXPECT_EQ(::GetForegroundWindow(), hwnd) << "the login window is " << hwnd << ", the other program "
                                                 << other.Hwnd();
        EXPECT_EQ(info.hwndActive, hwnd);
        EXPECT_TRUE(HoldsFocus(hwnd, info)) << "the focus is at " << info.hwndFocus;
        EXPECT_FALSE(watch->EverActive(other.Hwnd())) << "the other program came to the front: " << watch->Describe();
        const UiTest::Pixels now = Render(manager);
        EXPECT_TRUE(MarkShows(now)) << MarkText(now);
        return;
    }

    // The other program stays in front; the login window shows no mark behind it.
    UiTest::PumpPending();  // what the close left queued has run
    watch->Stop();
    EXPECT_EQ(::GetForegroundWindow(), other.Hwnd());
    for (const UiTest::ActivationWatch::Sample& sample : watch->Changes())
        EXPECT_EQ(sample.foreground, other.Hwnd()) << "the front left the other program: " << watch->Describe();
    const UiTest::Pixels behindOther = Render(manager);
    EXPECT_EQ(FocusTest::MeasureMark(plain, behindOther, button->GetBounds()).changed, 0)
        << "a mark shows behind the other program: " << MarkText(behindOther);

    // The user comes back to the login window: it takes the keyboard and shows the mark.
    ::SetForegroundWindow(hwnd);
    EXPECT_TRUE(Pump([&] {
        return ::GetForegroundWindow() == hwnd && HoldsFocus(hwnd, ThreadInfo(uiThread)) &&
               manager.GetFocusControl() == button;
    }));
    const UiTest::Pixels back = Render(manager);
    EXPECT_TRUE(MarkShows(back)) << MarkText(back);
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, ModalClose, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<CloseRow>& info) { return RowName(info.param); });

}  // namespace
