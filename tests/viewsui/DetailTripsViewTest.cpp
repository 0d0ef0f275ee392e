/*
 * Runs DetailTripsView through the TripsPage fixture. Run refreshes missing addresses while
 * showing a progress window, writes them to the data file and fills the grid. The Range button and
 * the date pickers decide which trips are listed. Lookups are injected with setAddressLookup; the
 * callbacks call onWindowThread to read widgets, click or record cell texts while a lookup is
 * under way. The cases cover cancel and resume, a data file that is held or cannot be written,
 * address services that fail or are badly set, a second start while one runs, and the filter
 * passed on through gridFiltered.
 */
#include "views/ui/DetailTripsView.h"

#include "sync/DataFile.h"
#include "tests/viewsui/TripsPageFixture.h"
#include "tests/views/GeocoderProcess.h"
#include "views/MapLinks.h"
#include "views/ui/AddressRefreshWindow.h"
#include "views/ui/MapArea.h"
#include "views/ui/RangeDatePicker.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <map>
#include <optional>

namespace kilvar {
namespace {

using test::at;
using test::numberedTrip;
using Col = DetailTripsModel::Column;

std::int32_t tripOfPoint(const GpsCoordinate& point)
{
    // Start points are read as lying at latitude 10 plus the trip number and end points at 20 plus
    // it: 11.0 gives trip 1, 23.0 gives trip 3.
    return static_cast<std::int32_t>(point.latitude) - (point.latitude >= 20 ? 20 : 10);
}

std::string addressOf(const GpsCoordinate& point)
{
    // So a lookup answers "Start 1" for latitude 11.0 and "End 3" for 23.0.
    return (point.latitude >= 20 ? "End " : "Start ") + std::to_string(tripOfPoint(point));
}

class DetailTripsViewTest : public test::TripsPage {
protected:
    std::vector<std::string> storedAddresses()
    {
        std::vector<std::string> addresses;
        for (const Trip& trip : readDataFile(folder / "12345.dat").trips)
            addresses.push_back(trip.startAddress + "|" + trip.endAddress);
        return addresses;
    }

    // Counted inside lookup callbacks that hand widget work to the window thread, hence atomic.
    std::atomic<int> lookups{0};
};

TEST_F(DetailTripsViewTest, RunShowsCoordinatesDuringTheRefreshAndAddressesAfter)
{
    store.append(numberedTrip(1, Work));
    // Trip 2 has hidden places: it gets no lookups, shows Private in its cells and has no map
    // link.
    store.append(numberedTrip(2, PersonalHidden));
    store.append(numberedTrip(3, Personal));
    storeInDataFile();
    std::map<std::int32_t, QString> startCellDuringLookup;
    QStringList counter;
    // Each lookup records, on the window thread, the start cell and the progress counter as they
    // stand during that lookup.
    view.setAddressLookup([&](const GpsCoordinate& point) {
        ++lookups;
        const std::int32_t id = tripOfPoint(point);
        onWindowThread([&, id] {
            if (point.latitude < 20)
                startCellDuringLookup[id] = cellOf(static_cast<std::size_t>(id - 1), Col::StartAddressColumn);
            counter << progress.counter();
            EXPECT_TRUE(progress.isVisible());
            EXPECT_EQ(progress.task(), "Updating Addresses...");
        });
        return addressOf(point);
    });

    view.run();

    // During the refresh the grid still shows coordinates where no address is known yet.
    EXPECT_EQ(startCellDuringLookup[1], "11.000000, -100.500000");
    EXPECT_EQ(startCellDuringLookup[3], "13.000000, -100.500000");
    // The counter goes by trip: trip 1's start and end lookups both show 1 of 3, trip 2 is
    // skipped, and trip 3's two lookups show 3 of 3, four in all.
    EXPECT_EQ(counter, (QStringList{"1 of 3", "1 of 3", "3 of 3", "3 of 3"}));
    EXPECT_EQ(lookups, 4);
    // Grid ran at the end: addresses as found, highest number on top, nothing for the hidden trip.
    ASSERT_EQ(model().rowCount(), 3);
    EXPECT_EQ(model().index(0, Col::NumberColumn).data().toString(), "3");
    EXPECT_EQ(cellOf(0, Col::StartAddressColumn), "Start 1");
    EXPECT_EQ(cellOf(0, Col::EndAddressColumn), "End 1");
    EXPECT_EQ(cellOf(2, Col::StartAddressColumn), "Start 3");
    EXPECT_EQ(cellOf(1, Col::StartAddressColumn), "Private");
    EXPECT_EQ(cellOf(1, Col::EndAddressColumn), "Private");
    EXPECT_EQ(model().mapLinkAt(1), "");
    EXPECT_EQ(model().mapLinkAt(2).toStdString(),
              buildMapLink(numberedTrip(1).coordinates, "http://maps.test"));

    // The hidden trip keeps empty addresses in the file.
    EXPECT_EQ(storedAddresses(), (std::vector<std::string>{"Start 1|End 1", "|", "Start 3|End 3"}));
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.counter(), "");
    // Run is disabled for the refresh and enabled again afterwards.
    EXPECT_EQ(runEnabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(mainWindowShown, 1);
    EXPECT_EQ(tripsPageShown, 1);
    EXPECT_FALSE(view.addressRefreshRunning());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Run's range: first trip's start day to the day after the last trip's end, both unchecked.
    EXPECT_EQ(pageWidget<RangeDatePicker>("StartDateRangeFromTop").value(), (DatePicker{at(3, 5, 0), false}));
    EXPECT_EQ(pageWidget<RangeDatePicker>("EndDateRangeFromTop").value(), (DatePicker{at(3, 8, 0), false}));
}

// Cancel closes the connection of a lookup that waits on a service trickling its reply (the one of
// the preferences file): the refresh ends there, before the first trip is finished, not once its
// lookups have run out of time, and writes nothing.
TEST_F(DetailTripsViewTest, CancelEndsALookupAtATricklingService)
{
    for (std::int32_t id = 1; id <= 2; ++id)
        store.append(numberedTrip(id));
    storeInDataFile();
    // The bytes before the run, to show that cancelling wrote nothing.
    const std::string loaded = test::readBytes(dataFile);
    test::GeocoderProcess server("trickle");
    test::TempFolder dataHome;
    std::filesystem::create_directories(dataHome / "Kilvar");
    // A preferences file under XDG_DATA_HOME points the window's own lookups at the trickling
    // server.
    test::writeBytes(dataHome / "Kilvar" / "kilvar-log.prg", "[Geocoding]\r\nHost=" + server.hostText() + "\r\n");
    const char* previous = std::getenv("XDG_DATA_HOME");
    // The previous value is saved and is put back before any assertion, so a failing ASSERT cannot
    // leave it changed for later tests.
    const std::optional<std::string> savedHome = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_DATA_HOME", dataHome.path().c_str(), 1);
    QTimer cancelOnceAsked;
    // Polls every 20 ms and clicks Cancel as soon as the server has seen a request, that is, while
    // the first lookup is still waiting.
    QObject::connect(&cancelOnceAsked, &QTimer::timeout, [&] {
        if (!server.requestLines().empty()) {
            cancelOnceAsked.stop();
            QTest::mouseClick(&cancelButton(), Qt::LeftButton);
        }
    });
    cancelOnceAsked.start(20);

    view.run();

    if (savedHome)
        ::setenv("XDG_DATA_HOME", savedHome->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ASSERT_FALSE(prompter.messages.isEmpty());
    EXPECT_EQ(prompter.messages.first(),
              "Address Refresh was canceled at trip 0. You can resume by pressing the Address Button.");
    // Only one request reached the server, and the data file is unchanged.
    EXPECT_EQ(server.requestLines().size(), 1u);
    EXPECT_EQ(test::readBytes(dataFile), loaded);
}

TEST_F(DetailTripsViewTest, RunOnAnEmptyStoreSaysSo)
{
    // With nothing stored there is nothing to refresh: Run says so and the trips page is never
    // shown.
    view.run();
    EXPECT_EQ(prompter.messages, QStringList{"No records were found on device."});
    EXPECT_EQ(runEnabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(mainWindowShown, 1);
    EXPECT_EQ(tripsPageShown, 0);
    EXPECT_FALSE(view.addressRefreshRunning());

    view.viewTrips();
    EXPECT_EQ(prompter.messages.last(),
              "There are no trips uploaded into the software. Please Synchronize first to download data.");
}

// Cancel takes its click while a lookup is under way; the refresh notices it at the next trip,
// writes nothing, and the Addresses button later finishes the rest and writes the file.
TEST_F(DetailTripsViewTest, CancelledRefreshResumesWithAddresses)
{
    for (std::int32_t id = 1; id <= 3; ++id)
        store.append(numberedTrip(id));
    storeInDataFile();
    const std::string loaded = test::readBytes(folder / "12345.dat");
    view.setAddressLookup([&](const GpsCoordinate& point) {
        ++lookups;
        // The third lookup is trip 2's start; the click lands there, trip 2's end lookup still
        // runs (four in all), and the refresh stops before trip 3.
        if (lookups == 3)
            onWindowThread([&] { QTest::mouseClick(&cancelButton(), Qt::LeftButton); });
        return addressOf(point);
    });

    view.run();

    // One message says where the refresh stopped and how to resume.
    EXPECT_EQ(prompter.messages,
              QStringList{
                  "Address Refresh was canceled at trip 2. You can resume by pressing the Address Button."});
    EXPECT_EQ(lookups, 4);
    EXPECT_EQ(test::readBytes(folder / "12345.dat"), loaded);
    // cellOf takes a store record: record 1 is trip 2, whose end was found, and record 2 is trip
    // 3, never looked up.
    EXPECT_EQ(cellOf(1, Col::EndAddressColumn), "End 2");
    EXPECT_EQ(cellOf(2, Col::StartAddressColumn), "");  // Grid shows no coordinates
    EXPECT_EQ(runEnabled, (std::vector<bool>{false, true}));

    bool hourglass = false;
    bool buttonDisabled = false;
    view.setAddressLookup([&](const GpsCoordinate& point) {
        ++lookups;
        // Read on the window thread while the Addresses lookup runs: the wait cursor and the
        // disabled button.
        onWindowThread([&] {
            hourglass = QGuiApplication::overrideCursor() != nullptr &&
                        QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            buttonDisabled = !pageWidget<QPushButton>("RefreshGridAddressButton").isEnabled();
        });
        return addressOf(point);
    });
    page.show();
    QSignalSpy outcome(&view, &DetailTripsView::outcome);
    QTest::mouseClick(&pageWidget<QPushButton>("RefreshGridAddressButton"), Qt::LeftButton);

    // Only trip 3's start and end are looked up, which brings the count from 4 to 6.
    EXPECT_EQ(lookups, 6);
    ASSERT_EQ(outcome.size(), 1);
    EXPECT_EQ(
        outcome[0][0].toString(),
        QStringLiteral("Addresses: 2 found; written to %1.").arg(QString::fromStdString(dataFile.string())));
    EXPECT_TRUE(hourglass);
    EXPECT_TRUE(buttonDisabled);
    EXPECT_TRUE(pageWidget<QPushButton>("RefreshGridAddressButton").isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(cellOf(2, Col::StartAddressColumn), "Start 3");
    EXPECT_EQ(storedAddresses(),
              (std::vector<std::string>{"Start 1|End 1", "Start 2|End 2", "Start 3|End 3"}));
    EXPECT_EQ(prompter.messages.size(), 1);

    // Nothing left to look up: the status line says so, and nothing else is told.
    QTest::mouseClick(&pageWidget<QPushButton>("RefreshGridAddressButton"), Qt::LeftButton);
    EXPECT_EQ(lookups, 6);
    ASSERT_EQ(outcome.size(), 2);
    EXPECT_EQ(outcome[1][0].toString(),
              QStringLiteral("Addresses: no address was missing; nothing was looked up."));
    EXPECT_EQ(prompter.messages.size(), 1);
}

// Another Kilvar program holds the data file: the refresh waits a moment, then says so, and the
// addresses stay on screen for the next refresh to write.
TEST_F(DetailTripsViewTest, AWriteBackThatFindsTheFileInUseSaysSo)
{
    store.append(numberedTrip(1));
    storeInDataFile();
    const std::string loaded = test::readBytes(folder / "12345.dat");
    // A second holder of the lock on the data file makes the write-back fail.
    const DataFileLock other = DataFileLock::acquire(folder / "12345.dat", DataFileLock::Missing::fail);
    ASSERT_TRUE(other.held());
    view.setAddressLookup([&](const GpsCoordinate& point) { return addressOf(point); });

    view.run();

    // The in-use text is joined with the advice to press Addresses again, and the found address
    // stays in the grid.
    EXPECT_EQ(prompter.messages,
              QStringList{QString::fromStdString(dataFileInUseText(folder / "12345.dat")) +
                          " The addresses found are shown; press Addresses to write them to the data file "
                          "again."});
    EXPECT_EQ(test::readBytes(folder / "12345.dat"), loaded);
    EXPECT_EQ(cellOf(0, Col::StartAddressColumn), "Start 1");
}

// A data file that cannot be replaced is reported before the first lookup, alone.
TEST_F(DetailTripsViewTest, AFileThatCannotBeWrittenIsReportedBeforeTheFirstLookup)
{
    store.append(numberedTrip(1));
    storeInDataFile();
    // A path below the data file, as though it were a folder, cannot be written; the refresh
    // reports this with no lookup at all.
    const std::filesystem::path unwritable = folder / "12345.dat" / "12345.dat";
    dataFile = unwritable;
    view.setAddressLookup([&](const GpsCoordinate& point) {
        ++lookups;
        return addressOf(point);
    });

    view.run();

    EXPECT_EQ(lookups, 0);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].startsWith(
        QString::fromStdString("The data file " + unwritable.string() + " cannot be written")))
        << prompter.messages[0].toStdString();
    // The advice to press Addresses is left out, since nothing was found to show.
    EXPECT_FALSE(prompter.messages[0].contains("press Addresses to write them"));
}

// The window's own lookups: a refused connection ends the refresh with the host and the cause; a
// host setting that cannot be a host is told before any lookup. The trips stay as they were.
TEST_F(DetailTripsViewTest, AFailedServiceIsNamedWithItsHostAndCause)
{
    const QString advice =
        QStringLiteral(". Check the network connection, that the address service runs and that "
                       "its host setting is right, then refresh the addresses again.");
    const QString correct =
        QStringLiteral(". Correct the Host setting of the address service, then refresh the "
                       "addresses again.");
    // Port 1 is refused on connect; ":8080" has no host and 99999 is above 65535, so both are
    // turned down before any lookup.
    const struct {
        const char* host;
        QString message;
    } cases[] = {
        // Port 1 on the loopback: nothing listens there.
        {"127.0.0.1:1", "Addresses could not be looked up: connection to 127.0.0.1:1 refused" + advice},
        {":8080",
         "Addresses could not be looked up: the address service host \":8080\" is not a host name with an "
         "optional port from 1 to 65535" +
             correct},
        {"localhost:99999",
         "Addresses could not be looked up: the address service host \"localhost:99999\" is not a host name "
         "with an optional port from 1 to 65535" +
             correct},
    };
    store.append(numberedTrip(1));
    storeInDataFile();
    const std::string loaded = test::readBytes(folder / "12345.dat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        prompter.messages.clear();
        // No lookup is injected here, so the window's own service is used with the parsed host.
        view.addressRefresh().host = GeocodeHost::parse(c.host);

        view.run();

        EXPECT_EQ(prompter.messages, QStringList{c.message});
        EXPECT_EQ(test::readBytes(folder / "12345.dat"), loaded);
    }
}

TEST_F(DetailTripsViewTest, SecondStartWhileRunningDoesNothing)
{
    store.append(numberedTrip(1));
    bool secondStarted = true;
    view.setAddressLookup([&](const GpsCoordinate& point) {
        // While the first refresh runs, the lookup tries a second start on the window thread,
        // which must be refused.
        onWindowThread([&] { secondStarted = view.startAddressRefresh(); });
        return addressOf(point);
    });
    EXPECT_TRUE(view.startAddressRefresh());
    EXPECT_TRUE(view.addressRefreshRunning());
    // Runs the progress window modally until the first refresh has ended.
    progress.showModal();
    EXPECT_FALSE(secondStarted);
    EXPECT_FALSE(view.addressRefreshRunning());
}

TEST_F(DetailTripsViewTest, GridWithWorkUntickedListsOnlyPersonalTrips)
{
    store.append(numberedTrip(1, Work));
    store.append(numberedTrip(2, Personal));
    store.append(numberedTrip(3, PersonalHidden));
    store.append(numberedTrip(4, Work));
    page.show();
    // With Work unticked the Range button lists only trips 2 and 3, highest first.
    pageWidget<QCheckBox>("ShowWorkGridMapMiles").setChecked(false);
    std::optional<TripFilter> passedOn;
    QObject::connect(&view, &DetailTripsView::gridFiltered,
                     [&passedOn](const TripFilter& filter) { passedOn = filter; });
    QTest::mouseClick(&pageWidget<QPushButton>("RefreshGridRangeButton"), Qt::LeftButton);

    ASSERT_EQ(model().rowCount(), 2);
    EXPECT_EQ(model().index(0, Col::NumberColumn).data().toString(), "3");
    EXPECT_EQ(model().index(1, Col::NumberColumn).data().toString(), "2");
    // No address has been looked up for trip 2, which is record 1.
    EXPECT_EQ(cellOf(1, Col::StartAddressColumn), "");
    ASSERT_TRUE(passedOn.has_value()) << "the report settings follow Grid";
    EXPECT_FALSE(passedOn->work);
    EXPECT_TRUE(passedOn->personal);
    EXPECT_TRUE(pageWidget<QPushButton>("RefreshGridRangeButton").isEnabled());
}

TEST_F(DetailTripsViewTest, StartPickerKeepsATripStartingThatDayInLocalTime)
{
    Trip late = numberedTrip(1);
    late.startTime = at(3, 9, 23, 30);
    late.endTime = at(3, 10, 1);
    Trip earlier = numberedTrip(2);
    earlier.startTime = at(3, 9, 22, 0);
    earlier.endTime = at(3, 9, 22, 50);
    store.append(late);
    store.append(earlier);
    // With this offset the local times here come out one hour after the stored ones: trip 1's
    // start at 23:30 on the 9th becomes 00:30 on the 10th and is kept, while trip 2's start at
    // 22:00 becomes 23:00 on the 9th and falls before the picked day.
    gmtOffsetIndex = 13;
    pageWidget<RangeDatePicker>("StartDateRangeFromTop").setValue({at(3, 10, 0), true});
    std::optional<TripFilter> passedOn;
    QObject::connect(&view, &DetailTripsView::gridFiltered,
                     [&passedOn](const TripFilter& filter) { passedOn = filter; });
    view.refreshGrid();

    ASSERT_EQ(model().rowCount(), 1);
    EXPECT_EQ(model().grid().rows[0].id, 1);
    const std::optional<DateRange> times = model().grid().localTimes(0, store.snapshot());
    ASSERT_TRUE(times.has_value());
    EXPECT_NEAR(times->start, at(3, 10, 0, 30), 1e-9);
    ASSERT_TRUE(passedOn.has_value());
    EXPECT_EQ(passedOn->gmtOffsetIndex, 13);
    // The filter passed on carries the offset and the picker value just as they were set.
    EXPECT_EQ(passedOn->start, (DatePicker{at(3, 10, 0), true}));
}

TEST_F(DetailTripsViewTest, ClosingTheEndCalendarBeforeTheStartMovesTheStart)
{
    auto& start = pageWidget<RangeDatePicker>("StartDateRangeFromTop");
    auto& end = pageWidget<RangeDatePicker>("EndDateRangeFromTop");
    start.setValue({at(5, 7, 0), true});
    end.setValue({at(5, 5, 0), false});
    // The end day, the 5th, is before the start, the 7th, so closing the end calendar moves the
    // start to the 4th, still ticked.
    emit end.calendarClosed();
    EXPECT_EQ(start.value(), (DatePicker{at(5, 4, 0), true}));
    // Closing the start calendar while the start is already before the end leaves the end as it
    // was.
    emit start.calendarClosed();
    EXPECT_EQ(end.value(), (DatePicker{at(5, 5, 0), false}));
}

TEST_F(DetailTripsViewTest, ViewTripsSwitchesToThePageOnceTripsAreListed)
{
    store.append(numberedTrip(1));
    // Once a refresh has listed a trip, viewTrips switches to the page without a message.
    view.refreshGrid();
    view.viewTrips();
    EXPECT_EQ(tripsPageShown, 1);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

}  // namespace
}  // namespace kilvar
