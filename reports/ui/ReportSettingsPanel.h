#pragma once

#include "reports/ReportSettings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kilvar {

class RangeDatePicker;

// The "Print Report Settings" panel of the side panel: which reports, the report dates, the unit,
// the trip kinds, mile estimation, the odometer grid and the "    Print Report" button. The dates
// keep their rules as the user changes them: the report start a day before the end, the business
// start no later than the report start.
class ReportSettingsPanel : public QWidget {
    Q_OBJECT

public:
    // The defaults of the given day (today in the program).
    explicit ReportSettingsPanel(DateTime today, QWidget* parent = nullptr);

    // The panel's choices; the report time zone (GMTOffsetReport) is the main window's and stays
    // at its default here.
    ReportSettings settings() const;
    void setSettings(const ReportSettings& settings);
    void setFilter(const ReportFilter& filter);

    // What the trips page passes on: Run's range of the trips (both dates unticked), Grid's
    // filter, and the range of its pickers for "Print...". The business start follows as the rules
    // of the dates say.
    void takeRunRange(const DateRange& range);
    void takeTripsFilter(const TripFilter& filter);
    void takeTripRange(const DatePicker& start, const DatePicker& end);

    // The odometer grid (cxGridReportCarEndMilesTable) in its place under the trip kinds.
    void setOdometerGrid(QWidget* grid);

signals:
    void printRequested();  // "    Print Report"
    void closeRequested();  // "Cancel/Close"
    // "Show Report in:" changed; the car editor shows its car again in that unit.
    void unitChanged(ReportUnit unit);

private:
    void buildDates(QVBoxLayout* layout);
    void buildOptions(QVBoxLayout* layout);
    ReportFilter filterFromWidgets() const;
    // Shows the filter in the pickers without running their rules again.
    void showFilter(const ReportFilter& filter);
    void reportDatesEdited();
    void startDateCalendarClosed();
    void businessStartEdited();

    QCheckBox* summaryCheck_ = nullptr;
    QCheckBox* detailCheck_ = nullptr;
    RangeDatePicker* startDatePicker_ = nullptr;
    RangeDatePicker* endDatePicker_ = nullptr;
    RangeDatePicker* businessStartPicker_ = nullptr;  // a date without a tick box
    QComboBox* unitCombo_ = nullptr;
    QCheckBox* estimationCheck_ = nullptr;
    QCheckBox* personalCheck_ = nullptr;
    QCheckBox* workCheck_ = nullptr;
    QVBoxLayout* odometerGridPlace_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;

    bool applyingRules_ = false;
};

}  // namespace kilvar
