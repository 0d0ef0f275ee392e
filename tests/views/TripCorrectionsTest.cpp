#include "views/TripCorrections.h"

#include "sync/DataFile.h"
#include "tests/support/TempFolder.h"
#include "views/AddressRefresh.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

namespace kilvar {
namespace {

using namespace std::chrono_literals;
using test::readBytes;
using test::writeBytes;

class RecordingWaiter final : public Waiter {
public:
    void wait(std::chrono::milliseconds duration) override { waited += duration; }
    std::chrono::milliseconds waited{0};
};

Trip tripAt(std::int32_t id, std::uint32_t tag, std::uint8_t tripType, std::int32_t carId)
{
    Trip trip;
    trip.id = id;
    trip.tripType = tripType;
    trip.carId = carId;
    trip.startTime = *encodeDateTime(2013, 3, 4, 8, 15, 2);
    trip.endTime = *encodeDateTime(2013, 3, 4, 8, 41, 50);
    trip.distance = 12.3;
    trip.startAddress = "1 Main St/ Springfield";
    trip.startPosition = {5, 17, 2, tag};
    trip.endPosition = {5, 19, 1, tag + 1};
    trip.coordinates = {{37.7749, -122.4194}, {37.8044, -122.2711}};
    return trip;
}

Trip marked(Trip trip, std::uint8_t tripType, std::int32_t carId)
{
    trip.tripType = tripType;
    trip.carId = carId;
    return trip;
}

ino_t inodeOf(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class TripCorrectionsTest : public ::testing::Test {
protected:
    // Three trips, and with them what a data file may hold besides: a text in Windows-1252, a LF
    // line end, then a line that is not a trip and a torn last line. None of it may change.
    TripCorrectionsTest()
        : personal(tripAt(1, 10, Personal, 2)), work(tripAt(2, 20, Work, 2)),
          hidden(tripAt(3, 30, PersonalHidden, 1))
    {
        middle = tripLine(work).substr(0, tripLine(work).size() - 2) + "\n";
        tail = "torn,1,2";
        writeBytes(dataFile(), file(personal, hidden));
    }

    std::filesystem::path dataFile() const { return folder / "12345.dat"; }
    std::filesystem::path marksFile() const { return folder / "12345.marks"; }

    // The file with these lines for the first and third trip, the rest as written.
    std::string file(const Trip& first, const Trip& third) const
    {
        Trip windows = first;
        windows.startAddress = "Caf\xE9";
        return tripLine(windows) + middle + tripLine(third) + "#not a trip\r" + tail;
    }

    CorrectionResult correct(const Trip& trip, std::optional<std::uint8_t> tripType,
                             std::optional<std::int32_t> carId = std::nullopt)
    {
        const TripCorrection correction{trip.ends(), tripType, carId};
        return correctTrips(dataFile(), std::span(&correction, 1));
    }

    test::TempFolder folder;
    Trip personal;
    Trip work;
    Trip hidden;
    std::string middle;
    std::string tail;
};

// The line keeps every byte but those of its type and car fields, and so does the rest of the file.
TEST_F(TripCorrectionsTest, ChangesTheTypeAndCarFieldsOfTheTripsLinesAlone)
{
    const CorrectionResult result = correct(personal, Work, 7);
    ASSERT_TRUE(result.status) << result.status.message();
    ASSERT_EQ(result.changed.size(), 1u);
    EXPECT_EQ(result.changed[0].before, (TripMarking{Personal, 2}));
    EXPECT_EQ(result.changed[0].after, (TripMarking{Work, 7}));
    EXPECT_EQ(result.changed[0].logged, (TripMarking{Personal, 2}));

    std::string expected = file(personal, hidden);
    ASSERT_EQ(expected.compare(0, 4, "1,0,"), 0);
    expected.replace(0, 5, "1,1,7");
    EXPECT_EQ(readBytes(dataFile()), expected);
    EXPECT_EQ(readBytes(marksFile()), "5,17,2,10,5,19,1,11,0,2\r\n");
    EXPECT_EQ(test::fileCount(folder.path()), 2);
}

// What "Mark as Work", "Mark as Personal" and "Car >" give, from each kind of trip.
TEST_F(TripCorrectionsTest, TypesAndCarsAsAsked)
{
    struct Case {
        const char* name;
        const Trip& trip;
        std::optional<std::uint8_t> tripType;
        std::optional<std::int32_t> carId;
        TripMarking after;
    };
    const Case cases[] = {
        {"personal to work", personal, Work, std::nullopt, {Work, 2}},
        {"work to personal", work, Personal, std::nullopt, {Personal, 2}},
        {"the car alone", work, std::nullopt, 0, {Work, 0}},
        {"type and car", work, Personal, 255, {Personal, 255}},
        {"places withheld to work", hidden, Work, std::nullopt, {Work, 1}},
        // Personal keeps a trip's places withheld: it is PersonalHidden already.
        {"places withheld to personal", hidden, Personal, std::nullopt, {PersonalHidden, 1}},
    };
    const std::string original = readBytes(dataFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dataFile(), original);
        std::filesystem::remove(marksFile());
        const CorrectionResult result = correct(c.trip, c.tripType, c.carId);
        ASSERT_TRUE(result.status) << result.status.message();
        const std::vector<Trip> trips = readDataFile(dataFile()).trips;
        ASSERT_EQ(trips.size(), 3u);
        const Trip& read = trips[static_cast<std::size_t>(c.trip.id - 1)];
        EXPECT_EQ((TripMarking{read.tripType, read.carId}), c.after);
        EXPECT_EQ(result.changed.size(), (TripMarking{c.trip.tripType, c.trip.carId} == c.after ? 0u : 1u));
    }
}

// A trip the logger recorded as PersonalHidden, marked Work, keeps its places withheld: no
// addresses are looked up for it. Marked Personal again, it is PersonalHidden again.
TEST_F(TripCorrectionsTest, PlacesOfAPrivateTripStayWithheldWhenMarkedWork)
{
    ASSERT_TRUE(correct(hidden, Work).status);
    std::vector<Trip> trips = readDataFile(dataFile()).trips;
    ASSERT_EQ(trips[2].tripType, Work);
    EXPECT_FALSE(trips[2].isHidden()) << "the data file alone does not know";
    applyTripMarks(TripMarks::load(marksFile()), trips);
    EXPECT_TRUE(trips[2].isWork());
    EXPECT_TRUE(trips[2].isHidden());
    EXPECT_FALSE(trips[0].isHidden());

    DownloadManager store;
    for (Trip& trip : trips) {
        trip.startAddress.clear();
        trip.placesWithheld = false;
        store.append(trip);
    }
    applyTripMarks(TripMarks::load(marksFile()), store);
    std::vector<GpsCoordinate> asked;
    AddressRefreshSurface surface;
    AddressRefresh refresh(
        store, {},
        [&](const GpsCoordinate& point) {
            asked.push_back(point);
            return std::string("Somewhere");
        },
        realWaiter(), surface);
    refresh.run();
    EXPECT_EQ(asked.size(), 4u) << "the start and end of the first two trips only";
    EXPECT_TRUE(store.fetch(2)->startAddress.empty());

    const CorrectionResult back = correct(hidden, Personal);
    ASSERT_EQ(back.changed.size(), 1u);
    EXPECT_EQ(back.changed[0].after, (TripMarking{PersonalHidden, 1}));
    EXPECT_EQ(readBytes(dataFile()), file(personal, hidden));
    EXPECT_EQ(TripMarks::load(marksFile()).size(), 0u);
}

// The program takes back the last correction by applying its undo: every byte as before, and the
// side file without the trip. Two trips corrected at once come back together.
TEST_F(TripCorrectionsTest, UndoGivesBackTheFileAsItWas)
{
    const std::string original = readBytes(dataFile());
    const std::vector<TripCorrection> corrections{{personal.ends(), Work, 4},
                                                  {hidden.ends(), std::nullopt, 4}};
    const CorrectionResult result = correctTrips(dataFile(), corrections);
    ASSERT_TRUE(result.status) << result.status.message();
    ASSERT_EQ(result.changed.size(), 2u);
    EXPECT_EQ(TripMarks::load(marksFile()).size(), 2u);

    const std::vector<TripCorrection> undo = result.undo();
    const CorrectionResult undone = correctTrips(dataFile(), undo);
    ASSERT_TRUE(undone.status) << undone.status.message();
    EXPECT_EQ(undone.changed.size(), 2u);
    EXPECT_EQ(readBytes(dataFile()), original);
    EXPECT_EQ(readBytes(marksFile()), "");
}

// The store's trips take the correction, so that the grid shows it without loading the file again.
TEST_F(TripCorrectionsTest, StoreTakesTheCorrection)
{
    DownloadManager store;
    for (const Trip& trip : {personal, work, hidden})
        store.append(trip);
    const std::vector<TripCorrection> corrections{{hidden.ends(), Work, 3},
                                                  {work.ends(), Work, std::nullopt}};
    const CorrectionResult result = correctTrips(dataFile(), corrections);
    ASSERT_TRUE(result.status) << result.status.message();
    EXPECT_EQ(applyCorrection(result, store), std::vector<std::size_t>{2});
    EXPECT_EQ(store.fetch(0), personal);
    EXPECT_EQ(store.fetch(1), work);
    const Trip corrected = *store.fetch(2);
    EXPECT_EQ((TripMarking{corrected.tripType, corrected.carId}), (TripMarking{Work, 3}));
    EXPECT_TRUE(corrected.placesWithheld);

    TripMarks marks;
    marks.take(result);
    EXPECT_EQ(marks.correctedFrom(corrected), (TripMarking{PersonalHidden, 1}));
    EXPECT_EQ(marks.correctedFrom(personal), std::nullopt);
}

// The side file remembers what the logger recorded across corrections: a trip corrected twice
// still names the logger's values, and one brought back to them leaves it.
TEST_F(TripCorrectionsTest, SideFileKeepsWhatTheLoggerRecorded)
{
    ASSERT_TRUE(correct(personal, Work).status);
    ASSERT_TRUE(correct(personal, std::nullopt, 9).status);
    EXPECT_EQ(TripMarks::load(marksFile()).logged(personal.ends()), (TripMarking{Personal, 2}));
    EXPECT_EQ(TripMarks::load(marksFile()).correctedFrom(marked(personal, Work, 9)),
              (TripMarking{Personal, 2}));

    const CorrectionResult back = correct(personal, Personal, 2);
    ASSERT_EQ(back.changed.size(), 1u);
    EXPECT_EQ(back.changed[0].before, (TripMarking{Work, 9}));
    EXPECT_EQ(readBytes(marksFile()), "");
}

// A missing side file, or damaged lines in it, lose only what the logger recorded: the correction
// is in the data file, and the good lines are still read.
TEST_F(TripCorrectionsTest, DamagedOrMissingSideFileLosesNoCorrection)
{
    ASSERT_TRUE(correct(work, Personal).status);
    ASSERT_TRUE(correct(hidden, Work).status);
    writeBytes(marksFile(), "5,17,2,20,5,19,1,21,1,2\r\n"
                            "5,17,2,30,5,19,1,31,2\r\n"      // a field short
                            "5,17,2,30,5,19,1,31,2,1,0\r\n"  // one too many
                            "5,17,256,30,5,19,1,31,2,1\r\n"  // a sector out of range
                            "5,17,2,30,5,19,1,31,3,1\r\n"    // no such type
                            "5,17,2,30,5,19,1,-31,2,1\r\n"   // a sign
                            "5,17,2,30,5,19,1,31,2,0x1\r\n"  // not decimal
                            "\r\n"
                            "5,17,2,30,5,19,1,31,2,1");  // the last line without its end
    const TripMarks marks = TripMarks::load(marksFile());
    EXPECT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks.logged(work.ends()), (TripMarking{Work, 2}));
    EXPECT_EQ(marks.logged(hidden.ends()), (TripMarking{PersonalHidden, 1}));

    writeBytes(marksFile(), "garbage");
    EXPECT_EQ(TripMarks::load(marksFile()).size(), 0u);
    std::filesystem::remove(marksFile());
    const std::vector<Trip> trips = readDataFile(dataFile()).trips;
    EXPECT_EQ(trips[1].tripType, Personal);
    EXPECT_EQ(trips[2].tripType, Work);
    // What the trip is now is taken for what the logger recorded.
    const CorrectionResult again = correct(work, std::nullopt, 5);
    ASSERT_EQ(again.changed.size(), 1u);
    EXPECT_EQ(again.changed[0].logged, (TripMarking{Personal, 2}));
}

TEST_F(TripCorrectionsTest, NothingToChangeWritesNothing)
{
    const ino_t before = inodeOf(dataFile());
    const CorrectionResult result = correct(work, Work, 2);
    EXPECT_TRUE(result.status);
    EXPECT_TRUE(result.changed.empty());
    EXPECT_EQ(inodeOf(dataFile()), before);
    EXPECT_FALSE(std::filesystem::exists(marksFile()));
}

// Every failure leaves the data file and the side file as they were, and says why.
TEST_F(TripCorrectionsTest, FailuresChangeNothing)
{
    const std::string original = readBytes(dataFile());
    struct Case {
        const char* name;
        TripCorrection correction;
        std::string message;
    };
    const Case cases[] = {
        {"a trip the file does not hold",
         {tripAt(9, 90, Work, 1).ends(), Personal, std::nullopt},
         "the file no longer holds a trip to correct."},
        {"no such car",
         {work.ends(), std::nullopt, 256},
         "Car 256 is not a car number: they run from 0 to 255."},
        {"no such type",
         {work.ends(), std::uint8_t{3}, std::nullopt},
         "A trip can be corrected to Work, Personal or PersonalHidden only, not to type 3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CorrectionResult result = correctTrips(dataFile(), std::span(&c.correction, 1));
        EXPECT_EQ(result.status.message(), "The trips of " + dataFile().string() +
                                               " could not be corrected: " + c.message +
                                               " Nothing was changed.");
        EXPECT_FALSE(result.busy);
        EXPECT_TRUE(result.changed.empty());
        EXPECT_EQ(readBytes(dataFile()), original);
        EXPECT_FALSE(std::filesystem::exists(marksFile()));
    }

    // A side file that cannot be written keeps the correction out of the data file too.
    std::filesystem::create_directory(marksFile());
    const CorrectionResult unwritable = correct(work, Personal);
    EXPECT_FALSE(unwritable.status);
    EXPECT_NE(unwritable.status.message().find("what the logger recorded could not be kept in " +
                                               marksFile().string()),
              std::string::npos)
        << unwritable.status.message();
    EXPECT_EQ(readBytes(dataFile()), original);
    std::filesystem::remove(marksFile());

    const CorrectionResult missing =
        correctTrips(folder / "none.dat", std::vector{TripCorrection{work.ends(), Work, std::nullopt}});
    EXPECT_FALSE(missing.status);
    EXPECT_FALSE(std::filesystem::exists(folder / "none.dat"));
}

// Another Kilvar program holding the data file: the correction waits for it as long as the lock's
// patience, then says so and changes nothing.
TEST_F(TripCorrectionsTest, WaitsForAnotherProgramThenGivesUpChangingNothing)
{
    const std::string original = readBytes(dataFile());
    const DataFileLock other = DataFileLock::acquire(dataFile(), DataFileLock::Missing::fail);
    ASSERT_TRUE(other.held());
    RecordingWaiter waiter;
    const TripCorrection correction{work.ends(), Personal, std::nullopt};
    const CorrectionResult result = correctTrips(dataFile(), std::span(&correction, 1), waiter);
    EXPECT_TRUE(result.busy);
    EXPECT_EQ(result.status.message(), dataFileInUseText(dataFile()));
    EXPECT_GE(waiter.waited, DataFileLock::patience);
    EXPECT_TRUE(result.changed.empty());
    EXPECT_EQ(readBytes(dataFile()), original);
    EXPECT_FALSE(std::filesystem::exists(marksFile()));
}

TEST(TripMarksPath, BesideTheDataFile)
{
    EXPECT_EQ(tripMarksPath("/data/Kilvar/12345.dat"), "/data/Kilvar/12345.marks");
    EXPECT_EQ(tripMarksPath("/data/trips"), "/data/trips.marks");
    EXPECT_EQ(tripMarksPath("/data/old.marks"), "/data/old.marks.marks");
    EXPECT_EQ(tripMarksPath(""), "");
}

}  // namespace
}  // namespace kilvar
