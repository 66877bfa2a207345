#pragma once
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

// A point in time as a day count since 1899-12-30 00:00 with the time of day as fraction, in local time.
// The zero value stands for "no date".
struct DateTime
{
    double value = 0.0;
    auto operator<=>(const DateTime&) const = default;
    bool isZero() const { return value == 0.0; }
};

struct DateTimeParts
{
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, msec = 0;
};

// Returns false (and the zero date-time) when the parts do not form a valid date and time.
bool tryEncodeDateTime(const DateTimeParts& p, DateTime& out);
DateTimeParts decodeDateTime(DateTime dt);

DateTime localToUniversal(DateTime local);
DateTime universalToLocal(DateTime utc);
DateTime nowLocal();

// False for a value that has no text form: NaN, infinity, or a day count beyond the years 0001..9999.
bool isWritableDateTime(DateTime dt);
// "2024-03-05T14:07:09.120" in local mode; shifted to UTC with a trailing "Z" in universal-time mode.
std::string dateTimeToIso(DateTime dt, bool universalTime);
// Accepts 5..25 characters: YYYY-MM-DD[THH:MM:SS[.f{1,3}]][Z|(+|-)HH:MM]; the result is local time.
bool tryIsoToDateTime(std::string_view text, DateTime& out);
// "%d.%m.%Y %H:%M:%S"-like display helper: dd.MM.yyyy HH:mm:ss.
std::string dateTimeToDisplay(DateTime dt);
