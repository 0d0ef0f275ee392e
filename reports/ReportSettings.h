#pragma once

#include "common/DateTime.h"
#include "views/DetailTrips.h"

namespace kilvar {

// The report unit, the entries of "Show Report in:".
enum class ReportUnit { miles = 0, km = 1 };

// Distances are kept in statute miles; kilometres appear only in reports and on screen.
inline constexpr double milesPerKm = 0.621375;
inline constexpr double kmPerMile = 1.609334;

// What the "Print Report Settings" panel holds for the reports. The trips page passes its date
// range, its trip kinds and its time zone into `filter`.
struct ReportSettings {
    ReportFilter filter;                  // report dates, business start, trip kinds, GMTOffsetReport
    bool summaryReport = true;            // "Summary Report"
    bool detailReport = false;            // "Detail Report"
    ReportUnit unit = ReportUnit::miles;  // "Show Report in:"
    bool useMileEstimation = false;       // "Use Mile Estimation for Missing Data"

    bool inKm() const { return unit == ReportUnit::km; }
};

// The earliest day "First Trip Start Date:" accepts.
DateTime businessStartEarliest();

// The panel's defaults on the given day: the business start and the report start on 1 January of
// its year, the report end on the day itself, both report dates unticked; the business start
// accepts no day after today.
ReportSettings defaultReportSettings(DateTime today);

// The rules between the three report dates. A business start later than the report start is
// brought back to it.
void businessStartDateChanged(ReportFilter& filter);
// The report start's calendar closed: a start after the end moves one of them, and the business
// start may be no later than the report start from now on.
void startReportDateClosed(ReportFilter& filter);
// The report start or end changed: the start stays a day before the end.
void reportDatesChanged(ReportFilter& filter);

// The trips a report counts: the report dates (a local start day before a ticked start, or a local
// end day on or after a ticked end, leaves a trip out), the trip kinds and the report's time zone.
TripFilter reportTripFilter(const ReportFilter& filter);

}  // namespace kilvar
