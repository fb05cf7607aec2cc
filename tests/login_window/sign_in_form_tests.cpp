// The sign-in form: number grouping as typed, prompts and colours, the record that a
// join reads (remembered passwords included), the masked admin password and the
// Return key.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/login_window/LoginFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/controls/COptionUI.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/MeetingHistory.h"

using namespace SkinUI;
using namespace LoginTest;

namespace {

class SignInForm : public LoginFixture {};


}  // namespace

TEST_F(SignInForm, GroupsTheNumberAsTyped)
{
    ASSERT_NE(Open(), nullptr);
    CControlUI* number = login->Find(L"edit_meetingnumber");
    const struct {
        const wchar_t* typed;
        const wchar_t* shown;
        const wchar_t* entry;
        const char* recorded;
    } cases[] = {
        {L"12345", L"123 45", L"123 45", "12345"},
        {L"1234567890", L"123 456 7890", L"123 456 7890", "1234567890"},
        {L"12345678901", L"123 4567 8901", L"123 4567 8901", "12345678901"},
        {L"123456789012", L"123 4567 8901", L"123 4567 8901", "12345678901"},  // the 12th is dropped
        {L"123 45a", L"123 45a", L"123 45", "12345"},                          // a letter stays on screen
        {L"abc", L"abc", L"", ""},  // a text that starts with a letter is left alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        login->Type(L"edit_meetingnumber", L"");
        if (std::wstring(c.typed) == L"123 45a")
            login->Type(L"edit_meetingnumber", L"12345");
        login->Type(L"edit_meetingnumber", c.typed);
        EXPECT_EQ(TextOf(number), c.shown);
        EXPECT_EQ(login->EnteredText(number), c.entry);
        login->SetLoginInfo();
        EXPECT_EQ(login->GetLoginInfo()->channelNum, c.recorded);
    }
    // Each change regroups.
    login->Type(L"edit_meetingnumber", L"");
    login->Type(L"edit_meetingnumber", L"1234");
    EXPECT_EQ(TextOf(number), L"123 4");
}

TEST_F(SignInForm, ShowsPromptsInGreyAndEntriesInBlackWhenFocusLeaves)
{
    ASSERT_NE(Open(), nullptr);
    const struct {
        const wchar_t* edit;
        const wchar_t* prompt;
        const wchar_t* typed;
    } cases[] = {
        {L"edit_meetingnumber", L"请输入会议号", L"987654321"},
        {L"edit_disname", L"请输入您的姓名和单位", L"张三"},
        {L"edit_phonenumber", L"请输入手机号", L"13800138000"},
        {L"edit_phonecode", L"请输入验证码", L"4321"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        auto* edit = login->FindAs<CEditUI>(c.edit);
        ASSERT_NE(edit, nullptr);
        login->Type(c.edit, L"");
        login->Send(c.edit, L"killfocus");
        EXPECT_EQ(TextOf(edit), c.prompt);
        EXPECT_EQ(edit->GetTextColor(), LoginUI::kPromptColor);
        // Focus on an empty entry clears the prompt for typing.
        login->Send(c.edit, L"setfocus");
        EXPECT_EQ(TextOf(edit), L"");
        login->Type(c.edit, c.typed);
        login->Send(c.edit, L"killfocus");
        EXPECT_NE(TextOf(edit), c.prompt);
        EXPECT_EQ(edit->GetTextColor(), LoginUI::kEnteredColor);
        // Focus on a filled entry keeps it.
        const std::wstring shown = TextOf(edit);
        login->Send(c.edit, L"setfocus");
        EXPECT_EQ(TextOf(edit), shown);
    }
}

TEST_F(SignInForm, PromptsFollowTheLanguage)
{
    ASSERT_TRUE(WindowsBaseTest::LoadLanguage(1));
    ASSERT_NE(Open(), nullptr);
    login->Send(L"edit_meetingnumber", L"killfocus");
    EXPECT_EQ(TextOf(login->Find(L"edit_meetingnumber")),
              Utility::translate(L"%[please input meeting number]"));
    EXPECT_NE(TextOf(login->Find(L"edit_meetingnumber")), L"请输入会议号");
}

TEST_F(SignInForm, FillsTheRecordFromTheEntriesNeverFromThePrompts)
{
    ASSERT_NE(Open(), nullptr);
    // Nothing entered: the prompts are on screen, the record stays empty.
    for (const wchar_t* edit : {L"edit_meetingnumber", L"edit_disname", L"edit_phonenumber", L"edit_phonecode"})
        login->Send(edit, L"killfocus");
    login->SetLoginInfo();
    const LoginInfo* info = login->GetLoginInfo();
    EXPECT_EQ(info->channelNum, "");
    EXPECT_EQ(info->displayName, "");
    EXPECT_EQ(info->mobile, "");
    EXPECT_EQ(info->code, "");
    EXPECT_EQ(info->version, "1.22.11071");
    EXPECT_EQ(info->platform, 0);
    EXPECT_FALSE(info->operatingSystem.empty());  // the machine description of start-up
    EXPECT_GT(info->physicalMemory, 0);

    login->Type(L"edit_meetingnumber", L"987654321");
    login->Type(L"edit_disname", L"张三 Ltd");
    login->Type(L"edit_phonenumber", L"13800138000");
    login->Type(L"edit_phonecode", L"4321");
    login->Type(L"edit_adminpsw", L"adm1n");
    login->FindAs<COptionUI>(L"check_close_audio")->Select(true, true);
    login->FindAs<COptionUI>(L"check_meeting_vbg")->Select(false, true);
    login->SetLoginInfo();
    EXPECT_EQ(info->channelNum, "987654321");
    EXPECT_EQ(info->displayName, WideToUtf8(L"张三 Ltd"));
    EXPECT_EQ(info->mobile, "13800138000");
    EXPECT_EQ(info->code, "4321");
    EXPECT_EQ(info->adminPassword, "adm1n");
    EXPECT_TRUE(info->closeAudio);
    EXPECT_FALSE(info->useMeetingVbg);
    EXPECT_TRUE(info->closeCamera);  // the layout's default
    // The switches are remembered.
    EXPECT_TRUE(Utility::getValue<bool>("closeaudio", false));
    EXPECT_FALSE(Utility::getValue<bool>("usemeetingvbg", true));

    // The user type follows the admin-password edit's visibility.
    EXPECT_EQ(info->userType, 0);
    login->Find(L"edit_adminpsw")->SetVisible(true);
    login->SetLoginInfo();
    EXPECT_EQ(info->userType, 1);
}

TEST_F(SignInForm, ARememberedMeetingPasswordWinsInItsProtectedAndItsOldForm)
{
    Utility::setValue<Utility::StringMap>(
        "history2", {{"111222333", "dpapi:" + Utility::protectForUser("saved-protected")},
                     {"222333444", Utility::protectForUser("saved-bare")},
                     {"444555666", Utility::encryptToBase64("saved-old", Utility::getAesKey().c_str())},
                     // Marked protected but not openable here: the form's password.
                     {"555666777", "dpapi:" + Utility::encryptToBase64("x", Utility::getAesKey().c_str())}});
    const struct {
        const wchar_t* number;
        const char* password;
    } cases[] = {
        {L"111222333", "saved-protected"},
        {L"222333444", "saved-bare"},
        {L"444555666", "saved-old"},
        {L"555666777", "typed"},
        {L"777888999", "typed"},  // no saved one: the form's
    };
    ASSERT_NE(Open(L"brisvane.exe velmora://join?num=777888999&name=x&psw=typed/"), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        login->Type(L"edit_meetingnumber", c.number);
        login->SetLoginInfo();
        EXPECT_EQ(login->GetLoginInfo()->meetingPassword, c.password);
    }
}

// A meeting that reports no password when it is entered leaves the remembered one;
// a new password replaces it, protected; the meeting moves to the top of the history.
TEST_F(SignInForm, AJoinWithoutAPasswordKeepsTheRememberedOne)
{
    Utility::setValue<Utility::StringPairList>("history", {{"111222333", "Ward"}});
    MeetingHistory::Remember("86123456789", "Clinic", "778899");
    MeetingHistory::Remember("86123456789", "Clinic", "");
    EXPECT_EQ(MeetingHistory::SavedPassword("86123456789"), "778899");
    MeetingHistory::Remember("86123456789", "Clinic", "112233");
    EXPECT_EQ(MeetingHistory::SavedPassword("86123456789"), "112233");
    const std::string stored = Utility::getValue<Utility::StringMap>("history2", {})["86123456789"];
    EXPECT_EQ(stored.compare(0, 6, "dpapi:"), 0) << stored;
    EXPECT_EQ(stored.find("112233"), std::string::npos);
    const Utility::StringPairList history = Utility::getValue<Utility::StringPairList>("history", {});
    EXPECT_EQ(history, (Utility::StringPairList{{"86123456789", "Clinic"}, {"111222333", "Ward"}}));
}

TEST_F(SignInForm, TheAdminPasswordIsMaskedWheneverItHoldsAnEntry)
{
    Utility::setValue<std::string>("adminpsw", "kept");
    ASSERT_NE(Open(), nullptr);
    auto* admin = login->FindAs<CEditUI>(L"edit_adminpsw");
    ASSERT_NE(admin, nullptr);
    // Restored from the store: masked, in black.
    EXPECT_EQ(login->EnteredText(admin), L"kept");
    EXPECT_TRUE(admin->IsPasswordMode());
    EXPECT_EQ(admin->GetTextColor(), LoginUI::kEnteredColor);
    // Emptied: the readable prompt.
    login->Type(L"edit_adminpsw", L"");
    EXPECT_FALSE(admin->IsPasswordMode());
    login->Send(L"edit_adminpsw", L"killfocus");
    EXPECT_EQ(TextOf(admin), L"请输入管理员密码");
    EXPECT_FALSE(admin->IsPasswordMode());
    // Typed into (its pop-up open): masked from the first character on.
    login->Send(L"edit_adminpsw", L"setfocus");
    login->Type(L"edit_adminpsw", L"s");
    EXPECT_TRUE(admin->IsPasswordMode());
    login->Send(L"edit_adminpsw", L"killfocus");
    EXPECT_TRUE(admin->IsPasswordMode());
}

TEST_F(SignInForm, ReturnJoinsOnTheMeetingPageAndSignsInOnThePhonePage)
{
    ASSERT_NE(Open(), nullptr);
    login->Type(L"edit_meetingnumber", L"12345");
    // While the form waits for the key reply, Return does nothing.
    login->HandleDefaultKey(VK_RETURN);
    EXPECT_EQ(login->joins, 0);
    login->setLoadStatus(false);
    login->HandleDefaultKey(VK_RETURN);
    EXPECT_EQ(login->joins, 1);
    EXPECT_EQ(login->phoneLogins, 0);
    EXPECT_EQ(login->GetLoginInfo()->channelNum, "12345");

    login->FindAs<COptionUI>(L"opt_phone")->Select(true, true);
    EXPECT_FALSE(login->Find(L"ver_meeting")->IsVisible());
    EXPECT_TRUE(login->Find(L"ver_phone")->IsVisible());
    EXPECT_EQ(Utility::getValue<int>("LoginMode", -1), 1);
    login->HandleDefaultKey(VK_RETURN);
    EXPECT_EQ(login->joins, 1);
    EXPECT_EQ(login->phoneLogins, 1);
    // Escape does not close the window.
    login->HandleDefaultKey(VK_ESCAPE);
    UiTest::PumpPending();
    EXPECT_TRUE(::IsWindow(hwnd));
}

TEST_F(SignInForm, AHistoryRowFillsTheNumberGroupedInBlack)
{
    Utility::setValue<Utility::StringPairList>("history", {{"123456789", "会议"}});
    ASSERT_NE(Open(), nullptr);
    auto* number = login->FindAs<CEditUI>(L"edit_meetingnumber");
    EXPECT_EQ(TextOf(number), L"123 456 789");  // the last join, restored
    std::wstring chosen = L"98765432101";
    login->OnSelectedHistory(&chosen);
    EXPECT_EQ(TextOf(number), L"987 6543 2101");
    EXPECT_EQ(number->GetTextColor(), LoginUI::kEnteredColor);
    login->OnSelectedHistory(nullptr);  // an empty number: the prompt
    EXPECT_EQ(TextOf(number), L"请输入会议号");
}

TEST_F(SignInForm, RestoresTheRememberedEntriesAndSwitchesAtStartUp)
{
    Utility::setValue<std::string>("disname", WideToUtf8(L"李四"));
    Utility::setValue<std::string>("PhoneNumber", "13800138000");
    Utility::setValue<bool>("usemeetingvbg", false);
    Utility::setValue<bool>("closeaudio", true);
    Utility::setValue<bool>("closecamara", false);
    ASSERT_NE(Open(), nullptr);
    auto* name = login->FindAs<CEditUI>(L"edit_disname");
    EXPECT_EQ(TextOf(name), L"李四");
    EXPECT_EQ(name->GetTextColor(), LoginUI::kEnteredColor);
    auto* phone = login->FindAs<CEditUI>(L"edit_phonenumber");
    EXPECT_EQ(TextOf(phone), L"138 0013 8000");
    EXPECT_EQ(phone->GetTextColor(), LoginUI::kEnteredColor);
    EXPECT_FALSE(login->FindAs<COptionUI>(L"check_meeting_vbg")->IsSelected());
    EXPECT_TRUE(login->FindAs<COptionUI>(L"check_close_audio")->IsSelected());
    EXPECT_FALSE(login->FindAs<COptionUI>(L"check_close_camara")->IsSelected());
    login->SetLoginInfo();
    EXPECT_EQ(login->GetLoginInfo()->displayName, WideToUtf8(L"李四"));
    EXPECT_EQ(login->GetLoginInfo()->mobile, "13800138000");
    EXPECT_TRUE(login->GetLoginInfo()->closeAudio);
    EXPECT_FALSE(login->GetLoginInfo()->closeCamera);
    EXPECT_FALSE(login->GetLoginInfo()->useMeetingVbg);
}

// What the user types is never taken for a language key: an edit typed into keeps its
// text through every non-client paint, and so does the record a join reads. The
// skin's own texts are still translated.
TEST_F(SignInForm, WhatTheUserTypesIsNeverTranslated)
{
    ASSERT_NE(Open(), nullptr);
    login->setLoadStatus(false);
    auto* name = login->FindAs<CEditUI>(L"edit_disname");
    UiTest::PostClickOn(hwnd, name);
    ASSERT_TRUE(Pump([&] { return name->GetNativeHwnd() != nullptr; }));
    for (wchar_t c : std::wstring(L"%[ok]"))
        ::SendMessageW(name->GetNativeHwnd(), WM_CHAR, c, 1);
    ASSERT_EQ(std::wstring(name->GetText().GetData()), L"%[ok]");
    ::SendMessageW(hwnd, WM_NCPAINT, 1, 0);
    EXPECT_EQ(std::wstring(name->GetText().GetData()), L"%[ok]");
    EXPECT_EQ(login->EnteredText(name), L"%[ok]");
    // Focus leaves the edit; the window is painted again.
    UiTest::PostClickOn(hwnd, login->Find(L"edit_meetingnumber"));
    ASSERT_TRUE(Pump([&] { return name->GetNativeHwnd() == nullptr; }));
    ::SendMessageW(hwnd, WM_NCPAINT, 1, 0);
    EXPECT_EQ(std::wstring(name->GetText().GetData()), L"%[ok]");
    login->SetLoginInfo();
    EXPECT_EQ(login->GetLoginInfo()->displayName, "%[ok]");
    // A skin text put back into a control is translated as before.
    CControlUI* join = login->Find(L"btn_join");
    join->SetText(L"%[ok]");
    ::SendMessageW(hwnd, WM_NCPAINT, 1, 0);
    EXPECT_EQ(std::wstring(join->GetText().GetData()), L"%{2}");
}
