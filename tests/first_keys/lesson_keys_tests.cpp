// The lesson window by keyboard, made from the fake back end's sign-in reply at scale
// 1.0, whose period list is longer than the window shows: a card's join button that
// takes the keyboard by Tab or Shift+Tab is scrolled into view, in the period list and
// in every other scrolling box around it.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/phone_login/PhoneFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CControlUI.h"
#include "windows/LoginPhonePeriodUI.h"

using SkinUI::CContainerUI;
using SkinUI::CControlUI;

namespace {

// Whether `control` lies in the visible part (less the inset and the bar) of every
// scrolling container around it and in its window; the message says where it is not.
::testing::AssertionResult InView(CControlUI* control)
{
    ::testing::AssertionResult inBoxes = UiTest::InViewOfItsScrollingBoxes(control);
    if (!inBoxes)
        return inBoxes;
    const RECT rc = control->GetBounds();
    RECT client = {};
    ::GetClientRect(control->GetManager()->GetHostWindow(), &client);
    if (rc.top < client.top || rc.bottom > client.bottom)
        return ::testing::AssertionFailure() << "outside the window";
    return ::testing::AssertionSuccess();
}

class LessonKeys : public PhoneTest::PhoneFixture {
protected:
    // One Tab (Shift+Tab when `back`) posted as a keyboard gives it to the window with
    // the keyboard; waits until the focus has moved.
    bool Tab(SkinUI::CSkinManager& manager, bool back)
    {
        CControlUI* before = manager.GetFocusControl();
        HWND to = ::GetFocus();
        if (!to)
            return false;
        UiTest::HoldModifiers(back ? UiTest::ModShift : UiTest::ModNone);
        ::PostMessageW(to, WM_KEYDOWN, VK_TAB, 0x000F0001);
        ::PostMessageW(to, WM_KEYUP, VK_TAB, 0xC00F0001);
        const bool moved = Pump([&] { return manager.GetFocusControl() != before; }, 60000);
        UiTest::HoldModifiers(UiTest::ModNone);
        UiTest::PumpPending();
        return moved;
    }
};

TEST_F(LessonKeys, TabScrollsTheListToTheCardThatTakesTheKeyboard)
{
    ASSERT_NE(Open(), nullptr);
    LoginPhoneUI* lesson = SignIn();
    ASSERT_NE(lesson, nullptr);
    const HWND lessonHwnd = lesson->GetWindowHandle();
    ASSERT_TRUE(Pump([&] { return !::GetUpdateRect(lessonHwnd, nullptr, FALSE); }));
    SkinUI::CSkinManager& manager = lesson->GetManager();
    auto* list = dynamic_cast<CContainerUI*>(manager.FindControlByName(L"box_period"));
    ASSERT_NE(list, nullptr);
    std::vector<CControlUI*> joins;
    for (int i = 0; i < list->GetChildCount(); ++i) {
        CControlUI* card = list->GetChildAt(i);
        if (!card->IsVisible() || !card->QueryInterfaceByName(LoginPhonePeriodUI::kCardClass))
            continue;
        CControlUI* join = manager.FindNamedControlBelow(card, L"btn_join_period");
        if (join && join->IsVisible() && join->IsEnabled())
            joins.push_back(join);
    }
    ASSERT_GE(joins.size(), 2u);
    ASSERT_FALSE(InView(joins.back())) << "the list shows every card: nothing to scroll to";
    ASSERT_TRUE(::GetFocus() == lessonHwnd || ::IsChild(lessonHwnd, ::GetFocus())) << "the keyboard is elsewhere";

    for (const bool back : {false, true}) {
        CControlUI* target = back ? joins.front() : joins.back();
        for (int i = 0; i < 64 && manager.GetFocusControl() != target; ++i)
            ASSERT_TRUE(Tab(manager, back)) << (back ? "Shift+Tab " : "Tab ") << i << " moved nothing";
        ASSERT_EQ(manager.GetFocusControl(), target) << (back ? "Shift+Tab" : "Tab") << " never reached it";
        EXPECT_TRUE(InView(target)) << (back ? "the first card's join, by Shift+Tab" : "the last card's join, by Tab");
    }
}

}  // namespace
