// Date controls: the "YYYY-MM-DD" text, the system date picker opened over
// the control, what leaving, Escape, Delete and Backspace do to the text,
// placing and hiding the picker, and closing it when the control goes.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "tests/ui_harness/FreedMemoryCheck.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CDateTimeUI.h"
#include "ui_framework/core/CContainerUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

SYSTEMTIME Date(WORD year, WORD month, WORD day)
{
    SYSTEMTIME st = {};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    return st;
}

std::wstring Text(WORD year, WORD month, WORD day)
{
    wchar_t buf[32];
    swprintf(buf, 32, L"%04d-%02d-%02d", year, month, day);
    return buf;
}

// A window with a date control "d" at (10, 10, 130, 34) and a button "b"
// beside it, inside a container "box". The button comes first, so the
// window's first focus (the first tab stop) opens no picker.
class DateWindow {
public:
    DateWindow() : host(300, 120)
    {
        host.Build(WindowMarkup(L"<Container name=\"box\" bkcolor=\"#FFFFFFFF\">"
                                L"<Button name=\"b\" float=\"true\" pos=\"150,10,200,34\" text=\"ok\"/>"
                                L"<DateTime name=\"d\" float=\"true\" pos=\"10,10,130,34\"/>"
                                L"</Container>",
                                300, 120)
                       .c_str());
        date = host.FindAs<CDateTimeUI>(L"d");
        button = host.FindAs<CButtonUI>(L"b");
        host.Settle();
        EXPECT_EQ(nullptr, Picker());
    }
    HWND Picker() { return date ? date->GetNativeHwnd() : nullptr; }
    // Gives the control `date` and the focus, which opens its picker.
    HWND Open(WORD year, WORD month, WORD day)
    {
        date->SetDate(Date(year, month, day));
        date->TakeFocus();
        return Picker();
    }
    SYSTEMTIME PickerDate()
    {
        SYSTEMTIME st = {};
        EXPECT_EQ(GDT_VALID, ::SendMessageW(Picker(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)));
        return st;
    }
    void Pick(WORD year, WORD month, WORD day)
    {
        SYSTEMTIME st = Date(year, month, day);
        ASSERT_TRUE(::SendMessageW(Picker(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
    }
    bool WaitClosed(HWND hwnd)
    {
        return host.PumpUntil([&] { return !::IsWindow(hwnd) && date->GetNativeHwnd() == nullptr; });
    }

    UiHost host;
    CDateTimeUI* date = nullptr;
    CButtonUI* button = nullptr;
};

}  // namespace

TEST(DateTimeText, ANewControlShowsTodayAsFourDigitYearAndZeroPaddedMonthAndDay)
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    CDateTimeUI control;
    const std::wstring text = control.GetText().GetData();
    // Midnight may pass between the two readings.
    SYSTEMTIME later;
    ::GetLocalTime(&later);
    EXPECT_TRUE(text == Text(now.wYear, now.wMonth, now.wDay) || text == Text(later.wYear, later.wMonth, later.wDay))
        << std::string(text.begin(), text.end());
    EXPECT_EQ(CDateTimeUI::KeepText, control.GetUpdateState());

    control.SetDate(Date(2026, 3, 7));
    EXPECT_STREQ(L"2026-03-07", control.GetText());
    control.SetDate(Date(987, 12, 31));
    EXPECT_STREQ(L" 987-12-31", control.GetText());  // four places, as the format says
    EXPECT_EQ(static_cast<UINT>(BehaviourTabStop), control.GetBehaviourFlags());
    EXPECT_EQ(nullptr, control.GetNativeHwnd());
}

TEST(DateTimePicker, FocusOpensTheSystemDatePickerOverTheControlAndLeavingWritesThePickedDate)
{
    DateWindow w;
    ASSERT_TRUE(w.date && w.button);
    HWND picker = w.Open(2024, 2, 29);
    ASSERT_TRUE(picker);
    wchar_t cls[64] = {};
    ::GetClassNameW(picker, cls, 64);
    EXPECT_STREQ(L"DateTimeWnd", cls);
    EXPECT_EQ(w.host.Hwnd(), ::GetParent(picker));
    EXPECT_TRUE(::IsWindowVisible(picker));
    EXPECT_EQ(picker, ::GetFocus());
    RECT rc;
    ::GetWindowRect(picker, &rc);
    ::MapWindowPoints(nullptr, w.host.Hwnd(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(10, rc.left);
    EXPECT_EQ(10, rc.top);
    EXPECT_EQ(130, rc.right);
    EXPECT_EQ(34, rc.bottom);
    // A date picker of the common controls answers with the control's date.
    const SYSTEMTIME shown = w.PickerDate();
    EXPECT_EQ(2024, shown.wYear);
    EXPECT_EQ(2, shown.wMonth);
    EXPECT_EQ(29, shown.wDay);
    // Focusing again keeps the one picker.
    w.date->TakeFocus();
    EXPECT_EQ(picker, w.Picker());

    w.Pick(2025, 12, 31);
    w.host.Click(175, 20);  // on the button: the focus leaves the picker
    EXPECT_TRUE(w.WaitClosed(picker));
    EXPECT_STREQ(L"2025-12-31", w.date->GetText());
    EXPECT_EQ(2025, w.date->GetDate().wYear);
    EXPECT_EQ(0, w.host.Recorder().Count(L"valuechanged"));
}

TEST(DateTimePicker, AClickOpensThePickerAndAnOpenOneIsInitialisedAgain)
{
    DateWindow w;
    ASSERT_TRUE(w.date);
    w.host.Click(50, 20);
    HWND picker = w.Picker();
    ASSERT_TRUE(picker);
    // The control's own date changed meanwhile: a click on the control
    // (its open picker covers it, so the event is sent) shows it again.
    w.Pick(2000, 1, 1);
    w.date->SetDate(Date(2010, 10, 10));
    TUiEvent down;
    down.Type = TUiEventType::ButtonDown;
    down.pSender = w.date;
    down.ptMouse = POINT{50, 20};
    w.date->DispatchEvent(down);
    EXPECT_EQ(picker, w.Picker());
    EXPECT_EQ(2010, w.PickerDate().wYear);
}

TEST(DateTimePicker, EscapeClosesAndKeepsTheTextDeleteAndBackspaceClearIt)
{
    struct Case {
        WORD key;
        const wchar_t* want;
    };
    const Case cases[] = {{VK_ESCAPE, L"2024-06-15"}, {VK_DELETE, L""}, {VK_BACK, L""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        DateWindow w;
        ASSERT_TRUE(w.date);
        HWND picker = w.Open(2024, 6, 15);
        ASSERT_TRUE(picker);
        w.Pick(1999, 9, 9);
        ::SendMessageW(picker, WM_KEYDOWN, c.key, 1);
        ::SendMessageW(picker, WM_KEYUP, c.key, 0xC0000001);
        // The kill-focus of the closing picker must not write its date over the text.
        EXPECT_TRUE(w.WaitClosed(picker));
        EXPECT_STREQ(c.want, w.date->GetText());
    }
}

TEST(DateTimePicker, OpeningOnAClearedControlStartsAtTheLocalTime)
{
    DateWindow w;
    ASSERT_TRUE(w.date);
    w.date->SetDate(Date(1990, 5, 5));
    w.date->SetText(L"");
    w.date->TakeFocus();
    ASSERT_TRUE(w.Picker());
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    const SYSTEMTIME shown = w.PickerDate();
    EXPECT_EQ(now.wYear, shown.wYear);
    EXPECT_EQ(now.wMonth, shown.wMonth);
}

TEST(DateTimePicker, TheOpenPickerFollowsTheControlAndHidesWhenItLeavesItsContainer)
{
    DateWindow w;
    ASSERT_TRUE(w.date);
    w.date->TakeFocus();
    HWND picker = w.Picker();
    ASSERT_TRUE(picker);

    w.date->MoveBy(20, 30);
    RECT rc;
    ::GetWindowRect(picker, &rc);
    ::MapWindowPoints(nullptr, w.host.Hwnd(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(30, rc.left);
    EXPECT_EQ(40, rc.top);
    EXPECT_TRUE(::IsWindowVisible(picker));

    // Half outside the container: the part inside.
    w.date->SetBounds(RECT{250, 100, 370, 124});
    ::GetWindowRect(picker, &rc);
    ::MapWindowPoints(nullptr, w.host.Hwnd(), reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(250, rc.left);
    EXPECT_EQ(300, rc.right);
    EXPECT_EQ(120, rc.bottom);

    // Scrolled out of the container's client area: hidden.
    // Scrolled out of the container's client area: hidden (hiding takes its
    // focus away, so it closes and writes its date).
    w.Pick(2023, 4, 5);
    w.date->SetBounds(RECT{400, 10, 520, 34});
    EXPECT_FALSE(::IsWindowVisible(picker));
    EXPECT_TRUE(w.WaitClosed(picker));
    EXPECT_STREQ(L"2023-04-05", w.date->GetText());
    // A hidden container leaves no place for it.
    w.date->SetBounds(RECT{10, 10, 130, 34});
    RECT place = w.date->GetPickerRect();
    EXPECT_FALSE(::IsRectEmpty(&place));
    w.host.Find(L"box")->SetVisible(false);
    place = w.date->GetPickerRect();
    EXPECT_TRUE(::IsRectEmpty(&place));
}

TEST(DateTimePicker, DestroyingTheControlClosesItsOpenPickerFirst)
{
    DateWindow w;
    ASSERT_TRUE(w.date);
    HWND picker = w.Open(2024, 6, 15);
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker, ::GetFocus());
    auto* box = dynamic_cast<CContainerUI*>(w.host.Find(L"box"));
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->RemoveChild(w.date, true));
    w.date->Destroy();
    w.date = nullptr;
    EXPECT_FALSE(::IsWindow(picker));  // gone with the control, not later
    w.host.Pump();
    w.host.Settle();
    // The window's child list no longer names the picker.
    RECT rc = w.host.Manager().GetChildWindowRect(picker);
    EXPECT_TRUE(::IsRectEmpty(&rc));
}

TEST(DateTimePicker, DestroyingTheWindowWithAnOpenPickerEndsBoth)
{
    HWND picker = nullptr;
    {
        DateWindow w;
        ASSERT_TRUE(w.date);
        w.date->TakeFocus();
        picker = w.Picker();
        ASSERT_TRUE(picker);
    }
    EXPECT_FALSE(::IsWindow(picker));
}

TEST(DateTimePicker, ADisabledControlOpensNoPicker)
{
    DateWindow w;
    ASSERT_TRUE(w.date);
    w.date->SetEnabled(false);
    w.host.Click(50, 20);
    w.date->TakeFocus();
    EXPECT_EQ(nullptr, w.Picker());
}

namespace {

// A window that closes when it loses the focus: it destroys itself on WM_KILLFOCUS.
struct DestroyOnKillFocus : IMessageFilterUI {
    HWND hwnd = nullptr;
    LRESULT FilterMessage(UINT message, WPARAM, LPARAM, BOOL&) override
    {
        if (message == WM_KILLFOCUS && hwnd) {
            HWND gone = hwnd;
            hwnd = nullptr;
            ::DestroyWindow(gone);
        }
        return 0;
    }
};

}  // namespace

TEST(DateTimePicker, AWindowThatDestroysItselfWhenThePickerLosesTheFocusEndsThePickerCleanly)
{
    FreedMemoryCheck check;
    DestroyOnKillFocus filter;
    HWND picker = nullptr;
    {
        DateWindow w;
        ASSERT_TRUE(w.date);
        w.date->TakeFocus();
        picker = w.Picker();
        ASSERT_TRUE(picker);
        ASSERT_EQ(picker, ::GetFocus());
        filter.hwnd = w.host.Hwnd();
        w.host.Manager().AddWindowFilter(&filter);
        ::SetFocus(nullptr);  // the picker loses the focus; the window goes
        EXPECT_FALSE(::IsWindow(w.host.Hwnd()));
        EXPECT_FALSE(::IsWindow(picker));
        w.host.Manager().RemoveWindowFilter(&filter);
        w.host.Pump();
    }
    EXPECT_EQ(check.LiveBlocks(sizeof(CDateTimeUI)), 0u) << "the date control went with its window";
}
