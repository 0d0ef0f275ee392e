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

// A day written "YYYY-MM-DD", as scripts give dates; empty when it is not one.
std::optional<DateTime> parseIsoDate(std::string_view text);

// How the user's locale writes dates and times on screens, in reports and in CSV files. The
// patterns use the letters of Qt's date and time formats: d dd ddd dddd, M MM MMM MMMM, y..., h hh
// (12-hour when the pattern has AP or ap, else 24-hour), H HH, m mm, s ss, z zzz, AP ap A a, text in
// single quotes ('' is a quote); any other character stands as it is. A year is always written with
// (at least) four digits, whatever the pattern asks, so that no date is ambiguous. The defaults are
// en-US: "3/15/2013 8:05:00 AM".
struct DateTimeFormat {
    std::string shortDate = "M/d/yyyy";
    std::string longTime = "h:mm:ss AP";  // without a time zone: times are shown at a chosen offset
    std::string amText = "AM";
    std::string pmText = "PM";
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames{"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
    std::array<std::string, 7> shortDayNames{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    std::array<std::string, 7> longDayNames{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                            "Friday", "Saturday", "Sunday"};
    std::array<std::string, 10> digits{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
};

// The short date alone.
std::string formatDateText(DateTime value, const DateTimeFormat& format);
// The short date, a blank and the long time; the date alone at exactly midnight.
std::string formatDateTimeText(DateTime value, const DateTimeFormat& format);

}  // namespace kilvar
