#pragma once

#include "common/DateTime.h"
#include "device/ExceptionInterval.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kilvar {

// The exception days table as the user edits it: one period per row, in local time.
using ExceptionDays = std::vector<LocalExceptionInterval>;

// The editor's limit; the logger would keep 32 bytes.
inline constexpr std::size_t exceptionDescriptionLength = 24;

// Writes a date-time for a message: the window uses the user's locale, kilvar-tool the stored form.
using DateText = std::function<std::string(DateTime)>;

// What checkExceptionDays found. A row missing a date sets `error` and `errorRow` but does not fail
// the check by itself (and shows no message); an overlap or an end before its start fails it.
struct ExceptionDaysCheck {
    bool passed = true;
    bool error = false;  // the window's exceptionDaysError
    int errorRow = -1;
    std::string message;  // empty unless the check failed
};

// Each period must end after it starts and start after the previous one ends.
ExceptionDaysCheck checkExceptionDays(const ExceptionDays& rows, const DateText& dateText);

// A period the logger would store other than as entered. It keeps month, day, hour and minute in
// GMT and no year, so a period must not cross the turn of the year once in GMT (12/30 to 1/2 would
// come back ending before it starts), last a year or more, end in the minute it starts, or overlap
// another period once the year is dropped. Rows missing a date are not written and not checked.
struct ExceptionDayProblem {
    int row = -1;
    std::string message;
};
std::optional<ExceptionDayProblem> checkExceptionDaysOnLogger(const ExceptionDays& rows, int gmtOffset,
                                                              const DateText& dateText);

// The message when the table holds more periods than the logger can store, else empty.
std::optional<std::string> checkExceptionDayCount(std::size_t rows);

// "The logger holds at most 256 exception days."
std::string tooManyExceptionDaysText();

// Only the first 64 periods keep their description on the logger.
inline bool descriptionStoredOnLogger(std::size_t row)
{
    return row < maxExceptionDescriptions;
}

// When the second-to-last row has an end date and the last row no start date, the last row starts
// a day after it. True when the row was filled.
bool prefillExceptionDay(ExceptionDays& rows);

// The periods with both dates ordered by start, end and description, then the rows missing a date
// in the order they stood.
void sortExceptionDays(ExceptionDays& rows);

// The logger's entries for the rows with both dates, in the order of a year (a row missing a date
// is not written).
std::vector<ExceptionInterval> exceptionDaysToDevice(const ExceptionDays& rows, int gmtOffset);

// The year stored entries are placed in: the current year, or, when an entry falls on 29 February
// and the current year has none, the nearest leap year (the later of two as near), so that the day
// reads as the day it is and a save writes it back unchanged.
int exceptionDaysYear(const std::vector<ExceptionInterval>& exceptions, int currentYear);

// The stored entries in local time, placed in exceptionDaysYear and in the order of that year; empty
// when an entry does not form a date.
std::optional<ExceptionDays> exceptionDaysFromDevice(const std::vector<ExceptionInterval>& exceptions,
                                                     int currentYear, int gmtOffset);

}  // namespace kilvar
