/*
 * Builds the report settings form and keeps it in step with the ReportSettings and ReportFilter
 * values the rest of the program reads and writes. settings() and filterFromWidgets read the
 * widgets; setSettings and setFilter write them, and showFilter is where dates are pushed back in.
 * Date edits run a rule function on a filter read from the widgets, then show the adjusted filter.
 * applyingRules_ stops the date signals that showFilter itself causes from running the rules
 * again. The odometer grid is supplied later, through setOdometerGrid, and sits between the
 * options and the notes.
 */
#include "shell/ui/ReportSettingsPanel.h"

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

// Each helper creates its widget with the panel as parent, so Qt deletes the widget with the
// panel.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, bool checked)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

RangeDatePicker* datePicker(QWidget* parent, const char* name, const QString& hint)
{
    auto* picker = new RangeDatePicker(parent);
    picker->setObjectName(QString::fromLatin1(name));
    // The same hint is shown on the date field and on its tick box.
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
    // These starting check states are overwritten by setSettings at the end of the constructor.
    SummaryReport = checkBox(this, "SummaryReport", QStringLiteral("Summary Report"), true);
    DetailReport = checkBox(this, "DetailReport", QStringLiteral("Detail Report"), false);
    kinds->addWidget(SummaryReport);
    kinds->addWidget(DetailReport);
    kinds->addStretch(1);
    layout->addLayout(kinds);
    buildDates(layout);
    buildOptions(layout);

    // This empty layout reserves the grid's place until setOdometerGrid fills it.
    odometerGridPlace_ = new QVBoxLayout;
    odometerGridPlace_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(odometerGridPlace_);
    layout->addWidget(note(QStringLiteral("*   Odometer curren mileage must be entered."), this));
    layout->addWidget(
        note(QStringLiteral("When estimating with known beginning and ending miles, set the First "
                            "Trip Start Date equal to the Report Start Date."),
             this));

    auto* buttons = new QHBoxLayout;
    cxPrintButton = new QPushButton(QStringLiteral("    Print Report"), this);
    cxPrintButton->setObjectName(QStringLiteral("cxPrintButton"));
    cxPrintButton->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    cxButton4 = new QPushButton(QStringLiteral("Cancel/Close"), this);
    cxButton4->setObjectName(QStringLiteral("cxButton4"));
    buttons->addWidget(cxPrintButton);
    buttons->addWidget(cxButton4);
    layout->addLayout(buttons);

    connect(cxPrintButton, &QPushButton::clicked, this, &ReportSettingsPanel::printRequested);
    connect(cxButton4, &QPushButton::clicked, this, &ReportSettingsPanel::closeRequested);
    // The combo index is cast straight to ReportUnit, which relies on index 0 (Miles) and 1 (Km)
    // matching the enum's values.
    connect(ReportMilesKm, &QComboBox::currentIndexChanged, this,
            [this](int index) { emit unitChanged(static_cast<ReportUnit>(index)); });

    // Bounds are set before the settings: the report start is no later than today, the report end
    // is at most two days past today, and the first trip date is no earlier than
    // businessStartEarliest.
    const QDate day = toQDate(dateOf(today));
    BusinessStartDate->dateEdit()->setMinimumDate(toQDate(businessStartEarliest()));
    StartReportDate->dateEdit()->setMaximumDate(day);
    EndReportDate->dateEdit()->setMaximumDate(day.addDays(2));
    setSettings(defaultReportSettings(today));
}

void ReportSettingsPanel::buildDates(QVBoxLayout* layout)
{
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const QString rangeHint = QStringLiteral("Tick to count only the trips of the report dates");
    StartReportDate = datePicker(this, "StartReportDate", rangeHint);
    EndReportDate = datePicker(this, "EndReportDate", rangeHint);
    BusinessStartDate = datePicker(this, "BusinessStartDate",
                                   QStringLiteral("The day the business use began; mile estimation fills the "
                                                  "days from it to the first trip"));
    // No tick box here, but its place is kept so that the three dates stand in line.
    QSizePolicy keepPlace = BusinessStartDate->checkBox()->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    BusinessStartDate->checkBox()->setSizePolicy(keepPlace);
    BusinessStartDate->checkBox()->hide();
    form->addRow(QStringLiteral("Report Start Date:"), StartReportDate);
    form->addRow(QStringLiteral("Report End Date"), EndReportDate);
    form->addRow(QStringLiteral("First Trip Start Date:"), BusinessStartDate);
    layout->addLayout(form);

    // Both report dates run the same rule on any change, while closing the start date's calendar
    // runs a separate rule.
    for (RangeDatePicker* picker : {StartReportDate, EndReportDate})
        connect(picker->dateEdit(), &QDateEdit::dateChanged, this, &ReportSettingsPanel::reportDatesEdited);
    connect(StartReportDate, &RangeDatePicker::calendarClosed, this,
            &ReportSettingsPanel::startReportDateCloseUp);
    // The first trip date runs its rule both when its date changes and when its calendar closes.
    connect(BusinessStartDate->dateEdit(), &QDateEdit::dateChanged, this,
            &ReportSettingsPanel::businessStartDateEdited);
    connect(BusinessStartDate, &RangeDatePicker::calendarClosed, this,
            &ReportSettingsPanel::businessStartDateEdited);
}

void ReportSettingsPanel::buildOptions(QVBoxLayout* layout)
{
    auto* unit = new QFormLayout;
    ReportMilesKm = new QComboBox(this);
    ReportMilesKm->setObjectName(QStringLiteral("ReportMilesKm"));
    ReportMilesKm->addItems({QStringLiteral("Miles"), QStringLiteral("Km")});
    unit->addRow(QStringLiteral("Show Report in:"), ReportMilesKm);
    layout->addLayout(unit);
    UseMileEstimation =
        checkBox(this, "UseMileEstimation", QStringLiteral("Use Mile Estimation for Missing Data"), false);
    ShowPersonalMiles = checkBox(this, "ShowPersonalMiles", QStringLiteral("Show Personal Trips"), true);
    ShowWorkMiles = checkBox(this, "ShowWorkMiles", QStringLiteral("Show Work Trips"), true);
    for (QCheckBox* box : {UseMileEstimation, ShowPersonalMiles, ShowWorkMiles})
        layout->addWidget(box);
}

void ReportSettingsPanel::setOdometerGrid(QWidget* grid)
{
    // The panel takes the grid as a child, so the panel owns it from here on.
    grid->setParent(this);
    odometerGridPlace_->addWidget(grid);
}

ReportFilter ReportSettingsPanel::filterFromWidgets() const
{
    ReportFilter filter;
    filter.startReportDate = StartReportDate->value();
    filter.endReportDate = EndReportDate->value();
    // Only the first trip date's day is read, because its tick box is hidden. The date edit's
    // current maximum travels with the filter as businessStartLatest.
    filter.businessStartDate = BusinessStartDate->value().date;
    filter.businessStartLatest = fromQDate(BusinessStartDate->dateEdit()->maximumDate());
    filter.showPersonalTrips = ShowPersonalMiles->isChecked();
    filter.showWorkTrips = ShowWorkMiles->isChecked();
    return filter;
}

ReportSettings ReportSettingsPanel::settings() const
{
    ReportSettings settings;
    settings.filter = filterFromWidgets();
    settings.summaryReport = SummaryReport->isChecked();
    settings.detailReport = DetailReport->isChecked();
    settings.unit = ReportMilesKm->currentIndex() == 1 ? ReportUnit::km : ReportUnit::miles;
    settings.useMileEstimation = UseMileEstimation->isChecked();
    return settings;
}

void ReportSettingsPanel::setSettings(const ReportSettings& settings)
{
    SummaryReport->setChecked(settings.summaryReport);
    DetailReport->setChecked(settings.detailReport);
    {
        // Blocking the combo's signals means loading settings does not emit unitChanged.
        const QSignalBlocker blocker(ReportMilesKm);
        ReportMilesKm->setCurrentIndex(settings.inKm() ? 1 : 0);
    }
    UseMileEstimation->setChecked(settings.useMileEstimation);
    // The trip-kind boxes and the dates are written through setFilter, so the dates pass through
    // showFilter's guard.
    setFilter(settings.filter);
}

void ReportSettingsPanel::setFilter(const ReportFilter& filter)
{
    ShowPersonalMiles->setChecked(filter.showPersonalTrips);
    ShowWorkMiles->setChecked(filter.showWorkTrips);
    showFilter(filter);
}

void ReportSettingsPanel::takeRunRange(const DateRange& range)
{
    ReportFilter filter = filterFromWidgets();
    // Each take method starts from the filter the widgets show now, so fields the copy does not
    // touch keep their shown values.
    copyRunRangeToReport(range, filter);
    setFilter(filter);
}

void ReportSettingsPanel::takeTripsFilter(const TripFilter& trips)
{
    ReportFilter filter = filterFromWidgets();
    copyFilterToReport(trips, filter);
    setFilter(filter);
}

void ReportSettingsPanel::takeTripRange(const DatePicker& start, const DatePicker& end)
{
    ReportFilter filter = filterFromWidgets();
    copyTripRangeToReport(start, end, filter);
    setFilter(filter);
}

void ReportSettingsPanel::showFilter(const ReportFilter& filter)
{
    // The previous flag is saved and restored rather than cleared, so a nested showFilter leaves
    // the guard on for the outer call.
    const bool applying = applyingRules_;
    applyingRules_ = true;
    QDateEdit* business = BusinessStartDate->dateEdit();
    // The maximum is never set below the date edit's minimum. An unset businessStartLatest keeps
    // the current maximum.
    if (filter.businessStartLatest)
        business->setMaximumDate(std::max(toQDate(*filter.businessStartLatest), business->minimumDate()));
    // Setting these dates fires dateChanged, which reaches the edit handlers while the flag is
    // set, so those handlers return at once.
    StartReportDate->setValue(filter.startReportDate);
    EndReportDate->setValue(filter.endReportDate);
    business->setDate(toQDate(filter.businessStartDate));
    applyingRules_ = applying;
}

void ReportSettingsPanel::reportDatesEdited()
{
    if (applyingRules_)
        return;
    ReportFilter filter = filterFromWidgets();
    reportDatesChanged(filter);
    showFilter(filter);
}

void ReportSettingsPanel::startReportDateCloseUp()
{
    ReportFilter filter = filterFromWidgets();
    startReportDateClosed(filter);
    showFilter(filter);
}

void ReportSettingsPanel::businessStartDateEdited()
{
    if (applyingRules_)
        return;
    ReportFilter filter = filterFromWidgets();
    businessStartDateChanged(filter);
    showFilter(filter);
}

}  // namespace kilvar
