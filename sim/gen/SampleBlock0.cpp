/*
 * Builds block 0 of a fresh logger image field by field: a settings sector at page 0, car records
 * on page 59, exception entries on page 58 and their descriptions on page 57. Each sector has its
 * own builder, which places values at fixed byte offsets with the writers below. Bytes a builder
 * does not set stay zero from the ImageSector initializer. sampleBlock0 returns the sectors with
 * their addresses for the caller to write.
 */
#include "sim/gen/SampleBlock0.h"

#include <algorithm>
#include <string_view>

namespace kilvar::sim {

namespace {

// Multi-byte numbers on the logger are big-endian, the serial number alone little-endian.
void big16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value)
{
    // High byte first: 300 (0x012C) is stored as 0x01, then 0x2C.
    bytes[offset] = static_cast<std::uint8_t>(value >> 8);
    bytes[offset + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

void big32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    // Shifts of 24, 16, 8 and 0 put the most significant byte at the lowest offset.
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void little32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value)
{
    // Least significant byte first, the reverse of big32.
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void text(std::span<std::uint8_t> bytes, std::size_t offset, std::string_view cp1252)
{
    // Copies the bytes as given, with no terminator or padding; the zeroed sector supplies the
    // ending, and each text must fit its field.
    std::copy(cp1252.begin(), cp1252.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

ImageSector settingsSector(std::uint32_t serialNumber, std::uint16_t startDataBlock)
{
    ImageSector sector{{0, 0, 0}};
    auto& b = sector.bytes;
    b[0] = 0xA5;
    little32(b, 1, serialNumber);
    // The start data block goes only into this sector; the log itself is placed by the caller.
    big16(b, 5, startDataBlock);
    b[7] = 0xF8;         // GMT offset -8
    b[8] = 3;            // log interval
    big16(b, 11, 300);   // fractional difference to log
    b[13] = 5;           // minimum speed
    b[15] = 59;          // cars page
    b[16] = 58;          // exceptions page
    big16(b, 17, 26);    // schedule offset
    big16(b, 19, 2900);  // voltage threshold
    b[21] = 0x70;        // work mode, no blinking
    big16(b, 22, 300);   // inactivity before hibernate
    big16(b, 24, 60);    // detecting signal interval
    constexpr std::array<std::uint8_t, 5> defaultInterval{0, 8, 0, 12, 59};
    // Fourteen 5-byte entries from offset 26 fill bytes 26 to 95, which is where the schedule
    // offset field points. Bytes 96 to 105 are then set to 0xFF, and seven more entries follow
    // from 106 to 140.
    for (std::size_t entry = 0; entry < 14; ++entry)
        std::copy(defaultInterval.begin(), defaultInterval.end(), b.begin() + 26 + 5 * entry);
    std::fill(b.begin() + 96, b.begin() + 106, 0xFF);
    for (std::size_t day = 0; day < 7; ++day)
        std::copy(defaultInterval.begin(), defaultInterval.end(), b.begin() + 106 + 5 * day);
    return sector;
}

void car(std::span<std::uint8_t> record, std::uint8_t id, std::string_view make, std::string_view model,
         std::string_view vin, std::uint8_t useMiles, std::uint32_t millage)
{
    // Within the 64-byte record, the fields start at 1, 21, 42, 59 and 60. A 17-character VIN
    // fills bytes 42 to 58 exactly, and the mileage takes the last four bytes, 60 to 63.
    record[0] = id;
    text(record, 1, make);
    text(record, 21, model);
    text(record, 42, vin);
    record[59] = useMiles;
    big32(record, 60, millage);
}

ImageSector carsSector()
{
    // Two 64-byte records back to back, differing among other things in the useMiles flag; the
    // rest of the sector stays zero.
    ImageSector sector{{0, 59, 0}};
    const std::span bytes(sector.bytes);
    car(bytes.subspan(0, 64), 1, "Ford", "Focus", "1FAFP34N65W123456", 0, 12345);
    car(bytes.subspan(64, 64), 2, "\x8Akoda", "Octavia Combi", "TMBJF41U0X1234567", 1, 80467);
    return sector;
}

ImageSector exceptionEntriesSector()
{
    ImageSector sector{{0, 58, 0}};
    constexpr std::array<std::uint8_t, 8> christmas{12, 24, 13, 0, 12, 26, 23, 0};
    // One 8-byte entry at the start of the sector.
    std::copy(christmas.begin(), christmas.end(), sector.bytes.begin());
    return sector;
}

ImageSector exceptionDescriptionsSector()
{
    ImageSector sector{{0, 57, 0}};
    // The text runs from byte 0 with no length field and is followed by the sector's zero bytes.
    text(sector.bytes, 0, "Christmas holidays");
    return sector;
}

}  // namespace

// Each sector carries its own address, so the caller writes the list in any order without knowing
// the layout.
std::vector<ImageSector> sampleBlock0(std::uint32_t serialNumber, std::uint16_t startDataBlock)
{
    // The entry sector after the last one is left erased: 0xFF ends the exception list too.
    return {settingsSector(serialNumber, startDataBlock), exceptionDescriptionsSector(),
            exceptionEntriesSector(), carsSector()};
}

}  // namespace kilvar::sim
