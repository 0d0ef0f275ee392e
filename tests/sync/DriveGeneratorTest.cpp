/*
 * Checks the drive simulator from end to end. generateDrives yields the log's records together
 * with the trips it meant to drive. packSectors lays those records out in sectors, and
 * buildFromSectors decodes the sectors and feeds them to a TripBuilder so that expectTheDrives can
 * set the rebuilt trips against the intended ones. Other tests check that a generated month looks
 * plausible, that dates are moved inside the logger's years, and what writeImage, writeListing and
 * writeGpx leave on disk in a folder that each test process makes for itself.
 */
#include "sim/drives/DriveGenerator.h"
#include "sim/drives/LogImage.h"
#include "sync/TripBuilder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace kilvar {
namespace {

// The trips built from the generated log against what the generator says it drove: the same
// records, a distance close to the route's length, and points that are the trip's own records,
// from its first to its last.
void expectTheDrives(const std::vector<Trip>& built, const sim::GeneratedLog& log)
{
    const std::vector<Trip>& expected = log.expectedTrips;
    // Asserting here ends the function when the counts differ, since both vectors are indexed by i
    // below.
    ASSERT_EQ(built.size(), expected.size());
    for (std::size_t i = 0; i < built.size(); ++i) {
        SCOPED_TRACE("trip " + std::to_string(i));
        EXPECT_EQ(built[i].id, expected[i].id);
        EXPECT_EQ(built[i].carId, expected[i].carId);
        EXPECT_EQ(built[i].tripType, expected[i].tripType);
        EXPECT_EQ(built[i].startTime, expected[i].startTime);
        EXPECT_EQ(built[i].endTime, expected[i].endTime);
        // Only the distance gets a tolerance, scaled from the expected distance; every other field
        // must match exactly.
        EXPECT_NEAR(built[i].distance, expected[i].distance, sim::tripDistanceTolerance(expected[i].distance));
        EXPECT_EQ(built[i].startPosition, expected[i].startPosition);
        EXPECT_EQ(built[i].endPosition, expected[i].endPosition);

        const std::vector<GpsCoordinate>& points = built[i].coordinates;
        // At least two points are needed for front() and back() below; 19 is the most that
        // thinning keeps.
        ASSERT_GE(points.size(), 2u);
        EXPECT_LE(points.size(), 19u);
        EXPECT_EQ(points.front(), expected[i].coordinates.front());
        EXPECT_EQ(points.back(), expected[i].coordinates.back());
        // The search starts at the trip's first record; if no record carries that tag, record is
        // end() and the first assertion below fails.
        auto record = std::find_if(log.records.begin(), log.records.end(), [&](const GpsData& r) {
            return r.recordTag == expected[i].startPosition.recordTag;
        });
        // Each point must be found at or after the record matched for the point before it, and no
        // later than the trip's last tag. The iterator is not moved past a match, so two equal
        // points in a row match the same record. Stopping on the tag relies on tags rising through
        // the log.
        for (const GpsCoordinate& point : points) {
            while (record != log.records.end() && record->recordTag <= expected[i].endPosition.recordTag &&
                   !(coordinateOf(*record) == point))
                ++record;
            ASSERT_TRUE(record != log.records.end() && record->recordTag <= expected[i].endPosition.recordTag)
                << "a point that is none of the trip's records, or out of order";
        }
    }
}

// Rebuilds the trips as a download would, numbering them from 1.
std::vector<Trip> buildFromSectors(const std::vector<Sector>& sectors)
{
    std::vector<Trip> trips;
    TripBuilder builder(1, [&trips](const Trip& trip) { trips.push_back(trip); });
    std::vector<GpsData> page;
    for (std::size_t n = 0; n < sectors.size(); ++n) {
        // decodeSector appends without clearing, so without this every page would also carry the
        // records of the sectors before it.
        page.clear();
        decodeSector(sectors[n], page);
        for (const GpsData& record : page) {
            // The position is worked out from the index of the sector's first record, n *
            // recordsPerSector, and the record's tag.
            builder.addRecord(record, sim::recordPosition(n * recordsPerSector, record.recordTag));
        }
    }
    // Hands over the group still open after the last sector, so the log's last trip is counted as
    // well.
    builder.finishTrip();
    return trips;
}

// A month with fixed options, used by four tests.
sim::GeneratedLog thirtyDays()
{
    sim::DriveOptions options;
    options.days = 30;
    options.seed = 7;
    options.serial = 12345;
    return sim::generateDrives(options);
}

TEST(DriveGeneratorTest, ThirtyDaysBuildToTheTripsTheGeneratorMeant)
{
    const sim::GeneratedLog log = thirtyDays();
    expectTheDrives(buildFromSectors(sim::packSectors(log.records)), log);
}

TEST(DriveGeneratorTest, OtherSeedsAndLoggersToo)
{
    // Each seed gets its own serial, 1001 to 1003.
    for (unsigned seed : {1u, 2u, 3u}) {
        sim::DriveOptions options;
        options.days = 60;
        options.seed = seed;
        options.serial = 1000 + seed;
        options.firstMonth = 11;  // through the year's end and the exception days
        // Sixty days from 15 November run to about 14 January.
        options.firstDay = 15;
        const sim::GeneratedLog log = sim::generateDrives(options);
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectTheDrives(buildFromSectors(sim::packSectors(log.records)), log);
    }
}

TEST(DriveGeneratorTest, LooksLikeAMonthOfDriving)
{
    const sim::GeneratedLog log = thirtyDays();
    // More than two trips a day on average.
    ASSERT_GT(log.expectedTrips.size(), 60u);
    std::set<int> cars;
    std::set<int> types;
    double longest = 0;
    for (const Trip& trip : log.expectedTrips) {
        cars.insert(trip.carId);
        types.insert(trip.tripType);
        longest = std::max(longest, trip.distance);
        EXPECT_LE(trip.distance, 60.0);
        EXPECT_LE(trip.coordinates.size(), 19u);
    }
    // Both cars and all three trip types must appear.
    EXPECT_EQ(cars, (std::set<int>{1, 2}));
    EXPECT_EQ(types, (std::set<int>{Personal, Work, PersonalHidden}));
    EXPECT_GT(longest, 20.0);

    for (std::size_t i = 0; i < log.records.size(); ++i) {
        ASSERT_TRUE(isValid(log.records[i])) << i;
        // The year field holds two digits; 13 stands for 2013.
        ASSERT_EQ(log.records[i].year, 13) << i;
        if (i > 0) {
            // expectTheDrives depends on these tags rising strictly.
            ASSERT_GT(log.records[i].recordTag, log.records[i - 1].recordTag) << i;
        }
    }
    // Stray records, hops and the edges of the work hours leave records that belong to no trip.
    std::size_t inTrips = 0;
    for (const Trip& trip : log.expectedTrips) {
        // Counts a trip's records by its tag span: tags 40 to 45 count 6.
        inTrips += trip.endPosition.recordTag - trip.startPosition.recordTag + 1;
    }
    EXPECT_LT(inTrips, log.records.size());
}

// The logger's records hold the years 2010 to 2015 only: a log asked to run past 2015, or to start
// before 2010, is moved inside them whole.
TEST(DriveGeneratorTest, DatesStayInsideTheLoggersYears)
{
    struct Case {
        const char* name;
        int firstYear;
        int firstMonth;
        CivilDateTime firstRecordNoLaterThan;
        CivilDateTime lastRecordNoEarlierThan;
    };
    // Sixty days from December 2015 would run into 2016, so the whole log must begin earlier, by 3
    // November at the latest. A log asked to start in June 2009 must begin by 3 January 2010.
    const Case cases[] = {
        {"past the end of 2015", 2015, 12, {2015, 11, 3}, {2015, 12, 29}},
        {"before 2010", 2009, 6, {2010, 1, 3}, {2010, 2, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DriveOptions options;
        options.days = 60;
        options.firstYear = c.firstYear;
        options.firstMonth = c.firstMonth;
        options.firstDay = 1;
        const sim::GeneratedLog log = sim::generateDrives(options);
        ASSERT_FALSE(log.records.empty());
        for (const GpsData& record : log.records) {
            ASSERT_TRUE(isValid(record)) << int(record.year) << "-" << int(record.month);
        }
        // encodeDateTime's result is dereferenced, so these dates are taken to encode without
        // fail.
        EXPECT_LE(dateTimeOf(log.records.front()), *encodeDateTime(c.firstRecordNoLaterThan));
        EXPECT_GE(dateTimeOf(log.records.back()), *encodeDateTime(c.lastRecordNoEarlierThan));
        expectTheDrives(buildFromSectors(sim::packSectors(log.records)), log);
    }
}

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's folders.
        folder_ = std::filesystem::temp_directory_path() / ("kilvar-drives-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Four sectors of 512 bytes make a page and 64 pages make a block: block 1, page 0, sector 1
    // lies at (64 * 4 + 1) * 512 = 131584. The position's last field is ignored.
    Sector readSector(const std::filesystem::path& image, const LogPosition& at) const
    {
        Sector sector;
        // A short read leaves the rest of the sector as 0xFF, so anything past the file's end
        // reads as erased.
        sector.fill(0xFF);
        std::ifstream file(image, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(((at.block * 64 + at.page) * 4 + at.sector) * 512));
        file.read(reinterpret_cast<char*>(sector.data()), sector.size());
        return sector;
    }

    std::filesystem::path folder_;
};

TEST_F(ImageFileTest, WritesTheLogFromBlockOneAndKeepsBlockZero)
{
    const auto image = folder_ / "logger.img";
    {
        // Block 0 as the image generator left it, and an older, longer log.
        std::ofstream file(image, std::ios::binary);
        const std::string settings(512, 'S');
        file.write(settings.data(), static_cast<std::streamsize>(settings.size()));
        // The start of block 40, with sector 0 of block 0 written just before it.
        file.seekp(40 * 64 * 4 * 512);
        const std::string oldLog(4096, 'L');
        file.write(oldLog.data(), static_cast<std::streamsize>(oldLog.size()));
    }
    const sim::GeneratedLog log = thirtyDays();
    const std::vector<Sector> sectors = sim::packSectors(log.records);
    ASSERT_TRUE(sim::writeImage(image, log.records).ok());

    const Sector settings = readSector(image, {0, 0, 0, 0});
    EXPECT_TRUE(std::all_of(settings.begin(), settings.end(), [](std::uint8_t b) { return b == 'S'; }));
    // The log's first sector is sector 1 of block 1, page 0; sector 0 stays erased.
    const Sector unread = readSector(image, {1, 0, 0, 0});
    EXPECT_TRUE(std::all_of(unread.begin(), unread.end(), [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(readSector(image, {1, 0, 1, 0}), sectors.front());
    EXPECT_EQ(readSector(image, sim::logSectorPosition(sectors.size() - 1)), sectors.back());
    const Sector old = readSector(image, {40, 0, 0, 0});
    // The old log's data no longer shows: either it was overwritten with erased bytes or the file
    // now ends before block 40.
    EXPECT_TRUE(std::all_of(old.begin(), old.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST_F(ImageFileTest, ListingAndGpxHoldEveryTripAndPoint)
{
    const sim::GeneratedLog log = thirtyDays();
    ASSERT_TRUE(sim::writeListing(folder_ / "trips.txt", log.expectedTrips).ok());
    ASSERT_TRUE(sim::writeGpx(folder_ / "log.gpx", log.records).ok());

    std::ifstream listing(folder_ / "trips.txt");
    std::string line;
    std::size_t lines = 0;
    std::string firstTrip;
    while (std::getline(listing, line)) {
        // Line index 1 is the first trip, since the listing starts with one header line.
        if (lines++ == 1) {
            firstTrip = line;
        }
    }
    EXPECT_EQ(lines, log.expectedTrips.size() + 1);
    EXPECT_EQ(firstTrip.rfind("1 1 ", 0), 0u) << firstTrip;

    std::ifstream gpx(folder_ / "log.gpx");
    const std::string text((std::istreambuf_iterator<char>(gpx)), std::istreambuf_iterator<char>());
    std::size_t points = 0;
    // Counts each "<trkpt" once, starting every search one character after the previous hit.
    for (std::size_t at = text.find("<trkpt"); at != std::string::npos; at = text.find("<trkpt", at + 1)) {
        ++points;
    }
    // Every record, including those that belong to no trip, becomes a track point.
    EXPECT_EQ(points, log.records.size());
    EXPECT_NE(text.find("<time>2013-01-"), std::string::npos);

    // Writing into a folder that does not exist fails; the folder is not made.
    EXPECT_FALSE(sim::writeListing(folder_ / "missing" / "trips.txt", log.expectedTrips).ok());
}

}  // namespace
}  // namespace kilvar
