// The phone service against the fake back end: code request, phone sign-in, token
// sign-in and the flattened agenda, every event on the worker that read the reply.
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>

#include "services/LoginInfo.h"
#include "services/PhoneService.h"
#include "tests/services/ServiceTestEnv.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/Utility.h"

using fake_backend::Scenario;
using nlohmann::json;
using namespace service_tests;

namespace {

// One event firing: which keys the map had and what they pointed to.
struct Firing {
    // 0 is the code of a success, so this flag is what tells a code of 0 from a map without the
    // key.
    bool hasCode = false;
    int code = 0;
    bool hasError = false;
    std::string error;
    bool onUi = false;
};

// The handlers run on worker threads while the test thread polls Total, hence the mutex. Tests
// read the vectors without it, after Wait has seen the expected count and a quiet spell.
struct PhoneListener {
    DWORD uiThread = 0;
    std::mutex mutex;
    std::vector<Firing> logins;
    std::vector<Firing> codes;

    // The map holds untyped pointers, so the casts must match what the service stores: int under
    // "code", std::string under "error". The values are copied during the firing, so a record does
    // not depend on how long those objects live.
    static Firing Read(void* p, DWORD uiThread)
    {
        Firing f;
        auto* map = static_cast<PhoneResultMap*>(p);
        auto code = map->find("code");
        if (code != map->end()) {
            f.hasCode = true;
            f.code = *static_cast<int*>(code->second);
        }
        auto error = map->find("error");
        if (error != map->end()) {
            f.hasError = true;
            f.error = *static_cast<std::string*>(error->second);
        }
        f.onUi = GetCurrentThreadId() == uiThread;
        return f;
    }
    bool OnLogin(void* p)
    {
        std::lock_guard<std::mutex> lock(mutex);
        logins.push_back(Read(p, uiThread));
        return true;
    }
    bool OnCode(void* p)
    {
        std::lock_guard<std::mutex> lock(mutex);
        codes.push_back(Read(p, uiThread));
        return true;
    }
    // Both lists count, so an event that lands in the wrong one still ends the wait and then fails
    // the test's check of the list size.
    size_t Total()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return logins.size() + codes.size();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        logins.clear();
        codes.clear();
    }
};

// Starts the services, registers PhoneService with the kernel and hooks the listener to both
// events before a test sends anything, so no firing is missed.
class PhoneServiceTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        StartServices();
        phone = new PhoneService();
        kernel->RegisterService(phone);
        listener.uiThread = uiThread;
        phone->phoneLoginResultEvent.Add(MakeDelegate(&listener, &PhoneListener::OnLogin));
        phone->sendPhoneCodeResultEvent.Add(MakeDelegate(&listener, &PhoneListener::OnCode));
    }

    // The number is counted from the last Clear, not from the last Wait. After it is reached, 30
    // ms more of pumping lets a surplus event show up and fail the exact check. A failed ASSERT
    // returns from this helper, not from the test.
    void Wait(size_t events)
    {
        ASSERT_TRUE(PumpUntil([&] { return listener.Total() >= events; }));
        PumpFor(30);
        ASSERT_EQ(events, listener.Total());
    }

    LoginInfo Phone(const char* mobile, const char* code)
    {
        LoginInfo info;
        info.mobile = mobile;
        info.code = code;
        info.channelNum = "never sent";
        return info;
    }

    PhoneService* phone = nullptr;
    PhoneListener listener;
};

}  // namespace

TEST_F(PhoneServiceTest, SignInStoresTheTokenAndFlattensTheAgenda)
{
    phone->phoneLogin(Phone(fake_backend::kPhoneNumber, fake_backend::kPhoneCode));
    Wait(1);
    ASSERT_EQ(1u, listener.logins.size());
    EXPECT_TRUE(listener.logins[0].hasCode);
    EXPECT_EQ(0, listener.logins[0].code);
    EXPECT_FALSE(listener.logins[0].onUi);

    auto posts = fake.RequestsTo("api/meeting/mobileLogin");
    ASSERT_EQ(1u, posts.size());
    // Whole objects are compared, so an extra field such as the channelNum set by Phone would
    // fail, while key order has no effect.
    EXPECT_EQ(json({{"mobile", fake_backend::kPhoneNumber}, {"code", fake_backend::kPhoneCode}}),
              json::parse(posts[0].body));

    EXPECT_EQ(fake_backend::kIssuedToken, Utility::getValue<std::string>("token", ""));
    EXPECT_EQ("刘晓燕", Utility::getValue<std::string>("realname", ""));
    EXPECT_EQ("北京协和医院", Utility::getValue<std::string>("hospitalname", ""));
    const PhoneLoginResult& r = phone->getPhoneLoginResult();
    EXPECT_EQ("刘晓燕", r.realname);
    // Agendas, rooms and periods collapse into one list, with agenda title and room data repeated
    // in the entries. Entries 0 and 1 share a room, entry 2 is in another, and entry 3 has a
    // different agenda title.
    ASSERT_EQ(4u, r.periods.size());
    const AgendaPeriodInfo& first = r.periods[0];
    EXPECT_EQ("2024 全国心血管与影像学术年会", first.agendaTitle);
    EXPECT_EQ("第一会议室（国际厅）", first.roomName);
    EXPECT_EQ("86123456789", first.roomNumber);
    EXPECT_EQ("520131", first.roomPassword);
    EXPECT_EQ("", first.id);
    // tm_year counts from 1900, so 124 is 2024.
    EXPECT_EQ(124, first.startTime.tm_year);
    EXPECT_EQ(11, first.startTime.tm_mon);
    ASSERT_EQ(3u, first.lessons.size());
    EXPECT_EQ("心力衰竭药物治疗新指南解读", first.lessons[1].title);
    EXPECT_EQ(9, first.lessons[1].startTime.tm_hour);
    EXPECT_EQ("", first.lessons[1].id);
    EXPECT_TRUE(first.lessons[1].speakers.empty());
    EXPECT_EQ(r.periods[0].roomNumber, r.periods[1].roomNumber);
    EXPECT_EQ("第二会议室", r.periods[2].roomName);
    EXPECT_EQ("青年医师论坛", r.periods[3].agendaTitle);
    EXPECT_NE(std::string::npos, r.periods[3].programUrl.find("web/program/"));
}

TEST_F(PhoneServiceTest, FailuresAndOddRepliesReachTheRightEvent)
{
    // success decides which key the event must carry, code or error; periods and tokenStored
    // describe the state left behind.
    struct Case {
        const char* name;
        Scenario scenario;
        const char* code;  // phone code to send
        bool success;
        size_t periods;
        bool tokenStored;
    };
    json emptyToken = {{"token", ""}, {"realname", "王芳"}, {"hospitalname", ""}, {"agendaList", nullptr}};
    // Three ways to have no rooms: null, no key at all and an empty array. None adds a period or
    // fails the sign-in, and the null token is not stored.
    json noRooms = {{"token", nullptr}, {"agendaList", {{{"title", "x"}, {"roomList", nullptr}},
                                                         {{"title", "y"}},
                                                         {{"title", "z"}, {"roomList", json::array()}}}}};
    // The start is complete but the end is empty: the period is kept, yet its start must stay
    // zeroed. The patch names no token, so the fake's usual one still arrives and is stored.
    json halfTime = {{"agendaList",
                      {{{"title", "x"},
                        {"roomList",
                         {{{"title", "r"},
                           {"periodList", {{{"startTime", "2024-1-5 9:30:0"}, {"endTime", ""}, {"title", "p"}}}}}}}}}}};
    // Order matters: "half a time pair" leaves one period and the next case expects 0, which shows
    // that a failed sign-in drops the earlier agenda. A number where a string belongs fails the
    // whole reply, leaving no periods and no token.
    Case cases[] = {
        {"wrong code", Scenario(), "000000", false, 0, false},
        {"empty token", Scenario::Patch(emptyToken), fake_backend::kPhoneCode, true, 0, false},
        {"no rooms", Scenario::Patch(noRooms), fake_backend::kPhoneCode, true, 0, false},
        {"half a time pair", Scenario::Patch(halfTime), fake_backend::kPhoneCode, true, 1, true},
        {"name as number", Scenario::Patch({{"realname", 7}}), fake_backend::kPhoneCode, false, 0, false},
        {"room number as number",
         Scenario::Patch(json::parse(
             R"({"agendaList": [{"roomList": [{"roomNumber": 861, "periodList": [{"title": "p"}]}]}]})")),
         fake_backend::kPhoneCode, false, 0, false},
        {"not json", Scenario::Raw("<html>维护中</html>"), fake_backend::kPhoneCode, false, 0, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a token stored by one case would still be there for the next and spoil its
        // tokenStored check.
        Utility::setValue<std::string>("token", "");
        fake.SetScenario("api/meeting/mobileLogin", c.scenario);
        listener.Clear();
        phone->phoneLogin(Phone(fake_backend::kPhoneNumber, c.code));
        Wait(1);
        ASSERT_EQ(1u, listener.logins.size());
        const Firing& f = listener.logins[0];
        EXPECT_FALSE(f.onUi);
        EXPECT_EQ(c.success, f.hasCode);
        EXPECT_EQ(!c.success, f.hasError);
        if (!c.success) {
            EXPECT_FALSE(f.error.empty());
        }
        EXPECT_EQ(c.periods, phone->getPhoneLoginResult().periods.size());
        EXPECT_EQ(c.tokenStored, !Utility::getValue<std::string>("token", "").empty());
        if (std::string(c.name) == "half a time pair") {
            EXPECT_EQ(0, phone->getPhoneLoginResult().periods[0].startTime.tm_year);
            EXPECT_EQ(0, phone->getPhoneLoginResult().periods[0].startTime.tm_hour);
        }
    }
    // The lambda makes one more sign-in with a wrong code, against the fake's own replies, and
    // hands back the error text for an exact match.
    EXPECT_EQ("验证码错误或已过期", [&] {
        fake.ClearScenarios();
        listener.Clear();
        phone->phoneLogin(Phone(fake_backend::kPhoneNumber, "111111"));
        Wait(1);
        return listener.logins[0].error;
    }());
}

TEST_F(PhoneServiceTest, CodeRequestGoesToTheGivenAddressWithTheEncipheredNumber)
{
    std::string uri = fake.BackendBase() + "api/sms/sendCode";
    std::string key = Utility::getAesKey();
    // The caller enciphers the number, not the service. key is a named string so that the pointer
    // from c_str() stays valid for both calls.
    phone->sendPhoneCode(uri, Utility::encryptToBase64(fake_backend::kPhoneNumber, key.c_str()));
    Wait(1);
    ASSERT_EQ(1u, listener.codes.size());
    EXPECT_TRUE(listener.codes[0].hasCode);
    EXPECT_EQ(0, listener.codes[0].code);
    EXPECT_FALSE(listener.codes[0].hasError);
    EXPECT_FALSE(listener.codes[0].onUi);

    listener.Clear();
    phone->sendPhoneCode(uri, Utility::encryptToBase64("13900000000", key.c_str()));
    Wait(1);
    ASSERT_EQ(1u, listener.codes.size());
    // A refused code request carries both code and error, unlike the failed sign-ins above, whose
    // events have the error alone.
    EXPECT_EQ(10010, listener.codes[0].code);
    EXPECT_EQ("该手机号未注册", listener.codes[0].error);
    auto posts = fake.RequestsTo("api/sms/sendCode");
    ASSERT_EQ(2u, posts.size());
    EXPECT_EQ("/velmora/api/sms/sendCode", posts[0].target);
}

// Two sign-ins in flight at once (their replies handled on two workers): each reply's
// record is handed over whole, so the agenda is there once, not once per reply.
TEST_F(PhoneServiceTest, TwoSignInsInFlightLeaveTheAgendaOnce)
{
    // Both replies are held until both requests are in, then let go together.
    Scenario held;
    held.holdReply = true;
    held.holdTrickleMs = 1000;
    fake.SetScenario("api/meeting/mobileLogin", held);
    // Taken before the requests go out, so that the wait below looks for exactly two more holds.
    const size_t before = fake.ReplyHoldsReached("api/meeting/mobileLogin");
    phone->phoneLogin(Phone(fake_backend::kPhoneNumber, fake_backend::kPhoneCode));
    phone->phoneLogin(Phone(fake_backend::kPhoneNumber, fake_backend::kPhoneCode));
    ASSERT_TRUE(fake.WaitForReplyHeld("api/meeting/mobileLogin", before + 2, 60000)) << "the two sign-ins";
    fake.ReleaseReply("api/meeting/mobileLogin");
    fake.ReleaseReply("api/meeting/mobileLogin");
    Wait(2);
    EXPECT_EQ(2u, fake.RequestsTo("api/meeting/mobileLogin").size());
    const PhoneLoginResult result = phone->getPhoneLoginResult();
    // Two replies of four periods still give 4, because phoneLogin replaces the record; 8 would
    // mean that the replies had been added together.
    EXPECT_EQ(4u, result.periods.size());
    EXPECT_EQ("刘晓燕", result.realname);
}

namespace {
class PhoneTokenTest : public PhoneServiceTest {
protected:
    void SetUp() override
    {
        // Skips PhoneServiceTest's SetUp, which starts the services at once, because these
        // settings have to be stored first. The token then turns up as a request header that the
        // test itself does not set.
        ServiceTest::SetUp();
        Utility::setValue<std::string>("token", fake_backend::kIssuedToken);
        Utility::setValue<std::string>("realname", "刘晓燕");
        Utility::setValue<std::string>("hospitalname", "北京协和医院");
        StartServices();
        phone = new PhoneService();
        kernel->RegisterService(phone);
        listener.uiThread = uiThread;
        phone->phoneLoginResultEvent.Add(MakeDelegate(&listener, &PhoneListener::OnLogin));
        phone->sendPhoneCodeResultEvent.Add(MakeDelegate(&listener, &PhoneListener::OnCode));
    }
};
}  // namespace

TEST_F(PhoneTokenTest, TokenSignInAppendsAndTakesTheNamesFromTheSettings)
{
    phone->phoneLoginByToken();
    Wait(1);
    phone->phoneLoginByToken();
    Wait(2);
    ASSERT_EQ(2u, listener.logins.size());
    EXPECT_EQ(0, listener.logins[1].code);
    // Four periods from each of two sign-ins make 8: unlike phoneLogin, this path appends.
    EXPECT_EQ(8u, phone->getPhoneLoginResult().periods.size());
    EXPECT_EQ("刘晓燕", phone->getPhoneLoginResult().realname);
    auto gets = fake.RequestsTo("api/meeting/getAgendaListByToken");
    ASSERT_EQ(2u, gets.size());
    EXPECT_EQ(fake_backend::kIssuedToken, gets[0].Header("token"));
    EXPECT_EQ("/velmora/api/meeting/getAgendaListByToken?", gets[0].target);

    // A refused token is reported through the code event, with the code.
    listener.Clear();
    // Takes the token off the requests but leaves the stored setting alone, so the fake gets a
    // request without a token and refuses it.
    client->RemoveHeader("token");
    phone->phoneLoginByToken();
    Wait(1);
    ASSERT_EQ(1u, listener.codes.size());
    EXPECT_EQ(10012, listener.codes[0].code);
    EXPECT_EQ("登录已失效，请重新登录", listener.codes[0].error);
    // The refusal leaves the eight periods in place, whereas a failed phoneLogin empties the list.
    EXPECT_EQ(8u, phone->getPhoneLoginResult().periods.size());
}
