#pragma once

#include "common/DateTime.h"
#include "common/NumberText.h"
#include "reports/ReportSettings.h"
#include "sync/Trip.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kilvar {

// One row of the detail report (DetailReportTableView): a counted trip, or the total row that
// ends the report.
struct DetailReportRow {
    std::int32_t no = 0;        // "No": the trip's id
    std::int32_t carId = 0;     // "Car": whose trip it is, so that a log per car can be read
    bool work = false;          // "Work", shown as a tick box
    std::string distance;       // "Miles" or "Km": "#,##0.0"; the total as a whole number
    std::string startDateTime;  // local start; "TOTAL" in the total row
    std::string endDateTime;    // local end
    std::string startAddress;
    std::string endAddress;
    std::string comment;  // shown as a line under the row
    bool total = false;
};

struct DetailReport {
    std::string distanceCaption;        // "Miles", or "Km" in a km report
    std::vector<DetailReportRow> rows;  // the trips in the order of "No", then the total row
    std::size_t tripCount = 0;          // rows before the total row
};

// The counted trips of the store, each with its local times and distance in the report unit, in
// the order of the trips grid's "No" column, and the total row: "No" 0 when that order is
// descending, else the number of trips in the store plus 1, so that it sorts last either way.
DetailReport buildDetailReport(std::span<const Trip> trips, const ReportSettings& settings, bool noDescending,
                               const LocalDateTimeFormat& dates, const NumberFormat& numbers);

}  // namespace kilvar
