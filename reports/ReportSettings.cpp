/*
 * Builds the report panel's defaults and keeps the report start, report end and business start
 * consistent as the user edits them. It also copies the report part of the filter into the trip
 * filter that reports count with. The adjusters change the filter in place, and
 * startReportDateClosed relies on businessStartDateChanged running after its own swap.
 */
#include "reports/ReportSettings.h"

namespace kilvar {

DateTime businessStartEarliest()
{
    return *encodeDateTime(2010, 1, 3);
}

ReportSettings defaultReportSettings(DateTime today)
{
    const DateTime day = dateOf(today);
    const DateTime newYear = *encodeDateTime(decodeDateTime(day).year, 1, 1);
    ReportSettings settings;
    settings.filter.startReportDate = {newYear, false};
    settings.filter.endReportDate = {day, false};
    settings.filter.businessStartDate = newYear;
    settings.filter.businessStartLatest = day;
    return settings;
}

void businessStartDateChanged(ReportFilter& filter)
{
    if (filter.businessStartDate > filter.startReportDate.date)
        filter.businessStartDate = filter.startReportDate.date;
}

void startReportDateClosed(ReportFilter& filter)
{
    DateTime& start = filter.startReportDate.date;
    DateTime& end = filter.endReportDate.date;
    // When the start is past the end and is not the business start, the start moves to the day
    // before the end. When it is the business start, the end moves instead: start day 10 with end
    // day 5 gives end day 11.
    if (start > end) {
        if (start != filter.businessStartDate)
            start = end - 1;
        else
            end = start + 1;
    }
    businessStartDateChanged(filter);
    filter.businessStartLatest = start;
}

void reportDatesChanged(ReportFilter& filter)
{
    DateTime& start = filter.startReportDate.date;
    DateTime& end = filter.endReportDate.date;
    if (start < end)
        return;
    // A start at or before the business start pulls the business start to it and sets the end one
    // day later. Either way, the last line leaves the start one day before the end.
    if (!(start > filter.businessStartDate)) {
        filter.businessStartDate = start;
        end = start + 1;
    }
    start = end - 1;
}

TripFilter reportTripFilter(const ReportFilter& filter)
{
    TripFilter trips;
    trips.start = filter.startReportDate;
    trips.end = filter.endReportDate;
    trips.personal = filter.showPersonalTrips;
    trips.work = filter.showWorkTrips;
    trips.gmtOffsetIndex = filter.gmtOffsetReport;
    return trips;
}

}  // namespace kilvar
