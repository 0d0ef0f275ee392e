/*
 * Drives PrintReportFlow end to end with fakes. The settings panel supplies the filter and ticked
 * options, a DownloadManager holds the trips, and FakeSources supplies cars, odometer rows and the
 * report's time offset. A ScriptedPrompter answers messages, and RecordingPreview captures each
 * shown document. Prompts and previews write to one shared Log, so the tests check the order of
 * messages against the preview. FixedClock pins the printing time so the printed-at text is fixed.
 */
#include "reports/ui/PrintReportFlow.h"
#include "reports/ui/ReportPreview.h"
#include "reports/ui/ReportSettingsPanel.h"
#include "sync/DownloadManager.h"
#include "tests/reports/ReportFixtures.h"
#include "tests/support/ScriptedPrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>

#include <gtest/gtest.h>

namespace kilvar::test {
namespace {

class FixedClock final : public Clock {
public:
    // Every call returns the same instant, which the summary test expects as the document's
    // printed-at text.
    std::optional<DateTime> now() const override { return encodeDateTime(2013, 3, 15, 8, 5); }
};

class RecordingPreview final : public ReportPreview {
public:
    // Keeps the sections of each shown document in order, so one printReport call that previews
    // adds one entry.
    void show(const ReportDocument& document) override
    {
        printedAt = document.printedAt();
        shown.push_back(document.sections());
        // log must be set before show runs; the fixture sets it in SetUp.
        log->record(QStringLiteral("preview"));
    }

    struct Log {
        void record(const QString& what) { order << what; }
        QStringList order;
    };

    std::vector<std::vector<ReportSection>> shown;
    QString printedAt;
    Log* log = nullptr;
};

class FakeSources final : public ReportSources {
public:
    std::vector<Car> cars() const override { return carList; }
    std::vector<OdometerReading> odometerRows() const override { return rows; }
    int gmtOffsetReport() const override { return gmtOffset; }
    bool tripsNoDescending() const override { return descending; }
    // Counts calls so a test can tell whether the flow got past its checks to building the report.
    void prepareTripsGrid() override { ++prepared; }

    std::vector<Car> carList{{1, "FORD", "FOCUS", "VIN1", 1000, 0}};
    // One grid row for the only car; its 1300 becomes the summary's end reading, beside the car
    // list's 1000.
    std::vector<OdometerReading> rows{{"1. FORD", 1300, "Mile"}};
    bool descending = true;
    int gmtOffset = 4;
    int prepared = 0;
};

class PrintReportFlowTest : public ::testing::Test {
protected:
    // Two trips of car 1 on consecutive days, one flagged true and one false, of 100 and 50 miles;
    // the unticked report dates leave the range to the trips themselves.
    void SetUp() override
    {
        // Gives the month/day/year and AM/PM texts that the expectations spell out; TearDown
        // restores the C locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        store.append(reportTrip(1, 1, true, 100, day(2013, 1, 11, 17)));
        store.append(reportTrip(2, 1, false, 50, day(2013, 1, 12, 17)));
        ReportFilter filter = panel.settings().filter;
        filter.startReportDate = {day(2013, 1, 11), false};
        filter.endReportDate = {day(2013, 1, 31), false};
        filter.businessStartDate = day(2013, 1, 1);
        panel.setFilter(filter);
        preview.log = &log;
        // Every prompt text goes into the same log as the previews, keeping their order.
        prompter.onPrompt = [this](const ScriptedPrompter::Call& call) { log.record(call.text); };
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    void tick(const char* name, bool checked)
    {
        // Finds the checkbox by its object name among the panel's children.
        panel.findChild<QCheckBox*>(QString::fromLatin1(name))->setChecked(checked);
    }

    ReportSettingsPanel panel{day(2013, 3, 15)};
    DownloadManager store;
    FakeSources sources;
    ScriptedPrompter prompter;
    RecordingPreview preview;
    RecordingPreview::Log log;
    FixedClock clock;
    // Declared last so every collaborator it is given already exists.
    PrintReportFlow flow{panel, store, sources, prompter, preview, clock};
};

TEST_F(PrintReportFlowTest, NoTripKindSelectedIsAnErrorAndNothingElse)
{
    tick("ShowPersonalMiles", false);
    tick("ShowWorkMiles", false);
    flow.printReport();
    EXPECT_EQ(log.order,
              QStringList{"You must select what miles to show on Report. Please review Report Settings."});
    EXPECT_EQ(prompter.calls().front().kind, ScriptedPrompter::Kind::Error);
    // The flow stops before preparing the trips grid.
    EXPECT_EQ(sources.prepared, 0);
}

TEST_F(PrintReportFlowTest, SummaryAloneWithItsParametersFootnote)
{
    tick("UseMileEstimation", true);
    // Summary is on and detail off unless ticked otherwise, so this previews the summary section
    // only.
    flow.printReport();
    EXPECT_EQ(log.order, QStringList{"preview"});
    EXPECT_EQ(preview.printedAt, QStringLiteral("3/15/2013 8:05:00 AM"));
    EXPECT_EQ(sources.prepared, 1);
    ASSERT_EQ(preview.shown.size(), 1u);
    ASSERT_EQ(preview.shown[0].size(), 1u);
    const ReportSection& summary = preview.shown[0][0];
    EXPECT_EQ(summary.title, QStringLiteral("Kilvar Log - Summary Report"));
    EXPECT_EQ(summary.documentCaption, QStringLiteral("Report_Summary"));
    // Both report dates unticked: the days of the first and the last counted trip.
    EXPECT_EQ(summary.footnote, QStringLiteral("Parameters used: Business Start Day (1/1/2013), Start Day "
                                               "(1/11/2013), End Date (1/12/2013)"));
    // The car's row: its readings from the car list and the odometer grid.
    EXPECT_EQ(summary.rows[0].cells[4], QStringLiteral("1000"));
    EXPECT_EQ(summary.rows[0].cells[5], QStringLiteral("1300"));
    // The summary ends with its grand total row.
    EXPECT_EQ(summary.rows.back().cells[1], QStringLiteral("GRAND TOTAL MILES"));
}

TEST_F(PrintReportFlowTest, BothReportsSummaryFirstTheDetailInTheTripsGridsOrder)
{
    tick("DetailReport", true);
    // Ascending trip numbers, so the detail rows run trip 1 then trip 2.
    sources.descending = false;
    flow.printReport();
    ASSERT_EQ(preview.shown.size(), 1u);
    const auto& sections = preview.shown[0];
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].title, QStringLiteral("Kilvar Log - Summary Report"));
    const ReportSection& detail = sections[1];
    EXPECT_EQ(detail.title, QStringLiteral("Kilvar Log - Detail Report"));
    EXPECT_EQ(detail.footnote,
              QStringLiteral("Parameters used: Start Day (1/11/2013), End Date (1/12/2013)"));
    // Two trip rows plus one total row.
    ASSERT_EQ(detail.rows.size(), 3u);
    EXPECT_EQ(detail.columns[1].caption, QStringLiteral("Car"));
    EXPECT_EQ(detail.columns[2].caption, QStringLiteral("Work"));
    EXPECT_EQ(detail.rows[0].cells[0], QStringLiteral("1"));
    EXPECT_EQ(detail.rows[0].cells[1], QStringLiteral("1"));
    EXPECT_EQ(detail.rows[1].cells[0], QStringLiteral("2"));
    EXPECT_EQ(detail.rows[2].cells[1], QString()) << "the total row names no car";
    EXPECT_EQ(detail.rows[2].cells[4], QStringLiteral("TOTAL"));
    // The two trips' 100 and 50 miles.
    EXPECT_EQ(detail.rows[2].cells[3], QStringLiteral("150"));
    EXPECT_EQ(detail.rows[0].cells[4], QStringLiteral("1/11/2013 9:00:00 AM"));  // -8 hours
}

TEST_F(PrintReportFlowTest, DetailAloneInKm)
{
    tick("DetailReport", true);
    tick("SummaryReport", false);
    panel.findChild<QComboBox*>(QStringLiteral("ReportMilesKm"))->setCurrentIndex(1);
    flow.printReport();
    ASSERT_EQ(preview.shown.size(), 1u);
    ASSERT_EQ(preview.shown[0].size(), 1u);
    EXPECT_EQ(preview.shown[0][0].columns[3].caption, QStringLiteral("Km"));
    // The 150 miles in kilometres: 150 × 1.609 ≈ 241.4, shown as 241.
    EXPECT_EQ(preview.shown[0][0].rows.back().cells[3], QStringLiteral("241"));
}

TEST_F(PrintReportFlowTest, ADateRangeWithoutTripsShowsTheSummaryThenSaysSo)
{
    ReportFilter filter = panel.settings().filter;
    // Both dates ticked, over a span that holds no trip.
    filter.startReportDate = {day(2013, 3, 1), true};
    filter.endReportDate = {day(2013, 3, 10), true};
    panel.setFilter(filter);
    flow.printReport();
    // The summary is still previewed before the no-records message.
    EXPECT_EQ(log.order, (QStringList{"preview", "There are no records to print. If used please review the "
                                                 "Report Date Range. You can see the available data in the "
                                                 "Details Trips / Maps Tab."}));
    // With no counted trip the car's row shows 0.0 in its ninth cell.
    EXPECT_EQ(preview.shown[0][0].rows[0].cells[8], QStringLiteral("0.0"));
}

TEST_F(PrintReportFlowTest, WithoutTheLoggersCarsTheGridNamesThemAndItsReadingsDoNotCount)
{
    // With no cars from the source, the summary row takes its name from the grid's entry.
    sources.carList.clear();
    flow.printReport();
    const ReportSection& summary = preview.shown.at(0).at(0);
    EXPECT_EQ(summary.rows[0].cells[1], QStringLiteral("FORD"));
    // The start reading falls back to 0, and the grid's 1300 is not taken as an end reading.
    EXPECT_EQ(summary.rows[0].cells[4], QStringLiteral("0"));
    EXPECT_EQ(summary.rows[0].cells[5], QString()) << "no end reading";
}

}  // namespace
}  // namespace kilvar::test
