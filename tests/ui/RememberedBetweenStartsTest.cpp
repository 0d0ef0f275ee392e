// What the main window keeps in its files: the preferences and the window's layout between starts,
// the device profile and the trip comments of a logger across synchronizations, and the CSV export
// of the listed trips.
#include "device/ui/MainState.h"
#include "common/AppDataFolder.h"
#include "device/ui/CarSettingsPanel.h"
#include "reports/ui/ReportSettingsPanel.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/PreferenceFiles.h"
#include "shell/ui/WelcomePage.h"
#include "sync/DownloadManager.h"
#include "tests/support/Widgets.h"
#include "tests/ui/GeneratedLogger.h"
#include "tests/ui/UiFixture.h"
#include "views/CsvExport.h"
#include "views/ui/CommentDialog.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"
#include "views/ui/DetailTripsView.h"
#include "views/ui/EditTripOptionsDialog.h"
#include "views/ui/TripComments.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace kilvar::test {
namespace {

using Col = DetailTripsModel::Column;

class RememberedBetweenStartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before anything asks for GetAppDataFolder. The preference file, the per-logger
        // profiles and the comment files that appData() names then all resolve inside this test's
        // own folder.
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        std::filesystem::create_directories(GetAppDataFolder());
        // The simulated logger is reached through a function rather than a fixture member, so
        // faults left on it are cleared before a new image is attached.
        simLogger().clearFaults();
        // Returns the number of trips written into the image. The 13579 passed here reappears as
        // the base name of the per-logger files 13579.cmf and 13579.cfg that the tests read and
        // write.
        expectedTrips = generateLogger(folder / "logger.img", folder / "listing.txt", 13579, 7);
        // More than three trips, so there is a store index 1 to comment on and enough rows to
        // count in the CSV.
        ASSERT_GT(expectedTrips, 3);
        ASSERT_TRUE(simLogger().attach(folder / "logger.img").ok());
        start();
    }

    void TearDown() override
    {
        // The window is destroyed first, so it is gone before the logger it used is detached and
        // the environment variable is removed.
        window.reset();
        simLogger().detach();
        unsetenv("XDG_DATA_HOME");
    }

    // A new program start; the window before it is gone without closing.
    void start()
    {
        // The old window's destructor runs before the new window reads the files. A test that
        // wants its settings carried to the next start calls close() first, because only close()
        // is shown saving them.
        window.reset();
        // The options point at fixture members. The prompter, waiter and store therefore keep
        // their state across restarts, while each window gets its own HotPlugMonitor.
        window = std::make_unique<MainWindow>(
            MainWindow::Options{&prompter, std::make_unique<HotPlugMonitor>(), &waiter, &store});
        // No geocoding service here: the address refresh after a download stops at its first lookup.
        window->tripsView().setAddressLookup([](const GpsCoordinate&) { return std::string("ERROR"); });
        // Shown so that visibility checks and the saved and restored geometry apply to a real
        // top-level window.
        window->show();
    }

    void synchronize()
    {
        // The count is checked straight after the click with no event loop in between. The
        // download must therefore have put every generated trip into the store by the time the
        // click returns.
        QTest::mouseClick(&widgetNamed<QPushButton>(*window, "SynchronizeButton"), Qt::LeftButton);
        ASSERT_EQ(store.count(), static_cast<std::size_t>(expectedTrips));
    }

    // Answers the next comment dialog with this text.
    void answerComment(const QString& text)
    {
        // Call this before the call that opens the dialog. The zero-delay timer fires only once
        // the modal dialog's event loop is running, so it fills memo_ and presses OK from inside
        // that loop. The text is captured by value because the caller's QString may be gone by
        // then. The dialog is captured by reference because the window owns it and outlives the
        // call.
        CommentDialog& dialog = window->commentDialog();
        QTimer::singleShot(0, &dialog, [&dialog, text] {
            dialog.memo_->setPlainText(text);
            dialog.okButton_->click();
        });
    }

    DetailTripsPage& page() { return window->tripsPage(); }
    template <typename Widget> Widget& pageWidget(const char* name) { return widgetNamed<Widget>(page(), name); }
    QCheckBox* reportBox(const char* name)
    {
        // Looks the box up by object name anywhere under the report panel.
        return window->reportPanel().findChild<QCheckBox*>(QString::fromLatin1(name));
    }
    // Resolved at each call, so it follows the XDG_DATA_HOME that SetUp set.
    std::filesystem::path appData(const char* name) const { return GetAppDataFolder() / name; }

    // Declared first and so destroyed last, after the store and window that keep files in it.
    TempFolder folder;
    NoWaiter waiter;
    ScriptedPrompter prompter;
    // Owned by the fixture, so a second synchronize or a restarted window works with the same
    // store of trips.
    DownloadManager store;
    std::unique_ptr<MainWindow> window;
    // Compared with store.count() after each synchronize and with the number of CSV lines.
    int expectedTrips = 0;
};

TEST_F(RememberedBetweenStartsTest, FirstStartHasTheDefaultsAndTheSecondBothReportsTicked)
{
    const MainState& state = window->state();
    EXPECT_EQ(state.GMTOffsetGrid, 4);
    EXPECT_EQ(state.GMTOffsetReport, 4);
    EXPECT_FALSE(state.noPersonal);
    EXPECT_TRUE(page().showsPersonal());
    EXPECT_TRUE(page().showsWork());
    // The first start holds default-constructed report options, yet the second start finds both
    // summary and detail ticked; the close in between is what sets them.
    EXPECT_EQ(window->preferences().reportOptions(), ReportOptions{});

    // Changed directly in the state; it reaches the next start only because close() saves it.
    window->state().GMTOffsetGrid = 14;
    ASSERT_TRUE(window->close());
    start();
    EXPECT_EQ(window->state().GMTOffsetGrid, 14);
    EXPECT_TRUE(window->preferences().reportOptions().summaryReport);
    EXPECT_TRUE(window->preferences().reportOptions().detailReport);
    EXPECT_TRUE(reportBox("DetailReport")->isChecked());
    // Neither start prompted, unlike the out-of-range case in the next test.
    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
}

// A time zone far off in the preferences showed UTC times, an empty list, and was saved back as -1.
TEST_F(RememberedBetweenStartsTest, ATimeZoneOutOfRangeStartsAtTheDefaultIsNamedOnceAndIsCorrected)
{
    // An ini-style [MapView] section with CRLF line ends and a GMTOffset far outside the accepted
    // values.
    test::writeBytes(appData("kilvar-log.prg"), "[MapView]\r\nGMTOffset=99999\r\n");
    start();
    EXPECT_EQ(window->state().GMTOffsetGrid, 4);
    // One message names the section, the key, the bad value, the default used instead and the
    // file's full path.
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(
        prompter.texts().front().contains(QStringLiteral("[MapView] GMTOffset=99999: 4 (GMT -8 hours)")));
    EXPECT_TRUE(
        prompter.texts().front().contains(QString::fromStdString(appData("kilvar-log.prg").string())));

    ASSERT_TRUE(window->close());
    // Closing writes the corrected 4 back under the same section, replacing 99999.
    EXPECT_NE(test::readBytes(appData("kilvar-log.prg")).find("[MapView]\r\nGMTOffset=4\r\n"),
              std::string::npos);
    start();
    // The prompter survives the restart, so a count still at 1 means the second start, reading the
    // corrected file, said nothing.
    EXPECT_EQ(prompter.texts().size(), 1) << "said once";
}

TEST_F(RememberedBetweenStartsTest, WindowComesBackAsItWasLeft)
{
    // A geometry on screen is saved on close and comes back exactly.
    window->setGeometry(20, 30, 770, 560);
    ASSERT_TRUE(window->close());
    start();
    EXPECT_EQ(window->geometry(), QRect(20, 30, 770, 560));

    // A place no screen shows any more is not taken.
    window->setGeometry(20000, 40, 1000, 640);
    ASSERT_TRUE(window->close());
    start();
    // Only checks that the off-screen x of 20000 was not taken, not where the window went instead.
    EXPECT_LT(window->geometry().left(), 20000);
}

TEST_F(RememberedBetweenStartsTest, SynchronizeLoadsTheLoggersProfileAndComments)
{
    // The comment file has one line per trip, each a record number and the text after the first
    // comma; record 2 has an empty comment.
    test::writeBytes(appData("13579.cmf"), "1,first trip\r\n2,\r\n");
    // The profile sets a car line, a grid GMTOffset of 12 with Work=0 under [MapView], and report
    // options with their own GMTOffset of 14 under [PrintReport].
    test::writeBytes(appData("13579.cfg"),
                     "[Car]\r\nCar_0=1. OLD_5_Km\r\nCarCnt=1\r\n[MapView]\r\nGMTOffset=12\r\nWork=0\r\n"
                     "[PrintReport]\r\nDetail=1\r\nSI=1\r\nPrintReport=1\r\nGMTOffset=14\r\n");
    synchronize();
    // Store index 0 gets record 1's comment, so the file's record numbers count from 1.
    EXPECT_EQ(store.fetch(0)->comment, "first trip");
    EXPECT_EQ(window->state().GMTOffsetGrid, 12);
    // The trips grid's refresh after the download gives the report the grid's time zone.
    EXPECT_EQ(window->state().GMTOffsetReport, 12);
    // Work=0 in the profile turns off the work trips on the trips page.
    EXPECT_FALSE(page().showsWork());
    EXPECT_TRUE(window->preferences().reportOptions().detailReport);
    // The report panel shows the logger's report options.
    EXPECT_TRUE(reportBox("DetailReport")->isChecked());
    EXPECT_TRUE(reportBox("UseMileEstimation")->isChecked());
    EXPECT_EQ(window->reportPanel().findChild<QComboBox*>(QStringLiteral("ReportMilesKm"))->currentText(),
              QStringLiteral("Km"));
    // With the logger connected its cars are read from it, not from the profile.
    EXPECT_NE(window->state().reportCarEndMiles.at(0).car, "1. OLD");
    // A synchronize with trips enables both CSV export and comment editing.
    EXPECT_TRUE(pageWidget<QPushButton>("SaveToCSVSpeedButton").isEnabled());
    EXPECT_TRUE(pageWidget<QPushButton>("AddEditCommentButton").isEnabled());
}

TEST_F(RememberedBetweenStartsTest, CommentsSurviveTheNextSynchronizeAndAreSavedOnClose)
{
    synchronize();
    // Maps store index 1 to the grid record that the comment editor takes.
    const std::size_t record = *page().model().grid().recordOfStoreIndex(1);
    answerComment(QStringLiteral("client, then depot"));
    window->comments().editRecord(record);
    EXPECT_EQ(store.fetch(1)->comment, "client, then depot");
    // Editing writes the comment file at once, one line per trip: store index 1 is record 2. The
    // comma inside the text is kept, because only the first comma ends the number.
    EXPECT_TRUE(test::readBytes(appData("13579.cmf")).starts_with("1,\r\n2,client, then depot\r\n3,\r\n"));

    // A second download reads the trips again, but the comment stays both in the store and in the
    // grid's comment cell.
    synchronize();
    EXPECT_EQ(store.fetch(1)->comment, "client, then depot");
    EXPECT_EQ(page().model().cellText(*page().model().grid().recordOfStoreIndex(1), Col::CommentColumn),
              "client, then depot");

    // In the profile a car entry joins car, miles and unit with underscores, so this entry becomes
    // "Car_0=1. FORD_48210_Mile".
    window->state().reportCarEndMiles[0] = {"1. FORD", "48210", "Mile"};
    // Removing the comment file shows that close writes it again from memory.
    std::filesystem::remove(appData("13579.cmf"));
    ASSERT_TRUE(window->close());
    EXPECT_TRUE(test::readBytes(appData("13579.cmf")).starts_with("1,\r\n2,client, then depot\r\n"));
    EXPECT_NE(test::readBytes(appData("13579.cfg")).find("Car_0=1. FORD_48210_Mile\r\n"), std::string::npos);
}

TEST_F(RememberedBetweenStartsTest, ASavedCarIsInTheProfileAtOnce)
{
    synchronize();
    // With the profile removed, the row found below can only have come from saving the car.
    std::filesystem::remove(appData("13579.cfg"));
    CarSettingsPanel& cars = window->carSettings();
    cars.addCar();
    cars.enterCar(QStringLiteral("SAAB"), QStringLiteral("9-3"), {}, QStringLiteral("120"));
    cars.saveCar();
    ASSERT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
    // Expects the row for the last car in state: its index after "Car_", then its id, then ".
    // SAAB_0_Mile".
    const std::string row = "Car_" + std::to_string(window->state().cars.size() - 1) + "=" +
                            std::to_string(window->state().cars.back().id) + ". SAAB_0_Mile\r\n";
    EXPECT_NE(test::readBytes(appData("13579.cfg")).find(row), std::string::npos) << row;
}

TEST_F(RememberedBetweenStartsTest, ExportWritesTheListedTrips)
{
    synchronize();
    const QString file = QString::fromStdString((folder / "trips.txt").string());
    // The answer names trips.txt, but the file read below is trips.csv, so the export writes under
    // a .csv suffix.
    prompter.answerSaveFile(file);
    QTest::mouseClick(&pageWidget<QPushButton>("SaveToCSVSpeedButton"), Qt::LeftButton);
    ASSERT_EQ(prompter.calls().size(), 1U) << prompter.texts().join('|').toStdString();
    // The save dialog first proposes the documents folder.
    EXPECT_EQ(prompter.calls()[0].dialog->folder, RecentFolders::documentsFolder());
    const std::string text = test::readBytes(folder / "trips.csv");
    EXPECT_TRUE(text.starts_with(csvHeaderLine));
    // One '\n'-ended line per trip plus the header line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), expectedTrips + 1);
}

TEST_F(RememberedBetweenStartsTest, EditTripsChoosesTheGridsEditColumn)
{
    // Hidden at first start, before any synchronize; click() below still presses it.
    EXPECT_FALSE(pageWidget<QPushButton>("EditTripsButton").isVisible());
    QTableView& table = pageWidget<QTableView>("DetailTripMapTable");
    // Each case pairs a button of the EditTripOptions dialog with whether CarIdEditColumn and
    // DeleteColumn end up hidden. Delete shows only the delete column, Edit Car Id shows only the
    // car id column, and Cancel hides both.
    const std::pair<QPushButton*, std::pair<bool, bool>> cases[] = {
        {window->editTripOptions().deleteTripsButton_, {true, false}},
        {window->editTripOptions().editCarIdButton_, {false, true}},
        {window->editTripOptions().cancelButton_, {true, true}},
    };
    // The cases run in order on the same table, so each choice also undoes the one before. After
    // Edit Car Id, for example, the delete column shown by the first case is hidden again.
    for (const auto& [button, hidden] : cases) {
        // Queued so that it presses the option button inside the dialog that EditTripsButton
        // opens.
        QTimer::singleShot(0, button, [button] { button->click(); });
        pageWidget<QPushButton>("EditTripsButton").click();
        EXPECT_EQ(table.isColumnHidden(Col::CarIdEditColumn), hidden.first) << button->text().toStdString();
        EXPECT_EQ(table.isColumnHidden(Col::DeleteColumn), hidden.second) << button->text().toStdString();
    }
}

}  // namespace
}  // namespace kilvar::test
