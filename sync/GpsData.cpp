/*
 * Converts the logger's 26-byte GPS records to and from GpsData field by field, tells whether a
 * record was written, dates it, and decodes or tests whole sectors. parseInto and storeGpsData use
 * the same offsets in the same order, so a record that is parsed and then stored again gives back
 * its bytes. decodeSector parses each slot in place and drops the slots that isValid rejects.
 */
#include "sync/GpsData.h"

#include "common/Bytes.h"

#include <algorithm>

namespace kilvar {

namespace {

void parseInto(RecordBytes bytes, GpsData& record)
{
    // Bytes 0 to 3 form the tag, most significant byte first; an erased slot reads as
    // unwrittenRecordTag here.
    record.recordTag = getBigEndian32(bytes, 0);
    record.hour = bytes[4];
    record.minute = bytes[5];
    record.second = bytes[6];
    record.day = bytes[7];
    record.month = bytes[8];
    record.year = bytes[9];
    record.latDegrees = bytes[10];
    record.latMinutes = bytes[11];
    record.latMinuteFraction = getBigEndian16(bytes, 12);
    record.lonDegrees = bytes[14];
    record.lonMinutes = bytes[15];
    record.lonMinuteFraction = getBigEndian16(bytes, 16);
    record.reserved18 = bytes[18];
    record.reserved19 = getBigEndian16(bytes, 19);
    // Bytes 21 and 22 are read unsigned and then taken as a signed 16-bit value; storeGpsData
    // casts back, so every bit is kept.
    record.reserved21 = static_cast<std::int16_t>(getBigEndian16(bytes, 21));
    record.flags = bytes[23];
    record.reserved24 = bytes[24];
    record.carId = bytes[25];
}

}  // namespace

GpsData parseGpsData(RecordBytes bytes)
{
    GpsData record;
    parseInto(bytes, record);
    return record;
}

void storeGpsData(const GpsData& record, std::span<std::uint8_t, gpsRecordSize> bytes)
{
    putBigEndian32(bytes, 0, record.recordTag);
    bytes[4] = record.hour;
    bytes[5] = record.minute;
    bytes[6] = record.second;
    bytes[7] = record.day;
    bytes[8] = record.month;
    bytes[9] = record.year;
    bytes[10] = record.latDegrees;
    bytes[11] = record.latMinutes;
    putBigEndian16(bytes, 12, record.latMinuteFraction);
    bytes[14] = record.lonDegrees;
    bytes[15] = record.lonMinutes;
    putBigEndian16(bytes, 16, record.lonMinuteFraction);
    bytes[18] = record.reserved18;
    putBigEndian16(bytes, 19, record.reserved19);
    putBigEndian16(bytes, 21, static_cast<std::uint16_t>(record.reserved21));
    bytes[23] = record.flags;
    bytes[24] = record.reserved24;
    bytes[25] = record.carId;
}

bool isValid(const GpsData& record)
{
    return record.recordTag != unwrittenRecordTag && record.year >= firstValidYear &&
           record.year <= lastValidYear;
}

DateTime dateTimeOf(const GpsData& record)
{
    // The year byte counts from 2000, so 12 gives 2012. When the calendar rejects the fields, the
    // optional is empty and 0 is returned.
    return encodeDateTime(2000 + record.year, record.month, record.day, record.hour, record.minute,
                          record.second)
        .value_or(0.0);
}

void decodeSector(std::span<const std::uint8_t, sectorSize> sector, std::vector<GpsData>& records)
{
    // Parsed where it is kept: a record copied out of a fresh parse waits for its bytes to land.
    for (std::size_t slot = 0; slot < recordsPerSector; ++slot) {
        GpsData& record = records.emplace_back();
        parseInto(sector.subspan(slot * gpsRecordSize).first<gpsRecordSize>(), record);
        if (!isValid(record)) {
            records.pop_back();
        }
    }
}

bool isErasedSector(const Sector& buffer)
{
    // Only the record slots are tested, 19 times 26 = 494 bytes; the bytes of the sector after
    // them may hold anything.
    return std::all_of(buffer.begin(), buffer.begin() + recordsPerSector * gpsRecordSize,
                       [](std::uint8_t byte) { return byte == 0xFF; });
}

}  // namespace kilvar
