// The keyboard comes back where it was, driven by keys (posted as a keyboard gives them,
// through the real message loop): after the box that Return in the name edit raised,
// and after signing out of the lesson window, what is typed goes into the edit that
// had the keyboard (its native window has it again); after a box that "check for
// updates" led to, Tab moves on inside the settings panel. A key held on "check for
// updates" answers no question it leads to.
#include <windows.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/first_keys/KeyPress.h"
#include "tests/login_panels/PanelsFixture.h"
#include "tests/support/Notepad.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/LoginPhoneUI.h"
#include "windows/LoginSettingUI.h"

using KeysTest::Drain;
using KeysTest::FocusName;
using KeysTest::JoiningLogin;
using KeysTest::Narrow;
using KeysTest::PostKey;
using KeysTest::PressKey;

namespace {

// The program's own message box on top (its manager), or null.
SkinUI::CSkinManager* ProgramBox()
{
    SkinUI::CSkinManager* top = UiTest::TopSkinManager();
    if (!top)
        return nullptr;
    wchar_t name[32] = {};
    ::GetClassNameW(top->GetHostWindow(), name, 32);
    return std::wstring(name) == L"Velmora" ? top : nullptr;
}

std::wstring ProgramBoxText(SkinUI::CSkinManager& box)
{
    for (int kind = 0; kind <= 2; ++kind) {
        SkinUI::CControlUI* frame = box.FindControlByName((L"box_" + std::to_wstring(kind)).c_str());
        if (frame && frame->IsVisible())
            return LoginTest::TextOf(box.FindControlByName((L"lab_content_" + std::to_wstring(kind)).c_str()));
    }
    return std::wstring();
}

// Answers the program's box by Return once it shows, when it says `expected`; any other
// box is closed unanswered, and its text fails the test.
class ReturnOnBox {
public:
    explicit ReturnOnBox(std::wstring expected)
        : m_expected(std::move(expected)),
          m_step([] { return ProgramBox() != nullptr; },
                 [this] {
                     SkinUI::CSkinManager* box = ProgramBox();
                     m_seen = ProgramBoxText(*box);
                     if (m_seen == m_expected)
                         PostKey(VK_RETURN, 0, box->GetHostWindow());
                     else
                         ::PostMessageW(box->GetHostWindow(), WM_CLOSE, 0, 0);
                 },
                 60000)
    {
    }
    ::testing::AssertionResult Answered() const
    {
        if (!m_step.Ran())
            return ::testing::AssertionFailure() << "no box showed";
        if (m_seen != m_expected)
            return ::testing::AssertionFailure() << "a box said \"" << Narrow(m_seen) << "\"";
        return ::testing::AssertionSuccess();
    }

private:
    std::wstring m_expected;
    std::wstring m_seen;
    UiTest::ScriptedStep m_step;
};

class KeyboardBack : public PanelsTest::PanelsFixture {
protected:
    SkinUI::CEditUI* Edit(const wchar_t* name) { return login->FindAs<SkinUI::CEditUI>(name); }
    // A click puts the keyboard into an edit (its native window).
    bool ClickInto(const wchar_t* name)
    {
        SkinUI::CEditUI* edit = Edit(name);
        if (!edit)
            return false;
        UiTest::PostClickOn(hwnd, edit);
        return Pump([edit] { return edit->GetNativeHwnd() && ::GetFocus() == edit->GetNativeHwnd(); }, 60000);
    }
    void Type(const std::wstring& keys)
    {
        for (wchar_t ch : keys)
            PressKey(drain, static_cast<WORD>(towupper(ch)));
    }
    // The edit `name` of the login window holds the keyboard: focused, with its native
    // window (and caret) having the Win32 focus.
    ::testing::AssertionResult KeyboardIn(const wchar_t* name)
    {
        SkinUI::CEditUI* edit = Edit(name);
        if (FocusName(login) != name)
            return ::testing::AssertionFailure() << "the focus is on " << Narrow(FocusName(login));
        if (!edit->GetNativeHwnd() || ::GetFocus() != edit->GetNativeHwnd())
            return ::testing::AssertionFailure() << "no caret: the keyboard is with window " << ::GetFocus();
        return ::testing::AssertionSuccess();
    }
    // Tab until `name` of the panel holds the keyboard; fails after a whole round.
    bool TabInPanelTo(const wchar_t* name)
    {
        for (int i = 0; i < 12 && FocusName(Panel()) != name; ++i)
            PressKey(drain, VK_TAB);
        return FocusName(Panel()) == name;
    }

    Drain drain;
};

}  // namespace

// Return in the name edit with the number empty: the box says so, Return answers it,
// and the caret is back in the name edit, where the next keys go.
TEST_F(KeyboardBack, AfterTheBoxThatReturnInAnEditRaisedTheKeysGoBackIntoIt)
{
    ASSERT_TRUE(OpenReady(new JoiningLogin));
    ASSERT_TRUE(ClickInto(L"edit_disname"));
    Type(L"ada");
    {
        ReturnOnBox answer(Utility::translate(L"%[meeting number or name is null]"));
        PressKey(drain, VK_RETURN);
        EXPECT_TRUE(answer.Answered());
    }
    ASSERT_TRUE(Pump([] { return ProgramBox() == nullptr; }, 60000));
    drain.Run();
    EXPECT_EQ(login->joins, 1);
    EXPECT_TRUE(KeyboardIn(L"edit_disname"));
    Type(L"b");
    EXPECT_EQ(login->EnteredText(Edit(L"edit_disname")), L"adab");
}

// The code typed on the phone page, the lesson window opened (as the sign-in reply opens
// it) and "sign out" pressed there: the login window comes back with the keyboard in
// the code edit, emptied for the next code.
TEST_F(KeyboardBack, AfterSigningOutTheKeysGoIntoTheCodeEdit)
{
    ASSERT_TRUE(OpenReady());
    login->FindAs<SkinUI::COptionUI>(L"opt_phone")->Select(true, true);
    ASSERT_TRUE(Pump([this] { return Edit(L"edit_phonecode")->IsVisible() && PanelsTest::Painted(login); }, 60000));
    ASSERT_TRUE(ClickInto(L"edit_phonecode"));
    Type(L"24");
    ASSERT_EQ(login->EnteredText(Edit(L"edit_phonecode")), L"24");

    Utility::setValue<std::string>("token", "tk_signed_in");
    ::PostMessageW(hwnd, LoginUI::WM_OPEN_PHONE_LOGIN_WINDOW, 0, 0);
    ASSERT_TRUE(Pump(
        [this] {
            LoginPhoneUI* lesson = login->GetPhoneWindow();
            return lesson && PanelsTest::Painted(lesson) && ::IsWindowVisible(lesson->GetWindowHandle()) &&
                   !::IsWindowVisible(hwnd);
        },
        60000));
    // The user clicks "sign out" on a window that has been up a while: the login
    // window's hiding has been handled in full (under Wine, the focus leaving it).
    UiTest::HandleWindowingEvents();
    LoginPhoneUI* lesson = login->GetPhoneWindow();
    const HWND lessonHwnd = lesson->GetWindowHandle();
    PanelsTest::ClickControl(lesson, lesson->GetManager().FindControlByName(L"btn_logout"));
    ASSERT_TRUE(Pump([&] { return !::IsWindow(lessonHwnd) && ::IsWindowVisible(hwnd); }, 60000));
    drain.Run();
    UiTest::HandleWindowingEvents();

    EXPECT_TRUE(KeyboardIn(L"edit_phonecode"));
    Type(L"13");
    EXPECT_EQ(login->EnteredText(Edit(L"edit_phonecode")), L"13")
        << "in front: window " << ::GetForegroundWindow() << " (the login window: " << hwnd
        << "), the keyboard with window " << ::GetFocus();
}

// "Check for updates" pressed by Return in the panel; what it leads to ends (the
// "latest version" box answered by Return, the "is downloading" box by its OK): the
// keyboard is the panel's again, and Tab moves on from the update button to the next
// stop of the panel. The button is as before the press once nothing was started.
TEST_F(KeyboardBack, AfterTheUpdateChecksBoxesTabMovesOnInsideTheSettingsPanel)
{
    for (const bool downloading : {false, true}) {
        SCOPED_TRACE(downloading ? "is downloading" : "latest version");
        ASSERT_TRUE(OpenReady());
        ASSERT_TRUE(ShowPanel());
        const HWND panelHwnd = Panel()->GetWindowHandle();
        ASSERT_EQ(::GetFocus(), panelHwnd);
        ASSERT_TRUE(TabInPanelTo(L"btn_update"));
        version->downloading = downloading;
        const int checks = version->userChecks;
        if (downloading) {
            UiTest::SystemBoxSeen seen;
            {
                std::unique_ptr<UiTest::ScriptedStep> answer = UiTest::AnswerSystemBox(IDOK, &seen, 60000);
                PressKey(drain, VK_RETURN);
                EXPECT_TRUE(answer->Ran());
            }
            EXPECT_EQ(seen.text, Utility::translate(L"%[is downloading dont repeat]"));
            EXPECT_EQ(version->userChecks, checks);
            EXPECT_TRUE(InPanel(L"btn_update")->IsEnabled()) << "the button stayed off";
        } else {
            PressKey(drain, VK_RETURN);
            ASSERT_EQ(version->userChecks, checks + 1);
            // The back end's answer: this version is the latest.
            VersionInfo latest;
            latest.version = "1.0.0";
            latest.manual = true;
            version->getVersionInfo() = latest;
            ReturnOnBox answer(Utility::translate(L"%[is last version]"));
            version->newVersionEvent.Fire(&latest);
            ASSERT_TRUE(Pump([&] { return static_cast<bool>(answer.Answered()) && ProgramBox() == nullptr; }, 60000))
                << answer.Answered();
        }
        drain.Run();
        PressKey(drain, VK_TAB);
        EXPECT_EQ(::GetFocus(), panelHwnd) << "the keyboard is not in the panel";
        EXPECT_EQ(FocusName(Panel()), L"btn_concat");
        EXPECT_EQ(FocusName(login), L"<none>") << "Tab moved the login window's focus";
        Close();
    }
}

// A key held on "check for updates" answers none of the questions it leads to. The key
// down presses the button (Return) or pushes it (Space); while the key is held the
// check's answer comes and opens its question: the offer, the question about the
// package already downloaded, the skinned "latest version" box (with a download
// running, the "is downloading" box comes at the press itself). Once the question holds
// the keyboard, 25 repeats reach it (each handled before the next, as the system's
// auto-repeat gives them), then the key's release: the question is still open. A new
// press answers it (Return on the skinned box, where no button holds the keyboard for
// Space), and what its OK does follows.
TEST_F(KeyboardBack, AKeyHeldOnCheckForUpdatesAnswersNoQuestion)
{
    enum Question { Offer, Downloaded, Latest, Downloading };
    const struct {
        const char* what;
        Question question;
        WORD key;
    } cases[] = {{"the offer, Return", Offer, VK_RETURN},
                 {"the offer, Space", Offer, VK_SPACE},
                 {"the downloaded package, Return", Downloaded, VK_RETURN},
                 {"the downloaded package, Space", Downloaded, VK_SPACE},
                 {"latest version (skinned), Return", Latest, VK_RETURN},
                 {"latest version (skinned), Space", Latest, VK_SPACE},
                 {"is downloading, Return", Downloading, VK_RETURN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(OpenReady());
        ASSERT_TRUE(ShowPanel());
        ASSERT_TRUE(TabInPanelTo(L"btn_update"));
        Utility::clearUpdatePackages();
        version->downloads.clear();
        version->downloading = c.question == Downloading;
        VersionInfo answer;
        answer.manual = true;
        answer.version = c.question == Latest ? "1.0.0" : "1.23.4";
        if (c.question != Latest)
            answer.url = answer.downloadUrl = "http://127.0.0.1:9/updater.exe";
        answer.updatetype = 2;
        version->getVersionInfo() = answer;
        if (c.question == Downloaded) {
            Utility::setValue<bool>("downloading", false);
            const std::wstring package = AnsiToWide(Utility::getPackagesDir()) + L"updater_1.23.4.exe";
            ASSERT_TRUE(std::ofstream(package.c_str(), std::ios::binary) << "MZ not signed");
        }
        const bool skinned = c.question == Latest;
        // The question, once it holds the keyboard.
        auto question = [skinned]() -> HWND {
            SkinUI::CSkinManager* program = ProgramBox();
            const HWND box = skinned ? (program ? program->GetHostWindow() : nullptr) : PanelsTest::FindSystemBox();
            return KeysTest::WithinOrIs(box, ::GetFocus()) ? box : nullptr;
        };
        HWND shown = nullptr;
        const int checks = version->userChecks;
        KeysTest::HeldKey held(c.key, 25, [&] {
            const HWND box = question();
            if (box)
                shown = box;
            return box != nullptr;
        });
        std::unique_ptr<UiTest::ScriptedStep> reply;
        if (c.question != Downloading) {
            reply = std::make_unique<UiTest::ScriptedStep>(
                [&] { return held.Sent() >= 3; },  // the down and a repeat handled
                [&] {
                    VersionInfo copy = answer;
                    version->newVersionEvent.Fire(&copy);
                },
                60000);
        }
        // The key is up (or a repeat ended the question): whether it is still open, what
        // it says; then a new press.
        bool openAfterHold = false;
        std::wstring said;
        UiTest::ScriptedStep press(
            [&] { return held.Done() || (shown && !::IsWindow(shown)); },
            [&] {
                openAfterHold = shown && ::IsWindow(shown);
                if (!openAfterHold)
                    return;
                said = skinned ? ProgramBoxText(*ProgramBox()) : PanelsTest::SystemBoxText(shown);
                PostKey(skinned ? VK_RETURN : c.key, 0, ::GetFocus());
            },
            120000);
        // OK to the downloaded package tries it: it is refused, and the box says so.
        std::unique_ptr<ReturnOnBox> refused;
        if (c.question == Downloaded)
            refused = std::make_unique<ReturnOnBox>(Utility::translate(L"%[update package refused]"));
        ASSERT_TRUE(Pump([&] {
            return press.Ran() && (!reply || reply->Ran()) && !PanelsTest::FindSystemBox() && !ProgramBox() &&
                   (!refused || refused->Answered());
        }, 120000)) << "a box stayed open; the question said \"" << Narrow(said) << "\"";
        EXPECT_TRUE(openAfterHold) << "the held key answered the question";
        EXPECT_EQ(version->userChecks, checks + (c.key == VK_RETURN && c.question != Downloading ? 1 : 0))
            << "checks asked for";
        switch (c.question) {
        case Offer:
            EXPECT_EQ(said, Utility::translate(L"%[find new version, download it now]"));
            EXPECT_EQ(version->downloads.size(), 1u) << "the new press did not answer OK";
            break;
        case Downloaded:
            EXPECT_EQ(said, Utility::translate(L"%[find new package, install it now]"));
            EXPECT_TRUE(refused->Answered()) << "the new press did not answer OK";
            break;
        case Latest:
            EXPECT_EQ(said, Utility::translate(L"%[is last version]"));
            break;
        case Downloading:
            EXPECT_EQ(said, Utility::translate(L"%[is downloading dont repeat]"));
            break;
        }
        EXPECT_TRUE(version->downloads.size() <= 1u);
        Close();
        if (HasFailure())
            return;
    }
}

// A box of the settings panel that has no owner ends while another program is in front
// (Notepad, which the user went to), closed from outside by a posted or a sent WM_CLOSE:
// the contact window's "copied" box (the contact window went as the box took the
// keyboard) and the "is downloading" box. Notepad keeps the keyboard: this thread takes
// neither the activation nor the focus back (under Wine that would take the X keyboard
// from Notepad, and leave the desktop window in front).
TEST_F(KeyboardBack, AnOwnerlessBoxClosedWhileAnotherProgramIsInFrontLeavesItThere)
{
    const struct {
        const char* box;
        bool contact;  // else the "is downloading" box
        bool sent;     // else posted
    } cases[] = {{"the contact window's box, posted WM_CLOSE", true, false},
                 {"the contact window's box, sent WM_CLOSE", true, true},
                 {"the is-downloading box, posted WM_CLOSE", false, false},
                 {"the is-downloading box, sent WM_CLOSE", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        ASSERT_TRUE(OpenReady());
        ASSERT_TRUE(ShowPanel());
        const std::wstring expected =
            Utility::translate(c.contact ? L"%[copy success]" : L"%[is downloading dont repeat]");
        Notepad notepad;
        HWND box = nullptr;
        std::wstring text;
        bool started = false;
        std::thread closer;
        // Under Wine a focus event of the login window that X delivers late can still take
        // the focus from the contact window opened right after it, which closes it before
        // it is used: such an attempt is made again.
        for (int attempt = 0; attempt < 3 && !box; ++attempt) {
            // The contact window shown: a press on "copy" (posted, as the mouse gives it).
            UiTest::ScriptedStep copy([&c] { return c.contact && PanelsTest::ContactWindowShown(); },
                                      [] { PanelsTest::PostClickInTopWindow(L"btn_copy"); }, 60000);
            // The box shown: the user goes to Notepad.
            UiTest::ScriptedStep toNotepad([] { return PanelsTest::FindSystemBox() != nullptr; }, [&] {
                box = PanelsTest::FindSystemBox();
                text = PanelsTest::SystemBoxText(box);
                started = notepad.Start();
            }, 60000);
            // Notepad in front: the box is closed from outside. Another box than the one
            // meant is closed too, and fails the test by its text.
            UiTest::ScriptedStep close([&] { return box && (!started || notepad.InFront()); }, [&] {
                if (c.sent)
                    closer = std::thread([box] { ::SendMessageW(box, WM_CLOSE, 0, 0); });
                else
                    ::PostMessageW(box, WM_CLOSE, 0, 0);
            }, 60000);
            if (!c.contact)
                version->downloading = true;
            PanelsTest::ClickControl(Panel(), InPanel(c.contact ? L"btn_concat" : L"btn_update"));
            EXPECT_TRUE(!box || close.Ran()) << "Notepad never came to the front";
        }
        if (closer.joinable())
            closer.join();
        ASSERT_NE(box, nullptr) << "no box showed";
        EXPECT_EQ(text, expected);
        ASSERT_TRUE(started) << "Notepad could not be started: " << ::GetLastError();
        drain.Run();
        EXPECT_EQ(::GetActiveWindow(), nullptr) << "the program took the activation back from Notepad";
        EXPECT_EQ(::GetFocus(), nullptr) << "the program took the keyboard back from Notepad";
        EXPECT_TRUE(notepad.InFront()) << "in front: window " << ::GetForegroundWindow();
        Close();
        if (HasFailure())
            return;
    }
}
