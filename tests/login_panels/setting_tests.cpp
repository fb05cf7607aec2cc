// The settings panel: its options follow the settings, the mode options drive the
// login window's broadcast mode and page options, the update button allows one
// check at a time, a download in progress is reported, and the login window going
// while one of the panel's boxes runs leaves the panel alone.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/login_panels/PanelsFixture.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/controls/CVerticalLayoutUI.h"
#include "utils/Utility.h"
#include "windows/EditComboxUI.h"
#include "windows/LoginSettingUI.h"

using namespace PanelsTest;
using LoginTest::TestLogin;

namespace {

class SettingsPanel : public PanelsFixture {
protected:
    SkinUI::COptionUI* Option(const wchar_t* name) const { return dynamic_cast<SkinUI::COptionUI*>(InPanel(name)); }
    int PageHeight() const { return login->Find(L"ver_meeting")->GetFixedHeight(); }
    int PageTopPadding() const { return login->Find(L"ver_meeting")->GetPadding().top; }
    bool AdminEditShown() const { return login->Find(L"edit_adminpsw")->IsVisible(); }
    // The login window is gone (closed by a test step): nothing is left to close.
    void ForgetClosedWindow()
    {
        EXPECT_FALSE(::IsWindow(hwnd));
        TakeQuit();
        hwnd = nullptr;
        login = nullptr;
    }
};

}  // namespace

TEST_F(SettingsPanel, ItsOptionsComeFromTheSettings)
{
    const struct {
        bool broadcast;
        bool openLogin;
        int pageHeight;
    } cases[] = {{false, false, 527}, {true, false, 479}, {false, true, 527}, {true, true, 479}};
    for (const auto& c : cases) {
        Utility::setValue<bool>("IsBroadcast", c.broadcast);
        Utility::setValue<bool>("IsOpenLogin", c.openLogin);
        ASSERT_TRUE(OpenWithPanels()) << c.broadcast << c.openLogin;
        EXPECT_EQ(Option(L"opt_meeting")->IsSelected(), !c.broadcast);
        EXPECT_EQ(Option(L"opt_broad")->IsSelected(), c.broadcast);
        EXPECT_EQ(Option(L"opt_openlogin")->IsSelected(), c.openLogin);
        EXPECT_EQ(Option(L"opt_closelogin")->IsSelected(), !c.openLogin);
        EXPECT_EQ(AdminEditShown(), c.broadcast);
        EXPECT_EQ(PageHeight(), c.pageHeight);
        EXPECT_EQ(login->Find(L"optbar_logintype")->IsVisible(), c.openLogin);
        EXPECT_EQ(PageTopPadding(), c.openLogin ? 0 : 54);
        Close();
    }
}

TEST_F(SettingsPanel, TheModeOptionsSwitchBroadcastModeBackAndForth)
{
    ASSERT_TRUE(OpenWithPanels());
    ASSERT_TRUE(ShowPanel());
    Pump([] { return false; }, 100);
    SavePicture(UiTest::CaptureWindow(hwnd), L"settings_panel.png");
    EditComboxUI* combo = Combo();
    // An open drop-down follows the number edit as the spacing changes.
    ASSERT_TRUE(ShowCombo());
    auto hangsFromTheEdit = [&] {
        RECT shown = {};
        ::GetWindowRect(Combo()->GetWindowHandle(), &shown);
        ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&shown), 2);
        const RECT edit = login->Find(L"edit_meetingnumber")->GetBounds();
        return shown.left == edit.left && shown.top == edit.bottom;
    };

    ClickControl(Panel(), InPanel(L"opt_broad"));
    EXPECT_TRUE(Option(L"opt_broad")->IsSelected());
    EXPECT_EQ(PageHeight(), 479);
    EXPECT_TRUE(AdminEditShown());
    EXPECT_TRUE(Utility::getValue<bool>("IsBroadcast", false));
    for (int i = 0; i < 7; ++i) {
        EXPECT_FALSE(login->Find((L"space_1_" + std::to_wstring(i)).c_str())->IsVisible()) << i;
        EXPECT_TRUE(login->Find((L"space_2_" + std::to_wstring(i)).c_str())->IsVisible()) << i;
    }
    // The arrow stays centred on the number edit; the drop-down hangs from its corner.
    EXPECT_EQ(login->Find(L"edit_arrow")->GetRelativeBounds().top, 40);
    EXPECT_TRUE(hangsFromTheEdit());

    ClickControl(Panel(), InPanel(L"opt_meeting"));
    EXPECT_EQ(PageHeight(), 527);
    EXPECT_FALSE(AdminEditShown());
    EXPECT_FALSE(Utility::getValue<bool>("IsBroadcast", true));
    EXPECT_EQ(login->Find(L"edit_arrow")->GetRelativeBounds().top, 60);
    EXPECT_TRUE(hangsFromTheEdit());
    EXPECT_EQ(Combo(), combo);  // made once
}

TEST_F(SettingsPanel, ThePageOptionsSetThePagePaddingByTheWindowScale)
{
    auto* window = new ScaledLogin;
    ASSERT_TRUE(OpenWithPanels(window));
    window->PinScale(1.5f);
    Option(L"opt_openlogin")->Select(true, true);
    EXPECT_EQ(PageTopPadding(), 0);
    EXPECT_TRUE(login->Find(L"optbar_logintype")->IsVisible());
    EXPECT_TRUE(Utility::getValue<bool>("IsOpenLogin", false));
    Option(L"opt_closelogin")->Select(true, true);
    EXPECT_EQ(PageTopPadding(), 81);
    EXPECT_FALSE(login->Find(L"optbar_logintype")->IsVisible());
    EXPECT_FALSE(Utility::getValue<bool>("IsOpenLogin", true));
}

// The back end's phone sign-in switch may come before the panel is made (a fast key
// reply is handled before the window's own posted start-up message): the panel made
// afterwards still takes it, and with it the login window's page options.
TEST_F(SettingsPanel, TheBackEndsSwitchReachesAPanelMadeAfterTheReply)
{
    const struct {
        const char* value;  // "IsOpenPhoneLogin" of the key reply
        bool stored;        // cfg "IsOpenLogin" before the start
        bool open;          // the page options offered afterwards
    } cases[] = {{"1", false, true}, {"2", true, false}, {"0", true, true}, {"0", false, false}};
    for (const auto& c : cases) {
        Utility::setValue<bool>("IsOpenLogin", c.stored);
        bool panelAtReply = true;
        room->onKeyRequest = [&] {
            panelAtReply = login->GetLoginSettingWindow() != nullptr;
            nlohmann::json reply = {{"code", "0"}, {"IsOpenPhoneLogin", c.value}};
            room->zoomKeyResultEvent.Fire(&reply);
        };
        const bool opened = OpenWithPanels();
        room->onKeyRequest = nullptr;
        ASSERT_TRUE(opened) << c.value;
        EXPECT_FALSE(panelAtReply) << "the reply came after the panel";
        EXPECT_EQ(Option(L"opt_openlogin")->IsSelected(), c.open) << c.value << c.stored;
        EXPECT_EQ(Option(L"opt_closelogin")->IsSelected(), !c.open) << c.value << c.stored;
        EXPECT_EQ(login->Find(L"optbar_logintype")->IsVisible(), c.open) << c.value << c.stored;
        EXPECT_EQ(Utility::getValue<bool>("IsOpenLogin", !c.open), c.open) << c.value << c.stored;
        Close();
    }
}

TEST_F(SettingsPanel, TheUpdateButtonStaysOffUntilTheCheckIsAnswered)
{
    ASSERT_TRUE(OpenWithPanels());
    ASSERT_TRUE(ShowPanel());
    SkinUI::CControlUI* button = InPanel(L"btn_update");
    const int checks = version->userChecks;
    ClickControl(Panel(), button);
    EXPECT_EQ(version->userChecks, checks + 1);
    EXPECT_FALSE(button->IsEnabled());
    ClickControl(Panel(), button);
    EXPECT_EQ(version->userChecks, checks + 1);
    // The answer (the login window's update handlers) turns it on again.
    Panel()->SetUpdateEnabled(true);
    EXPECT_TRUE(button->IsEnabled());
    ClickControl(Panel(), button);
    EXPECT_EQ(version->userChecks, checks + 2);
}

TEST_F(SettingsPanel, ADownloadInProgressIsReportedAndNoCheckStarts)
{
    ASSERT_TRUE(OpenWithPanels());
    ASSERT_TRUE(ShowPanel());
    const int checks = version->userChecks;
    version->downloading = true;
    std::wstring text;
    // Only the box meant is answered; another is closed and fails the test by its text.
    UiTest::ScriptedStep answer([] { return FindSystemBox() != nullptr; }, [&text] {
        HWND box = FindSystemBox();
        text = SystemBoxText(box);
        const bool meant = text == Utility::translate(L"%[is downloading dont repeat]");
        ::SendMessageW(box, meant ? WM_COMMAND : WM_CLOSE, meant ? IDOK : 0, 0);
    }, 10000);
    ClickControl(Panel(), InPanel(L"btn_update"));
    EXPECT_TRUE(answer.Ran());
    EXPECT_EQ(text, Utility::translate(L"%[is downloading dont repeat]"));
    EXPECT_EQ(version->userChecks, checks);
    EXPECT_EQ(version->cancels, 0);

    // A download the user sent to the background gives way to the check, silently.
    version->getVersionInfo().declined = true;
    Panel()->SetUpdateEnabled(true);
    UiTest::ScriptedStep unexpected([] { return FindSystemBox() != nullptr; },
                                    [] { ::SendMessageW(FindSystemBox(), WM_COMMAND, IDOK, 0); }, 10000);
    ClickControl(Panel(), InPanel(L"btn_update"));
    EXPECT_FALSE(unexpected.Ran());
    EXPECT_EQ(version->cancels, 1);
    EXPECT_EQ(version->userChecks, checks + 1);
}

TEST_F(SettingsPanel, TheLoginWindowGoingWhileThePanelsNoticeRunsLeavesThePanelAlone)
{
    ASSERT_TRUE(OpenWithPanels());
    ASSERT_TRUE(ShowPanel());
    version->downloading = true;
    const int destroyed = TestLogin::destroyed;
    const HWND window = hwnd;
    const int panels = LoginSettingUI::Instances();
    int panelsWhileWaiting = -1;
    std::wstring text;
    UiTest::ScriptedStep closeAndAnswer([] { return FindSystemBox() != nullptr; }, [window, &panelsWhileWaiting, &text] {
        HWND box = FindSystemBox();
        text = SystemBoxText(box);
        ::DestroyWindow(window);
        panelsWhileWaiting = LoginSettingUI::Instances();
        ::SendMessageW(box, WM_COMMAND, IDOK, 0);
    }, 10000);
    ClickControl(Panel(), InPanel(L"btn_update"));
    EXPECT_TRUE(closeAndAnswer.Ran());
    EXPECT_EQ(text, Utility::translate(L"%[is downloading dont repeat]"));
    EXPECT_EQ(TestLogin::destroyed, destroyed + 1);
    // The handler waiting on the box still has its panel; it frees it once it returned.
    EXPECT_EQ(panelsWhileWaiting, panels);
    ForgetClosedWindow();
    EXPECT_TRUE(Pump([panels] { return LoginSettingUI::Instances() == panels - 1; }, 10000));
}

TEST_F(SettingsPanel, TheLoginWindowGoingWhileTheContactWindowRunsLeavesThePanelAlone)
{
    ASSERT_TRUE(OpenWithPanels());
    ASSERT_TRUE(ShowPanel());
    const int destroyed = TestLogin::destroyed;
    const HWND window = hwnd;
    const int panels = LoginSettingUI::Instances();
    int panelsWhileWaiting = -1;
    bool contactSeen = false;
    // A late focus event of the login window may close the contact window before the
    // step sees it (contact_tests.cpp): such an attempt is made again.
    for (int attempt = 0; attempt < 3 && !contactSeen; ++attempt) {
        UiTest::ScriptedStep closeBoth(
            [] {
                HWND contact = FindThreadWindow(L"dialog");
                SkinUI::CSkinManager* top = UiTest::TopSkinManager();
                return contact && top && top->GetHostWindow() == contact && top->GetOffscreenBitmap() != nullptr;
            },
            [window, &contactSeen, &panelsWhileWaiting] {
                contactSeen = true;
                HWND contact = FindThreadWindow(L"dialog");
                ::DestroyWindow(window);
                panelsWhileWaiting = LoginSettingUI::Instances();
                ::PostMessageW(contact, WM_CLOSE, 1, 0);
            },
            10000);
        ClickControl(Panel(), InPanel(L"btn_concat"));
    }
    EXPECT_TRUE(contactSeen);
    EXPECT_EQ(TestLogin::destroyed, destroyed + 1);
    EXPECT_EQ(panelsWhileWaiting, panels);
    ForgetClosedWindow();
    EXPECT_TRUE(Pump([panels] { return LoginSettingUI::Instances() == panels - 1; }, 10000));
}
