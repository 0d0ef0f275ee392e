/*
 * Checks and converts the user's exception-day table between its local-time form and the logger's
 * yearless GMT entries. checkExceptionDays checks the rows as entered (each ends after it starts
 * and starts after the previous end), while checkExceptionDaysOnLogger checks what survives the
 * shift to GMT and the loss of the year, including overlaps found after sorting by minute of the
 * year. exceptionDaysToDevice and exceptionDaysFromDevice convert both ways, the latter placing
 * entries in the year exceptionDaysYear picks so that a 29 February still forms a date. Messages
 * number records from 1; the row fields count from 0.
 */
#include "device/ExceptionDays.h"

#include <algorithm>
#include <tuple>

namespace kilvar {

namespace {

std::string cellText(DateTime value, const DateText& dateText)
{
    // A date of 0 is an empty cell and is shown as empty text rather than formatted.
    return value == 0 ? std::string() : dateText(value);
}

ExceptionDaysCheck failure(std::size_t row, std::string message)
{
    // In ExceptionDaysCheck's field order: not passed, error set, the failing row and its message.
    return {false, true, static_cast<int>(row), std::move(message)};
}

bool isLeapYear(int year)
{
    // 2024 and 2000 are leap years; 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool fallsOnLeapDay(const ExceptionInterval& exception)
{
    return (exception.startMonth == 2 && exception.startDay == 29) ||
           (exception.endMonth == 2 && exception.endDay == 29);
}

// A period as the logger keeps it: GMT month, day, hour and minute, counted in minutes of a year
// without its year, so that two periods compare as the logger sees them.
struct StoredPeriod {
    std::size_t row = 0;
    int start = 0;
    int end = 0;
};

// Multiplying the month by 32 leaves room for any day number, so the value keeps calendar order
// without being a true minute count: 31 January 23:59 gives 92159 and 1 February 00:00 gives
// 93600.
int minuteOfYear(const CivilDateTime& gmt)
{
    return ((gmt.month * 32 + gmt.day) * 24 + gmt.hour) * 60 + gmt.minute;
}

CivilDateTime inGmt(DateTime local, int gmtOffset)
{
    // The negated offset turns local time into GMT, the same shift exceptionToDevice applies.
    return decodeDateTime(toLocalTime(local, -gmtOffset));
}

std::string periodText(const LocalExceptionInterval& row, const DateText& dateText)
{
    return "the period from " + dateText(row.start) + " to " + dateText(row.end);
}

// The problem of one period on its own, or none.
std::optional<std::string> storedPeriodProblem(const LocalExceptionInterval& row, int gmtOffset,
                                               const DateText& dateText)
{
    const CivilDateTime start = inGmt(row.start, gmtOffset);
    const CivilDateTime end = inGmt(row.end, gmtOffset);
    // Within one year a period is always shorter than a year.
    constexpr double daysInYear = 365.0;
    // DateTime differences count days here, so 365.0 is a year's length; only a period crossing a
    // GMT year can be that long.
    if (start.year != end.year && row.end - row.start >= daysInYear)
        return periodText(row, dateText) +
               " lasts a year or more, and the logger keeps no year. Please shorten it to less than a year.";
    if (start.year != end.year)
        return periodText(row, dateText) +
               " crosses the turn of the year in the logger's time (GMT), and the logger keeps no year. "
               "Please split it into a period that ends on 31 December and one that starts on 1 January.";
    // Both ends lie in the same GMT year, so equal values mean the end falls in the start's minute
    // and would be stored the same.
    if (minuteOfYear(end) <= minuteOfYear(start))
        return periodText(row, dateText) + " ends in the minute it starts: the logger keeps whole minutes.";
    return std::nullopt;
}

}  // namespace

ExceptionDaysCheck checkExceptionDays(const ExceptionDays& rows, const DateText& dateText)
{
    ExceptionDaysCheck check;
    DateTime previousEnd = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LocalExceptionInterval& row = rows[i];
        // An incomplete row only flags the table; a later incomplete row replaces errorRow, and
        // previousEnd keeps the last complete row's end.
        if (!row.isComplete()) {
            check.error = true;
            check.errorRow = static_cast<int>(i);
            continue;
        }
        const std::string record = "Exception Days Error at Record " + std::to_string(i + 1);
        // The message quotes the row just above, which may be incomplete; cellText then shows its
        // empty end as blank.
        if (i > 0 && row.start <= previousEnd)
            return failure(i, record + ": Start Date (" + dateText(row.start) +
                                  ") must be larger than the previous record End Date (" +
                                  cellText(rows[i - 1].end, dateText) + ").");
        if (row.end <= row.start)
            return failure(i, record + ": End Date (" + dateText(row.end) +
                                  ") must be larger than the Start Date (" + dateText(row.start) +
                                  "). Please review settings.");
        previousEnd = row.end;
    }
    return check;
}

std::optional<ExceptionDayProblem> checkExceptionDaysOnLogger(const ExceptionDays& rows, int gmtOffset,
                                                              const DateText& dateText)
{
    const auto record = [](std::size_t row) {
        return "Exception Days Error at Record " + std::to_string(row + 1);
    };
    std::vector<StoredPeriod> periods;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].isComplete())
            continue;
        // The first single-period problem ends the check before any overlap is looked at.
        if (std::optional<std::string> problem = storedPeriodProblem(rows[i], gmtOffset, dateText))
            return ExceptionDayProblem{static_cast<int>(i), record(i) + ": " + *problem};
        periods.push_back(
            {i, minuteOfYear(inGmt(rows[i].start, gmtOffset)), minuteOfYear(inGmt(rows[i].end, gmtOffset))});
    }
    std::sort(periods.begin(), periods.end(), [](const StoredPeriod& a, const StoredPeriod& b) {
        // The row breaks ties so that two periods starting in the same minute sort the same way on
        // every run.
        return std::tie(a.start, a.row) < std::tie(b.start, b.row);
    });
    // The period reaching furthest so far: the next one must start after it ends.
    const StoredPeriod* furthest = nullptr;
    for (const StoredPeriod& period : periods) {
        // Equal values count as overlap: one period ending at 10:00 and another starting at 10:00
        // on the same GMT day clash.
        if (furthest != nullptr && period.start <= furthest->end) {
            // The problem is reported on the row lower in the table and names the one above it.
            const std::size_t later = std::max(period.row, furthest->row);
            const std::size_t earlier = std::min(period.row, furthest->row);
            return ExceptionDayProblem{
                static_cast<int>(later),
                record(later) + ": " + periodText(rows[later], dateText) + " overlaps record " +
                    std::to_string(earlier + 1) + " (" + periodText(rows[earlier], dateText) +
                    ") once the year is dropped, and the logger keeps no year. Please review settings."};
        }
        // The pointer stays valid because periods is not changed during the sweep.
        if (furthest == nullptr || period.end > furthest->end)
            furthest = &period;
    }
    return std::nullopt;
}

std::string tooManyExceptionDaysText()
{
    return "The logger holds at most " + std::to_string(maxExceptions) +
           " exception days. Please join or delete some periods.";
}

std::optional<std::string> checkExceptionDayCount(std::size_t rows)
{
    // Up to maxExceptions rows pass; one more gives the message.
    if (rows <= maxExceptions)
        return std::nullopt;
    return tooManyExceptionDaysText();
}

bool prefillExceptionDay(ExceptionDays& rows)
{
    if (rows.size() < 2)
        return false;
    const LocalExceptionInterval& before = rows[rows.size() - 2];
    LocalExceptionInterval& last = rows.back();
    // Nothing is overwritten: the last row must still lack its start.
    if (before.end == 0 || last.start != 0)
        return false;
    // One DateTime unit is a day, so an end of 10 March 18:00 gives a start of 11 March 18:00.
    last.start = before.end + 1.0;
    return true;
}

void sortExceptionDays(ExceptionDays& rows)
{
    // Complete rows move to the front in their old order; the returned iterator marks where the
    // incomplete ones begin.
    const auto incomplete =
        std::stable_partition(rows.begin(), rows.end(), [](const auto& row) { return row.isComplete(); });
    std::stable_sort(rows.begin(), incomplete, [](const auto& a, const auto& b) {
        return std::tie(a.start, a.end, a.description) < std::tie(b.start, b.end, b.description);
    });
}

std::vector<ExceptionInterval> exceptionDaysToDevice(const ExceptionDays& rows, int gmtOffset)
{
    std::vector<ExceptionInterval> exceptions;
    for (const LocalExceptionInterval& row : rows)
        if (row.isComplete())
            exceptions.push_back(exceptionToDevice(row.start, row.end, row.description, gmtOffset));
    // In the order of a year, as the logger keeps no year: a list that runs from December into the
    // next January reads back in one year's order.
    std::stable_sort(exceptions.begin(), exceptions.end(),
                     [](const ExceptionInterval& a, const ExceptionInterval& b) {
                         // The byte arrays compare month first, then day, hour and minute of the
                         // start, then the end, so a 2 January entry sorts before a 30 December
                         // one whatever their years were.
                         return a.entryBytes() < b.entryBytes();
                     });
    return exceptions;
}

int exceptionDaysYear(const std::vector<ExceptionInterval>& exceptions, int currentYear)
{
    // Without an entry on 29 February any year places every entry, so the current one is kept.
    if (isLeapYear(currentYear) || std::none_of(exceptions.begin(), exceptions.end(), fallsOnLeapDay))
        return currentYear;
    // Each distance tries the later year first, so 2026 gives 2028 rather than 2024, and 2025
    // gives 2024 because 2026 is no leap year.
    for (int distance = 1;; ++distance) {
        if (isLeapYear(currentYear + distance))
            return currentYear + distance;
        if (isLeapYear(currentYear - distance))
            return currentYear - distance;
    }
}

std::optional<ExceptionDays> exceptionDaysFromDevice(const std::vector<ExceptionInterval>& exceptions,
                                                     int currentYear, int gmtOffset)
{
    const int year = exceptionDaysYear(exceptions, currentYear);
    ExceptionDays rows;
    rows.reserve(exceptions.size());
    for (const ExceptionInterval& exception : exceptions) {
        std::optional<LocalExceptionInterval> local = exceptionFromDevice(exception, year, gmtOffset);
        // One entry that forms no date in the chosen year fails the whole table.
        if (!local)
            return std::nullopt;
        rows.push_back(std::move(*local));
    }
    // A logger written in another order reads back in the order of the year it is placed in.
    std::stable_sort(
        rows.begin(), rows.end(),
        [](const LocalExceptionInterval& a, const LocalExceptionInterval& b) { return a.start < b.start; });
    return rows;
}

}  // namespace kilvar
