#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kilvar {

// A date-time value: days since 30 December 1899 with the time of day as the fraction
// (1.0 is one day, 0.5 is noon). Trip times are kept in logger time (UTC).
using DateTime = double;

struct CivilDateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Empty when a field is out of range (month 13, 30 February, hour 24, ...).
std::optional<DateTime> encodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                                       int second = 0, int millisecond = 0);
std::optional<DateTime> encodeDateTime(const CivilDateTime& civil);

// Rounded to the nearest millisecond, so that a value built from whole seconds decodes to them.
CivilDateTime decodeDateTime(DateTime value);

// 0 = Monday ... 6 = Sunday.
int dayOfWeek(DateTime value);

// The date part alone (midnight of the same day).
DateTime dateOf(DateTime value);

// utc + hours / 24.
DateTime toLocalTime(DateTime utc, double hours);

// The absolute difference of two values, truncated to whole days.
int daysBetween(DateTime a, DateTime b);

// The fixed form of the data file and other stored texts, so files move between machines:
// "M/d/yyyy h:mm:ss AM" (en-US), the date alone at exactly midnight.
std::string formatStoredDateTime(DateTime value);

// Reads the stored form back, with or without the time part; empty when it does not parse.
std::optional<DateTime> parseStoredDateTime(std::string_view text);

// ISO 8601 with the "Z" of UTC, as map files want their times: "2013-03-15T16:05:00Z", with the
// milliseconds (".250") only when the value has some.
std::string formatIsoUtc(DateTime utc);

}  // namespace kilvar
