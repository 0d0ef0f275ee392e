/*
 * Turns the trips that pass the report filter into detail rows, with distances in the report unit
 * and start and end times shifted into the report's time zone. It sorts the rows by trip id in the
 * direction the trips grid uses, then appends one total row. The total row's id places it last in
 * either direction. The total is summed in miles, converted once and truncated to a whole number.
 */
#include "reports/DetailReport.h"

#include <algorithm>
#include <cmath>

namespace kilvar {

DetailReport buildDetailReport(std::span<const Trip> trips, const ReportSettings& settings, bool noDescending,
                               const LocalDateTimeFormat& dates, const NumberFormat& numbers)
{
    DetailReport report;
    report.distanceCaption = settings.inKm() ? "Km" : "Miles";
    // Trips hold miles, so every distance and the total are multiplied by this factor; for
    // example, 10 miles in a km report becomes 16.09334 before formatting.
    const double factor = settings.inKm() ? kmPerMile : 1.0;
    const double offsetHours = gmtOffsetHours(settings.filter.gmtOffsetReport);
    const TripFilter counted = reportTripFilter(settings.filter);
    double totalMiles = 0;
    // The extra slot is for the total row, which is appended after sorting.
    report.rows.reserve(trips.size() + 1);
    for (const Trip& trip : trips) {
        if (!passesFilter(trip, counted))
            continue;
        DetailReportRow& row = report.rows.emplace_back();
        row.no = trip.id;
        row.carId = trip.carId;
        row.work = trip.isWork();
        row.distance = formatGrouped(trip.distance * factor, 1, numbers);
        row.startDateTime = formatLocalDateTime(toLocalTime(trip.startTime, offsetHours), dates);
        row.endDateTime = formatLocalDateTime(toLocalTime(trip.endTime, offsetHours), dates);
        row.startAddress = trip.startAddress;
        row.endAddress = trip.endAddress;
        row.comment = trip.comment;
        totalMiles += trip.distance;
    }
    report.tripCount = report.rows.size();
    // The sort is stable, so rows with equal ids keep store order; the total row is not in the
    // vector yet and takes no part in it.
    std::stable_sort(report.rows.begin(), report.rows.end(),
                     [noDescending](const DetailReportRow& a, const DetailReportRow& b) {
                         return noDescending ? a.no > b.no : a.no < b.no;
                     });

    DetailReportRow& total = report.rows.emplace_back();
    total.total = true;
    // The ascending case uses the size of the whole store, not the counted rows; for example, 40
    // trips give 41.
    total.no = noDescending ? 0 : static_cast<std::int32_t>(trips.size()) + 1;
    // The total is truncated, not rounded, so 12.9 becomes 12.
    total.distance = formatInteger(static_cast<std::int64_t>(std::trunc(totalMiles * factor)), numbers);
    total.startDateTime = "TOTAL";
    return report;
}

}  // namespace kilvar
