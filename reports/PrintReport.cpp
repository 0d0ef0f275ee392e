/*
 * Decides what Print Report shows. It stops with an error when neither trip kind is selected, and
 * otherwise always builds both the summary grid and the detail report. The Summary and Detail
 * ticks then choose the preview and footnotes. A detail report with no counted trips sets the
 * information message and returns early, keeping whatever preview was already chosen.
 */
#include "reports/PrintReport.h"

namespace kilvar {

ReportPrint prepareReportPrint(const ReportInput& input)
{
    ReportPrint print;
    const ReportSettings& settings = input.settings;
    const ReportFilter& filter = settings.filter;
    if (!filter.showPersonalTrips && !filter.showWorkTrips) {
        print.error = selectMilesMessage;
        return print;
    }
    const DateRange applied = appliedReportDates(input.trips, filter);
    print.summary = fillSummaryGrid(buildSummaryData(input.trips, input.cars, input.odometerRows, settings),
                                    settings, input.numbers);
    // The summary-only preview is set before trips are counted, so it stays in place through the
    // empty-report return below.
    if (!settings.detailReport) {
        print.summaryFootnote = reportParametersText(settings, applied, input.dates);
        print.preview = PreviewKind::summary;
    }
    print.detail = buildDetailReport(input.trips, settings, input.noDescending, input.dates, input.numbers);
    // The message depends only on whether either report date is ticked, not on why no trip was
    // counted.
    if (print.detail.tripCount == 0) {
        print.information = filter.startReportDate.checked || filter.endReportDate.checked
                                ? noRecordsInRangeMessage
                                : noRecordsToPrintMessage;
        return print;
    }
    if (!settings.detailReport)
        return print;
    print.detailFootnote = shortParametersText(settings, applied, input.dates);
    if (settings.summaryReport) {
        print.summaryFootnote = reportParametersText(settings, applied, input.dates);
        print.preview = PreviewKind::summaryThenDetail;
    } else {
        print.preview = PreviewKind::detail;
    }
    return print;
}

}  // namespace kilvar
