#include "device/ExceptionDays.h"

#include <algorithm>
#include <tuple>

namespace kilvar {

namespace {

std::string cellText(DateTime value, const DateText& dateText)
{
    return value == 0 ? std::string() : dateText(value);
}

ExceptionDaysCheck failure(std::size_t row, std::string message)
{
    return {false, true, static_cast<int>(row), std::move(message)};
}

}  // namespace

ExceptionDaysCheck checkExceptionDays(const ExceptionDays& rows, const DateText& dateText)
{
    ExceptionDaysCheck check;
    DateTime previousEnd = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LocalExceptionInterval& row = rows[i];
        if (!row.isComplete()) {
            check.error = true;
            check.errorRow = static_cast<int>(i);
            continue;
        }
        const std::string record = "Exception Days Error at Record " + std::to_string(i + 1);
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

std::string tooManyExceptionDaysText()
{
    return "The logger holds at most " + std::to_string(maxExceptions) +
           " exception days. Please join or delete some periods.";
}

std::optional<std::string> checkExceptionDayCount(std::size_t rows)
{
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
    if (before.end == 0 || last.start != 0)
        return false;
    last.start = before.end + 1.0;
    return true;
}

void sortExceptionDays(ExceptionDays& rows)
{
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
    return exceptions;
}

std::optional<ExceptionDays> exceptionDaysFromDevice(const std::vector<ExceptionInterval>& exceptions,
                                                     int currentYear, int gmtOffset)
{
    ExceptionDays rows;
    rows.reserve(exceptions.size());
    for (const ExceptionInterval& exception : exceptions) {
        std::optional<LocalExceptionInterval> local = exceptionFromDevice(exception, currentYear, gmtOffset);
        if (!local)
            return std::nullopt;
        rows.push_back(std::move(*local));
    }
    return rows;
}

}  // namespace kilvar
