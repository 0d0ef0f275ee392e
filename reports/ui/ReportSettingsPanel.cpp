/*
 * Builds the report settings panel and keeps its date pickers in line with the date rules applied
 * by the rule functions it calls. A user edit of a report date, a close of the start date's
 * calendar, or a change of the business start each reads the widgets into a ReportFilter. The
 * matching rule then adjusts the filter, and showFilter writes it back. While showFilter sets the
 * pickers it raises applyingRules_, so the dateChanged signals it causes return at once instead of
 * running the rules again. Settings are read from and written to the widgets directly.
 */
#include "reports/ui/ReportSettingsPanel.h"

#include "common/ui/QtDate.h"
#include "views/ui/RangeDatePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kilvar {

namespace {

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, bool checked)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

// The same hint goes on both the date and its tick box.
RangeDatePicker* datePicker(QWidget* parent, const char* name, const QString& hint)
{
    auto* picker = new RangeDatePicker(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->dateEdit()->setToolTip(hint);
    picker->checkBox()->setToolTip(hint);
    return picker;
}

QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

ReportSettingsPanel::ReportSettingsPanel(DateTime today, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportSettingsPanelContent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* kinds = new QHBoxLayout;
    summaryCheck_ = checkBox(this, "SummaryReport", QStringLiteral("Summary Report"), true);
    detailCheck_ = checkBox(this, "DetailReport", QStringLiteral("Detail Report"), false);
    kinds->addWidget(summaryCheck_);
    kinds->addWidget(detailCheck_);
    kinds->addStretch(1);
    layout->addLayout(kinds);
    // buildOptions creates unitCombo_, so it must run before the combo is connected below.
    buildDates(layout);
    buildOptions(layout);

    odometerGridPlace_ = new QVBoxLayout;
    odometerGridPlace_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(odometerGridPlace_);
    layout->addWidget(note(QStringLiteral("*   Odometer curren mileage must be entered."), this));
    layout->addWidget(
        note(QStringLiteral("When estimating with known beginning and ending miles, set the First "
                            "Trip Start Date equal to the Report Start Date."),
             this));

    auto* buttons = new QHBoxLayout;
    printButton_ = new QPushButton(QStringLiteral("    Print Report"), this);
    printButton_->setObjectName(QStringLiteral("cxPrintButton"));
    printButton_->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    closeButton_ = new QPushButton(QStringLiteral("Cancel/Close"), this);
    closeButton_->setObjectName(QStringLiteral("cxButton4"));
    buttons->addWidget(printButton_);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    // Both buttons only forward their clicks as signals; the panel itself neither prints nor
    // closes.
    connect(printButton_, &QPushButton::clicked, this, &ReportSettingsPanel::printRequested);
    connect(closeButton_, &QPushButton::clicked, this, &ReportSettingsPanel::closeRequested);
    // Index 0 is Miles and 1 is Km, as buildOptions added them, so the cast relies on ReportUnit
    // listing miles before km.
    connect(unitCombo_, &QComboBox::currentIndexChanged, this,
            [this](int index) { emit unitChanged(static_cast<ReportUnit>(index)); });

    // The limits are set before setSettings, so the defaults are shown within them. For example,
    // with today as 10 March, the start may be up to 10 March and the end up to 12 March.
    const QDate day = toQDate(dateOf(today));
    businessStartPicker_->dateEdit()->setMinimumDate(toQDate(businessStartEarliest()));
    startDatePicker_->dateEdit()->setMaximumDate(day);
    endDatePicker_->dateEdit()->setMaximumDate(day.addDays(2));
    setSettings(defaultReportSettings(today));
}

void ReportSettingsPanel::buildDates(QVBoxLayout* layout)
{
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const QString rangeHint = QStringLiteral("Tick to count only the trips of the report dates");
    startDatePicker_ = datePicker(this, "StartReportDate", rangeHint);
    endDatePicker_ = datePicker(this, "EndReportDate", rangeHint);
    businessStartPicker_ =
        datePicker(this, "BusinessStartDate",
                   QStringLiteral("The day the business use began; mile estimation fills the "
                                  "days from it to the first trip"));
    // No tick box here, but its place is kept so that the three dates stand in line.
    QSizePolicy keepPlace = businessStartPicker_->checkBox()->sizePolicy();
    // Retaining the size when hidden keeps the business date's column aligned with the other two.
    keepPlace.setRetainSizeWhenHidden(true);
    businessStartPicker_->checkBox()->setSizePolicy(keepPlace);
    businessStartPicker_->checkBox()->hide();
    form->addRow(QStringLiteral("Report Start Date:"), startDatePicker_);
    form->addRow(QStringLiteral("Report End Date"), endDatePicker_);
    form->addRow(QStringLiteral("First Trip Start Date:"), businessStartPicker_);
    layout->addLayout(form);

    // Both report dates run the same rule on each date change; the start date also runs its own
    // rule when its calendar closes.
    for (RangeDatePicker* picker : {startDatePicker_, endDatePicker_})
        connect(picker->dateEdit(), &QDateEdit::dateChanged, this, &ReportSettingsPanel::reportDatesEdited);
    connect(startDatePicker_, &RangeDatePicker::calendarClosed, this,
            &ReportSettingsPanel::startDateCalendarClosed);
    connect(businessStartPicker_->dateEdit(), &QDateEdit::dateChanged, this,
            &ReportSettingsPanel::businessStartEdited);
    // The business start runs its rule both on a date change and when its calendar closes.
    connect(businessStartPicker_, &RangeDatePicker::calendarClosed, this,
            &ReportSettingsPanel::businessStartEdited);
}

void ReportSettingsPanel::buildOptions(QVBoxLayout* layout)
{
    auto* unit = new QFormLayout;
    unitCombo_ = new QComboBox(this);
    unitCombo_->setObjectName(QStringLiteral("ReportMilesKm"));
    unitCombo_->addItems({QStringLiteral("Miles"), QStringLiteral("Km")});
    unit->addRow(QStringLiteral("Show Report in:"), unitCombo_);
    layout->addLayout(unit);
    estimationCheck_ =
        checkBox(this, "UseMileEstimation", QStringLiteral("Use Mile Estimation for Missing Data"), false);
    personalCheck_ = checkBox(this, "ShowPersonalMiles", QStringLiteral("Show Personal Trips"), true);
    workCheck_ = checkBox(this, "ShowWorkMiles", QStringLiteral("Show Work Trips"), true);
    for (QCheckBox* box : {estimationCheck_, personalCheck_, workCheck_})
        layout->addWidget(box);
}

void ReportSettingsPanel::setOdometerGrid(QWidget* grid)
{
    // Setting the panel as the grid's parent makes the panel delete the grid along with itself.
    grid->setParent(this);
    odometerGridPlace_->addWidget(grid);
}

ReportFilter ReportSettingsPanel::filterFromWidgets() const
{
    ReportFilter filter;
    filter.startReportDate = startDatePicker_->value();
    filter.endReportDate = endDatePicker_->value();
    // Only the business picker's date is read; its tick box is hidden and plays no part.
    filter.businessStartDate = businessStartPicker_->value().date;
    // The current maximum is carried in the filter so the rules can read it and showFilter can set
    // it again.
    filter.businessStartLatest = fromQDate(businessStartPicker_->dateEdit()->maximumDate());
    filter.showPersonalTrips = personalCheck_->isChecked();
    filter.showWorkTrips = workCheck_->isChecked();
    return filter;
}

ReportSettings ReportSettingsPanel::settings() const
{
    ReportSettings settings;
    settings.filter = filterFromWidgets();
    settings.summaryReport = summaryCheck_->isChecked();
    settings.detailReport = detailCheck_->isChecked();
    // Any index other than 1 reads as miles.
    settings.unit = unitCombo_->currentIndex() == 1 ? ReportUnit::km : ReportUnit::miles;
    settings.useMileEstimation = estimationCheck_->isChecked();
    return settings;
}

void ReportSettingsPanel::setSettings(const ReportSettings& settings)
{
    summaryCheck_->setChecked(settings.summaryReport);
    detailCheck_->setChecked(settings.detailReport);
    {
        // Signals are blocked so loading settings does not emit unitChanged; only a user change of
        // the combo does.
        const QSignalBlocker blocker(unitCombo_);
        unitCombo_->setCurrentIndex(settings.inKm() ? 1 : 0);
    }
    estimationCheck_->setChecked(settings.useMileEstimation);
    // The dates are shown last, after the check boxes, through the same guarded path as the rules.
    setFilter(settings.filter);
}

void ReportSettingsPanel::setFilter(const ReportFilter& filter)
{
    personalCheck_->setChecked(filter.showPersonalTrips);
    workCheck_->setChecked(filter.showWorkTrips);
    showFilter(filter);
}

void ReportSettingsPanel::takeRunRange(const DateRange& range)
{
    // The widgets are read first, so fields the run range does not set keep the panel's current
    // values.
    ReportFilter filter = filterFromWidgets();
    copyRunRangeToReport(range, filter);
    setFilter(filter);
}

void ReportSettingsPanel::takeTripsFilter(const TripFilter& trips)
{
    // As with the run range, the filter starts from the widgets and the trips filter overwrites
    // only what copyFilterToReport sets.
    ReportFilter filter = filterFromWidgets();
    copyFilterToReport(trips, filter);
    setFilter(filter);
}

void ReportSettingsPanel::takeTripRange(const DatePicker& start, const DatePicker& end)
{
    // As above, the pickers' range is merged into the panel's current filter, then shown.
    ReportFilter filter = filterFromWidgets();
    copyTripRangeToReport(start, end, filter);
    setFilter(filter);
}

void ReportSettingsPanel::showFilter(const ReportFilter& filter)
{
    // The previous flag is saved and restored, so a nested call does not clear it early.
    const bool applying = applyingRules_;
    applyingRules_ = true;
    QDateEdit* business = businessStartPicker_->dateEdit();
    // The maximum never drops below the minimum. If the latest allowed day is before
    // businessStartEarliest, the maximum becomes that earliest day.
    if (filter.businessStartLatest)
        business->setMaximumDate(std::max(toQDate(*filter.businessStartLatest), business->minimumDate()));
    startDatePicker_->setValue(filter.startReportDate);
    endDatePicker_->setValue(filter.endReportDate);
    // This is set after the new maximum, so QDateEdit clamps the date to the current limits.
    business->setDate(toQDate(filter.businessStartDate));
    applyingRules_ = applying;
}

void ReportSettingsPanel::reportDatesEdited()
{
    // Returns at once when the change came from showFilter rather than from the user.
    if (applyingRules_)
        return;
    ReportFilter filter = filterFromWidgets();
    reportDatesChanged(filter);
    showFilter(filter);
}

void ReportSettingsPanel::startDateCalendarClosed()
{
    // Reads the widgets, lets startReportDateClosed adjust the filter, and shows the result.
    ReportFilter filter = filterFromWidgets();
    startReportDateClosed(filter);
    showFilter(filter);
}

void ReportSettingsPanel::businessStartEdited()
{
    // The guard stops the business date's own dateChanged, raised by showFilter, from running this
    // rule again.
    if (applyingRules_)
        return;
    ReportFilter filter = filterFromWidgets();
    businessStartDateChanged(filter);
    showFilter(filter);
}

}  // namespace kilvar
