// What the agenda cards show and send: time texts, lesson lengths, title cuts and the
// countdown time of a chosen lesson.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "services/AgendaCardText.h"
#include "services/AgendaInfo.h"

namespace {

// Goes through ParseAgendaTime, so every expectation below also depends on that parser; a text it
// refuses fails the running test and is printed with the failure.
struct tm Time(const char* text)
{
    struct tm t;
    EXPECT_TRUE(ParseAgendaTime(text, &t)) << text;
    return t;
}

// An unset TZ becomes an empty text, so neither zone branch of the length test is taken and no
// std::string is built from a null pointer.
std::string Zone()
{
    const char* tz = std::getenv("TZ");
    return tz ? tz : "";
}

// The wide text of a UTF-8 text, or "!" when it is not valid UTF-8.
std::wstring Wide(const std::string& text)
{
    // MultiByteToWideChar fails on a length of 0, so without this return an empty text would come
    // back as "!".
    if (text.empty())
        return std::wstring();
    // With no output buffer this call only measures. MB_ERR_INVALID_CHARS makes a character cut in
    // half fail with 0 instead of turning into a replacement character, which would hide a bad
    // cut.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return L"!";
    std::wstring wide(static_cast<size_t>(n), L'\0');
    // The byte length is passed explicitly, so no terminator is counted or written and the n
    // characters fill the string exactly.
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

}  // namespace

TEST(AgendaCardText, TimeTextsSpeakerListsAndWrapWidths)
{
    // The range pads both hours, while the selected text pads only the start: 09:45 as an end
    // becomes 9:45, and 00:05 becomes 0:05. Month and day lose their zeros too, and only the
    // start's date is shown, even when the lesson ends on the next day.
    struct Case {
        const char* start;
        const char* end;
        const char* range;
        const char* selected;
    } cases[] = {
        {"2022-06-30 09:00:00", "2022-06-30 09:45:00", "09:00-09:45", "2022/6/30 09:00-9:45"},
        {"2022-06-30 09:00:00", "2022-06-30 10:30:00", "09:00-10:30", "2022/6/30 09:00-10:30"},
        {"2022-06-30 09:00:00", "2022-06-30 09:05:00", "09:00-09:05", "2022/6/30 09:00-9:05"},
        {"2023-12-31 23:30:00", "2024-1-1 0:5:0", "23:30-00:05", "2023/12/31 23:30-0:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(c.range, AgendaTimeRangeText(Time(c.start), Time(c.end)));
        EXPECT_EQ(c.selected, AgendaPeriodSelectedTimeText(Time(c.start), Time(c.end)));
    }
    struct tm none = {};
    EXPECT_EQ("00:00-00:00", AgendaTimeRangeText(none, none));
    // With 201 as the second argument both widths lose 10, and with 9 nothing is lost; the half in
    // the third case goes down to 570, not up to 571.
    EXPECT_EQ(570, AgendaSelectedTitleWrapWidth(580, 201));
    EXPECT_EQ(715, AgendaSelectedTitleWrapWidth(725, 201));  // 580 at scale 1.25
    EXPECT_EQ(570, AgendaSelectedTitleWrapWidth(581, 211));  // 570.5
    EXPECT_EQ(110, AgendaSelectedTitleWrapWidth(110, 9));
    EXPECT_EQ("A,B,C", AgendaSpeakerText({"A", "B", "C"}));
    EXPECT_EQ("李秀梅", AgendaSpeakerText({"李秀梅"}));
    // Empty names are joined like the others, so two of them still leave their comma.
    EXPECT_EQ(",", AgendaSpeakerText({"", ""}));
    EXPECT_EQ("", AgendaSpeakerText({}));
}

// Runs again in UTC+8 and in Pacific time (daylight saving from March to November).
TEST(AgendaCardText, LengthsAcrossMonthAndYearEndsLeaveTheRecordsAlone)
{
    std::string zone = Zone();
    // The expected winter-to-summer length relies on the C runtime following TZ, so that is proved
    // first: 20:00 UTC is 13:00 at seven hours behind, daylight saving included.
    if (zone == "PST8PDT") {
        time_t july = 1719777600;  // 30 June 2024 20:00 UTC
        struct tm local = {};
        localtime_s(&local, &july);
        ASSERT_EQ(1, local.tm_isdst) << "the process does not keep daylight saving time in the zone TZ names";
        ASSERT_EQ(13, local.tm_hour);
    } else if (zone == "CST-8") {
        // The sign in TZ counts westward, so "CST-8" lies eight hours ahead of UTC and noon reads
        // as 20.
        time_t noon = 12 * 3600;
        struct tm local = {};
        localtime_s(&local, &noon);
        ASSERT_EQ(20, local.tm_hour) << "the process does not run in the zone TZ names";
    }
    // From winter into summer: an hour shorter where the clocks go forward in between.
    int winterToSummer = 181 * 86400 - (zone == "PST8PDT" ? 3600 : 0);
    // The two February rows differ only in the year: 23:00 on the 28th to 01:00 on 1 March is 2
    // hours in 2023 and 26 hours (93600 s) in 2024, which has a 29th.
    struct Case {
        const char* start;
        const char* end;
        int seconds;
    } cases[] = {
        {"2022-06-30 09:00:00", "2022-06-30 09:45:00", 2700},
        {"2022-6-30 9:0:0", "2022-6-30 10:30:0", 5400},
        {"2023-01-31 23:30:00", "2023-02-01 00:30:00", 3600},  // month end
        {"2023-02-28 23:00:00", "2023-03-01 01:00:00", 7200},  // short month
        {"2024-02-28 23:00:00", "2024-03-01 01:00:00", 93600},  // leap year
        {"2023-04-30 23:00:00", "2023-05-01 01:00:00", 7200},
        {"2022-12-31 23:30:00", "2023-01-01 00:15:00", 2700},  // year end
        {"2022-06-30 10:00:00", "2022-06-30 09:30:00", -1800},  // end before start
        {"2022-06-30 09:00:00", "2022-06-30 09:00:00", 0},
        {"2024-01-15 12:00:00", "2024-07-14 12:00:00", winterToSummer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " - " + c.end);
        struct tm start = Time(c.start);
        struct tm end = Time(c.end);
        // mktime normalises the struct it is given and fills in its weekday and daylight saving
        // fields, so a length worked out on the caller's own records would show up as changed
        // bytes.
        struct tm startBefore = start, endBefore = end;
        EXPECT_EQ(c.seconds, AgendaDurationSeconds(start, end));
        EXPECT_EQ(0, std::memcmp(&startBefore, &start, sizeof(start)));
        EXPECT_EQ(0, std::memcmp(&endBefore, &end, sizeof(end)));

        AgendaLessonInfo lesson;
        lesson.startTime = start;
        lesson.endTime = end;
        // Only a positive length is sent as it is: 2700 stays 2700, while 0 and -1800 both become
        // -1.
        EXPECT_EQ(c.seconds > 0 ? c.seconds : -1, AgendaCountdownSeconds(lesson));
        EXPECT_EQ(0, std::memcmp(&startBefore, &lesson.startTime, sizeof(start)));
    }
    // No time on either side is no length, and a lesson without one sends the default time.
    struct tm none = {};
    struct tm nine = Time("2022-06-30 09:00:00");
    EXPECT_EQ(0, AgendaDurationSeconds(none, none));
    EXPECT_EQ(0, AgendaDurationSeconds(nine, none));
    EXPECT_EQ(0, AgendaDurationSeconds(none, nine));
    EXPECT_EQ(kAgendaDefaultTime, AgendaCountdownSeconds(AgendaLessonInfo()));
    // Pins the constant, because the table check above writes the default as a plain -1.
    EXPECT_EQ(-1, kAgendaDefaultTime);
}

TEST(AgendaCardText, TitlesAreCutAtACharacterBoundary)
{
    const std::string zhong = "中";  // three bytes
    // The limit counts bytes and the cut backs up to the start of a character: "a" plus ten
    // three-byte characters is 31 bytes, the tenth covers bytes 28 to 30, so 28 bytes stay before
    // the dots.
    struct Case {
        const char* name;
        std::string title;
        size_t limit;
        std::string shown;
    } cases[] = {
        {"ascii 30", std::string(30, 'a'), 30, std::string(30, 'a')},
        {"ascii 31", std::string(31, 'a'), 30, std::string(30, 'a') + "..."},
        {"10 characters, 30 bytes", Repeat(zhong, 10), 30, Repeat(zhong, 10)},
        {"11 characters, cut on a boundary", Repeat(zhong, 11), 30, Repeat(zhong, 10) + "..."},
        {"cut one byte into a character", "a" + Repeat(zhong, 10), 30, "a" + Repeat(zhong, 9) + "..."},
        {"cut two bytes into a character", "ab" + Repeat(zhong, 10), 30, "ab" + Repeat(zhong, 9) + "..."},
        {"four-byte character", std::string(28, 'a') + "\xF0\x9F\x98\x80", 30, std::string(28, 'a') + "..."},
        {"120 bytes", Repeat(zhong, 40), 120, Repeat(zhong, 40)},
        {"121 bytes", "a" + Repeat(zhong, 40), 120, "a" + Repeat(zhong, 39) + "..."},
        {"123 bytes", Repeat(zhong, 41), 120, Repeat(zhong, 40) + "..."},
        {"122 bytes", "ab" + Repeat(zhong, 40), 120, "ab" + Repeat(zhong, 39) + "..."},
        {"empty", "", 30, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown = AgendaCutTitle(c.title, c.limit);
        EXPECT_EQ(c.shown, shown);
        // The three dots come on top of the limit, so a buffer for the result needs limit + 3
        // bytes.
        EXPECT_LE(shown.size(), c.limit + 3);
        // An empty title rightly converts to an empty wide text, which the second check would
        // reject.
        if (!c.title.empty()) {
            EXPECT_NE(L"!", Wide(shown));
            EXPECT_FALSE(Wide(shown).empty());
        }
    }
    // A Chinese period title of 31 bytes: cut in the plain look, whole in the selected one.
    std::string title = "心血管疾病诊疗进展，" + std::string(1, 'x');
    // Ten three-byte characters and one letter; the count holds only if the compiler keeps the
    // literals as UTF-8, and the cuts below mean nothing otherwise.
    ASSERT_EQ(31u, title.size());
    EXPECT_EQ("心血管疾病诊疗进展，...", AgendaCutTitle(title, kAgendaShortTitleBytes));
    EXPECT_EQ(title, AgendaCutTitle(title, kAgendaLongTitleBytes));
}

// The date button's language text is no printf format: only its first two "%d" are
// filled (month, day); anything else, "%s" and "%n" included, stays as written.
TEST(AgendaCardText, DayTextsFillOnlyTheirTwoNumbers)
{
    // The second text is split into two literals because a hex escape takes in every hex digit
    // that follows, so the 30 would otherwise join it. A lone "%d" gets the month, a third one
    // stays as written, and a "%" at the very end must not lead to a read past the text.
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"%d/%d", "6/30"},
        {"%d\xe6\x9c\x88%d\xe6\x97\xa5", "6\xe6\x9c\x88" "30\xe6\x97\xa5"},
        {"%[%d month %d day]", "%[6 month 30 day]"},
        {"%s %n %d-%d %d %x", "%s %n 6-30 %d %x"},
        {"%d", "6"},
        {"no numbers %", "no numbers %"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgendaDayText(c.format, 6, 30), c.text) << c.format;
}
