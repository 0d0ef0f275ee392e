/*
 * Tests DeviceConnection against the simulated USB logger: opening and closing, the 64-byte
 * command blocks, and the result codes of sector reads, writes, erases, reset and query under
 * injected faults. It also tests writeRecords, which packs fixed-length records into consecutive
 * sectors. Each test drives the connection directly and checks the simulator's counters, its
 * recorded command blocks and written data, and the pauses the fake waiter collected. A fault
 * given as xN is used up after N commands, so a later command finds the logger in step again.
 */
#include "tests/device/SimFixture.h"

#include <algorithm>
#include <functional>
#include <numeric>

namespace kilvar::test {
namespace {

using sim::CommandBlock;

Bytes sectorPattern(std::uint8_t seed)
{
    Bytes bytes(512);
    // The uint8_t counter wraps at 256, so seed 7 gives 7, 8, …, 255, 0, 1, …
    std::iota(bytes.begin(), bytes.end(), seed);
    return bytes;
}

class DeviceConnectionTest : public SimLoggerFixture {};

TEST_F(DeviceConnectionTest, OpenClaimsTheLoggerAndPausesOnce)
{
    EXPECT_EQ(connection.state(), DeviceConnection::stateClosed);
    ASSERT_TRUE(connection.open());
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(connection.state(), DeviceConnection::stateOpen);
    // A successful open pauses exactly once, for 1000 ms.
    EXPECT_EQ(waiter.waits, std::vector{milliseconds(1000)});
    const sim::SimCounters counters = sim().counters();
    EXPECT_EQ(counters.rescans, 1);
    EXPECT_EQ(counters.opens, 1);
    EXPECT_EQ(counters.configurations, 1);
    EXPECT_EQ(counters.claims, 1);
    EXPECT_EQ(counters.transfers(), 0);
}

TEST_F(DeviceConnectionTest, OpenOnAnOpenConnectionDoesNotTouchTheBus)
{
    openConnection();
    EXPECT_TRUE(connection.open());
    EXPECT_EQ(sim().counters().rescans, 0);
    EXPECT_EQ(sim().counters().opens, 0);
    EXPECT_TRUE(waiter.waits.empty());
}

TEST_F(DeviceConnectionTest, OpenWithoutLoggerFailsAndRescansEveryTime)
{
    sim().detach();
    EXPECT_FALSE(connection.open());
    EXPECT_FALSE(connection.open());
    EXPECT_EQ(connection.state(), DeviceConnection::stateClosed);
    // Each failed open rescans the bus and does not pause.
    EXPECT_EQ(sim().counters().rescans, 2);
    EXPECT_EQ(sim().counters().opens, 0);
    EXPECT_TRUE(waiter.waits.empty());

    ASSERT_TRUE(sim().attach(image_).ok());
    EXPECT_TRUE(connection.open());
}

TEST_F(DeviceConnectionTest, FailedOpenStepsLeaveNoHandle)
{
    struct Case {
        const char* fault;
        int closes;  // a handle that was opened is closed again
    };
    // open-fails never yields a handle, so nothing is closed. The later steps close the handle
    // they had opened.
    for (const Case& c : {Case{"open-fails", 0}, Case{"usb-device-null", 1}, Case{"configuration-fails", 1},
                          Case{"claim-fails", 1}}) {
        SCOPED_TRACE(c.fault);
        sim().resetRecords();
        addFaults(c.fault);
        EXPECT_FALSE(connection.open());
        EXPECT_EQ(connection.state(), DeviceConnection::stateClosed);
        EXPECT_FALSE(connection.isOpen());
        EXPECT_EQ(sim().counters().closes, c.closes);
        EXPECT_TRUE(waiter.waits.empty());
        Sector buffer{};
        // After a failed open, commands refuse without sending anything.
        EXPECT_EQ(connection.readPageOnce(0, 0, 0, buffer), result::notConnected);
    }
    EXPECT_TRUE(connection.open());
}

TEST_F(DeviceConnectionTest, CloseReleasesTheInterfaceAndIsHarmlessTwice)
{
    openConnection();
    connection.close();
    connection.close();
    EXPECT_EQ(connection.state(), DeviceConnection::stateClosed);
    // A second close finds nothing to release.
    EXPECT_EQ(sim().counters().releases, 1);
    EXPECT_EQ(sim().counters().closes, 1);
    // reconnect opens the logger again after a close.
    EXPECT_TRUE(connection.reconnect());
    EXPECT_EQ(sim().counters().opens, 1);
}

TEST_F(DeviceConnectionTest, EveryCommandOnAClosedConnectionReturnsNotConnectedAndSendsNothing)
{
    Sector buffer{};
    std::array<std::uint8_t, 64> reply{};
    const Bytes record(64, 1);
    BasicSettings settings;
    std::vector<Car> cars{Car{1, "Ford", "Focus", "VIN", 1, 0}};
    std::vector<ExceptionInterval> exceptions(1);
    // Every command is run on a connection that was never opened.
    const std::vector<std::pair<const char*, std::function<int()>>> commands{
        {"readPageOnce", [&] { return connection.readPageOnce(0, 0, 0, buffer); }},
        {"readPage", [&] { return connection.readPage(0, 0, 0, buffer, readRetries); }},
        {"writePage", [&] { return connection.writePage(0, 0, 0, record); }},
        {"eraseBlock", [&] { return connection.eraseBlock(1); }},
        {"eraseSettingsBlock", [&] { return connection.eraseSettingsBlock(); }},
        {"resetDevice", [&] { return connection.resetDevice(); }},
        // The query used to go out on a null handle.
        {"queryDevice", [&] { return connection.queryDevice(reply); }},
        {"writeRecords", [&] { return connection.writeRecords({record}, 64, 0, 59, 0); }},
        {"readSettings", [&] { return connection.readSettings(settings); }},
        {"writeSettings", [&] { return connection.writeSettings(settings); }},
        {"readCars", [&] { return connection.readCars(cars); }},
        {"writeCars", [&] { return connection.writeCars(cars); }},
        {"readExceptions", [&] { return connection.readExceptions(exceptions); }},
        {"writeExceptions", [&] { return connection.writeExceptions(exceptions); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        EXPECT_EQ(command(), result::notConnected);
    }
    // No transfers and no opens show that no command sends on a null handle or reopens by itself.
    EXPECT_EQ(sim().counters().transfers(), 0);
    EXPECT_EQ(sim().counters().opens, 0);
}

TEST_F(DeviceConnectionTest, CommandBlocksCarryTheirFieldsAndZerosElsewhere)
{
    openConnection();
    Sector buffer{};
    std::array<std::uint8_t, 64> reply{};
    const struct {
        const char* name;
        std::function<int()> command;
        Bytes head;  // the rest of the 64 bytes is zero
    } cases[] = {
        {"read",
         [&] { return connection.readPageOnce(0x0102, 5, 3, buffer); },
         {0x30, 0x02, 0x01, 5, 3, 0x00, 0x02}},
        {"write", [&] { return connection.writePage(0x0102, 5, 3, Bytes{1}); }, {0x35, 0x02, 0x01, 5, 3}},
        {"erase", [&] { return connection.eraseBlock(0x07FF); }, {0x27, 0xFF, 0x07}},
        {"erase settings", [&] { return connection.eraseSettingsBlock(); }, {0x27, 0x00, 0x00}},
        {"reset", [&] { return connection.resetDevice(); }, {0xF0}},
        {"query", [&] { return connection.queryDevice(reply); }, {0x80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim().resetRecords();
        EXPECT_EQ(c.command(), result::success);
        const std::vector<CommandBlock> blocks = sim().commandBlocks();
        ASSERT_EQ(blocks.size(), 1u);
        Bytes expected = c.head;
        expected.resize(64, 0);
        EXPECT_EQ(toBytes(blocks[0]), expected);
        // Every transfer uses a 2000 ms timeout.
        EXPECT_EQ(sim().counters().timeoutsMs, std::set<int>{2000});
    }
}

TEST_F(DeviceConnectionTest, SectorReadResults)
{
    openConnection();
    const Bytes pattern = sectorPattern(7);
    ASSERT_EQ(connection.writePage(1, 2, 3, pattern), result::success);
    const struct {
        const char* fault;
        int code;
        bool dataReceived;
    } cases[] = {
        {"", result::success, true},
        {"flagged 1/2/3 x1", result::sectorFlagged, true},
        {"bad-data 1/2/3 x1", result::dataNotGood, true},
        {"busy", result::busy, false},
        {"short-command", result::commandNotSent, false},
        {"short-reply", result::replyNotReceived, false},
        {"short-data", result::dataNotReceived, false},
    };
    // Faults are added one at a time, and each is used up by the read it targets.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        addFaults(c.fault);
        Sector buffer{};
        // A flagged or bad sector still delivers its data, with a result code that warns about it.
        EXPECT_EQ(connection.readPageOnce(1, 2, 3, buffer), c.code);
        if (c.dataReceived)
            EXPECT_EQ(toBytes(buffer), pattern);
        else
            EXPECT_EQ(buffer[511], 0);
    }
    // Faults are used up: the logger is back in step.
    Sector buffer{};
    EXPECT_EQ(connection.readPageOnce(1, 2, 3, buffer), result::success);
}

TEST_F(DeviceConnectionTest, ErasedSectorReadsAsGoodDataOfAllOnes)
{
    openConnection();
    Sector buffer{};
    EXPECT_EQ(connection.readPageOnce(2047, 63, 3, buffer), result::success);
    EXPECT_EQ(toBytes(buffer), Bytes(512, 0xFF));
}

TEST_F(DeviceConnectionTest, ReadPageRepeatsWhileBusyWithPauses)
{
    openConnection();
    const struct {
        const char* fault;
        int retries;
        int code;
        int reads;
    } cases[] = {
        {"busy x3", readRetries, result::success, 4},
        {"busy x10", readRetries, result::success, 11},
        {"busy 0/0/0 x11", readRetries, result::busy, 11},
        {"busy x2", 0, result::busy, 1},
        {"flagged 0/0/0 x1", readRetries, result::sectorFlagged, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        sim().clearFaults();
        sim().resetRecords();
        waiter.waits.clear();
        addFaults(c.fault);
        Sector buffer{};
        // busy x3 takes 4 reads: 3 busy replies, then success. busy x11 still fails after 11
        // reads, so readRetries allows at most 11. With 0 retries a single read is made, and a
        // flagged sector is not retried.
        EXPECT_EQ(connection.readPage(0, 0, 0, buffer, c.retries), c.code);
        EXPECT_EQ(sim().counters().commandsWith(0x30), c.reads);
        // There is one 100 ms pause between consecutive reads, and none after the last.
        EXPECT_EQ(waiter.waits,
                  std::vector<milliseconds>(static_cast<std::size_t>(c.reads - 1), milliseconds(100)));
    }
}

TEST_F(DeviceConnectionTest, SectorWriteResults)
{
    openConnection();
    const struct {
        const char* fault;
        int code;
    } cases[] = {
        {"", result::success},
        {"write-fails 1/2/3 0x11 x1", 0x11},
        {"write-fails 1/2/3 255 x1", 255},
        // Not done, but error byte 0: counts as success.
        {"write-fails 1/2/3 0 x1", result::success},
        {"short-command", result::commandNotSent},
        {"short-data", result::replyNotReceived},
        {"short-reply", result::dataNotReceived},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        addFaults(c.fault);
        EXPECT_EQ(connection.writePage(1, 2, 3, sectorPattern(1)), c.code);
    }
}

TEST_F(DeviceConnectionTest, ShortWriteIsPaddedWithZerosAndLongWriteRefused)
{
    openConnection();
    // A 141-byte record, the settings record's size, is sent as a full 512-byte sector.
    const Bytes record(141, 0xAB);
    EXPECT_EQ(connection.writePage(0, 0, 0, record), result::success);
    Bytes expected(512, 0);
    std::copy(record.begin(), record.end(), expected.begin());
    ASSERT_EQ(sim().writtenData().size(), 1u);
    EXPECT_EQ(toBytes(sim().writtenData()[0]), expected);
    EXPECT_EQ(imageSector(0, 0, 0), expected);

    sim().resetRecords();
    // More than 512 bytes are refused before any transfer.
    EXPECT_EQ(connection.writePage(0, 0, 0, Bytes(513, 1)), result::dataTooLong);
    EXPECT_EQ(sim().counters().transfers(), 0);
}

TEST_F(DeviceConnectionTest, EraseBlockResults)
{
    openConnection();
    ASSERT_EQ(connection.writePage(3, 10, 1, sectorPattern(3)), result::success);
    ASSERT_EQ(connection.writePage(4, 0, 0, sectorPattern(4)), result::success);
    const struct {
        const char* fault;
        int code;
        bool erased;
    } cases[] = {
        {"erase-fails 3 0x42 x1", 0x42, false},
        {"erase-fails 3 0 x1", result::success, false},
        {"short-command", result::commandNotSent, false},
        {"short-reply", result::replyNotReceived, true},
        {"", result::success, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        addFaults(c.fault);
        EXPECT_EQ(connection.eraseBlock(3), c.code);
        // An erase-fails with error byte 0 reports success without erasing. short-reply reports
        // replyNotReceived after the erase has happened.
        EXPECT_EQ(imageSector(3, 10, 1), c.erased ? Bytes(512, 0xFF) : sectorPattern(3));
    }
    // Erasing block 3 never touches block 4.
    EXPECT_EQ(imageSector(4, 0, 0), sectorPattern(4));
}

TEST_F(DeviceConnectionTest, ResetAndQuery)
{
    openConnection();
    std::array<std::uint8_t, 64> reply{};
    EXPECT_EQ(connection.resetDevice(), result::success);
    EXPECT_EQ(connection.queryDevice(reply), result::success);
    // The reply starts with the query's own opcode.
    EXPECT_EQ(reply[0], 0x80);
    EXPECT_EQ(reply[1], 0x20);

    const struct {
        const char* fault;
        int code;
    } cases[] = {{"short-command", result::commandNotSent}, {"short-reply", result::replyNotReceived}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        addFaults(c.fault);
        EXPECT_EQ(connection.resetDevice(), c.code);
        // The fault is added again because resetDevice used up the first one.
        addFaults(c.fault);
        EXPECT_EQ(connection.queryDevice(reply), c.code);
    }
}

TEST_F(DeviceConnectionTest, WriteRecordsPacksRecordsIntoConsecutiveSectors)
{
    struct Written {
        int block, page, sector, records;
    };
    const struct {
        const char* name;
        int count;
        std::uint16_t length;
        std::uint16_t block;
        std::uint8_t page, sector;
        std::vector<Written> sectors;
    } cases[] = {
        {"one record", 1, 64, 0, 59, 0, {{0, 59, 0, 1}}},
        {"eight fill one sector", 8, 64, 0, 59, 0, {{0, 59, 0, 8}}},
        {"nine need two", 9, 64, 0, 59, 0, {{0, 59, 0, 8}, {0, 59, 1, 1}}},
        {"33 run into the next page",
         33,
         64,
         0,
         59,
         0,
         {{0, 59, 0, 8}, {0, 59, 1, 8}, {0, 59, 2, 8}, {0, 59, 3, 8}, {0, 60, 0, 1}}},
        {"last sector of a block", 9, 64, 5, 63, 3, {{5, 63, 3, 8}, {6, 0, 0, 1}}},
        {"records that do not divide 512", 6, 100, 1, 0, 2, {{1, 0, 2, 5}, {1, 0, 3, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openConnection();
        std::vector<Bytes> records;
        for (int i = 0; i < c.count; ++i)
            records.emplace_back(c.length, static_cast<std::uint8_t>(i + 1));
        const std::vector<std::span<const std::uint8_t>> spans(records.begin(), records.end());
        EXPECT_EQ(connection.writeRecords(spans, c.length, c.block, c.page, c.sector), result::success);

        const std::vector<CommandBlock> blocks = sim().commandBlocks();
        const std::vector<sim::SectorData> data = sim().writtenData();
        ASSERT_EQ(blocks.size(), c.sectors.size());
        int next = 0;
        // 64-byte records fit 8 to a sector, and 100-byte ones 5 (500 bytes plus 12 zeros). After
        // sector 3 the page advances, and after page 63 the next block starts at page 0.
        for (std::size_t i = 0; i < c.sectors.size(); ++i) {
            const Written& w = c.sectors[i];
            EXPECT_EQ(slice(toBytes(blocks[i]), 0, 5),
                      (Bytes{0x35, static_cast<std::uint8_t>(w.block & 0xFF),
                             static_cast<std::uint8_t>(w.block >> 8), static_cast<std::uint8_t>(w.page),
                             static_cast<std::uint8_t>(w.sector)}));
            Bytes expected(512, 0);
            // next runs across sectors, continuing the record numbering from the previous sector.
            for (int r = 0; r < w.records; ++r, ++next)
                std::fill_n(expected.begin() + r * c.length, c.length, static_cast<std::uint8_t>(next + 1));
            EXPECT_EQ(toBytes(data[i]), expected) << "sector " << i;
        }
    }
}

TEST_F(DeviceConnectionTest, WriteRecordsRefusesBadArgumentsAndStopsAtAFailedSector)
{
    openConnection();
    const std::vector<Bytes> records(20, Bytes(64, 9));
    const std::vector<std::span<const std::uint8_t>> spans(records.begin(), records.end());
    // An empty list, page 64, block 2048 or a record length of 0 is refused before anything is
    // sent.
    EXPECT_EQ(connection.writeRecords({}, 64, 0, 59, 0), result::commandNotSent);
    EXPECT_EQ(connection.writeRecords(spans, 64, 0, 64, 0), result::commandNotSent);
    EXPECT_EQ(connection.writeRecords(spans, 64, 2048, 0, 0), result::commandNotSent);
    EXPECT_EQ(connection.writeRecords(spans, 0, 0, 59, 0), result::commandNotSent);
    EXPECT_EQ(sim().counters().transfers(), 0);

    addFaults("write-fails 0/59/1 7");
    // The first sector of eight records is written. The refused second sector stops the loop after
    // 2 writes, leaving it erased.
    EXPECT_EQ(connection.writeRecords(spans, 64, 0, 59, 0), result::dataNotReceived);
    EXPECT_EQ(sim().counters().commandsWith(0x35), 2);
    EXPECT_EQ(imageSector(0, 59, 0), Bytes(512, 9));
    EXPECT_EQ(imageSector(0, 59, 1), Bytes(512, 0xFF));
}

TEST_F(DeviceConnectionTest, UnpluggedLoggerFailsCommandsButStaysOpenUntilClosed)
{
    openConnection();
    // A sector read takes 3 transfers, so the first read completes and the second cannot send its
    // command.
    addFaults("unplug-after 3");
    Sector buffer{};
    EXPECT_EQ(connection.readPageOnce(0, 0, 0, buffer), result::success);
    EXPECT_EQ(connection.readPageOnce(0, 0, 0, buffer), result::commandNotSent);
    EXPECT_TRUE(connection.isOpen());
    connection.close();
    // Closing clears the handle, and the detached logger cannot be opened again.
    EXPECT_FALSE(connection.open());
}

}  // namespace
}  // namespace kilvar::test
