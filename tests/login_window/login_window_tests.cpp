// The login window: found by its title, the join link of the command line, the hidden
// test switch, the loading state, replies that arrive on workers or after the window
// went, the end of the program, where the first real click puts the focus, and what
// the window looks like.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kernel/CKernel.h"
#include "services/Client.h"
#include "tests/login_window/LoginFixture.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/GifLoadingUI.h"

using namespace SkinUI;
using namespace LoginTest;

namespace {

class LoginWindow : public LoginFixture {};


}  // namespace

TEST_F(LoginWindow, IsTheCentredSkinnedWindowFoundByItsTitle)
{
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(::FindWindowW(nullptr, L"翠岭星桥登录"), hwnd);
    login->SetWindowIcon(123);  // as the program's run step does
    EXPECT_NE(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(::SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
    wchar_t className[32] = {};
    ::GetClassNameW(hwnd, className, 32);
    EXPECT_STREQ(className, L"login");
    RECT rc = WindowsBaseTest::WindowRect(hwnd);
    EXPECT_EQ(rc.right - rc.left, 650);
    EXPECT_EQ(rc.bottom - rc.top, 820);
    RECT work;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR((rc.left + rc.right) / 2, (work.left + work.right) / 2, 2);
    // The version label carries the version behind its translated caption.
    EXPECT_EQ(TextOf(login->Find(L"text_version")), L"版本：1.22.11071");
    // The meeting page is the first shown; its prompts are up.
    EXPECT_TRUE(login->Find(L"ver_meeting")->IsVisible());
    EXPECT_FALSE(login->Find(L"ver_phone")->IsVisible());
    EXPECT_EQ(TextOf(login->Find(L"edit_meetingnumber")), L"请输入会议号");
    EXPECT_FALSE(login->IsLaunchedByLink());
}

TEST_F(LoginWindow, CutsTheJoinLinkOrRefusesItWhole)
{
    const struct {
        const wchar_t* line;
        bool found;
        bool complete;
        const wchar_t* number;
        const wchar_t* name;
        const wchar_t* password;
    } cases[] = {
        {L"a.exe velmora://join?num=123456789&name=Zhang&psw=secret/", true, true, L"123456789", L"Zhang", L"secret"},
        // Without a trailing character the password loses its own last one.
        {L"a.exe velmora://join?num=123456789&name=Zhang&psw=secret", true, true, L"123456789", L"Zhang", L"secre"},
        {L"a.exe velmora://join?num=123456789&name=Zhang/", true, false, L"", L"", L""},
        {L"a.exe velmora://join?num=1&name=n&psw=p/", true, true, L"1", L"n", L"p"},
        {L"a.exe velmora://join?num=12345678901&name=n&psw=p/", true, true, L"12345678901", L"n", L"p"},
        // A number that is not 1 to 11 digits is never cut to another meeting's.
        {L"a.exe velmora://join?num=123456789012&name=n&psw=p/", true, false, L"", L"", L""},
        {L"a.exe velmora://join?num=&name=n&psw=p/", true, false, L"", L"", L""},
        {L"a.exe velmora://join?num=12a45&name=n&psw=p/", true, false, L"", L"", L""},
        {L"a.exe velmora://join?psw=p&name=n&num=123/", true, false, L"", L"", L""},
        // Escapes are UTF-8, and text written as it is keeps its characters.
        {L"a.exe velmora://join?num=123&name=%E5%BC%A0%E4%B8%89+Ltd&psw=%E5%AF%86/", true, true, L"123",
         L"张三 Ltd", L"密"},
        {L"a.exe velmora://join?num=123&name=张三&psw=密码/", true, true, L"123", L"张三", L"密码"},
        {L"a.exe --other", false, false, L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const LoginUI::JoinLink link = LoginUI::ParseJoinLink(c.line, 255, 255);
        EXPECT_EQ(link.found, c.found);
        EXPECT_EQ(link.complete, c.complete);
        EXPECT_EQ(link.number, c.number);
        EXPECT_EQ(link.name, c.name);
        EXPECT_EQ(link.password, c.password);
    }
    // Name and password are cut to what their edits accept.
    const LoginUI::JoinLink capped = LoginUI::ParseJoinLink(
        L"velmora://num=1&name=" + std::wstring(300, L'n') + L"&psw=" + std::wstring(300, L'p') + L"/", 255, 10);
    EXPECT_EQ(capped.name.size(), 255u);
    EXPECT_EQ(capped.password.size(), 10u);
    // A limit that falls between the two halves of a surrogate pair leaves the pair out.
    const std::wstring letters(254, L'a');
    const LoginUI::JoinLink emoji = LoginUI::ParseJoinLink(L"velmora://num=1&name=" + letters + L"%F0%9F%98%80&psw=" + letters +
                                                      L"%F0%9F%98%80/", 255, 255);
    ASSERT_TRUE(emoji.complete);
    EXPECT_EQ(emoji.name, letters);
    EXPECT_EQ(emoji.password, letters);
    for (const std::wstring* field : {&emoji.name, &emoji.password})
        EXPECT_EQ(WideToUtf8(*field).find("\xEF\xBF\xBD"), std::string::npos);
}

TEST_F(LoginWindow, PutsAJoinLinkIntoTheForm)
{
    ASSERT_NE(Open(L"brisvane.exe velmora://join?num=123456789&name=%E5%BC%A0%E4%B8%89&psw=secret/"), nullptr);
    EXPECT_TRUE(login->IsLaunchedByLink());
    auto* number = login->FindAs<CEditUI>(L"edit_meetingnumber");
    EXPECT_EQ(TextOf(number), L"123 456 789");
    EXPECT_EQ(number->GetTextColor(), LoginUI::kEnteredColor);
    EXPECT_EQ(TextOf(login->Find(L"edit_disname")), L"张三");
    EXPECT_EQ(login->EnteredText(login->Find(L"edit_meetingpsw")), L"secret");
    login->SetLoginInfo();
    EXPECT_EQ(login->GetLoginInfo()->channelNum, "123456789");
    EXPECT_EQ(login->GetLoginInfo()->displayName, WideToUtf8(L"张三"));
    EXPECT_EQ(login->GetLoginInfo()->meetingPassword, "secret");
}

TEST_F(LoginWindow, ARefusedLinkFillsNothingButStillMarksTheLaunch)
{
    ASSERT_NE(Open(L"brisvane.exe velmora://join?num=123456789012&name=x&psw=y/"), nullptr);
    EXPECT_TRUE(login->IsLaunchedByLink());
    EXPECT_EQ(TextOf(login->Find(L"edit_meetingnumber")), L"请输入会议号");
    EXPECT_EQ(login->EnteredText(login->Find(L"edit_meetingnumber")), L"");
    EXPECT_EQ(login->EnteredText(login->Find(L"edit_disname")), L"");
    EXPECT_EQ(login->EnteredText(login->Find(L"edit_meetingpsw")), L"");
}

TEST_F(LoginWindow, FiveClicksInARowOnTheLogoSwitchTheTestServer)
{
    ASSERT_NE(Open(), nullptr);
    int notices = 0;
    std::string lastNotice;
    Client::SetNoticeHandler([&](const std::string&, const std::string& text, const std::string&) {
        ++notices;
        lastNotice = text;
    });
    auto click = [&](const wchar_t* name, int times) {
        for (int i = 0; i < times; ++i)
            login->Send(name, L"click");
    };
    // Four, another control, one more: no switch.
    click(L"btn_logo", 4);
    EXPECT_EQ(login->GetLogoClicks(), 4);
    click(L"check_setting", 1);
    click(L"btn_logo", 1);
    EXPECT_FALSE(login->IsDebugMode());
    EXPECT_EQ(notices, 0);
    // Four more make five in a row.
    click(L"btn_logo", 4);
    EXPECT_TRUE(login->IsDebugMode());
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(lastNotice, "已切换到测试库");
    EXPECT_EQ(Utility::getValue<int>("test", 0), 1);
    EXPECT_EQ(Utility::getValue<int>("debug", 0), 0);  // not kept over a restart
    EXPECT_FALSE(login->Find(L"btn_logo")->IsVisible());
    EXPECT_TRUE(login->Find(L"btn_logotest")->IsVisible());
    // And back, through the test logo.
    click(L"btn_logotest", 5);
    EXPECT_FALSE(login->IsDebugMode());
    EXPECT_EQ(lastNotice, "已切换到正式库");
    EXPECT_TRUE(login->Find(L"btn_logo")->IsVisible());
    EXPECT_EQ(Utility::getValue<int>("test", 1), 0);
}

TEST_F(LoginWindow, StartsInTestModeWhenTheStoreSaysSo)
{
    Utility::setValue<int>("debug", 1);
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(login->IsDebugMode());
    EXPECT_TRUE(login->Find(L"btn_logotest")->IsVisible());
    EXPECT_FALSE(login->Find(L"btn_logo")->IsVisible());
    EXPECT_EQ(Utility::getValue<int>("test", 0), 1);
}

TEST_F(LoginWindow, TheLoadingStateFreezesTheFormButNotThePhoneEdits)
{
    ASSERT_NE(Open(), nullptr);
    const wchar_t* frozen[] = {L"btn_login",         L"btn_join",          L"btn_phonecode",      L"check_setting",
                               L"edit_meetingnumber", L"edit_adminpsw",     L"edit_disname",       L"check_meeting_vbg",
                               L"check_close_audio",  L"check_close_camara", L"edit_arrow",         L"opt_meeting",
                               L"opt_phone"};
    auto expectEnabled = [&](bool enabled) {
        for (const wchar_t* name : frozen) {
            SCOPED_TRACE(name);
            ASSERT_NE(login->Find(name), nullptr);
            EXPECT_EQ(login->Find(name)->IsEnabled(), enabled);
        }
        EXPECT_TRUE(login->Find(L"edit_phonenumber")->IsEnabled());
        EXPECT_TRUE(login->Find(L"edit_phonecode")->IsEnabled());
    };
    // Start-up waits for the key reply.
    expectEnabled(false);
    ASSERT_NE(login->GetLoadingWindow(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(login->GetLoadingWindow()->GetWindowHandle()));

    // Not counted: two on and one off leave the form enabled.
    ::SendMessageW(hwnd, LoginUI::WM_SET_LOAD_STATUS, 1, 0);
    login->setLoadStatus(true);
    ::SendMessageW(hwnd, LoginUI::WM_SET_LOAD_STATUS, 0, 0);
    expectEnabled(true);
    EXPECT_FALSE(::IsWindowVisible(login->GetLoadingWindow()->GetWindowHandle()));

    // A running send-code countdown keeps its button off after the loading ends.
    login->SetSendCodeSeconds(42);
    login->setLoadStatus(true);
    login->setLoadStatus(false);
    EXPECT_FALSE(login->Find(L"btn_phonecode")->IsEnabled());
    EXPECT_TRUE(login->Find(L"btn_join")->IsEnabled());
    login->SetSendCodeSeconds(0);
    login->setLoadStatus(false);
    EXPECT_TRUE(login->Find(L"btn_phonecode")->IsEnabled());
}

TEST_F(LoginWindow, AKeyReplyFromAWorkerIsHandledOnTheUiThread)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_FALSE(login->Find(L"btn_join")->IsEnabled());
    const int before = TestLogin::keyReplies;
    std::thread worker([] {
        nlohmann::json reply = {{"code", "0"}, {"AppKey", "k"}, {"AppSecret", "s"}, {"SupportUrl", "https://x"}};
        room->zoomKeyResultEvent.Fire(&reply);
    });
    worker.join();
    // Nothing has touched the window on the worker.
    EXPECT_EQ(TestLogin::keyReplies, before);
    EXPECT_FALSE(login->Find(L"btn_join")->IsEnabled());
    ASSERT_TRUE(Pump([&] { return TestLogin::keyReplies > before; }));
    EXPECT_EQ(TestLogin::replyThread, ::GetCurrentThreadId());
    // The reply starts the meeting SDK, which ends the loading state.
    EXPECT_TRUE(Pump([&] { return login->Find(L"btn_join")->IsEnabled(); }));
}

TEST_F(LoginWindow, RepliesAfterTheWindowWentTouchNothing)
{
    ASSERT_NE(Open(), nullptr);
    const int before = TestLogin::keyReplies;
    const int destroyed = TestLogin::destroyed;
    // One reply queued for the UI thread while the window still stands...
    std::thread([] {
        nlohmann::json reply = {{"code", "0"}};
        room->zoomKeyResultEvent.Fire(&reply);
    }).join();
    Close();
    EXPECT_EQ(TestLogin::destroyed, destroyed + 1);
    // ...and one fired after it went, from a worker and on the UI thread.
    std::thread([] {
        nlohmann::json reply = {{"code", "0"}};
        room->zoomKeyResultEvent.Fire(&reply);
    }).join();
    nlohmann::json reply = {{"code", "0"}};
    room->zoomKeyResultEvent.Fire(&reply);
    LoginOutcome outcome{1, "no"};
    room->loginResultEvent.Fire(&outcome);
    RunPendingUiTasks();
    UiTest::PumpPending();
    EXPECT_EQ(TestLogin::keyReplies, before);
    EXPECT_EQ(room->zoomKeyResultEvent.GetCount(), 0);
    EXPECT_EQ(room->loginResultEvent.GetCount(), 0);
}

// The road through the form writes the meeting number and the name, and never a
// password, a code, a token or a key, wherever they came from.
TEST_F(LoginWindow, LogLinesHoldNoPasswordCodeTokenOrKey)
{
    const std::string logPath = Utility::initLog();
    ASSERT_FALSE(logPath.empty());
    Utility::setValue<std::string>("adminpsw", "Adm1nSecret");
    Utility::setValue<std::string>("token", "T0kenSecret");
    Utility::setValue<Utility::StringMap>("history2", {{"987654321", "dpapi:" + Utility::protectForUser("Hist0rySecret")}});
    ASSERT_NE(Open(L"brisvane.exe velmora://join?num=123456789&name=Zhang&psw=L1nkSecret/"), nullptr);
    std::thread([] {
        nlohmann::json reply = {{"code", "0"},          {"AppKey", "K3ySecret"},       {"AppSecret", "S3cretSecret"},
                                {"PhoneUri", "https://x/"}, {"SupportUrl", "https://y"}, {"IsOpenPhoneLogin", "1"}};
        room->zoomKeyResultEvent.Fire(&reply);
    }).join();
    // The SDK's start leads straight on to the link's join.
    ASSERT_TRUE(Pump([&] { return login->GetZoomKeyReplies() > 0 && login->GetSdkState() >= 1; }, 10000));
    login->Send(L"btn_join", L"click");
    login->Type(L"edit_meetingnumber", L"987654321");
    login->HandleDefaultKey(VK_RETURN);
    login->Type(L"edit_phonenumber", L"13800138000");
    login->Type(L"edit_phonecode", L"C0de9876");
    login->Send(L"btn_phonecode", L"click");
    login->Send(L"btn_login", L"click");
    ASSERT_EQ(login->GetLoginInfo()->meetingPassword, "Hist0rySecret");
    ASSERT_EQ(login->GetLoginInfo()->code, "C0de9876");
    Close();

    std::ifstream in(logPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    EXPECT_NE(log.find("123456789"), std::string::npos);
    EXPECT_NE(log.find("Zhang"), std::string::npos);
    for (const char* secret : {"Adm1nSecret", "T0kenSecret", "Hist0rySecret", "L1nkSecret", "K3ySecret", "S3cretSecret",
                               "C0de9876"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// The test-server notice is a box owned by the window and run from inside the logo's
// click handler: a close asked for meanwhile (the close button, or WM_CLOSE as the
// task bar sends it) ends the box as its button would, and the window closes once that
// handler has returned (never under it), once.
TEST_F(LoginWindow, ACloseDuringABoxEndsTheBoxThenClosesTheWindowOnceItsHandlerHasReturned)
{
    ASSERT_NE(Open(), nullptr);
    login->setLoadStatus(false);
    const int destroyed = TestLogin::destroyed;
    bool ownerDisabled = false;
    HWND box = nullptr;
    UiTest::ScriptedStep closeMeanwhile(
        [&] {
            HWND shown = ::FindWindowW(L"Velmora", nullptr);
            return shown && ::IsWindowVisible(shown) && UiTest::TopSkinManager() != nullptr;
        },
        [&] {
            box = ::FindWindowW(L"Velmora", nullptr);
            ownerDisabled = !::IsWindowEnabled(hwnd);
            const RECT close = login->Find(L"btn_close")->GetBounds();
            const LPARAM at = MAKELPARAM((close.left + close.right) / 2, (close.top + close.bottom) / 2);
            ::PostMessageW(hwnd, WM_MOUSEMOVE, 0, at);
            ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
            ::PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
            ::PostMessageW(hwnd, WM_CLOSE, 1, 0);
        });
    // Only when the close leaves the box open (as it must not) is it answered here, after
    // a bound that only ends the hang.
    DWORD closedAt = 0;
    std::unique_ptr<UiTest::ScriptedStep> answer;
    UiTest::ScriptedStep endLeftOpen(
        [&] {
            if (closeMeanwhile.Ran() && !closedAt)
                closedAt = ::GetTickCount();
            return closedAt && ::GetTickCount() - closedAt > 60000 && ::IsWindow(box);
        },
        [&] { answer = UiTest::ClickWhenShown(L"btn_ok_0"); }, 120000);
    for (int i = 0; i < 5; ++i)
        login->Send(L"btn_logo", L"click");
    ASSERT_TRUE(closeMeanwhile.Ran());
    EXPECT_FALSE(answer) << "the box stayed open after the close";
    EXPECT_TRUE(ownerDisabled);
    EXPECT_FALSE(::IsWindow(box));
    // The handler has gone on after its box and returned: the window still stood meanwhile.
    EXPECT_EQ(TestLogin::destroyed, destroyed);
    EXPECT_TRUE(login->IsDebugMode());
    ASSERT_TRUE(Pump([&] { return !::IsWindow(hwnd); })) << "the close was dropped";
    EXPECT_EQ(TestLogin::destroyed, destroyed + 1);
    TakeQuit();
    hwnd = nullptr;
    login = nullptr;
}

TEST_F(LoginWindow, TheCloseButtonEndsTheProgram)
{
    ASSERT_NE(Open(), nullptr);
    const int destroyed = TestLogin::destroyed;
    login->Send(L"btn_close", L"click");
    ASSERT_TRUE(Pump([&] { return !::IsWindow(hwnd); }));
    EXPECT_EQ(TestLogin::destroyed, destroyed + 1);
    EXPECT_TRUE(TakeQuit());
    hwnd = nullptr;
    login = nullptr;
}

namespace {

// Pumps until the window has nothing left to paint and no message waits.
void PumpUntilQuiet(HWND hwnd)
{
    PumpWithUiTasks([&] {
        return (!::IsWindow(hwnd) || !::GetUpdateRect(hwnd, nullptr, FALSE)) &&
               HIWORD(::GetQueueStatus(QS_ALLINPUT)) == 0;
    });
}

std::wstring FocusName(LoginUI* window)
{
    CControlUI* focus = window->GetManager().GetFocusControl();
    return focus ? focus->GetName().GetData() : L"(none)";
}

}  // namespace

// A user who started the program from the task bar: the pointer comes from outside the
// window, and the first thing the window hears of it is a click into the number edit.
TEST_F(LoginWindow, TheFirstClickIntoTheNumberEditOpensThatEdit)
{
    ASSERT_TRUE(UiTest::PutPointerAt(20, 20));
    ASSERT_NE(Open(), nullptr);
    // The key reply starts the meeting SDK, which ends the loading state.
    std::thread([] {
        nlohmann::json reply = {{"code", "0"}, {"AppKey", "k"}, {"AppSecret", "s"}, {"SupportUrl", "https://x"}};
        room->zoomKeyResultEvent.Fire(&reply);
    }).join();
    auto* number = login->FindAs<CEditUI>(L"edit_meetingnumber");
    ASSERT_NE(number, nullptr);
    ASSERT_TRUE(Pump([&] { return number->IsEnabled(); }));
    PumpUntilQuiet(hwnd);

    const POINT at = UiTest::ScreenCentreOf(hwnd, number);
    ASSERT_EQ(::WindowFromPoint(at), hwnd) << "another window covers the number edit";
    UiTest::RealClickAt(at);
    ASSERT_TRUE(Pump([&] { return number->GetNativeHwnd() != nullptr; }, 5000)) << "the click did not arrive";
    PumpUntilQuiet(hwnd);

    EXPECT_EQ(FocusName(login), L"edit_meetingnumber");
    EXPECT_NE(number->GetNativeHwnd(), nullptr) << "the number edit closed again";
    // A copy: the list is the manager's own, which a later search empties.
    const CUiPtrArray edits = *login->GetManager().CollectControlsOfClass(nullptr, L"Edit");
    for (int i = 0; i < edits.GetSize(); ++i) {
        auto* edit = static_cast<CEditUI*>(edits[i]);
        if (edit == number)
            continue;
        EXPECT_EQ(edit->GetNativeHwnd(), nullptr) << WideToUtf8(edit->GetName().GetData()) << " opened";
    }
}

// During the loading state the logo is the one control a click focuses; a key pressed
// next acts on it, never on a control the focus wandered to (the minimise button).
TEST_F(LoginWindow, SpaceOrReturnAfterAClickOnTheLogoDuringLoadingLeavesTheWindowUp)
{
    for (const WORD key : {VK_SPACE, VK_RETURN}) {
        SCOPED_TRACE(key == VK_SPACE ? "Space" : "Return");
        ASSERT_TRUE(UiTest::PutPointerAt(20, 20));
        ASSERT_NE(Open(), nullptr);
        ASSERT_FALSE(login->Find(L"btn_join")->IsEnabled()) << "the loading state ended";
        PumpUntilQuiet(hwnd);

        const POINT at = UiTest::ScreenCentreOf(hwnd, login->Find(L"btn_logo"));
        ASSERT_EQ(::WindowFromPoint(at), hwnd) << "another window covers the logo";
        UiTest::RealClickAt(at);
        ASSERT_TRUE(Pump([&] { return login->GetLogoClicks() == 1 && ::GetForegroundWindow() == hwnd; }, 5000))
            << "the click did not arrive or left the window inactive";
        PumpUntilQuiet(hwnd);
        EXPECT_EQ(FocusName(login), L"btn_logo");

        UiTest::RealKey(key);
        PumpUntilQuiet(hwnd);
        EXPECT_FALSE(::IsIconic(hwnd)) << "the key minimised the window";
        EXPECT_EQ(FocusName(login), L"btn_logo");
        Close();
    }
}

// Every caption and prompt fits the room its control gives it, in both languages and at
// the scales the screenshots show: a text wider than that is cut on screen.
// The window is scaled before it is first shown: it is never on the screen at the
// skin's size, and its first paint, which shows it whole, is laid out at its final size.
TEST_F(LoginWindow, IsShownAndFirstPaintedAtItsScaledSize)
{
    BaseWindow::SetScreenScaleForTesting(0.75f);
    login = new TestLogin;
    hwnd = login->CreateNativeWindow(nullptr, LoginUI::kTitle, 0x96C80000, WS_EX_WINDOWEDGE);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(::IsWindowVisible(hwnd));
    const RECT shown = WindowsBaseTest::WindowRect(hwnd);
    EXPECT_EQ(shown.right - shown.left, 487);
    EXPECT_EQ(shown.bottom - shown.top, 615);
    // One paint shows the window whole, "windowinit" included: nothing is left to paint
    // again (a second paint would wait behind every task queued meanwhile).
    ::UpdateWindow(hwnd);
    ASSERT_NE(login->GetManager().GetOffscreenBitmap(), nullptr);
    EXPECT_FALSE(::GetUpdateRect(hwnd, nullptr, FALSE));
    BITMAP painted = {};
    ASSERT_TRUE(::GetObjectW(login->GetManager().GetOffscreenBitmap(), sizeof(painted), &painted));
    EXPECT_EQ(painted.bmWidth, 487);
    EXPECT_EQ(std::abs(painted.bmHeight), 615);
    EXPECT_NEAR(login->Find(L"btn_join")->GetWidth(), 546 * 0.75, 1.0);
}

TEST_F(LoginWindow, EveryCaptionAndPromptFitsItsControl)
{
    const wchar_t* names[] = {L"edit_meetingnumber", L"edit_adminpsw",    L"edit_disname",
                              L"edit_phonenumber",   L"edit_phonecode",   L"check_meeting_vbg",
                              L"check_close_audio",  L"check_close_camara", L"btn_join",
                              L"btn_login",          L"btn_phonecode",    L"lab_msg",
                              L"text_version",       L"opt_meeting",      L"opt_phone"};
    for (int language : {0, 1}) {
        for (float scale : {1.0f, 1.5f}) {
            SCOPED_TRACE(testing::Message() << "language " << language << ", scale " << scale);
            ASSERT_TRUE(WindowsBaseTest::LoadLanguage(language));
            BaseWindow::SetScreenScaleForTesting(scale);
            ASSERT_NE(Open(), nullptr);
            HDC dc = ::GetDC(hwnd);
            for (const wchar_t* name : names) {
                SCOPED_TRACE(name);
                auto* label = login->FindAs<CLabelUI>(name);
                ASSERT_NE(label, nullptr);
                const std::wstring text = TextOf(label);
                ASSERT_FALSE(text.empty());
                ASSERT_EQ(text.find(L"%["), std::wstring::npos) << "untranslated";
                HGDIOBJ old = ::SelectObject(dc, login->GetManager().GetFontHandle(label->GetFont()));
                SIZE size = {};
                ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
                ::SelectObject(dc, old);
                const RECT padding = label->GetTextPadding();
                EXPECT_LE(size.cx, label->GetFixedWidth() - padding.left - padding.right) << WideToUtf8(text);
            }
            ::ReleaseDC(hwnd, dc);
            Close();
        }
    }
}

namespace {

// Takes the pointer off `window` and waits until the window no longer counts it as over
// its join button. Wine moves the X pointer only for a process whose window is up, and a
// window shown under the X pointer hears of it, so the pointer is put again until it
// stays. Says where the pointer was when it never stayed off.
::testing::AssertionResult PointerOffTheWindow(HWND window, CButtonUI* join)
{
    POINT at = {};
    const DWORD start = ::GetTickCount();
    do {
        UiTest::PutPointerAt(0, 0);
        UiTest::PumpUntil([] { return false; }, 50);
        ::GetCursorPos(&at);
        if (at.x == 0 && at.y == 0 && ::WindowFromPoint(at) != window && !(join->GetState() & CButtonUI::StateHot))
            return ::testing::AssertionSuccess();
    } while (::GetTickCount() - start < 10000);
    return ::testing::AssertionFailure() << "the pointer did not stay off the window: it was at " << at.x << ","
                                         << at.y << ", the join button " << ((join->GetState() & CButtonUI::StateHot) ? "hot" : "plain");
}

}  // namespace

TEST_F(LoginWindow, LooksRightInChineseAndEnglish)
{
    const struct {
        int language;
        float scale;
        const wchar_t* file;
        const wchar_t* join;
    } cases[] = {
        {0, 1.0f, L"login_zh_100", L"加入会议"},
        {1, 1.0f, L"login_en_100", L"Join meeting"},
        {0, 1.5f, L"login_zh_150", L"加入会议"},
        {1, 1.5f, L"login_en_150", L"Join meeting"},
    };
    RECT work;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(WindowsBaseTest::LoadLanguage(c.language));
        BaseWindow::SetScreenScaleForTesting(c.scale);
        ASSERT_NE(Open(), nullptr);
        login->setLoadStatus(false);
        UiTest::PumpPending();
        auto* join = login->FindAs<CButtonUI>(L"btn_join");
        ASSERT_NE(join, nullptr);
        EXPECT_EQ(TextOf(join), c.join);
        // The look of a window nobody points at: a pointer over the join button draws it
        // in its lighter hover blue.
        ASSERT_TRUE(PointerOffTheWindow(hwnd, join));
        PumpUntilQuiet(hwnd);
        // The asked scale when the screen has room for it; else the largest that fits.
        if (work.bottom - work.top >= static_cast<int>(820 * c.scale))
            EXPECT_FLOAT_EQ(login->GetScale(), c.scale);
        else
            EXPECT_LT(login->GetScale(), c.scale);
        EXPECT_NEAR(login->Find(L"btn_close")->GetFixedWidth(), 18 * login->GetScale(), 1.0);
        const UiTest::Pixels shot = UiTest::CaptureWindow(hwnd);
        ASSERT_FALSE(shot.Empty());
        shot.SaveBmp(WindowsBaseTest::PictureFolder() + c.file + L".bmp");
        // The join button is drawn in the brand blue, the logo in jade.
        const RECT button = join->GetBounds();
        EXPECT_GT(shot.CountNear(button, 0x4787FF, 24), (button.right - button.left) * 10);
        const RECT logo = login->Find(L"btn_logo")->GetBounds();
        EXPECT_GT(shot.CountNear(logo, 0x1F7A5C, 24), 50);
        Close();
    }
}

// The loading picture over the form at start-up (the key reply not yet in), in both
// languages at 1.0 and 1.5: centred on the window, drawn at the window's scale, and the
// whole window on the screen.
TEST_F(LoginWindow, LoadingLooksRightInChineseAndEnglish)
{
    for (const WindowsBaseTest::PictureLook& look : WindowsBaseTest::PictureLooks()) {
        const std::wstring file = L"loading_" + look.Suffix() + L".png";
        SCOPED_TRACE(file);
        WindowsBaseTest::ScopedPictureLook inLook(look);
        ASSERT_TRUE(inLook.Loaded());
        ASSERT_NE(Open(), nullptr);
        GifLoadingUI* loading = login->GetLoadingWindow();
        ASSERT_NE(loading, nullptr);
        const HWND spinner = loading->GetWindowHandle();
        ASSERT_TRUE(Pump([&] { return ::IsWindowVisible(spinner) && loading->GetManager().GetOffscreenBitmap(); },
                         10000));
        EXPECT_TRUE(UiTest::WithinWorkArea(hwnd));
        EXPECT_FLOAT_EQ(loading->GetScale(), login->GetScale());
        const RECT outer = WindowsBaseTest::WindowRect(hwnd);
        const RECT inner = WindowsBaseTest::WindowRect(spinner);
        EXPECT_NEAR(inner.right - inner.left, 52 * login->GetScale(), 1.0);
        EXPECT_NEAR((inner.left + inner.right) / 2, (outer.left + outer.right) / 2, 2);
        EXPECT_NEAR((inner.top + inner.bottom) / 2, (outer.top + outer.bottom) / 2, 2);
        // What the spinner's move from the corner uncovered is drawn again first; the
        // window's DC shows its child windows too.
        ::UpdateWindow(hwnd);
        ASSERT_TRUE(Pump([&] { return !::GetUpdateRect(hwnd, nullptr, FALSE) && !::GetUpdateRect(spinner, nullptr, FALSE); },
                         10000));
        const UiTest::Pixels shot = UiTest::CaptureWindow(hwnd);
        ASSERT_FALSE(shot.Empty());
        EXPECT_TRUE(shot.SavePng(WindowsBaseTest::PictureFolder() + file));
        // The spinner's frame is drawn where its window is, over the white form.
        POINT corner = {inner.left, inner.top};
        ::ScreenToClient(hwnd, &corner);
        const RECT spot = {corner.x, corner.y, corner.x + (inner.right - inner.left),
                           corner.y + (inner.bottom - inner.top)};
        const int area = (spot.right - spot.left) * (spot.bottom - spot.top);
        const int white = shot.CountNear(spot, 0xFFFFFF, 8);
        EXPECT_GT(white, area / 4);
        EXPECT_GT(area - white, 40);
        // Nothing is left where the spinner was made, in the window's corner.
        EXPECT_TRUE(UiTest::PixelIs(shot, 20, 20, 0xFFFFFF, 8));
        Close();
    }
}
