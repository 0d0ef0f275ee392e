#pragma once

#include "common/DateTime.h"
#include "device/DeviceConnection.h"
#include "sync/Trip.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kilvar {

// The logger's GPS log record as it is stored: 26 bytes, 19 to a sector, multi-byte fields
// big-endian. Bytes 494 to 511 of a sector are never read.
inline constexpr std::size_t gpsRecordSize = 26;
inline constexpr std::size_t recordsPerSector = 19;
inline constexpr std::uint32_t unwrittenRecordTag = 0xFFFFFFFF;
inline constexpr std::uint8_t firstValidYear = 10;  // 2010
inline constexpr std::uint8_t lastValidYear = 15;   // 2015

inline constexpr std::uint8_t flagWest = 0x01;
inline constexpr std::uint8_t flagSouth = 0x02;
inline constexpr int tripTypeShift = 6;

// One record with every field in host order. The uninterpreted bytes are kept so that a record
// written back gives the same 26 bytes.
struct GpsData {
    std::uint32_t recordTag = unwrittenRecordTag;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint8_t year = 0;  // years since 2000
    std::uint8_t latDegrees = 0;
    std::uint8_t latMinutes = 0;
    std::uint16_t latMinuteFraction = 0;  // ten-thousandths of a minute
    std::uint8_t lonDegrees = 0;
    std::uint8_t lonMinutes = 0;
    std::uint16_t lonMinuteFraction = 0;
    std::uint8_t reserved18 = 0;
    std::uint16_t reserved19 = 0;
    std::int16_t reserved21 = 0;
    std::uint8_t flags = 0;
    std::uint8_t reserved24 = 0;
    std::uint8_t carId = 0;

    friend bool operator==(const GpsData&, const GpsData&) = default;
};

using RecordBytes = std::span<const std::uint8_t, gpsRecordSize>;

GpsData parseGpsData(RecordBytes bytes);
void storeGpsData(const GpsData& record, std::span<std::uint8_t, gpsRecordSize> bytes);

// Written by the logger: a tag other than 0xFFFFFFFF and a year from 2010 to 2015.
bool isValid(const GpsData& record);

// The 2-bit trip type of the record (0 to 3; 3 has no meaning of its own).
inline std::uint8_t tripTypeOf(const GpsData& record)
{
    return static_cast<std::uint8_t>(record.flags >> tripTypeShift);
}
inline bool isWorkType(std::uint8_t tripType)
{
    return tripType == Work;
}
inline bool isHiddenType(std::uint8_t tripType)
{
    return tripType == PersonalHidden;
}

// The record's date-time in logger time. Date fields that do not form a calendar date (month 13,
// 31 February, hour 24) give 0 rather than stopping a download.
DateTime dateTimeOf(const GpsData& record);
// Inline: trip building works them out for every record.
inline double degreesOf(std::uint8_t degrees, std::uint8_t minutes, std::uint16_t fraction)
{
    return degrees + minutes / 60.0 + (fraction * 0.0001) / 60.0;
}
inline double latitudeOf(const GpsData& record)
{
    const double value = degreesOf(record.latDegrees, record.latMinutes, record.latMinuteFraction);
    return (record.flags & flagSouth) != 0 ? -value : value;
}
inline double longitudeOf(const GpsData& record)
{
    const double value = degreesOf(record.lonDegrees, record.lonMinutes, record.lonMinuteFraction);
    return (record.flags & flagWest) != 0 ? -value : value;
}
inline GpsCoordinate coordinateOf(const GpsData& record)
{
    return {latitudeOf(record), longitudeOf(record)};
}

// The record's date-time converts and its position lies on the earth (latitude to 90 degrees,
// longitude to 180). A record that fails either cannot be right, and is not part of any trip: its
// trip would be dated 30 December 1899, or placed where no map and no stored file can put it.
// Whole numbers only, and the calendar asked only for the last days of a month: asked for every
// record of a walk.
inline bool hasDateAndPlace(const GpsData& record)
{
    // A position in ten-thousandths of a minute.
    const auto fine = [](std::uint8_t degrees, std::uint8_t minutes, std::uint16_t fraction) {
        return degrees * 600'000 + minutes * 10'000 + fraction;
    };
    if (fine(record.latDegrees, record.latMinutes, record.latMinuteFraction) > 90 * 600'000 ||
        fine(record.lonDegrees, record.lonMinutes, record.lonMinuteFraction) > 180 * 600'000)
        return false;
    if (record.hour > 23 || record.minute > 59 || record.second > 59 || record.month - 1u > 11u ||
        record.day == 0)
        return false;
    return record.day <= 28 || formsDateTime(2000 + record.year, record.month, record.day, 0, 0, 0);
}

// day * 1440 + hour * 60 + minute: what trip segmentation compares.
inline int minuteOfMonth(const GpsData& record)
{
    return record.day * 1440 + record.hour * 60 + record.minute;
}

// Appends the valid records of one sector in slot order.
void decodeSector(std::span<const std::uint8_t, sectorSize> sector, std::vector<GpsData>& records);

// Reads one log sector and appends its valid records. The result code of readPage is passed
// through; on any failure nothing is appended.
int decodePage(DeviceConnection& connection, std::uint16_t block, std::uint8_t page, std::uint8_t sector,
               std::vector<GpsData>& records);
// The same, leaving the bytes read in buffer (all 0xFF when nothing was received).
int decodePage(DeviceConnection& connection, std::uint16_t block, std::uint8_t page, std::uint8_t sector,
               std::vector<GpsData>& records, Sector& buffer);

// True when all record slots of the sector read back erased: an unwritten part of the log.
bool isErasedSector(const Sector& buffer);

}  // namespace kilvar
