// A key does one thing, in the window that has the keyboard, driven by keys only (posted
// as a keyboard gives them, through the real message loop): Return on a button presses
// that button and starts no join; Shift+Tab from the "send code" button that disabled
// itself goes back to the code edit; the settings panel takes the keyboard when it
// opens and keeps its keys to itself; the contact window gives the keyboard back when
// it ends; the history drop-down closes when the keyboard leaves the number edit. A
// held key acts once, and a focus mark shows only in the window that holds the keyboard.
#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/first_keys/KeyPress.h"
#include "tests/login_window/LoginFixture.h"
#include "tests/login_panels/PanelsFixture.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/Utility.h"
#include "windows/EditComboxUI.h"
#include "windows/LoginPhoneUI.h"
#include "windows/LoginSettingUI.h"

using KeysTest::ChangedPixels;
using KeysTest::Drain;
using KeysTest::FocusName;
using KeysTest::JoiningLogin;
using KeysTest::Narrow;
using KeysTest::PostKey;
using KeysTest::PressKey;
using KeysTest::Render;
using KeysTest::WithinOrIs;

namespace {

// Search callback: the buttons, options and check boxes that are tab stops, into the
// vector at `data`.
SkinUI::CControlUI* CALLBACK CollectMarkable(SkinUI::CControlUI* control, LPVOID data)
{
    if (dynamic_cast<SkinUI::CButtonUI*>(control) && (control->GetBehaviourFlags() & SkinUI::BehaviourTabStop))
        static_cast<std::vector<SkinUI::CControlUI*>*>(data)->push_back(control);
    return nullptr;
}

// The login window's modal box (owned by it) that holds the keyboard now, or null.
SkinUI::CSkinManager* BoxOver(HWND owner)
{
    SkinUI::CSkinManager* top = UiTest::TopSkinManager();
    return top && ::GetWindow(top->GetHostWindow(), GW_OWNER) == owner ? top : nullptr;
}

std::wstring BoxText(SkinUI::CSkinManager& box)
{
    return LoginTest::TextOf(box.FindControlByName(L"lab_content_0"));
}

class KeyRouting : public PanelsTest::PanelsFixture {
protected:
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

// A held key acts once. Space held on a check box (the key down, its repeats, the key
// up, each sent where the keyboard is then, as the system's auto-repeat sends them)
// switches it once, with one setting written; Return held in the name edit, the
// meeting number empty, shows the "empty" box once, and its repeats do not press the
// box's OK (the box stays until it is answered).
TEST_F(KeyRouting, AHeldKeyActsOnce)
{
    Utility::setValue<Utility::StringPairList>("history", {});
    const std::wstring empty = Utility::translate(L"%[meeting number or name is null]");
    const struct {
        const char* what;
        const wchar_t* holder;
        WORD key;
        int switches;
        int boxes;
    } cases[] = {{"Space on a check box", L"check_close_audio", VK_SPACE, 1, 0},
                 {"Return in an edit", L"edit_disname", VK_RETURN, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(OpenReady(new JoiningLogin));
        ASSERT_TRUE(ClickInto(login, L"edit_disname"));
        ASSERT_TRUE(TabTo(login, c.holder)) << "the keyboard never reached it";
        auto* check = login->FindAs<SkinUI::COptionUI>(L"check_close_audio");
        ASSERT_NE(check, nullptr);
        const bool before = check->IsSelected();
        UiTest::NotifyRecorder seen;
        login->GetManager().AddNotifyReceiver(&seen);

        // Each box that comes up is counted once; the "empty" box is answered (its OK
        // clicked) once the key is up, any other one fails the test and is closed.
        std::vector<HWND> boxes;
        std::vector<std::wstring> texts;
        bool answered = false;
        KeysTest::HeldKey held(c.key, 11);
        UiTest::ScriptedStep answer(
            [&] {
                SkinUI::CSkinManager* box = BoxOver(hwnd);
                if (box && box->GetOffscreenBitmap() &&
                    std::find(boxes.begin(), boxes.end(), box->GetHostWindow()) == boxes.end()) {
                    boxes.push_back(box->GetHostWindow());
                    texts.push_back(BoxText(*box));
                }
                return box && held.Done();
            },
            [&] {
                SkinUI::CSkinManager* box = BoxOver(hwnd);
                if (BoxText(*box) == empty) {
                    UiTest::PostClickOn(box->GetHostWindow(), box->FindControlByName(L"btn_ok_0"));
                    answered = true;
                } else {
                    ::PostMessageW(box->GetHostWindow(), WM_CLOSE, 0, 0);
                }
            },
            120000);
        ASSERT_TRUE(Pump([&] { return held.Done() && !BoxOver(hwnd); }, 120000)) << "the held key never ended";
        login->GetManager().RemoveNotifyReceiver(&seen);

        EXPECT_EQ(seen.Count(L"selectchanged", check), c.switches);
        EXPECT_EQ(check->IsSelected(), c.switches % 2 == 1 ? !before : before);
        EXPECT_EQ(Utility::getValue<bool>("closeaudio", !check->IsSelected()), check->IsSelected());
        EXPECT_EQ(login->joins, c.boxes) << "joins asked for";
        EXPECT_EQ(boxes.size(), static_cast<size_t>(c.boxes)) << "boxes shown";
        for (const std::wstring& text : texts)
            EXPECT_EQ(text, empty);
        EXPECT_EQ(answered, c.boxes > 0) << "the box did not wait for its answer";
        Close();
    }
}

// The focus mark shows only in the window that holds the keyboard. Join reached by Tab
// shows its mark; Return there, the fields empty, brings up the "empty" box: while it
// is open no button, option or check box of the login window shows a mark (each paints
// as with no control focused); answered, the box gives the keyboard back and Join's
// mark shows again.
TEST_F(KeyRouting, TheFocusMarkShowsOnlyInTheWindowThatHoldsTheKeyboard)
{
    Utility::setValue<Utility::StringPairList>("history", {});
    ASSERT_TRUE(UiTest::PutPointerAt(0, 0));  // no control is hot
    ASSERT_TRUE(OpenReady(new JoiningLogin));
    SkinUI::CSkinManager& manager = login->GetManager();
    ASSERT_EQ(FocusName(login), L"<none>");
    const UiTest::Pixels unfocused = Render(manager);
    ASSERT_FALSE(unfocused.Empty());
    SkinUI::CControlUI* join = login->Find(L"btn_join");
    const RECT joinRect = join->GetBounds();
    const int markPixels = (joinRect.right - joinRect.left) + (joinRect.bottom - joinRect.top);

    ASSERT_TRUE(TabTo(login, L"btn_join"));
    EXPECT_GE(ChangedPixels(unfocused, Render(manager), joinRect), markPixels) << "Join shows no mark";

    const std::wstring empty = Utility::translate(L"%[meeting number or name is null]");
    std::vector<std::string> marked;
    bool looked = false;
    UiTest::ScriptedStep look(
        [&] {
            SkinUI::CSkinManager* box = BoxOver(hwnd);
            return box && box->GetOffscreenBitmap() && ::GetFocus() == box->GetHostWindow();
        },
        [&] {
            SkinUI::CSkinManager* box = BoxOver(hwnd);
            const UiTest::Pixels shown = Render(manager);
            std::vector<SkinUI::CControlUI*> stops;
            manager.GetRootControl()->FindControlBy(CollectMarkable, &stops, SkinUI::FindVisible);
            for (SkinUI::CControlUI* stop : stops)
                if (ChangedPixels(unfocused, shown, stop->GetBounds()) > 0)
                    marked.push_back(Narrow(stop->GetName().GetData()));
            looked = !stops.empty() && !shown.Empty();
            if (BoxText(*box) == empty)
                UiTest::PostClickOn(box->GetHostWindow(), box->FindControlByName(L"btn_ok_0"));
            else
                ::PostMessageW(box->GetHostWindow(), WM_CLOSE, 0, 0);
        },
        120000);
    PressKey(drain, VK_RETURN);
    ASSERT_TRUE(look.Ran()) << "no box came up";
    EXPECT_TRUE(looked);
    std::string names;
    for (const std::string& name : marked)
        names += " " + name;
    EXPECT_TRUE(marked.empty()) << "marked while the box is open:" << names;

    ASSERT_TRUE(Pump([this] { return ::GetFocus() == hwnd; }, 60000)) << "the keyboard did not come back";
    EXPECT_EQ(FocusName(login), L"btn_join");
    EXPECT_GE(ChangedPixels(unfocused, Render(manager), joinRect), markPixels) << "Join's mark did not come back";
}

}  // namespace
