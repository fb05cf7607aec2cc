// Time texts of the agenda records; pure, any thread.
#include "services/AgendaInfo.h"

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One "%d": blanks, an optional sign and at least one digit. A number of more than nine
// digits is no number (scanf would leave an int overflow undefined; the year less 1900
// must not overflow either).
bool readNumber(const char*& p, int* value)
{
    while (isSpace(*p))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > 999999999LL)
            return false;
    }
    *value = static_cast<int>(negative ? -n : n);
    return true;
}

}  // namespace

// Reads the text as "%d-%d-%d %d:%d:%d" would (the blank matches any run of blanks,
// none included), all six numbers or nothing.
bool ParseAgendaTime(const std::string& text, struct tm* out)
{
    *out = {};
    static const char separators[] = {'-', '-', ' ', ':', ':'};
    int fields[6] = {};
    const char* p = text.c_str();
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            char sep = separators[i - 1];
            if (sep == ' ') {
                while (isSpace(*p))
                    ++p;
            } else if (*p++ != sep) {
                return false;
            }
        }
        if (!readNumber(p, &fields[i]))
            return false;
    }
    out->tm_year = fields[0] - 1900;
    out->tm_mon = fields[1];  // 1-12, as written
    out->tm_mday = fields[2];
    out->tm_hour = fields[3];
    out->tm_min = fields[4];
    out->tm_sec = fields[5];
    out->tm_isdst = 0;
    return true;
}

void ParseAgendaTimes(const std::string& start, const std::string& end, struct tm* begin, struct tm* finish)
{
    *begin = {};
    *finish = {};
    if (start.empty() || end.empty())
        return;
    if (!ParseAgendaTime(start, begin) || !ParseAgendaTime(end, finish)) {
        *begin = {};
        *finish = {};
    }
}
