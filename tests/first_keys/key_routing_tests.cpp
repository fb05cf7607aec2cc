// A key does one thing, in the window that has the keyboard, driven by keys only (posted
// as a keyboard gives them, through the real message loop): Return on a button presses
// that button and starts no join; Shift+Tab from the "send code" button that disabled
// itself goes back to the code edit; the settings panel takes the keyboard when it
// opens and keeps its keys to itself; the contact window gives the keyboard back when
// it ends; the history drop-down closes when the keyboard leaves the number edit.
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/first_keys/KeyPress.h"
#include "tests/login_panels/PanelsFixture.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/Utility.h"
#include "windows/EditComboxUI.h"
#include "windows/LoginPhoneUI.h"
#include "windows/LoginSettingUI.h"

using KeysTest::Drain;
using KeysTest::PostKey;
using KeysTest::PressKey;

namespace {

std::wstring FocusName(BaseWindow* window)
{
    SkinUI::CControlUI* focus = window ? window->GetManager().GetFocusControl() : nullptr;
    return focus ? std::wstring(focus->GetName().GetData()) : std::wstring(L"<none>");
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

bool WithinOrIs(HWND window, HWND focus)
{
    return window && focus && (focus == window || ::IsChild(window, focus));
}

class KeyRouting : public PanelsTest::PanelsFixture {
protected:
    // The login window as after the key reply (the phone page offered with a code
    // address it may use) once the SDK has started: the form can be used.
    bool OpenReady()
    {
        if (!OpenWithPanels())
            return false;
        std::thread([] {
            nlohmann::json reply = {{"code", "0"}, {"PhoneUri", "https://x/"}, {"IsOpenPhoneLogin", "1"}};
            room->zoomKeyResultEvent.Fire(&reply);
        }).join();
        return Pump([this] { return login->Find(L"btn_join")->IsEnabled() && login->Find(L"opt_phone")->IsVisible(); },
                    15000);
    }
    // A click puts the keyboard into an edit (its native window).
    bool ClickInto(BaseWindow* window, const wchar_t* name)
    {
        auto* edit = dynamic_cast<SkinUI::CEditUI*>(window->GetManager().FindControlByName(name));
        if (!edit)
            return false;
        UiTest::PostClickOn(window->GetWindowHandle(), edit);
        return Pump([edit] { return edit->GetNativeHwnd() && ::GetFocus() == edit->GetNativeHwnd(); }, 5000);
    }
    void Type(const std::wstring& keys)
    {
        for (wchar_t ch : keys)
            PressKey(drain, static_cast<WORD>(towupper(ch)));
    }
    // Tab until `name` of `window` holds the keyboard; fails (naming the stops it
    // passed) after a whole round.
    ::testing::AssertionResult TabTo(BaseWindow* window, const wchar_t* name)
    {
        std::string passed;
        for (int i = 0; i < 24 && FocusName(window) != name; ++i) {
            PressKey(drain, VK_TAB);
            passed += " " + Narrow(FocusName(window));
        }
        if (FocusName(window) == name)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "Tab passed" << passed;
    }

    Drain drain;
};

// Return on a button that holds the keyboard presses that button only; in an edit it
// is the window's join, once.
TEST_F(KeyRouting, ReturnActsOnTheControlThatHoldsTheKeyboardOnly)
{
    const struct {
        const wchar_t* holder;
        bool minimised;
        int joins;
    } cases[] = {{L"btn_min", true, 0}, {L"edit_disname", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.holder));
        ASSERT_TRUE(OpenReady());
        ASSERT_TRUE(ClickInto(login, L"edit_disname"));
        Type(L"ada");
        ASSERT_EQ(login->EnteredText(login->Find(L"edit_disname")), L"ada");
        ASSERT_TRUE(TabTo(login, c.holder)) << "the keyboard never reached it";

        PressKey(drain, VK_RETURN);
        EXPECT_EQ(::IsIconic(hwnd) != FALSE, c.minimised);
        EXPECT_EQ(login->joins, c.joins);
        EXPECT_TRUE(::IsWindow(hwnd));
        Close();
    }
}

// "Send code" pressed by Space disables itself; Shift+Tab from it puts the caret in the
// code edit (the stop before it), and what is typed then goes there.
TEST_F(KeyRouting, ShiftTabFromTheSendCodeButtonThatDisabledItselfGoesToTheCodeEdit)
{
    ASSERT_TRUE(OpenReady());
    ASSERT_TRUE(ClickInto(login, L"edit_disname"));
    ASSERT_TRUE(TabTo(login, L"opt_phone"));
    PressKey(drain, VK_SPACE);
    ASSERT_TRUE(Pump([this] { return login->Find(L"edit_phonenumber")->IsVisible(); }, 5000));
    ASSERT_TRUE(ClickInto(login, L"edit_phonenumber"));
    Type(L"13800138000");
    ASSERT_TRUE(TabTo(login, L"btn_phonecode"));
    PressKey(drain, VK_SPACE);
    ASSERT_GT(login->GetSendCodeSeconds(), 0) << "no code was asked for";
    ASSERT_FALSE(login->Find(L"btn_phonecode")->IsEnabled());

    PressKey(drain, VK_TAB, UiTest::ModShift);
    EXPECT_EQ(FocusName(login), L"edit_phonecode");
    auto* code = dynamic_cast<SkinUI::CEditUI*>(login->Find(L"edit_phonecode"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->GetNativeHwnd() && ::GetFocus() == code->GetNativeHwnd()) << "no caret in the code edit";
    Type(L"24");
    EXPECT_EQ(login->EnteredText(code), L"24");
}

// The gear pressed by Space opens the panel with the keyboard in it and nothing
// focused: the first Tab reaches its first option and switches nothing; Tab walks its
// six stops only; Return on the update button checks for updates and joins nothing;
// Escape hands the keyboard back to the gear, whose Space opens the panel again.
TEST_F(KeyRouting, TheSettingsPanelIsUsedByKeysAlone)
{
    ASSERT_TRUE(OpenReady());
    LoginSettingUI* panel = Panel();
    const HWND panelHwnd = panel->GetWindowHandle();
    ASSERT_TRUE(ClickInto(login, L"edit_disname"));
    ASSERT_TRUE(TabTo(login, L"check_setting"));
    const bool broadcast = Utility::getValue<bool>("IsBroadcast", false);
    const bool openLogin = Utility::getValue<bool>("IsOpenLogin", false);

    PressKey(drain, VK_SPACE);
    ASSERT_TRUE(Pump([panelHwnd] { return ::IsWindowVisible(panelHwnd); }, 5000));
    EXPECT_EQ(::GetFocus(), panelHwnd) << "the keyboard stayed outside the panel";
    EXPECT_EQ(FocusName(panel), L"<none>");

    const std::vector<std::wstring> stops = {L"opt_meeting", L"opt_broad",  L"opt_openlogin",
                                             L"opt_closelogin", L"btn_update", L"btn_concat"};
    for (size_t i = 0; i <= stops.size(); ++i) {
        PressKey(drain, VK_TAB);
        EXPECT_EQ(FocusName(panel), stops[i % stops.size()]) << "Tab " << i + 1;
        EXPECT_EQ(FocusName(login), L"<none>") << "Tab " << i + 1 << " moved the login window's focus";
        EXPECT_EQ(::GetFocus(), panelHwnd) << "Tab " << i + 1;
    }
    EXPECT_EQ(Utility::getValue<bool>("IsBroadcast", !broadcast), broadcast);
    EXPECT_EQ(Utility::getValue<bool>("IsOpenLogin", !openLogin), openLogin);

    ASSERT_TRUE(TabTo(panel, L"btn_update"));
    const int checks = version->userChecks;
    PressKey(drain, VK_RETURN);
    EXPECT_EQ(version->userChecks, checks + 1);
    EXPECT_EQ(login->joins, 0);

    PressKey(drain, VK_ESCAPE);
    EXPECT_FALSE(::IsWindowVisible(panelHwnd));
    EXPECT_EQ(::GetFocus(), hwnd);
    EXPECT_EQ(FocusName(login), L"check_setting");
    PressKey(drain, VK_SPACE);
    EXPECT_TRUE(::IsWindowVisible(panelHwnd));
    EXPECT_EQ(::GetFocus(), panelHwnd);
}

// The contact window has no owner: when it ends by its close button (Tab, Space) or by
// Alt+F4, the keyboard comes back to the panel it was opened from, and Tab moves on.
TEST_F(KeyRouting, TheKeyboardComesBackAfterTheContactWindow)
{
    for (const bool altF4 : {false, true}) {
        SCOPED_TRACE(altF4 ? "Alt+F4" : "close button");
        ASSERT_TRUE(OpenWithPanels());
        ASSERT_TRUE(ShowPanel());
        const HWND panelHwnd = Panel()->GetWindowHandle();
        // Under Wine a focus event of the login window that X delivers late can close
        // the contact window before it is used: such an attempt is made again.
        bool closedByKeys = false;
        for (int attempt = 0; attempt < 3 && !closedByKeys; ++attempt) {
            UiTest::ScriptedStep close(
                [] {
                    HWND contact = PanelsTest::FindThreadWindow(L"dialog");
                    SkinUI::CSkinManager* top = UiTest::TopSkinManager();
                    return contact && top && top->GetHostWindow() == contact && top->GetOffscreenBitmap() &&
                           ::GetFocus() == contact;
                },
                [altF4] {
                    HWND contact = PanelsTest::FindThreadWindow(L"dialog");
                    if (altF4) {
                        PostKey(VK_F4, UiTest::ModAlt, contact);
                    } else {
                        PostKey(VK_TAB, 0, contact);  // its first stop is the close button
                        PostKey(VK_SPACE, 0, contact);
                    }
                },
                10000);
            PanelsTest::ClickControl(Panel(), InPanel(L"btn_concat"));
            closedByKeys = close.Ran();
        }
        ASSERT_TRUE(closedByKeys);
        EXPECT_EQ(PanelsTest::FindThreadWindow(L"dialog"), nullptr);
        Pump([] { return false; }, 200);
        EXPECT_EQ(::GetFocus(), panelHwnd) << "the keyboard is nowhere";
        const std::wstring before = FocusName(Panel());
        PressKey(drain, VK_TAB);
        EXPECT_NE(FocusName(Panel()), before) << "Tab moved nothing";
        EXPECT_TRUE(WithinOrIs(hwnd, ::GetFocus()));
        Close();
    }
}

// With the history open, Tab and Shift+Tab from the number edit close it, in the login
// and the lesson window; what is typed next goes into the name edit, not over the list.
TEST_F(KeyRouting, LeavingTheNumberEditClosesTheHistory)
{
    Utility::setValue<Utility::StringPairList>("history", {{"91234567", "Ward round"}, {"81234567890", "Morning"}});
    for (const bool lessonWindow : {false, true}) {
        for (const bool back : {false, true}) {
            SCOPED_TRACE(std::string(lessonWindow ? "lesson window" : "login window") + (back ? ", Shift+Tab" : ", Tab"));
            ASSERT_TRUE(OpenWithPanels());
            login->setLoadStatus(false);  // as after the key reply
            BaseWindow* window = login;
            EditComboxUI* combo = Combo();
            const wchar_t* numberEdit = L"edit_meetingnumber";
            if (lessonWindow) {
                login->OpenPhoneLoginWindow();
                LoginPhoneUI* lesson = login->GetPhoneWindow();
                ASSERT_NE(lesson, nullptr);
                ASSERT_TRUE(Pump([lesson] { return PanelsTest::Painted(lesson) && lesson->GetHistoryCombo(); }));
                window = lesson;
                combo = lesson->GetHistoryCombo();
                numberEdit = L"edit_meeting_number";
            }
            UiTest::PostClickOn(window->GetWindowHandle(), window->GetManager().FindControlByName(L"edit_arrow"));
            ASSERT_TRUE(Pump([&] { return ::IsWindowVisible(combo->GetWindowHandle()) && FocusName(window) == numberEdit; }));

            PressKey(drain, VK_TAB, back ? UiTest::ModShift : 0);
            EXPECT_FALSE(::IsWindowVisible(combo->GetWindowHandle())) << "the history stayed open";
            EXPECT_FALSE(dynamic_cast<SkinUI::COptionUI*>(window->GetManager().FindControlByName(L"edit_arrow"))
                             ->IsSelected());
            if (!back) {
                ASSERT_TRUE(TabTo(window, L"edit_disname"));
                Type(L"z");
                SkinUI::CControlUI* name = window->GetManager().FindControlByName(L"edit_disname");
                const std::wstring entered =
                    lessonWindow ? login->GetPhoneWindow()->EnteredText(name) : login->EnteredText(name);
                EXPECT_EQ(entered, L"z");
            }
            Close();
        }
    }
}

}  // namespace
