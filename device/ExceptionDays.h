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

// The logger's entries for the rows with both dates; a row missing a date is not written.
std::vector<ExceptionInterval> exceptionDaysToDevice(const ExceptionDays& rows, int gmtOffset);

// The stored entries in the given year and local time; empty when an entry does not form a date.
std::optional<ExceptionDays> exceptionDaysFromDevice(const std::vector<ExceptionInterval>& exceptions,
                                                     int currentYear, int gmtOffset);

}  // namespace kilvar
