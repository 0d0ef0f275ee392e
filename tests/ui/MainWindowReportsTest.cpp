// The reports in the main window after a Synchronize: the report settings follow the trips page,
// "Stop" and "Print..." open them, and "    Print Report" previews the logger's cars and trips.
#include "device/ui/MainState.h"
#include "reports/ui/PrintReportFlow.h"
#include "reports/ui/ReportPreview.h"
#include "reports/ui/ReportSettingsPanel.h"
#include "shell/ui/CategoryPanel.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/SidePanel.h"
#include "shell/ui/WelcomePage.h"
#include "sync/DownloadManager.h"
#include "tests/support/TempFolder.h"
#include "tests/ui/GeneratedLoggerWindow.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"
#include "views/ui/DetailTripsView.h"
#include "views/ui/RangeDatePicker.h"
#include "views/ui/TripCorrectionFlow.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace kilvar::test {
namespace {

class RecordingPreview final : public ReportPreview {
public:
    void show(const ReportDocument& document) override { shown.push_back(document.sections()); }
    std::vector<std::vector<ReportSection>> shown;
};

class MainWindowReportsTest : public GeneratedLoggerWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_GT(plugInGeneratedLogger(), 5);
        MainWindow::Options options = windowOptions();
        options.preview = &preview;
        showWindow(std::move(options));
    }

    bool reportInView() const
    {
        return window->sidePanel().isOpen() &&
               window->sidePanel().isExpanded(SidePanel::Category::reportSettings);
    }

    RecordingPreview preview;
};

TEST_F(MainWindowReportsTest, PrintReportAfterSynchronize)
{
    QAction& stop = widget<QAction>("dxBarButtonStop");
    EXPECT_FALSE(stop.isEnabled());
    EXPECT_EQ(stop.text(), QStringLiteral("Stop"));
    // The hint, with the command's key.
    EXPECT_EQ(stop.toolTip(), QStringLiteral("Print Report... (Ctrl+P)"));
    EXPECT_EQ(stop.statusTip(), QStringLiteral("Print Report..."));
    QPushButton* print = &widget<QPushButton>("PrintSpeedButton1");
    EXPECT_FALSE(print->isEnabled());

    QTest::mouseClick(&widget<QPushButton>("SynchronizeButton"), Qt::LeftButton);
    ASSERT_GT(store.count(), 5u);
    EXPECT_TRUE(stop.isEnabled());
    EXPECT_TRUE(print->isEnabled());

    // Run passed the trips' days on, unticked.
    const ReportSettings afterRun = window->reportPanel().settings();
    EXPECT_EQ(afterRun.filter.startReportDate.date, widget<RangeDatePicker>("StartDateRangeFromTop").value().date);
    EXPECT_FALSE(afterRun.filter.startReportDate.checked);
    EXPECT_LE(afterRun.filter.businessStartDate, afterRun.filter.startReportDate.date);

    // "Print...": the report settings in view with the page's range; "Print..." waits meanwhile.
    widget<RangeDatePicker>("EndDateRangeFromTop").setChecked(true);
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_TRUE(reportInView());
    EXPECT_FALSE(print->isEnabled());
    EXPECT_TRUE(window->reportPanel().settings().filter.endReportDate.checked);
    // The odometer grid shows the logger's cars; a reading typed there is the one the report reads.
    auto* odometer = window->reportPanel().findChild<QTableWidget*>(QStringLiteral("cxGridReportCarEndMilesTable"));
    ASSERT_NE(odometer, nullptr);
    const MainState& state = window->state();
    ASSERT_FALSE(state.cars.empty());
    EXPECT_EQ(odometer->item(0, 0)->text().toStdString(),
              std::to_string(state.cars[0].id) + ". " + state.cars[0].make);
    odometer->item(0, 1)->setText(QString::number(state.cars[0].millage + 400));
    EXPECT_EQ(state.reportCarEndMiles.at(0).endMiles, std::to_string(state.cars[0].millage + 400));

    QTest::mouseClick(window->reportPanel().findChild<QPushButton*>(QStringLiteral("cxPrintButton")),
                      Qt::LeftButton);
    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
    ASSERT_EQ(preview.shown.size(), 1u);
    const ReportSection& summary = preview.shown[0].at(0);
    ASSERT_FALSE(summary.rows.empty());
    EXPECT_EQ(summary.rows[0].cells[1], QString::fromStdString(window->state().cars.at(0).make));

    // "Stop" puts the report settings away again, and brings them back.
    stop.trigger();
    EXPECT_FALSE(window->sidePanel().isOpen());
    EXPECT_TRUE(print->isEnabled());
    stop.trigger();
    EXPECT_TRUE(reportInView());

    // Ctrl+P prints once the report settings are in view.
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(preview.shown.size(), 2u);
}

TEST_F(MainWindowReportsTest, GridPassesItsTripKindsAndTimeZoneOn)
{
    QTest::mouseClick(&widget<QPushButton>("SynchronizeButton"), Qt::LeftButton);
    window->state().GMTOffsetGrid = 14;
    widget<QCheckBox>("ShowWorkGridMapMiles").setChecked(false);
    QTest::mouseClick(&widget<QPushButton>("RefreshGridRangeButton"), Qt::LeftButton);
    EXPECT_FALSE(window->reportPanel().settings().filter.showWorkTrips);
    EXPECT_TRUE(window->reportPanel().settings().filter.showPersonalTrips);
    EXPECT_EQ(window->state().GMTOffsetReport, 14);
}

// A trip marked Personal in the grid moves its miles in the summary; Edit > Undo (Ctrl+Z), offered
// only while there is a correction to take back, puts the data file and the summary back. The grid's
// "Car" menu names the logger's cars.
TEST_F(MainWindowReportsTest, CorrectionReachesTheSummaryAndUndoTakesItBack)
{
    QAction& undo = window->undoAction();
    EXPECT_EQ(undo.shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_FALSE(undo.isEnabled());
    QTest::mouseClick(&widget<QPushButton>("SynchronizeButton"), Qt::LeftButton);
    const std::filesystem::path dataFile = window->synchronizeFlow().dataFile();
    const std::string original = readBytes(dataFile);
    const auto summary = [this] {
        window->printReportFlow().printReport();
        QStringList cells;
        for (const ReportRow& row : preview.shown.back().at(0).rows)
            cells << QStringList(row.cells.begin(), row.cells.end()).join(QLatin1Char('|'));
        return cells;
    };
    const auto before = summary();

    const DetailTripsModel& model = window->tripsPage().model();
    std::size_t record = 0;
    while (record < model.recordCount() && !model.grid().rows[record].work)
        ++record;
    ASSERT_LT(record, model.recordCount());
    QMenu* menu = window->tripsPage().contextMenuFor(model.displayRowOf(record));
    ASSERT_NE(menu, nullptr);
    QStringList cars;
    for (const QAction* action : menu->actions().at(1)->menu()->actions())
        cars << action->text();
    const Car& first = window->state().cars.at(0);
    EXPECT_EQ(cars.value(0).toStdString(), std::to_string(first.id) + ". " + first.make + " " + first.model);

    window->corrections().markRecords({record}, false);
    EXPECT_NE(readBytes(dataFile), original);
    EXPECT_FALSE(model.grid().rows[record].work);
    EXPECT_TRUE(undo.isEnabled());
    EXPECT_NE(summary(), before);

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(readBytes(dataFile), original);
    EXPECT_TRUE(model.grid().rows[record].work);
    EXPECT_FALSE(undo.isEnabled());
    EXPECT_EQ(summary(), before);
    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
}

}  // namespace
}  // namespace kilvar::test
