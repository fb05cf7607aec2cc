// The web dialog by keyboard: a key pressed as it opens presses nothing, Tab reaches
// its close button, which shows that it holds the keyboard, and Space there closes it.
#include <windows.h>

#include <gtest/gtest.h>

#include "meeting/MeetingDialogUI.h"
#include "tests/first_keys/KeyPress.h"
#include "tests/login_window/LoginFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/core/CControlUI.h"

using KeysTest::ChangedPixels;
using KeysTest::Drain;
using KeysTest::PressKey;
using KeysTest::Render;

namespace {

class DialogKeys : public LoginTest::LoginFixture {
protected:
    void TearDown() override
    {
        if (::IsWindow(dialogHwnd))
            ::DestroyWindow(dialogHwnd);  // the dialog deletes itself
        LoginFixture::TearDown();
    }
    HWND dialogHwnd = nullptr;
};

// A Return pressed as the dialog opens closes nothing; the first Tab puts the keyboard
// on the close button, whose mark shows; Space there closes the dialog.
TEST_F(DialogKeys, TabReachesTheCloseButtonAndSpaceClosesTheDialog)
{
    // As the lesson window's programme page opens it (MeetingDialogHandle).
    bool flag = true;
    auto* dialog = new MeetingDialogUI("http://127.0.0.1:9/programme", &flag, 1.0f);
    ASSERT_TRUE(dialog->CreateNativeWindow(nullptr, L"Dialog", 0x96C80000, WS_EX_TOPMOST | WS_EX_WINDOWEDGE));
    dialogHwnd = dialog->GetWindowHandle();
    dialog->SetPage("C", 500, 600);
    dialog->ShowNative(true, true);
    SkinUI::CSkinManager& manager = dialog->GetManager();
    ASSERT_TRUE(Pump([&] {
        return manager.GetOffscreenBitmap() && !manager.IsInPaint() && !::GetUpdateRect(dialogHwnd, nullptr, FALSE);
    }));
    ASSERT_EQ(::GetFocus(), dialogHwnd) << "the dialog does not hold the keyboard";
    SkinUI::CControlUI* close = manager.FindControlByName(L"btn_close");
    ASSERT_NE(close, nullptr);

    Drain drain;
    PressKey(drain, VK_RETURN);
    ASSERT_TRUE(::IsWindow(dialogHwnd)) << "Return as the dialog opened closed it";
    EXPECT_EQ(manager.GetFocusControl(), nullptr);
    const UiTest::Pixels before = Render(manager);
    ASSERT_FALSE(before.Empty());

    PressKey(drain, VK_TAB);
    ASSERT_EQ(manager.GetFocusControl(), close) << "Tab did not reach the close button";
    const RECT rc = close->GetBounds();
    EXPECT_GE(ChangedPixels(before, Render(manager), rc), (rc.right - rc.left) + (rc.bottom - rc.top))
        << "the close button shows no mark";

    PressKey(drain, VK_SPACE);
    EXPECT_FALSE(::IsWindow(dialogHwnd)) << "Space on the close button left the dialog open";
}

}  // namespace
