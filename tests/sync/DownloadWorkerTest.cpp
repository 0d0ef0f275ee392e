#include "sync/DownloadWorker.h"
#include "common/DateTime.h"
#include "device/DeviceConnection.h"
#include "sim/drives/DriveGenerator.h"
#include "sim/drives/LogImage.h"
#include "sim/logger/FlashImage.h"
#include "sim/logger/SimLogger.h"
#include "sync/DataFile.h"
#include "sync/TripBuilder.h"
#include "tests/support/DataFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

namespace kilvar {
namespace {

using sim::SectorAddress;
using sim::SimLogger;

// Waits for nothing. onBusyPause, when set, runs at the pause between the reads of a sector the
// logger answers busy: what the user does while the logger is busy.
class NoWait final : public Waiter {
public:
    void wait(std::chrono::milliseconds duration) override
    {
        if (onBusyPause && duration < std::chrono::seconds(1))
            onBusyPause();
    }

    std::function<void()> onBusyPause;
};

// A drive of `count` records, 3 seconds and about 0.07 miles apart, heading north.
std::vector<GpsData> drive(std::uint8_t carId, std::uint8_t tripType, int startHour, int count,
                           std::uint32_t firstTag = 100)
{
    std::vector<GpsData> records;
    for (int i = 0; i < count; ++i) {
        const int seconds = startHour * 3600 + i * 3;
        GpsData record;
        record.recordTag = firstTag + static_cast<std::uint32_t>(i);
        record.hour = static_cast<std::uint8_t>(seconds / 3600);
        record.minute = static_cast<std::uint8_t>(seconds / 60 % 60);
        record.second = static_cast<std::uint8_t>(seconds % 60);
        record.day = 4;
        record.month = 3;
        record.year = 13;
        record.latDegrees = 45;
        record.latMinutes = static_cast<std::uint8_t>(i / 16);
        record.latMinuteFraction = static_cast<std::uint16_t>(i % 16 * 625);  // 0.0625' steps
        record.lonDegrees = 122;
        record.flags = static_cast<std::uint8_t>(flagWest | tripType << tripTypeShift);
        record.carId = carId;
        records.push_back(record);
    }
    return records;
}

// 16 work drives from 6:00 to 21:00, one an hour, of `records` records each; the two cars take
// turns, and the tags of the drive of hour h start at h * 1000.
std::vector<GpsData> hourlyDrives(int records)
{
    std::vector<GpsData> log;
    for (int hour = 6; hour < 22; ++hour) {
        const auto trip = drive(static_cast<std::uint8_t>(1 + hour % 2), Work, hour, records,
                                static_cast<std::uint32_t>(hour * 1000));
        log.insert(log.end(), trip.begin(), trip.end());
    }
    return log;
}

SectorAddress sectorOf(const LogPosition& position)
{
    return {static_cast<std::uint16_t>(position.block), position.page, position.sector};
}

Trip storedTrip(double miles, LogPosition end)
{
    Trip trip;
    trip.id = 77;
    trip.carId = 1;
    trip.tripType = Work;
    trip.distance = miles;
    trip.startTime = *encodeDateTime(2013, 3, 4, 8, 0, 0);
    trip.endTime = *encodeDateTime(2013, 3, 4, 8, 30, 0);
    trip.startPosition = {1, 0, 1, 5};
    trip.endPosition = end;
    trip.coordinates = {{45.5, -122.6}, {45.6, -122.7}};
    return trip;
}

// The data file keeps 15 significant digits, so trips read back compare to the store within that.
void expectSameTrip(const Trip& actual, const Trip& expected)
{
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.carId, expected.carId);
    EXPECT_EQ(actual.tripType, expected.tripType);
    EXPECT_NEAR(actual.startTime, expected.startTime, 1e-9);
    EXPECT_NEAR(actual.endTime, expected.endTime, 1e-9);
    EXPECT_NEAR(actual.distance, expected.distance, 1e-9);
    EXPECT_EQ(actual.startPosition, expected.startPosition);
    EXPECT_EQ(actual.endPosition, expected.endPosition);
    EXPECT_EQ(actual.coordinates.size(), expected.coordinates.size());
}

void expectSameTrips(const std::vector<Trip>& actual, const std::vector<Trip>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("trip " + std::to_string(i));
        expectSameTrip(actual[i], expected[i]);
    }
}

class DownloadWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        folder_ = std::filesystem::temp_directory_path() /
                  ("kilvar-download-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(folder_);
        image_ = folder_ / "logger.img";
        dataFile_ = folder_ / "12345.dat";
    }

    void TearDown() override
    {
        connection_.close();
        sim().detach();
        sim().clearFaults();
        sim().setLatency(std::chrono::microseconds(0));
        std::filesystem::remove_all(folder_);
    }

    static SimLogger& sim() { return SimLogger::instance(); }

    // Packs the records into consecutive sectors from `first` on, as the logger writes its log.
    void writeLog(SectorAddress first, const std::vector<GpsData>& records)
    {
        sim::FlashImage image;
        ASSERT_TRUE(sim::FlashImage::open(image_, image).ok());
        SectorAddress address = first;
        for (const Sector& sector : sim::packSectors(records)) {
            ASSERT_TRUE(image.write(address, sector));
            address = next(address);
        }
    }

    static SectorAddress addressAfter(SectorAddress address, std::uint32_t sectors)
    {
        for (std::uint32_t i = 0; i < sectors; ++i)
            address = next(address);
        return address;
    }

    static SectorAddress next(SectorAddress address)
    {
        if (++address.sector == sectorsPerPage) {
            address.sector = 0;
            if (++address.page == pagesPerBlock) {
                address.page = 0;
                ++address.block;
            }
        }
        return address;
    }

    void storeTrips(const std::vector<Trip>& trips) { ASSERT_TRUE(test::writeDataFile(dataFile_, trips).ok()); }

    void plugIn(const std::string& faults = {})
    {
        ASSERT_TRUE(sim().attach(image_).ok());
        sim().clearFaults();
        if (!faults.empty()) {
            ASSERT_TRUE(sim().addFaults(faults).ok());
        }
        ASSERT_TRUE(connection_.open());
        sim().resetRecords();
    }

    DownloadOutcome download(const std::function<void(StartLogData&)>& adjust = {})
    {
        auto start = std::make_shared<StartLogData>(connection_, dataFile_);
        if (adjust)
            adjust(*start);
        lastStart_ = start;
        return downloadWorker(start, store_, noWait_);
    }

    // The sectors the logger was asked to read, in order.
    static std::vector<SectorAddress> sectorsRead()
    {
        std::vector<SectorAddress> sectors;
        for (const auto& block : sim().commandBlocks())
            if (block[0] == 0x30)
                sectors.push_back({static_cast<std::uint16_t>(block[1] | block[2] << 8), block[3], block[4]});
        return sectors;
    }

    std::vector<Trip> fileTrips() const { return readDataFile(dataFile_).trips; }

    // A log of five hourly drives of three whole sectors each, downloaded: the trips in the file.
    std::vector<Trip> downloadFiveDrives()
    {
        std::vector<GpsData> log;
        for (int hour = 6; hour < 11; ++hour) {
            const auto trip = drive(1, Work, hour, 57, static_cast<std::uint32_t>(hour * 1000));
            log.insert(log.end(), trip.begin(), trip.end());
        }
        writeLog({1, 0, 1}, log);
        plugIn();
        download();
        return fileTrips();
    }

    std::filesystem::path folder_;
    std::filesystem::path image_;
    std::filesystem::path dataFile_;
    NoWait noWait_;
    DeviceConnection connection_{DeviceConnection::vendorKilvar, DeviceConnection::productLogger, noWait_};
    DownloadManager store_;
    std::shared_ptr<StartLogData> lastStart_;
};

TEST_F(DownloadWorkerTest, EmptyDataFileStartsBehindTheFirstSectorWithTripOne)
{
    writeLog({1, 0, 1}, drive(1, Work, 8, 40));
    plugIn();

    const DownloadOutcome outcome = download();

    ASSERT_FALSE(sectorsRead().empty());
    EXPECT_EQ(sectorsRead().front(), (SectorAddress{1, 0, 1}));
    ASSERT_EQ(store_.count(), 1u);
    EXPECT_EQ(store_.fetch(0)->id, 1);
    EXPECT_EQ(outcome.tripsLoaded, 0u);
    EXPECT_EQ(outcome.tripsAdded, 1u);
    expectSameTrips(fileTrips(), store_.snapshot());
}

TEST_F(DownloadWorkerTest, StoredTripsAreRenumberedShortOnesDroppedAndTheWalkResumesAfterTheLast)
{
    storeTrips(
        {storedTrip(5.2, {1, 0, 1, 7}), storedTrip(0.3, {1, 0, 2, 9}), storedTrip(1.0, {1, 0, 3, 11})});
    writeLog({1, 1, 0}, drive(2, Personal, 10, 40));
    plugIn();

    const DownloadOutcome outcome = download();

    EXPECT_EQ(outcome.tripsLoaded, 2u);
    EXPECT_EQ(sectorsRead().front(), (SectorAddress{1, 0, 3}));
    const std::vector<Trip> trips = store_.snapshot();
    ASSERT_EQ(trips.size(), 3u);
    EXPECT_EQ(trips[0].id, 1);
    EXPECT_DOUBLE_EQ(trips[0].distance, 5.2);
    EXPECT_EQ(trips[1].id, 2);
    EXPECT_DOUBLE_EQ(trips[1].distance, 1.0);
    EXPECT_EQ(trips[2].id, 3);
    EXPECT_EQ(trips[2].carId, 2);
    // The file keeps the short trip and its own numbers; the new trip is appended.
    const std::vector<Trip> inFile = fileTrips();
    ASSERT_EQ(inFile.size(), 4u);
    expectSameTrip(inFile[3], trips[2]);
}

TEST_F(DownloadWorkerTest, ResumePointFollowsTheLastStoredTripsEnd)
{
    struct Case {
        const char* name;
        std::vector<Trip> stored;
        std::optional<SectorAddress> firstRead;
        std::size_t loaded = 1;
    };
    // The sector where the last loaded trip ended is read again: the records after its last one
    // may belong to the next trip. A trip too short to load does not count.
    const Case cases[] = {
        {"end of a block", {storedTrip(3.0, {12, 63, 3, 1})}, SectorAddress{12, 63, 3}},
        {"inside a block", {storedTrip(3.0, {12, 7, 1, 1})}, SectorAddress{12, 7, 1}},
        {"last sector of the memory", {storedTrip(3.0, {2047, 63, 3, 1})}, SectorAddress{2047, 63, 3}},
        {"past the memory", {storedTrip(3.0, {2048, 0, 0, 1})}, std::nullopt},
        {"exactly 0.49 miles is loaded", {storedTrip(0.49, {12, 7, 1, 1})}, SectorAddress{12, 7, 1}},
        {"a trailing short trip",
         {storedTrip(3.0, {12, 7, 1, 1}), storedTrip(0.3, {12, 9, 2, 5})},
         SectorAddress{12, 7, 1}},
    };
    plugIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeTrips(c.stored);
        store_.clear();
        sim().resetRecords();

        const DownloadOutcome outcome = download();

        if (c.firstRead) {
            ASSERT_FALSE(sectorsRead().empty());
            EXPECT_EQ(sectorsRead().front(), *c.firstRead);
        } else {
            EXPECT_TRUE(sectorsRead().empty());
            EXPECT_EQ(outcome.sectorsRead, 0u);
        }
        EXPECT_EQ(outcome.tripsLoaded, c.loaded);
        EXPECT_EQ(outcome.tripsAdded, 0u);
        EXPECT_EQ(store_.count(), c.loaded);
    }
}

TEST_F(DownloadWorkerTest, TheWalkEndsWhenNothingIsWrittenWithinTwoBlocksBehindTheLog)
{
    const std::vector<GpsData> log = drive(1, Work, 8, 19 * 20);  // 20 sectors
    writeLog({1, 0, 1}, log);
    plugIn();

    const DownloadOutcome outcome = download();

    EXPECT_EQ(outcome.end, DownloadOutcome::End::EndOfLog);
    EXPECT_EQ(outcome.sectorsRead, 20u + endOfLogReads);
    EXPECT_EQ(sectorsRead().size(), outcome.sectorsRead);
    EXPECT_EQ(sectorsRead().back(), (SectorAddress{3, 5, 1}))
        << "the last look is two blocks behind the first erased sector, 1/5/1";
    EXPECT_EQ(outcome.tripsAdded, 1u);
}

// A stretch of erased sectors inside the log (a bad block reads erased, the logger skipped a few
// sectors) is walked through to the trips behind it whenever the written stretch behind it is at
// least as long, up to two blocks.
TEST_F(DownloadWorkerTest, AnErasedStretchInsideTheLogDoesNotEndItWhenTheLogBehindIsAsLong)
{
    struct Case {
        const char* name;
        std::uint32_t erased;   // sectors behind the first drive's 3 (1/0/1 to 1/0/3)
        std::uint32_t written;  // sectors of the second drive, behind them
    };
    for (const Case& c :
         {Case{"one sector", 1, 200}, Case{"a hundred sectors", 100, 200},
          Case{"20 sectors with 100 behind", 20, 100}, Case{"as long as the log behind", 37, 37},
          Case{"the rest of block 1 and a bad block 2", 256 - 4 + 256, 200},
          Case{"two blocks less one", 511, 200}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(image_);
        std::filesystem::remove(dataFile_);
        store_.clear();
        writeLog({1, 0, 1}, drive(1, Work, 8, 40));
        writeLog(addressAfter({1, 0, 3}, c.erased + 1),
                 drive(2, Personal, 12, static_cast<int>(19 * c.written), 5000));
        plugIn();

        const DownloadOutcome outcome = download();

        EXPECT_EQ(outcome.tripsAdded, 2u);
        EXPECT_EQ(outcome.end, DownloadOutcome::End::EndOfLog);
        EXPECT_LE(outcome.sectorsRead, 3u + c.erased + c.written + 1 + endOfLogReads);
        connection_.close();
        sim().detach();
    }
}

TEST_F(DownloadWorkerTest, FullWalkReadsToTheEndOfMemory)
{
    writeLog({1, 0, 1}, drive(1, Work, 8, 40));
    plugIn();

    const DownloadOutcome outcome = download([](StartLogData& start) { start.fullWalk = true; });

    EXPECT_EQ(outcome.end, DownloadOutcome::End::EndOfMemory);
    EXPECT_EQ(outcome.sectorsRead, 524031u);
    EXPECT_EQ(outcome.tripsAdded, 1u);
}

// The walk reads the written log, the first erased sector and its looks ahead, and at most one look
// for the progress count, no more; a long walk learns early roughly how many sectors it reads, for
// the progress window. Downloading again with nothing new reads the last trip's sector and the
// looks behind it: 12 reads at most.
TEST_F(DownloadWorkerTest, ReadsTheWrittenLogAndAtMostElevenSectorsMore)
{
    struct Case {
        const char* name;
        std::uint32_t logSectors;  // written from block 1, page 0, sector 1 on
    };
    for (const Case& c : {Case{"empty", 0}, Case{"twenty sectors", 20}, Case{"to the end of block 1", 255},
                          Case{"three blocks", 768}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(image_);
        std::filesystem::remove(dataFile_);
        store_.clear();
        if (c.logSectors > 0)
            writeLog({1, 0, 1}, drive(1, Work, 8, static_cast<int>(19 * c.logSectors)));
        plugIn();

        const DownloadOutcome first = download();

        EXPECT_EQ(first.end, DownloadOutcome::End::EndOfLog);
        EXPECT_EQ(sectorsRead().size(), first.sectorsRead);
        EXPECT_LE(first.sectorsRead, c.logSectors + endOfLogReads + 1);
        const std::uint32_t estimate = lastStart_->sectorsToRead.load();
        if (c.logSectors >= sectorsBeforeLookAhead) {
            EXPECT_GE(estimate, first.sectorsRead);
            EXPECT_LE(estimate, 2 * c.logSectors + endOfLogReads + 1);
        } else {
            EXPECT_EQ(estimate, 0u) << "a short walk is over before it looks ahead";
        }

        store_.clear();
        sim().resetRecords();
        const DownloadOutcome again = download();
        EXPECT_EQ(again.tripsAdded, 0u);
        EXPECT_LE(sectorsRead().size(), 12u);
        connection_.close();
        sim().detach();
    }
}

TEST_F(DownloadWorkerTest, AFullWalkKnowsItsCountFromTheStart)
{
    writeLog({1, 0, 1}, drive(1, Work, 8, 40));
    plugIn();

    const DownloadOutcome outcome = download([](StartLogData& start) { start.fullWalk = true; });

    EXPECT_EQ(lastStart_->sectorsToRead.load(), outcome.sectorsRead);
}

// Faults on the second sector of the log, or on the first look ahead behind its end (1/1/3, two
// sectors behind the first erased one); the first sector holds a trip on its own, the next three
// sectors a second trip.
TEST_F(DownloadWorkerTest, SectorReadResultsDecideHowTheWalkGoesOn)
{
    struct Case {
        const char* faults;
        std::uint32_t tripsAdded;
        DownloadOutcome::End end;
        int readsOfFaultySector;
        SectorAddress faulty = {1, 0, 2};
    };
    const Case cases[] = {
        {"bad-data 1/0/2 x2", 2, DownloadOutcome::End::EndOfLog, 3},
        {"bad-data 1/0/2 x512", 2, DownloadOutcome::End::EndOfLog, 513},
        // The first drive is under way until a record of the second is read: a walk that ends
        // before keeps it for the next download.
        {"bad-data 1/0/2 always", 0, DownloadOutcome::End::ReadFailure, 513},
        {"flagged 1/0/2", 2, DownloadOutcome::End::EndOfLog, 1},
        {"busy 1/0/2", 0, DownloadOutcome::End::ReadFailure, 11},
        {"busy 1/0/2 x10", 2, DownloadOutcome::End::EndOfLog, 11},
        // A look ahead that cannot be read does not tell that the log has ended: the walk goes on
        // to that sector, where the read failure ends it with the second drive under way.
        {"busy 1/1/3", 1, DownloadOutcome::End::ReadFailure, 11, {1, 1, 3}},
        {"busy 1/1/3 x10", 2, DownloadOutcome::End::EndOfLog, 11, {1, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        std::vector<GpsData> log = drive(1, Work, 8, 19);
        const std::vector<GpsData> second = drive(2, Personal, 12, 19 * 3, 500);
        log.insert(log.end(), second.begin(), second.end());
        writeLog({1, 0, 1}, log);
        std::filesystem::remove(dataFile_);
        store_.clear();
        plugIn(c.faults);

        const DownloadOutcome outcome = download();

        EXPECT_EQ(outcome.tripsAdded, c.tripsAdded);
        EXPECT_EQ(outcome.end, c.end);
        const auto reads = sectorsRead();
        EXPECT_EQ(std::count(reads.begin(), reads.end(), c.faulty), c.readsOfFaultySector);
        expectSameTrips(fileTrips(), store_.snapshot());
        connection_.close();
        sim().detach();
    }
}

TEST_F(DownloadWorkerTest, TransferFailuresEndTheWalkAtOnce)
{
    struct Case {
        const char* faults;
        int lastResult;
    };
    const Case cases[] = {
        {"short-command", result::commandNotSent},
        {"short-reply", result::replyNotReceived},
        {"short-data", result::dataNotReceived},
    };
    writeLog({1, 0, 1}, drive(1, Work, 8, 19 * 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        plugIn(c.faults);

        const DownloadOutcome outcome = download();

        EXPECT_EQ(outcome.lastResult, c.lastResult);
        EXPECT_EQ(outcome.end, DownloadOutcome::End::ReadFailure);
        EXPECT_EQ(outcome.sectorsRead, 1u);
        EXPECT_EQ(outcome.stoppedAt, (FlashAddress{1, 0, 1}));
        connection_.close();
        sim().detach();
    }
}

// The drive read as far as the logger answered is not stored: cut there, it would stay two trips,
// as the next download goes on from the last stored trip's end.
TEST_F(DownloadWorkerTest, AnUnpluggedLoggerEndsTheWalkAndLeavesTheDriveUnderWayToTheNextDownload)
{
    writeLog({1, 0, 1}, drive(1, Work, 8, 19 * 3));
    plugIn("unplug-after 6");  // two sector reads of three transfers each

    const DownloadOutcome outcome = download();

    EXPECT_EQ(outcome.end, DownloadOutcome::End::ReadFailure);
    EXPECT_EQ(outcome.sectorsRead, 3u);
    EXPECT_EQ(outcome.stoppedAt, (FlashAddress{1, 0, 3}));
    EXPECT_EQ(outcome.tripsAdded, 0u);
    EXPECT_EQ(store_.count(), 0u);
    EXPECT_TRUE(fileTrips().empty());

    connection_.close();
    sim().detach();
    plugIn();
    store_.clear();
    EXPECT_EQ(download().tripsAdded, 1u);
    ASSERT_EQ(store_.count(), 1u);
    EXPECT_EQ(store_.fetch(0)->endPosition, (LogPosition{1, 0, 3, 100 + 56}));
    expectSameTrips(fileTrips(), store_.snapshot());
}

TEST_F(DownloadWorkerTest, WithoutALoggerTheStoredTripsAreLoadedAlone)
{
    storeTrips({storedTrip(5.2, {1, 0, 1, 7}), storedTrip(2.0, {1, 0, 3, 11})});
    const std::string content = test::readBytes(dataFile_);

    const DownloadOutcome outcome = download();

    EXPECT_EQ(outcome.end, DownloadOutcome::End::NoLogger);
    EXPECT_EQ(outcome.sectorsRead, 0u);
    EXPECT_EQ(outcome.tripsLoaded, 2u);
    EXPECT_EQ(store_.count(), 2u);
    EXPECT_EQ(test::readBytes(dataFile_), content);
}

// A field that no trip can hold is damage: the file is kept in a copy, cut back to the trips
// before the line, and the trips from there on are read again from the logger.
TEST_F(DownloadWorkerTest, ADamagedLineIsSetAsideAndTheTripsAfterItAreReadAgain)
{
    const std::vector<Trip> complete = downloadFiveDrives();
    ASSERT_EQ(complete.size(), 5u);
    const std::string written = test::readBytes(dataFile_);
    std::size_t third = 0;
    for (int line = 0; line < 2; ++line)
        third = written.find("\r\n", third) + 2;
    // The third line with its field `field` replaced.
    const auto withThirdLineField = [&](std::size_t field, std::string_view value) {
        std::size_t begin = third;
        for (std::size_t i = 0; i < field; ++i)
            begin = written.find(',', begin) + 1;
        const std::size_t end = written.find_first_of(",\r", begin);
        return written.substr(0, begin) + std::string(value) + written.substr(end);
    };

    struct Case {
        const char* name;
        std::size_t field;
        const char* value;
    };
    const Case cases[] = {
        {"a start time that is no date", 3, "x3/4/2013"},
        {"a distance that is not a number", 5, "NaN"},
        {"an infinite distance", 5, "INF"},
        {"a distance of 1E20 miles", 5, "1E20"},
        {"a distance of 1E300 miles", 5, "1E300"},
        {"a negative distance", 5, "-2.5"},
        {"a latitude past the pole", 16, "90.5"},
        {"a longitude past the date line", 17, "-180.25"},
        {"a latitude that is not a number", 18, "NAN"},
        {"an infinite longitude", 19, "-INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = withThirdLineField(c.field, c.value);
        test::writeBytes(dataFile_, content);
        std::filesystem::remove(folder_ / "12345.dat.damaged");
        store_.clear();
        sim().resetRecords();

        const DownloadOutcome outcome = download();

        EXPECT_NE(outcome.loadStatus.message().find(", line 3:"), std::string::npos)
            << outcome.loadStatus.message();
        EXPECT_NE(outcome.loadStatus.message().find("12345.dat.damaged"), std::string::npos)
            << outcome.loadStatus.message();
        EXPECT_TRUE(outcome.damageSetAside);
        EXPECT_EQ(outcome.tripsLoaded, 2u);
        EXPECT_EQ(outcome.tripsAdded, 3u);
        EXPECT_EQ(test::readBytes(folder_ / "12345.dat.damaged"), content);
        const LoadedTrips repaired = readDataFile(dataFile_);
        EXPECT_EQ(repaired.error, "");
        expectSameTrips(repaired.trips, complete);
    }
}

// A record whose date-time does not convert, or whose position lies off the earth, is part of no
// trip: the trip around it keeps its own dates and places, and the outcome counts it and says where
// it lies.
TEST_F(DownloadWorkerTest, RecordsThatCannotBeRightAreLeftOutOfTheTripsAndCounted)
{
    std::vector<GpsData> log = drive(1, Work, 8, 40);
    const std::vector<GpsData> second = drive(2, Personal, 12, 40, 500);
    log.insert(log.end(), second.begin(), second.end());
    writeLog({1, 0, 1}, log);
    plugIn();
    download();
    const std::vector<Trip> expected = fileTrips();
    ASSERT_EQ(expected.size(), 2u);

    struct Case {
        const char* name;
        std::function<void(GpsData&)> spoil;
    };
    const Case cases[] = {
        {"month 13", [](GpsData& r) { r.month = 13; }},
        {"30 February", [](GpsData& r) { r.month = 2, r.day = 30; }},
        {"day 0", [](GpsData& r) { r.day = 0; }},
        {"hour 24", [](GpsData& r) { r.hour = 24; }},
        {"second 60", [](GpsData& r) { r.second = 60; }},
        {"a latitude just past the pole",
         [](GpsData& r) { r.latDegrees = 90, r.latMinutes = 0, r.latMinuteFraction = 1; }},
        {"89 degrees and 60 minutes of latitude",
         [](GpsData& r) { r.latDegrees = 89, r.latMinutes = 60, r.latMinuteFraction = 1; }},
        {"longitude 181", [](GpsData& r) { r.lonDegrees = 181; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Before the first record of the first drive, as the logger might write it after a restart.
        GpsData spoiled = log.front();
        spoiled.recordTag = 99;
        c.spoil(spoiled);
        std::vector<GpsData> withSpoiled = log;
        withSpoiled.insert(withSpoiled.begin(), spoiled);
        connection_.close();
        sim().detach();
        writeLog({1, 0, 1}, withSpoiled);
        plugIn();
        std::filesystem::remove(dataFile_);
        store_.clear();

        const DownloadOutcome outcome = download();

        EXPECT_EQ(outcome.recordsSkipped, 1u);
        EXPECT_EQ(outcome.firstSkipped, (FlashAddress{1, 0, 1}));
        EXPECT_EQ(outcome.lastSkipped, (FlashAddress{1, 0, 1}));
        const std::vector<Trip> trips = fileTrips();
        ASSERT_EQ(trips.size(), 2u);
        for (std::size_t i = 0; i < trips.size(); ++i) {
            EXPECT_DOUBLE_EQ(trips[i].startTime, expected[i].startTime);
            EXPECT_DOUBLE_EQ(trips[i].endTime, expected[i].endTime);
            EXPECT_DOUBLE_EQ(trips[i].distance, expected[i].distance);
            EXPECT_EQ(trips[i].coordinates, expected[i].coordinates);
        }
        EXPECT_EQ(trips[0].startPosition, (LogPosition{1, 0, 1, 100}));
    }
}

TEST_F(DownloadWorkerTest, CancelBeforeTheFirstReadReadsNothing)
{
    writeLog({1, 0, 1}, drive(1, Work, 8, 40));
    plugIn();

    const DownloadOutcome outcome = download([](StartLogData& start) { start.cancelRequested = true; });

    EXPECT_EQ(outcome.end, DownloadOutcome::End::Cancelled);
    EXPECT_TRUE(sectorsRead().empty());
    EXPECT_TRUE(std::filesystem::exists(dataFile_));
}

TEST_F(DownloadWorkerTest, CancelDuringTheWalkKeepsTheTripsBeforeTheDriveUnderWay)
{
    // Three whole sectors a drive: the sector that ends a trip holds 19 records of the next.
    writeLog({1, 0, 1}, hourlyDrives(57));
    plugIn();
    sim().setLatency(std::chrono::microseconds(300));
    auto start = std::make_shared<StartLogData>(connection_, dataFile_);
    bool ended = false;
    start->onEnd = [&] { ended = true; };

    std::thread canceller([start] {
        while (start->tripsAdded.load() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        start->cancelRequested = true;
    });
    const DownloadOutcome outcome = downloadWorker(start, store_, noWait_);
    canceller.join();

    EXPECT_TRUE(ended);
    EXPECT_EQ(outcome.end, DownloadOutcome::End::Cancelled);
    EXPECT_GE(outcome.tripsAdded, 2u);
    EXPECT_LT(outcome.tripsAdded, 16u);
    expectSameTrips(fileTrips(), store_.snapshot());
    // Every trip kept ends where the drive ended: the trip being gathered when the cancel came was
    // left to the next download.
    for (const Trip& trip : fileTrips())
        EXPECT_EQ(trip.endPosition.recordTag % 1000, 56u) << "trip " << trip.id;
}

// However a walk ends before the end of the log, the file holds only whole drives, each as one
// uninterrupted download stores it, and the next download completes the file line for line. The
// drives end inside sectors, so the next download resumes behind the last stored record.
TEST_F(DownloadWorkerTest, AnEarlyEndAndOneMoreDownloadGiveTheFileOfAnUninterruptedOne)
{
    writeLog({1, 0, 1}, hourlyDrives(50));
    plugIn();
    ASSERT_EQ(download().tripsAdded, 16u);
    const std::string complete = test::readBytes(dataFile_);

    struct Case {
        const char* name;
        const char* faults;
        bool cancelWhileBusy;
        DownloadOutcome::End end;
    };
    const Case cases[] = {
        {"canceled while the logger is busy at 1/5/2", "busy 1/5/2 x1", true,
         DownloadOutcome::End::Cancelled},
        {"unplugged", "unplug-after 90", false, DownloadOutcome::End::ReadFailure},
        {"a sector that stays busy", "busy 1/6/0 x11", false, DownloadOutcome::End::ReadFailure},
        {"a sector whose data stays bad", "bad-data 1/3/1 x513", false, DownloadOutcome::End::ReadFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dataFile_);
        store_.clear();
        connection_.close();
        sim().detach();
        plugIn(c.faults);
        if (c.cancelWhileBusy)
            noWait_.onBusyPause = [this] { lastStart_->cancelRequested = true; };

        const DownloadOutcome interrupted = download();
        noWait_.onBusyPause = nullptr;

        EXPECT_EQ(interrupted.end, c.end);
        const std::string part = test::readBytes(dataFile_);
        EXPECT_GT(part.size(), 0u);
        EXPECT_LT(part.size(), complete.size());
        EXPECT_TRUE(complete.starts_with(part)) << "the file holds a drive cut short";
        expectSameTrips(fileTrips(), store_.snapshot());

        connection_.close();
        sim().detach();
        plugIn();
        store_.clear();
        const DownloadOutcome next = download();
        EXPECT_EQ(next.end, DownloadOutcome::End::EndOfLog);
        EXPECT_EQ(interrupted.tripsAdded + next.tripsAdded, 16u);
        EXPECT_EQ(test::readBytes(dataFile_), complete);
    }
}

TEST_F(DownloadWorkerTest, AGeneratedMonthGivesTheTripsTheGeneratorMeant)
{
    sim::DriveOptions options;
    options.days = 30;
    options.seed = 7;
    const sim::GeneratedLog log = sim::generateDrives(options);
    ASSERT_TRUE(sim::writeImage(image_, log.records).ok());
    plugIn();

    const DownloadOutcome outcome = download();

    const std::vector<Trip> trips = store_.snapshot();
    ASSERT_EQ(trips.size(), log.expectedTrips.size());
    for (std::size_t i = 0; i < trips.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(trips[i].id, log.expectedTrips[i].id);
        EXPECT_EQ(trips[i].carId, log.expectedTrips[i].carId);
        EXPECT_EQ(trips[i].tripType, log.expectedTrips[i].tripType);
        EXPECT_DOUBLE_EQ(trips[i].startTime, log.expectedTrips[i].startTime);
        EXPECT_DOUBLE_EQ(trips[i].endTime, log.expectedTrips[i].endTime);
        EXPECT_NEAR(trips[i].distance, log.expectedTrips[i].distance,
                    sim::tripDistanceTolerance(log.expectedTrips[i].distance));
    }
    EXPECT_EQ(outcome.end, DownloadOutcome::End::EndOfLog);
    expectSameTrips(fileTrips(), trips);

    // A second download finds nothing new: the last trip's sector, the next one and the looks ahead.
    store_.clear();
    sim().resetRecords();
    const DownloadOutcome again = download();
    EXPECT_EQ(again.tripsLoaded, trips.size());
    EXPECT_EQ(again.tripsAdded, 0u);
    EXPECT_LE(sectorsRead().size(), 12u);
}

// The logger went on writing into the sector where the last download's last trip ended: the next
// trip's first records there are read, and only the records after the stored trip's last one, so
// the file holds what one download of the whole log gives.
TEST_F(DownloadWorkerTest, ResumesInTheSectorWhereTheLastStoredTripEnded)
{
    // 30 records, 1/0/1 and 11 slots of 1/0/2; the next drive fills 1/0/2 from slot 11 on.
    const std::vector<GpsData> first = drive(1, Work, 8, 30);
    std::vector<GpsData> log = first;
    const std::vector<GpsData> next = drive(2, Personal, 12, 40, 500);
    log.insert(log.end(), next.begin(), next.end());
    std::vector<GpsData> strangerTag = first;
    strangerTag.back().recordTag = 999;  // the stored trip's end record is not there any more
    // A drive of the most records a trip holds, then 40 more 3 seconds apart: the next trip starts
    // in the same sector within the joining gap, and the stored end record read again would join it.
    const std::vector<GpsData> overlong = drive(1, Work, 8, static_cast<int>(recordLimit) + 40);
    const std::vector<GpsData> mostRecords(overlong.begin(),
                                           overlong.begin() + static_cast<std::ptrdiff_t>(recordLimit));

    struct Case {
        const char* name;
        std::vector<GpsData> firstLog;  // what the logger held at the first download
        std::vector<GpsData> log;       // and at the second
    };
    const Case cases[] = {
        {"the records after the stored end", first, log},
        {"no record carries the stored end's tag: the next sector on", strangerTag, log},
        {"the next trip within the joining gap", mostRecords, overlong},
    };
    // A new logger holding this log, downloaded into a new data file.
    const auto downloadAfresh = [this](const auto& log) {
        std::filesystem::remove(dataFile_);
        store_.clear();
        connection_.close();
        sim().detach();
        std::filesystem::remove(image_);
        writeLog({1, 0, 1}, log);
        plugIn();
        return download();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(downloadAfresh(c.log).tripsAdded, 2u);
        const std::vector<Trip> expected = store_.snapshot();
        ASSERT_EQ(sectorOf(expected[1].startPosition), sectorOf(expected[0].endPosition));

        ASSERT_EQ(downloadAfresh(c.firstLog).tripsAdded, 1u);
        const LogPosition storedEnd = fileTrips().back().endPosition;
        connection_.close();
        sim().detach();
        writeLog({1, 0, 1}, c.log);
        plugIn();
        store_.clear();

        const DownloadOutcome again = download();

        EXPECT_EQ(sectorsRead().front(), sectorOf(storedEnd));
        EXPECT_EQ(again.tripsAdded, 1u);
        const std::vector<Trip> trips = fileTrips();
        ASSERT_EQ(trips.size(), 2u);
        if (c.firstLog.back().recordTag == 999) {
            EXPECT_EQ(trips[1].startPosition, (LogPosition{1, 0, 3, 508}));
        } else {
            expectSameTrips(trips, expected);
        }
    }
}

// Manufacturing may start the log at a later block; the erased blocks before it are not the end
// of the log.
TEST_F(DownloadWorkerTest, ALogThatStartsAtALaterBlockIsDownloadedWhole)
{
    std::vector<GpsData> log = drive(1, Work, 8, 40);
    const std::vector<GpsData> second = drive(2, Work, 10, 40, 500);
    log.insert(log.end(), second.begin(), second.end());
    writeLog({4, 0, 1}, log);
    plugIn();

    const DownloadOutcome outcome = download([](StartLogData& start) { start.startDataBlock = 4; });

    EXPECT_EQ(outcome.tripsAdded, 2u);
    EXPECT_EQ(outcome.end, DownloadOutcome::End::EndOfLog);
    // From 1/0/1 to the end of the log at 4/0/5, one look ahead for the progress count, then the
    // first erased sector and its looks ahead.
    EXPECT_EQ(outcome.sectorsRead, 3u * 256 - 1 + 6 + 1 + endOfLogReads);
}

// A full disk, played by a file size limit in a child process: the append that fails ends the
// walk, no shorter trip after it is squeezed in, and the next download goes on from the last trip
// the file holds.
TEST_F(DownloadWorkerTest, TheFirstFailedAppendEndsTheWalkAndLeavesNoGap)
{
    std::vector<GpsData> log;
    for (int hour = 6; hour < 16; ++hour) {
        // Long drives first, then short ones whose lines are shorter.
        const int records = hour < 11 ? 19 * 4 : 19;
        const auto trip = drive(1, Work, hour, records, static_cast<std::uint32_t>(hour * 1000));
        log.insert(log.end(), trip.begin(), trip.end());
    }
    writeLog({1, 0, 1}, log);
    plugIn();
    const DownloadOutcome whole = download();
    const std::vector<Trip> expected = fileTrips();
    ASSERT_EQ(expected.size(), 10u);
    const std::string content = test::readBytes(dataFile_);
    std::filesystem::remove(dataFile_);
    // Room for two and a half long lines.
    const std::size_t room =
        content.find("\r\n", content.find("\r\n") + 2) + 2 + tripLine(expected[2]).size() / 2;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        store_.clear();
        sim().resetRecords();
        const DownloadOutcome outcome = download();
        const bool stoppedAtTheThird =
            outcome.end == DownloadOutcome::End::WriteFailure && outcome.tripsAdded == 2 &&
            store_.count() == 2 && outcome.writeStatus.message().find("Unable to write") != std::string::npos;
        ::_exit(stoppedAtTheThird ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectSameTrips(fileTrips(), {expected[0], expected[1]});

    store_.clear();
    sim().resetRecords();
    const DownloadOutcome after = download();
    EXPECT_EQ(after.tripsAdded, 8u);
    EXPECT_EQ(test::readBytes(dataFile_), content);
}

// "Download the whole log again": every sector from the start, and only the trips the file does
// not hold are added, behind the others; a trip stored by an earlier version with a late start
// is the same trip.
TEST_F(DownloadWorkerTest, AFullWalkAddsOnlyTheTripsTheFileDoesNotHold)
{
    const std::vector<Trip> all = downloadFiveDrives();
    ASSERT_EQ(all.size(), 5u);
    Trip lateStart = all[3];
    lateStart.startPosition.sector = 3;
    lateStart.startPosition.recordTag += 1;
    lateStart.startTime += 3.0 / 86400;
    storeTrips({all[0], all[2], lateStart});
    store_.clear();
    sim().resetRecords();

    const DownloadOutcome outcome = download([](StartLogData& start) { start.fullWalk = true; });

    EXPECT_EQ(outcome.end, DownloadOutcome::End::EndOfMemory);
    EXPECT_EQ(sectorsRead().front(), (SectorAddress{1, 0, 1}));
    EXPECT_EQ(outcome.tripsLoaded, 3u);
    EXPECT_EQ(outcome.tripsAdded, 2u);
    const std::vector<Trip> trips = store_.snapshot();
    ASSERT_EQ(trips.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(trips[static_cast<std::size_t>(i)].id, i + 1);
    const std::vector<Trip> inFile = fileTrips();
    ASSERT_EQ(inFile.size(), 5u);
    expectSameTrip(inFile[3], trips[3]);
    expectSameTrip(inFile[4], trips[4]);
    EXPECT_EQ(trips[3].startPosition, all[1].startPosition);
    EXPECT_EQ(trips[4].startPosition, all[4].startPosition);
}

TEST_F(DownloadWorkerTest, ADataFileHeldByAnotherProgramIsNeitherReadNorWritten)
{
    writeLog({1, 0, 1}, drive(1, Work, 8, 40));
    storeTrips({storedTrip(5.2, {1, 0, 0, 7})});
    const std::string content = test::readBytes(dataFile_);
    plugIn();
    const DataFileLock other = DataFileLock::acquire(dataFile_, DataFileLock::Missing::fail, noWait_);
    ASSERT_TRUE(other.held());

    const DownloadOutcome outcome = download();

    EXPECT_EQ(outcome.end, DownloadOutcome::End::DataFileInUse);
    EXPECT_EQ(outcome.loadStatus.message(), dataFileInUseText(dataFile_));
    EXPECT_EQ(outcome.sectorsRead, 0u);
    EXPECT_EQ(store_.count(), 0u);
    EXPECT_EQ(test::readBytes(dataFile_), content);
}

}  // namespace
}  // namespace kilvar
