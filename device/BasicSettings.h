#pragma once

#include "device/DeviceConnection.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kilvar {

// One interval of a working day, 5 bytes on the logger.
struct ScheduleEntry {
    std::uint8_t use = 0;  // 0 = not in use
    std::uint8_t startHour = 0;
    std::uint8_t startMin = 0;
    std::uint8_t endHour = 0;
    std::uint8_t endMin = 0;

    bool operator==(const ScheduleEntry&) const = default;
};

// The settings record at the very start of block 0 (141 bytes on the logger). Values are in host
// order here; the record's bytes come from toBytes/fromBytes only.
struct BasicSettings {
    static constexpr std::size_t size = 141;
    static constexpr std::uint8_t validFlag = 0xA5;
    static constexpr std::uint8_t modeWork = 0x70;
    static constexpr std::uint8_t modeBlinking = 0x80;

    std::uint8_t validityFlag = 0;
    std::uint32_t serialNumber = 0;
    std::uint16_t startDataBlock = 0;
    std::int8_t gmtOffset = 0;
    std::uint8_t logInterval = 0;
    std::uint8_t degreeDifferenceToLog = 0;
    std::uint8_t minuteDifferenceToLog = 0;
    std::uint16_t fractionalDifferenceToLog = 0;
    std::uint8_t minSpeedToLog = 0;
    std::uint8_t noPersonalLogging = 0;
    std::uint8_t carsPage = 0;
    std::uint8_t exceptionsPage = 0;
    std::uint16_t scheduleOffset = 0;
    std::uint16_t voltageThreshold = 0;
    std::uint8_t modeFlags = 0;
    std::uint16_t inactivityBeforeHibernate = 0;
    std::uint16_t detectingSignalInterval = 0;
    std::array<ScheduleEntry, 14> deviceSchedule{};  // GMT, entries 2d and 2d + 1 for day d, Monday = 0
    std::array<std::uint8_t, 10> reserved{};
    std::array<ScheduleEntry, 7> localSchedule{};  // as entered, local time, Monday first

    bool operator==(const BasicSettings&) const = default;

    bool isValid() const { return validityFlag == validFlag; }
    // Valid, with a log that starts inside the memory: a start block past its end cannot be right,
    // and would have every download walk the whole memory in search of the log.
    bool isUsable() const { return isValid() && startDataBlock < blockCount; }
    bool startsInWorkMode() const { return (modeFlags & modeWork) != 0; }
    bool blinks() const { return (modeFlags & modeBlinking) != 0; }
    void setMode(bool work, bool blinking)
    {
        modeFlags = static_cast<std::uint8_t>((work ? modeWork : 0) | (blinking ? modeBlinking : 0));
    }

    std::array<std::uint8_t, size> toBytes() const;
    static BasicSettings fromBytes(std::span<const std::uint8_t, size> bytes);

    // The values a logger leaves manufacturing with (serial number 0).
    static BasicSettings manufacturingDefaults();
    // What the engineering page's DefaultSettings writes: the manufacturing defaults with the
    // logging, voltage and hibernation values of the test bench and personal start mode.
    static BasicSettings testDefaults();
};

class DeviceConnection;

// Whether the logger itself is there: the connection is open and the logger gives a settings
// record that has been written. A failed exchange alone may have been a glitch.
bool loggerAnswers(DeviceConnection& connection);

}  // namespace kilvar
