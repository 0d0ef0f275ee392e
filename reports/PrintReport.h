#pragma once

#include "reports/DetailReport.h"
#include "reports/SummaryReport.h"

#include <span>
#include <string>
#include <string_view>

namespace kilvar {

inline constexpr std::string_view selectMilesMessage =
    "You must select what miles to show on Report. Please review Report Settings.";
inline constexpr std::string_view noRecordsToPrintMessage = "There are no records to print.";
inline constexpr std::string_view noRecordsInRangeMessage =
    "There are no records to print. If used please review the Report Date Range. You can see the "
    "available data in the Details Trips / Maps Tab.";

inline constexpr std::string_view summaryReportTitle = "Kilvar Log - Summary Report";
inline constexpr std::string_view detailReportTitle = "Kilvar Log - Detail Report";

// Which preview "Print Report" shows.
enum class PreviewKind { none, summary, detail, summaryThenDetail };

// Everything a report is built from.
struct ReportInput {
    std::span<const Trip> trips;  // the trip store, in store order
    std::span<const Car> cars;
    std::span<const OdometerReading> odometerRows;
    ReportSettings settings;
    bool noDescending = true;  // the trips grid's "No" order
    LocalDateTimeFormat dates;
    NumberFormat numbers;
};

// What "Print Report" shows, in order: the error alone when one is set; otherwise the preview with
// its reports and footnotes, then the information message when one is set.
struct ReportPrint {
    std::string error;
    PreviewKind preview = PreviewKind::none;
    SummaryGrid summary;
    std::string summaryFootnote;
    DetailReport detail;
    std::string detailFootnote;
    std::string information;

    bool showsSummary() const
    {
        return preview == PreviewKind::summary || preview == PreviewKind::summaryThenDetail;
    }
    bool showsDetail() const
    {
        return preview == PreviewKind::detail || preview == PreviewKind::summaryThenDetail;
    }
};

// The print command's decisions: without a trip kind to show nothing is built; the summary alone is
// previewed whenever "Detail Report" is unticked (whatever "Summary Report" says), the detail
// report alone or after the summary when it has trips; a report without trips ends with the
// message that there is nothing to print.
ReportPrint prepareReportPrint(const ReportInput& input);

}  // namespace kilvar
