#pragma once
// What the agenda cards and the agenda window show and send, apart from any window:
// time texts, lesson lengths, title cuts, speaker lists and the countdown time that a
// chosen lesson sends. Pure functions on copies of the records, any thread.
#include <ctime>
#include <string>
#include <vector>

#include "services/AgendaInfo.h"

// Title cuts of a period card: the plain look and the selected look.
constexpr size_t kAgendaShortTitleBytes = 30;
constexpr size_t kAgendaLongTitleBytes = 120;

// Title lines a period card keeps: three in the plain look, two in the selected look
// (a lesson card keeps every line).
constexpr size_t kAgendaPlainTitleLines = 3;
constexpr size_t kAgendaSelectedTitleLines = 2;

// The countdown time sent for "no lesson" or a lesson without a length: the default time.
constexpr int kAgendaDefaultTime = -1;

// "09:00-09:45": start hour and minute, end hour and minute, all zero-padded.
std::string AgendaTimeRangeText(const struct tm& start, const struct tm& end);

// "2022/6/30 09:00-9:05": start year, month (1-12), day, hour and minute, then the end
// hour unpadded and its minute padded (the selected period card).
std::string AgendaPeriodSelectedTimeText(const struct tm& start, const struct tm& end);

// Seconds from start to end, both in the agenda's convention (month 1-12). Computed on
// copies through the local-time conversion with the month made 0-11 and daylight saving
// left to the library; the records are not changed. 0 when either is "no time" or cannot
// be converted; clamped to the int range.
int AgendaDurationSeconds(const struct tm& start, const struct tm& end);

// The title when it is at most limit bytes long; otherwise its first bytes up to the last
// UTF-8 character boundary at or below limit, followed by "...". A character is never
// split, so the cut title still converts to wide text.
std::string AgendaCutTitle(const std::string& title, size_t limit);

// Width at which the selected period card wraps its title: the template label's (scaled)
// fixed width less half a pixel per ten of its font index, truncated.
int AgendaSelectedTitleWrapWidth(int fixedWidth, int fontIndex);

// The speaker names joined with "," (no blank); empty for no speakers.
std::string AgendaSpeakerText(const std::vector<std::string>& speakers);

// The countdown time that confirming a lesson sends: its length in seconds when it has
// one, else the default time (-1), so that a lesson without times does not start the
// countdown at 0.
int AgendaCountdownSeconds(const AgendaLessonInfo& lesson);

// A date button's text: the (translated) format with its first "%d" replaced by the
// month and its second by the day. Nothing else of the format is interpreted ("%s",
// "%n" and a lone "%" stay as they are), so a language text can never read arguments
// that are not there.
std::string AgendaDayText(const std::string& format, int month, int day);
