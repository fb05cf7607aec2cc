// Texts and lengths of the agenda cards (see AgendaCardText.h).
#include "services/AgendaCardText.h"

#include <climits>
#include <cstdio>

namespace {

// "No time" is a record with all nine fields 0. A real date cannot match it, because its tm_mday
// is at least 1.
bool isNoTime(const struct tm& t)
{
    return t.tm_year == 0 && t.tm_mon == 0 && t.tm_mday == 0 && t.tm_hour == 0 && t.tm_min == 0 &&
           t.tm_sec == 0 && t.tm_isdst == 0 && t.tm_wday == 0 && t.tm_yday == 0;
}

}  // namespace

std::string AgendaTimeRangeText(const struct tm& start, const struct tm& end)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.2d:%.2d-%.2d:%.2d", start.tm_hour, start.tm_min, end.tm_hour, end.tm_min);
    return text;
}

std::string AgendaPeriodSelectedTimeText(const struct tm& start, const struct tm& end)
{
    char text[128];
    // The year needs 1900 added, but the month is printed as stored, since the agenda already
    // counts it from 1.
    std::snprintf(text, sizeof(text), "%d/%d/%d %.2d:%.2d-%d:%.2d", start.tm_year + 1900, start.tm_mon,
                  start.tm_mday, start.tm_hour, start.tm_min, end.tm_hour, end.tm_min);
    return text;
}

int AgendaDurationSeconds(const struct tm& start, const struct tm& end)
{
    if (isNoTime(start) || isNoTime(end))
        return 0;
    struct tm from = start;
    struct tm to = end;
    from.tm_mon -= 1;
    to.tm_mon -= 1;
    // -1 makes mktime work out daylight saving for each date. With a fixed 0, a range across a
    // clock change would be an hour off.
    from.tm_isdst = -1;
    to.tm_isdst = -1;
    time_t a = mktime(&from);
    time_t b = mktime(&to);
    if (a == static_cast<time_t>(-1) || b == static_cast<time_t>(-1))
        return 0;
    double seconds = difftime(b, a);
    // Converting a double outside the int range is undefined, so clamp first; INT_MAX seconds is
    // about 68 years.
    if (seconds >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (seconds <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(seconds);
}

std::string AgendaCutTitle(const std::string& title, size_t limit)
{
    if (title.size() <= limit)
        return title;
    // With limit 4 and "abcéd" (é fills bytes 3 and 4), title[4] is a continuation byte, so cut
    // drops to 3 and the result is "abc...". The dots come on top of limit.
    size_t cut = limit;
    // title[cut] exists (the title is longer than limit); step back over continuation
    // bytes (10xxxxxx) so that the cut falls before the first byte of a character.
    while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80)
        --cut;
    return title.substr(0, cut) + "...";
}

int AgendaSelectedTitleWrapWidth(int fixedWidth, int fontIndex)
{
    // The inner division is an integer one: width 200 and index 25 give 200 - 2 * 0.5 = 199.
    return static_cast<int>(fixedWidth - (fontIndex / 10) * 0.5);
}

std::string AgendaSpeakerText(const std::vector<std::string>& speakers)
{
    std::string text;
    for (size_t i = 0; i < speakers.size(); ++i) {
        if (i > 0)
            text += ",";
        text += speakers[i];
    }
    return text;
}

int AgendaCountdownSeconds(const AgendaLessonInfo& lesson)
{
    int seconds = AgendaDurationSeconds(lesson.startTime, lesson.endTime);
    // A negative length, from an end before the start, also falls back to the default.
    return seconds > 0 ? seconds : kAgendaDefaultTime;
}

std::string AgendaDayText(const std::string& format, int month, int day)
{
    const int values[2] = {month, day};
    int used = 0;
    std::string text;
    for (size_t i = 0; i < format.size(); ++i) {
        // used keeps the index within values, so a third "%d" is copied as it stands: "%d/%d %d"
        // with 6 and 30 gives "6/30 %d".
        if (used < 2 && format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
            text += std::to_string(values[used++]);
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}
