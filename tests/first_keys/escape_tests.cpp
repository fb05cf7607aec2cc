// Escape where a user expects it, as in a dialog of the system: it closes the history
// drop-down of the login window and of the lesson window (the keyboard stays in the
// number edit), answers a box that has a Cancel with Cancel, and closes the web dialog,
// the speaking-time dialog and the contact window as their close or Cancel buttons do;
// a box with only OK stays until it is answered. Return in the speaking-time dialog's
// edit is its OK. Keys go where a keyboard sends them, through the real message loop.
#include <windows.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/AppMessages.h"
#include "meeting/CountdownSettingUI.h"
#include "meeting/MeetingDialogUI.h"
#include "meeting/TallowickUI.h"
#include "tests/first_keys/KeyPress.h"
#include "tests/login_window/LoginFixture.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/Utility.h"
#include "windows/ContactUI.h"
#include "windows/EditComboxUI.h"
#include "windows/LoginPhoneUI.h"
#include "windows/MessageBoxUI.h"

using KeysTest::Drain;
using KeysTest::FocusName;
using KeysTest::kChildStyle;
using KeysTest::kPopupWithCaption;
using KeysTest::Painted;
using KeysTest::PressKey;
using KeysTest::WithinOrIs;
using LoginTest::LoginFixture;

namespace {

constexpr DWORD kSafety = 60000;  // only ends a hang

enum class Window {
    LoginHistory,
    LessonHistory,
    RegisterBox,
    NoticeBox,
    WebDialog,
    SpeakingTime,
    Contact,
};

const char* NameOf(Window window)
{
    switch (window) {
    case Window::LoginHistory: return "LoginHistory";
    case Window::LessonHistory: return "LessonHistory";
    case Window::RegisterBox: return "RegisterBox";
    case Window::NoticeBox: return "NoticeBox";
    case Window::WebDialog: return "WebDialog";
    case Window::SpeakingTime: return "SpeakingTime";
    case Window::Contact: return "Contact";
    }
    return "?";
}

void PrintTo(Window window, std::ostream* out)
{
    *out << NameOf(window);
}

// The meeting's window as the speaking-time dialog's owner: it notes the speaker times
// sent to it.
class MeetingWindow {
public:
    MeetingWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = &MeetingWindow::Proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"EscapeTestsMeeting";
        ::RegisterClassW(&wc);
        s_times.clear();
        m_hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"meeting", WS_POPUP | WS_VISIBLE, 100, 100, 800, 600, nullptr,
                                   nullptr, wc.hInstance, nullptr);
    }
    ~MeetingWindow()
    {
        if (::IsWindow(m_hwnd))
            ::DestroyWindow(m_hwnd);
    }
    HWND Hwnd() const { return m_hwnd; }
    static const std::vector<WPARAM>& Times() { return s_times; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_SET_SPEAKER_TIME)
            s_times.push_back(wParam);
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    static std::vector<WPARAM> s_times;
    HWND m_hwnd = nullptr;
};

std::vector<WPARAM> MeetingWindow::s_times;

class Escape : public LoginFixture, public ::testing::WithParamInterface<Window> {
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        Utility::setValue<bool>("IsOpenLogin", false);
        MessageBoxUI::SetUrlOpener([this](const std::wstring& url) { opened.push_back(url); });
    }
    void TearDown() override
    {
        contact.reset();
        if (::IsWindow(dialogHwnd))
            ::DestroyWindow(dialogHwnd);
        meeting.reset();
        MessageBoxUI::SetUrlOpener(nullptr);
        LoginFixture::TearDown();
    }

    // The login window with its start-up over and a history of two meetings.
    bool OpenReady()
    {
        Utility::setValue<Utility::StringPairList>("history", {{"91234567", "Ward round"}, {"81234567890", "Morning"}});
        if (!Open() || !Pump([this] { return login->GetHistoryCombo() != nullptr; }, kSafety))
            return false;
        login->setLoadStatus(false);  // as after the key reply
        return true;
    }

    // Escape with the history open, shown by a click on the arrow of `window`: the
    // drop-down closes, its arrow is let go, the window stays, and the keyboard stays in
    // the number edit `edit` (what is typed next goes into it).
    void HistoryCase(BaseWindow* window, EditComboxUI* combo, const wchar_t* edit)
    {
        auto* arrow = dynamic_cast<SkinUI::COptionUI*>(window->GetManager().FindControlByName(L"edit_arrow"));
        auto* number = window->GetManager().FindControlByName(edit);
        ASSERT_NE(arrow, nullptr);
        ASSERT_NE(number, nullptr);
        UiTest::PostClickOn(window->GetWindowHandle(), arrow);
        ASSERT_TRUE(Pump([combo] { return ::IsWindowVisible(combo->GetWindowHandle()) && Painted(combo); }, kSafety))
            << "the drop-down did not show";
        ASSERT_EQ(FocusName(window), edit);
        const std::wstring before = number->GetText().GetData();

        Drain drain;
        PressKey(drain, VK_ESCAPE);
        EXPECT_FALSE(::IsWindowVisible(combo->GetWindowHandle())) << "the drop-down stayed";
        EXPECT_FALSE(arrow->IsSelected()) << "the arrow stayed down";
        EXPECT_TRUE(::IsWindowVisible(window->GetWindowHandle()));
        EXPECT_TRUE(::IsWindow(hwnd)) << "the login window closed";
        EXPECT_EQ(FocusName(window), edit);
        EXPECT_TRUE(WithinOrIs(window->GetWindowHandle(), ::GetFocus())) << "the keyboard left the window";
        PressKey(drain, '4');
        EXPECT_EQ(std::wstring(number->GetText().GetData()).size(), before.size() + 1) << "typing went elsewhere";
        // Escape again, the drop-down closed: nothing more closes.
        PressKey(drain, VK_ESCAPE);
        EXPECT_TRUE(::IsWindowVisible(window->GetWindowHandle()));
        EXPECT_EQ(FocusName(window), edit);
    }

    // A box of `kind` over the login window; Escape is pressed once it shows. Returns
    // whether the box ended on the Escape: once the key has been handled the box is
    // looked at again, and answered with its OK (`button`, showing `okText`) when it is
    // still there.
    bool BoxCase(int kind, const std::wstring& text, const wchar_t* okText, const wchar_t* button)
    {
        HWND box = nullptr;
        int pollsSincePress = -1;
        bool stayed = false;
        UiTest::ScriptedStep escape(
            [this] {
                SkinUI::CSkinManager* top = UiTest::TopSkinManager();
                return top && ::GetWindow(top->GetHostWindow(), GW_OWNER) == hwnd;
            },
            [&] {
                box = UiTest::TopSkinManager()->GetHostWindow();
                // The box holds the keyboard as it shows (its first button).
                EXPECT_TRUE(WithinOrIs(box, ::GetFocus())) << "the box does not hold the keyboard";
                KeysTest::PostKey(VK_ESCAPE);
                pollsSincePress = 0;
            },
            kSafety);
        // A timer's turn comes only when nothing posted waits: from the second poll on
        // after the press, the key (and a close it posted) has been handled.
        UiTest::ScriptedStep afterwards([&] { return pollsSincePress >= 0 && ++pollsSincePress >= 2; },
                                        [&] {
                                            stayed = ::IsWindow(box) && ::IsWindowVisible(box);
                                            SkinUI::CSkinManager* top = UiTest::TopSkinManager();
                                            if (stayed && top)
                                                UiTest::PostClickOn(top->GetHostWindow(),
                                                                    top->FindControlByName(button));
                                        },
                                        kSafety);
        MessageBoxUI::Run(hwnd, Utility::translate(L"%[info]"), text, Utility::translate(okText), kind);
        EXPECT_TRUE(escape.Ran()) << "the box did not show";
        EXPECT_FALSE(::IsWindow(box));
        EXPECT_TRUE(::IsWindowEnabled(hwnd));
        return escape.Ran() && !stayed;
    }

    std::vector<std::wstring> opened;  // pages the boxes opened
    std::unique_ptr<ContactUI> contact;
    std::unique_ptr<MeetingWindow> meeting;
    HWND dialogHwnd = nullptr;
};

TEST_P(Escape, ClosesAsCancelDoes)
{
    const Window kind = GetParam();
    switch (kind) {
    case Window::LoginHistory:
        ASSERT_TRUE(OpenReady());
        HistoryCase(login, login->GetHistoryCombo(), L"edit_meetingnumber");
        EXPECT_EQ(login->joins, 0);
        break;
    case Window::LessonHistory: {
        ASSERT_TRUE(OpenReady());
        login->OpenPhoneLoginWindow();
        LoginPhoneUI* lesson = login->GetPhoneWindow();
        ASSERT_NE(lesson, nullptr);
        ASSERT_TRUE(Pump([lesson] { return Painted(lesson) && lesson->GetHistoryCombo() != nullptr; }, kSafety))
            << "the lesson window did not come up";
        HistoryCase(lesson, lesson->GetHistoryCombo(), L"edit_meeting_number");
        EXPECT_EQ(login->GetPhoneWindow(), lesson) << "the lesson window closed";
        break;
    }
    case Window::RegisterBox:
        // The phone sign-in's offer for a number not registered: Cancel / "去注册".
        ASSERT_TRUE(OpenReady());
        EXPECT_TRUE(BoxCase(MessageBoxRegister, L"该手机号未注册", L"%[to regist]", L"btn_ok_2")) << "Escape did not answer the box";
        EXPECT_TRUE(opened.empty()) << "Escape opened the sign-up page as OK does";
        break;
    case Window::NoticeBox:
        // A box with only OK keeps Escape: it stays until OK.
        ASSERT_TRUE(OpenReady());
        EXPECT_FALSE(BoxCase(MessageBoxNotice, Utility::translate(L"%[meeting number or name is null]"), L"%[ok]",
                             L"btn_ok_0"))
            << "Escape closed a box with only OK";
        break;
    case Window::WebDialog: {
        // As the lesson card's "详情" opens it (MeetingDialogHandle).
        bool flag = true;
        auto* dialog = new MeetingDialogUI("http://127.0.0.1:9/programme", &flag, 1.35f);  // frees itself
        ASSERT_TRUE(dialog->CreateNativeWindow(nullptr, L"Dialog", kPopupWithCaption, WS_EX_TOPMOST | WS_EX_WINDOWEDGE));
        dialogHwnd = dialog->GetWindowHandle();
        const WebWindowRef ref = dialog->Ref();
        dialog->SetPage("C", 1080, 876);
        dialog->ShowNative(true, true);
        ASSERT_TRUE(Pump([dialog] { return Painted(dialog); }, kSafety)) << "the web dialog did not paint";
        ASSERT_TRUE(WithinOrIs(dialogHwnd, ::GetFocus())) << "the keyboard is not with the web dialog";
        Drain drain;
        PressKey(drain, VK_ESCAPE);
        EXPECT_FALSE(::IsWindow(dialogHwnd)) << "the web dialog stayed";
        EXPECT_FALSE(static_cast<bool>(ref));
        break;
    }
    case Window::SpeakingTime: {
        // Opened from the countdown tile of the meeting's window, as in a meeting.
        for (const bool escape : {true, false}) {
            SCOPED_TRACE(escape ? "Escape" : "Return in the edit");
            meeting = std::make_unique<MeetingWindow>();
            auto* tile = new TallowickUI(meeting->Hwnd(), 15);  // frees itself with its window
            ASSERT_TRUE(tile->CreateNativeWindow(meeting->Hwnd(), L"", kChildStyle, WS_EX_WINDOWEDGE));
            ASSERT_TRUE(Pump([tile] { return Painted(tile); }, kSafety)) << "the tile did not paint";
            UiTest::PostClickOn(tile->GetWindowHandle(), tile->GetManager().FindControlByName(L"btn_countdown"));
            ASSERT_TRUE(Pump([tile] { return Painted(tile->GetSettingWindow()); }, kSafety))
                << "the speaking-time dialog did not open";
            CountdownSettingUI* setting = tile->GetSettingWindow();
            const HWND settingHwnd = setting->GetWindowHandle();
            ASSERT_TRUE(WithinOrIs(settingHwnd, ::GetFocus())) << "the keyboard is not with the dialog";
            ASSERT_EQ(setting->GetManager().GetFocusControl(), setting->GetEdit());
            Drain drain;
            setting->GetEdit()->SetText(L"");
            if (escape) {
                PressKey(drain, '3');  // typed, then given up
                ASSERT_EQ(std::wstring(setting->GetEdit()->GetText().GetData()), L"3");
                PressKey(drain, VK_ESCAPE);
                EXPECT_TRUE(MeetingWindow::Times().empty()) << "Escape sent the time as OK does";
            } else {
                PressKey(drain, '2');
                PressKey(drain, '0');
                ASSERT_EQ(std::wstring(setting->GetEdit()->GetText().GetData()), L"20");
                PressKey(drain, VK_RETURN);
                EXPECT_EQ(MeetingWindow::Times(), std::vector<WPARAM>{1200});
            }
            EXPECT_FALSE(::IsWindow(settingHwnd)) << "the dialog stayed";
            EXPECT_EQ(tile->GetSettingWindow(), nullptr);
            meeting.reset();  // the tile goes with it
        }
        break;
    }
    case Window::Contact: {
        // As the settings panel opens it, without its modal loop.
        contact = std::make_unique<ContactUI>();
        ASSERT_TRUE(contact->CreateNativeWindow(nullptr, L"", kPopupWithCaption, WS_EX_WINDOWEDGE));
        contact->InitWindow();
        contact->CenterOnOwner();
        const HWND contactHwnd = contact->GetWindowHandle();
        ASSERT_TRUE(Pump([this] { return Painted(contact.get()); }, kSafety)) << "the contact window did not paint";
        ASSERT_TRUE(WithinOrIs(contactHwnd, ::GetFocus())) << "the keyboard is not with the contact window";
        Drain drain;
        PressKey(drain, VK_ESCAPE);
        EXPECT_FALSE(::IsWindow(contactHwnd)) << "the contact window stayed";
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, Escape,
                         ::testing::Values(Window::LoginHistory, Window::LessonHistory, Window::RegisterBox,
                                           Window::NoticeBox, Window::WebDialog, Window::SpeakingTime,
                                           Window::Contact),
                         [](const ::testing::TestParamInfo<Window>& info) { return std::string(NameOf(info.param)); });

}  // namespace
