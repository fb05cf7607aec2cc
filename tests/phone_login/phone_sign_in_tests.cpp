// The login window's phone page against the fake back end: asking for a code, the
// send button's countdown, the code service's replies, signing in, and the hand-over
// to the lesson window and back (or the end of the program).
#include <windows.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "kernel/CKernel.h"
#include "services/Client.h"
#include "services/PhoneService.h"
#include "tests/phone_login/PhoneFixture.h"
#include "tests/ui_harness/ModalScript.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/ui_harness/WindowCapture.h"
#include "tests/ui_harness/WindowWatch.h"
#include "tests/windows_base/WindowsBaseFixture.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/Utility.h"

using fake_backend::Scenario;
using nlohmann::json;
using namespace PhoneTest;

namespace {

constexpr const char* kCodeRoute = "api/sms/sendCode";
constexpr const char* kSignInRoute = "api/meeting/mobileLogin";

// A reply held until the test lets it go, the first of its route after it is set; the
// client's read time-out (5 s) does not end it meanwhile.
Scenario Held(Scenario reply)
{
    reply.holdRequests = {1};
    reply.holdTrickleMs = 1000;
    return reply;
}

class PhoneSignIn : public PhoneFixture {
protected:
    IPhoneService* Phone() { return GetPhoneService(CKernel::instance()); }
    int CodeRequests() { return static_cast<int>(fake->RequestsTo("api/sms/sendCode").size()); }
    int LoginRequests() { return static_cast<int>(fake->RequestsTo("api/meeting/mobileLogin").size()); }
    bool LoginEnabled() { return login->Find(L"btn_join")->IsEnabled(); }
};

// A message box owned by the window (other windows share the box's class).
HWND BoxOwnedBy(HWND owner)
{
    return UiTest::FindOwnedWindow(L"Velmora", nullptr, owner);
}

std::wstring Retry(int seconds)
{
    std::wstring text = Utility::translate(L"%[%d s retry]");
    text.replace(text.find(L"%d"), 2, std::to_wstring(seconds));
    return text;
}

}  // namespace

TEST_F(PhoneSignIn, ANumberTypedWithBlanksAndDashesAsksForACodeWithItsElevenDigits)
{
    ASSERT_NE(Open(), nullptr);
    EventCounter replies(Phone()->sendPhoneCodeResultEvent);
    Type(login->GetManager(), L"edit_phonenumber", L"138 0013-8000");
    const BoxSeen seen = WatchBox([&] { ClickLogin(L"btn_phonecode"); }, [&] { return replies.Count() == 1; });
    EXPECT_FALSE(seen.shown) << seen.text;

    // The number went to the key reply's code address, enciphered, as its 11 digits.
    const auto requests = fake->RequestsTo("api/sms/sendCode");
    ASSERT_EQ(requests.size(), 1u);
    const std::string cipher = json::parse(requests[0].body).value("mobile", std::string());
    EXPECT_NE(cipher, "13800138000");
    EXPECT_EQ(Utility::decryptFromBase64(cipher.c_str(), Utility::getAesKey().c_str()), "13800138000");
    EXPECT_EQ(Utility::getValue<std::string>("PhoneNumber", ""), "13800138000");
    SkinUI::CControlUI* button = login->Find(L"btn_phonecode");
    EXPECT_FALSE(button->IsEnabled());
    EXPECT_EQ(TextOf(button), Retry(30));
}

TEST_F(PhoneSignIn, TheSendButtonCountsDownAndIsUsableAgainOnTheThirtiethTick)
{
    ASSERT_NE(Open(), nullptr);
    EventCounter replies(Phone()->sendPhoneCodeResultEvent);
    Type(login->GetManager(), L"edit_phonenumber", L"13800138000");
    WatchBox([&] { ClickLogin(L"btn_phonecode"); }, [&] { return replies.Count() == 1; });
    SkinUI::CControlUI* button = login->Find(L"btn_phonecode");
    ASSERT_EQ(TextOf(button), Retry(30));
    // The phone page with the count on the button, left to be looked at; the button is
    // drawn in its disabled grey.
    auto* phonePage = dynamic_cast<SkinUI::COptionUI*>(login->Find(L"opt_phone"));
    ASSERT_NE(phonePage, nullptr);
    phonePage->Select(true, true);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    ::UpdateWindow(hwnd);
    const UiTest::Pixels shot = UiTest::CaptureWindow(hwnd);
    shot.SaveBmp(WindowsBaseTest::PictureFolder() + L"phone_page_countdown.bmp");
    const RECT face = button->GetBounds();
    EXPECT_GT(shot.CountNear(face, 0xB0B0B0, 12), (face.right - face.left) * (face.bottom - face.top) / 3);
    for (int left = 29; left >= 1; --left) {
        ::SendMessageW(hwnd, WM_TIMER, LoginUI::kSendCodeTimerId, 0);
        ASSERT_EQ(TextOf(button), Retry(left));
        ASSERT_FALSE(button->IsEnabled()) << left;
        // The loading state's end keeps it disabled while the count runs.
        login->setLoadStatus(false);
        ASSERT_FALSE(button->IsEnabled()) << left;
    }
    ::SendMessageW(hwnd, WM_TIMER, LoginUI::kSendCodeTimerId, 0);
    EXPECT_EQ(TextOf(button), Utility::translate(L"%[send code]"));
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_EQ(login->GetSendCodeSeconds(), 0);
    // The window's timer is gone with the count.
    EXPECT_FALSE(::KillTimer(hwnd, LoginUI::kSendCodeTimerId));
}

TEST_F(PhoneSignIn, ANumberWithoutElevenDigitsIsRefusedBeforeAnythingIsSent)
{
    ASSERT_NE(Open(), nullptr);
    for (const char* number : {"", "1380013800", "138001380001", "phone"}) {
        login->GetLoginInfo()->mobile = number;
        const BoxSeen seen = WatchBox([&] { login->DoSendPhoneCode(); });
        EXPECT_EQ(seen.kind, 0) << number;
        EXPECT_EQ(seen.text, Utility::translate(L"%[phone number is wrong]")) << number;
        EXPECT_EQ(login->GetSendCodeSeconds(), 0) << number;
    }
    UiTest::PumpPending();
    EXPECT_EQ(CodeRequests(), 0);
    EXPECT_EQ(Utility::getValue<std::string>("PhoneNumber", ""), "");
    EXPECT_TRUE(login->Find(L"btn_phonecode")->IsEnabled());
}

// The key reply names where codes are asked for: only the back end's own base, https,
// or this machine; anything else is refused with a box and nothing is sent.
TEST_F(PhoneSignIn, TheCodeAddressOfTheKeyReplyIsUsedOnlyWhereItMayLead)
{
    const struct {
        std::string address;  // empty: the fake's own absolute address
        bool allowed;
    } cases[] = {
        {"", true},
        {"api/sms/sendCode", true},
        {"http://sms.example.com/velmora/api/sms/sendCode", false},
        {"ftp://127.0.0.1/velmora/api/sms/sendCode", false},
        {"javascript:alert(1)", false},
        {"//sms.example.com/velmora/api/sms/sendCode", false},
    };
    for (const auto& c : cases) {
        fake->ClearScenarios();
        fake->ClearRequests();
        if (!c.address.empty())
            fake->SetScenario("api/program/getZoomKey", Scenario::Patch({{"mobileCodeUri", c.address}}));
        ASSERT_NE(Open(), nullptr) << c.address;
        EventCounter replies(Phone()->sendPhoneCodeResultEvent);
        Type(login->GetManager(), L"edit_phonenumber", L"13800138000");
        if (c.allowed) {
            const BoxSeen seen = WatchBox([&] { ClickLogin(L"btn_phonecode"); }, [&] { return replies.Count() == 1; });
            EXPECT_FALSE(seen.shown) << c.address;
            EXPECT_EQ(CodeRequests(), 1) << c.address;
        } else {
            const BoxSeen seen = WatchBox([&] { ClickLogin(L"btn_phonecode"); });
            EXPECT_EQ(seen.text, Utility::translate(L"%[address not allowed]")) << c.address;
            EXPECT_EQ(login->GetSendCodeSeconds(), 0) << c.address;
            UiTest::PumpPending();
            EXPECT_EQ(CodeRequests(), 0) << c.address;
        }
        Close();
    }
}

// Replies of the code service: 0 (or no code at all) shows nothing; 10010 offers to
// register; any other code shows the back end's message; no reply in time, or an HTTP
// status other than 200, says that the network failed (the HTTP library's word for it
// goes to the log only). After a box the loading state ends. Boxes show on the UI
// thread although the replies arrive on a pool worker.
TEST_F(PhoneSignIn, EachCodeReplyShowsWhatItShould)
{
    ASSERT_NE(Open(), nullptr);
    // A reply held past the client's read time-out (a second here) is given up.
    struct ShortReadTimeout {
        Client* client = dynamic_cast<Client*>(GetClientService(CKernel::instance()));
        ShortReadTimeout() { client->SetTimeouts(Client::kConnectTimeoutSeconds, 1, 1); }
        ~ShortReadTimeout() { client->SetTimeouts(Client::kConnectTimeoutSeconds, 5, 5); }
    } shortReadTimeout;
    Scenario late = Scenario::Envelope(0, "验证码已发送");
    late.holdReply = true;
    const std::wstring networkFailed = Utility::translate(L"%[network connect time out,retry please!]");
    const struct {
        const char* name;
        std::function<void(IPhoneService*)> fire;  // null: through the fake
        Scenario reply;
        int kind;  // -1: no box
        std::wstring text;
        const wchar_t* button;
    } cases[] = {
        {"code 0", nullptr, Scenario::Envelope(0, "验证码已发送"), -1, L"", nullptr},
        {"not registered", nullptr, Scenario::Envelope(10010, "该手机号未注册"), 2, L"该手机号未注册", L"%[to regist]"},
        {"other code", nullptr, Scenario::Envelope(10099, "发送过于频繁，请稍后再试"), 0, L"发送过于频繁，请稍后再试",
         L"%[ok]"},
        {"no reply in time", nullptr, late, 0, networkFailed, L"%[ok]"},
        {"status 500", nullptr, Scenario::Json({{"code", 0}}, 500), 0, networkFailed, L"%[ok]"},
        {"no code key",
         [](IPhoneService* phone) {
             std::thread([phone] {
                 std::string error = "ignored";
                 PhoneResultMap map;
                 map["error"] = &error;
                 phone->sendPhoneCodeResultEvent.Fire(&map);
             }).join();
         },
         Scenario(), -1, L"", nullptr},
        {"null code",
         [](IPhoneService* phone) {
             std::thread([phone] {
                 PhoneResultMap map;
                 map["code"] = nullptr;
                 phone->sendPhoneCodeResultEvent.Fire(&map);
             }).join();
         },
         Scenario(), -1, L"", nullptr},
    };
    for (const auto& c : cases) {
        EventCounter replies(Phone()->sendPhoneCodeResultEvent);
        login->setLoadStatus(true);
        ASSERT_FALSE(LoginEnabled());
        BoxSeen seen;
        if (c.fire) {
            seen = WatchBox([&] { c.fire(Phone()); }, [&] { return replies.Count() == 1; });
        } else {
            fake->SetScenario("api/sms/sendCode", c.reply);
            login->GetLoginInfo()->mobile = "13800138000";
            seen = WatchBox([&] { login->DoSendPhoneCode(); }, [&] { return replies.Count() == 1; }, 60000);
            fake->ReleaseHolds();
        }
        if (c.kind < 0) {
            EXPECT_FALSE(seen.shown) << c.name << ": " << seen.text;
            UiTest::PumpPending();
            EXPECT_FALSE(LoginEnabled()) << c.name << ": the loading state changed";
        } else {
            EXPECT_EQ(seen.kind, c.kind) << c.name;
            EXPECT_EQ(seen.text, c.text) << c.name;
            EXPECT_EQ(seen.button, Utility::translate(c.button)) << c.name;
            EXPECT_TRUE(seen.onTestThread) << c.name;
            EXPECT_TRUE(Pump([&] { return LoginEnabled(); })) << c.name << ": the loading state stayed";
        }
        login->SetSendCodeSeconds(0);
    }
}

TEST_F(PhoneSignIn, ASignInIsCheckedCodeFirstThenNumber)
{
    ASSERT_NE(Open(), nullptr);
    const struct {
        const char* mobile;
        const char* code;
        const wchar_t* text;
    } cases[] = {
        {"", "", L"%[phone code is null]"},
        {"13800138000", "", L"%[phone code is null]"},
        {"1380013800", "246810", L"%[phone number is wrong]"},
        {"138001380001", "246810", L"%[phone number is wrong]"},
    };
    for (const auto& c : cases) {
        login->GetLoginInfo()->mobile = c.mobile;
        login->GetLoginInfo()->code = c.code;
        const BoxSeen seen = WatchBox([&] { login->DoPhoneLogin(); });
        EXPECT_EQ(seen.kind, 0) << c.mobile << "/" << c.code;
        EXPECT_EQ(seen.text, Utility::translate(c.text)) << c.mobile << "/" << c.code;
    }
    EXPECT_EQ(LoginRequests(), 0);
}

// The page waits for the sign-in's reply; after the box that tells of a wrong code the
// user may try again.
TEST_F(PhoneSignIn, AWrongCodeSaysSoAndStaysOnTheLoginWindow)
{
    ASSERT_NE(Open(), nullptr);
    EventCounter replies(Phone()->phoneLoginResultEvent);
    Type(login->GetManager(), L"edit_phonenumber", L"13800138000");
    Type(login->GetManager(), L"edit_phonecode", L"000000");
    bool waited = false;
    const BoxSeen seen = WatchBox([&] {
        ClickLogin(L"btn_login");
        waited = !login->Find(L"btn_login")->IsEnabled() && !LoginEnabled();
    }, [&] { return replies.Count() == 1; });
    EXPECT_TRUE(waited);
    EXPECT_EQ(seen.text, Utility::translate(L"%[phone code is wrong]"));
    EXPECT_TRUE(seen.onTestThread);
    UiTest::PumpPending();
    EXPECT_EQ(login->GetPhoneWindow(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(hwnd));
    EXPECT_TRUE(login->Find(L"btn_login")->IsEnabled());
    EXPECT_TRUE(LoginEnabled());
}

// One sign-in at a time: two clicks, or a double click, on "log in" while the first
// waits for its (held) reply send one request, and the lesson window counts each
// lesson once.
TEST_F(PhoneSignIn, TwoClicksOrADoubleClickSignInOnce)
{
    std::vector<json> lessons;
    for (int i = 1; i <= 10; ++i)
        lessons.push_back(Lesson("第" + std::to_string(i) + "讲", DayText(0) + " 08:00:00", DayText(0) + " 09:00:00"));
    const json reply = SignInReply(
        "刘晓燕", "", {Item("年会", {Room("一厅", "86123456789", "", {Period("全天", DayText(0) + " 08:00:00",
                                                                            DayText(0) + " 18:00:00", lessons)})})});
    const struct {
        const char* what;
        UINT second;  // the second press
    } cases[] = {{"a double click", WM_LBUTTONDBLCLK}, {"two clicks", WM_LBUTTONDOWN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Open(), nullptr);
        fake->ClearRequests();
        fake->SetScenario(kSignInRoute, Held(Scenario::Json(reply)));
        const size_t held = fake->ReplyHoldsReached(kSignInRoute);
        Type(login->GetManager(), L"edit_phonenumber", L"13800138000");
        Type(login->GetManager(), L"edit_phonecode", L"246810");
        // The phone page, as its option shows it, laid out.
        dynamic_cast<SkinUI::COptionUI*>(login->Find(L"opt_phone"))->Select(true, true);
        SkinUI::CControlUI* button = login->Find(L"btn_login");
        ASSERT_TRUE(Pump([&] {
            const RECT bounds = button->GetBounds();
            return button->IsVisible() && !::IsRectEmpty(&bounds) && !::GetUpdateRect(hwnd, nullptr, FALSE);
        }));
        const RECT rc = button->GetBounds();
        const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        for (UINT message : {UINT(WM_MOUSEMOVE), UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONUP), c.second, UINT(WM_LBUTTONUP)})
            ::PostMessageW(hwnd, message, message == WM_LBUTTONUP || message == WM_MOUSEMOVE ? 0 : MK_LBUTTON, at);
        // Every press is handled while the first sign-in's reply is held.
        UiTest::PumpPending();
        ASSERT_TRUE(Pump([&] { return fake->ReplyHoldsReached(kSignInRoute) > held; }, 60000))
            << "the sign-in's request never came";
        UiTest::PumpPending();
        fake->ReleaseReply(kSignInRoute);
        ASSERT_TRUE(Pump([&] {
            LoginPhoneUI* phone = login->GetPhoneWindow();
            return phone && phone->GetManager().GetOffscreenBitmap() != nullptr &&
                   ::IsWindowVisible(phone->GetWindowHandle());
        }));
        EXPECT_EQ(LoginRequests(), 1);
        LoginPhoneUI* phone = login->GetPhoneWindow();
        EXPECT_EQ(phone->GetTotalLessonCount(), 10);
        EXPECT_EQ(phone->GetTodayLessonCount(), 10);
        EXPECT_EQ(TextOf(phone->GetManager().FindControlByName(L"opt_today")),
                  Utility::translate(L"%[today agenda(n)]") + L"(10)");
        EXPECT_EQ(TextOf(phone->GetManager().FindControlByName(L"opt_total")),
                  Utility::translate(L"%[all agenda(m)]") + L"(10)");
        Close();
    }
}

// One phone sign-in at a time: a code request that fails while a sign-in waits for its
// (held) reply shows no box (the sign-in's own reply says what comes next), and the
// form stays frozen until that reply: a click on "log in" meanwhile sends nothing.
TEST_F(PhoneSignIn, AFailedCodeRequestLeavesAPendingSignInAlone)
{
    ASSERT_NE(Open(), nullptr);
    fake->ClearRequests();
    fake->SetScenario(kCodeRoute, Held(Scenario::Json({{"code", 0}}, 500)));
    fake->SetScenario(kSignInRoute, Held(Scenario::Json(SignInReply("刘晓燕", "", {}))));
    const size_t codesHeld = fake->ReplyHoldsReached(kCodeRoute);
    const size_t signInsHeld = fake->ReplyHoldsReached(kSignInRoute);
    dynamic_cast<SkinUI::COptionUI*>(login->Find(L"opt_phone"))->Select(true, true);
    Type(login->GetManager(), L"edit_phonenumber", L"13800138000");
    Type(login->GetManager(), L"edit_phonecode", L"246810");
    SkinUI::CControlUI* button = login->Find(L"btn_login");
    ASSERT_TRUE(Pump([&] {
        const RECT bounds = button->GetBounds();
        return button->IsVisible() && !::IsRectEmpty(&bounds) && !::GetUpdateRect(hwnd, nullptr, FALSE);
    }));
    EventCounter codeReplies(Phone()->sendPhoneCodeResultEvent);
    EventCounter signIns(Phone()->phoneLoginResultEvent);
    const BoxSeen seen = WatchBox([&] {
        ClickLogin(L"btn_phonecode");
        ClickLogin(L"btn_login");
        // The code reply goes once the sign-in's request waits at the fake.
        ASSERT_TRUE(Pump([&] {
            return fake->ReplyHoldsReached(kCodeRoute) > codesHeld && fake->ReplyHoldsReached(kSignInRoute) > signInsHeld;
        }, 60000)) << "the code request or the sign-in's never came";
        fake->ReleaseReply(kCodeRoute);
    }, [&] { return codeReplies.Count() == 1; }, 60000);
    EXPECT_FALSE(seen.shown) << seen.text;
    EXPECT_EQ(signIns.Count(), 0) << "the sign-in ended before its reply";
    UiTest::PumpPending();
    EXPECT_FALSE(button->IsEnabled()) << "the code reply ended the sign-in's loading state";

    // A person's click on "log in" while the first sign-in waits.
    const RECT rc = button->GetBounds();
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    for (UINT message : {UINT(WM_MOUSEMOVE), UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONUP)})
        ::SendMessageW(hwnd, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, at);
    fake->ReleaseReply(kSignInRoute);
    ASSERT_TRUE(Pump([&] {
        LoginPhoneUI* phone = login->GetPhoneWindow();
        return phone && ::IsWindowVisible(phone->GetWindowHandle());
    }, 60000));
    UiTest::PumpPending();
    EXPECT_EQ(LoginRequests(), 1);
    EXPECT_EQ(signIns.Count(), 1);
}

// A code request that fails while a sign-in waits leaves nothing behind once the
// sign-in has opened the lesson window: no box, shown or hidden, and after signing out
// the login window comes back usable. The steps run from whichever loop is running (a
// box's, should one show), and a box is only noted, never answered.
TEST_F(PhoneSignIn, ACodeRequestFailingWhileASignInWaitsLeavesNoBoxBehindTheLessonWindow)
{
    ASSERT_NE(Open(), nullptr);
    fake->SetScenario(kCodeRoute, Held(Scenario::Envelope(10099, "发送过于频繁，请稍后再试")));
    fake->SetScenario(kSignInRoute, Held(Scenario::Json(SignInReply("刘晓燕", "", {}))));
    const size_t codesHeld = fake->ReplyHoldsReached(kCodeRoute);
    const size_t signInsHeld = fake->ReplyHoldsReached(kSignInRoute);
    dynamic_cast<SkinUI::COptionUI*>(login->Find(L"opt_phone"))->Select(true, true);
    Type(login->GetManager(), L"edit_phonenumber", L"13800138000");
    Type(login->GetManager(), L"edit_phonecode", L"246810");
    EventCounter codeReplies(Phone()->sendPhoneCodeResultEvent);
    EventCounter signIns(Phone()->phoneLoginResultEvent);
    UiTest::WindowWatch boxes(L"Velmora", nullptr, hwnd);

    // The code reply goes once the sign-in's request waits at the fake; the sign-in's
    // once the code reply is in (its turn on the UI thread is queued before the
    // sign-in's).
    UiTest::ScriptedStep codeGoes(
        [&] {
            return fake->ReplyHoldsReached(kCodeRoute) > codesHeld && fake->ReplyHoldsReached(kSignInRoute) > signInsHeld;
        },
        [&] { fake->ReleaseReply(kCodeRoute); }, 60000);
    int signInsAtCodeReply = -1;
    UiTest::ScriptedStep order([&] { return codeReplies.Count() == 1; },
                               [&] {
                                   signInsAtCodeReply = signIns.Count();
                                   fake->ReleaseReply(kSignInRoute);
                               },
                               60000);
    HWND phoneHwnd = nullptr;
    UiTest::ScriptedStep signOut(
        [&] {
            LoginPhoneUI* phone = login->GetPhoneWindow();
            return phone && phone->GetManager().GetOffscreenBitmap() != nullptr &&
                   ::IsWindowVisible(phone->GetWindowHandle());
        },
        [&] {
            phoneHwnd = login->GetPhoneWindow()->GetWindowHandle();
            ClickPhone(L"btn_logout");
        },
        60000);
    bool loginEnabled = false;
    HWND staleBox = nullptr;
    UiTest::ScriptedStep back(
        [&] { return signOut.Ran() && !::IsWindow(phoneHwnd) && ::IsWindowVisible(hwnd); },
        [&] {
            loginEnabled = ::IsWindowEnabled(hwnd) != FALSE;
            staleBox = BoxOwnedBy(hwnd);
            if (staleBox)
                ::PostMessageW(staleBox, WM_CLOSE, 0, 0);  // so that the test ends
        },
        60000);
    ClickLogin(L"btn_phonecode");
    ClickLogin(L"btn_login");
    ASSERT_TRUE(Pump([&] { return back.Ran() && !BoxOwnedBy(hwnd); }, 90000));
    boxes.Stop();
    EXPECT_EQ(signInsAtCodeReply, 0) << "the sign-in ended before its reply";
    EXPECT_FALSE(boxes.EverSeen()) << boxes.Describe();
    EXPECT_EQ(staleBox, nullptr) << "a box outlived the phone page";
    EXPECT_TRUE(loginEnabled) << "the login window came back disabled";
    EXPECT_TRUE(Pump([&] { return LoginEnabled() && login->Find(L"btn_login")->IsEnabled(); }));
}

// A code reply that comes back once the lesson window stands in for the login window
// (the user signed in meanwhile) shows no box over it: the user has moved on.
TEST_F(PhoneSignIn, ACodeReplyAfterTheLessonWindowOpenedShowsNoBox)
{
    ASSERT_NE(Open(), nullptr);
    fake->SetScenario(kCodeRoute, Held(Scenario::Envelope(10099, "发送过于频繁，请稍后再试")));
    EventCounter codeReplies(Phone()->sendPhoneCodeResultEvent);
    Type(login->GetManager(), L"edit_phonenumber", L"13800138000");
    ClickLogin(L"btn_phonecode");
    LoginPhoneUI* phone = SignIn();
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(codeReplies.Count(), 0) << "the code request ended before its reply";
    // The code reply goes now that the lesson window is up.
    const BoxSeen seen =
        WatchBox([&] { fake->ReleaseReply(kCodeRoute); }, [&] { return codeReplies.Count() == 1; }, 60000);
    EXPECT_FALSE(seen.shown) << seen.text;
    EXPECT_TRUE(::IsWindowVisible(phone->GetWindowHandle()));
    EXPECT_FALSE(::IsWindowVisible(hwnd));
}

// A reply with "code", whatever its value, opens the lesson window in place of the
// login window.
TEST_F(PhoneSignIn, AReplyWithACodeOpensTheLessonWindowInPlaceOfTheLoginWindow)
{
    ASSERT_NE(Open(), nullptr);
    std::thread([this] {
        int code = 5;
        PhoneResultMap map;
        map["code"] = &code;
        Phone()->phoneLoginResultEvent.Fire(&map);
    }).join();
    ASSERT_TRUE(Pump([&] { return login->GetPhoneWindow() != nullptr; }));
    LoginPhoneUI* phone = login->GetPhoneWindow();
    EXPECT_TRUE(Pump([&] { return ::IsWindowVisible(phone->GetWindowHandle()) != FALSE; }));
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    EXPECT_TRUE(login->IsPhoneWindowShown());
    wchar_t title[64] = {};
    ::GetWindowTextW(phone->GetWindowHandle(), title, 64);
    EXPECT_EQ(std::wstring(title), Utility::translate(L"%[velmora]"));
    wchar_t className[64] = {};
    ::GetClassNameW(phone->GetWindowHandle(), className, 64);
    EXPECT_EQ(std::wstring(className), L"login_phone");
}

TEST_F(PhoneSignIn, SigningInStoresTheTokenAndLoggingOutBringsBackTheLoginWindow)
{
    ASSERT_NE(Open(), nullptr);
    LoginPhoneUI* phone = SignIn();
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(Utility::getValue<std::string>("token", ""), fake_backend::kIssuedToken);
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    const HWND phoneHwnd = phone->GetWindowHandle();

    ClickPhone(L"btn_logout");
    ASSERT_TRUE(Pump([&] { return !::IsWindow(phoneHwnd) && login->GetRetiredPhoneWindowCount() == 0; }));
    EXPECT_EQ(login->GetPhoneWindow(), nullptr);
    EXPECT_FALSE(login->IsPhoneWindowShown());
    EXPECT_EQ(Utility::getValue<std::string>("token", "x"), "");
    EXPECT_TRUE(::IsWindowVisible(hwnd));
    EXPECT_TRUE(::IsWindow(hwnd));
    EXPECT_FALSE(TakeQuit());
    // The code went (the edit shows its prompt in grey); the number stays.
    auto* code = dynamic_cast<SkinUI::CEditUI*>(login->Find(L"edit_phonecode"));
    EXPECT_EQ(TextOf(code), Utility::translate(L"%[please input code]"));
    EXPECT_EQ(code->GetTextColor(), LoginUI::kPromptColor);
    EXPECT_EQ(login->EnteredText(code), L"");
    EXPECT_EQ(login->EnteredText(login->Find(L"edit_phonenumber")), L"138 0013 8000");
    // The loading state ended, and no longer reaches the gone window.
    EXPECT_TRUE(LoginEnabled());
    login->setLoadStatus(true);
    login->setLoadStatus(false);
}

TEST_F(PhoneSignIn, ClosingTheLessonWindowWhileSignedInEndsTheProgram)
{
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(SignIn(), nullptr);
    const int destroyed = PhoneLogin::destroyed;
    ClickPhone(L"btn_close");
    ASSERT_TRUE(Pump([&] { return !::IsWindow(hwnd); }));
    EXPECT_EQ(PhoneLogin::destroyed, destroyed + 1);
    EXPECT_TRUE(TakeQuit());
    EXPECT_EQ(Utility::getValue<std::string>("token", ""), fake_backend::kIssuedToken);
    hwnd = nullptr;
    login = nullptr;
}

// A double click on "log in" brings two replies: the second window replaces the first,
// whose end neither ends the program nor shows the login window.
TEST_F(PhoneSignIn, ASecondSignInReplacesTheWindowWithoutEndingTheProgram)
{
    ASSERT_NE(Open(), nullptr);
    LoginPhoneUI* first = SignIn();
    ASSERT_NE(first, nullptr);
    const HWND firstHwnd = first->GetWindowHandle();
    ::PostMessageW(hwnd, LoginUI::WM_OPEN_PHONE_LOGIN_WINDOW, 0, 0);
    ASSERT_TRUE(Pump([&] {
        return !::IsWindow(firstHwnd) && login->GetPhoneWindow() && login->GetRetiredPhoneWindowCount() == 0;
    }));
    LoginPhoneUI* second = login->GetPhoneWindow();
    ASSERT_TRUE(Pump([&] { return ::IsWindowVisible(second->GetWindowHandle()) != FALSE; }));
    // Whatever was still queued has run.
    UiTest::PumpPending();
    RunPendingUiTasks();
    EXPECT_TRUE(::IsWindow(hwnd));
    EXPECT_FALSE(TakeQuit());
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    EXPECT_TRUE(login->IsPhoneWindowShown());
    EXPECT_EQ(login->GetPhoneWindow(), second);

    // The second window is the one the login window answers to.
    ClickPhone(L"btn_logout");
    ASSERT_TRUE(Pump([&] { return ::IsWindowVisible(hwnd) != FALSE; }));
    EXPECT_EQ(login->GetPhoneWindow(), nullptr);
}

// The start-up sequence signs in again by the stored token: success opens the same
// window, a refused token shows the back end's message and ends the loading state.
TEST_F(PhoneSignIn, ASignInByTheStoredTokenTakesTheSameRoads)
{
    ASSERT_NE(Open(), nullptr);
    IClient* client = GetClientService(CKernel::instance());
    Utility::setValue<std::string>("token", fake_backend::kIssuedToken);
    client->RemoveHeader("token");
    client->SetHeader("token", fake_backend::kIssuedToken);
    login->setLoadStatus(true);
    Phone()->reset();
    Phone()->phoneLoginByToken();
    ASSERT_TRUE(Pump([&] {
        LoginPhoneUI* phone = login->GetPhoneWindow();
        return phone && ::IsWindowVisible(phone->GetWindowHandle()) != FALSE;
    }));
    EXPECT_EQ(login->GetPhoneWindow()->GetPeriods().size(), 4u);
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    ClickPhone(L"btn_logout");
    ASSERT_TRUE(Pump([&] { return ::IsWindowVisible(hwnd) != FALSE && LoginEnabled(); }));

    // The client adds a header beside one of the same name: the old one goes first.
    client->RemoveHeader("token");
    client->SetHeader("token", "tk_expired");
    login->setLoadStatus(true);
    EventCounter replies(Phone()->sendPhoneCodeResultEvent);
    const BoxSeen seen = WatchBox([&] { Phone()->phoneLoginByToken(); }, [&] { return replies.Count() == 1; });
    client->RemoveHeader("token");
    EXPECT_EQ(seen.kind, 0);
    EXPECT_EQ(seen.text, L"登录已失效，请重新登录");
    EXPECT_TRUE(Pump([&] { return LoginEnabled(); }));
    EXPECT_EQ(login->GetPhoneWindow(), nullptr);
}

// The phone page as a user who may sign in sees it (the page options shown, the phone
// page chosen), in both languages at 1.0 and 1.5: its captions and prompts fit their
// controls and the whole window is on the screen.
TEST_F(PhoneSignIn, ThePhonePageLooksRightInChineseAndEnglish)
{
    for (const WindowsBaseTest::PictureLook& look : WindowsBaseTest::PictureLooks()) {
        const std::wstring file = L"phone_page_" + look.Suffix() + L".bmp";
        SCOPED_TRACE(file);
        WindowsBaseTest::ScopedPictureLook inLook(look);
        ASSERT_TRUE(inLook.Loaded());
        ASSERT_NE(Open(), nullptr);
        login->setOpenLogin(true);
        auto* phonePage = dynamic_cast<SkinUI::COptionUI*>(login->Find(L"opt_phone"));
        ASSERT_NE(phonePage, nullptr);
        phonePage->Select(true, true);
        ::InvalidateRect(hwnd, nullptr, TRUE);
        ::UpdateWindow(hwnd);
        EXPECT_TRUE(UiTest::WithinWorkArea(hwnd));
        EXPECT_TRUE(login->Find(L"edit_phonenumber")->IsVisible());
        EXPECT_FALSE(login->Find(L"btn_join")->IsVisible());
        for (const wchar_t* name : {L"opt_meeting", L"opt_phone", L"btn_phonecode", L"btn_login", L"lab_msg"}) {
            auto* label = dynamic_cast<SkinUI::CLabelUI*>(login->Find(name));
            ASSERT_NE(label, nullptr) << name;
            EXPECT_TRUE(UiTest::TextFits(login->GetManager(), label, TextOf(label)));
        }
        const UiTest::Pixels shot = UiTest::CaptureWindow(hwnd);
        ASSERT_FALSE(shot.Empty());
        shot.SaveBmp(WindowsBaseTest::PictureFolder() + file);
        // The sign-in button is drawn in the brand blue.
        const RECT button = login->Find(L"btn_login")->GetBounds();
        EXPECT_GT(shot.CountNear(button, 0x4787FF, 24), (button.right - button.left) * 10);
        Close();
    }
}
