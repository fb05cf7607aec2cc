// What a join leaves for the next one, along the real road: the remembered meeting
// password that a join from the lesson window carries and keeps, the history
// drop-down that lists the meeting just left, and the form as the meeting's end
// gives it back.
#include <windows.h>

#include "kernel/CKernel.h"
#include "stand_ins/meeting_sdk/StandInControl.h"
#include "tests/login_meeting/LoginMeetingFixture.h"
#include "tests/login_window/LoginFixture.h"
#include "tests/ui_harness/UiHarness.h"
#include "utils/Utility.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/controls/CListUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "windows/EditComboxUI.h"
#include "windows/LoginPhoneUI.h"

using namespace LoginMeetingTest;

namespace {

class HistoryRoad : public LoginMeetingFixture {
protected:
    // The phone user's lesson window in place of the login window, painted.
    LoginPhoneUI* OpenLessonWindow()
    {
        ::PostMessageW(hwnd, LoginUI::WM_OPEN_PHONE_LOGIN_WINDOW, 0, 0);
        if (!Pump([&] {
                LoginPhoneUI* phone = login->GetPhoneWindow();
                return phone && ::IsWindowVisible(phone->GetWindowHandle()) &&
                       phone->GetManager().GetOffscreenBitmap() != nullptr;
            }))
            return nullptr;
        return login->GetPhoneWindow();
    }
    // Lets the held-back sign-in reply through and waits for the meeting.
    bool EnterMeeting()
    {
        if (!Pump([&] { return room->logins == 1; }))
            return false;
        FireLoginResult(0);
        return Pump([&] { return StandIn_InMeeting() && login->GetMeetingWarp() != nullptr; });
    }
    bool EndMeeting()
    {
        StandIn_EndMeeting(2);
        return Pump([&] { return login->GetMeetingWarp() == nullptr && !login->IsJoinPending() && boxes->texts.size() == 1; });
    }
};

}  // namespace

// The remembered password in the form the program writes it ("dpapi:" and the text
// protected for this user): a manual join from the lesson window joins with it, and
// the meeting leaves it stored.
TEST_F(HistoryRoad, ALessonWindowJoinCarriesTheRememberedPasswordAndKeepsIt)
{
    Utility::setValue<Utility::StringMap>("history2", {{"86123456789", "dpapi:" + Utility::protectForUser("778899")}});
    ASSERT_NE(OpenReady(), nullptr);
    LoginPhoneUI* phone = OpenLessonWindow();
    ASSERT_NE(phone, nullptr);
    LoginTest::TypeInto(phone->GetManager(), L"edit_meeting_number", L"86123456789");
    LoginTest::TypeInto(phone->GetManager(), L"edit_disname", L"Ada");
    UiTest::PostClickOn(phone->GetWindowHandle(), phone->GetManager().FindControlByName(L"btn_join"));
    ASSERT_TRUE(EnterMeeting());
    const std::vector<std::string> joins = CallsOf("meeting.2(");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_NE(joins[0].find(", 86123456789, null, \"Ada\", \"778899\","), std::string::npos) << joins[0];
    ASSERT_TRUE(EndMeeting());

    const Utility::StringMap kept = Utility::getValue<Utility::StringMap>("history2", {});
    ASSERT_EQ(kept.count("86123456789"), 1u);
    const std::string& value = kept.at("86123456789");
    ASSERT_EQ(value.compare(0, 6, "dpapi:"), 0) << value;
    std::string plain;
    EXPECT_TRUE(Utility::unprotectForUser(value.substr(6), &plain));
    EXPECT_EQ(plain, "778899");
}

// The drop-down is filled when it opens: the meeting left a minute ago is its first row.
TEST_F(HistoryRoad, TheMeetingJustLeftIsTheFirstRowOfTheHistory)
{
    Utility::setValue<Utility::StringPairList>("history", {{"9123456", "Ward"}});
    ASSERT_NE(OpenReady(), nullptr);
    ASSERT_TRUE(Pump([&] { return login->GetHistoryCombo() != nullptr; }));
    JoinAs(L"86123456789", L"Ada");
    ASSERT_TRUE(EnterMeeting());
    ASSERT_TRUE(EndMeeting());
    ASSERT_TRUE(Pump([&] { return LoginVisible() && login->FormEnabled() && !::GetUpdateRect(hwnd, nullptr, FALSE); }));

    login->PostClick(L"edit_arrow");
    EditComboxUI* combo = login->GetHistoryCombo();
    ASSERT_TRUE(Pump([&] { return ::IsWindowVisible(combo->GetWindowHandle()) != FALSE; }));
    SkinUI::CListUI* list = combo->GetList();
    ASSERT_EQ(list->GetChildCount(), 2);
    auto* first = static_cast<SkinUI::CContainerUI*>(list->GetChildAt(0));
    EXPECT_EQ(std::wstring(first->FindChildByName(L"lab_number")->GetText().GetData()), L"86123456789");
}

// A name typed into the empty name edit and sent with Return from that edit: after the
// meeting the name is shown as an entry, in black.
TEST_F(HistoryRoad, ANameSentWithReturnComesBackAsAnEntry)
{
    ASSERT_NE(OpenReady(), nullptr);
    login->Type(L"edit_meetingnumber", L"86123456789");
    auto* name = dynamic_cast<SkinUI::CEditUI*>(login->Find(L"edit_disname"));
    login->PostClick(L"edit_disname");
    ASSERT_TRUE(Pump([&] { return name->GetNativeHwnd() != nullptr && ::GetFocus() == name->GetNativeHwnd(); }));
    for (wchar_t c : std::wstring(L"Ada"))
        ::SendMessageW(name->GetNativeHwnd(), WM_CHAR, c, 1);
    ASSERT_EQ(login->EnteredText(name), L"Ada");
    login->PostReturn();
    ASSERT_TRUE(EnterMeeting());
    ASSERT_TRUE(EndMeeting());
    ASSERT_TRUE(Pump([&] { return LoginVisible() && login->FormEnabled(); }));
    EXPECT_EQ(std::wstring(name->GetText().GetData()), L"Ada");
    EXPECT_EQ(name->GetTextColor(), LoginUI::kEnteredColor);
}
