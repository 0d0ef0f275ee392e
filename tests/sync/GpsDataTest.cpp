/*
 * Tests how a logger record maps between its bytes and the GpsData fields, what is derived from
 * those fields, and how a sector is decoded. parseGpsData and storeGpsData must round-trip every
 * byte. Position, trip type, minute of the month and date-time are worked out from the parsed
 * fields, and isValid looks at the tag and year alone. decodeSector appends only the valid slots,
 * in slot order.
 */
#include "sync/GpsData.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kilvar {
namespace {

using Bytes = std::array<std::uint8_t, gpsRecordSize>;

// Tag 0x12345678, 13:45:30 on 7 March 2013, 45°30.5000' S, 122°25.0001' W, work, car 2; the
// uninterpreted fields hold distinct values so that a field read from the wrong offset shows.
constexpr Bytes sampleBytes = {0x12, 0x34, 0x56, 0x78, 13,   45,   30,   7,    3,    13,   45,   30,   0x13,
                               0x88, 122,  25,   0x00, 0x01, 0xAA, 0xBE, 0xEF, 0xFF, 0xFE, 0x43, 0xCC, 2};

// Changes only the tag and year, so every other field keeps the sample's value; this relies on the
// round trip checked in the first test.
Bytes recordBytes(std::uint32_t tag, std::uint8_t year)
{
    Bytes bytes = sampleBytes;
    GpsData record = parseGpsData(bytes);
    record.recordTag = tag;
    record.year = year;
    storeGpsData(record, bytes);
    return bytes;
}

// All 0xFF, the erased state.
Sector erasedSector()
{
    Sector sector;
    sector.fill(0xFF);
    return sector;
}

void putSlot(Sector& sector, std::size_t slot, const Bytes& bytes)
{
    // Slot n starts at byte n * gpsRecordSize.
    std::copy(bytes.begin(), bytes.end(), sector.begin() + static_cast<std::ptrdiff_t>(slot * gpsRecordSize));
}

TEST(GpsDataTest, ReadsEveryFieldInHostOrder)
{
    const GpsData record = parseGpsData(sampleBytes);
    EXPECT_EQ(record.recordTag, 0x12345678u);
    EXPECT_EQ(record.hour, 13);
    EXPECT_EQ(record.minute, 45);
    EXPECT_EQ(record.second, 30);
    EXPECT_EQ(record.day, 7);
    EXPECT_EQ(record.month, 3);
    EXPECT_EQ(record.year, 13);
    EXPECT_EQ(record.latDegrees, 45);
    EXPECT_EQ(record.latMinutes, 30);
    EXPECT_EQ(record.latMinuteFraction, 5000);
    EXPECT_EQ(record.lonDegrees, 122);
    EXPECT_EQ(record.lonMinutes, 25);
    EXPECT_EQ(record.lonMinuteFraction, 1);
    EXPECT_EQ(record.reserved18, 0xAA);
    EXPECT_EQ(record.reserved19, 0xBEEF);
    EXPECT_EQ(record.reserved21, -2);
    EXPECT_EQ(record.flags, 0x43);
    EXPECT_EQ(record.reserved24, 0xCC);
    EXPECT_EQ(record.carId, 2);

    // The buffer starts zeroed, so a byte that storeGpsData never writes makes the comparison
    // fail.
    Bytes written{};
    storeGpsData(record, written);
    EXPECT_EQ(written, sampleBytes);
}

TEST(GpsDataTest, DerivesPositionTypeAndTimes)
{
    const GpsData record = parseGpsData(sampleBytes);
    // Degrees, plus minutes over 60, plus the fraction in ten-thousandths of a minute: 5000 is 0.5
    // minutes. The sign comes from the south flag.
    EXPECT_NEAR(latitudeOf(record), -(45 + 30 / 60.0 + 0.5 / 60), 1e-12);
    EXPECT_NEAR(longitudeOf(record), -(122 + 25 / 60.0 + 0.0001 / 60), 1e-12);
    EXPECT_EQ(tripTypeOf(record), Work);
    // day * 1440 + hour * 60 + minute: 7 * 1440 + 13 * 60 + 45 = 10905. The day is not reduced by
    // one, and seconds are dropped.
    EXPECT_EQ(minuteOfMonth(record), 7 * 1440 + 13 * 60 + 45);
    EXPECT_EQ(dateTimeOf(record), encodeDateTime(2013, 3, 7, 13, 45, 30).value());
}

// An impossible date gives 0.0 rather than an error.
TEST(GpsDataTest, DateFieldsThatFormNoDateGiveZero)
{
    GpsData record = parseGpsData(sampleBytes);
    record.month = 13;
    EXPECT_EQ(dateTimeOf(record), 0.0);
    record.month = 2;
    record.day = 31;
    EXPECT_EQ(dateTimeOf(record), 0.0);
}

TEST(GpsDataTest, FlagsGiveHemispheresAndTripType)
{
    struct Case {
        std::uint8_t flags;
        std::uint8_t type;
        bool west;
        bool south;
    };
    // Bit 0x01 marks west and 0x02 south. The top two bits give the type, and 0xC0 gives 3, which
    // is none of the named types. The bits in 0x3C change nothing.
    const Case cases[] = {
        {0x00, Personal, false, false}, {0x41, Work, true, false},     {0x80, PersonalHidden, false, false},
        {0xC0, 3, false, false},        {0x02, Personal, false, true}, {0x3C, Personal, false, false},
    };
    for (const Case& c : cases) {
        GpsData record = parseGpsData(sampleBytes);
        record.flags = c.flags;
        EXPECT_EQ(tripTypeOf(record), c.type) << int{c.flags};
        EXPECT_EQ(longitudeOf(record) < 0, c.west) << int{c.flags};
        EXPECT_EQ(latitudeOf(record) < 0, c.south) << int{c.flags};
    }
}

TEST(GpsDataTest, ValidityLooksAtTagAndYearOnly)
{
    struct Case {
        std::uint32_t tag;
        std::uint8_t year;
        bool valid;
    };
    // An all-ones tag or a year of 0xFF fails, as does any year outside 10 to 15. Tags 0 and
    // 0xFFFFFFFE pass.
    const Case cases[] = {
        {0xFFFFFFFF, 13, false}, {5, 0xFF, false}, {0, 12, true}, {1, 9, false},
        {1, 16, false},          {1, 10, true},    {1, 15, true}, {0xFFFFFFFE, 13, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValid(parseGpsData(recordBytes(c.tag, c.year))), c.valid)
            << c.tag << " year " << int{c.year};
    }
}

TEST(GpsDataTest, DecodesValidSlotsInSlotOrderAndIgnoresTheTail)
{
    Sector sector = erasedSector();
    putSlot(sector, 0, recordBytes(100, 13));
    // Year 16 is invalid, so this slot is skipped.
    putSlot(sector, 3, recordBytes(103, 16));
    putSlot(sector, 5, recordBytes(105, 13));
    putSlot(sector, 18, recordBytes(118, 13));
    // A valid-looking record over the unused tail must not be read.
    std::copy(sampleBytes.begin(), sampleBytes.begin() + 18, sector.begin() + 494);

    std::vector<GpsData> records(1);  // the decoder appends, it never clears
    decodeSector(sector, records);
    ASSERT_EQ(records.size(), 4u);
    // Index 0 is the record that was already there.
    EXPECT_EQ(records[1].recordTag, 100u);
    EXPECT_EQ(records[2].recordTag, 105u);
    EXPECT_EQ(records[3].recordTag, 118u);
}

TEST(GpsDataTest, ErasedSectorGivesNoRecords)
{
    std::vector<GpsData> records;
    decodeSector(erasedSector(), records);
    EXPECT_TRUE(records.empty());
}

TEST(GpsDataTest, DecodePageOnAClosedConnectionSendsNothing)
{
    DeviceConnection connection(DeviceConnection::vendorKilvar, DeviceConnection::productLogger);
    std::vector<GpsData> records(2);
    // A connection that was never opened gives notConnected, and the vector is left as it was.
    EXPECT_EQ(decodePage(connection, 1, 0, 1, records), result::notConnected);
    EXPECT_EQ(records.size(), 2u);
}

}  // namespace
}  // namespace kilvar
