/*
 * Gathers everything a print needs into one ReportInput, has prepareReportPrint check and build
 * it, and shows the result in the preview. Trips come from the download store's snapshot, and cars
 * and odometer rows come from the report sources through reportCars. The choices come from the
 * settings panel, and the date and number formats from the default QLocale. An error ends the flow
 * before any preview, while an information message follows the preview when there is one.
 */
#include "reports/ui/PrintReportFlow.h"

#include "common/ui/LocaleFormats.h"
#include "common/ui/Prompter.h"
#include "common/ui/WaitCursor.h"
#include "reports/PrintReport.h"
#include "reports/ui/ReportDocument.h"
#include "reports/ui/ReportPreview.h"
#include "reports/ui/ReportSettingsPanel.h"
#include "sync/DownloadManager.h"

#include <QLocale>

namespace kilvar {

namespace {

QString qText(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

// With no current time from the clock this returns an empty string, which leaves the page header's
// date blank.
QString PrintReportFlow::printedAt(const LocalDateTimeFormat& dates) const
{
    const std::optional<DateTime> now = clock_.now();
    return now ? qText(formatLocalDateTime(*now, dates)) : QString();
}

PrintReportFlow::PrintReportFlow(ReportSettingsPanel& panel, DownloadManager& store, ReportSources& sources,
                                 Prompter& prompter, ReportPreview& preview, const Clock& clock,
                                 QObject* parent)
    : QObject(parent), panel_(panel), store_(store), sources_(sources), prompter_(prompter),
      preview_(preview), clock_(clock)
{}

void PrintReportFlow::printReport()
{
    const QLocale locale;
    const std::vector<Trip> trips = store_.snapshot();
    const ReportCars cars = reportCars(sources_.cars(), sources_.odometerRows());
    ReportInput input;
    input.trips = trips;
    input.cars = cars.cars;
    input.odometerRows = cars.odometerRows;
    input.settings = panel_.settings();
    // The source's time zone entry overrides whatever the panel's filter held.
    input.settings.filter.gmtOffsetReport = sources_.gmtOffsetReport();
    input.noDescending = sources_.tripsNoDescending();
    input.dates = userDateTimeFormat(locale);
    input.numbers = numberFormatOf(locale);
    // The trips grid is adjusted only when personal or work trips are to be shown.
    if (input.settings.filter.showPersonalTrips || input.settings.filter.showWorkTrips)
        sources_.prepareTripsGrid();

    // The wait cursor lives only inside the lambda, so it is gone before any error or information
    // box appears.
    const ReportPrint print = [&] {
        const WaitCursor cursor;
        return prepareReportPrint(input);
    }();
    if (!print.error.empty()) {
        prompter_.error(qText(print.error));
        return;
    }
    // A print without a preview kind still reaches the information message below.
    if (print.preview != PreviewKind::none) {
        const ReportDocument document = [&] {
            const WaitCursor cursor;
            return ReportDocument(reportSections(print), printedAt(input.dates), defaultReportPaper(locale));
        }();
        preview_.show(document);
    }
    if (!print.information.empty())
        prompter_.information(qText(print.information));
}

}  // namespace kilvar
