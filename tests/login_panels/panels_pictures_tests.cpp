// Pictures of the login window's small windows in both languages at 1.0 and 1.5: the
// history drop-down, the settings panel and the contact window, each with its texts
// measured against their controls and its place on the screen checked.
#include <gtest/gtest.h>

#include "tests/login_panels/PanelsFixture.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/controls/CListUI.h"
#include "utils/Utility.h"
#include "windows/EditComboxUI.h"
#include "windows/LoginSettingUI.h"

using namespace PanelsTest;

namespace {

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

class PanelPictures : public PanelsFixture {
protected:
    // The login window (in the current look's language and scale) with its panels made
    // and its start-up over (the form usable).
    bool OpenIn()
    {
        if (!OpenWithPanels())
            return false;
        login->setLoadStatus(false);
        UiTest::PumpPending();
        return true;
    }
    // The login window with its child windows as the screen shows them.
    void Picture(const std::wstring& name)
    {
        const UiTest::Pixels shot = UiTest::CaptureWindow(hwnd);
        ASSERT_FALSE(shot.Empty());
        SavePicture(shot, name);
    }
};

}  // namespace

TEST_F(PanelPictures, TheHistoryDropDownInChineseAndEnglish)
{
    for (const WindowsBaseTest::PictureLook& look : WindowsBaseTest::PictureLooks()) {
        SCOPED_TRACE(look.Suffix());
        WindowsBaseTest::ScopedPictureLook inLook(look);
        ASSERT_TRUE(inLook.Loaded());
        Utility::setValue<Utility::StringPairList>(
            "history", {{"81234567890", "Morning round"}, {"91234567", "王医生"}, {"8765432101", "Ward 7"}});
        ASSERT_TRUE(OpenIn());
        ASSERT_TRUE(ShowCombo());
        EXPECT_TRUE(UiTest::WithinWorkArea(hwnd));
        EXPECT_TRUE(UiTest::WithinWorkArea(Combo()->GetWindowHandle()));
        // The drop-down hangs inside the login window, under the number edit.
        const RECT outer = WindowsBaseTest::WindowRect(hwnd);
        const RECT list = WindowsBaseTest::WindowRect(Combo()->GetWindowHandle());
        // The list fills the scaled window.
        const RECT listBounds = Combo()->GetList()->GetBounds();
        EXPECT_NEAR(listBounds.right - listBounds.left, 541 * Combo()->GetScale(), 2);
        EXPECT_TRUE(Inside(list, outer));
        EXPECT_GE(ExpectShownTextsFit(Combo()->GetManager()), 6);
        Picture(std::wstring(L"history_") + look.Suffix() + L".png");
        Close();
    }
}

TEST_F(PanelPictures, TheSettingsPanelInChineseAndEnglish)
{
    for (const WindowsBaseTest::PictureLook& look : WindowsBaseTest::PictureLooks()) {
        SCOPED_TRACE(look.Suffix());
        WindowsBaseTest::ScopedPictureLook inLook(look);
        ASSERT_TRUE(inLook.Loaded());
        ASSERT_TRUE(OpenIn());
        ASSERT_TRUE(ShowPanel());
        EXPECT_TRUE(UiTest::WithinWorkArea(hwnd));
        // The panel's lower right corner meets the gear's upper left one, inside the window.
        const RECT outer = WindowsBaseTest::WindowRect(hwnd);
        const RECT panel = WindowsBaseTest::WindowRect(Panel()->GetWindowHandle());
        EXPECT_TRUE(Inside(panel, outer));
        RECT gear = login->Find(L"check_setting")->GetBounds();
        ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&gear), 2);
        EXPECT_NEAR(panel.right, gear.left, 2);
        EXPECT_NEAR(panel.bottom, gear.top, 2);
        EXPECT_FLOAT_EQ(Panel()->GetScale(), login->GetScale());
        EXPECT_GE(ExpectShownTextsFit(Panel()->GetManager()), 8);
        Picture(std::wstring(L"settings_") + look.Suffix() + L".png");
        Close();
    }
}

TEST_F(PanelPictures, TheContactWindowInChineseAndEnglish)
{
    for (const WindowsBaseTest::PictureLook& look : WindowsBaseTest::PictureLooks()) {
        SCOPED_TRACE(look.Suffix());
        WindowsBaseTest::ScopedPictureLook inLook(look);
        ASSERT_TRUE(inLook.Loaded());
        ASSERT_TRUE(OpenIn());
        ASSERT_TRUE(ShowPanel());
        // The window runs modally: it is looked at, pictured and closed from inside. Under
        // Wine a late focus event of the login window can close it before that: such an
        // attempt is made again.
        bool pictured = false;
        for (int attempt = 0; attempt < 3 && !pictured; ++attempt) {
            UiTest::ScriptedStep shoot(
                [] {
                    HWND contact = FindThreadWindow(L"dialog");
                    SkinUI::CSkinManager* top = UiTest::TopSkinManager();
                    return contact && top && top->GetHostWindow() == contact &&
                           top->GetOffscreenBitmap() != nullptr && !top->IsInPaint();
                },
                [&] {
                    HWND contact = FindThreadWindow(L"dialog");
                    EXPECT_TRUE(UiTest::WithinWorkArea(contact));
                    EXPECT_GE(ExpectShownTextsFit(*UiTest::TopSkinManager()), 3);
                    SavePicture(UiTest::CaptureWindow(contact), std::wstring(L"contact_") + look.Suffix() + L".png");
                    pictured = true;
                    ::PostMessageW(contact, WM_CLOSE, 1, 0);
                },
                10000);
            ClickControl(Panel(), InPanel(L"btn_concat"));
            Pump([&] { return !FindThreadWindow(L"dialog"); }, 10000);
        }
        EXPECT_TRUE(pictured);
        Close();
    }
}
