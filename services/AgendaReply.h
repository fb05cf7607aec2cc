#pragma once
// Reading the two agenda replies into the agenda records: the room service's agenda
// selector reply and the phone service's agenda list. Pure functions, any thread.
// A present value of the wrong JSON type (a numeric "id", a text "speakerType") throws
// nlohmann::json::type_error, which the HTTP client reports as a failed request; the
// callers read the whole reply before they change their records.
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/AgendaInfo.h"

// What an agenda selector reply's "data" holds, read whole.
struct AgendaSelectorReply {
    std::string defaultSelectedPeriodId;
    std::string defaultSelectedSpeakerId;
    struct tm date = {};
    std::vector<AgendaPeriodInfo> periods;
    std::map<int, struct tm> dates;  // key: month * 100 + day, periods from 2022 on
};

// data: the reply's "data" object (null reads every key as absent). now: the clock for a
// reply whose "date" is missing, empty or unreadable: its local date and time, month 1-12.
AgendaSelectorReply ReadAgendaSelectorReply(const nlohmann::json& data, time_t now);

// Adds a read reply to the record: the two default ids and the date are replaced,
// periods and dates appended (an agenda request has cleared them before it was sent).
void ApplyAgendaSelectorReply(AgendaSelectorReply reply, AgendaInfo* info);

// The phone agenda: programme entries, their rooms and the rooms' periods, flattened to
// one period per period in that order. Lessons get only their times and title.
std::vector<AgendaPeriodInfo> ReadPhoneAgenda(const nlohmann::json& agenda);
