// The keyboard focus of a real skinned window driven by real input: the pointer is
// where the test puts it, and clicks go through the system to the window under it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/ui_harness/SkinWindow.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CEditUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// The name of the focus control, "(none)" without one.
std::wstring FocusName(CSkinManager& manager)
{
    CControlUI* focus = manager.GetFocusControl();
    return focus ? focus->GetName().GetData() : L"(none)";
}

// Pumps until the window has nothing left to paint and no message waits.
void PumpUntilQuiet(HWND hwnd)
{
    PumpUntil([&] { return !::GetUpdateRect(hwnd, nullptr, FALSE) && HIWORD(::GetQueueStatus(QS_ALLINPUT)) == 0; });
}

}  // namespace

TEST(SkinManagerFocus, TheFirstClickIntoAnEditFocusesThatEdit)
{
    // Nothing reaches the window before the click: the pointer is away from where
    // it comes up (a program started from the task bar).
    ASSERT_TRUE(PutPointerAt(20, 20));
    SkinWindow window(WindowMarkup(L"<VerticalLayout><Button name=\"go\" height=\"40\"/>"
                                   L"<Edit name=\"one\" height=\"40\"/><Edit name=\"two\" height=\"40\"/>"
                                   L"</VerticalLayout>",
                                   300, 200));
    const HWND hwnd = window.Create(300, 200);
    ASSERT_NE(nullptr, hwnd);
    ::SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(PumpUntil([&] { return window.Painted(); }));
    PumpUntilQuiet(hwnd);

    CSkinManager& manager = window.GetManager();
    auto* one = dynamic_cast<CEditUI*>(manager.FindControlByName(L"one"));
    auto* two = dynamic_cast<CEditUI*>(manager.FindControlByName(L"two"));
    ASSERT_NE(nullptr, one);
    ASSERT_NE(nullptr, two);
    const POINT at = ScreenCentreOf(hwnd, one);
    ASSERT_EQ(hwnd, ::WindowFromPoint(at)) << "another window covers the edit";

    RealClickAt(at);
    ASSERT_TRUE(PumpUntil([&] { return one->GetNativeHwnd() != nullptr; })) << "the click did not arrive";
    // The click's own repaint comes next.
    PumpUntilQuiet(hwnd);

    EXPECT_EQ(L"one", FocusName(manager));
    ASSERT_NE(nullptr, one->GetNativeHwnd()) << "the clicked edit's pop-up closed again";
    EXPECT_TRUE(::IsWindowVisible(one->GetNativeHwnd()));
    EXPECT_EQ(one->GetNativeHwnd(), ::GetFocus());
    EXPECT_EQ(nullptr, two->GetNativeHwnd()) << "the next edit opened";
    ::DestroyWindow(hwnd);
}
