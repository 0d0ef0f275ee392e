/*
 * Serialises the logger's 141-byte settings record, supplies its manufacturing and test-bench
 * defaults, and moves it to and from the logger at block 0, page 0, sector 0. Multi-byte values
 * are big-endian except the little-endian serial number, and the schedules and reserved bytes fill
 * the rest. loggerAnswers builds on readSettings to tell whether a logger is there.
 */
#include "device/BasicSettings.h"

#include "common/Bytes.h"
#include "device/DeviceConnection.h"

#include <algorithm>

namespace kilvar {

namespace {

// The regions meet end to end: 26 + 14 × 5 = 96, 96 + 10 = 106, and 106 + 7 × 5 = 141, the
// record's size.
constexpr std::size_t deviceScheduleOffset = 26;
constexpr std::size_t reservedOffset = 96;
constexpr std::size_t localScheduleOffset = 106;
constexpr std::size_t entrySize = 5;

// Entries are written one after another, five bytes each in field order, starting at offset; the
// region must hold them all.
void putEntries(std::span<std::uint8_t> bytes, std::size_t offset, std::span<const ScheduleEntry> entries)
{
    for (const ScheduleEntry& entry : entries) {
        bytes[offset] = entry.use;
        bytes[offset + 1] = entry.startHour;
        bytes[offset + 2] = entry.startMin;
        bytes[offset + 3] = entry.endHour;
        bytes[offset + 4] = entry.endMin;
        offset += entrySize;
    }
}

void getEntries(std::span<const std::uint8_t> bytes, std::size_t offset, std::span<ScheduleEntry> entries)
{
    for (ScheduleEntry& entry : entries) {
        entry = {bytes[offset], bytes[offset + 1], bytes[offset + 2], bytes[offset + 3], bytes[offset + 4]};
        offset += entrySize;
    }
}

}  // namespace

std::array<std::uint8_t, BasicSettings::size> BasicSettings::toBytes() const
{
    std::array<std::uint8_t, size> bytes{};
    bytes[0] = validityFlag;
    // Bytes 1–4 hold the serial number little-endian, unlike every other multi-byte field here.
    putLittleEndian32(bytes, 1, serialNumber);
    putBigEndian16(bytes, 5, startDataBlock);
    // The signed offset is stored as its two's-complement byte: −8 becomes 0xF8, and fromBytes
    // casts it back.
    bytes[7] = static_cast<std::uint8_t>(gmtOffset);
    bytes[8] = logInterval;
    bytes[9] = degreeDifferenceToLog;
    bytes[10] = minuteDifferenceToLog;
    putBigEndian16(bytes, 11, fractionalDifferenceToLog);
    bytes[13] = minSpeedToLog;
    bytes[14] = noPersonalLogging;
    bytes[15] = carsPage;
    bytes[16] = exceptionsPage;
    putBigEndian16(bytes, 17, scheduleOffset);
    putBigEndian16(bytes, 19, voltageThreshold);
    bytes[21] = modeFlags;
    putBigEndian16(bytes, 22, inactivityBeforeHibernate);
    putBigEndian16(bytes, 24, detectingSignalInterval);
    putEntries(bytes, deviceScheduleOffset, deviceSchedule);
    // Reserved bytes are copied unchanged, so a record that is read and written back keeps them.
    std::copy(reserved.begin(), reserved.end(), bytes.begin() + reservedOffset);
    putEntries(bytes, localScheduleOffset, localSchedule);
    return bytes;
}

BasicSettings BasicSettings::fromBytes(std::span<const std::uint8_t, size> bytes)
{
    BasicSettings settings;
    settings.validityFlag = bytes[0];
    settings.serialNumber = getLittleEndian32(bytes, 1);
    settings.startDataBlock = getBigEndian16(bytes, 5);
    settings.gmtOffset = static_cast<std::int8_t>(bytes[7]);
    settings.logInterval = bytes[8];
    settings.degreeDifferenceToLog = bytes[9];
    settings.minuteDifferenceToLog = bytes[10];
    settings.fractionalDifferenceToLog = getBigEndian16(bytes, 11);
    settings.minSpeedToLog = bytes[13];
    settings.noPersonalLogging = bytes[14];
    settings.carsPage = bytes[15];
    settings.exceptionsPage = bytes[16];
    settings.scheduleOffset = getBigEndian16(bytes, 17);
    settings.voltageThreshold = getBigEndian16(bytes, 19);
    settings.modeFlags = bytes[21];
    settings.inactivityBeforeHibernate = getBigEndian16(bytes, 22);
    settings.detectingSignalInterval = getBigEndian16(bytes, 24);
    getEntries(bytes, deviceScheduleOffset, settings.deviceSchedule);
    std::copy_n(bytes.begin() + reservedOffset, settings.reserved.size(), settings.reserved.begin());
    getEntries(bytes, localScheduleOffset, settings.localSchedule);
    return settings;
}

BasicSettings BasicSettings::manufacturingDefaults()
{
    BasicSettings settings;
    settings.validityFlag = validFlag;
    settings.serialNumber = 0;
    settings.startDataBlock = 1;
    settings.gmtOffset = -8;
    settings.logInterval = 3;
    settings.degreeDifferenceToLog = 0;
    settings.minuteDifferenceToLog = 0;
    settings.fractionalDifferenceToLog = 300;
    settings.minSpeedToLog = 5;
    settings.noPersonalLogging = 0;
    settings.carsPage = 59;
    settings.exceptionsPage = 58;
    // Equals deviceScheduleOffset, the byte at which the device schedule starts in this record.
    settings.scheduleOffset = 26;
    settings.voltageThreshold = 2900;
    settings.modeFlags = modeWork;
    settings.inactivityBeforeHibernate = 300;
    settings.detectingSignalInterval = 60;
    // Every entry is marked unused (use 0) but still holds 08:00 to 12:59.
    settings.deviceSchedule.fill({0, 8, 0, 12, 59});
    settings.reserved.fill(0xFF);
    settings.localSchedule.fill({0, 8, 0, 12, 59});
    return settings;
}

BasicSettings BasicSettings::testDefaults()
{
    BasicSettings settings = manufacturingDefaults();
    settings.fractionalDifferenceToLog = 100;
    settings.minSpeedToLog = 2;
    settings.voltageThreshold = 2800;
    // No mode bits set: not work mode and no blinking.
    settings.modeFlags = 0;
    settings.inactivityBeforeHibernate = 180;
    settings.detectingSignalInterval = 36;
    return settings;
}

int DeviceConnection::readSettings(BasicSettings& settings)
{
    Sector buffer{};
    // Reads the first sector of block 0 with the connection's retry count. The sector must hold at
    // least size bytes, since only its first 141 are decoded.
    const int code = readPage(0, 0, 0, buffer, readRetries);
    // The record takes whatever arrived, also after a failure: zeros when no data came, so that
    // the record is no longer valid.
    settings = BasicSettings::fromBytes(
        std::span<const std::uint8_t, BasicSettings::size>(buffer.data(), BasicSettings::size));
    return code;
}

int DeviceConnection::writeSettings(const BasicSettings& settings)
{
    // Writes the record's 141 bytes to the same place that readSettings reads.
    return writePage(0, 0, 0, settings.toBytes());
}

bool loggerAnswers(DeviceConnection& connection)
{
    if (!connection.isOpen())
        return false;
    BasicSettings settings;
    // Any nonzero validity flag counts here, while isValid demands validFlag; an all-zero record
    // answers false.
    return connection.readSettings(settings) == result::success && settings.validityFlag != 0;
}

}  // namespace kilvar
