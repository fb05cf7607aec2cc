#pragma once
// The agenda records: one lesson (a speaker's slot), one period (a block of time in a
// room with its lessons) and the in-meeting agenda selector's whole state. Plain values
// with UTF-8 texts. Calendar times keep the year less 1900 and the month 1 to 12 (not
// 0 to 11); a record that is zero in every field means "no time given".
#include <ctime>
#include <map>
#include <string>
#include <vector>

struct AgendaLessonInfo {
    std::string id;
    struct tm startTime = {};
    struct tm endTime = {};
    std::string title;
    std::string roomName;
    std::vector<std::string> speakers;
    int speakerType = 0;  // the agenda window lists only lessons with 0
};

struct AgendaPeriodInfo {
    std::string id;
    struct tm startTime = {};
    struct tm endTime = {};
    std::string title;
    std::string roomName;
    std::string agendaTitle;  // phone agenda only
    std::vector<AgendaLessonInfo> lessons;
    std::string roomNumber;    // phone agenda only
    std::string roomPassword;  // phone agenda only
    std::string programUrl;    // phone agenda only
};

struct AgendaInfo {
    std::vector<AgendaPeriodInfo> periods;
    bool selectorEnabled = false;  // the sign-in reply's "agendaSelectedMethod"
    std::string defaultSelectedPeriodId;
    std::string defaultSelectedSpeakerId;
    std::string selectedSpeakerId;
    std::string channelNum;
    struct tm date = {};
    std::map<int, struct tm> dates;  // key: month * 100 + day

    // What an agenda request clears before it is sent.
    void clearSelection()
    {
        periods.clear();
        dates.clear();
        defaultSelectedPeriodId.clear();
        defaultSelectedSpeakerId.clear();
        selectedSpeakerId.clear();
    }
    // The room service's reset: everything but the date.
    void reset()
    {
        clearSelection();
        selectorEnabled = false;
        channelNum.clear();
    }
};

// tm_mon * 100 + tm_mday of a time in the agenda's convention (30 June is 630).
inline int AgendaDateKey(const struct tm& t)
{
    return t.tm_mon * 100 + t.tm_mday;
}

// One agenda time text, "%d-%d-%d %d:%d:%d" (year, month, day, hour, minute, second;
// leading zeros optional) in the agenda's convention. Unless all six numbers are read
// (an ISO text with a "T", a text without seconds), the result is all zero, "no time",
// and false is returned: a half-read text never leaves fields unset or half filled.
bool ParseAgendaTime(const std::string& text, struct tm* out);

// The time pair of an agenda element: both read only when both texts read whole, else
// both all zero (an incomplete pair is no time at all).
void ParseAgendaTimes(const std::string& start, const std::string& end, struct tm* begin, struct tm* finish);
