/*
 * Converts a day-count DateTime to and from calendar parts, ISO text and display text, and shifts
 * it between local and universal time. splitDays and joinDays carry the sign convention for days
 * before 1899-12-30, and the calendar helpers work on plain day numbers. Zone shifts go through
 * milliseconds since the Unix epoch, which run evenly where the day count does not, and take their
 * rules from the C runtime. Parsing checks the fields, shifts the result to local time and checks
 * its range before handing it out.
 */
#include "DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr int64_t MsPerDay = 86400000;
constexpr int64_t UnixEpochDays = 25569; // days from 1899-12-30 to 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 31 for
    // April, 61 for May. The -3 relies on unsigned wrap-around.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Traced for 1970-01-01: era 4, year 369 of it, day 306, so doe is 135080 and 584388 + 135080
    // - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil: it finds the 400-year era, the year in it, then the March-based day
// and month.
void civilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    // Division truncates toward zero, so a negative count is lowered first to land in the era
    // below.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// The thread-safe form of std::localtime: POSIX and the Windows C runtime spell it differently.
bool localTime(std::time_t t, std::tm& out)
{
#ifdef _WIN32
    return localtime_s(&out, &t) == 0;
#else
    return localtime_r(&t, &out) != nullptr;
#endif
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs m in 1..12, as it indexes the table directly.
int daysInMonth(int y, int m)
{
    static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : dm[m - 1];
}

// Day number and milliseconds of the day, with the sign convention of the day count:
// before the epoch the integer part is the (negative) day and the fraction is the time, taken positively.
void splitDays(DateTime dt, int64_t& days, int64_t& msOfDay)
{
    const double v = dt.value;
    if (v >= 0) {
        // Rounding the whole value, not just the fraction, lets a time within half a millisecond
        // of midnight carry into the next day. 1.25 gives 108000000 ms: day 1, 06:00.
        const int64_t total = std::llround(v * MsPerDay);
        days = total / MsPerDay;
        msOfDay = total % MsPerDay;
    } else {
        // Truncation toward zero keeps the day: -1.25 is day -1 at 06:00, that is 1899-12-29
        // 06:00.
        days = static_cast<int64_t>(std::trunc(v));
        msOfDay = std::llround(std::fabs(v - static_cast<double>(days)) * MsPerDay);
        if (msOfDay >= MsPerDay) {
            msOfDay -= MsPerDay;
            days -= 1;
        }
    }
}

// Inverse of splitDays. On a negative day the time is subtracted: day -1 at 06:00 becomes -1.25,
// whereas adding would give -0.75, which reads back as day 0 at 18:00.
DateTime joinDays(int64_t days, int64_t msOfDay)
{
    const double frac = static_cast<double>(msOfDay) / MsPerDay;
    return DateTime{days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac};
}

// Milliseconds since the Unix epoch, reading the parts as a zone-less clock.
int64_t toEpochMs(DateTime dt)
{
    int64_t days, ms;
    splitDays(dt, days, ms);
    return (days - UnixEpochDays) * MsPerDay + ms;
}

DateTime fromEpochMs(int64_t epochMs)
{
    int64_t days = epochMs / MsPerDay, ms = epochMs % MsPerDay;
    // The remainder takes the sign of epochMs, so -1 ms is turned into the day before with
    // 86399999 ms, which is 1969-12-31 23:59:59.999.
    if (ms < 0) {
        ms += MsPerDay;
        days -= 1;
    }
    return joinDays(days + UnixEpochDays, ms);
}

// Rounds toward minus infinity: floorDiv(-1, 1000) is -1, where plain division gives 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Reads exactly n digits, with no sign or spaces. On failure out may hold a partial number.
bool digits(std::string_view s, size_t pos, size_t n, int& out)
{
    if (pos + n > s.size())
        return false;
    out = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

} // namespace

bool tryEncodeDateTime(const DateTimeParts& p, DateTime& out)
{
    out = DateTime{};
    // The month test must come before daysInMonth, which relies on it.
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > daysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 ||
        p.second < 0 || p.second > 59 || p.msec < 0 || p.msec > 999)
        return false;
    const int64_t days = daysFromCivil(p.year, p.month, p.day) + UnixEpochDays;
    const int64_t ms = ((p.hour * 60LL + p.minute) * 60 + p.second) * 1000 + p.msec;
    out = joinDays(days, ms);
    return true;
}

DateTimeParts decodeDateTime(DateTime dt)
{
    int64_t days, ms;
    splitDays(dt, days, ms);
    DateTimeParts p;
    civilFromDays(days - UnixEpochDays, p.year, p.month, p.day);
    p.msec = static_cast<int>(ms % 1000);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.hour = static_cast<int>(ms / 3600000);
    return p;
}

DateTime localToUniversal(DateTime local)
{
    const int64_t wallMs = toEpochMs(local);
    // std::tm stops at seconds, so the milliseconds are set aside here, made non-negative for
    // times before 1970, and added back at the end.
    const int64_t ms = ((wallMs % 1000) + 1000) % 1000;
    const DateTimeParts p = decodeDateTime(local);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    tm.tm_isdst = -1; // let the zone rules decide which offset was valid then
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && tm.tm_year != 69)
        return local;
    return fromEpochMs(static_cast<int64_t>(t) * 1000 + ms);
}

DateTime universalToLocal(DateTime utc)
{
    const int64_t epochMs = toEpochMs(utc);
    // Flooring keeps ms within 0..999 before 1970 too.
    const std::time_t t = static_cast<std::time_t>(floorDiv(epochMs, 1000));
    const int64_t ms = epochMs - static_cast<int64_t>(t) * 1000;
    std::tm tm{};
    if (!localTime(t, tm))
        return utc;
    // A runtime may report a leap second as 60, which tryEncodeDateTime refuses, hence the cap at
    // 59.
    DateTimeParts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59),
                     static_cast<int>(ms)};
    DateTime out;
    return tryEncodeDateTime(p, out) ? out : utc;
}

DateTime nowLocal()
{
    using namespace std::chrono;
    const int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // The system clock counts from the Unix epoch in UTC, so the value needs the shift to local
    // time.
    return universalToLocal(fromEpochMs(ms));
}

bool isWritableDateTime(DateTime dt)
{
    // Day counts of 0001-01-01 and 9999-12-31 (the latter one day beyond, its end).
    return std::isfinite(dt.value) && dt.value >= -693593.0 && dt.value < 2958466.0;
}

std::string dateTimeToIso(DateTime dt, bool universalTime)
{
    const DateTimeParts p = decodeDateTime(universalTime ? localToUniversal(dt) : dt);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", p.year, p.month, p.day, p.hour, p.minute,
                  p.second, p.msec, universalTime ? "Z" : "");
    return buf;
}

// Milliseconds are dropped, not rounded: 23:59:59.999 shows as 23:59:59.
std::string dateTimeToDisplay(DateTime dt)
{
    const DateTimeParts p = decodeDateTime(dt);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", p.day, p.month, p.year, p.hour, p.minute,
                  p.second);
    return buf;
}

bool tryIsoToDateTime(std::string_view s, DateTime& out)
{
    // Stays the zero date on every failure, since out is set again only at the very end.
    out = DateTime{};
    if (s.size() < 5 || s.size() > 25)
        return false;
    DateTimeParts p;
    p.hour = p.minute = p.second = p.msec = 0;
    // The length test precedes the direct reads of s[4] and s[7].
    if (!digits(s, 0, 4, p.year) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, p.month) || s[7] != '-' ||
        !digits(s, 8, 2, p.day))
        return false;
    size_t i = 10;
    if (i < s.size() && s[i] == 'T') {
        if (!digits(s, i + 1, 2, p.hour) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(s, i + 4, 2, p.minute) ||
            i + 6 >= s.size() || s[i + 6] != ':' || !digits(s, i + 7, 2, p.second))
            return false;
        i += 9;
        if (i < s.size() && s[i] == '.') {
            ++i;
            int n = 0, v = 0;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 3) {
                v = v * 10 + (s[i] - '0');
                ++n;
                ++i;
            }
            if (n == 0)
                return false;
            // Pads to milliseconds: ".5" becomes 500. A fourth digit is left unread and fails the
            // end-of-text test below.
            while (n++ < 3)
                v *= 10;
            p.msec = v;
        }
    }
    enum { zLocal, zUtc, zOffset } zone = zLocal;
    int offsetMinutes = 0;
    if (i < s.size()) {
        if (s[i] == 'Z') {
            zone = zUtc;
            ++i;
        } else if (s[i] == '+' || s[i] == '-') {
            int hh, mm;
            if (!digits(s, i + 1, 2, hh) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(s, i + 4, 2, mm) ||
                hh > 23 || mm > 59)
                return false;
            offsetMinutes = (hh * 60 + mm) * (s[i] == '-' ? -1 : 1);
            zone = zOffset;
            i += 6;
        }
    }
    // Text left over, such as a space instead of "T", makes the whole input invalid.
    if (i != s.size())
        return false;
    DateTime v;
    if (!tryEncodeDateTime(p, v))
        return false;
    // The offset is how far the written clock is ahead of UTC, so it is subtracted: 14:00+05:00 is
    // 09:00 UTC.
    if (zone == zOffset)
        v = fromEpochMs(toEpochMs(v) - offsetMinutes * 60000LL);
    v = zone == zLocal ? v : universalToLocal(v);
    // A zone shift can carry the first or last day of the years 0001..9999 beyond them, where no text form is.
    if (!isWritableDateTime(v))
        return false;
    out = v;
    return true;
}
