/*
 * Tests ReportSettingsPanel, built for a fixed day, by finding its widgets by object name and
 * reading the result through settings(). setFilter, takeRunRange, takeTripsFilter and
 * takeTripRange push values in, and the date pickers then keep their rules between the start, end
 * and business-start dates. Three signals are checked: unitChanged, printRequested and
 * closeRequested.
 */
#include "reports/ui/ReportSettingsPanel.h"
#include "tests/reports/ReportFixtures.h"
#include "views/ui/RangeDatePicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kilvar {
namespace {

using test::day;

class ReportSettingsPanelTest : public ::testing::Test {
protected:
    template <typename Widget> Widget* child(const char* name) const
    {
        // When no child has that name, a failure naming it is recorded and the result is still
        // returned.
        auto* widget = panel.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The QDateEdit held inside the RangeDatePicker of that name.
    QDateEdit* dateEdit(const char* name) const { return child<RangeDatePicker>(name)->dateEdit(); }

    // Built for a value 0.6 past day(2013, 3, 15). The end date defaults to day(2013, 3, 15)
    // itself, so the fraction does not carry into the dates.
    ReportSettingsPanel panel{day(2013, 3, 15) + 0.6};
};

TEST_F(ReportSettingsPanelTest, StartsWithTheDefaultsOfTheDay)
{
    const ReportSettings settings = panel.settings();
    EXPECT_TRUE(settings.summaryReport);
    EXPECT_FALSE(settings.detailReport);
    EXPECT_EQ(settings.unit, ReportUnit::miles);
    EXPECT_FALSE(settings.useMileEstimation);
    EXPECT_TRUE(settings.filter.showPersonalTrips);
    EXPECT_TRUE(settings.filter.showWorkTrips);
    // By default the report runs from January 1 of the panel's year to the panel's day, with both
    // dates unticked.
    EXPECT_EQ(settings.filter.startReportDate, (DatePicker{day(2013, 1, 1), false}));
    EXPECT_EQ(settings.filter.endReportDate, (DatePicker{day(2013, 3, 15), false}));
    EXPECT_EQ(settings.filter.businessStartDate, day(2013, 1, 1));
    EXPECT_EQ(settings.filter.gmtOffsetReport, 4);
    // The end date may be as late as two days after the panel's day, while the start date may be
    // no later than that day itself.
    EXPECT_EQ(dateEdit("EndReportDate")->maximumDate(), QDate(2013, 3, 17));
    EXPECT_EQ(dateEdit("StartReportDate")->maximumDate(), QDate(2013, 3, 15));
    EXPECT_EQ(dateEdit("BusinessStartDate")->minimumDate(), QDate(2010, 1, 3));
    EXPECT_EQ(dateEdit("BusinessStartDate")->maximumDate(), QDate(2013, 3, 15));
    // Only the business start's tick box is hidden; its date edit stays in use.
    EXPECT_FALSE(child<RangeDatePicker>("BusinessStartDate")->checkBox()->isVisibleTo(&panel));
    EXPECT_EQ(child<QPushButton>("cxPrintButton")->text(), QStringLiteral("    Print Report"));
    EXPECT_EQ(child<QPushButton>("cxButton4")->text(), QStringLiteral("Cancel/Close"));
    EXPECT_EQ(child<QComboBox>("ReportMilesKm")->itemText(1), QStringLiteral("Km"));
}

TEST_F(ReportSettingsPanelTest, ReadsWhatTheUserChose)
{
    child<QCheckBox>("DetailReport")->setChecked(true);
    child<QCheckBox>("SummaryReport")->setChecked(false);
    child<QCheckBox>("UseMileEstimation")->setChecked(true);
    child<QCheckBox>("ShowWorkMiles")->setChecked(false);
    // The spy is attached before the combo changes, so the single emission carries the new unit.
    QSignalSpy unit(&panel, &ReportSettingsPanel::unitChanged);
    child<QComboBox>("ReportMilesKm")->setCurrentIndex(1);
    child<RangeDatePicker>("StartReportDate")->setChecked(true);
    const ReportSettings settings = panel.settings();
    EXPECT_TRUE(settings.detailReport);
    EXPECT_FALSE(settings.summaryReport);
    EXPECT_TRUE(settings.useMileEstimation);
    EXPECT_FALSE(settings.filter.showWorkTrips);
    EXPECT_EQ(settings.unit, ReportUnit::km);
    EXPECT_TRUE(settings.filter.startReportDate.checked);
    ASSERT_EQ(unit.size(), 1);
    EXPECT_EQ(unit[0][0].value<ReportUnit>(), ReportUnit::km);
}

TEST_F(ReportSettingsPanelTest, DatesKeepTheirRulesAsTheUserChangesThem)
{
    // The start moved past the end, with the business start on the start: the end follows.
    ReportFilter filter = panel.settings().filter;
    filter.startReportDate.date = day(2013, 3, 1);
    filter.endReportDate.date = day(2013, 3, 10);
    filter.businessStartDate = day(2013, 3, 1);
    filter.businessStartLatest = day(2013, 3, 1);
    // The filter starts with a start of 3/1, an end of 3/10, and a business start and latest
    // business start both on 3/1.
    panel.setFilter(filter);
    // The widget's own maximum is raised so that the widget accepts 3/12; the panel's rule still
    // keeps the business start at 3/1.
    dateEdit("BusinessStartDate")->setMaximumDate(QDate(2013, 3, 15));
    dateEdit("BusinessStartDate")->setDate(QDate(2013, 3, 12));
    EXPECT_EQ(panel.settings().filter.businessStartDate, day(2013, 3, 1)) << "no later than the start";

    // A start past the end does not move the end: the start is pulled back to 3/9, one day before
    // the 3/10 end.
    dateEdit("StartReportDate")->setDate(QDate(2013, 3, 12));
    filter = panel.settings().filter;
    EXPECT_EQ(filter.startReportDate.date, day(2013, 3, 9)) << "a day before the end";
    EXPECT_EQ(filter.endReportDate.date, day(2013, 3, 10));

    // Moving the end to 3/9 drags the start to 3/8, which keeps it one day earlier.
    dateEdit("EndReportDate")->setDate(QDate(2013, 3, 9));
    filter = panel.settings().filter;
    EXPECT_EQ(filter.startReportDate.date, day(2013, 3, 8));
    EXPECT_EQ(filter.endReportDate.date, day(2013, 3, 9));
}

TEST_F(ReportSettingsPanelTest, TakesWhatTheTripsPagePassesOn)
{
    // Run: the trips' days, unticked; the business start no later than the first trip.
    panel.takeRunRange({day(2013, 1, 7), day(2013, 2, 6)});
    ReportFilter shown = panel.settings().filter;
    EXPECT_EQ(shown.startReportDate, (DatePicker{day(2013, 1, 7), false}));
    EXPECT_EQ(shown.endReportDate, (DatePicker{day(2013, 2, 6), false}));
    EXPECT_EQ(shown.businessStartDate, day(2013, 1, 1)) << "already earlier";
    // The business start's latest allowed date becomes the run's first day.
    EXPECT_EQ(dateEdit("BusinessStartDate")->maximumDate(), QDate(2013, 1, 7));

    // Grid: its dates and trip kinds.
    TripFilter trips;
    trips.start = {day(2013, 1, 10), true};
    trips.end = {day(2013, 1, 20), true};
    trips.personal = false;
    // Copies the grid's dates with their ticks, and its trip kinds.
    panel.takeTripsFilter(trips);
    shown = panel.settings().filter;
    EXPECT_EQ(shown.startReportDate, trips.start);
    EXPECT_EQ(shown.endReportDate, trips.end);
    EXPECT_FALSE(shown.showPersonalTrips);
    EXPECT_TRUE(shown.showWorkTrips);

    // "Print...": the range only; a business start later than the range start follows it.
    dateEdit("BusinessStartDate")->setMaximumDate(QDate(2013, 3, 1));
    dateEdit("BusinessStartDate")->setDate(QDate(2013, 1, 9));
    panel.takeTripRange({day(2013, 1, 5), false}, {day(2013, 1, 8), true});
    shown = panel.settings().filter;
    EXPECT_EQ(shown.startReportDate, (DatePicker{day(2013, 1, 5), false}));
    EXPECT_EQ(shown.endReportDate, (DatePicker{day(2013, 1, 8), true}));
    // The business start of 1/9 is pulled back to the new range start of 1/5.
    EXPECT_EQ(shown.businessStartDate, day(2013, 1, 5));
    // takeTripRange leaves the trip kinds alone, so personal trips stay off from the grid filter.
    EXPECT_FALSE(shown.showPersonalTrips);
}

TEST_F(ReportSettingsPanelTest, ButtonsAskToPrintAndToClose)
{
    QSignalSpy print(&panel, &ReportSettingsPanel::printRequested);
    QSignalSpy close(&panel, &ReportSettingsPanel::closeRequested);
    QTest::mouseClick(child<QPushButton>("cxPrintButton"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("cxButton4"), Qt::LeftButton);
    // Each button emits only its own signal, once.
    EXPECT_EQ(print.size(), 1);
    EXPECT_EQ(close.size(), 1);
}

TEST_F(ReportSettingsPanelTest, HostsTheOdometerGrid)
{
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("cxGridReportCarEndMilesTable"));
    // The grid becomes a descendant of the panel, which findChild shows. Through Qt's parent-child
    // ownership, the panel then deletes it.
    panel.setOdometerGrid(grid);
    EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("cxGridReportCarEndMilesTable")), grid);
}

}  // namespace
}  // namespace kilvar
