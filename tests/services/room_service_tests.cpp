// The room service against the fake back end: sign-in, meeting key, agenda selector
// and background images, each event on the thread its caller expects.
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "services/LoginInfo.h"
#include "services/RoomService.h"
#include "tests/services/ServiceTestEnv.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/Utility.h"

using fake_backend::Scenario;
using nlohmann::json;
using namespace service_tests;

namespace {

// Subscriber of the room service's events; copies what each firing carried.
struct RoomListener {
    // Stays 0 until SetUp copies the fixture's thread id in. No running thread has the id 0, so a
    // firing before that would be noted as off the UI thread.
    DWORD uiThread = 0;
    // Guards the lists and counts below: some events fire on a worker while the test thread polls
    // through Size or AgendaEvents. Tests read the fields directly once the event they waited for
    // has come.
    std::mutex mutex;
    std::vector<LoginOutcome> logins;
    // Runs parallel to logins: entry i tells the thread of logins[i]. Both are pushed under one
    // lock, so a test that clears one list must clear the other as well. keys and keyOnUi work the
    // same way.
    std::vector<bool> loginOnUi;
    std::vector<json> keys;
    std::vector<bool> keyOnUi;
    int agendaSuccesses = 0;
    std::vector<AgendaFailure> agendaFailures;
    // Turns true with the first firing on the UI thread and stays so. A false at the end therefore
    // means that no agenda event came there, provided that at least one came at all.
    bool agendaOnUi = false;
    std::vector<std::string> backgrounds;
    // The reverse of agendaOnUi: starts true and one firing on another thread makes it false for
    // good. It is also true when nothing fired, so a test has to check the count of backgrounds
    // too.
    bool backgroundOnUi = true;

    // The event hands over an untyped pointer, so the cast must match what loginResultEvent sends.
    // The outcome is copied, and the tests need nothing of the pointer once the handler has
    // returned.
    bool OnLogin(void* p)
    {
        std::lock_guard<std::mutex> lock(mutex);
        logins.push_back(*static_cast<LoginOutcome*>(p));
        loginOnUi.push_back(GetCurrentThreadId() == uiThread);
        return true;
    }
    bool OnKey(void* p)
    {
        std::lock_guard<std::mutex> lock(mutex);
        keys.push_back(*static_cast<json*>(p));
        keyOnUi.push_back(GetCurrentThreadId() == uiThread);
        return true;
    }
    // One event serves both outcomes: a null pointer means success and is only counted, anything
    // else points to an AgendaFailure, which is copied.
    bool OnAgenda(void* p)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (p)
            agendaFailures.push_back(*static_cast<AgendaFailure*>(p));
        else
            ++agendaSuccesses;
        agendaOnUi = agendaOnUi || GetCurrentThreadId() == uiThread;
        return true;
    }
    bool OnBackground(void* p)
    {
        std::lock_guard<std::mutex> lock(mutex);
        backgrounds.push_back(*static_cast<std::string*>(p));
        backgroundOnUi = backgroundOnUi && GetCurrentThreadId() == uiThread;
        return true;
    }
    // The vector must be a member of this listener, otherwise the lock guards nothing. The
    // handlers must not call this, because they already hold the mutex and std::mutex cannot be
    // locked twice by one thread.
    template <typename T>
    size_t Size(const std::vector<T>& v)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return v.size();
    }
    // Adds both outcomes under one lock, so a wait for 1 ends on a failure as well as on a success
    // instead of running into its time limit.
    int AgendaEvents()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return agendaSuccesses + static_cast<int>(agendaFailures.size());
    }
};

// Registers one RoomService with the kernel and routes four of its events into the listener.
// GoogleTest builds a new fixture object for each test, so the listener's lists start empty every
// time.
class RoomServiceTest : public ServiceTest {
protected:
    void SetUp() override
    {
        // The base set-up and StartServices run first because the lines below use what the base
        // class provides: the kernel to register with and the UI thread's id.
        ServiceTest::SetUp();
        StartServices();
        // The service is handed to the kernel on the next line; the fixture keeps a plain pointer
        // for its calls and has no delete of its own.
        room = new RoomService();
        kernel->RegisterService(room);
        // Set before the subscriptions, so that even the first firing is compared with the right
        // thread.
        listener.uiThread = uiThread;
        room->loginResultEvent.Add(MakeDelegate(&listener, &RoomListener::OnLogin));
        room->zoomKeyResultEvent.Add(MakeDelegate(&listener, &RoomListener::OnKey));
        room->agendaResultEvent.Add(MakeDelegate(&listener, &RoomListener::OnAgenda));
        room->backgroundDownloadedEvent.Add(MakeDelegate(&listener, &RoomListener::OnBackground));
    }

    // Fills the password, mobile number and code too, although the request must not carry them:
    // only because they hold values does their absence from the body prove anything. The name is
    // outside ASCII so that its way through the JSON text is tested as well.
    LoginInfo SampleLogin()
    {
        LoginInfo info;
        info.channelNum = "86123456789";
        info.meetingPassword = "520131";
        info.displayName = "李明";
        info.userType = 0;
        info.adminPassword = "";
        info.closeCamera = true;
        info.useMeetingVbg = true;
        info.mobile = "13800138000";
        info.code = "246810";
        info.platform = 0;
        info.version = "1.22.11071";
        info.operatingSystem = "Windows 10 Pro Bulid 19045";
        info.gpu = "[0] NVIDIA GeForce GTX 1660 ";
        info.cpu = "Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz";
        info.physicalMemory = 16;
        info.screenPixel = "[0] 1920 x 1080 (0,0) ";
        info.screenSize = "[0] 527 x 296 ";
        return info;
    }

    // Waits for one login more than there were before the call, so it also works when the listener
    // already holds some. The ASSERT leaves only this helper on a time-out; the test goes on,
    // which is why callers check the number of logins again before they use an index.
    void SignIn(const LoginInfo& info)
    {
        size_t before = listener.Size(listener.logins);
        room->login(info);
        ASSERT_TRUE(PumpUntil([&] { return listener.Size(listener.logins) > before; }));
    }

    RoomService* room = nullptr;
    RoomListener listener;
};

}  // namespace

// Follows one successful sign-in from the request body through the stored records. The records are
// read only after the event has arrived, so the checks also show that they were filled by then.
TEST_F(RoomServiceTest, SignInSendsTheTwelveKeysAndFillsTheRecordsBeforeTellingTheUiThread)
{
    SignIn(SampleLogin());
    ASSERT_EQ(1u, listener.logins.size());
    EXPECT_TRUE(listener.loginOnUi[0]);
    EXPECT_EQ(0, listener.logins[0].code);
    EXPECT_EQ("", listener.logins[0].message);

    auto posts = fake.RequestsTo("api/meeting/login");
    ASSERT_EQ(1u, posts.size());
    json body = json::parse(posts[0].body);
    // The exact count catches any field added to the body, while the three contains checks below
    // name the ones that must stay out.
    EXPECT_EQ(12u, body.size());
    // The number 16 from SampleLogin goes out as a text with its unit.
    EXPECT_EQ("16 GB", body["physicalMemory"]);
    EXPECT_EQ("李明", body["displayName"]);
    EXPECT_EQ(0, body["userType"]);
    EXPECT_EQ("86123456789", body["channelNum"]);
    EXPECT_FALSE(body.contains("meetingPassword"));
    EXPECT_FALSE(body.contains("mobile"));
    EXPECT_FALSE(body.contains("code"));

    const LoginResult& r = room->getLoginResult();
    json data = fake.LoginReply()["data"];
    EXPECT_EQ(data["meetingId"], r.meetingId);
    EXPECT_EQ(data["meetingInfoURL"], r.meetingInfoURL);
    EXPECT_TRUE(r.showOverTime);
    EXPECT_EQ(1, r.bgMode);
    EXPECT_EQ(data["bgURL"], r.bgURL);
    EXPECT_EQ("R-20241116-01", r.roomId);
    // This is the number that was sent. It does not depend on the reply: the defaults test below
    // finds the same value after a reply without data.
    EXPECT_EQ("86123456789", r.channelNum);
    EXPECT_EQ("李明", r.displayName);
    EXPECT_TRUE(r.closeCamera);
    EXPECT_TRUE(r.useVirtualBackground);
    const RoomSettings& s = room->getRoomSettings();
    EXPECT_EQ(15, s.countdown);
    EXPECT_EQ(5, s.timeOutInterval);
    EXPECT_EQ("发言时间即将结束，请注意控制时间", s.remindContent);
    EXPECT_TRUE(room->getAgendaInfo().selectorEnabled);
    EXPECT_EQ("86123456789", room->getAgendaInfo().channelNum);
    // Only the length of the stored text is compared, not its content. The default is the empty
    // text, so a value that was never written would give 0.
    EXPECT_EQ(19u, Utility::getCrash<std::string>("loginTime", "").size());
}

TEST_F(RoomServiceTest, SignInRepliesChangeTheRecordsOnlyOnTheUiThreadAndKeepTheKeySwitches)
{
    // Windows read the records on the UI thread between messages: a reply must not
    // change them under the UI thread's feet, and a sign-in reply must not put back
    // switches that a key reply wrote while the sign-in was on its way.
    fake.SetScenario("api/program/getZoomKey", Scenario::Patch({{"limitFPSWhenShare", 3},
                                                                  {"isAutoLimitFPSWhenShare", false}}));
    // Called directly and not through SignIn, because SignIn pumps messages, and that would run
    // the very UI task this test has to hold back.
    room->login(SampleLogin());
    // The reply has been read on the worker (it writes "loginTime" there); the UI thread
    // has run no task meanwhile.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Sleeps instead of pumping for the same reason. The loop also ends after ten seconds, so the
    // ASSERT below is needed to tell a written value from a time-out.
    while (Utility::getCrash<std::string>("loginTime", "").empty() && std::chrono::steady_clock::now() < end)
        Sleep(5);
    ASSERT_FALSE(Utility::getCrash<std::string>("loginTime", "").empty());
    // The worker has read the reply by now but the UI thread has run nothing, so a filled field
    // here could only have been written on the worker.
    EXPECT_EQ("", room->getLoginResult().meetingId) << "the sign-in reply was stored on the worker";
    EXPECT_EQ("", room->getLoginResult().channelNum);

    // The key reply arrives before the UI thread gets to the sign-in result.
    room->getZoomKey();
    end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The key event fires on the worker, so it can be awaited without pumping. Pumping here would
    // let the sign-in result in first and lose the order under test.
    while (listener.Size(listener.keys) == 0 && std::chrono::steady_clock::now() < end)
        Sleep(5);
    ASSERT_EQ(1u, listener.Size(listener.keys));
    // Confirms the order: the key reply is through and the sign-in result is still waiting for the
    // UI thread.
    EXPECT_EQ(0u, listener.Size(listener.logins));

    ASSERT_TRUE(PumpUntil([&] { return listener.Size(listener.logins) == 1; }));
    const LoginResult& r = room->getLoginResult();
    EXPECT_EQ(fake.LoginReply()["data"]["meetingId"], r.meetingId);
    EXPECT_EQ("86123456789", r.channelNum);
    // The patched key reply stored 3 and false. A key reply without these switches leaves 7 and
    // true, as the key test shows, so finding 3 and false here means that the sign-in task left
    // them alone while it filled the other fields.
    EXPECT_EQ(3, r.limitFPSWhenShare) << "the sign-in reply overwrote the key reply's switches";
    EXPECT_FALSE(r.isAutoLimitFPSWhenShare);
    EXPECT_EQ(5, room->getRoomSettings().timeOutInterval);
}

// The cases share one service and run in order, so each also shows that the values of the one
// before are gone. After "null texts" the channel number is "86123456789" and timeOutInterval is
// 2; "number as text" fails and must bring them back to "" and 0.
TEST_F(RoomServiceTest, SignInReplyDefaultsAndWrongTypes)
{
    struct Case {
        const char* name;
        Scenario scenario;
        int code;  // 0: success with the defaults below
    };
    // Missing data, data of another kind and null texts all count as success with defaults. A
    // value of the wrong type refuses the whole reply with -1, even where the text "15" could be
    // read as a number. The back end's own code, here 10009, is passed on unchanged.
    Case cases[] = {
        {"empty data", Scenario::Json({{"code", 0}, {"data", json::object()}}), 0},
        {"no data", Scenario::Json({{"code", 0}}), 0},
        {"data not an object", Scenario::Json({{"code", 0}, {"data", "x"}}), 0},
        {"null texts", Scenario::Json({{"code", 0}, {"data", {{"remindContent", nullptr}, {"meetingId", nullptr}}}}), 0},
        {"number as text", Scenario::Json({{"code", 0}, {"data", {{"meetingId", 86123}}}}), -1},
        {"text as number", Scenario::Json({{"code", 0}, {"data", {{"countdown", "15"}}}}), -1},
        {"back-end refusal", Scenario::Envelope(10009, "会议不存在或已结束"), 10009},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.SetScenario("api/meeting/login", c.scenario);
        // Emptied between the cases, after the earlier sign-in has been answered, so that index 0
        // below belongs to this case.
        listener.logins.clear();
        listener.loginOnUi.clear();
        SignIn(SampleLogin());
        // Gives a second event for the same sign-in the time to show up; without it the count of
        // exactly 1 would prove little.
        PumpFor(30);
        ASSERT_EQ(1u, listener.logins.size());
        EXPECT_TRUE(listener.loginOnUi[0]);
        EXPECT_EQ(c.code, listener.logins[0].code);
        const LoginResult& r = room->getLoginResult();
        const RoomSettings& s = room->getRoomSettings();
        EXPECT_EQ("", r.meetingId);
        // These values are the same after a default reply and after a failure, so they are checked
        // for both. Only the fields in the branches below tell the two states apart.
        EXPECT_EQ(15, s.countdown);
        EXPECT_EQ(1, s.isOpenCountDown);
        EXPECT_EQ(2, s.remindTime);
        EXPECT_EQ("", s.remindContent);
        EXPECT_FALSE(room->getAgendaInfo().selectorEnabled);
        if (c.code == 0) {
            EXPECT_FALSE(r.showOverTime);  // the reply's default
            EXPECT_EQ(2, s.timeOutInterval);
            EXPECT_EQ("86123456789", r.channelNum);
        } else {
            EXPECT_TRUE(r.showOverTime);  // the reset state
            EXPECT_EQ(0, s.timeOutInterval);
            EXPECT_EQ("", r.channelNum);
            EXPECT_FALSE(listener.logins[0].message.empty());
        }
    }
}

// The first part checks the standard reply in full, the table then varies single keys, and the
// last part lets the request itself fail.
TEST_F(RoomServiceTest, KeyReplyBuildsTheKeyInfoOnTheWorkerAndStoresTheSwitches)
{
    room->getZoomKey();
    ASSERT_TRUE(PumpUntil([&] { return listener.Size(listener.keys) == 1; }));
    EXPECT_FALSE(listener.keyOnUi[0]);
    json key = listener.keys[0];
    // The code in the key info is a text, not a number, so it must be compared with "0".
    EXPECT_EQ("0", key["code"]);
    // The event carries the key and the secret encrypted. They are decrypted with the key from
    // getAesKey and compared as plain values, so the test does not depend on the encrypted form.
    EXPECT_EQ(fake_backend::kAppKey,
              Utility::decryptFromBase64(key["AppKey"].get<std::string>().c_str(), Utility::getAesKey().c_str()));
    EXPECT_EQ(fake_backend::kAppSecret,
              Utility::decryptFromBase64(key["AppSecret"].get<std::string>().c_str(), Utility::getAesKey().c_str()));
    EXPECT_EQ(fake.BackendBase() + "api/sms/sendCode", key["PhoneUri"]);
    // The hosts the login window pings and the SDK's support address are this machine's,
    // written as addresses: a start against the fake looks up no name outside it.
    EXPECT_EQ("127.0.0.1,127.0.0.2,127.0.0.3", key["SupportUrlList"]);
    EXPECT_EQ(fake.Root() + "support", key["SupportUrl"]);
    // With a start position of 0, rfind can match only at the very beginning, so this is a "starts
    // with" check.
    EXPECT_EQ(key["SupportUrl"].get<std::string>().rfind("http", 0), 0u);
    EXPECT_NE(key["SupportUrl"].get<std::string>().find("://127.0.0.1:"), std::string::npos);
    EXPECT_EQ("1", key["IsOpenPhoneLogin"]);
    EXPECT_EQ(7, room->getLoginResult().limitFPSWhenShare);

    // The patch names the keys that a case changes in the reply. The fields from list to select
    // are compared only where code is "0"; in the failing rows they have no effect.
    struct Case {
        const char* name;
        json patch;
        std::string code;
        std::string list;
        bool autoLimit;
        int limit;
        int select;
    };
    // supportUrlList may be a list or a single string and ends up as one text, which is empty for
    // an empty list. A wrong type gives "4294967295", which is 2^32 - 1, the value of -1 taken as
    // an unsigned 32-bit number.
    Case cases[] = {
        {"missing switches", {{"supportUrlList", nullptr}, {"isAutoLimitFPSWhenShare", nullptr},
                              {"limitFPSWhenShare", nullptr}, {"isOpenPhoneLogin", nullptr}},
         "0", "", true, 7, 0},
        {"one string", {{"supportUrlList", "zoom.velmora.cn"}, {"isAutoLimitFPSWhenShare", false},
                        {"limitFPSWhenShare", 12}, {"isShowSharingAppSelectWnd", 1}},
         "0", "zoom.velmora.cn", false, 12, 1},
        {"empty list", {{"supportUrlList", json::array()}}, "0", "", true, 7, 0},
        {"flag as number", {{"isAutoLimitFPSWhenShare", 1}}, "4294967295", "", true, 7, 0},
        {"key as number", {{"appKey", 12345}}, "4294967295", "", true, 7, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record outlives the cases. Without this, the 1 that "one string" stores in
        // isShowSharingAppSelectWnd could still be there for "empty list", which expects 0. That
        // field is set by hand after the reset so that its starting value is known.
        room->updateLoginResult([](LoginResult& r) {
            r.reset();
            r.isShowSharingAppSelectWnd = 0;
        });
        fake.SetScenario("api/program/getZoomKey", Scenario::Patch(c.patch));
        listener.keys.clear();
        listener.keyOnUi.clear();
        room->getZoomKey();
        ASSERT_TRUE(PumpUntil([&] { return listener.Size(listener.keys) == 1; }));
        PumpFor(30);
        ASSERT_EQ(1u, listener.keys.size());
        EXPECT_FALSE(listener.keyOnUi[0]);
        EXPECT_EQ(c.code, listener.keys[0]["code"]);
        if (c.code == "0") {
            EXPECT_EQ(c.list, listener.keys[0]["SupportUrlList"]);
            EXPECT_EQ(c.autoLimit, room->getLoginResult().isAutoLimitFPSWhenShare);
            EXPECT_EQ(c.limit, room->getLoginResult().limitFPSWhenShare);
            EXPECT_EQ(c.select, room->getLoginResult().isShowSharingAppSelectWnd);
        } else {
            EXPECT_EQ(1u, listener.keys[0].size());  // the code alone
        }
    }

    // The body is no JSON and the status is an error, yet the listener gets the same form as for
    // an unusable reply: an object with the code alone.
    fake.SetScenario("api/program/getZoomKey", Scenario::Raw("Service Unavailable", 503));
    listener.keys.clear();
    room->getZoomKey();
    ASSERT_TRUE(PumpUntil([&] { return listener.Size(listener.keys) == 1; }));
    EXPECT_EQ(json({{"code", "4294967295"}}), listener.keys[0]);
}

TEST_F(RoomServiceTest, AgendaRequestPercentEncodesWhatItPutsIntoThePathAndQuery)
{
    // Digits and plain letters pass unchanged, and an empty zoom id still leaves its key in the
    // query.
    EXPECT_EQ("api/sysKorlavMeeting/getAgendaSelectorInfoForShare/123?displayName=Li&zoomId=",
              RoomService::AgendaSelectorPath("123", "Li", ""));
    // Each text holds characters that have a meaning in an address. Unencoded, the slash would
    // split the path segment and the question mark would start the query; in the name, the & would
    // begin a second parameter and the # would cut off the rest.
    room->getAgendaInfo().channelNum = "86 123/456?";
    room->updateLoginResult([](LoginResult& r) { r.displayName = "李 明&zoomId=1#x"; });
    // Takes no arguments: the channel number comes from the agenda record and the name from the
    // login record, so both must be set before the call.
    room->getAgendaSelectorInfo();
    ASSERT_TRUE(PumpUntil([&] { return listener.AgendaEvents() == 1; }));
    auto requests = fake.RequestsTo("api/sysKorlavMeeting/getAgendaSelectorInfoForShare/*");
    ASSERT_EQ(1u, requests.size());
    // Bytes are encoded, not characters: the first character of the name is E6 9D 8E in UTF-8 and
    // becomes %E6%9D%8E. A space is %20 in the query too, not a plus sign.
    EXPECT_EQ("/velmora/api/sysKorlavMeeting/getAgendaSelectorInfoForShare/86%20123%2F456%3F"
              "?displayName=%E6%9D%8E%20%E6%98%8E%26zoomId%3D1%23x&zoomId=",
              requests[0].target);
    // The server decodes the name back to the full text and sees a single zoomId, so the
    // "&zoomId=1" inside the name did not become a parameter.
    EXPECT_EQ("李 明&zoomId=1#x", requests[0].params.find("displayName")->second);
    EXPECT_EQ(1u, requests[0].params.count("zoomId"));
}

TEST_F(RoomServiceTest, AgendaReplyFillsTheRecordOnTheWorker)
{
    room->getAgendaInfo().channelNum = "86123456789";
    // Planted so that the empty value checked below proves that the reply clears an earlier
    // selection.
    room->getAgendaInfo().selectedSpeakerId = "old";
    room->getAgendaSelectorInfo();
    ASSERT_TRUE(PumpUntil([&] { return listener.AgendaEvents() == 1; }));
    EXPECT_EQ(1, listener.agendaSuccesses);
    EXPECT_FALSE(listener.agendaOnUi);
    const AgendaInfo& a = room->getAgendaInfo();
    EXPECT_EQ("p-101", a.defaultSelectedPeriodId);
    EXPECT_EQ("s-1001", a.defaultSelectedSpeakerId);
    EXPECT_EQ("", a.selectedSpeakerId);
    // The year counts from 1900 as usual in struct tm, so 124 is 2024. The month does not follow
    // struct tm: it counts from 1, so 11 is November.
    EXPECT_EQ(124, a.date.tm_year);
    EXPECT_EQ(11, a.date.tm_mon);
    EXPECT_EQ(16, a.date.tm_mday);
    ASSERT_EQ(2u, a.periods.size());
    const AgendaPeriodInfo& p = a.periods[0];
    EXPECT_EQ("p-101", p.id);
    EXPECT_EQ("上午第一场：心血管疾病诊疗进展", p.title);
    EXPECT_EQ(8, p.startTime.tm_hour);
    EXPECT_EQ(30, p.startTime.tm_min);
    EXPECT_EQ(10, p.endTime.tm_hour);
    ASSERT_EQ(4u, p.lessons.size());
    EXPECT_EQ("s-1002", p.lessons[1].id);
    EXPECT_EQ((std::vector<std::string>{"李秀梅", "陈志强"}), p.lessons[1].speakers);
    EXPECT_EQ(1, p.lessons[2].speakerType);
    EXPECT_TRUE(p.lessons[2].speakers.empty());
    // A speaker without a name stays in the list as an empty text, so the entries keep their
    // number and places.
    EXPECT_EQ((std::vector<std::string>{"周丽", "吴建华", ""}), a.periods[1].lessons[2].speakers);
    ASSERT_EQ(1u, a.dates.size());
    // The key of dates is the month times 100 plus the day: 11 * 100 + 16 = 1116. The year is not
    // part of it, and the stored value leaves tm_year at 0.
    EXPECT_EQ(1116, a.dates.begin()->first);
    EXPECT_EQ(0, a.dates.begin()->second.tm_year);
    EXPECT_EQ(11, a.dates.begin()->second.tm_mon);
}

TEST_F(RoomServiceTest, AgendaReplyEdgeCases)
{
    time_t now = time(nullptr);
    struct tm today = {};
    localtime_s(&today, &now);
    json period2021 = {{"id", "a"}, {"startTime", "2021-12-31 8:00:00"}, {"endTime", "2021-12-31 9:00:00"}};
    // The start text is the same as in sameDay1, where it is read without trouble. That the start
    // stays at 0 here is thus due to the empty end, not to the single digits.
    json noEnd = {{"id", "b"}, {"startTime", "2023-5-6 8:30:0"}, {"endTime", ""}};
    // The second speaker is an empty object and gives an empty name; the missing speakerType gives
    // 0.
    json sameDay1 = {{"id", "c"}, {"startTime", "2023-5-6 8:30:0"}, {"endTime", "2023-5-6 9:00:00"},
                     {"sysSpeakerDTOList", {{{"title", "t"}, {"subRegists", {{{"realname", "A"}}, json::object()}}}}}};
    // Same month and day as sameDay1 but another year. Both have the key 5 * 100 + 6 = 506, so two
    // periods give one date.
    json sameDay2 = {{"id", "d"}, {"startTime", "2024-5-6 10:00:00"}, {"endTime", "2024-5-6 11:00:00"}};
    struct Case {
        const char* name;
        Scenario scenario;
        bool success;
        size_t periods;
        size_t dates;
        bool dateIsToday;
    };
    Case cases[] = {
        {"empty list", Scenario::Json({{"code", 0}, {"data", {{"periodList", json::array()}}}}), true, 0, 0, true},
        {"no data", Scenario::Json({{"code", 0}}), true, 0, 0, true},
        {"2021 and missing end", Scenario::Json({{"code", 0}, {"data", {{"periodList", {period2021, noEnd}}}}}), true,
         2, 0, true},
        {"same day twice", Scenario::Json({{"code", 0}, {"data", {{"periodList", {sameDay1, sameDay2}}}}}), true, 2,
         1, true},
        {"numeric id", Scenario::Json({{"code", 0}, {"data", {{"periodList", {{{"id", 5}}}}}}}), false, 0, 0, false},
        {"speaker type as text",
         Scenario::Json({{"code", 0}, {"data", {{"periodList", {{{"sysSpeakerDTOList", {{{"speakerType", "0"}}}}}}}}}}),
         false, 0, 0, false},
        {"http error", Scenario::Raw("oops", 502), false, 0, 0, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.SetScenario("api/sysKorlavMeeting/*", c.scenario);
        listener.agendaSuccesses = 0;
        listener.agendaFailures.clear();
        room->getAgendaSelectorInfo();
        ASSERT_TRUE(PumpUntil([&] { return listener.AgendaEvents() == 1; }));
        PumpFor(30);
        ASSERT_EQ(1, listener.AgendaEvents());
        const AgendaInfo& a = room->getAgendaInfo();
        EXPECT_EQ(c.success, listener.agendaSuccesses == 1);
        // A failure empties the record as well: "numeric id" comes right after a case that stored
        // two periods and expects none.
        EXPECT_EQ(c.periods, a.periods.size());
        EXPECT_EQ(c.dates, a.dates.size());
        if (!c.success) {
            // A reply that cannot be used and an HTTP error both arrive as kLocalFailure; the
            // status 502 is not passed on as the code.
            EXPECT_EQ(IClient::kLocalFailure, listener.agendaFailures[0].code);
            EXPECT_FALSE(listener.agendaFailures[0].message.empty());
        } else if (c.dateIsToday && std::string(c.name) != "same day twice" &&
                   std::string(c.name) != "2021 and missing end") {
            // Reached by the two rows without periods, where the date falls back to today.
            // localtime_s counts months from 0 and the record from 1, hence the + 1.
            EXPECT_EQ(today.tm_year, a.date.tm_year);
            EXPECT_EQ(today.tm_mon + 1, a.date.tm_mon);
        }
        if (std::string(c.name) == "2021 and missing end") {
            // The 2021 period is read in full, 121 being 2021 - 1900, yet it adds no entry to
            // dates, which is why this case expects two periods and no date.
            EXPECT_EQ(121, a.periods[0].startTime.tm_year);
            EXPECT_EQ(0, a.periods[1].startTime.tm_year);
            EXPECT_EQ(0, a.periods[1].endTime.tm_hour);
        }
        if (std::string(c.name) == "same day twice") {
            EXPECT_EQ(506, a.dates.begin()->first);
            EXPECT_EQ((std::vector<std::string>{"A", ""}), a.periods[0].lessons[0].speakers);
            EXPECT_EQ(0, a.periods[0].lessons[0].speakerType);
        }
    }
}

TEST_F(RoomServiceTest, BackgroundFileNamesAreOneSafeSegment)
{
    // The query is cut off before the last slash is looked for, otherwise "?v=3&x=/y" would give
    // "y". Percent codes stay as they are, so none can turn into a separator. Windows reserves
    // names such as CON and LPT1 even with an extension, hence the underscore, and it drops a dot
    // at the end of a name.
    struct Case {
        const char* url;
        const char* name;  // nullptr: a made-up "bg_....png" name
    } cases[] = {
        {"https://cdn.velmora.cn/bg/a.png", "a.png"},
        {"https://cdn.velmora.cn/bg/a.png?v=3&x=/y", "a.png"},
        {"https://cdn.velmora.cn/bg/%E8%83%8C%E6%99%AF.png", "%E8%83%8C%E6%99%AF.png"},
        {"https://cdn.velmora.cn/bg/a:b*c.png", "a_b_c.png"},
        {"https://cdn.velmora.cn/bg/..", nullptr},
        {"https://cdn.velmora.cn/bg/", nullptr},
        {"https://cdn.velmora.cn", nullptr},
        {"not a url", nullptr},
        {"https://cdn.velmora.cn/CON.png", "_CON.png"},
        {"https://cdn.velmora.cn/lpt1", "_lpt1"},
        {"https://cdn.velmora.cn/bg/name.png.", "name.png"},
    };
    for (const Case& c : cases) {
        std::string name = RoomService::BackgroundFileName(c.url);
        SCOPED_TRACE(c.url);
        if (c.name) {
            EXPECT_EQ(c.name, name);
        } else {
            // A made-up name is checked only for its frame: "bg_" at the start and its first
            // ".png" in the last four characters.
            EXPECT_EQ(0u, name.find("bg_"));
            EXPECT_EQ(name.size() - 4, name.find(".png"));
        }
        // These characters are not allowed in Windows file names, and the slashes would also lead
        // into another folder.
        EXPECT_EQ(std::string::npos, name.find_first_of("/\\:*?\"<>|"));
        EXPECT_NE("..", name);
    }
}

TEST_F(RoomServiceTest, BackgroundDownloadsAreRenamedOnlyWhenComplete)
{
    std::string dir = Utility::getVirtualBgDir();
    std::string url = fake.Root() + "images/lecture_hall_blue.png";
    // With "must" a finished download is announced through the event, in contrast to "none"
    // further down.
    room->downloadBackground(url, "must");
    ASSERT_TRUE(PumpUntil([&] { return listener.Size(listener.backgrounds) == 1; }));
    EXPECT_TRUE(listener.backgroundOnUi);
    EXPECT_EQ(dir + "lecture_hall_blue.png", listener.backgrounds[0]);
    std::string png = ReadFile(listener.backgrounds[0]);
    // The first four bytes of the PNG signature. The hex escape ends by itself before the P, which
    // is no hex digit.
    EXPECT_EQ(0u, png.find("\x89PNG"));

    // "none" stores the file and says nothing.
    room->downloadBackground(fake.Root() + "images/quiet.png", "none");
    // There is no event to wait for here, so the wait looks for the file under its final name.
    ASSERT_TRUE(PumpUntil([&] { return FileExists(dir + "quiet.png"); }));
    PumpFor(100);
    EXPECT_EQ(1u, listener.Size(listener.backgrounds));

    // Failed downloads leave nothing behind, not even their temporary files.
    fake.SetScenario("images/missing.png", Scenario::Raw("not here", 404));
    room->downloadBackground(fake.Root() + "images/missing.png", "must");
    Scenario dropped;
    dropped.drop = true;
    fake.SetScenario("images/dropped.png", dropped);
    room->downloadBackground(fake.Root() + "images/dropped.png", "must");
    // Their temporary files are there from the ask until their ends take them away.
    const std::vector<std::string> stored = {"lecture_hall_blue.png", "quiet.png"};
    std::vector<std::string> files;
    // Failed downloads fire no event either, so the folder itself is polled until it holds exactly
    // the two stored files. The list lives outside the lambda so that the message can print the
    // last one seen.
    EXPECT_TRUE(PumpUntil([&] {
        files = ListFiles(dir);
        // Sorted because the comparison with stored, which is written in sorted order, depends on
        // the order of the names.
        std::sort(files.begin(), files.end());
        return files == stored;
    }, 60000)) << "the folder holds " << ::testing::PrintToString(files);
    // Still the one from the first download: even with "must" a failure is not announced.
    EXPECT_EQ(1u, listener.Size(listener.backgrounds));
}

TEST_F(RoomServiceTest, BackgroundImagesFromOtherHostsGetNoTokenOrProcessorId)
{
    // Gives the shared client a token to send; without it a missing header would prove nothing.
    client->SetHeader("token", fake_backend::kIssuedToken);
    // A second server with a root of its own plays the foreign host, and its request log shows the
    // headers as they arrived.
    fake_backend::FakeBackend cdn;
    ASSERT_TRUE(cdn.Start());
    room->downloadBackground(cdn.Root() + "images/hall.png", "must");
    ASSERT_TRUE(PumpUntil([&] { return listener.Size(listener.backgrounds) == 1; }));
    auto requests = cdn.RequestsTo("images/hall.png");
    ASSERT_EQ(1u, requests.size());
    EXPECT_FALSE(requests[0].HasHeader("token"));
    EXPECT_FALSE(requests[0].HasHeader("cpuid"));
}
