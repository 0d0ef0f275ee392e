// The whole road in the main window: Synchronize against a generated logger, the trips grid filled
// by Run, the addresses arriving from a local geocoding service, and the data file rewritten.
#include "common/ui/ProgressWindow.h"
#include "common/AppDataFolder.h"
#include "common/CoordinateText.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/WelcomePage.h"
#include "sync/DataFile.h"
#include "sync/DownloadManager.h"
#include "tests/ui/GeneratedLogger.h"
#include "tests/ui/UiFixture.h"
#include "tests/views/GeocoderProcess.h"
#include "views/Geocoder.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"

#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <fstream>

namespace kilvar::test {
namespace {

using Col = DetailTripsModel::Column;

// This is the text the grid shows for a point: latitude and longitude, each formatted by
// formatCoordinate and joined by ", ". Trips show it until their addresses arrive.
QString pointText(const GpsCoordinate& point)
{
    return QString::fromStdString(formatCoordinate(point.latitude) + ", " +
                                  formatCoordinate(point.longitude));
}

class TripsAfterSynchronizeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The data folder is moved into the temporary folder, so preferences and data files
        // written here never touch a real one.
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
        std::filesystem::create_directories(GetAppDataFolder());
        // The preference file points geocoding at the local test service, and it is written before
        // the window is built.
        std::ofstream(GetAppDataFolder() / "kilvar-log.prg", std::ios::binary)
            << "[Geocoding]\r\nHost=" << geocoder.hostText() << "\r\n";
        simLogger().clearFaults();
        expectedTrips = generateLogger(folder / "logger.img", folder / "listing.txt", 24682, 7);
        // More than ten trips are needed so that the checks on hidden and shown rows have enough
        // rows to work with.
        ASSERT_GT(expectedTrips, 10);
        ASSERT_TRUE(simLogger().attach(folder / "logger.img").ok());
        // The window gets the scripted prompter, a NoWaiter so waits return at once, and the
        // test's store, which the test reads directly.
        window = std::make_unique<MainWindow>(
            MainWindow::Options{&prompter, std::make_unique<HotPlugMonitor>(), &waiter, &store});
        window->show();
    }

    void TearDown() override
    {
        // The window goes first, before the logger it may still be using is detached.
        window.reset();
        simLogger().detach();
        unsetenv("XDG_DATA_HOME");
    }

    DetailTripsModel& model() { return window->tripsPage().model(); }
    template <typename Widget> Widget& widget(const char* name) { return widgetNamed<Widget>(*window, name); }
    QWidget* currentPage() { return widget<QTabWidget>("cxPageControl1").currentWidget(); }

    QString cell(int displayRow, int column) { return model().index(displayRow, column).data().toString(); }

    // The Start Address cells by store index (records are in store order after Run).
    QStringList startCellsByStoreIndex()
    {
        QStringList cells;
        for (std::size_t record = 0; record < model().recordCount(); ++record)
            cells << cell(model().displayRowOf(record), Col::StartAddressColumn);
        return cells;
    }

    TempFolder folder;
    GeocoderProcess geocoder;
    NoWaiter waiter;
    ScriptedPrompter prompter;
    DownloadManager store;
    std::unique_ptr<MainWindow> window;
    int expectedTrips = 0;
};

TEST_F(TripsAfterSynchronizeTest, ListsTheTripsNewestFirstWithCoordinatesUntilTheirAddressesArrive)
{
    // The grid as it stands when the first found address reaches it, in the middle of the refresh.
    QStringList startCellsAtFirstAddress;
    bool refreshWindowShown = false;
    // Only the first dataChanged is recorded, since later ones find the list filled. Passing
    // window.get() as context ends the connection with the window.
    QObject::connect(&model(), &QAbstractItemModel::dataChanged, window.get(), [&] {
        if (startCellsAtFirstAddress.isEmpty()) {
            startCellsAtFirstAddress = startCellsByStoreIndex();
            refreshWindowShown = window->progressWindow().isVisible();
        }
    });

    QTest::mouseClick(&widget<QPushButton>("SynchronizeButton"), Qt::LeftButton);

    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
    const std::vector<Trip> trips = store.snapshot();
    ASSERT_EQ(trips.size(), static_cast<std::size_t>(expectedTrips));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(currentPage()->objectName(), QStringLiteral("MapTab"));
    EXPECT_TRUE(widget<QAction>("dxBarButtonRun").isEnabled());
    EXPECT_FALSE(window->progressWindow().isVisible());

    // During the refresh: the first trip's found address, coordinates in every other listed trip.
    EXPECT_TRUE(refreshWindowShown);
    ASSERT_EQ(startCellsAtFirstAddress.size(), expectedTrips);
    bool firstAddressSeen = false;
    for (std::size_t i = 0; i < trips.size(); ++i) {
        SCOPED_TRACE("store index " + std::to_string(i));
        // Hidden trips show Private. The first other trip in store order already has its address,
        // and every later one still shows its first coordinate.
        if (trips[i].tripType == PersonalHidden) {
            EXPECT_EQ(startCellsAtFirstAddress[static_cast<qsizetype>(i)], QStringLiteral("Private"));
        } else if (!firstAddressSeen) {
            firstAddressSeen = true;
            EXPECT_EQ(startCellsAtFirstAddress[static_cast<qsizetype>(i)],
                      QString::fromStdString(trips[i].startAddress));
        } else {
            EXPECT_EQ(startCellsAtFirstAddress[static_cast<qsizetype>(i)],
                      pointText(trips[i].coordinates.front()));
        }
    }

    // After it: newest trip on top, found addresses, nothing for the hidden trips.
    ASSERT_EQ(model().rowCount(), expectedTrips);
    int hiddenRows = 0;
    for (int row = 0; row < expectedTrips; ++row) {
        SCOPED_TRACE("display row " + std::to_string(row));
        // Row 0 holds the highest number, so the newest trip is on top.
        EXPECT_EQ(cell(row, Col::NumberColumn), QString::number(expectedTrips - row));
        const Trip& trip = trips[model().recordAt(row)];
        ASSERT_EQ(trip.id, expectedTrips - row);
        if (trip.tripType == PersonalHidden) {
            ++hiddenRows;
            EXPECT_EQ(cell(row, Col::StartAddressColumn), QStringLiteral("Private"));
            EXPECT_EQ(cell(row, Col::EndAddressColumn), QStringLiteral("Private"));
            EXPECT_EQ(model().mapLinkAt(row), QString());
            continue;
        }
        EXPECT_FALSE(trip.startAddress.empty());
        EXPECT_FALSE(trip.endAddress.empty());
        EXPECT_EQ(cell(row, Col::StartAddressColumn), QString::fromStdString(trip.startAddress));
        EXPECT_EQ(cell(row, Col::EndAddressColumn), QString::fromStdString(trip.endAddress));
        EXPECT_TRUE(model().mapLinkAt(row).startsWith(QStringLiteral("https://maps.google.com/maps?saddr=")));
    }
    EXPECT_GT(hiddenRows, 0) << "the generated week holds trips with their places withheld";
    // Each shown trip asks the geocoder twice, for start and end; hidden trips ask nothing.
    EXPECT_EQ(geocoder.requestLines().size(), 2 * static_cast<std::size_t>(expectedTrips - hiddenRows));

    // The addresses went to the data file the trips came from.
    const LoadedTrips stored = readDataFile(GetAppDataFolder() / "24682.dat");
    ASSERT_EQ(stored.trips.size(), trips.size());
    for (std::size_t i = 0; i < trips.size(); ++i) {
        EXPECT_EQ(stored.trips[i].startAddress, trips[i].startAddress);
        EXPECT_EQ(stored.trips[i].endAddress, trips[i].endAddress);
    }
}

TEST_F(TripsAfterSynchronizeTest, RunOnAnEmptyStoreSaysSoAndViewTripsWaitsForTrips)
{
    // With no trips, Run only says so and stays enabled; View Trips asks for a synchronization and
    // stays on the welcome page.
    widget<QAction>("dxBarButtonRun").trigger();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("No records were found on device.")});
    EXPECT_TRUE(widget<QAction>("dxBarButtonRun").isEnabled());

    prompter.clear();
    widget<QPushButton>("ViewTripsButton").click();
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("There are no trips uploaded into the software. "
                                                           "Please Synchronize first to download data.")});
    EXPECT_EQ(currentPage()->objectName(), QStringLiteral("WelcomeTab"));
}

}  // namespace
}  // namespace kilvar::test
