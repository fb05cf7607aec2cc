// A key pressed right after a window opens. Every window of the sign-in phase and the
// meeting's small windows are made as the program makes them; as soon as one has
// painted itself, Space and then Return are pressed five times each (a held key
// repeats so), posted as a keyboard gives them: the key down to the window that has
// the keyboard, the loop's translation into a character, the key up. In normal and in
// test mode (cfg "debug" 1) nothing is pressed, the hidden test-server switch stays as
// it was, no window is minimised or closed and no box shows. The history drop-downs
// (login and lesson windows) leave the keyboard in the number edit: what is typed after
// one opened goes there, and Return in the login window joins that number.
#include <windows.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "meeting/CountdownRemindUI.h"
#include "meeting/MeetingDetailUI.h"
#include "meeting/MeetingDialogUI.h"
#include "meeting/TallowickUI.h"
#include "tests/first_keys/KeyPress.h"
#include "tests/login_window/LoginFixture.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/Utility.h"
#include "windows/AgendaUI.h"
#include "windows/ContactUI.h"
#include "windows/EditComboxUI.h"
#include "windows/LoginPhoneUI.h"
#include "windows/LoginSettingUI.h"
#include "windows/UpdateUI.h"

using KeysTest::Drain;
using KeysTest::kChildStyle;
using KeysTest::kPopupWithCaption;
using KeysTest::Painted;
using KeysTest::PressKey;
using KeysTest::WithinOrIs;
using LoginTest::LoginFixture;
using LoginTest::TestLogin;

namespace {

enum class Window {
    Login,
    Lesson,
    Update,
    Agenda,
    SettingsPanel,
    Contact,
    ReminderBand,
    CountdownTile,
    DetailTab,
    WebDialog,
};

const char* NameOf(Window window)
{
    switch (window) {
    case Window::Login: return "Login";
    case Window::Lesson: return "Lesson";
    case Window::Update: return "Update";
    case Window::Agenda: return "Agenda";
    case Window::SettingsPanel: return "SettingsPanel";
    case Window::Contact: return "Contact";
    case Window::ReminderBand: return "ReminderBand";
    case Window::CountdownTile: return "CountdownTile";
    case Window::DetailTab: return "DetailTab";
    case Window::WebDialog: return "WebDialog";
    }
    return "?";
}

void PressFiveTimesEach(Drain& drain)
{
    for (WORD vk : {VK_SPACE, VK_RETURN})
        for (int i = 0; i < 5; ++i)
            PressKey(drain, vk);
}

// A box that a key should never have brought up (the test switch's notice, a copy's
// confirmation) fails the test and is closed, so that it does not hang.
class BoxGuard {
public:
    explicit BoxGuard(HWND owner)
        : m_step([owner] { return UiTest::FindSystemBox() || (::IsWindow(owner) && !::IsWindowEnabled(owner)); },
                 [this] {
                     m_shown = true;
                     if (HWND box = UiTest::FindSystemBox())
                         ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
                     else if (SkinUI::CSkinManager* top = UiTest::TopSkinManager())
                         ::PostMessageW(top->GetHostWindow(), WM_CLOSE, 0, 0);
                 },
                 120000)
    {
    }
    bool Shown() const { return m_shown; }

private:
    bool m_shown = false;
    UiTest::ScriptedStep m_step;
};

// A plain window where a child window of the meeting lives (the work panel), active
// with the keyboard as while the user works in the meeting.
class WorkWindow {
public:
    WorkWindow()
    {
        m_hwnd = UiTest::CreatePlainWindow(100, 100, 600, 400);
        ::SetActiveWindow(m_hwnd);
        ::SetFocus(m_hwnd);
    }
    ~WorkWindow()
    {
        if (::IsWindow(m_hwnd))
            ::DestroyWindow(m_hwnd);
    }
    HWND Hwnd() const { return m_hwnd; }

private:
    HWND m_hwnd = nullptr;
};

struct Mode {
    int debug;
    const char* name;
};

// For the tests' names and messages.
void PrintTo(Window window, std::ostream* out)
{
    *out << NameOf(window);
}

void PrintTo(const Mode& mode, std::ostream* out)
{
    *out << mode.name;
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<Window, Mode>>& info)
{
    return std::string(NameOf(std::get<0>(info.param))) + std::get<1>(info.param).name;
}

class FirstKeys : public LoginFixture, public ::testing::WithParamInterface<std::tuple<Window, Mode>> {
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        Utility::setValue<int>("debug", Debug());
        Utility::setValue<bool>("IsBroadcast", false);
        Utility::setValue<bool>("IsOpenLogin", false);
    }
    void TearDown() override
    {
        for (HWND hwnd : ownWindows)
            if (::IsWindow(hwnd))
                ::DestroyWindow(hwnd);
        update.reset();
        agenda.reset();
        contact.reset();
        work.reset();
        LoginFixture::TearDown();
    }
    int Debug() const { return std::get<1>(GetParam()).debug; }

    // The login window as the program starts it, still loading (the key reply is not
    // in), as it is right after the start.
    bool OpenLogin() { return Open() != nullptr; }

    // Opens the window of the row and waits for its first paint; null when it did not
    // come up.
    BaseWindow* OpenWindow(Window kind);

    std::unique_ptr<UpdateUI> update;
    std::unique_ptr<AgendaUI> agenda;
    std::unique_ptr<ContactUI> contact;
    std::unique_ptr<WorkWindow> work;
    std::vector<HWND> ownWindows;
};

BaseWindow* FirstKeys::OpenWindow(Window kind)
{
    BaseWindow* window = nullptr;
    switch (kind) {
    case Window::Login:
        return OpenLogin() ? login : nullptr;
    case Window::Lesson:
        if (!OpenLogin())
            return nullptr;
        login->OpenPhoneLoginWindow();
        window = login->GetPhoneWindow();
        break;
    case Window::Update: {
        // As the login window's update prompts open it for a download asked for.
        update = std::make_unique<UpdateUI>();
        if (!update->CreateNativeWindow(nullptr, L"", kPopupWithCaption, WS_EX_WINDOWEDGE))
            return nullptr;
        VersionInfo offer;
        offer.version = "1.23.4";
        offer.downloadUrl = "http://127.0.0.1:9/brisvane-1.23.4.exe";
        offer.updatetype = 2;
        update->BindDownload(offer, false);
        update->CenterOnOwner();
        update->ShowNative(true, true);
        window = update.get();
        break;
    }
    case Window::Agenda: {
        // As AgendaUI::Run makes it over the meeting's window, without the modal loop.
        work = std::make_unique<WorkWindow>();
        agenda = std::make_unique<AgendaUI>(work->Hwnd(), std::string());
        if (!agenda->CreateNativeWindow(work->Hwnd(), L"Agenda", kPopupWithCaption, WS_EX_WINDOWEDGE | WS_EX_TOPMOST))
            return nullptr;
        agenda->CenterOnOwner();
        window = agenda.get();
        break;
    }
    case Window::SettingsPanel: {
        // In broadcast mode the panel's first tab stop, "meeting", is the option not chosen.
        Utility::setValue<bool>("IsBroadcast", true);
        if (!OpenLogin() || !Pump([this] { return login->GetLoginSettingWindow() != nullptr; }))
            return nullptr;
        auto* gear = login->FindAs<SkinUI::COptionUI>(L"check_setting");
        if (!gear)
            return nullptr;
        gear->Select(true, true);
        window = login->GetLoginSettingWindow();
        break;
    }
    case Window::Contact:
        // As the settings panel opens it, without the modal loop.
        contact = std::make_unique<ContactUI>();
        if (!contact->CreateNativeWindow(nullptr, L"", kPopupWithCaption, WS_EX_WINDOWEDGE))
            return nullptr;
        contact->InitWindow();
        contact->CenterOnOwner();
        window = contact.get();
        break;
    case Window::ReminderBand: {
        auto* band = new CountdownRemindUI("1 minute left");  // frees itself with its window
        if (!band->CreateNativeWindow(nullptr, L"remind", WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS |
                                                                 WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU,
                                      WS_EX_WINDOWEDGE)) {
            delete band;
            return nullptr;
        }
        ownWindows.push_back(band->GetWindowHandle());
        // Its own close after five seconds is not what is looked at here.
        ::KillTimer(band->GetWindowHandle(), CountdownRemindUI::kCloseTimer);
        band->ShowNative(true, true);
        window = band;
        break;
    }
    case Window::CountdownTile: {
        work = std::make_unique<WorkWindow>();
        auto* tile = new TallowickUI(work->Hwnd(), 15);  // frees itself with its window
        if (!tile->CreateNativeWindow(work->Hwnd(), L"", kChildStyle, WS_EX_WINDOWEDGE)) {
            delete tile;
            return nullptr;
        }
        window = tile;
        break;
    }
    case Window::DetailTab: {
        work = std::make_unique<WorkWindow>();
        auto* tab = new MeetingDetailUI(work->Hwnd());  // frees itself with its window
        if (!tab->CreateNativeWindow(work->Hwnd(), L"", kChildStyle, WS_EX_WINDOWEDGE)) {
            delete tab;
            return nullptr;
        }
        window = tab;
        break;
    }
    case Window::WebDialog: {
        // As the lesson window's programme page opens (MeetingDialogHandle).
        bool flag = true;
        auto* dialog = new MeetingDialogUI("http://127.0.0.1:9/programme", &flag, 1.35f);  // frees itself
        if (!dialog->CreateNativeWindow(nullptr, L"Dialog", kPopupWithCaption, WS_EX_TOPMOST | WS_EX_WINDOWEDGE)) {
            delete dialog;
            return nullptr;
        }
        ownWindows.push_back(dialog->GetWindowHandle());
        dialog->SetPage("C", 1080, 876);
        dialog->ShowNative(true, true);
        window = dialog;
        break;
    }
    }
    if (!window || !Pump([window] { return Painted(window); }))
        return nullptr;
    return window;
}

// Space and Return pressed five times each as soon as the window has painted itself
// press nothing: no control is clicked or switched, the window stays (neither
// minimised nor closed), no box shows, and in the login window the logo's five-click
// switch stays a mouse gesture (no "test" written, the mode unchanged).
TEST_P(FirstKeys, KeysPressedAsTheWindowOpensPressNothing)
{
    const Window kind = std::get<0>(GetParam());
    BaseWindow* window = OpenWindow(kind);
    ASSERT_NE(window, nullptr) << NameOf(kind) << " did not open";
    const HWND shown = window->GetWindowHandle();
    // The keys go where a keyboard sends them: to this window, or for a child window
    // to the window around it (the login window, the meeting's work window).
    const HWND top = ::GetAncestor(shown, GA_ROOT);
    ASSERT_TRUE(WithinOrIs(top, ::GetFocus())) << NameOf(kind) << ": the keyboard is elsewhere";

    UiTest::NotifyRecorder pressed;
    window->GetManager().AddNotifyReceiver(&pressed);
    UiTest::NotifyRecorder pressedAround;
    if (login)
        login->GetManager().AddNotifyReceiver(&pressedAround);
    {
        BoxGuard guard(login ? hwnd : shown);
        Drain drain;
        PressFiveTimesEach(drain);
        EXPECT_FALSE(guard.Shown()) << "a key brought up a box";
    }

    EXPECT_TRUE(::IsWindow(shown)) << NameOf(kind) << " was closed";
    if (::IsWindow(shown)) {
        EXPECT_TRUE(::IsWindowVisible(shown));
        EXPECT_FALSE(::IsIconic(top)) << "minimised";
        window->GetManager().RemoveNotifyReceiver(&pressed);
    }
    EXPECT_EQ(pressed.Count(L"click"), 0) << pressed.Types();
    EXPECT_EQ(pressed.Count(L"selectchanged"), 0) << pressed.Types();
    if (login) {
        login->GetManager().RemoveNotifyReceiver(&pressedAround);
        EXPECT_EQ(pressedAround.Count(L"click"), 0) << pressedAround.Types();
        EXPECT_EQ(login->GetLogoClicks(), 0);
        EXPECT_EQ(login->IsDebugMode(), Debug() == 1);
        EXPECT_EQ(Utility::getValue<int>("test", -1), Debug());
        EXPECT_EQ(login->joins, 0);
        EXPECT_EQ(Utility::getValue<bool>("IsBroadcast", false), kind == Window::SettingsPanel);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWindow, FirstKeys,
    ::testing::Combine(::testing::Values(Window::Login, Window::Lesson, Window::Update, Window::Agenda,
                                         Window::SettingsPanel, Window::Contact, Window::ReminderBand,
                                         Window::CountdownTile, Window::DetailTab, Window::WebDialog),
                       ::testing::Values(Mode{0, "Normal"}, Mode{1, "TestMode"})),
    RowName);

class HistoryKeys : public LoginFixture, public ::testing::WithParamInterface<std::tuple<Window, Mode>> {};

// Opened by a click on its arrow, the history drop-down of the login window and of the
// lesson window leaves the keyboard to the number edit: what is typed goes into the
// edit (after the number it held), and in the login window Return joins that number.
TEST_P(HistoryKeys, TypingAfterTheHistoryOpensGoesIntoTheNumberEdit)
{
    const Window kind = std::get<0>(GetParam());
    Utility::setValue<int>("debug", std::get<1>(GetParam()).debug);
    Utility::setValue<Utility::StringPairList>("history", {{"91234567", "Ward round"}, {"81234567890", "Morning"}});
    ASSERT_TRUE(Open());
    ASSERT_TRUE(Pump([this] { return login->GetHistoryCombo() != nullptr; }));
    login->setLoadStatus(false);  // as after the key reply
    BaseWindow* window = login;
    EditComboxUI* combo = login->GetHistoryCombo();
    std::function<std::wstring()> entered = [this] { return login->EnteredText(login->Find(L"edit_meetingnumber")); };
    if (kind == Window::Lesson) {
        login->OpenPhoneLoginWindow();
        LoginPhoneUI* lesson = login->GetPhoneWindow();
        ASSERT_NE(lesson, nullptr);
        ASSERT_TRUE(Pump([lesson] { return Painted(lesson) && lesson->GetHistoryCombo() != nullptr; }));
        window = lesson;
        combo = lesson->GetHistoryCombo();
        entered = [lesson] {
            return lesson->EnteredText(lesson->GetManager().FindControlByName(L"edit_meeting_number"));
        };
    }
    ASSERT_EQ(entered(), L"912 345 67");

    UiTest::PostClickOn(window->GetWindowHandle(), window->GetManager().FindControlByName(L"edit_arrow"));
    ASSERT_TRUE(Pump([combo] { return ::IsWindowVisible(combo->GetWindowHandle()) && Painted(combo); }));
    EXPECT_FALSE(WithinOrIs(combo->GetWindowHandle(), ::GetFocus())) << "the drop-down took the keyboard";

    Drain drain;
    PressKey(drain, '4');
    PressKey(drain, '2');
    EXPECT_EQ(entered(), L"912 345 6742");
    if (kind == Window::Login) {
        PressKey(drain, VK_RETURN);
        EXPECT_EQ(login->joins, 1);
        EXPECT_EQ(login->GetLoginInfo()->channelNum, "9123456742");
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothWindows, HistoryKeys,
    ::testing::Combine(::testing::Values(Window::Login, Window::Lesson),
                       ::testing::Values(Mode{0, "Normal"}, Mode{1, "TestMode"})),
    RowName);

}  // namespace
