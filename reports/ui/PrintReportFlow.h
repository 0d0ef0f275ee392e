#pragma once

#include "common/Clock.h"
#include "device/Car.h"
#include "reports/SummaryReport.h"

#include <QObject>

#include <vector>

namespace kilvar {

class DownloadManager;
class Prompter;
class ReportPreview;
class ReportSettingsPanel;

// What the reports read from the rest of the main window.
class ReportSources {
public:
    virtual ~ReportSources() = default;
    // The car list read from the logger; empty when none was read.
    virtual std::vector<Car> cars() const = 0;
    virtual std::vector<OdometerReading> odometerRows() const = 0;
    // GMTOffsetReport: the entry of the report's time zone list.
    virtual int gmtOffsetReport() const = 0;
    // The order of the trips grid's "No" column, which the detail report follows.
    virtual bool tripsNoDescending() const = 0;
    // Before a print: the trips grid loses its selection and fits its columns to their contents.
    virtual void prepareTripsGrid() = 0;
};

// "    Print Report": checks the panel's choices, builds the summary and the detail report from the
// trip store and shows them in the print preview, then says when there was nothing to print.
class PrintReportFlow : public QObject {
    Q_OBJECT

public:
    // The clock gives the date and time printed at the top of every page.
    PrintReportFlow(ReportSettingsPanel& panel, DownloadManager& store, ReportSources& sources,
                    Prompter& prompter, ReportPreview& preview, const Clock& clock = systemClock(),
                    QObject* parent = nullptr);

    void printReport();

private:
    QString printedAt(const LocalDateTimeFormat& dates) const;

    ReportSettingsPanel& panel_;
    DownloadManager& store_;
    ReportSources& sources_;
    Prompter& prompter_;
    ReportPreview& preview_;
    const Clock& clock_;
};

}  // namespace kilvar
