// Time pairs of the agenda records; pure, any thread.
#include "services/AgendaInfo.h"

#include "utils/Utility.h"

void ParseAgendaTimes(const std::string& start, const std::string& end, struct tm* begin, struct tm* finish)
{
    *begin = {};
    *finish = {};
    if (start.empty() || end.empty())
        return;
    *begin = Utility::parseTime(start, "%d-%d-%d %d:%d:%d");
    *finish = Utility::parseTime(end, "%d-%d-%d %d:%d:%d");
}
