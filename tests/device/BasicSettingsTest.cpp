/*
 * Tests BasicSettings, the fixed-size record of the logger's settings, against the simulated
 * logger of SimLoggerFixture. A record is written through the connection into sector 0/0/0 of the
 * simulated flash, and the tests inspect that sector's image byte by byte. The record is then read
 * back with readSettings. Faults injected with addFaults show what a read leaves in the record
 * when it fails before or after the data arrives. The mode flag byte is checked on its own for its
 * work and blinking bits.
 */
#include "device/BasicSettings.h"

#include "tests/device/SimFixture.h"

namespace kilvar::test {
namespace {

class BasicSettingsTest : public SimLoggerFixture {};

// Manufacturing defaults plus a serial number, both mode flags and one changed entry in each
// schedule, so the fields can be told apart at their offsets.
BasicSettings sampleSettings()
{
    BasicSettings settings = BasicSettings::manufacturingDefaults();
    settings.serialNumber = 1;
    settings.setMode(true, true);
    settings.deviceSchedule[1] = {1, 17, 0, 23, 59};
    settings.localSchedule[6] = {1, 9, 30, 17, 45};
    return settings;
}

TEST_F(BasicSettingsTest, WrittenRecordHoldsEveryFieldAtItsOffset)
{
    openConnection();
    // Erasing first makes this write the only data in the block, so the sector image holds exactly
    // this record.
    ASSERT_EQ(connection.eraseSettingsBlock(), result::success);
    ASSERT_EQ(connection.writeSettings(sampleSettings()), result::success);

    const Bytes sector = imageSector(0, 0, 0);
    const struct {
        std::size_t offset;
        Bytes bytes;
    } fields[] = {
        {0, {0xA5}},                    // validity flag
        {1, {0x01, 0x00, 0x00, 0x00}},  // serial number, little-endian
        {5, {0x00, 0x01}},              // start data block
        {7, {0xF8}},                    // GMT offset -8
        {8, {3, 0, 0}},                 // log interval, degree and minute difference
        {11, {0x01, 0x2C}},             // fractional difference 300
        {13, {5, 0, 59, 58}},           // minimum speed, no personal logging, cars and exceptions page
        {17, {0x00, 0x1A}},             // schedule offset 26
        {19, {0x0B, 0x54}},             // voltage threshold 2900
        {21, {0xF0}},                   // work mode with blinking
        {22, {0x01, 0x2C}},             // inactivity before hibernate 300
        {24, {0x00, 0x3C}},             // detecting signal interval 60
        {26, {0, 8, 0, 12, 59}},        // device schedule entry 0
        {31, {1, 17, 0, 23, 59}},       // device schedule entry 1
        {91, {0, 8, 0, 12, 59}},        // device schedule entry 13
        {96, Bytes(10, 0xFF)},          // reserved
        {106, {0, 8, 0, 12, 59}},       // local schedule, Monday
        {136, {1, 9, 30, 17, 45}},      // local schedule, Sunday
        {141, Bytes(512 - 141, 0x00)},  // the rest of the sector
    };
    // Multi-byte fields other than the serial number are big-endian: {0x01, 0x2C} is 0x012C = 300,
    // {0x0B, 0x54} is 2900. The GMT offset is one two's-complement byte, so -8 is 0xF8.
    for (const auto& field : fields)
        EXPECT_EQ(slice(sector, field.offset, field.bytes.size()), field.bytes) << "offset " << field.offset;
    // The simulator saw a single data transfer, and it is the whole 512-byte sector.
    ASSERT_EQ(sim().writtenData().size(), 1u);
    EXPECT_EQ(toBytes(sim().writtenData()[0]), sector);
}

TEST_F(BasicSettingsTest, EncodingFollowsTheLoggerByteOrderIndependentOfTheHost)
{
    BasicSettings settings;
    settings.serialNumber = 0x12345678;
    settings.startDataBlock = 0xABCD;
    settings.gmtOffset = -12;
    settings.setMode(false, false);
    const auto bytes = settings.toBytes();
    // 0x12345678 goes out low byte first as 78 56 34 12, 0xABCD high byte first as AB CD, and -12
    // as 0xF4.
    EXPECT_EQ(slice(toBytes(bytes), 1, 7), (Bytes{0x78, 0x56, 0x34, 0x12, 0xAB, 0xCD, 0xF4}));
    // setMode(false, false) clears all of byte 21, where setMode(true, true) gives 0xF0.
    EXPECT_EQ(bytes[21], 0x00);
    EXPECT_EQ(BasicSettings::fromBytes(bytes), settings);
}

TEST_F(BasicSettingsTest, ReadGivesBackTheWrittenRecord)
{
    openConnection();
    ASSERT_EQ(connection.writeSettings(sampleSettings()), result::success);
    BasicSettings read;
    EXPECT_EQ(connection.readSettings(read), result::success);
    EXPECT_EQ(read, sampleSettings());
    EXPECT_TRUE(read.isValid());
    EXPECT_TRUE(read.startsInWorkMode());
    EXPECT_TRUE(read.blinks());
}

TEST_F(BasicSettingsTest, ModeFlagsCountAnyWorkBitAsWork)
{
    // 0x80 alone means blinking only, and it never counts as work; 0x10 and 0x70, bits below it,
    // both mean work.
    const struct {
        std::uint8_t flags;
        bool work;
        bool blinking;
    } cases[] = {{0x00, false, false},
                 {0x10, true, false},
                 {0x70, true, false},
                 {0x80, false, true},
                 {0xF0, true, true}};
    for (const auto& c : cases) {
        BasicSettings settings;
        settings.modeFlags = c.flags;
        EXPECT_EQ(settings.startsInWorkMode(), c.work) << int(c.flags);
        EXPECT_EQ(settings.blinks(), c.blinking) << int(c.flags);
    }
}

TEST_F(BasicSettingsTest, ErasedOrFailedReadsGiveAnInvalidRecord)
{
    openConnection();
    BasicSettings settings = sampleSettings();
    // A read of the erased block still succeeds; its validity byte reads 0xFF, which isValid()
    // rejects.
    EXPECT_EQ(connection.readSettings(settings), result::success);
    EXPECT_EQ(settings.validityFlag, 0xFF);
    EXPECT_FALSE(settings.isValid());

    // No data phase: the record is all zeros.
    settings = sampleSettings();
    addFaults("short-command");
    EXPECT_EQ(connection.readSettings(settings), result::commandNotSent);
    // Without a data phase the record is reset to all zeros instead of keeping the sample values
    // it held.
    EXPECT_EQ(settings, BasicSettings::fromBytes(std::array<std::uint8_t, BasicSettings::size>{}));
    EXPECT_EQ(settings.validityFlag, 0);

    addFaults("busy 0/0/0");
    // A busy reply also leaves a zero validity byte, so the record stays invalid.
    EXPECT_EQ(connection.readSettings(settings), result::busy);
    EXPECT_EQ(settings.validityFlag, 0);
}

TEST_F(BasicSettingsTest, ReadThatReceivedDataKeepsIt)
{
    openConnection();
    ASSERT_EQ(connection.writeSettings(sampleSettings()), result::success);
    BasicSettings settings;
    // Unlike the faults above, this one lets the data phase happen. The read reports dataNotGood
    // yet keeps the received bytes, validity flag and serial number included.
    addFaults("bad-data 0/0/0 x1");
    EXPECT_EQ(connection.readSettings(settings), result::dataNotGood);
    EXPECT_EQ(settings.validityFlag, 0xA5);
    EXPECT_EQ(settings.serialNumber, 1u);
}

}  // namespace
}  // namespace kilvar::test
