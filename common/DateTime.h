#pragma once

#include <array>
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

// True when the fields form a date-time that encodeDateTime converts: a year from 1 to 9999, a day
// of that month, a time of day within the 24 hours.
bool formsDateTime(int year, int month, int day, int hour, int minute, int second);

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
// A day written "YYYY-MM-DD", as scripts give dates; empty when it is not one.
std::optional<DateTime> parseIsoDate(std::string_view text);

// How the user's locale writes date-times on screens, in reports and in CSV files: the short date
// with a four-digit year, a blank, the time with seconds and no zone name. Patterns use the
// letters of Qt's date formats (d dd ddd dddd, M MM MMM MMMM, yyyy, h hh H HH, m mm, s ss, AP ap,
// text in single quotes); the window layer fills the format from the user's locale, and the
// defaults are en-US: 3/15/2013 8:05:00 AM.
struct LocalDateTimeFormat {
    std::string date = "M/d/yyyy";
    std::string time = "h:mm:ss AP";
    std::string am = "AM";
    std::string pm = "PM";
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> monthNames{"January",   "February", "March",    "April",
                                           "May",       "June",     "July",     "August",
                                           "September", "October",  "November", "December"};
    // Monday first.
    std::array<std::string, 7> shortDayNames{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    std::array<std::string, 7> dayNames{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
};

// A date pattern whose year is written with four digits ("M/d/yy" gives "M/d/yyyy"): a two-digit
// year cannot tell 1913 from 2013 in a report that is kept for years.
std::string withFourDigitYear(std::string_view datePattern);
// A time pattern without its time zone part ("h:mm:ss AP t" gives "h:mm:ss AP"): shown times are
// shifted by the chosen offset, so the computer's own zone name would be wrong beside them.
std::string withoutTimeZone(std::string_view timePattern);

// The date and the time; the date alone at exactly midnight.
std::string formatLocalDateTime(DateTime value, const LocalDateTimeFormat& format);
std::string formatLocalDate(DateTime value, const LocalDateTimeFormat& format);

}  // namespace kilvar
