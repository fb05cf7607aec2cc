// Reading the agenda replies (see AgendaReply.h).
#include "services/AgendaReply.h"

#include "services/JsonRead.h"

using nlohmann::json;

// Turns agenda JSON into agenda records in two independent ways. For the selector, the reader
// builds a complete AgendaSelectorReply and ApplyAgendaSelectorReply then moves it into the
// AgendaInfo, so a type error thrown halfway leaves that record as it was. ReadPhoneAgenda returns
// its flattened list directly. Both readers take start and end through ParseAgendaTimes, so a
// period or lesson has both times or neither.
AgendaSelectorReply ReadAgendaSelectorReply(const json& data, time_t now)
{
    using namespace json_read;
    AgendaSelectorReply reply;
    reply.defaultSelectedPeriodId = Text(data, "defaultSelectedPeriodId");
    reply.defaultSelectedSpeakerId = Text(data, "defaultSelectedSpeakerId");
    if (!ParseAgendaTime(Text(data, "date"), &reply.date)) {
        localtime_s(&reply.date, &now);
        // localtime_s counts months from 0, the agenda from 1: June arrives as 5 and becomes 6. A
        // parsed date is already 1-12 and must not be shifted.
        reply.date.tm_mon += 1;
    }
    for (const json& p : List(data, "periodList")) {
        AgendaPeriodInfo period;
        period.id = Text(p, "id");
        ParseAgendaTimes(Text(p, "startTime"), Text(p, "endTime"), &period.startTime, &period.endTime);
        // tm_year counts from 1900, so 122 is 2022. A period with no time has year 0 and adds no
        // day, but still joins the list below.
        if (period.startTime.tm_year >= 122) {
            // Only month and day are filled in, so two periods on 30 June both write the same
            // value under key 630 and the day appears once.
            struct tm day = {};
            day.tm_mon = period.startTime.tm_mon;
            day.tm_mday = period.startTime.tm_mday;
            reply.dates[AgendaDateKey(day)] = day;
        }
        period.title = Text(p, "title");
        period.roomName = Text(p, "roomName");
        for (const json& s : List(p, "sysSpeakerDTOList")) {
            AgendaLessonInfo lesson;
            lesson.title = Text(s, "title");
            lesson.speakerType = Int(s, "speakerType", 0);
            lesson.id = Text(s, "id");
            lesson.roomName = Text(s, "roomName");
            ParseAgendaTimes(Text(s, "startTime"), Text(s, "endTime"), &lesson.startTime, &lesson.endTime);
            for (const json& r : List(s, "subRegists"))
                lesson.speakers.push_back(Text(r, "realname"));
            period.lessons.push_back(std::move(lesson));
        }
        reply.periods.push_back(std::move(period));
    }
    return reply;
}

void ApplyAgendaSelectorReply(AgendaSelectorReply reply, AgendaInfo* info)
{
    info->defaultSelectedPeriodId = std::move(reply.defaultSelectedPeriodId);
    info->defaultSelectedSpeakerId = std::move(reply.defaultSelectedSpeakerId);
    info->date = reply.date;
    // Appending means that applying two replies without clearSelection between them lists the
    // periods twice; the dates below are keyed, so a repeated day just overwrites itself.
    for (auto& period : reply.periods)
        info->periods.push_back(std::move(period));
    for (const auto& day : reply.dates)
        info->dates[day.first] = day.second;
}

std::vector<AgendaPeriodInfo> ReadPhoneAgenda(const json& agenda)
{
    using namespace json_read;
    std::vector<AgendaPeriodInfo> periods;
    // A null agenda iterates as empty and gives an empty list.
    for (const json& entry : agenda) {
        for (const json& room : List(entry, "roomList")) {
            for (const json& p : List(room, "periodList")) {
                AgendaPeriodInfo period;
                ParseAgendaTimes(Text(p, "startTime"), Text(p, "endTime"), &period.startTime, &period.endTime);
                period.title = Text(p, "title");
                // Flattening drops the nesting, so each period carries its own copy of the room's
                // and the entry's values.
                period.roomName = Text(room, "title");
                period.agendaTitle = Text(entry, "title");
                period.roomNumber = Text(room, "roomNumber");
                period.roomPassword = Text(room, "roomPassword");
                period.programUrl = Text(p, "programUrl");
                for (const json& s : List(p, "sysSpeakerDTOList")) {
                    AgendaLessonInfo lesson;
                    ParseAgendaTimes(Text(s, "startTime"), Text(s, "endTime"), &lesson.startTime, &lesson.endTime);
                    lesson.title = Text(s, "title");
                    period.lessons.push_back(std::move(lesson));
                }
                periods.push_back(std::move(period));
            }
        }
    }
    return periods;
}
