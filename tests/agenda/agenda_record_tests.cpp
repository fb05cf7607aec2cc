// The agenda records: time texts, the agenda selector reply and the phone agenda read
// into them, and their value semantics.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

#include "services/AgendaInfo.h"
#include "services/AgendaReply.h"

using nlohmann::json;

namespace {

// Expected numbers in the convention of the agenda records: the year counts from 1900 but the
// month runs 1-12, not the 0-11 that the C library uses. 30 June 2022 is therefore {122, 6, 30}.
struct Fields {
    int year, mon, mday, hour, min, sec;
};

// Compares the six read numbers only. Failures are reported at these shared lines, so looping
// callers set a SCOPED_TRACE to tell which case broke.
void ExpectTime(const Fields& f, const struct tm& t)
{
    EXPECT_EQ(f.year, t.tm_year);
    EXPECT_EQ(f.mon, t.tm_mon);
    EXPECT_EQ(f.mday, t.tm_mday);
    EXPECT_EQ(f.hour, t.tm_hour);
    EXPECT_EQ(f.min, t.tm_min);
    EXPECT_EQ(f.sec, t.tm_sec);
}

// "No time" is a record whose bytes are all zero. No real date looks like that, because its day
// and month are at least 1.
bool IsNoTime(const struct tm& t)
{
    struct tm zero = {};
    return std::memcmp(&zero, &t, sizeof(t)) == 0;
}

// getenv gives null for an unset variable, and a std::string must not be built from null, so unset
// and empty both read as "".
const char* Zone()
{
    const char* tz = std::getenv("TZ");
    return tz ? tz : "";
}

// 2024-06-30 20:00:00 UTC: 1 July 04:00 in UTC+8, 30 June 13:00 in Pacific daylight time.
const time_t kNow = 1719777600;

}  // namespace

// Success needs six numbers split by exactly these separators, though padding and extra blanks are
// free. The return value and the record are checked separately, because a failed read must also
// wipe the record.
TEST(AgendaTime, ReadsAllSixNumbersOrGivesNoTime)
{
    struct Case {
        const char* text;
        bool read;
        Fields fields;
    } cases[] = {
        {"2022-06-30 09:00:00", true, {122, 6, 30, 9, 0, 0}},
        {"2022-6-30 9:5:7", true, {122, 6, 30, 9, 5, 7}},
        {"2023-12-31 23:59:59", true, {123, 12, 31, 23, 59, 59}},
        {"2022-06-30  09:00:00", true, {122, 6, 30, 9, 0, 0}},   // a run of blanks
        {" 2022-06-30 09:00:00", true, {122, 6, 30, 9, 0, 0}},   // leading blank
        {"2022-06-30 09:00:00.123", true, {122, 6, 30, 9, 0, 0}},  // trailing text ignored
        {"2022-06-30T09:00:00", false, {}},                      // ISO: three numbers only
        {"2022-06-30 09:00", false, {}},                         // no seconds
        {"2022-06-30", false, {}},
        {"", false, {}},
        {"上午 9 点", false, {}},
        {"2022/06/30 09:00:00", false, {}},
        {"99999999999-1-1 0:0:0", false, {}},  // does not fit an int
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        struct tm t;
        std::memset(&t, 0x5A, sizeof(t));  // nothing of the old content may survive
        EXPECT_EQ(c.read, ParseAgendaTime(c.text, &t));
        if (c.read) {
            ExpectTime(c.fields, t);
            // The reader fills in nothing it did not read. 30 June 2022 was a Thursday, so a
            // normalising call such as mktime would have set tm_wday to 4 and tm_yday to 180.
            EXPECT_EQ(0, t.tm_isdst);
            EXPECT_EQ(0, t.tm_wday);
            EXPECT_EQ(0, t.tm_yday);
        } else {
            EXPECT_TRUE(IsNoTime(t));
        }
    }
    // Both records start uninitialised, so the byte comparison below holds only if the reader
    // clears the whole record before filling it.
    struct tm padded, unpadded;
    ParseAgendaTime("2022-06-30 09:00:00", &padded);
    ParseAgendaTime("2022-6-30 9:0:0", &unpadded);
    // The key is month * 100 + day with the 1-12 month, here 6 * 100 + 30 = 630. The year takes no
    // part in it.
    EXPECT_EQ(630, AgendaDateKey(padded));
    EXPECT_EQ(0, std::memcmp(&padded, &unpadded, sizeof(padded)));
}

// One bad half blanks both. In the second row the start alone is readable, yet begin must come out
// as no time too.
TEST(AgendaTime, APairIsReadOnlyWhenBothHalvesAreWhole)
{
    struct Case {
        const char* start;
        const char* end;
        bool read;
    } cases[] = {
        {"2022-06-30 09:00:00", "2022-06-30 09:45:00", true},
        {"2022-06-30 09:00:00", "", false},
        {"", "2022-06-30 09:45:00", false},
        {"2022-06-30T09:00:00", "2022-06-30 09:45:00", false},
        {"2022-06-30 09:00:00", "2022-06-30 09:45", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.end);
        struct tm begin, end;
        std::memset(&begin, 0x5A, sizeof(begin));
        std::memset(&end, 0x5A, sizeof(end));
        ParseAgendaTimes(c.start, c.end, &begin, &end);
        // Checks both directions at once: a whole pair must leave something in each record, a
        // broken one must leave neither the start nor the 0x5A filling.
        EXPECT_EQ(!c.read, IsNoTime(begin));
        EXPECT_EQ(!c.read, IsNoTime(end));
        if (c.read) {
            ExpectTime({122, 6, 30, 9, 0, 0}, begin);
            ExpectTime({122, 6, 30, 9, 45, 0}, end);
        }
    }
}

namespace {

// Builds one "periodList" entry. The title is "P" plus the id, so "p2022" gives "Pp2022", which
// lets a test see id and title mixed up. Without lessons the entry carries an empty array, not
// null.
json Period(const char* id, const char* start, const char* end, json lessons = json::array())
{
    return {{"id", id}, {"startTime", start}, {"endTime", end}, {"title", std::string("P") + id},
            {"roomName", "第一会议室"}, {"sysSpeakerDTOList", lessons}};
}

}  // namespace

TEST(AgendaSelectorReply, FixturesFillTheRecords)
{
    // Three lessons, each with different gaps: s1 has one named speaker, one empty object and one
    // null name; s2 lacks the speaker keys and uses unpadded times; s3 has an ISO start and null
    // speakers.
    json lessons = {
        {{"id", "s1"}, {"title", "心力衰竭药物治疗新指南解读"}, {"speakerType", 0}, {"roomName", "A厅"},
         {"startTime", "2022-06-30 09:00:00"}, {"endTime", "2022-06-30 09:45:00"},
         {"subRegists", {{{"realname", "李秀梅"}}, json::object(), {{"realname", nullptr}}}}},
        {{"id", "s2"}, {"title", "茶歇"}, {"startTime", "2022-6-30 9:45:0"}, {"endTime", "2022-6-30 10:0:0"}},
        {{"id", "s3"}, {"speakerType", 1}, {"startTime", "2022-06-30T10:00:00"}, {"endTime", "2022-06-30 11:00:00"},
         {"subRegists", nullptr}},
    };
    // Besides the full first period, the list holds an earlier year, a pair without an end, an ISO
    // pair, the same day a year later and a period that runs past New Year.
    json data = {
        {"defaultSelectedPeriodId", "p2022"},
        {"defaultSelectedSpeakerId", "s2"},
        {"date", "2022-6-30 8:0:0"},
        {"periodList",
         {Period("p2022", "2022-06-30 09:00:00", "2022-06-30 10:30:00", lessons),
          Period("p2021", "2021-12-31 8:00:00", "2021-12-31 9:00:00"),
          Period("half", "2023-5-6 8:30:0", ""),
          Period("iso", "2023-05-07T08:30:00", "2023-05-07T09:00:00"),
          Period("p2023", "2023-06-30 14:00:00", "2023-06-30 15:00:00"),
          Period("dec", "2022-12-31 23:30:00", "2023-01-01 00:30:00")}},
    };
    AgendaSelectorReply r = ReadAgendaSelectorReply(data, kNow);
    EXPECT_EQ("p2022", r.defaultSelectedPeriodId);
    EXPECT_EQ("s2", r.defaultSelectedSpeakerId);
    ExpectTime({122, 6, 30, 8, 0, 0}, r.date);
    // Periods without usable times stay in the list in their original order; only their times are
    // blank.
    ASSERT_EQ(6u, r.periods.size());

    const AgendaPeriodInfo& p = r.periods[0];
    EXPECT_EQ("p2022", p.id);
    EXPECT_EQ("Pp2022", p.title);
    EXPECT_EQ("第一会议室", p.roomName);
    ExpectTime({122, 6, 30, 9, 0, 0}, p.startTime);
    ExpectTime({122, 6, 30, 10, 30, 0}, p.endTime);
    // The entry has no such keys; a missing text reads as empty.
    EXPECT_EQ("", p.agendaTitle);
    EXPECT_EQ("", p.roomNumber);
    ASSERT_EQ(3u, p.lessons.size());
    EXPECT_EQ("s1", p.lessons[0].id);
    EXPECT_EQ("A厅", p.lessons[0].roomName);
    // Each "subRegists" entry keeps its place, so a missing or null name becomes an empty string
    // instead of being dropped.
    EXPECT_EQ((std::vector<std::string>{"李秀梅", "", ""}), p.lessons[0].speakers);
    ExpectTime({122, 6, 30, 9, 45, 0}, p.lessons[1].startTime);  // unpadded
    ExpectTime({122, 6, 30, 10, 0, 0}, p.lessons[1].endTime);
    EXPECT_EQ(0, p.lessons[1].speakerType);  // missing
    EXPECT_TRUE(p.lessons[1].speakers.empty());
    EXPECT_EQ(1, p.lessons[2].speakerType);
    EXPECT_TRUE(IsNoTime(p.lessons[2].startTime));  // ISO start: no time at all
    // The end text is well formed on its own, but it is dropped along with the unreadable start.
    EXPECT_TRUE(IsNoTime(p.lessons[2].endTime));

    ExpectTime({121, 12, 31, 8, 0, 0}, r.periods[1].startTime);  // kept, but no date entry
    EXPECT_TRUE(IsNoTime(r.periods[2].startTime));               // incomplete pair
    EXPECT_TRUE(IsNoTime(r.periods[2].endTime));
    EXPECT_TRUE(IsNoTime(r.periods[3].startTime));  // ISO pair
    EXPECT_TRUE(IsNoTime(r.periods[3].endTime));

    // 30 June of 2022 and of 2023 share one key; 2021 and the periods without times add none.
    ASSERT_EQ(2u, r.dates.size());
    // The counts are asserted first because operator[] below would quietly insert a missing key.
    // The December period is filed under its start, 12 * 100 + 31 = 1231; its end on 1 January
    // would have given 101.
    ASSERT_EQ(1u, r.dates.count(630));
    ASSERT_EQ(1u, r.dates.count(1231));
    // A date entry carries only month and day. Year and clock time stay zero, so it matches a day
    // built by hand byte for byte.
    struct tm day = {};
    day.tm_mon = 6;
    day.tm_mday = 30;
    EXPECT_EQ(0, std::memcmp(&day, &r.dates[630], sizeof(day)));
}

TEST(AgendaSelectorReply, EmptyRepliesReadAsNothing)
{
    // Runs from no object at all to a list with one empty period. Null is treated like a missing
    // key at each of these places.
    for (const json& data : {json(nullptr), json::object(), json{{"periodList", nullptr}},
                             json{{"periodList", json::array()}, {"defaultSelectedPeriodId", nullptr}},
                             json{{"periodList", json::array({json::object()})}}}) {
        SCOPED_TRACE(data.dump());
        AgendaSelectorReply r = ReadAgendaSelectorReply(data, kNow);
        EXPECT_EQ("", r.defaultSelectedPeriodId);
        EXPECT_TRUE(r.dates.empty());
        EXPECT_FALSE(IsNoTime(r.date));  // the clock's date
        // Only the last reply yields a period; the others leave the list empty, and indexing it
        // would be invalid.
        if (!r.periods.empty()) {
            EXPECT_EQ("", r.periods[0].id);
            EXPECT_TRUE(IsNoTime(r.periods[0].startTime));
            EXPECT_TRUE(r.periods[0].lessons.empty());
        }
    }
}

TEST(AgendaSelectorReply, WronglyTypedValuesFailTheReply)
{
    // Each reply has one value of the wrong JSON type, at a different depth. Unlike null or an
    // unreadable text, which read as blank, a wrong type throws and the caller gets no record at
    // all. A numeric "startTime" throws even beside a good "endTime".
    json cases[] = {
        {{"periodList", {{{"id", 5}}}}},
        {{"periodList", {{{"title", {{"zh", "x"}}}}}}},
        {{"periodList", {{{"startTime", 20220630}, {"endTime", "2022-06-30 10:00:00"}}}}},
        {{"periodList", {{{"sysSpeakerDTOList", {{{"speakerType", "0"}}}}}}}},
        {{"periodList", {{{"sysSpeakerDTOList", {{{"subRegists", {{{"realname", 7}}}}}}}}}}},
        {{"periodList", {{{"sysSpeakerDTOList", {{{"subRegists", json::array({"李秀梅"})}}}}}}}},
        {{"defaultSelectedSpeakerId", 1001}},
        {{"date", false}},
    };
    for (const json& data : cases) {
        SCOPED_TRACE(data.dump());
        EXPECT_THROW(ReadAgendaSelectorReply(data, kNow), json::type_error);
    }
}

// A reply without a usable date takes the clock's local date with the month 1-12. Runs
// again in UTC+8 and in Pacific time, where the clock's date is another day.
TEST(AgendaSelectorReply, MissingOrUnreadableDateTakesTheLocalClock)
{
    // The zone comes from the environment, so one run covers one zone and the test has to be
    // started once for each.
    std::string zone = Zone();
    Fields expected = {124, 6, 30, 20, 0, 0};  // the machines run in UTC
    // POSIX zone texts count westwards, so "CST-8" lies eight hours east of UTC: 20:00 + 8 is
    // 04:00 on 1 July. In "PST8PDT" June has daylight time, seven hours behind, which gives 13:00.
    if (zone == "CST-8")
        expected = {124, 7, 1, 4, 0, 0};
    else if (zone == "PST8PDT")
        expected = {124, 6, 30, 13, 0, 0};
    else if (!zone.empty())
        GTEST_SKIP() << "no expectation for the zone " << zone;
    // The ISO text names the same moment as kNow. In UTC and Pacific time its digits differ from
    // the expected local time, so reading them by mistake would show.
    for (const json& data : {json::object(), json{{"date", ""}}, json{{"date", nullptr}},
                             json{{"date", "2024-07-01T04:00:00+08:00"}}, json{{"date", "2024-07-01"}}}) {
        SCOPED_TRACE(data.dump());
        AgendaSelectorReply r = ReadAgendaSelectorReply(data, kNow);
        ExpectTime(expected, r.date);
    }
}

TEST(AgendaSelectorReply, ApplyingReplacesTheDefaultsAndAppendsTheLists)
{
    // These three fields are not part of a reply and must survive both calls of
    // ApplyAgendaSelectorReply.
    AgendaInfo info;
    info.selectorEnabled = true;
    info.channelNum = "86123456789";
    info.selectedSpeakerId = "kept";
    AgendaSelectorReply first = ReadAgendaSelectorReply(
        {{"defaultSelectedPeriodId", "a"}, {"periodList", {Period("a", "2022-06-30 09:00:00", "2022-06-30 10:00:00")}}},
        kNow);
    AgendaSelectorReply second = ReadAgendaSelectorReply(
        {{"date", "2022-07-01 08:00:00"},
         {"periodList", {Period("b", "2022-07-01 09:00:00", "2022-07-01 10:00:00")}}},
        kNow);
    // The order matters: the second reply names no default period, and its empty value must
    // replace "a". Periods and dates pile up instead, so a caller that wants a fresh agenda calls
    // clearSelection first.
    ApplyAgendaSelectorReply(first, &info);
    ApplyAgendaSelectorReply(second, &info);
    EXPECT_EQ("", info.defaultSelectedPeriodId);
    ExpectTime({122, 7, 1, 8, 0, 0}, info.date);
    ASSERT_EQ(2u, info.periods.size());
    EXPECT_EQ("a", info.periods[0].id);
    EXPECT_EQ("b", info.periods[1].id);
    // One entry from each reply: 630 and 701.
    EXPECT_EQ(2u, info.dates.size());
    EXPECT_TRUE(info.selectorEnabled);
    EXPECT_EQ("86123456789", info.channelNum);
    EXPECT_EQ("kept", info.selectedSpeakerId);

    // clearSelection drops the lists and the selected speaker but leaves the selector switched on;
    // reset goes further and clears the switch and the channel number too.
    info.clearSelection();
    EXPECT_TRUE(info.periods.empty());
    EXPECT_TRUE(info.dates.empty());
    EXPECT_EQ("", info.selectedSpeakerId);
    EXPECT_TRUE(info.selectorEnabled);
    info.reset();
    EXPECT_FALSE(info.selectorEnabled);
    EXPECT_EQ("", info.channelNum);
    ExpectTime({122, 7, 1, 8, 0, 0}, info.date);  // the reset leaves the date
}

// Programmes hold rooms and rooms hold periods; the reader returns one flat list in document
// order, copying programme and room details into each period. A programme without rooms or a room
// with null periods adds nothing, so 2 + 1 = 3 remain.
TEST(PhoneAgenda, FlattensProgrammesRoomsAndPeriods)
{
    json agenda = json::parse(R"([
        {"title": "年会", "roomList": [
            {"title": "第一会议室", "roomNumber": "861", "roomPassword": "520131", "periodList": [
                {"id": "p1", "title": "上午", "programUrl": "https://x/1",
                 "startTime": "2024-11-16 08:30:00", "endTime": "2024-11-16 10:00:00",
                 "sysSpeakerDTOList": [
                     {"id": "s1", "title": "冠脉介入", "speakerType": 1, "roomName": "x",
                      "startTime": "2024-11-16 9:00:00", "endTime": "2024-11-16 9:30:00",
                      "subRegists": [{"realname": "王芳"}]}]},
                {"title": "下午", "startTime": "2024-11-16 14:00:00", "endTime": ""}]},
            {"title": "空会议室", "periodList": null}]},
        {"title": "无会议室"},
        {"title": "论坛", "roomList": [
            {"title": "第二会议室", "periodList": [
                {"title": "晚间", "startTime": "2024-11-16T19:00", "endTime": "2024-11-16 20:00:00"}]}]}
    ])");
    std::vector<AgendaPeriodInfo> periods = ReadPhoneAgenda(agenda);
    ASSERT_EQ(3u, periods.size());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ("年会", periods[i].agendaTitle);
        EXPECT_EQ("第一会议室", periods[i].roomName);
        EXPECT_EQ("861", periods[i].roomNumber);
        EXPECT_EQ("520131", periods[i].roomPassword);
        EXPECT_EQ("", periods[i].id);  // the phone agenda has no ids
    }
    EXPECT_EQ("上午", periods[0].title);
    EXPECT_EQ("https://x/1", periods[0].programUrl);
    ExpectTime({124, 11, 16, 8, 30, 0}, periods[0].startTime);
    ASSERT_EQ(1u, periods[0].lessons.size());
    const AgendaLessonInfo& l = periods[0].lessons[0];
    EXPECT_EQ("冠脉介入", l.title);
    ExpectTime({124, 11, 16, 9, 0, 0}, l.startTime);
    ExpectTime({124, 11, 16, 9, 30, 0}, l.endTime);
    // The JSON does supply id, room, speaker type and speakers for this lesson, but this reader
    // takes only title and times and leaves the rest at their defaults.
    EXPECT_EQ("", l.id);
    EXPECT_EQ("", l.roomName);
    EXPECT_TRUE(l.speakers.empty());
    EXPECT_EQ(0, l.speakerType);
    EXPECT_TRUE(IsNoTime(periods[1].startTime));  // incomplete pair
    EXPECT_EQ("论坛", periods[2].agendaTitle);
    EXPECT_EQ("", periods[2].roomNumber);
    EXPECT_TRUE(IsNoTime(periods[2].startTime));  // ISO start
    EXPECT_TRUE(IsNoTime(periods[2].endTime));

    EXPECT_TRUE(ReadPhoneAgenda(nullptr).empty());
    EXPECT_TRUE(ReadPhoneAgenda(json::array()).empty());
    // The type rule of the selector reply holds here too: a room number given as a JSON number
    // throws and is not turned into text.
    EXPECT_THROW(ReadPhoneAgenda(json::parse(R"([{"roomList": [{"roomNumber": 861, "periodList": [{}]}]}])")), json::type_error);
    EXPECT_THROW(ReadPhoneAgenda(json::parse(R"([{"roomList": [{"periodList": [{"programUrl": true}]}]}])")),
                 json::type_error);
}

// Changes a copy at every level, from a speaker's name up to the date map, and then checks that
// the original kept its values. Sharing at any of these levels would show.
TEST(AgendaRecords, CopiesAreDeep)
{
    AgendaSelectorReply r = ReadAgendaSelectorReply(
        {{"periodList",
          {Period("a", "2022-06-30 09:00:00", "2022-06-30 10:00:00",
                  {{{"id", "s"}, {"subRegists", {{{"realname", "A"}}}}}})}}},
        kNow);
    AgendaInfo original;
    ApplyAgendaSelectorReply(r, &original);
    original.selectedSpeakerId = "s";

    AgendaInfo copy = original;
    copy.periods[0].lessons[0].speakers[0] = "B";
    copy.periods[0].lessons[0].speakers.push_back("C");
    copy.periods[0].lessons.push_back(AgendaLessonInfo());
    copy.periods[0].startTime.tm_hour = 20;
    copy.dates[630].tm_mday = 1;
    copy.dates[701] = {};
    copy.selectedSpeakerId = "t";

    ASSERT_EQ(1u, original.periods[0].lessons.size());
    EXPECT_EQ((std::vector<std::string>{"A"}), original.periods[0].lessons[0].speakers);
    EXPECT_EQ(9, original.periods[0].startTime.tm_hour);
    EXPECT_EQ(1u, original.dates.size());
    // Had the entry been lost, operator[] would insert a blank one with day 0, and the check would
    // still fail.
    EXPECT_EQ(30, original.dates[630].tm_mday);
    EXPECT_EQ("s", original.selectedSpeakerId);

    // Assignment to an existing object is tested apart from copy construction; clearing the source
    // afterwards shows that the target holds its own periods.
    AgendaInfo assigned;
    assigned = original;
    original.periods.clear();
    ASSERT_EQ(1u, assigned.periods.size());
    EXPECT_EQ("A", assigned.periods[0].lessons[0].speakers[0]);
}
