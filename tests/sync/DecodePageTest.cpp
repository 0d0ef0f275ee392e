/*
 * Checks that decodePage turns one logger sector into the GpsData records written there, and that
 * a full generated log read through the simulated logger rebuilds the expected trips. sparseSector
 * writes records into chosen slots of an erased sector. The first two tests write it with
 * connection.writePage and read it back, with and without injected faults. The third test writes a
 * generated image, reattaches the simulator and passes each decoded sector to a TripBuilder.
 */
#include "sim/drives/DriveGenerator.h"
#include "sim/drives/LogImage.h"
#include "sync/GpsData.h"
#include "sync/TripBuilder.h"
#include "tests/device/SimFixture.h"

namespace kilvar::test {
namespace {

// Three records in slots 0, 5 and 18 of an otherwise erased sector.
Sector sparseSector()
{
    Sector sector;
    // 0xFF marks the unwritten slots as erased, so the test expects decodePage to return nothing
    // for them.
    sector.fill(0xFF);
    for (std::size_t slot : {0u, 5u, 18u}) {
        GpsData record;
        // The tag equals the slot number, so the test can tell which slots came back and in what
        // order.
        record.recordTag = static_cast<std::uint32_t>(slot);
        record.year = 13;
        record.month = 3;
        record.day = 7;
        // Slot 5, for example, is stored starting 5 * gpsRecordSize bytes into the sector.
        storeGpsData(record, std::span(sector).subspan(slot * gpsRecordSize).first<gpsRecordSize>());
    }
    return sector;
}

class DecodePageTest : public SimLoggerFixture {};

TEST_F(DecodePageTest, ReadsTheWrittenSlotsOfASector)
{
    openConnection();
    ASSERT_EQ(connection.writePage(3, 10, 2, sparseSector()), result::success);
    std::vector<GpsData> records;
    ASSERT_EQ(decodePage(connection, 3, 10, 2, records), result::success);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].recordTag, 0u);
    EXPECT_EQ(records[1].recordTag, 5u);
    EXPECT_EQ(records[2].recordTag, 18u);

    // The vector is not cleared, so decodePage must append: reading the erased sector 3 must leave
    // exactly the three records from sector 2.
    ASSERT_EQ(decodePage(connection, 3, 10, 3, records), result::success);
    EXPECT_EQ(records.size(), 3u) << "an erased sector adds nothing";
}

TEST_F(DecodePageTest, FailedReadsAppendNothing)
{
    struct Case {
        const char* faults;
        int result;
    };
    // Each fault string given to addFaults must produce its own result code; "short-data" is the
    // only one with no block/page/sector.
    const Case cases[] = {
        {"flagged 3/10/2", result::sectorFlagged},
        {"bad-data 3/10/2", result::dataNotGood},
        {"busy 3/10/2", result::busy},
        {"short-data", result::dataNotReceived},
    };
    openConnection();
    ASSERT_EQ(connection.writePage(3, 10, 2, sparseSector()), result::success);
    for (const Case& c : cases) {
        // Clearing first means each case sees only its own fault.
        sim().clearFaults();
        addFaults(c.faults);
        // The vector starts with one record, so both an append and a clear would change the size
        // that is checked below.
        std::vector<GpsData> records(1);
        EXPECT_EQ(decodePage(connection, 3, 10, 2, records), c.result) << c.faults;
        EXPECT_EQ(records.size(), 1u) << c.faults;
    }
}

TEST_F(DecodePageTest, AGeneratedImageReadThroughTheLoggerGivesTheListedTrips)
{
    sim::DriveOptions options;
    options.days = 30;
    options.seed = 11;
    const sim::GeneratedLog log = sim::generateDrives(options);
    // The image is rewritten while the simulator is detached and only then attached again.
    sim().detach();
    ASSERT_TRUE(sim::writeImage(image_, log.records).ok());
    ASSERT_TRUE(sim().attach(image_).ok());
    openConnection();

    std::vector<Trip> trips;
    TripBuilder builder(1, [&trips](const Trip& trip) { trips.push_back(trip); });
    // Ceiling division: if recordsPerSector were 20, 45 records would give (45 + 19) / 20 = 3
    // sectors.
    const std::size_t sectors = (log.records.size() + recordsPerSector - 1) / recordsPerSector;
    std::vector<GpsData> page;
    // One sector past the log: erased, it adds nothing.
    for (std::size_t n = 0; n <= sectors; ++n) {
        const LogPosition at = sim::logSectorPosition(n);
        // decodePage appends, so the previous sector's records are dropped first.
        page.clear();
        ASSERT_EQ(decodePage(connection, static_cast<std::uint16_t>(at.block), at.page, at.sector, page),
                  result::success);
        for (const GpsData& record : page) {
            builder.addRecord(record, {at.block, at.page, at.sector, record.recordTag});
        }
    }
    // Called before counting, so a trip still being built after the last record is also counted.
    builder.finishTrip();

    ASSERT_EQ(trips.size(), log.expectedTrips.size());
    for (std::size_t i = 0; i < trips.size(); ++i) {
        EXPECT_EQ(trips[i].id, log.expectedTrips[i].id);
        EXPECT_EQ(trips[i].startTime, log.expectedTrips[i].startTime);
        EXPECT_EQ(trips[i].endPosition, log.expectedTrips[i].endPosition);
        // Distance is compared within a tolerance from sim, not exactly.
        EXPECT_NEAR(trips[i].distance, log.expectedTrips[i].distance,
                    sim::tripDistanceTolerance(log.expectedTrips[i].distance));
    }
}

}  // namespace
}  // namespace kilvar::test
